#!/usr/bin/env bash
# Installs a released editor for the editor check, as GitHub's Windows jobs do it (in Git's
# bash there) and as anyone can on Linux: the editor's portable zip of one version and
# architecture, downloaded from its GitHub releases and checked against the SHA-256 pinned
# here before anything is unpacked, then the plug-in's release zip of that architecture
# unpacked into plugins\TamrelTemplates\ as the plug-in manager does, and the example
# templates into plugins\, as a user does. Needs bash, curl, sha256sum, and unzip, 7-Zip or
# Windows' own tar.
source "$(dirname "${BASH_SOURCE[0]}")/lib/command.sh"

usage() {
    cat <<'EOF'
Usage: bash scripts/install-editor.sh VERSION ARCH FOLDER [--release DIST] [--from URL]
                                      [--sha256 HASH]

Downloads the editor's portable zip of VERSION for ARCH (x86, x64 or arm64) from its GitHub
releases, stops at once unless its SHA-256 is the one pinned here, and unpacks it into
FOLDER, which must not exist or be empty. With --release it then installs the plug-in from
DIST, a release folder (dist/, as scripts/run.sh writes it): TamrelTemplates-*-ARCH.zip into
FOLDER/plugins/TamrelTemplates/ and the example templates into FOLDER/plugins/.

Pinned: 8.7.5 for x86, x64 and arm64, and 8.9.8 for x64.

Options:
  --release DIST   install the plug-in and its examples from the release folder DIST
  --from URL       download from URL/NAME instead of the editor's GitHub releases (a mirror)
  --sha256 HASH    the zip's SHA-256, for a version or mirror not pinned here
  -h, --help       show this help and exit

Example:
  bash scripts/install-editor.sh 8.7.5 x64 editor --release dist
EOF
}

# The editor's portable zips: VERSION ARCH SHA-256, from the package manifests that check
# them (see the developer's manual).
pinned=(
    "8.7.5 x86 22921254a8be89e3bf3199ef76f3538f03c89cb7234e963872d29ce404675e5d"
    "8.7.5 x64 63e57c907ba20e3a29753810945b42528beff1c029c2f0723a2882458994ed8e"
    "8.7.5 arm64 0c72863390292a7635dc79c672052f9071d8749b0cd6fd916268d11b9f94633d"
    "8.9.8 x64 b269383239464a945d17cfabfccf53935b83d80d907922310fdfd50d80274c66"
)

positional=()
release=""
from=""
sha256=""
while [ $# -gt 0 ]; do
    case "$1" in
        -h | --help) show_usage ;;
        --release) need_value "$@"; release=$2; shift 2 ;;
        --from) need_value "$@"; from=${2%/}; shift 2 ;;
        --sha256) need_value "$@"; sha256=${2,,}; shift 2 ;;
        -*) refuse_arguments "unknown option '$1'; the options are --release DIST, --from URL, --sha256 HASH and --help" ;;
        *) positional+=("$1"); shift ;;
    esac
done
[ ${#positional[@]} -eq 3 ] || refuse_arguments "give the editor's version, the architecture and the folder"
version=${positional[0]}
arch=${positional[1]}
folder=${positional[2]}
check_architecture "$arch"
[[ "$version" =~ ^[0-9]+(\.[0-9]+){1,3}$ ]] || refuse_arguments "'$version' is no version of the editor, as 8.7.5"
if [ -z "$sha256" ]; then
    for entry in "${pinned[@]}"; do
        [ "${entry% *}" != "$version $arch" ] || sha256=${entry##* }
    done
    [ -n "$sha256" ] ||
        refuse_arguments "no SHA-256 is pinned for the editor $version on $arch; give it with --sha256 HASH, from the editor's release"
fi
[[ "$sha256" =~ ^[0-9a-f]{64}$ ]] || refuse_arguments "--sha256 takes 64 hex digits"
source "$lib/foundation.sh"

case "$arch" in
    x86) zip="npp.$version.portable.zip" ;;
    *) zip="npp.$version.portable.$arch.zip" ;;
esac
[ -n "$from" ] || from="https://github.com/notepad-plus-plus/notepad-plus-plus/releases/download/v$version"
[ ! -e "$folder" ] || [ -z "$(ls -A "$folder")" ] ||
    fail "installing the editor into $folder: it is not empty" "" "name a new folder, or empty this one"

# Unpacks ZIP into FOLDER with whichever of the usual tools this system has.
unpack() {
    mkdir -p "$2"
    if command -v unzip >/dev/null; then
        unzip -q -o "$1" -d "$2"
    elif command -v 7z >/dev/null; then
        7z x -y -o"$2" "$1" >/dev/null
    elif [ -x /c/Windows/System32/tar.exe ]; then
        /c/Windows/System32/tar.exe -xf "$1" -C "$2"
    else
        echo "no unzip, 7z or Windows' tar.exe" >&2
        return 1
    fi
}

download=$(mktemp -d)
trap 'rm -rf "$download"' EXIT
echo "$script_name: downloading $from/$zip"
curl -fsSL --retry 3 -o "$download/$zip" "$from/$zip" 2>"$download/curl.log" ||
    fail "downloading the editor $version for $arch ($(head -n 1 "$download/curl.log"))" "" \
        "check the address and the network; an editor's release keeps its portable zips for good"
actual=$(sha256sum "$download/$zip" | cut -d' ' -f1)
[ "$actual" = "$sha256" ] ||
    fail "checking $zip: its SHA-256 is $actual, not $sha256" "" \
        "do not use it: it is not the editor's release as pinned. Nothing was unpacked"
unpack "$download/$zip" "$folder" ||
    fail "unpacking $zip into $folder" "" "install unzip or 7-Zip, then run again"
[ -f "$folder/notepad++.exe" ] ||
    fail "finding notepad++.exe in $zip" "" "the zip is no portable editor: check the version and architecture"
echo "$script_name: the editor $version for $arch is in $folder"

if [ -n "$release" ]; then
    plugin=("$release"/TamrelTemplates-*-"$arch".zip)
    examples=("$release"/TamrelTemplates-examples-*.zip)
    [ ${#plugin[@]} -eq 1 ] && [ -f "${plugin[0]}" ] && [ ${#examples[@]} -eq 1 ] && [ -f "${examples[0]}" ] ||
        fail "finding one plug-in zip for $arch and one examples zip in $release" "" \
            "give the release folder that scripts/run.sh or scripts/release.sh wrote"
    unpack "${plugin[0]}" "$folder/plugins/TamrelTemplates" && unpack "${examples[0]}" "$folder/plugins" ||
        fail "installing the plug-in from $release" "" "check the release's zips (sha256sum -c SHA256SUMS)"
    echo "$script_name: installed $(basename "${plugin[0]}") and the example templates"
fi
