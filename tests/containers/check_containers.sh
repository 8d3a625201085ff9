#!/usr/bin/env bash
# The container paths a contributor on another machine takes, proved on this one: the test
# command through scripts/in-container.sh, and the dev container brought up by the Dev
# Containers CLI (as VS Code does) with the x64 tests run in it. Needs a Docker daemon (run
# it through scripts/with-docker.sh) and, where no image registry answers, makes the base
# image from the machine's Debian archive first. Leaves no container behind.
#   check_containers.sh [TEST_COMMAND_ARGUMENTS...]   (default: every architecture)
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
source "$root/scripts/common.sh"
source "$root/scripts/npm-tools.sh"
source "$root/scripts/docker.sh"

release=$debian_version
docker_require
if ! docker image inspect "debian:$release" >/dev/null 2>&1; then
    bash "$root/scripts/make-base-image.sh" "$release" || give_up
fi

test_command_in_container() {
    (cd "$root" && bash scripts/in-container.sh --release "$release" bash scripts/test.sh "$@")
}

# A fresh copy of the tree, as a contributor's clone would be, opened as a dev container.
dev_container="$work/tree"
dev_container_tests() {
    npm_tool devcontainer-cli "$root/tests/containers" devcontainer "the Dev Containers CLI"
    local cli="$TAMREL_CACHE/devcontainer-cli/node_modules/.bin/devcontainer"
    mkdir -p "$dev_container"
    tar -C "$root" --exclude=./build --exclude=./dist -cf - . | tar -C "$dev_container" -xf -
    # On Linux the CLI gives the container's user the caller's id, which root's cannot be.
    [ "$(id -u)" != 0 ] || export TAMREL_DEV_CONTAINER_USER=root
    # The cache volume is named after the user, as the container script names it.
    USER=$(id -un)
    export USER
    echo "check_containers: bringing the dev container up (log: $(log_of devcontainer-up))"
    logged devcontainer-up "$cli" up --workspace-folder "$dev_container" || {
        tail -n 30 "$(log_of devcontainer-up)"
        return 1
    }
    "$cli" exec --workspace-folder "$dev_container" bash scripts/test.sh x64
}

# The container and the image the CLI made for this copy's folder, which no later run names.
remove_dev_container() {
    local id image
    for id in $(docker ps --all --quiet --filter "label=devcontainer.local_folder=$dev_container"); do
        image=$(docker inspect --format '{{.Config.Image}}' "$id")
        docker rm --force "$id" >/dev/null
        docker rmi "$image" "${image%-uid}" >/dev/null 2>&1 || true
    done
}
trap 'remove_dev_container; rm -rf "$work"' EXIT

# Neither script's container nor the dev container outlives its command.
no_container_left() {
    remove_dev_container
    local left
    left=$(docker ps --all --format '{{.Names}} {{.Image}}' | grep -E 'tamrel-templates' || true)
    [ -z "$left" ] || {
        echo "  left: $left"
        return 1
    }
}

check "the test command passes in the Debian $release container" test_command_in_container "$@"
check "the x64 tests pass in the dev container" dev_container_tests
check "no container is left" no_container_left
finish_checks
