#!/usr/bin/env bash
# Answers one HTTP request on standard input and output for the throwaway timestamping
# authority of timestamp_authority.sh (socat runs one per connection):
# a timestamp for a query posted to /tsa, a web page for /web-page, another request's
# timestamp for /stale, 404 for any other path, 503 past the bound.
length=0
read -r method path _
while IFS= read -r line; do
    line=${line%$'\r'}
    [ -n "$line" ] || break
    case "${line,,}" in
        content-length:*) length=${line#*:} && length=${length// /} ;;
    esac
done
head -c "$length" >"$TAMREL_TSA_DIR/query.$$"
count=$(($(cat "$TAMREL_TSA_DIR/count" 2>/dev/null || echo 0) + 1))
echo "$count" >"$TAMREL_TSA_DIR/count"
if [ "$count" -gt "$TAMREL_TSA_REQUESTS_AT_MOST" ]; then
    printf 'HTTP/1.0 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n'
elif [ "$method $path" = "POST /tsa" ] &&
    openssl ts -reply -config "$TAMREL_TSA_DIR/tsa.cnf" -queryfile "$TAMREL_TSA_DIR/query.$$" \
        -out "$TAMREL_TSA_DIR/reply.$$" 2>>"$TAMREL_TSA_DIR/server.log"; then
    printf 'HTTP/1.0 200 OK\r\nContent-Type: application/timestamp-reply\r\nContent-Length: %s\r\n\r\n' \
        "$(stat -c %s "$TAMREL_TSA_DIR/reply.$$")"
    cat "$TAMREL_TSA_DIR/reply.$$"
elif [ "$path" = /web-page ]; then
    page='<html><body><h1>Timestamping</h1><p>Welcome.</p></body></html>'
    printf 'HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: %s\r\n\r\n%s' "${#page}" "$page"
elif [ "$path" = /stale ]; then
    printf 'HTTP/1.0 200 OK\r\nContent-Type: application/timestamp-reply\r\nContent-Length: %s\r\n\r\n' \
        "$(stat -c %s "$TAMREL_TSA_DIR/stale.tsr")"
    cat "$TAMREL_TSA_DIR/stale.tsr"
else
    printf 'HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n'
fi
rm -f "$TAMREL_TSA_DIR/query.$$" "$TAMREL_TSA_DIR/reply.$$"
