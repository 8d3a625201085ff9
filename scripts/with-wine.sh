#!/usr/bin/env bash
# Runs a command in a Wine session for programs of one architecture: a prefix of the
# project's own (created on first use), an Xvfb display for real windows and message boxes,
# one wineserver kept alive for the whole command, and nothing left running afterwards.
# Inside, scripts/wine-run.sh starts the architecture's programs (CTest does that too).
source "$(dirname "${BASH_SOURCE[0]}")/lib/command.sh"

usage() {
    cat <<'EOF'
Usage: bash scripts/with-wine.sh ARCH COMMAND...

Runs COMMAND in a Wine session for the programs of ARCH (x86, x64 or arm64): the project's
Wine prefix (made on first use), a virtual display, one wineserver for the whole command,
and nothing left running afterwards. Inside it, scripts/wine-run.sh ARCH PROGRAM starts a
Windows program. Needs what scripts/setup.sh installs.

Options:
  -h, --help   show this help and exit

Example:
  bash scripts/with-wine.sh x64 ctest --preset x64 -R plugin_boundary_tests
EOF
}

command_arguments "$@"
check_architecture "$1"
[ $# -ge 2 ] || refuse_arguments "no command given after the architecture"
arch=$1
shift
source "$lib/common.sh"
source "$lib/wine-arch.sh"

wine_prepare "$arch"
prefix_arch=$(wine_prefix_arch "$arch")
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="mscoree,mshtml=" # no Mono or Gecko installers on a new prefix
export TAMREL_WINE_ARCH=$arch

if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "$script_name: creating the Wine prefix for $arch (about 20 s, once)"
    rm -rf "$WINEPREFIX"
    wine_command "$prefix_arch"
    create_prefix() {
        "${wine_words[@]}" wineboot -i &&
            # Without a window manager Wine pauses after every closed window unless it manages none.
            "${wine_words[@]}" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f &&
            "$wine_server" -w
    }
    if ! logged wine-prefix create_prefix; then
        mv "$WINEPREFIX" "$WINEPREFIX.failed" 2>/dev/null || true
        fail "creating the Wine prefix $WINEPREFIX" "$(log_of wine-prefix)" \
            "look at the log; the half-made prefix was moved to $WINEPREFIX.failed; run again to retry"
    fi
fi

# TAMREL_USE_DISPLAY=1 uses the caller's own display instead of a virtual one.
if [ "${TAMREL_IN_XVFB:-}" != 1 ] && [ "${TAMREL_USE_DISPLAY:-}" != 1 ]; then
    # One CPU for the whole Wine session: message round trips between Wine's processes
    # are several times cheaper when they never cross cores. Not exec: xvfb-run must not
    # become the first process of a PID namespace (a container without an init process),
    # where it waited forever for its Xvfb's ready signal (seen here).
    status=0
    env TAMREL_IN_XVFB=1 taskset -c 0 xvfb-run -a "$0" "$arch" "$@" || status=$?
    exit "$status"
fi

[ "$arch" != arm64 ] || wine_map_project_drive
stop_wine() { "$wine_server" -k 2>/dev/null || true; }
trap stop_wine EXIT
"$wine_server" -p
# Start Wine's services now, with their output going nowhere: started later by a test
# program, they would inherit its output pipe and hold it open.
wine_command "$prefix_arch"
"${wine_words[@]}" wineboot >/dev/null 2>&1 </dev/null ||
    fail "starting Wine's services in $WINEPREFIX" "" \
        "remove the prefix ($WINEPREFIX) to have it made anew, and run again"
# One small program of the architecture first, so that a Wine that cannot start its
# programs says so here rather than as a failed test.
wine_command "$arch"
if ! logged "wine-$arch-start" "${wine_words[@]}" cmd /c exit 0 </dev/null; then
    todo="remove $WINEPREFIX to have the prefix made anew"
    [ "$arch" != x86 ] || todo="try the other way with TAMREL_WINE32=native or =emulated; or $todo"
    fail "starting a Windows program for $arch under Wine ($(wine_describe "$arch"))" \
        "$(log_of "wine-$arch-start")" "$todo"
fi
echo "$script_name: $(wine_describe "$arch")"
"$@"
