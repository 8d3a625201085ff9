#!/usr/bin/env bash
# Runs under Wine at once never touch each other: two runs of scripts/with-wine.sh of the same
# architecture, as one user with one cache, each pass as they would alone. The first starts a
# Windows program that stays, the second opens its session beside it, runs its programs and
# ends; the first's program is still running in the wineserver it started in, and the first
# runs another program there. Two more start at the same moment and both pass. Neither run
# leaves a session folder, a wineserver or a display behind, and a run killed outright has its
# session closed by the next run, which says so.
#   check_wine_sessions.sh ARCH BIN   BIN: the tree's programs
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
source "$root/tests/support/wine_checks.sh"
bin=$2

#   in_run NAME COMMAND...   COMMAND in a run of its own; its output in work/NAME.log
in_run() {
    local name=$1
    shift
    bash "$root/scripts/with-wine.sh" "$arch" bash -c 'echo "run folder: $TAMREL_WINE_RUN"; "$@"' \
        run "$@" >"$work/$name.log" 2>&1
}

# A Windows program of the run, started from a command inside it.
program() {
    bash "$root/scripts/wine-run.sh" "$arch" "$@"
}
# The process id of the wineserver of the run's session, from inside it: the server works in a
# folder of the one its prefix names. Found by its command line, as an emulated one bears its
# emulator's name.
server_pid() {
    local folder pid
    folder="${TMPDIR:-/tmp}/$(cat "$WINEPREFIX/wineserver")/"
    for pid in $(pgrep -f wineserver); do
        [[ $(readlink "/proc/$pid/cwd") != "$folder"* ]] || echo "$pid"
    done
}
export -f program server_pid
# The program that stays, under a name that no other run's processes bear.
kept="$scratch/kept-program.exe"
kept_process="$(basename "$scratch").kept-program\.exe"
cp "$bin/stalled_editor.exe" "$kept"
export root arch kept

run_folder() {
    sed -n 's/^run folder: //p' "$work/$1.log" 2>/dev/null
}

# Nothing of the run NAME is left: its folder, its wineserver (found by its prefix), its display.
left_nothing() {
    local folder
    folder=$(run_folder "$1")
    [ -n "$folder" ] && [ ! -e "$folder" ] && ! pgrep -f -- "$folder" >/dev/null || {
        echo "  the run $1 left its sessions ($folder) or a process of them:"
        pgrep -af -- "${folder:-no folder}" | sed 's/^/    /'
        sed 's/^/    /' "$work/$1.log"
        return 1
    }
}

# A line the run printed; Windows programs end theirs with CR LF.
ran() {
    tr -d '\r' <"$work/$1.log" | grep -qx -- "$2" || {
        echo "  the run $1 lacks the line: $2"
        sed 's/^/    /' "$work/$1.log"
        return 1
    }
}

# A keeps a program running; B comes and goes beside it; A's program lives on, and A starts
# another in the same session.
beside_a_running_program() {
    local first=0 second=0 waited
    in_run first bash -c '
        program "$kept" &
        running=$!
        server=$(server_pid)
        for ((waited = 0; waited < 600; waited++)); do
            [ ! -f "$1/second-done" ] || break
            sleep 0.2
        done
        kill -0 "$running" 2>/dev/null && echo "the kept program still runs"
        program cmd /c echo first again
        [ -n "$server" ] && [ "$(server_pid)" = "$server" ] && echo "in the wineserver it started in"
        kill "$running"' run "$scratch" &
    local first_pid=$!
    # B starts once A's program shows its box, that is, runs in A's wineserver.
    for ((waited = 0; waited < 600; waited++)); do
        grep -q "^run folder: " "$work/first.log" 2>/dev/null &&
            pgrep -f -- "$kept_process" >/dev/null && break
        sleep 0.2
    done
    sleep 2
    in_run second bash -c 'program cmd /c echo second' || second=$?
    touch "$scratch/second-done"
    wait "$first_pid" || first=$?
    [ "$first" = 0 ] && [ "$second" = 0 ] || {
        echo "  status $first and $second"
        sed 's/^/    first: /' "$work/first.log"
        sed 's/^/    second: /' "$work/second.log"
        return 1
    }
    ran first "the kept program still runs" && ran first "first again" &&
        ran first "in the wineserver it started in" && ran second second &&
        [ "$(run_folder first)" != "$(run_folder second)" ] &&
        left_nothing first && left_nothing second
}

# Two runs that open their sessions at the same moment.
at_the_same_moment() {
    local one=0 two=0
    in_run one bash -c 'program cmd /c echo one' &
    local one_pid=$!
    in_run two bash -c 'program cmd /c echo two' || two=$?
    wait "$one_pid" || one=$?
    [ "$one" = 0 ] && [ "$two" = 0 ] && ran one one && ran two two &&
        left_nothing one && left_nothing two || {
        echo "  status $one and $two"
        return 1
    }
}

# A run killed outright leaves its session; the next run closes it, stopping its wineserver
# and display, and says so.
closes_what_a_killed_run_left() {
    local status=0 waited folder
    setsid bash "$root/scripts/with-wine.sh" "$arch" bash -c \
        'echo "run folder: $TAMREL_WINE_RUN"; program "$kept"' >"$work/killed.log" 2>&1 &
    local killed=$!
    disown "$killed" # its kill is the test's, not news
    for ((waited = 0; waited < 600; waited++)); do
        folder=$(run_folder killed)
        [ -n "$folder" ] && pgrep -f -- "$kept_process" >/dev/null && break
        sleep 0.2
    done
    # The run and its command, but not its servers, which stay as a killed run leaves them.
    pkill -KILL -s "$killed" -f "with-wine|run folder|wine-run" 2>/dev/null
    pkill -KILL -f -- "$kept_process" 2>/dev/null
    # Its lock goes within a second or so, with the run.
    for ((waited = 0; waited < 100; waited++)); do
        flock -n "$folder/lock" true 2>/dev/null && break
        sleep 0.1
    done
    [ -d "$folder/0/prefix" ] || {
        echo "  the killed run left no session to close ($folder)"
        sed 's/^/    /' "$work/killed.log"
        return 1
    }
    in_run after bash -c 'program cmd /c echo after' || status=$?
    [ "$status" = 0 ] && ran after after &&
        grep -qF "removed the Wine sessions that an ended run had left ($folder)" "$work/after.log" &&
        [ ! -e "$folder" ] && ! pgrep -f -- "$folder" >/dev/null && left_nothing after || {
        echo "  status $status; left running: $(pgrep -af -- "$folder")"
        sed 's/^/    /' "$work/after.log"
        return 1
    }
}

check "a run beside another's running program passes, and the other keeps its wineserver" \
    beside_a_running_program
check "two runs that start at the same moment both pass, and leave nothing" at_the_same_moment
check "a run killed outright has its session closed by the next run" closes_what_a_killed_run_left
finish_checks
