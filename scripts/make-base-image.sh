#!/usr/bin/env bash
# Makes the container base images debian:12 and debian:13 from the machine's own Debian
# archive, for machines that reach no image registry: the same base system that
# scripts/in-other-release.sh unpacks, imported into Docker under the names a pull would
# give, so that scripts/in-container.sh takes its normal path.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/arguments.sh"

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
source "$here/common.sh"
source "$here/private-apt.sh"
source "$here/debian-base.sh"
source "$here/docker.sh"

[ "$(id -u)" -eq 0 ] || fail "starting as $(id -un)" "" "run it as root: mmdebstrap makes the base system as root"
docker_require
for release in "${releases[@]}"; do
    codename=$(debian_codename_of "$release")
    tar=$(debian_base_tar "$codename")
    # A label says where the image came from; the command is a registry image's.
    logged "image-debian-$release" docker import \
        --change "LABEL org.opencontainers.image.description=\"Debian $release ($codename), minbase, made from this machine's Debian archive by scripts/make-base-image.sh\"" \
        --change 'CMD ["bash"]' "$tar" "debian:$release" ||
        fail "importing $tar as the image debian:$release" "$(log_of "image-debian-$release")" \
            "docker's message says why; check that the daemon answers (docker info), then run again"
    echo "$script_name: made debian:$release from this machine's Debian archive ($codename)"
done
