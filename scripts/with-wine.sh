#!/usr/bin/env bash
# Runs a command in Wine sessions of its own for programs of one architecture (one, or
# --sessions N): each a prefix of its own copied from the project's (made on first
# use), an Xvfb display for real windows and message boxes, one wineserver kept alive for the
# whole command and one CPU; nothing left running afterwards, and no other run touched (see
# scripts/lib/wine-session.sh). Inside, scripts/wine-run.sh starts the architecture's programs
# (CTest does that too).
source "$(dirname "${BASH_SOURCE[0]}")/lib/command.sh"

usage() {
    cat <<'EOF'
Usage: bash scripts/with-wine.sh [--sessions N] ARCH COMMAND...

Runs COMMAND in a Wine session of its own for the programs of ARCH (x86, x64 or arm64): a
copy of the project's Wine prefix (made on first use), a virtual display, one wineserver for
the whole command and one CPU, and nothing left running afterwards. Any number of runs may
go at once, each in sessions of its own. Inside it, scripts/wine-run.sh ARCH PROGRAM starts
a Windows program. Needs what scripts/setup.sh installs.

Options:
  --sessions N   open N sessions side by side (default 1), each on the CPU the fewest
                 sessions use, for CTest to give its tests (scripts/test.sh does)
  -h, --help     show this help and exit

Example:
  bash scripts/with-wine.sh x64 ctest --preset x64 -R plugin_boundary_tests
EOF
}

sessions=1
if [ "${1:-}" = --sessions ]; then
    need_value "$@"
    [[ $2 =~ ^[1-9][0-9]?$ ]] || refuse_arguments "--sessions takes a number from 1 to 99, not '$2'"
    sessions=$2
    shift 2
fi
command_arguments "$@"
check_architecture "$1"
[ $# -ge 2 ] || refuse_arguments "no command given after the architecture"
arch=$1
shift
source "$lib/common.sh"
source "$lib/wine-arch.sh"
source "$lib/wine-session.sh"
# The sessions CTest gave the tests of an outer run are not this run's.
unset "${!CTEST_RESOURCE_GROUP@}"

wine_prepare "$arch"
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=" # no Mono or Gecko installers on a new prefix
export TAMREL_WINE_ARCH=$arch
wine_template_ready "$arch"

# The command runs in the background, so that a signal reaches the traps at once: then the
# command is stopped, and every server of the sessions.
command_pid=""
starting=()
close_sessions() {
    local pid
    for pid in ${command_pid:-} "${starting[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in "${starting[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    wine_sessions_close
}
trap close_sessions EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
wine_sessions_open "$arch" "$sessions"
for ((k = 0; k < sessions; k++)); do
    wine_session_start "$arch" "$k" &
    starting+=($!)
done
for pid in "${starting[@]}"; do
    wait "$pid" || exit 1 # the session said what failed
done
starting=()
wine_session_enter 0
if [ "$sessions" = 1 ]; then
    echo "$script_name: $(wine_describe "$arch"); a Wine session of its own on CPU $wine_cpu"
else
    echo "$script_name: $(wine_describe "$arch"); $sessions Wine sessions of its own, on CPUs $(cat "$TAMREL_WINE_RUN"/[0-9]*/cpu | tr '\n' ' ' | sed 's/ $//')"
fi
status=0
"$@" <&0 &
command_pid=$!
wait "$command_pid" || status=$?
command_pid=""
exit "$status"
