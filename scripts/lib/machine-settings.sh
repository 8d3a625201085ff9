# What a user of this machine has set up for reaching the network, carried into a container:
# the TLS trust (an intercepting proxy's certificate, say), npm's settings, and the variables
# that name proxies and trust files. The container script and the dev container carry them
# the same way: this writes them into a folder on the machine, and the image's entry
# (container-entry.sh) installs them from there when the container starts. Needs nothing
# else.
#
# Run as `bash scripts/lib/machine-settings.sh FOLDER`, it writes them into FOLDER: the dev
# container's first step on the machine does.

# Prints the variables to carry, NAME=VALUE a line: those that name proxies and TLS trust
# files.
machine_environment() {
    env | grep -E '^([A-Za-z_]*_(proxy|PROXY)|NODE_EXTRA_CA_CERTS|SSL_CERT_(FILE|DIR))=' || true
}

# Writes the settings into FOLDER, readable by its owner alone (npm's settings may hold a
# registry's token): files/ to lay over the container's root, home/ over its user's home,
# and environment, the variables.
#   machine_settings_write FOLDER
machine_settings_write() {
    local folder=$1 file
    rm -rf "$folder"
    mkdir -p -m 700 "$folder"
    mkdir -p "$folder/files/etc/ssl/certs" "$folder/files/usr/local/share/ca-certificates" "$folder/home"
    cp -L /etc/ssl/certs/ca-certificates.crt "$folder/files/etc/ssl/certs/" 2>/dev/null || true
    cp -rL /usr/local/share/ca-certificates/. "$folder/files/usr/local/share/ca-certificates/" 2>/dev/null || true
    for file in /etc/npmrc /usr/etc/npmrc; do
        [ -f "$file" ] || continue
        mkdir -p "$folder/files$(dirname "$file")"
        cp "$file" "$folder/files$file"
    done
    [ ! -f "$HOME/.npmrc" ] || cp "$HOME/.npmrc" "$folder/home/.npmrc"
    machine_environment >"$folder/environment"
}

# Installs the settings that machine_settings_write wrote into FOLDER, as root inside the
# container: the files in place, the variables in this shell and, through /etc/profile.d, in
# every login shell (as the dev container's commands run) for the user whose home is HOME.
#   machine_settings_install FOLDER HOME
machine_settings_install() {
    local folder=$1 home=$2 setting
    cp -a "$folder/files/." /
    cp -a "$folder/home/." "$home/"
    chown -R --reference="$home" "$home"/.npmrc 2>/dev/null || true
    : >/etc/profile.d/machine-settings.sh
    while IFS= read -r setting; do
        [ -n "$setting" ] || continue
        export "${setting?}"
        printf 'export %q\n' "$setting" >>/etc/profile.d/machine-settings.sh
    done <"$folder/environment"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    set -euo pipefail
    [ $# -eq 1 ] || {
        echo "usage: bash scripts/lib/machine-settings.sh FOLDER" >&2
        exit 2
    }
    machine_settings_write "$1"
fi
