#!/usr/bin/env bash
# Makes the container base images debian:12 and debian:13 from the machine's own Debian
# archive, for machines that reach no image registry: a base system (minbase) made with
# mmdebstrap, with the machine's settings for reaching the archive (a proxy, say, or an
# archive snapshot's validity), imported into Docker under the names a pull would give, so
# that scripts/in-container.sh takes its normal path.
source "$(dirname "${BASH_SOURCE[0]}")/lib/command.sh"

usage() {
    cat <<'EOF_USAGE'
Usage: bash scripts/make-base-image.sh [RELEASE]...

Makes the Docker images debian:RELEASE (12 or 13; default: both) from this machine's own
Debian archive with mmdebstrap, for a machine that reaches no image registry, and replaces
an image of that name. Needs root on Debian 12 or 13, and Docker. Where a registry answers,
scripts/in-container.sh pulls the images instead and this is not needed.

Options:
  -h, --help   show this help and exit

Example:
  bash scripts/make-base-image.sh 12
EOF_USAGE
}

read_choices check_debian_release "$@"
releases=("${chosen[@]}")
[ ${#releases[@]} -gt 0 ] || releases=("${tamrel_debian_releases[@]%%:*}")
source "$lib/common.sh"
source "$lib/private-apt.sh"
source "$lib/docker.sh"

[ "$(id -u)" -eq 0 ] || fail "starting as $(id -un)" "" "run it as root: mmdebstrap makes the base system as root"
docker_require
if ! command -v mmdebstrap >/dev/null; then
    echo "$script_name: installing mmdebstrap, which makes the base system"
    install_mmdebstrap() {
        apt-get update -q && DEBIAN_FRONTEND=noninteractive apt-get install -y -q mmdebstrap
    }
    logged mmdebstrap-install install_mmdebstrap ||
        fail "installing mmdebstrap" "$(log_of mmdebstrap-install)" \
            "apt's messages in the log say why; fix that and run again"
fi
# Only how apt reaches the archive: the machine's other apt settings (hooks, say) may not
# hold on another release.
apt_options=()
while IFS= read -r option; do
    apt_options+=("--aptopt=$option")
done < <(apt-config dump | grep -E '^Acquire::(Check-Valid-Until|Check-Date|Max-ValidTime|Retries|(http|https|ftp|socks)::)' || true)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for release in "${releases[@]}"; do
    codename=$(debian_codename_of "$release")
    echo "$script_name: making a base system of Debian's $codename from this machine's archive"
    machine_debian_entries -v types=deb -v from="$debian_codename" -v to="$codename" >"$work/$codename.sources"
    logged "mmdebstrap-$codename" mmdebstrap --variant=minbase "${apt_options[@]}" \
        "$codename" "$work/$codename.tar" "$work/$codename.sources" ||
        fail "making the base system of $codename" "$(log_of "mmdebstrap-$codename")" \
            "check that the machine's Debian archive serves $codename, then run again"
    # A label says where the image came from; the command is a registry image's.
    logged "image-debian-$release" docker import \
        --change "LABEL org.opencontainers.image.description=\"Debian $release ($codename), minbase, made from this machine's Debian archive by scripts/make-base-image.sh\"" \
        --change 'CMD ["bash"]' "$work/$codename.tar" "debian:$release" ||
        fail "importing the base system as the image debian:$release" "$(log_of "image-debian-$release")" \
            "docker's message says why; check that the daemon answers (docker info), then run again"
    rm -f "$work/$codename.tar"
    echo "$script_name: made debian:$release from this machine's Debian archive ($codename)"
done
