# A base system (minbase) of a Debian release, made from the machine's own Debian archive
# with the machine's settings for reaching it (a proxy, say, or an archive snapshot's
# validity), kept as a tar file in the cache. scripts/in-other-release.sh unpacks it into a
# fresh root; scripts/make-base-image.sh makes a container image of it. Source after
# common.sh and private-apt.sh.

# Prints the tar file of CODENAME's base system, made first if there is none.
#   debian_base_tar CODENAME
debian_base_tar() {
    local codename=$1
    local dir="$TAMREL_CACHE/releases/$codename"
    local tar="$dir/base.tar"
    if [ ! -s "$tar" ]; then
        debian_base_make "$codename" "$dir" >&2
        mv "$dir/base.new.tar" "$tar"
    fi
    echo "$tar"
}

debian_base_make() {
    local codename=$1 dir=$2
    if ! command -v mmdebstrap >/dev/null; then
        echo "$script_name: installing mmdebstrap, which makes the base system"
        install_mmdebstrap() {
            apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q mmdebstrap
        }
        logged mmdebstrap-install install_mmdebstrap ||
            fail "installing mmdebstrap" "$(log_of mmdebstrap-install)" \
                "apt's messages in the log say why; fix that and run again"
    fi
    echo "$script_name: making a base system of Debian's $codename (once)"
    mkdir -p "$dir"
    local sources="$dir/$codename.sources"
    machine_debian_entries -v types=deb -v from="$debian_codename" -v to="$codename" >"$sources"
    # Only how apt reaches the archive: the machine's other apt settings (hooks, say) may
    # not hold on another release.
    local options=() option
    while IFS= read -r option; do
        options+=("--aptopt=$option")
    done < <(apt-config dump | grep -E '^Acquire::(Check-Valid-Until|Check-Date|Max-ValidTime|Retries|(http|https|ftp|socks)::)' || true)
    logged "mmdebstrap-$codename" mmdebstrap --variant=minbase "${options[@]}" \
        "$codename" "$dir/base.new.tar" "$sources" ||
        fail "making the base system of $codename" "$(log_of "mmdebstrap-$codename")" \
            "check that the machine's Debian archive serves $codename, then run again"
}
