#!/usr/bin/env bash
# Runs a command as on a machine whose kernel refuses 32-bit programs, to try that path on
# one that runs them: in a user and mount namespace of its own, a private binfmt_misc
# handler answers every 32-bit ELF program with "Exec format error". Nothing outside the
# command and its children is affected. Needs a kernel from 6.7 on (binfmt_misc per user
# namespace), and root or a user who may make user namespaces (in a container, see
# scripts/in-container.sh --without-32bit).
source "$(dirname "${BASH_SOURCE[0]}")/lib/command.sh"

usage() {
    cat <<'EOF'
Usage: bash scripts/without-32bit.sh COMMAND...

Runs COMMAND as on a machine whose kernel refuses 32-bit programs, to try the scripts' way
of running x86 under qemu's emulator on a machine that runs 32-bit programs: a private
binfmt_misc handler answers every 32-bit program with "Exec format error". Nothing outside
COMMAND and its children is affected. Needs a kernel from 6.7 on, and root or a user who
may make user namespaces; in a Docker container, run it through
bash scripts/in-container.sh --without-32bit COMMAND...

Options:
  -h, --help   show this help and exit

Example:
  bash scripts/without-32bit.sh bash scripts/test.sh x86
EOF
}

command_arguments "$@"
source "$lib/common.sh"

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

unshare_failed() {
    fail "making a user namespace for the command (unshare, status $1)" "" \
        "the kernel or a container's confinement refuses user namespaces to $(id -un); run it as root, or in a container through bash scripts/in-container.sh --without-32bit"
}
if [ "$(id -u)" -ne 0 ]; then
    # A user's own id stands for root inside, and the command's files stay that user's.
    unshare --user --map-root-user --mount true 2>/dev/null || unshare_failed $?
    exec unshare --user --map-root-user --mount bash "$0" --inside "$@"
fi
unshare --user --mount true 2>/dev/null || unshare_failed $?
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
