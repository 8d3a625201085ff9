#!/usr/bin/env bash
# Runs a command as on a machine whose kernel refuses 32-bit programs, to try that path on
# one that runs them: in a user and mount namespace of its own, a private binfmt_misc
# handler answers every 32-bit ELF program with "Exec format error". Nothing outside the
# command and its children is affected. Needs root and a kernel from 6.7 on (binfmt_misc per
# user namespace).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/arguments.sh"

usage() {
    cat <<'EOF'
Usage: bash scripts/without-32bit.sh COMMAND...

Runs COMMAND as on a machine whose kernel refuses 32-bit programs, to try the scripts' way
of running x86 under qemu's emulator on a machine that runs 32-bit programs: a private
binfmt_misc handler answers every 32-bit program with "Exec format error". Nothing outside
COMMAND and its children is affected. Needs root and a kernel from 6.7 on.

Options:
  -h, --help   show this help and exit

Example:
  bash scripts/without-32bit.sh bash scripts/test.sh x86
EOF
}

command_arguments "$@"
source "$here/common.sh"

if [ "$1" = --inside ]; then
    shift
    # Wait for the identity mapping of user ids that the outside writes.
    until [ -n "$(cat /proc/self/uid_map)" ] && [ -n "$(cat /proc/self/gid_map)" ]; do sleep 0.01; done
    mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc ||
        fail "mounting a private binfmt_misc" "" "this needs a kernel from 6.7 on"
    refuse=$(mktemp)
    printf '#!/bin/sh\necho "$1: cannot execute binary file: Exec format error" >&2\nexit 126\n' >"$refuse"
    chmod +x "$refuse"
    printf ':refuse-32bit:M::\\x7fELF\\x01::%s:\n' "$refuse" >/proc/sys/fs/binfmt_misc/register
    status=0
    "$@" || status=$?
    rm -f "$refuse"
    exit "$status"
fi

[ "$(id -u)" -eq 0 ] || fail "starting as $(id -un)" "" "run it as root"
unshare --user --mount bash "$0" --inside "$@" &
inside=$!
until [ "$(readlink "/proc/$inside/ns/user" 2>/dev/null)" != "$(readlink /proc/self/ns/user)" ]; do
    sleep 0.01
done
# Every user and group id maps to itself, so files and packages keep their owners and
# apt works inside as outside.
echo "0 0 4294967295" >"/proc/$inside/uid_map"
echo "0 0 4294967295" >"/proc/$inside/gid_map"
wait "$inside"
