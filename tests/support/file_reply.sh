#!/usr/bin/env bash
# Answers one HTTP request on standard input and output for a throwaway web server of the
# checks (loopback_server.sh runs one per connection): the file of FOLDER that a GET names,
# else 404.
#   file_reply.sh FOLDER
read -r method path _
while IFS= read -r line; do
    [ -n "${line%$'\r'}" ] || break
done
name=${path#/}
if [ "$method" = GET ] && [[ "$name" =~ ^[A-Za-z0-9._-]+$ ]] && [ -f "$1/$name" ]; then
    printf 'HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: %s\r\n\r\n' \
        "$(stat -c %s "$1/$name")"
    cat "$1/$name"
else
    printf 'HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n'
fi
