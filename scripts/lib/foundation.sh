# What every script needs on any machine, Debian or not: where the cache lives, how a failure
# is told, and the logs. Source after arguments.sh (which names the script).
# Downloads, the Scintilla builds and the Wine prefixes live here, outside the repository.
TAMREL_CACHE=${TAMREL_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tamrel-templates}
export TAMREL_CACHE
TAMREL_LOGS="$TAMREL_CACHE/logs"
# Zig 0.11's C++ toolchain for ARM64 Windows programs (see setup.sh), and its wrappers.
TAMREL_ZIG="$TAMREL_CACHE/zig-0.11.0"
TAMREL_ZIG_BIN="$TAMREL_ZIG/bin"

# Stops the script with what failed, the end of its log and what to do about it.
#   fail WHAT LOG TODO    (LOG may be empty)
fail() {
    local what=$1 log=$2 todo=$3
    {
        echo
        echo "$script_name: FAILED: $what."
        if [ -n "$log" ] && [ -s "$log" ]; then
            echo "  The log's last lines ($log):"
            tail -n 15 "$log" | sed 's/^/    /'
        fi
        echo "  What to do: $todo"
    } >&2
    exit 1
}

# Runs a command with its output in $TAMREL_LOGS/NAME.log; true when it succeeded. The log
# takes its place whole when the command ends, so that runs at once never mix their lines.
#   logged NAME COMMAND...
logged() {
    local name=$1 status=0
    shift
    mkdir -p "$TAMREL_LOGS"
    local partial
    partial=$(mktemp "$TAMREL_LOGS/$name.log.XXXXXX")
    "$@" >"$partial" 2>&1 || status=$?
    mv -f "$partial" "$TAMREL_LOGS/$name.log"
    return "$status"
}

log_of() {
    echo "$TAMREL_LOGS/$1.log"
}

# Runs of the project share the cache: what one makes there once (downloads, tools, the Wine
# prefixes that sessions start from) it makes holding the cache's lock NAME, and a run that
# finds the lock held waits, saying for what. The lock is held until cache_unlock NAME or the
# script's end; processes started meanwhile inherit it, so start no server while holding one
# (without_cache_locks).
#   cache_lock NAME WHAT    WHAT: what the run holding it is doing, for the message
cache_lock() {
    mkdir -p "$TAMREL_CACHE/locks"
    hold_lock "$TAMREL_CACHE/locks/$1.lock" "$2"
}

#   cache_unlock NAME
cache_unlock() {
    release_lock "$TAMREL_CACHE/locks/$1.lock"
}

# The same for any lock file: a build tree's, say.
#   hold_lock FILE WHAT
#   release_lock FILE
declare -gA held_locks=()
hold_lock() {
    local file=$1 what=$2 fd
    [ -z "${held_locks[$file]:-}" ] || return 0
    exec {fd}>>"$file"
    # A wait of a moment goes unsaid.
    if ! flock -w 2 "$fd"; then
        echo "$script_name: waiting for another run of the project, which is $what" >&2
        flock "$fd"
    fi
    held_locks[$file]=$fd
}

release_lock() {
    local fd=${held_locks[$1]:-}
    [ -n "$fd" ] || return 0
    exec {fd}>&-
    unset "held_locks[$1]"
}

# Closes, in this shell, the files of the locks the script holds, without releasing them:
# for a subshell that becomes a process of its own, which may outlive the lock's holder.
close_held_locks() {
    local fd
    for fd in "${held_locks[@]}"; do
        eval "exec $fd>&-"
    done
}

# Runs a command in a subshell without the cache's locks that this script holds: for servers
# and other processes that may outlive the lock's holder.
#   without_cache_locks COMMAND...
without_cache_locks() (
    close_held_locks
    "$@"
)
