#!/usr/bin/env bash
# Starts a Windows program of one architecture in a Wine session that scripts/with-wine.sh
# opened: the one CTest gave the test that runs it, or the first. CTest runs every test
# program through it.
source "$(dirname "${BASH_SOURCE[0]}")/lib/command.sh"
# The program's status is this script's, whatever it is: no failure to report.
set +e
trap - ERR

usage() {
    cat <<'EOF_USAGE'
Usage: bash scripts/wine-run.sh ARCH PROGRAM [ARGUMENTS...]

Starts the Windows program PROGRAM, built for ARCH (x86, x64 or arm64), with its arguments,
in the Wine session that scripts/with-wine.sh opened, and ends with the program's status.
CTest starts every test program this way.

Options:
  -h, --help   show this help and exit (only as the first argument: later ones are the
               program's)

Example:
  bash scripts/with-wine.sh x64 bash scripts/wine-run.sh x64 build/x64/bin/sandbox.exe
EOF_USAGE
}

command_arguments "$@"
check_architecture "$1"
[ $# -ge 2 ] || refuse_arguments "no program given after the architecture"
source "$lib/common.sh"
source "$lib/wine-arch.sh"
source "$lib/wine-session.sh"

[ -n "${TAMREL_WINE_ARCH:-}" ] && [ -d "${TAMREL_WINE_RUN:-}" ] ||
    fail "finding a Wine session for $2" "" "run it inside scripts/with-wine.sh, as scripts/test.sh does"
arch=$1
shift
# x86 and x64 share a prefix and so a session; arm64 has its own.
[ "$(wine_prefix_arch "$arch")" = "$(wine_prefix_arch "$TAMREL_WINE_ARCH")" ] ||
    fail "starting an $arch program in the $TAMREL_WINE_ARCH session" "" \
        "run it inside scripts/with-wine.sh $arch"
wine_decide
wine_command "$arch"
emulator=$(wine_emulator "$arch")
[ -z "$emulator" ] || export TAMREL_WINE_EMULATOR="$emulator"
# The session CTest gave the test, or the first; its CPU, as its wineserver's.
wine_session_enter "$(wine_session_of_test)"
taskset -c "$wine_cpu" "${wine_words[@]}" "$@"
status=$?
# Wine's own codes when a program does not start at all: 53, its file or a library of it
# was not found; 126 and 127, the loader itself could not be started.
case $status in
    53 | 126 | 127)
        echo "$script_name: $1 did not start under Wine (status $status; $(wine_describe "$arch"))." >&2
        echo "  Wine's own message, if any, is above. What to do: check that the program and the" >&2
        echo "  DLLs beside it exist and were built for $arch." >&2
        ;;
esac
exit "$status"
