# Signs a release's DLLs with the maintainer's code-signing certificate (Authenticode,
# SHA-256), when the environment names one. Source after common.sh.
#   TAMREL_SIGN_CERT, TAMREL_SIGN_KEY  PEM files: the certificate (its chain may follow it in
#                                      the same file) and its private key
#   TAMREL_SIGN_PKCS12                 instead, one PKCS#12 (.pfx) file holding both
#   TAMREL_SIGN_PASSWORD               the PKCS#12 file's password, or the PEM key's if it
#                                      is encrypted
# The password reaches openssl through the environment and osslsigncode through a pipe,
# never on a command line that other users could read.

signing_wanted() {
    [ -n "${TAMREL_SIGN_CERT:-}${TAMREL_SIGN_KEY:-}${TAMREL_SIGN_PKCS12:-}" ]
}

refuse_signing() {
    fail "checking the code-signing certificate: $1" "" "$2"
}

require_readable() {
    local variable=$1
    local file=${!variable}
    [ -f "$file" ] && [ -r "$file" ] ||
        refuse_signing "$variable names '$file', which is not a readable file" \
            "set $variable to the path of the file; nothing was written"
}

# The certificate (the first in the file, the signer's own) in PEM, on standard output.
signing_certificate() {
    if [ -n "${TAMREL_SIGN_PKCS12:-}" ]; then
        openssl pkcs12 -in "$TAMREL_SIGN_PKCS12" -passin env:TAMREL_SIGN_PASSWORD -nokeys \
            -clcerts 2>/dev/null | openssl x509 2>/dev/null
    else
        openssl x509 -in "$TAMREL_SIGN_CERT" 2>/dev/null
    fi
}

# The private key's public half, on standard output; the private key itself never leaves
# the pipe.
signing_key_public_half() {
    if [ -n "${TAMREL_SIGN_PKCS12:-}" ]; then
        openssl pkcs12 -in "$TAMREL_SIGN_PKCS12" -passin env:TAMREL_SIGN_PASSWORD -nocerts \
            -nodes 2>/dev/null | openssl pkey -pubout 2>/dev/null
    else
        openssl pkey -in "$TAMREL_SIGN_KEY" -passin env:TAMREL_SIGN_PASSWORD -pubout 2>/dev/null
    fi
}

# Stops the release, before anything is built or written, unless the certificate and key
# named can sign code.
check_signing_inputs() {
    command -v osslsigncode >/dev/null && command -v openssl >/dev/null ||
        refuse_signing "osslsigncode or openssl is missing" "run bash scripts/setup.sh, which installs them"
    export TAMREL_SIGN_PASSWORD=${TAMREL_SIGN_PASSWORD:-}
    local certificate key
    if [ -n "${TAMREL_SIGN_PKCS12:-}" ]; then
        [ -z "${TAMREL_SIGN_CERT:-}${TAMREL_SIGN_KEY:-}" ] ||
            refuse_signing "both TAMREL_SIGN_PKCS12 and TAMREL_SIGN_CERT or TAMREL_SIGN_KEY are set" \
                "name either a PKCS#12 file or a PEM certificate and key, not both"
        require_readable TAMREL_SIGN_PKCS12
        openssl pkcs12 -in "$TAMREL_SIGN_PKCS12" -passin env:TAMREL_SIGN_PASSWORD -noout 2>/dev/null ||
            refuse_signing "cannot open the PKCS#12 file '$TAMREL_SIGN_PKCS12'" \
                "check TAMREL_SIGN_PASSWORD, its password, and that the file is PKCS#12 (.pfx, .p12)"
    else
        [ -n "${TAMREL_SIGN_CERT:-}" ] && [ -n "${TAMREL_SIGN_KEY:-}" ] ||
            refuse_signing "only one of TAMREL_SIGN_CERT and TAMREL_SIGN_KEY is set" \
                "set both: the certificate and its private key, PEM files"
        require_readable TAMREL_SIGN_CERT
        require_readable TAMREL_SIGN_KEY
    fi
    certificate=$(signing_certificate) && [ -n "$certificate" ] ||
        refuse_signing "no certificate could be read from ${TAMREL_SIGN_PKCS12:-$TAMREL_SIGN_CERT}" \
            "name a PEM certificate (-----BEGIN CERTIFICATE-----) or a PKCS#12 file that holds one"
    key=$(signing_key_public_half) && [ -n "$key" ] ||
        refuse_signing "the private key in ${TAMREL_SIGN_PKCS12:-$TAMREL_SIGN_KEY} cannot be read" \
            "name a PEM private key; if it is encrypted, set TAMREL_SIGN_PASSWORD to its password"
    [ "$(openssl x509 -noout -pubkey <<<"$certificate")" = "$key" ] ||
        refuse_signing "the private key does not belong to the certificate" \
            "name the key that the certificate was issued for"
    openssl x509 -noout -ext extendedKeyUsage <<<"$certificate" 2>/dev/null | grep -q "Code Signing" ||
        refuse_signing "the certificate is not for code signing (its extended key usage lacks Code Signing)" \
            "use a code-signing certificate; Windows does not accept other certificates' signatures on code"
    openssl x509 -noout -checkend 0 <<<"$certificate" >/dev/null ||
        refuse_signing "the certificate has expired ($(openssl x509 -noout -enddate <<<"$certificate"))" \
            "renew it, and name the new one"
}

# Signs the DLL IN into OUT, with the release's fixed signing time so that a release made
# again is byte-identical. The description and address are what Windows shows of a signature.
#   sign_dll IN OUT TIME NAME URL
sign_dll() {
    local in=$1 out=$2 time=$3 name=$4 url=$5
    local signer=(-certs "${TAMREL_SIGN_CERT:-}" -key "${TAMREL_SIGN_KEY:-}")
    [ -z "${TAMREL_SIGN_PKCS12:-}" ] || signer=(-pkcs12 "$TAMREL_SIGN_PKCS12")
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
