#!/usr/bin/env bash
# The container paths, proved as a contributor meets them: a user in the docker group who is
# not root, in a clone of their own (contributor_checks.sh says what is checked). Run as root,
# as CI runs it, it makes the base images from the machine's Debian archive where there are
# none, and the user tamrel-contributor (once; the user and the cache volumes named after
# it stay, as caches do), copies the tree for that user and runs the checks as them. Run
# as such a user, it runs them as itself. Needs a Docker daemon (run it through
# scripts/with-docker.sh). Leaves no container behind.
#   check_containers.sh
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
source "$root/scripts/lib/common.sh"
source "$root/scripts/lib/docker.sh"

docker_require
contributor=$(id -un)
as_contributor() { "$@"; }
if [ "$(id -u)" = 0 ]; then
    contributor=tamrel-contributor
    missing=()
    for release in $(printf '%s\n' "$debian_version" "$other_release" 12 | sort -u); do
        docker image inspect "debian:$release" >/dev/null 2>&1 || missing+=("$release")
    done
    [ ${#missing[@]} -eq 0 ] || bash "$root/scripts/make-base-image.sh" "${missing[@]}" || give_up
    getent group docker >/dev/null || groupadd --system docker
    id "$contributor" >/dev/null 2>&1 ||
        useradd --create-home --shell /bin/bash --groups docker "$contributor" || give_up
    socket=$(docker context inspect --format '{{.Endpoints.docker.Host}}' 2>/dev/null)
    socket=${socket#unix://}
    [ "$(stat -c %G "${socket:-/var/run/docker.sock}" 2>/dev/null)" = docker ] || {
        echo "the Docker daemon's socket ${socket:-/var/run/docker.sock} does not belong to the group docker, so its members cannot reach it; start the daemon with the group there (dockerd -G docker)"
        give_up
    }
    home=$(getent passwd "$contributor" | cut -d: -f6)
    # What a login of theirs would have: this environment (the machine's proxies and trust
    # settings among it) with their own name and home, and their own cache.
    as_contributor() {
        setpriv --reuid="$contributor" --regid="$contributor" --init-groups \
            env -u TAMREL_CACHE -u XDG_CACHE_HOME HOME="$home" USER="$contributor" \
            LOGNAME="$contributor" "$@"
    }
fi

# Their clone: the working tree as it is, without build trees or release files, theirs.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch" "$work"' EXIT
tar -C "$root" --exclude=./build --exclude=./dist --exclude=./.devcontainer/.machine-settings \
    -cf - . | tar -C "$scratch" -xf -
chown -R "$contributor:" "$scratch"

check "the contributor's checks pass, as $contributor" \
    as_contributor bash "$scratch/tests/containers/contributor_checks.sh"

no_container_left() {
    local left
    left=$(docker ps --all --format '{{.Names}} {{.Image}}' | grep -E 'tamrel-templates' || true)
    [ -z "$left" ] || {
        echo "  left: $left"
        return 1
    }
}
check "no container is left" no_container_left
finish_checks
