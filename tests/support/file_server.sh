# A throwaway web server on the loopback address that serves the files of one folder, for
# checks of commands that download: GET /NAME answers the file NAME, 404 anything else. Runs
# for a bounded time at most; stopped by the check's exit. Source after checks.sh.
#   start_file_server FOLDER   sets file_server_url
#   stop_file_server

file_server_pid=""

start_file_server() {
    local try port
    for try in 1 2 3 4 5; do
        port=$((20000 + RANDOM % 40000))
        timeout 900 socat "TCP-LISTEN:$port,bind=127.0.0.1,reuseaddr,fork" \
            EXEC:"bash $root/tests/support/file_reply.sh $1" 2>>"$work/file-server.log" &
        file_server_pid=$!
        for _ in $(seq 50); do
            kill -0 "$file_server_pid" 2>/dev/null || break
            if curl -s -o /dev/null "http://127.0.0.1:$port/"; then
                file_server_url="http://127.0.0.1:$port"
                return 0
            fi
            sleep 0.1
        done
        stop_file_server
    done
    echo "the throwaway file server did not start on 127.0.0.1"
    return 1
}

stop_file_server() {
    [ -n "$file_server_pid" ] || return 0
    kill "$file_server_pid" 2>/dev/null
    wait "$file_server_pid" 2>/dev/null
    file_server_pid=""
}
