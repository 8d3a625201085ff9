#!/usr/bin/env bash
# Runs a command of the project inside a fresh root of the other Debian release (Debian 13 on
# a Debian 12 machine, 12 on 13), as a new user of that release would: a copy of the working
# tree, the same commands, and whatever they install installed in that root alone. The base
# system comes from the machine's own Debian archive with the machine's apt, TLS and npm
# settings; it and the root's downloads and builds are cached, while each run starts from
# the base system anew. The command runs in process and mount namespaces of its own: when it
# ends or fails, the kernel stops every process it started and every mount is gone.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
project=$(dirname "$here")
source "$here/arguments.sh"

usage() {
    cat <<'EOF'
Usage: bash scripts/in-other-release.sh [COMMAND...]

Runs COMMAND (default: bash scripts/test.sh) in a fresh root of the other Debian release,
Debian 13 on a Debian 12 machine and 12 on 13, on a copy of the working tree, as a new user
of that release would. The root's base system and downloads are cached; each run starts from
the base system anew, and nothing the command started outlives it. Needs root.

Options:
  -h, --help   show this help and exit

Example:
  bash scripts/in-other-release.sh bash scripts/test.sh x64
EOF
}

case "${1:-}" in
    -h | --help) show_usage ;;
esac
source "$here/common.sh"
source "$here/private-apt.sh"
source "$here/debian-base.sh"
source "$here/machine-settings.sh"

release_dir="$TAMREL_CACHE/releases/$other_codename"
root="$release_dir/root"

# Inside the namespaces: mount what the root needs, make it the namespace's root (not a
# chroot, in which no user namespace may be made: scripts/without-32bit.sh makes one), and
# run the command in it.
if [ "${1:-}" = --inside ]; then
    shift
    mount --bind "$root" "$root"
    mount -t proc proc "$root/proc"
    mount --rbind /sys "$root/sys"
    mount --rbind /dev "$root/dev"
    mount -t tmpfs tmpfs "$root/tmp"
    mount -t tmpfs tmpfs "$root/dev/shm"
    mkdir -p "$release_dir/cache" "$release_dir/apt-archives" "$root/root/.cache/tamrel-templates"
    mount --bind "$release_dir/cache" "$root/root/.cache/tamrel-templates"
    mount --bind "$release_dir/apt-archives" "$root/var/cache/apt/archives"
    # The environment of a login on that root, with the machine's proxy and TLS settings.
    mapfile -t passed < <(machine_environment)
    cd "$root"
    mkdir -p .machine
    pivot_root . .machine
    umount -l /.machine
    rmdir /.machine
    exec /usr/bin/env -i HOME=/root LANG=C.UTF-8 \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "${passed[@]}" \
        bash -c 'cd /project && exec "$@"' bash "$@"
fi

[ "$(id -u)" -eq 0 ] || fail "starting as $(id -un)" "" "run it as root: it makes a root file system and mounts into it"
[ $# -gt 0 ] || set -- bash scripts/test.sh

base=$(debian_base_tar "$other_codename")

echo "$script_name: a fresh root of Debian's $other_codename in $root"
rm -rf "$root"
mkdir -p "$root"
# Its /dev is the machine's, mounted over it (and a user namespace may not make devices).
tar -xf "$base" -C "$root" --exclude='./dev/*'
# What a user of this machine has set up for the network: name service, the TLS trust and
# npm's settings.
cp -L /etc/resolv.conf /etc/hosts "$root/etc/"
machine_settings_copy "$root" /root
# The working tree as it is, without build trees or release files.
mkdir -p "$root/project"
tar -C "$project" --exclude=./build --exclude=./dist -cf - . | tar -C "$root/project" -xf -

# When the command's shell ends, the kernel stops every other process of its process
# namespace and drops the mount namespace; --kill-child ends that shell if this script dies.
status=0
unshare --mount --pid --fork --kill-child bash "$0" --inside "$@" || status=$?
if [ "$status" -ne 0 ]; then
    fail "running '$*' in Debian's $other_codename (status $status)" "" \
        "its output above says what failed; the root stays in $root for a look until the next run"
fi
rm -rf "$root"
echo "$script_name: '$*' passed in Debian's $other_codename"
