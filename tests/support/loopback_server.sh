# A throwaway server on the loopback address for the checks that talk to one: socat runs a
# command of the check's for each connection, on a free port, for a bounded time at most,
# and the check's exit stops it. Source after checks.sh.
#   start_loopback_server SECONDS COMMAND   sets loopback_url (http://127.0.0.1:PORT)
#   stop_loopback_server

loopback_pid=""

start_loopback_server() {
    local seconds=$1 command=$2 try port
    for try in 1 2 3 4 5; do
        port=$((20000 + RANDOM % 40000))
        timeout "$seconds" socat "TCP-LISTEN:$port,bind=127.0.0.1,reuseaddr,fork" EXEC:"$command" \
            2>>"$work/loopback-server.log" &
        loopback_pid=$!
        # Listening once a connection is taken; a port in use ends socat at once.
        for _ in $(seq 50); do
            kill -0 "$loopback_pid" 2>/dev/null || break
            if curl -s -o /dev/null "http://127.0.0.1:$port/"; then
                loopback_url="http://127.0.0.1:$port"
                return 0
            fi
            sleep 0.1
        done
        stop_loopback_server
    done
    echo "the throwaway server did not start on 127.0.0.1:"
    cat "$work/loopback-server.log"
    return 1
}

stop_loopback_server() {
    [ -n "$loopback_pid" ] || return 0
    kill "$loopback_pid" 2>/dev/null
    wait "$loopback_pid" 2>/dev/null
    loopback_pid=""
}
