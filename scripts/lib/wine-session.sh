# Wine sessions: every run under Wine (scripts/with-wine.sh) opens sessions of its own, so that
# any number of the project's runs go at once on one machine, as one user with one cache, and
# none touches another's. A session is:
#   - a Wine prefix of its own, a copy of the template prefix of its kind (wine-template.sh);
#   - a virtual display of its own (Xvfb picks a free display number itself, -displayfd);
#   - one wineserver, the prefix's alone (wineserver keys its servers by the prefix's folder);
#   - one CPU, which its wineserver, display and Windows programs keep to: message round trips
#     between them are several times cheaper when they never cross cores (a 64 KiB template in
#     the stand-in editor took 3 s so, 7 s unpinned). Each session takes the CPU that the fewest
#     open sessions on the machine use.
# A run's sessions live in one folder, $TAMREL_CACHE/wine-sessions/ARCH.XXXXXX, with a session
# N in its subfolder N. A small process holds the folder's lock while the run that opened it
# lives; that run stops its servers and removes the folder when it ends. A folder whose lock
# nobody holds is what a killed run left: the next run to open sessions stops its servers,
# removes it and says so. Nothing of another live run is ever touched.
#
# Source after wine-arch.sh. Then, beside what wine-template.sh defines:
#   wine_sessions_open ARCH N    opens the run's folder with N sessions, each with its prefix and
#                                CPU; exports TAMREL_WINE_RUN, the folder
#   wine_session_start ARCH K    starts session K: its display, wineserver and Wine's services
#   wine_sessions_close          stops every server of the run's sessions, removes their folder
#   wine_session_enter K         exports session K's WINEPREFIX, DISPLAY and XAUTHORITY and
#                                sets wine_cpu to its CPU
#   wine_session_of_test         prints the session CTest gave the test that runs now (0 when
#                                none was given: outside CTest, or with one session)

source "$(dirname "${BASH_SOURCE[0]}")/wine-template.sh"

wine_sessions_root="$TAMREL_CACHE/wine-sessions"

# The CPUs this process may run on, one a line.
wine_usable_cpus() {
    local list part
    list=$(taskset -cp $$ | sed 's/.*: //')
    for part in ${list//,/ }; do
        if [[ $part == *-* ]]; then seq "${part%-*}" "${part#*-}"; else echo "$part"; fi
    done
}

# True when the run that owns FOLDER still lives: its lock is held.
wine_run_lives() {
    ! flock -n "$1/lock" true 2>/dev/null
}

# Stops what a session left running: its wineserver, and its display.
#   wine_session_stop ARCH FOLDER
wine_session_stop() {
    local arch=$1 session=$2 pid
    if [ -d "$session/prefix" ]; then
        WINEPREFIX="$session/prefix" "$(wine_server_of "$arch")" -k 2>/dev/null || true
        WINEPREFIX="$session/prefix" "$(wine_server_of "$arch")" -w 2>/dev/null || true
        wine_remove_server_folder "$session/prefix"
    fi
    pid=$(cat "$session/display.pid" 2>/dev/null) || return 0
    # Only the Xvfb this session started, not another process that took its number since.
    if [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = Xvfb ] &&
        grep -qF -- "$session/" "/proc/$pid/cmdline" 2>/dev/null; then
        kill "$pid" 2>/dev/null || true
    fi
}

# Stops every session of a run's folder (ARCH.XXXXXX) and removes the folder.
#   wine_run_stop FOLDER
wine_run_stop() {
    local run=$1 arch session
    arch=$(basename "$run")
    arch=${arch%%.*}
    for session in "$run"/[0-9]*; do
        [ ! -d "$session" ] || wine_session_stop "$arch" "$session"
    done
    rm -rf "$run"
}

# Closes the sessions of runs that ended without closing them. Holds the sessions lock.
wine_sessions_reap() {
    local run
    for run in "$wine_sessions_root"/*.*; do
        [ -d "$run" ] && ! wine_run_lives "$run" || continue
        wine_run_stop "$run"
        echo "$script_name: removed the Wine sessions that an ended run had left ($run)" >&2
    done
}

# The CPU that the fewest open sessions use, of those this process may use.
wine_least_used_cpu() {
    local cpu count best="" fewest=0
    for cpu in $(wine_usable_cpus); do
        count=$(cat "$wine_sessions_root"/*.*/[0-9]*/cpu 2>/dev/null | grep -cx "$cpu" || true)
        if [ -z "$best" ] || [ "$count" -lt "$fewest" ]; then
            best=$cpu
            fewest=$count
        fi
    done
    echo "$best"
}

wine_sessions_open() {
    local arch=$1 count=$2 session k
    mkdir -p "$wine_sessions_root"
    cache_lock wine-sessions "opening its Wine sessions"
    wine_sessions_reap
    TAMREL_WINE_RUN=$(mktemp -d "$wine_sessions_root/$arch.XXXXXX")
    export TAMREL_WINE_RUN
    # The lock that says this run lives, held by a small process that ends with this shell
    # (tail checks every second), whatever way it ends, and that nothing else inherits.
    (
        close_held_locks
        exec {fd}>>"$TAMREL_WINE_RUN/lock"
        flock "$fd"
        exec tail --pid=$$ -f /dev/null
    ) &
    wine_lock_holder=$!
    until wine_run_lives "$TAMREL_WINE_RUN"; do
        kill -0 "$wine_lock_holder" 2>/dev/null ||
            fail "holding the lock of the Wine sessions in $TAMREL_WINE_RUN" "" "check that flock works in $TAMREL_CACHE"
        sleep 0.05
    done
    for ((k = 0; k < count; k++)); do
        session="$TAMREL_WINE_RUN/$k"
        mkdir "$session"
        wine_least_used_cpu >"$session/cpu"
        wine_copy_prefix "$(wine_template "$arch")" "$session/prefix" ||
            fail "copying the Wine prefix $(wine_template "$arch") into $session" "" \
                "check the free space in $TAMREL_CACHE; remove $(wine_template "$arch") to have it made anew"
    done
    cache_unlock wine-sessions
}

wine_session_enter() {
    local session="$TAMREL_WINE_RUN/$1"
    export WINEPREFIX="$session/prefix"
    wine_cpu=$(cat "$session/cpu")
    if [ "${TAMREL_USE_DISPLAY:-}" != 1 ] && [ -f "$session/display" ]; then
        export DISPLAY=":$(cat "$session/display")" XAUTHORITY="$session/Xauthority"
    fi
}

# A display of its own: Xvfb with the screen xvfb-run gives, no TCP, a cookie of its own, and
# the display number it found free written to the session's folder once it is ready.
wine_display_start() {
    local session=$1 cpu=$2 cookie waited
    cookie=$(mcookie)
    : >"$session/Xauthority"
    # The server takes every cookie of its file whatever display it names; clients look theirs
    # up by the number, which is added once Xvfb has chosen it.
    xauth -q -f "$session/Xauthority" add :0 . "$cookie"
    : >"$session/display.new"
    taskset -c "$cpu" Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp \
        -auth "$session/Xauthority" 3>"$session/display.new" >"$session/display.log" 2>&1 </dev/null &
    echo $! >"$session/display.pid"
    for ((waited = 0; waited < 300; waited++)); do
        if grep -q '^[0-9]' "$session/display.new"; then
            tr -dc 0-9 <"$session/display.new" >"$session/display"
            xauth -q -f "$session/Xauthority" add ":$(cat "$session/display")" . "$cookie"
            return 0
        fi
        kill -0 "$(cat "$session/display.pid")" 2>/dev/null || break
        sleep 0.1
    done
    fail "starting a virtual display (Xvfb) for the Wine session in $session" "$session/display.log" \
        "the display's log above says why; check that Xvfb is installed (bash scripts/setup.sh installs it)"
}

wine_session_start() {
    local arch=$1 k=$2 session="$TAMREL_WINE_RUN/$2" prefix_arch todo
    # Started in the background: its own failures are said here.
    tamrel_subshell_reports=$BASH_SUBSHELL
    prefix_arch=$(wine_prefix_arch "$arch")
    [ "${TAMREL_USE_DISPLAY:-}" = 1 ] || wine_display_start "$session" "$(cat "$session/cpu")"
    (
        tamrel_subshell_reports=$BASH_SUBSHELL
        wine_session_enter "$k"
        [ "$arch" != arm64 ] || wine_map_project_drive
        logged "wine-server-$arch" taskset -c "$wine_cpu" "$wine_server" -p ||
            fail "starting the wineserver of the Wine session in $session" "$(log_of "wine-server-$arch")" \
                "look at the log; remove $(wine_template "$arch") to have the prefix made anew"
        # Wine's services now, with their output going nowhere: started later by a test program,
        # they would inherit its output pipe and hold it open.
        wine_command "$prefix_arch"
        taskset -c "$wine_cpu" "${wine_words[@]}" wineboot >/dev/null 2>&1 </dev/null ||
            fail "starting Wine's services in $WINEPREFIX" "" \
                "remove the template prefix ($(wine_template "$arch")) to have it made anew, and run again"
        # One small program of the architecture first, so that a Wine that cannot start its
        # programs says so here rather than as a failed test.
        wine_command "$arch"
        if ! logged "wine-$arch-start" taskset -c "$wine_cpu" "${wine_words[@]}" cmd /c exit 0 </dev/null; then
            todo="remove $(wine_template "$arch") to have the prefix made anew"
            [ "$arch" != x86 ] || todo="try the other way with TAMREL_WINE32=native or =emulated; or $todo"
            fail "starting a Windows program for $arch under Wine ($(wine_describe "$arch"))" \
                "$(log_of "wine-$arch-start")" "$todo"
        fi
    )
}

wine_sessions_close() {
    [ -n "${TAMREL_WINE_RUN:-}" ] && [ -d "$TAMREL_WINE_RUN" ] || return 0
    wine_run_stop "$TAMREL_WINE_RUN"
    kill "${wine_lock_holder:-}" 2>/dev/null || true
}

wine_session_of_test() {
    local given=${CTEST_RESOURCE_GROUP_0_WINE:-}
    if [[ $given =~ ^id:([0-9]+), ]]; then echo "${BASH_REMATCH[1]}"; else echo 0; fi
}
