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

# Runs a command with its output in $TAMREL_LOGS/NAME.log; true when it succeeded.
#   logged NAME COMMAND...
logged() {
    local name=$1
    shift
    mkdir -p "$TAMREL_LOGS"
    "$@" >"$TAMREL_LOGS/$name.log" 2>&1
}

log_of() {
    echo "$TAMREL_LOGS/$1.log"
}
