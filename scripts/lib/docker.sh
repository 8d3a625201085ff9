# Docker for the scripts that use containers, on any Linux machine. Source after
# foundation.sh.
#
# No container of the project's uses Docker's default bridge, whose addresses lie in a
# private range: each runs with the machine's own network (--network host), and the
# project's machines run the daemon without that bridge (see scripts/with-docker.sh).

# Stops the script unless the docker command is there and its daemon answers.
docker_require() {
    command -v docker >/dev/null ||
        fail "finding Docker: there is no docker command" "" \
            "install Docker (on Debian and Ubuntu: apt-get install docker.io; elsewhere Docker Engine or Docker Desktop), then run again"
    local answer
    if ! answer=$(timeout 30 docker version --format '{{.Server.Version}}' 2>&1); then
        fail "reaching the Docker daemon (docker version: $(tail -n 1 <<<"$answer"))" "" \
            "start the daemon (systemctl start docker, or as root: bash scripts/with-docker.sh COMMAND, which starts one for COMMAND); if it runs, add yourself to the docker group (usermod -aG docker $(id -un)) and log in again"
    fi
}
