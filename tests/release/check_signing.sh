#!/usr/bin/env bash
# Checks signed releases with throwaway certificates, a software token and a timestamping
# authority made here and now (no key is kept in the repository): scripts/package.sh signs the
# three DLLs reproducibly, from key files or from a key on a PKCS#11 token, and timestamped;
# the list entries and sums name the signed zips; the signatures verify with osslsigncode and
# with Windows' own WinVerifyTrust under Wine, the timestamped ones still after the
# certificate expired; a changed byte is caught; the signature removed gives back the unsigned
# DLL; the signed x86 DLL passes this tree's plug-in tests; and every bad input stops the
# release before it writes anything.
#   check_signing.sh BIN    BIN: the x86 tree's programs (verify_signature.exe, the tests)
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
source "$root/tests/release/timestamp_authority.sh"
bin=$1
trap 'stop_timestamp_authority; rm -rf "$work"' EXIT

# A self-signed certificate and its key, work/NAME.pem and work/NAME.key, for the purpose
# given (an extended key usage), valid from now for two days.
#   certificate NAME PURPOSE
certificate() {
    local name=$1 purpose=$2
    openssl req -new -newkey rsa:2048 -nodes -keyout "$work/$name.key" -out "$work/$name.csr" \
        -subj "/CN=Tamrel Templates throwaway $name" &&
        openssl x509 -req -in "$work/$name.csr" -signkey "$work/$name.key" -days 2 \
            -extfile <(printf 'extendedKeyUsage=%s\nkeyUsage=digitalSignature\n' "$purpose") \
            -out "$work/$name.pem"
}

# A code-signing certificate that expired in 2020, work/expired.pem with its key. Through
# openssl's ca command, the one way to set its dates in both releases' OpenSSL (3.5 refuses
# a negative -days, and 3.0 has no -not_after).
expired_certificate() {
    local ca="$work/expired-ca"
    mkdir -p "$ca" && : >"$ca/index.txt" && echo 01 >"$ca/serial" &&
        printf '%s\n' '[ca]' 'default_ca = expired' '[expired]' "database = $ca/index.txt" \
            "serial = $ca/serial" "new_certs_dir = $ca" 'default_md = sha256' 'policy = any' 'x509_extensions = code' \
            '[any]' 'commonName = supplied' '[code]' 'extendedKeyUsage = codeSigning' \
            >"$ca/ca.cnf" &&
        openssl req -new -newkey rsa:2048 -nodes -keyout "$work/expired.key" \
            -out "$work/expired.csr" -subj "/CN=Tamrel Templates throwaway expired" &&
        openssl ca -batch -config "$ca/ca.cnf" -selfsign -keyfile "$work/expired.key" \
            -in "$work/expired.csr" -startdate 20200101000000Z -enddate 20200102000000Z \
            -notext -out "$work/expired.pem"
}

{
    certificate signer codeSigning && certificate other codeSigning &&
        certificate web serverAuth && expired_certificate &&
        TAMREL_TEST_PASSWORD="pfx pass word" openssl pkcs12 -export -in "$work/signer.pem" \
            -inkey "$work/signer.key" -out "$work/signer.p12" -passout env:TAMREL_TEST_PASSWORD &&
        TAMREL_TEST_PASSWORD="pfx pass word" openssl pkcs12 -export -legacy -in "$work/signer.pem" \
            -inkey "$work/signer.key" -out "$work/legacy.p12" -passout env:TAMREL_TEST_PASSWORD &&
        TAMREL_TEST_PASSWORD="key pass word" openssl pkey -in "$work/signer.key" -aes256 \
            -passout env:TAMREL_TEST_PASSWORD -out "$work/encrypted.key"
} >"$work/certificates.log" 2>&1 || {
    tail -n 20 "$work/certificates.log"
    echo "cannot make the throwaway certificates with $(openssl version)"
    give_up
}

# A SoftHSM2 token in the scratch folder, as a USB token or HSM would hold them: the signer's
# key and certificate, and another key.
export SOFTHSM2_CONF="$work/softhsm2.conf"
token_label="Tamrel throwaway token"
token_pin="4321 pin"
token_module=$(ls /usr/lib/softhsm/libsofthsm2.so /usr/lib/*/softhsm/libsofthsm2.so 2>/dev/null | head -n 1)
token_uri="pkcs11:token=Tamrel%20throwaway%20token"
# Imports work/NAME.key and, when given, work/NAME.pem, labelled NAME with the id given.
#   token_import NAME ID [certificate]
token_import() {
    openssl pkcs8 -topk8 -nocrypt -in "$work/$1.key" -out "$work/$1.p8" &&
        softhsm2-util --import "$work/$1.p8" --token "$token_label" --label "$1" --id "$2" --pin "$token_pin" &&
        rm "$work/$1.p8" || return 1
    [ -n "${3:-}" ] || return 0
    openssl x509 -in "$work/$1.pem" -outform DER -out "$work/$1.der" &&
        pkcs11-tool --module "$token_module" --token-label "$token_label" --login --pin "$token_pin" \
            --write-object "$work/$1.der" --type cert --label "$1" --id "$2"
}
{
    mkdir -p "$work/tokens" &&
        printf 'directories.tokendir = %s\nobjectstore.backend = file\nlog.level = ERROR\n' "$work/tokens" \
            >"$SOFTHSM2_CONF" &&
        [ -n "$token_module" ] &&
        softhsm2-util --init-token --free --label "$token_label" --pin "$token_pin" --so-pin "so $token_pin" &&
        token_import signer 01 certificate && token_import other 02
} >"$work/token.log" 2>&1 || {
    tail -n 20 "$work/token.log"
    echo "cannot make the throwaway token with softhsm2 (module: ${token_module:-not found})"
    give_up
}
start_timestamp_authority || give_up

# Runs scripts/package.sh into work/OUT with the given TAMREL_SIGN_* settings and no others;
# its output goes to work/OUT.log. All runs share one build folder.
#   package OUT [VARIABLE=VALUE...]
package() {
    local out=$1
    shift
    env -u TAMREL_SIGN_CERT -u TAMREL_SIGN_KEY -u TAMREL_SIGN_PKCS12 -u TAMREL_SIGN_PKCS12_BASE64 \
        -u TAMREL_SIGN_PASSWORD -u TAMREL_SIGN_PKCS11_MODULE -u TAMREL_SIGN_TIMESTAMP_URLS "$@" \
        bash "$root/scripts/package.sh" --out "$work/$out" --build-dir "$work/build" \
        --download-base "https://downloads.example.org/tamrel" >"$work/$out.log" 2>&1
}

# A signed release that must be made; the check stops when it is not.
#   must_package OUT VARIABLE=VALUE...
must_package() {
    package "$@" && return
    cat "$work/$1.log"
    give_up
}

pem=(TAMREL_SIGN_CERT="$work/signer.pem" TAMREL_SIGN_KEY="$work/signer.key")
must_package signed-first "${pem[@]}"
must_package signed-second "${pem[@]}"
must_package signed-pkcs12 TAMREL_SIGN_PKCS12="$work/signer.p12" TAMREL_SIGN_PASSWORD="pfx pass word"
# The same file as a CI system's secret holds it.
must_package signed-pkcs12-base64 TAMREL_SIGN_PKCS12_BASE64="$(base64 -w0 "$work/signer.p12")" \
    TAMREL_SIGN_PASSWORD="pfx pass word"
must_package signed-encrypted-key TAMREL_SIGN_CERT="$work/signer.pem" \
    TAMREL_SIGN_KEY="$work/encrypted.key" TAMREL_SIGN_PASSWORD="key pass word"
must_package signed-legacy-pkcs12 TAMREL_SIGN_PKCS12="$work/legacy.p12" TAMREL_SIGN_PASSWORD="pfx pass word"
token=(TAMREL_SIGN_PKCS11_MODULE="$token_module" TAMREL_SIGN_PASSWORD="$token_pin"
       TAMREL_SIGN_KEY="$token_uri;object=signer;type=private")
must_package signed-token TAMREL_SIGN_CERT="$work/signer.pem" "${token[@]}"
# The certificate from the token too, and a timestamp from the second address, as the first
# is no timestamp server.
must_package timestamped "${token[@]}" TAMREL_SIGN_CERT="$token_uri;object=signer;type=cert" \
    TAMREL_SIGN_TIMESTAMP_URLS="$tsa_missing_url $tsa_url"
source "$work/build/x86/release-info.env"
dist="$work/signed-first"
unsigned_dll() {
    echo "$work/build/$1/bin/TamrelTemplates.dll"
}
#   signed_dll ARCH [RELEASE]   RELEASE: a folder in work (default: the first signed release)
signed_dll() {
    local arch=$1 release=${2:-signed-first}
    mkdir -p "$work/unzipped-$release-$arch"
    unzip -q -o "$work/$release/TamrelTemplates-$TAMREL_VERSION-$arch.zip" -d "$work/unzipped-$release-$arch"
    echo "$work/unzipped-$release-$arch/TamrelTemplates.dll"
}

same_release() {
    diff -r "$dist" "$work/$1" >/dev/null
}

signs_as_plain_pem() {
    same_release signed-pkcs12 && same_release signed-pkcs12-base64 &&
        same_release signed-legacy-pkcs12 && same_release signed-encrypted-key
}

#   entries_name_the_signed_zips RELEASE
entries_name_the_signed_zips() {
    local dist="$work/$1" arch zip
    (cd "$dist" && sha256sum --quiet -c SHA256SUMS) || return 1
    for arch in x86 x64 arm64; do
        zip="$dist/TamrelTemplates-$TAMREL_VERSION-$arch.zip"
        jq -e --arg id "$(sha256sum "$zip" | cut -d' ' -f1)" '.id == $id' \
            "$dist/TamrelTemplates-$TAMREL_VERSION-$arch.json" >/dev/null || return 1
    done
}

verifies_against_the_throwaway_root() {
    osslsigncode verify -CAfile "$work/signer.pem" -in "$(signed_dll "$1")" >"$work/verify-$1.log" 2>&1
}

# 60 days after the throwaway signer's certificate expired.
after_expiry=$(($(date -d "$(openssl x509 -in "$work/signer.pem" -noout -enddate | cut -d= -f2)" +%s) + 60 * 86400))

# The token-signed DLL verifies with its timestamp against both throwaway roots, now and at
# a time after the certificate expired (the timestamp proves it was signed while valid).
#   verifies_timestamped ARCH
verifies_timestamped() {
    local dll log="$work/verify-timestamped-$1.log" time
    dll=$(signed_dll "$1" timestamped)
    for time in "$(date +%s)" "$after_expiry"; do
        osslsigncode verify -CAfile "$work/signer.pem" -TSA-CAfile "$tsa_dir/root.pem" -time "$time" \
            -in "$dll" >"$log" 2>&1 && grep -q "Timestamp Server Signature verification: ok" "$log" || {
            cat "$log"
            return 1
        }
    done
}

# Without a timestamp the same check, which passes now, fails then: what the timestamp is for.
untimestamped_fails_after_expiry() {
    local dll
    dll=$(signed_dll x86)
    osslsigncode verify -CAfile "$work/signer.pem" -time "$(date +%s)" -in "$dll" >"$work/verify-now.log" 2>&1 &&
        ! osslsigncode verify -CAfile "$work/signer.pem" -time "$after_expiry" -in "$dll" \
            >"$work/verify-late.log" 2>&1
}

# The PE checksum, which signing sets, is a 4-byte field 88 bytes into the PE header.
checksum_field() {
    local pe
    pe=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')
    echo "$((pe + 88))"
}

# cmp -l counts bytes from 1; every difference must lie inside the checksum field.
#   removed_signature_gives_the_unsigned_dll ARCH [RELEASE]
removed_signature_gives_the_unsigned_dll() {
    local arch=$1 removed="$work/removed-$1-${2:-signed}.dll" field offset
    rm -f "$removed"
    osslsigncode remove-signature -in "$(signed_dll "$arch" "${2:-}")" -out "$removed" >/dev/null 2>&1 || return 1
    [ "$(stat -c %s "$removed")" = "$(stat -c %s "$(unsigned_dll "$arch")")" ] || return 1
    field=$(checksum_field "$removed")
    while read -r offset _; do
        [ "$offset" -gt "$field" ] && [ "$offset" -le "$((field + 4))" ] || return 1
    done < <(cmp -l "$removed" "$(unsigned_dll "$arch")")
}

# A copy of the signed x86 DLL with one byte of its code changed: the first section's middle.
tampered_dll() {
    local dll=$1 copy="$work/tampered.dll" pe options table raw size at byte
    cp "$dll" "$copy"
    pe=$(od -An -tu4 -j60 -N4 "$copy" | tr -d ' ')
    options=$(od -An -tu2 -j"$((pe + 20))" -N2 "$copy" | tr -d ' ')
    table=$((pe + 24 + options))
    size=$(od -An -tu4 -j"$((table + 16))" -N4 "$copy" | tr -d ' ')
    raw=$(od -An -tu4 -j"$((table + 20))" -N4 "$copy" | tr -d ' ')
    at=$((raw + size / 2))
    byte=$(od -An -tu1 -j"$at" -N1 "$copy" | tr -d ' ')
    printf "\\x$(printf %02x $((byte ^ 0xff)))" | dd of="$copy" bs=1 seek="$at" conv=notrunc status=none
    echo "$copy"
}

# WinVerifyTrust's answer for each file, one "0x........" a line.
windows_answers() {
    local windows=() file
    for file in "$@"; do
        windows+=("Z:${file//\//\\}")
    done
    bash "$root/scripts/wine-run.sh" x86 "$bin/verify_signature.exe" "${windows[@]}" 2>/dev/null |
        tr -d '\r' | cut -d' ' -f1
}

# Wine checks the signature's digest as Windows does, but not whether the certificate's root
# is trusted: Windows answers CERT_E_UNTRUSTEDROOT (0x800b0109) for this self-signed one,
# and trusts only a certificate issued by a certification authority it knows.
windows_finds_the_signatures() {
    local expected actual
    expected=$(printf '%s\n' 0x00000000 0x00000000 0x00000000 0x00000000 0x00000000 0x00000000 \
        0x800b0100 0x80096010)
    actual=$(windows_answers "$(signed_dll x86)" "$(signed_dll x64)" "$(signed_dll arm64)" \
        "$(signed_dll x86 timestamped)" "$(signed_dll x64 timestamped)" "$(signed_dll arm64 timestamped)" \
        "$(unsigned_dll x86)" "$(tampered_dll "$(signed_dll x86)")")
    echo "WinVerifyTrust: signed x86, x64, arm64, from the token and timestamped x86, x64, arm64," \
        "unsigned, one byte changed:" $actual
    [ "$actual" = "$expected" ]
}

# The signed DLL in place of the built one, beside this tree's test programs.
signed_dll_passes_the_plugin_tests() {
    local tests="$work/signed-tests" program
    mkdir -p "$tests"
    cp "$bin"/*.exe "$bin"/*.dll "$tests/"
    cp "$(signed_dll x86)" "$tests/TamrelTemplates.dll"
    for program in template_insertion_tests plugin_boundary_tests plugin_image_tests; do
        bash "$root/scripts/wine-run.sh" x86 "$tests/$program.exe" >"$work/$program.log" 2>&1 || {
            tail -n 30 "$work/$program.log"
            return 1
        }
    done
}

# Each bad input stops the release with its cause named, and writes no release folder.
#   refused PHRASE VARIABLE=VALUE...
refused() {
    local phrase=$1 out="refused-$RANDOM"
    shift
    ! package "$out" "$@" && grep -q "FAILED: checking the .*$phrase" \
        "$work/$out.log" && [ ! -e "$work/$out" ] || {
        cat "$work/$out.log"
        return 1
    }
}

check "two signed packagings are byte-identical" same_release signed-second
check "PKCS#12 (as a file and in base64), legacy RC2-40 PKCS#12 and an encrypted PEM key sign as the plain PEM files do" \
    signs_as_plain_pem
check "a key on the token signs as the same key in a file does" same_release signed-token
check "list entries and SHA256SUMS name the signed zips" entries_name_the_signed_zips signed-first
check "list entries and SHA256SUMS name the timestamped zips" entries_name_the_signed_zips timestamped
for arch in x86 x64 arm64; do
    check "$arch DLL's signature verifies against the throwaway root" \
        verifies_against_the_throwaway_root "$arch"
    check "$arch DLL without its signature is the unsigned one but its checksum" \
        removed_signature_gives_the_unsigned_dll "$arch"
    check "$arch DLL signed from the token verifies with its timestamp, also after the certificate expired" \
        verifies_timestamped "$arch"
    check "$arch timestamped DLL without its signature is the unsigned one but its checksum" \
        removed_signature_gives_the_unsigned_dll "$arch" timestamped
done
check "a DLL without a timestamp no longer verifies after the certificate expired" \
    untimestamped_fails_after_expiry
check "WinVerifyTrust under Wine: intact, unsigned, bad digest" windows_finds_the_signatures
check "the signed x86 DLL passes the plug-in tests" signed_dll_passes_the_plugin_tests
check "a missing certificate file is refused" \
    refused "not a readable file" TAMREL_SIGN_CERT="$work/missing.pem" TAMREL_SIGN_KEY="$work/signer.key"
check "a folder for a key is refused" \
    refused "not a readable file" TAMREL_SIGN_CERT="$work/signer.pem" TAMREL_SIGN_KEY="$work"
check "a certificate without its key is refused" \
    refused "are not both set" TAMREL_SIGN_CERT="$work/signer.pem"
check "another certificate's key is refused" \
    refused "does not belong" TAMREL_SIGN_CERT="$work/signer.pem" TAMREL_SIGN_KEY="$work/other.key"
check "a certificate not for code signing is refused" \
    refused "not for code signing" TAMREL_SIGN_CERT="$work/web.pem" TAMREL_SIGN_KEY="$work/web.key"
check "an expired certificate is refused" \
    refused "has expired" TAMREL_SIGN_CERT="$work/expired.pem" TAMREL_SIGN_KEY="$work/expired.key"
check "PKCS#12 in base64 that is not base64 is refused" \
    refused "TAMREL_SIGN_PKCS12_BASE64 is not base64" TAMREL_SIGN_PKCS12_BASE64="not base64!" \
    TAMREL_SIGN_PASSWORD="pfx pass word"
check "a wrong PKCS#12 password is refused" \
    refused "cannot open the PKCS#12" TAMREL_SIGN_PKCS12="$work/signer.p12" TAMREL_SIGN_PASSWORD=wrong
check "a wrong password for an encrypted key is refused" \
    refused "cannot be read" TAMREL_SIGN_CERT="$work/signer.pem" TAMREL_SIGN_KEY="$work/encrypted.key" \
    TAMREL_SIGN_PASSWORD=wrong
check "a missing PKCS#11 module is refused" \
    refused "TAMREL_SIGN_PKCS11_MODULE names .* not a readable file" \
    "${token[@]}" TAMREL_SIGN_PKCS11_MODULE="$work/missing.so" TAMREL_SIGN_CERT="$work/signer.pem"
check "a module that is no PKCS#11 library is refused" \
    refused "not a PKCS#11 library" \
    "${token[@]}" TAMREL_SIGN_PKCS11_MODULE="$work/signer.pem" TAMREL_SIGN_CERT="$work/signer.pem"
check "a token key without its module is refused" \
    refused "TAMREL_SIGN_PKCS11_MODULE is not set" \
    TAMREL_SIGN_KEY="$token_uri;object=signer;type=private" TAMREL_SIGN_CERT="$work/signer.pem"
check "a URI that finds no key is refused" \
    refused "finds no private key on the token" \
    "${token[@]}" TAMREL_SIGN_KEY="$token_uri;object=nobody;type=private" TAMREL_SIGN_CERT="$work/signer.pem"
check "a URI that finds no certificate is refused" \
    refused "finds no certificate on the token" \
    "${token[@]}" TAMREL_SIGN_CERT="$token_uri;object=nobody;type=cert"
check "a wrong PIN is refused, with the warning that tokens lock" \
    refused "wrong PIN; a token locks after a few wrong PINs" \
    "${token[@]}" TAMREL_SIGN_PASSWORD="1111" TAMREL_SIGN_CERT="$work/signer.pem"
check "the token's key for another certificate is refused" \
    refused "does not belong" \
    "${token[@]}" TAMREL_SIGN_KEY="$token_uri;object=other;type=private" TAMREL_SIGN_CERT="$work/signer.pem"
check "timestamp servers that do not answer are refused, each named with its answer" \
    refused "timestamp servers: none answered: $tsa_missing_url: HTTP status 404; http://127.0.0.1:1/tsa: no answer" \
    "${token[@]}" TAMREL_SIGN_CERT="$work/signer.pem" TAMREL_SIGN_TIMESTAMP_URLS="$tsa_missing_url http://127.0.0.1:1/tsa"
check "a timestamp address that answers 200 with a web page is refused" \
    refused "none answered: $tsa_web_page_url: an answer that is not an RFC 3161 timestamp reply" \
    "${pem[@]}" TAMREL_SIGN_TIMESTAMP_URLS="$tsa_web_page_url"
check "a timestamp address that answers with another request's timestamp is refused" \
    refused "none answered: $tsa_stale_url: a timestamp for another request" \
    "${pem[@]}" TAMREL_SIGN_TIMESTAMP_URLS="$tsa_stale_url"
finish_checks
