#!/usr/bin/env bash
# Makes a published release from a tag, into one folder that holds exactly what the release
# publishes. Before anything is built it refuses a tag that is not v plus the project's
# version, a CHANGELOG without a dated section for that version or with items still under
# "Unreleased", a placeholder address, a working tree with uncommitted changes, and whatever scripts/package.sh refuses (a bad
# signing certificate, timestamp servers that give no timestamp). Then scripts/package.sh
# builds, signs and packs the release with the repository's addresses; this adds the
# checksums of the DLLs and the release notes.
source "$(dirname "${BASH_SOURCE[0]}")/lib/command.sh"

usage() {
    cat <<'EOF'
Usage: bash scripts/release.sh TAG [--repository URL] [--attested] [--out DIR]
                               [--build-dir DIR] [--check]

Makes the release of TAG, v plus the project's version (CMakeLists.txt), into DIR (default:
dist/release, replaced whole):
  TamrelTemplates-VERSION-{x86,x64,arm64}.zip   the plug-in zips
  TamrelTemplates-examples-VERSION.zip          the example templates
  SHA256SUMS                                    the zips' SHA-256
  TamrelTemplates-VERSION-{x86,x64,arm64}.json  the plug-in list entries, naming the tag's
                                                download addresses
  DLL-SHA256SUMS                                the SHA-256 of the DLL in each plug-in zip
  RELEASE-NOTES.md                              CHANGELOG's section for VERSION, and how to
                                                check the files
It refuses, before building anything: another tag, a CHANGELOG section that is missing or
not dated, items still under "Unreleased" in CHANGELOG.md, a placeholder address (example.org, example.com, .invalid, localhost, ...), and
uncommitted changes. It signs the DLLs as scripts/package.sh does, when the environment
names a certificate (TAMREL_SIGN_*, see docs/releasing.md); the notes say whether they are.

Options:
  --repository URL  the project's GitHub repository, https://github.com/OWNER/NAME: the web
                    address, the contact (its private vulnerability reporting) and the
                    download addresses of the tag's release (default: the addresses set in
                    CMakeLists.txt)
  --attested        the release workflow attests the files' build provenance: the notes
                    tell users how to check it
  --out DIR         the release folder (default: dist/release)
  --build-dir DIR   the build folder (default: build/release)
  --check           refuse or accept the release, and stop before building anything
  -h, --help        show this help and exit

Example:
  bash scripts/release.sh v1.0.0 --repository https://github.com/tamrel/tamrel-templates
EOF
}

tag=""
repository=""
attested=false
out="$root/dist/release"
build="$root/build/release"
check_only=false
while [ $# -gt 0 ]; do
    case "$1" in
        -h | --help) show_usage ;;
        --repository) need_value "$@"; repository=$2; shift 2 ;;
        --attested) attested=true; shift ;;
        --out) need_value "$@"; out=$2; shift 2 ;;
        --build-dir) need_value "$@"; build=$2; shift 2 ;;
        --check) check_only=true; shift ;;
        -*) refuse_arguments "unknown option '$1'; the options are --repository URL, --attested, --out DIR, --build-dir DIR, --check and --help" ;;
        *)
            [ -z "$tag" ] || refuse_arguments "one tag only: '$tag' and '$1'"
            tag=$1
            shift
            ;;
    esac
done
[ -n "$tag" ] || refuse_arguments "no tag given (v plus the project's version, as v1.0.0)"
out=$(realpath -m "$out")
build=$(realpath -m "$build")
source "$lib/foundation.sh"
source "$lib/signing.sh"
source "$lib/release-checks.sh"
cd "$root"

# The refusals, each naming its fix; none builds or writes anything.
version=$(project_version)
[ "$tag" = "v$version" ] ||
    fail "releasing the tag '$tag': it is not v plus the project's version, v$version" "" \
        "tag the release v$version, or set the version in CMakeLists.txt's project() to the tag's and commit that"
refuse_uncommitted_changes
refuse_tag_elsewhere "$tag"
changelog_date=$(changelog_release_date "$version")
refuse_unreleased_items
if [ -n "$repository" ]; then
    repository=$(github_repository "$repository")
    homepage=$repository
    contact="$repository/security/advisories/new"
    download_base="$repository/releases/download/$tag"
else
    homepage=$(cmake_default TAMREL_HOMEPAGE)
    contact=$(cmake_default TAMREL_CONTACT)
    download_base="$homepage/releases/$version"
fi
refuse_placeholder "the web address" "$homepage"
refuse_placeholder "the contact" "$contact"
refuse_placeholder "the download address" "$download_base"
package=(--homepage "$homepage" --contact "$contact" --download-base "$download_base")
bash "$here/package.sh" "${package[@]}" --check >/dev/null
if [ "$check_only" = true ]; then
    echo "$script_name: $tag may be released ($changelog_date), from $homepage"
    exit 0
fi

mkdir -p "$build"
stage="$build/release-stage"
rm -rf "$stage"
bash "$here/package.sh" "${package[@]}" --out "$stage" --build-dir "$build"
source "$build/x86/release-info.env"
[ "$TAMREL_VERSION:$TAMREL_HOMEPAGE:$TAMREL_CONTACT" = "$version:$homepage:$contact" ] ||
    fail "building $tag: the build took version $TAMREL_VERSION, $TAMREL_HOMEPAGE and $TAMREL_CONTACT" "" \
        "the build read CMakeLists.txt otherwise than this script: check project_version and cmake_default in scripts/lib/release-checks.sh"

# What attestations and users check a DLL by: its digest, named after its zip.
unpacked="$build/release-dlls"
rm -rf "$unpacked" && mkdir -p "$unpacked"
for arch in "${tamrel_architectures[@]}"; do
    name="TamrelTemplates-$version-$arch"
    unzip -q "$stage/$name.zip" TamrelTemplates.dll -d "$unpacked/$name"
done
(cd "$unpacked" && sha256sum ./*/TamrelTemplates.dll | sed 's# \./# #') >"$stage/DLL-SHA256SUMS"
rm -rf "$unpacked"

signed=false
! signing_wanted || signed=true
write_release_notes "$version" "$changelog_date" "$repository" "$signed" "$attested" \
    >"$stage/RELEASE-NOTES.md"

rm -rf "$out"
mkdir -p "$(dirname "$out")"
mv "$stage" "$out"
echo "$script_name: release $tag written to $out"
(cd "$out" && ls -l | awk 'NR > 1 {print "  " $5 "\t" $NF}')
