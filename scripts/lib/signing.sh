# Signs a release's DLLs with the maintainer's code-signing certificate (Authenticode,
# SHA-256), when the environment names one. Source after common.sh.
#   TAMREL_SIGN_PKCS11_MODULE  a key on a hardware token or HSM: the PKCS#11 library that its
#                              maker ships (OpenSC's for many USB tokens)
#   TAMREL_SIGN_KEY            the private key: a pkcs11: URI on the token, or a PEM file
#   TAMREL_SIGN_CERT           the certificate: a PEM file (its chain may follow it), or a
#                              pkcs11: URI when it is on the token
#   TAMREL_SIGN_PKCS12         instead of both files, one PKCS#12 (.pfx) file holding them
#   TAMREL_SIGN_PKCS12_BASE64  or that file's bytes in base64, as a CI system's secret holds
#                              them; written into a folder that only this user can read
#   TAMREL_SIGN_PASSWORD       the token's PIN, the PKCS#12 file's password, or the PEM
#                              key's if it is encrypted
#   TAMREL_SIGN_TIMESTAMP_URLS RFC 3161 timestamp servers, separated by spaces, tried in
#                              order until one answers
# Publicly trusted code-signing keys live on tokens and HSMs and cannot be exported; the file
# keys serve tests and keys that no certification authority issues. The password reaches
# openssl through the environment and osslsigncode through a pipe, never on a command line
# that other users could read.

signing_wanted() {
    [ -n "${TAMREL_SIGN_CERT:-}${TAMREL_SIGN_KEY:-}${TAMREL_SIGN_PKCS12:-}${TAMREL_SIGN_PKCS12_BASE64:-}${TAMREL_SIGN_PKCS11_MODULE:-}${TAMREL_SIGN_TIMESTAMP_URLS:-}" ]
}

refuse_signing() {
    fail "checking the code-signing certificate: $1" "" "$2"
}

is_pkcs11_uri() {
    [ "${1#pkcs11:}" != "$1" ]
}

require_readable() {
    local variable=$1
    local file=${!variable}
    [ -f "$file" ] && [ -r "$file" ] ||
        refuse_signing "$variable names '$file', which is not a readable file" \
            "set $variable to the path of the file; nothing was written"
}

# A pkcs11: URI's attribute value as hex bytes: %XX is the byte XX, any other character its
# own byte.
#   uri_value_hex VALUE
uri_value_hex() {
    local value=$1 hex=""
    while [ -n "$value" ]; do
        if [ "${value:0:1}" = % ]; then
            hex+=${value:1:2}
            value=${value:3}
        else
            hex+=$(printf '%s' "${value:0:1}" | od -An -tx1 | tr -d ' \n')
            value=${value:1}
        fi
    done
    printf '%s' "${hex,,}"
}

# pkcs11-tool's options that pick the object a pkcs11: URI names: its token, label and id.
#   pkcs11_tool_selection URI
pkcs11_tool_selection() {
    local path=${1#pkcs11:} attribute hex text
    local -a attributes
    IFS=';' read -r -a attributes <<<"${path%%\?*}"
    for attribute in "${attributes[@]}"; do
        hex=$(uri_value_hex "${attribute#*=}")
        text=$(printf '%b' "$(sed 's/../\\x&/g' <<<"$hex")")
        case "${attribute%%=*}" in
            token) printf '%s\n' --token-label "$text" ;;
            object) printf '%s\n' --label "$text" ;;
            id) printf '%s\n' --id "$hex" ;;
        esac
    done
}

# The certificate (the first in the file, the signer's own) in PEM, on standard output.
signing_certificate() {
    if [ -n "${TAMREL_SIGN_PKCS12:-}" ]; then
        openssl pkcs12 -legacy -in "$TAMREL_SIGN_PKCS12" -passin env:TAMREL_SIGN_PASSWORD -nokeys \
            -clcerts 2>/dev/null | openssl x509 2>/dev/null
    else
        openssl x509 -in "$signing_certificate_file" 2>/dev/null
    fi
}

# The private key's public half, on standard output; the private key itself never leaves
# the pipe, or the token.
signing_key_public_half() {
    if [ -n "${TAMREL_SIGN_PKCS12:-}" ]; then
        openssl pkcs12 -legacy -in "$TAMREL_SIGN_PKCS12" -passin env:TAMREL_SIGN_PASSWORD -nocerts \
            -nodes 2>/dev/null | openssl pkey -pubout 2>/dev/null
    elif is_pkcs11_uri "$TAMREL_SIGN_KEY"; then
        # libp11's engine logs in once with the PIN; its messages tell why a key was not had.
        (PKCS11_MODULE_PATH=$TAMREL_SIGN_PKCS11_MODULE openssl pkey -engine pkcs11 -inform engine \
            -in "$TAMREL_SIGN_KEY" -passin env:TAMREL_SIGN_PASSWORD -pubout 2>"$signing_dir/token.log" |
            openssl pkey -pubin -pubout 2>/dev/null) 2>/dev/null
    else
        openssl pkey -in "$TAMREL_SIGN_KEY" -passin env:TAMREL_SIGN_PASSWORD -pubout 2>/dev/null
    fi
}

# Stops the release unless the module is a readable PKCS#11 library.
check_pkcs11_module() {
    [ -n "${TAMREL_SIGN_PKCS11_MODULE:-}" ] ||
        refuse_signing "a pkcs11: URI is named, but TAMREL_SIGN_PKCS11_MODULE is not set" \
            "set it to the token's or HSM's PKCS#11 library (for example OpenSC's opensc-pkcs11.so, or the one its maker ships)"
    require_readable TAMREL_SIGN_PKCS11_MODULE
    pkcs11-tool --module "$TAMREL_SIGN_PKCS11_MODULE" --show-info >/dev/null 2>&1 ||
        refuse_signing "TAMREL_SIGN_PKCS11_MODULE names '$TAMREL_SIGN_PKCS11_MODULE', which is not a PKCS#11 library" \
            "name the PKCS#11 module (a .so library) that the token's or HSM's maker ships"
}

# The certificate on the token, copied into a file for the checks and osslsigncode.
fetch_token_certificate() {
    local selection
    mapfile -t selection < <(pkcs11_tool_selection "$TAMREL_SIGN_CERT")
    pkcs11-tool --module "$TAMREL_SIGN_PKCS11_MODULE" --read-object --type cert "${selection[@]}" \
        --output-file "$signing_dir/certificate.der" >/dev/null 2>&1 &&
        openssl x509 -inform DER -in "$signing_dir/certificate.der" -out "$signing_certificate_file" 2>/dev/null ||
        refuse_signing "TAMREL_SIGN_CERT finds no certificate on the token: $TAMREL_SIGN_CERT" \
            "list the token's certificates with: pkcs11-tool --module MODULE --list-objects --type cert; and name one by its token, object (label) or id"
}

# Why the token gave no key, from libp11's messages.
refuse_token_key() {
    local log
    log=$(cat "$signing_dir/token.log" 2>/dev/null)
    case "$log" in
        *"PIN locked"* | *PIN_LOCKED*)
            refuse_signing "the token's PIN is locked" \
                "unlock it with the token's PUK or security officer PIN (its maker's tool or pkcs11-tool --unlock-pin); nothing was written" ;;
        *"PIN incorrect"* | *PIN_INCORRECT* | *"PIN len range"* | *"Login failed"*)
            refuse_signing "the token refused the PIN in TAMREL_SIGN_PASSWORD as a wrong PIN; a token locks after a few wrong PINs (often 3)" \
                "check the PIN before you run this again: do not simply retry, since once locked only the token's PUK or a reset unlocks it" ;;
        *)
            refuse_signing "TAMREL_SIGN_KEY finds no private key on the token: $TAMREL_SIGN_KEY" \
                "list the token's keys with: pkcs11-tool --module MODULE --login --list-objects --type privkey; and name one by its token, object (label) or id" ;;
    esac
}

# Stops the release, before anything is built or written, unless the certificate and key
# named can sign code.
check_signing_inputs() {
    command -v osslsigncode >/dev/null && command -v openssl >/dev/null ||
        refuse_signing "osslsigncode or openssl is missing" "run bash scripts/setup.sh, which installs them"
    export TAMREL_SIGN_PASSWORD=${TAMREL_SIGN_PASSWORD:-}
    signing_dir=$(mktemp -d)
    trap 'rm -rf "$signing_dir"' EXIT
    signing_certificate_file="$signing_dir/certificate.pem"
    local certificate key
    if [ -n "${TAMREL_SIGN_PKCS12_BASE64:-}" ]; then
        [ -z "${TAMREL_SIGN_PKCS12:-}" ] ||
            refuse_signing "both TAMREL_SIGN_PKCS12 and TAMREL_SIGN_PKCS12_BASE64 are set" \
                "name the PKCS#12 file one way"
        # mktemp -d made the folder for this user alone.
        base64 -d <<<"$TAMREL_SIGN_PKCS12_BASE64" >"$signing_dir/signer.pfx" 2>/dev/null ||
            refuse_signing "TAMREL_SIGN_PKCS12_BASE64 is not base64" \
                "set it to the PKCS#12 file's bytes in base64 (base64 -w0 signer.pfx)"
        export TAMREL_SIGN_PKCS12="$signing_dir/signer.pfx"
    fi
    if [ -n "${TAMREL_SIGN_PKCS12:-}" ]; then
        [ -z "${TAMREL_SIGN_CERT:-}${TAMREL_SIGN_KEY:-}${TAMREL_SIGN_PKCS11_MODULE:-}" ] ||
            refuse_signing "both TAMREL_SIGN_PKCS12 and TAMREL_SIGN_CERT, TAMREL_SIGN_KEY or TAMREL_SIGN_PKCS11_MODULE are set" \
                "name either a PKCS#12 file, or a certificate and key (on a token or in PEM files), not both"
        require_readable TAMREL_SIGN_PKCS12
        openssl pkcs12 -legacy -in "$TAMREL_SIGN_PKCS12" -passin env:TAMREL_SIGN_PASSWORD -noout 2>/dev/null ||
            refuse_signing "cannot open the PKCS#12 file '$TAMREL_SIGN_PKCS12'" \
                "check TAMREL_SIGN_PASSWORD, its password, and that the file is PKCS#12 (.pfx, .p12)"
    else
        [ -n "${TAMREL_SIGN_CERT:-}" ] && [ -n "${TAMREL_SIGN_KEY:-}" ] ||
            refuse_signing "TAMREL_SIGN_CERT and TAMREL_SIGN_KEY are not both set" \
                "set both: the certificate and its private key, as PEM files or pkcs11: URIs of a token"
        if is_pkcs11_uri "$TAMREL_SIGN_KEY" || is_pkcs11_uri "$TAMREL_SIGN_CERT"; then
            command -v pkcs11-tool >/dev/null ||
                refuse_signing "pkcs11-tool (OpenSC) is missing" "run bash scripts/setup.sh, which installs it"
            check_pkcs11_module
        elif [ -n "${TAMREL_SIGN_PKCS11_MODULE:-}" ]; then
            refuse_signing "TAMREL_SIGN_PKCS11_MODULE is set, but TAMREL_SIGN_KEY is a file" \
                "name the key on the token as a pkcs11: URI, or unset TAMREL_SIGN_PKCS11_MODULE to sign with the file"
        fi
        if is_pkcs11_uri "$TAMREL_SIGN_CERT"; then
            fetch_token_certificate
        else
            require_readable TAMREL_SIGN_CERT
            cp "$TAMREL_SIGN_CERT" "$signing_certificate_file"
        fi
        is_pkcs11_uri "$TAMREL_SIGN_KEY" || require_readable TAMREL_SIGN_KEY
    fi
    certificate=$(signing_certificate) && [ -n "$certificate" ] ||
        refuse_signing "no certificate could be read from ${TAMREL_SIGN_PKCS12:-$TAMREL_SIGN_CERT}" \
            "name a PEM certificate (-----BEGIN CERTIFICATE-----) or a PKCS#12 file that holds one"
    key=$(signing_key_public_half) && [ -n "$key" ] || {
        is_pkcs11_uri "${TAMREL_SIGN_KEY:-}" && refuse_token_key
        refuse_signing "the private key in ${TAMREL_SIGN_PKCS12:-$TAMREL_SIGN_KEY} cannot be read" \
            "name a PEM private key; if it is encrypted, set TAMREL_SIGN_PASSWORD to its password"
    }
    [ "$(openssl x509 -noout -pubkey <<<"$certificate")" = "$key" ] ||
        refuse_signing "the private key does not belong to the certificate" \
            "name the key that the certificate was issued for"
    openssl x509 -noout -ext extendedKeyUsage <<<"$certificate" 2>/dev/null | grep -q "Code Signing" ||
        refuse_signing "the certificate is not for code signing (its extended key usage lacks Code Signing)" \
            "use a code-signing certificate; Windows does not accept other certificates' signatures on code"
    openssl x509 -noout -checkend 0 <<<"$certificate" >/dev/null ||
        refuse_signing "the certificate has expired ($(openssl x509 -noout -enddate <<<"$certificate"))" \
            "renew it, and name the new one"
    check_timestamp_servers
}

# The message imprint and nonce in a timestamp request's or reply's text: a reply answers
# the request whose they are.
timestamp_imprint() {
    sed -n -e '/^Message data:/,/^[A-Z]/{/^ /p;}' -e '/^Nonce:/p'
}

# What one timestamp server answers a real request; true when it grants a timestamp for it.
#   timestamp_answer URL
timestamp_answer() {
    local url=$1 query="$signing_dir/probe.tsq" reply="$signing_dir/probe.tsr" status
    rm -f "$reply"
    openssl ts -query -data <(printf 'Tamrel Templates timestamp probe') -sha256 -cert \
        -out "$query" 2>/dev/null || {
        echo "no request could be made ($(openssl version))"
        return 1
    }
    status=$(curl -sS --max-time 30 -o "$reply" -w '%{http_code}' \
        -H 'Content-Type: application/timestamp-query' --data-binary "@$query" "$url" \
        2>"$signing_dir/curl.log") || {
        echo "no answer ($(sed 's/^curl: //' "$signing_dir/curl.log" | head -n 1))"
        return 1
    }
    [ "$status" = 200 ] || {
        echo "HTTP status $status"
        return 1
    }
    status=$(openssl ts -reply -in "$reply" -text 2>/dev/null | sed -n 's/^Status: //p' | head -n 1)
    case "$status" in
        Granted*)
            [ "$(openssl ts -reply -in "$reply" -text 2>/dev/null | timestamp_imprint)" = \
                "$(openssl ts -query -in "$query" -text 2>/dev/null | timestamp_imprint)" ] || {
                echo "a timestamp for another request (its message or nonce is not the request's)"
                return 1
            }
            echo "a timestamp"
            ;;
        "") echo "an answer that is not an RFC 3161 timestamp reply" && return 1 ;;
        *) echo "a refusal ($status)" && return 1 ;;
    esac
}

# The timestamp servers that answer, in the order given; the release stops when none does.
check_timestamp_servers() {
    signing_timestamp_urls=()
    [ -n "${TAMREL_SIGN_TIMESTAMP_URLS:-}" ] || return 0
    command -v curl >/dev/null || refuse_signing "curl is missing" "run bash scripts/setup.sh, which installs it"
    local url answer answers=""
    for url in $TAMREL_SIGN_TIMESTAMP_URLS; do
        if answer=$(timestamp_answer "$url"); then
            signing_timestamp_urls+=("$url")
        else
            answers+="; $url: $answer"
        fi
    done
    [ ${#signing_timestamp_urls[@]} -gt 0 ] ||
        fail "checking the timestamp servers: none answered${answers/#;/:}" "" \
            "check the addresses in TAMREL_SIGN_TIMESTAMP_URLS and the network, or name another RFC 3161 server (the certification authority's own)"
}

# Signs the DLL IN into OUT, with the release's fixed signing time so that a release made
# again without a timestamp is byte-identical. The description and address are what Windows
# shows of a signature. A timestamp comes from the first server that answers.
#   sign_dll IN OUT TIME NAME URL
sign_dll() {
    local in=$1 out=$2 time=$3 name=$4 url=$5 server
    local signer=(-certs "$signing_certificate_file" -key "${TAMREL_SIGN_KEY:-}")
    [ -z "${TAMREL_SIGN_PKCS12:-}" ] || signer=(-pkcs12 "$TAMREL_SIGN_PKCS12")
    ! is_pkcs11_uri "${TAMREL_SIGN_KEY:-}" || signer=(-pkcs11module "$TAMREL_SIGN_PKCS11_MODULE" "${signer[@]}")
    for server in "${signing_timestamp_urls[@]}"; do
        signer+=(-ts "$server")
    done
    rm -f "$out"
    if [ -n "$TAMREL_SIGN_PASSWORD" ]; then
        # printf is the shell's own: the password is in no program's arguments.
        osslsigncode sign "${signer[@]}" -readpass <(printf '%s' "$TAMREL_SIGN_PASSWORD") \
            -h sha256 -time "$time" -n "$name" -i "$url" -in "$in" -out "$out"
    else
        osslsigncode sign "${signer[@]}" -h sha256 -time "$time" -n "$name" -i "$url" \
            -in "$in" -out "$out"
    fi
}
