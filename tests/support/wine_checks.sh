# The frame of a shell check that runs Windows programs of the architecture given as its
# first argument, in the Wine session that CTest runs it in: how this machine runs Wine,
# arch, and scratch, an empty folder inside the project (where the arm64 Wine finds files
# too, on drive T:) removed at the end. Source after checks.sh.
source "$root/scripts/lib/common.sh"
source "$root/scripts/lib/wine-arch.sh"
arch=$1
scratch=$(mktemp -d "$root/build/$(basename "$0" .sh)-$arch.XXXXXX")
trap 'rm -rf "$scratch" "$work"' EXIT
