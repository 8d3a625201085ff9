# What a user of this machine has set up for reaching the network, carried into a root of
# another release or a container: the TLS trust (an intercepting proxy's certificate, say),
# npm's settings, and the variables that name proxies and trust files. Needs nothing else.

# Prints the variables to carry, NAME=VALUE a line: the proxies and TLS trust files, CI (the
# scripts run without a terminal's questions there) and how Wine runs x86 when it was asked.
machine_environment() {
    env | grep -E '^(CI|TERM|TAMREL_WINE32|[A-Za-z_]*_(proxy|PROXY)|NODE_EXTRA_CA_CERTS|SSL_CERT_(FILE|DIR))=' || true
}

# Copies the machine's TLS trust and npm's settings into ROOT, the user's own npm settings
# into the home folder HOME there.
#   machine_settings_copy ROOT HOME
machine_settings_copy() {
    local root=$1 home=$2 file inside
    mkdir -p "$root/etc/ssl/certs" "$root/usr/local/share/ca-certificates"
    cp -L /etc/ssl/certs/ca-certificates.crt "$root/etc/ssl/certs/" 2>/dev/null || true
    cp -rL /usr/local/share/ca-certificates/. "$root/usr/local/share/ca-certificates/" 2>/dev/null || true
    for file in /etc/npmrc /usr/etc/npmrc "$HOME/.npmrc"; do
        [ -f "$file" ] || continue
        inside=$root${file/#$HOME/$home}
        mkdir -p "$(dirname "$inside")"
        cp "$file" "$inside"
    done
}
