#!/usr/bin/env bash
# Runs a command with a Docker daemon: the machine's own where one answers, else one started
# for the project's runs and stopped when the last of them ends, whatever way it ends. The
# daemon it starts has no bridge and touches no firewall (dockerd --bridge=none
# --iptables=false): containers then use the machine's own network, never addresses of a
# private range.
source "$(dirname "${BASH_SOURCE[0]}")/lib/command.sh"

usage() {
    cat <<'EOF_USAGE'
Usage: bash scripts/with-docker.sh COMMAND...

Runs COMMAND with a Docker daemon. Where none answers, it starts one without Docker's
default bridge (dockerd --bridge=none --iptables=false; containers then need
--network host, as the project's do), installing Debian's docker.io first where dockerd is
missing, and stops it when COMMAND ends; runs at once share it, and the last to end stops
it. Starting a daemon needs root.

Options:
  -h, --help   show this help and exit

Example:
  bash scripts/with-docker.sh bash scripts/in-container.sh bash scripts/test.sh x64
EOF_USAGE
}

command_arguments "$@"
source "$lib/foundation.sh"

answers() {
    timeout "$1" docker version --format '{{.Server.Version}}' >/dev/null 2>&1
}

# A daemon this script started is shared: runs at once use it, each registered as a user while
# it lives, and the last one to end stops it. A user is a file of users/ whose lock a small
# process holds while the run lives, so a killed run counts no more.
state=/run/tamrel-docker
ours_running() {
    local pid
    pid=$(cat "$state/dockerd.pid" 2>/dev/null) && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = dockerd ]
}
live_users() {
    local user count=0
    for user in "$state"/users/*; do
        [ -f "$user" ] || continue
        if flock -n "$user" true 2>/dev/null; then rm -f "$user"; else count=$((count + 1)); fi
    done
    echo "$count"
}

if [ ! -d "$state" ] && answers 30; then
    exec "$@" # the machine's own daemon
fi
if [ "$(id -u)" -eq 0 ]; then
    # Anyone in the docker group may use the daemon too, and so register.
    mkdir -p "$state/users" && chmod 1777 "$state/users" && touch "$state/lock" && chmod 666 "$state/lock"
elif ! ours_running; then
    answers 30 && exec "$@"
    fail "starting a Docker daemon as $(id -un): none answers" "" \
        "start the machine's daemon (systemctl start docker), or run this as root to have one started for the command"
fi
hold_lock "$state/lock" "starting or stopping a Docker daemon"
lock_fd=${held_locks[$state/lock]}
if answers 30 && ! ours_running; then
    release_lock "$state/lock"
    exec "$@"
fi
log=$(log_of dockerd)
if ! ours_running; then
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
    mkdir -p "$TAMREL_LOGS"
    # Without the lock: the daemon outlives this script when other runs still use it.
    dockerd --bridge=none --iptables=false --ip-masq=false --pidfile "$state/dockerd.pid" \
        >"$log" 2>&1 {lock_fd}>&- </dev/null &
    daemon=$!
    echo "$script_name: started a Docker daemon for the command (no bridge; log: $log)"
    for _ in $(seq 60); do
        answers 10 && break
        kill -0 "$daemon" 2>/dev/null ||
            fail "starting dockerd" "$log" "the daemon's log says why; fix that and run again"
        sleep 1
    done
    answers 10 || fail "reaching the Docker daemon it started within 60 s" "$log" "the daemon's log says why"
else
    echo "$script_name: using the Docker daemon that another run of the project started"
fi
user="$state/users/$$"
: >"$user"
flock -o "$user" tail --pid=$$ -f /dev/null {lock_fd}>&- &
holder=$!
until ! flock -n "$user" true 2>/dev/null; do sleep 0.05; done
release_lock "$state/lock"

# The daemon stops its own containerd and every container it runs when it ends: only when no
# other run uses it.
stop_daemon_when_last() {
    kill "$holder" 2>/dev/null || true
    wait "$holder" 2>/dev/null || true
    rm -f "$user"
    hold_lock "$state/lock" "starting or stopping a Docker daemon"
    if [ "$(live_users)" = 0 ] && ours_running; then
        local pid waited=0
        pid=$(cat "$state/dockerd.pid")
        kill "$pid" 2>/dev/null || true
        while kill -0 "$pid" 2>/dev/null && [ $waited -lt 60 ]; do
            sleep 0.5
            waited=$((waited + 1))
        done
        kill -9 "$pid" 2>/dev/null || true
        rm -f "$state/dockerd.pid"
    fi
    release_lock "$state/lock"
}
trap stop_daemon_when_last EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
# In the background, so that a signal reaches the traps above at once, not when the command
# ends: the command is stopped, then the daemon, when no other run uses it.
status=0
"$@" <&0 &
command_pid=$!
trap 'kill "$command_pid" 2>/dev/null || true; stop_daemon_when_last' EXIT
wait "$command_pid" || status=$?
exit "$status"
