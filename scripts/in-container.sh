#!/usr/bin/env bash
# Runs a command of the project in a Debian container, on any Linux machine with Docker: the
# development image (.devcontainer/Dockerfile, everything scripts/setup.sh installs), the
# working tree mounted at its own path, the cache in a volume that outlives the container,
# and the machine's TLS trust, npm settings and proxies carried in. The command runs as the
# caller's user and group ids, so what it leaves in the tree is the caller's. The container
# uses the machine's own network (none with --offline), and nothing of it is left when the
# script ends, however it ends.
source "$(dirname "${BASH_SOURCE[0]}")/lib/command.sh"

usage() {
    cat <<'EOF_USAGE'
Usage: bash scripts/in-container.sh [--release 12|13] [--register-aarch64] [--without-32bit]
                                   [--offline] COMMAND...

Runs COMMAND from the top of the working tree in a Debian container, through Docker, on
any Linux machine: the same two commands as on Debian, for example. The development image
(debian:RELEASE with every package the tests need; .devcontainer/Dockerfile) is built the
first time and again when what setup installs changes; the cache (downloads, Scintilla,
Wine prefixes) lives in the volume tamrel-templates-cache-RELEASE-USER. The tree is
mounted, so build/ and dist/ land in it, owned by you. Run it as a user in the docker group.

Options:
  --release 12|13   the Debian release (default: 12)
  --register-aarch64
                    the ARM64 tests need a binfmt_misc handler for aarch64 programs. One on
                    the machine (Debian's qemu-user-static registers one) serves every
                    container; without one, this registers the project's own on the machine,
                    where it stays until the machine restarts and serves later runs. It gives
                    the container the one privilege that takes (CAP_SYS_ADMIN, outside
                    AppArmor's confinement), and no more
  --without-32bit   runs COMMAND as on a machine whose kernel refuses 32-bit programs
                    (scripts/without-32bit.sh inside the container), so that x86 runs under
                    qemu's emulator; it gives the container what making a user namespace
                    takes (CAP_SYS_ADMIN in its bounding set, outside AppArmor's
                    confinement), and no more
  --offline         the container gets no network at all (nor does the image's build):
                    for a run that needs nothing new, which then proves that it downloads
                    nothing
  -h, --help        show this help and exit

Where no image registry answers, make the base image from this machine's Debian archive
first: bash scripts/make-base-image.sh 12 (as root, on Debian).

Examples:
  bash scripts/in-container.sh bash scripts/test.sh
  bash scripts/in-container.sh --release 13 bash scripts/run.sh
EOF_USAGE
}

# Inside the container, as root, after the image's entry installed the machine's settings:
# take on the caller's ids and run the command as that user.
#   in-container.sh --inside UID GID REGISTER_AARCH64 COMMAND...
if [ "${1:-}" = --inside ]; then
    uid=$2 gid=$3 register_aarch64=$4
    shift 4
    source "$lib/foundation.sh"
    home=/home/developer
    if [ "$register_aarch64" = 1 ]; then
        # Registers the project's handler for aarch64 programs on the machine, as root.
        source "$lib/common.sh"
        source "$lib/wine-arch.sh"
        wine_fetch_emulators
        wine_register_aarch64
        chown -R "$uid:$gid" "$TAMREL_CACHE"
    fi
    if [ "$uid" != 0 ]; then
        [ "$(id -u developer)" = "$uid" ] || usermod --non-unique --uid "$uid" developer
        [ "$(id -g developer)" = "$gid" ] || groupmod --non-unique --gid "$gid" developer
    fi
    chown "$uid:$gid" "$home" "$home"/.npmrc 2>/dev/null || true
    # A new volume takes the image's ids, root's runs or an earlier id of the user leave
    # theirs; Wine refuses a prefix in a folder that another user owns.
    if [ "$(stat -c %u:%g "$TAMREL_CACHE")" != "$uid:$gid" ]; then
        echo "$script_name: giving the cache to user $uid"
        chown -R "$uid:$gid" "$TAMREL_CACHE"
    fi
    [ "$uid" != 0 ] || exec env HOME="$home" "$@"
    exec setpriv --reuid="$uid" --regid="$gid" --init-groups env HOME="$home" USER=developer "$@"
fi

release=12
register_aarch64=0
network=host
without_32bit=0
while [ $# -gt 0 ]; do
    case "$1" in
        -h | --help) show_usage ;;
        --release)
            need_value "$@"
            check_debian_release "$2"
            release=$2
            shift 2
            ;;
        --register-aarch64)
            register_aarch64=1
            shift
            ;;
        --without-32bit)
            without_32bit=1
            shift
            ;;
        --offline)
            network=none
            shift
            ;;
        --) shift && break ;;
        -*) refuse_arguments "unknown option '$1'; the options are --release, --register-aarch64, --without-32bit, --offline and --help" ;;
        *) break ;;
    esac
done
[ $# -gt 0 ] || refuse_arguments "no command given"
source "$lib/foundation.sh"
source "$lib/docker.sh"
source "$lib/machine-settings.sh"
source "$lib/binfmt.sh"
cd "$root"

docker_require
base="debian:$release"
image="tamrel-templates-dev:$release"
# Each user's own, as a cache in the home folder would be: the dev container names it alike.
volume="tamrel-templates-cache-$release-$(id -un 2>/dev/null || id -u)"

if ! docker image inspect "$base" >/dev/null 2>&1; then
    echo "$script_name: pulling $base"
    logged "pull-debian-$release" docker pull "$base" ||
        fail "pulling the base image $base" "$(log_of "pull-debian-$release")" \
            "where no image registry can be reached, make it from this machine's Debian archive: bash scripts/make-base-image.sh $release (as root, on Debian 12 or 13), then run again"
fi

# Proxies reach apt in the image's build; docker knows these names as build arguments.
build_options=()
while IFS= read -r setting; do
    case "$setting" in
        [A-Za-z_]*_proxy=* | [A-Za-z_]*_PROXY=*) build_options+=(--build-arg "$setting") ;;
    esac
done < <(machine_environment)
echo "$script_name: the image $image (made again only when what setup installs changed; the first time takes several minutes)"
started=$SECONDS
previous=$(docker image inspect --format '{{.Id}}' "$image" 2>/dev/null || true)
# --force-rm: a failed build leaves no container of its steps behind either.
logged "image-dev-$release" docker build --network "$network" --force-rm "${build_options[@]}" \
    --build-arg DEBIAN_RELEASE="$release" -f .devcontainer/Dockerfile -t "$image" . ||
    fail "building the image $image" "$(log_of "image-dev-$release")" \
        "the build's messages in the log say why; fix that and run again"
# The image this build replaced, unless something still uses it (a dev container, say). Not
# a prune: that could take the layers of a build running beside this one.
if [ -n "$previous" ] && [ "$previous" != "$(docker image inspect --format '{{.Id}}' "$image")" ]; then
    docker rmi "$previous" >/dev/null 2>&1 || true
fi
echo "$script_name: the image is ready ($((SECONDS - started)) s)"

if [ "$register_aarch64" = 0 ] && ! aarch64_handler_enabled; then
    echo "$script_name: this machine shows no binfmt_misc handler for aarch64 programs: the ARM64 tests will fail unless one is there or the run has --register-aarch64 (see --help)"
fi

# The machine's network settings, written apart so that the container reads nothing else
# of the machine's; the image's entry installs them.
settings=$(mktemp -d)
machine_settings_write "$settings"
container="tamrel-templates-$release-$$"
stop_container() {
    docker rm --force "$container" >/dev/null 2>&1 || true
    rm -rf "$settings"
}
trap stop_container EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

options=(--rm --init --name "$container" --network "$network"
         --volume "$root:$root" --workdir "$root"
         --volume "$volume:/home/developer/.cache/tamrel-templates"
         --volume "$settings:/run/machine-settings:ro"
         --env TAMREL_IN_CONTAINER=1)
# How the command runs, beside the network settings: without a terminal's questions under
# CI, x86 in the way that was asked for, and a release's signing settings (docs/releasing.md).
# Named alone, docker takes each value from this environment: no secret on a command line.
for setting in CI TERM TAMREL_WINE32 ${!TAMREL_SIGN_@}; do
    [ -z "${!setting:-}" ] || options+=(--env "$setting")
done
# Not --privileged: mounting binfmt_misc takes this capability alone, and AppArmor's default
# profile for containers forbids mounts (some machines refuse a privileged container's full
# set of capabilities, too). A user namespace takes the same: Docker's system-call filter
# allows making one only to a container that holds it.
[ "$register_aarch64" = 0 ] && [ "$without_32bit" = 0 ] ||
    options+=(--cap-add SYS_ADMIN --security-opt apparmor=unconfined)
command=("$@")
[ "$without_32bit" = 0 ] || command=(bash scripts/without-32bit.sh "$@")
[ ! -t 0 ] || options+=(--interactive --tty)
echo "$script_name: running '$*' in $image"
# In the background, so that a signal reaches the traps above at once, not when the client
# ends; the explicit standard input keeps the terminal's.
status=0
docker run "${options[@]}" "$image" \
    bash "$root/scripts/in-container.sh" --inside "$(id -u)" "$(id -g)" "$register_aarch64" "${command[@]}" <&0 &
wait $! || status=$?
if [ "$status" -ne 0 ]; then
    fail "running '$*' in the container $image (status $status)" "" \
        "its output above says what failed"
fi
echo "$script_name: '$*' passed in $image"
