#!/usr/bin/env bash
# Runs a command with a Docker daemon: the machine's own where one answers, else one started
# for the command alone and stopped after it, whatever way it ends. The daemon it starts has
# no bridge and touches no firewall (dockerd --bridge=none --iptables=false): containers then
# use the machine's own network, never addresses of a private range.
source "$(dirname "${BASH_SOURCE[0]}")/lib/command.sh"

usage() {
    cat <<'EOF_USAGE'
Usage: bash scripts/with-docker.sh COMMAND...

Runs COMMAND with a Docker daemon. Where none answers, it starts one without Docker's
default bridge (dockerd --bridge=none --iptables=false; containers then need
--network host, as the project's do), installing Debian's docker.io first where dockerd is
missing, and stops it when COMMAND ends. Starting a daemon needs root.

Options:
  -h, --help   show this help and exit

Example:
  bash scripts/with-docker.sh bash scripts/in-container.sh bash scripts/test.sh x64
EOF_USAGE
}

command_arguments "$@"
source "$lib/foundation.sh"

if timeout 30 docker version --format '{{.Server.Version}}' >/dev/null 2>&1; then
    exec "$@"
fi
[ "$(id -u)" -eq 0 ] ||
    fail "starting a Docker daemon as $(id -un): none answers" "" \
        "start the machine's daemon (systemctl start docker), or run this as root to have one started for the command"
if ! command -v dockerd >/dev/null || ! command -v docker >/dev/null; then
    [ -r /etc/debian_version ] ||
        fail "finding dockerd" "" "install Docker Engine from your system's packages, then run again"
    echo "$script_name: installing Debian's docker.io (once)"
    install_docker() {
        apt-get update -q &&
            DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends docker.io
    }
    logged docker-install install_docker ||
        fail "installing docker.io" "$(log_of docker-install)" "apt's messages in the log say why; fix that and run again"
fi

log=$(log_of dockerd)
mkdir -p "$TAMREL_LOGS"
dockerd --bridge=none --iptables=false --ip-masq=false --pidfile "$TAMREL_CACHE/dockerd.pid" \
    >"$log" 2>&1 &
daemon=$!
# The daemon stops its own containerd and every container it runs when it ends.
stop_daemon() {
    kill "$daemon" 2>/dev/null || return 0
    local waited=0
    while kill -0 "$daemon" 2>/dev/null && [ $waited -lt 60 ]; do
        sleep 0.5
        waited=$((waited + 1))
    done
    kill -9 "$daemon" 2>/dev/null || true
    wait "$daemon" 2>/dev/null || true
}
trap stop_daemon EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
echo "$script_name: started a Docker daemon for the command (no bridge; log: $log)"
for _ in $(seq 60); do
    timeout 10 docker version --format '{{.Server.Version}}' >/dev/null 2>&1 && break
    kill -0 "$daemon" 2>/dev/null ||
        fail "starting dockerd" "$log" "the daemon's log says why; fix that and run again"
    sleep 1
done
timeout 10 docker version --format '{{.Server.Version}}' >/dev/null 2>&1 ||
    fail "reaching the Docker daemon it started within 60 s" "$log" "the daemon's log says why"
# In the background, so that a signal reaches the traps above at once, not when the command
# ends: the command is stopped, then the daemon with every container it runs.
status=0
"$@" <&0 &
command_pid=$!
trap 'kill "$command_pid" 2>/dev/null || true; stop_daemon' EXIT
wait "$command_pid" || status=$?
exit "$status"
