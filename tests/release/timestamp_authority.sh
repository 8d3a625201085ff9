# A throwaway RFC 3161 timestamping authority for the signing check: a key and certificate
# with the timeStamping usage made at test time, `openssl ts -reply` answering on the loopback
# address (loopback_server.sh), at most a bounded number of requests and for a bounded time,
# stopped by the check's exit; timestamp_reply.sh answers each request. Source after
# checks.sh.
#   start_timestamp_authority   sets tsa_url (answers), tsa_missing_url (HTTP 404),
#                               tsa_web_page_url (200 with a web page) and tsa_stale_url
#                               (200 with a timestamp, granted for another request)
#   stop_timestamp_authority

tsa_dir="$work/tsa"
tsa_requests_at_most=40
tsa_seconds_at_most=900
source "$root/tests/support/loopback_server.sh"

# Its own root and the TSA certificate it issued: a chain as real TSAs have, valid for a year.
make_timestamp_authority() {
    mkdir -p "$tsa_dir"
    echo 01 >"$tsa_dir/serial"
    printf '%s\n' '[tsa]' 'default_tsa = throwaway' '[throwaway]' "serial = $tsa_dir/serial" \
        "signer_cert = $tsa_dir/tsa.pem" "signer_key = $tsa_dir/tsa.key" "certs = $tsa_dir/root.pem" \
        'signer_digest = sha256' 'default_policy = 1.2.3.4.1' 'digests = sha256, sha384, sha512' \
        'accuracy = secs:1' 'ess_cert_id_alg = sha256' 'ess_cert_id_chain = no' >"$tsa_dir/tsa.cnf"
    openssl req -x509 -new -newkey rsa:2048 -nodes -keyout "$tsa_dir/root.key" -out "$tsa_dir/root.pem" \
        -days 365 -subj "/CN=Tamrel Templates throwaway timestamp root" &&
        openssl req -new -newkey rsa:2048 -nodes -keyout "$tsa_dir/tsa.key" -out "$tsa_dir/tsa.csr" \
            -subj "/CN=Tamrel Templates throwaway timestamp authority" &&
        openssl x509 -req -in "$tsa_dir/tsa.csr" -CA "$tsa_dir/root.pem" -CAkey "$tsa_dir/root.key" \
            -CAcreateserial -days 365 -out "$tsa_dir/tsa.pem" \
            -extfile <(printf 'extendedKeyUsage=critical,timeStamping\nkeyUsage=critical,digitalSignature\n') &&
        # The one timestamp that the stale address hands out, whatever it is asked.
        openssl ts -query -data <(printf 'another request') -sha256 -cert -out "$tsa_dir/stale.tsq" &&
        openssl ts -reply -config "$tsa_dir/tsa.cnf" -queryfile "$tsa_dir/stale.tsq" -out "$tsa_dir/stale.tsr"
}

start_timestamp_authority() {
    make_timestamp_authority >"$tsa_dir.log" 2>&1 || {
        cat "$tsa_dir.log"
        return 1
    }
    export TAMREL_TSA_DIR=$tsa_dir TAMREL_TSA_REQUESTS_AT_MOST=$tsa_requests_at_most
    start_loopback_server "$tsa_seconds_at_most" "bash $root/tests/release/timestamp_reply.sh" || return 1
    tsa_url="$loopback_url/tsa"
    tsa_missing_url="$loopback_url/not-a-timestamp-authority"
    tsa_web_page_url="$loopback_url/web-page"
    tsa_stale_url="$loopback_url/stale"
}

stop_timestamp_authority() {
    stop_loopback_server
}
