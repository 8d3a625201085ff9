#!/usr/bin/env bash
# Builds the Release DLLs for x86, x64 and ARM64 and writes the release under dist/:
#   TamrelTemplates-<version>-{x86,x64,arm64}.zip   TamrelTemplates.dll at the zip's root
#   TamrelTemplates-<version>-{x86,x64,arm64}.json  the entries for the editor's plug-in lists
#   TamrelTemplates-examples-<version>.zip        example templates, apart from the plug-in
#   SHA256SUMS
# Two runs on the same commit give byte-identical files. When the environment names a
# code-signing certificate (see scripts/lib/signing.sh), each DLL is signed before it is zipped,
# with the commit's time as the signing time, so a signed release is byte-identical too,
# unless a timestamp server adds the time of its own.
source "$(dirname "${BASH_SOURCE[0]}")/lib/command.sh"

usage() {
    cat <<'EOF'
Usage: bash scripts/package.sh [--download-base URL] [--homepage URL] [--contact ADDRESS]
                               [--out DIR] [--build-dir DIR] [--check]

Builds the Release DLLs for x86, x64 and ARM64 and writes the release: a plug-in zip and a
plug-in list entry (JSON) per architecture, the example templates' zip and SHA256SUMS. The
same commit gives byte-identical files. With a code-signing certificate named in the
environment (TAMREL_SIGN_*: a key on a token or HSM, timestamp servers; see
docs/releasing.md) it signs each DLL first. Needs the toolchains that scripts/setup.sh
installs.

Options:
  --download-base URL  where the zips will be published; the list entries' repository
                       (default: the project's homepage/releases/VERSION)
  --homepage URL       the project's web address, which About and the list entries show
                       (default: the placeholder set in CMakeLists.txt)
  --contact ADDRESS    where a vulnerability is reported privately, which About shows: an
                       e-mail address or a web address (default: CMakeLists.txt's placeholder)
  --out DIR            the release folder (default: dist)
  --build-dir DIR      the build folder (default: build/release)
  --check              check the inputs (the addresses, the signing certificate and the
                       timestamp servers) and stop, building nothing
  -h, --help           show this help and exit

scripts/release.sh makes a published release: it gives the addresses from the repository
and refuses placeholders.

Example:
  bash scripts/package.sh --download-base https://downloads.example.org/tamrel/1.0.0
EOF
}

out="$root/dist"
build="$root/build/release"
download_base=""
homepage=""
contact=""
check_only=false
while [ $# -gt 0 ]; do
    case "$1" in
        -h | --help) show_usage ;;
        --download-base) need_value "$@"; download_base=$2; shift 2 ;;
        --homepage) need_value "$@"; homepage=$2; shift 2 ;;
        --contact) need_value "$@"; contact=$2; shift 2 ;;
        --out) need_value "$@"; out=$2; shift 2 ;;
        --build-dir) need_value "$@"; build=$2; shift 2 ;;
        --check) check_only=true; shift ;;
        *) refuse_arguments "unknown option '$1'; the options are --download-base URL, --homepage URL, --contact ADDRESS, --out DIR, --build-dir DIR, --check and --help" ;;
    esac
done
# The addresses go into the DLL's strings, its C source and the list entries: plain address
# characters only, so that none can break out of a string there.
for address in "$download_base" "$homepage" "$contact"; do
    [[ "$address" =~ ^[A-Za-z0-9:/.@_~%+?=\&#-]*$ ]] ||
        refuse_arguments "the address '$address' holds a character that no address needs; use letters, digits and :/.@_~%+?=&#-"
done
source "$lib/common.sh"
source "$lib/signing.sh"

# A bad certificate stops the release before anything is built or written.
signing=false
if signing_wanted; then
    check_signing_inputs
    signing=true
fi
if [ "$check_only" = true ]; then
    signed="not signed"
    [ "$signing" = false ] || signed="signed"
    echo "$script_name: the inputs are sound; the DLLs would be $signed"
    exit 0
fi
mkdir -p "$build"
out=$(realpath -m "$out")
build=$(cd "$build" && pwd)
# The release is made apart and moved into place whole, so a failure leaves no part of it.
made="$build/made"
rm -rf "$made" && mkdir -p "$made"

# Every file in a zip gets the commit's time, so rebuilding the same commit changes nothing.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 315532800)
fi
export TZ=UTC LC_ALL=C

# The toolchains that build the shipped DLLs: MinGW-w64 for x86 and x64, Debian's clang
# for ARM64 (scripts/lib/debian-release.sh names its version).
declare -A toolchains=([x86]=i686-mingw [x64]=x86_64-mingw [arm64]=aarch64-clang)

# An address not given takes CMakeLists.txt's default again, whatever an earlier build of
# the tree was given.
address_options=(-UTAMREL_HOMEPAGE -UTAMREL_CONTACT)
[ -z "$homepage" ] || address_options[0]=-DTAMREL_HOMEPAGE="$homepage"
[ -z "$contact" ] || address_options[1]=-DTAMREL_CONTACT="$contact"

configure_and_build() {
    local arch=$1
    cmake -S "$root" -B "$build/$arch" --toolchain "$root/cmake/toolchain-${toolchains[$arch]}.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DTAMREL_BUILD_TESTS=OFF "${address_options[@]}" &&
        cmake --build "$build/$arch" --target TamrelTemplates -j "$(nproc)"
}

build_dll() {
    local arch=$1
    build_tree_for_here "$build/$arch"
    logged "package-$arch" configure_and_build "$arch" ||
        fail "building the $arch DLL" "$(log_of "package-$arch")" \
            "run bash scripts/setup.sh, which installs the toolchains, or remove $build/$arch"
}

# A zip with fixed times, fixed order and no host-specific attributes.
make_zip() {
    local zip=$1 stage=$2
    shift 2
    chmod -R u=rwX,go=rX "$stage"
    find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
    rm -f "$zip"
    (cd "$stage" && printf '%s\n' "$@" | zip -q -X -D -@ "$zip")
}

json_string() {
    local text=${1//\\/\\\\}
    printf '"%s"' "${text//\"/\\\"}"
}

write_entry() {
    local arch=$1 zip=$2
    local id
    id=$(sha256sum "$made/$zip" | cut -d' ' -f1)
    {
        printf '{\n'
        printf '  "folder-name": "TamrelTemplates",\n'
        printf '  "display-name": "Tamrel Templates",\n'
        printf '  "version": %s,\n' "$(json_string "$TAMREL_VERSION")"
        printf '  "id": "%s",\n' "$id"
        printf '  "repository": %s,\n' "$(json_string "$download_base/$zip")"
        printf '  "description": %s,\n' "$(json_string "$TAMREL_DESCRIPTION")"
        printf '  "author": %s,\n' "$(json_string "$TAMREL_AUTHOR")"
        printf '  "homepage": %s\n' "$(json_string "$TAMREL_HOMEPAGE")"
        printf '}\n'
    } >"$made/TamrelTemplates-$TAMREL_VERSION-$arch.json"
}

for arch in "${tamrel_architectures[@]}"; do
    build_dll "$arch"
done
# shellcheck source=/dev/null
source "$build/x86/release-info.env"
[ -n "$download_base" ] || download_base="$TAMREL_HOMEPAGE/releases/$TAMREL_VERSION"

stage="$build/stage"
zips=()
for arch in "${tamrel_architectures[@]}"; do
    rm -rf "$stage" && mkdir -p "$stage"
    dll="$build/$arch/bin/TamrelTemplates.dll"
    if [ "$signing" = true ]; then
        logged "sign-$arch" sign_dll "$dll" "$stage/TamrelTemplates.dll" "$SOURCE_DATE_EPOCH" \
            "Tamrel Templates" "$TAMREL_HOMEPAGE" ||
            fail "signing the $arch DLL" "$(log_of "sign-$arch")" "osslsigncode's message above says why"
    else
        cp "$dll" "$stage/"
    fi
    zip="TamrelTemplates-$TAMREL_VERSION-$arch.zip"
    make_zip "$made/$zip" "$stage" TamrelTemplates.dll
    write_entry "$arch" "$zip"
    zips+=("$zip")
done

rm -rf "$stage" && mkdir -p "$stage"
cp -r "$root/examples/tamrel_templates" "$stage/"
examples="TamrelTemplates-examples-$TAMREL_VERSION.zip"
make_zip "$made/$examples" "$stage" $(cd "$stage" && find tamrel_templates -type f | sort)
zips+=("$examples")
rm -rf "$stage"

(cd "$made" && sha256sum "${zips[@]}" >SHA256SUMS)
mkdir -p "$out"
mv -f "$made"/* "$out/"
rmdir "$made"
signed=""
if [ "$signing" = true ]; then
    signed=", its DLLs signed"
    [ ${#signing_timestamp_urls[@]} -eq 0 ] || signed+=" and timestamped"
fi
echo "package: release $TAMREL_VERSION written to $out$signed"
(cd "$out" && ls -l "${zips[@]}" SHA256SUMS ./*.json | awk '{print "  " $5 "\t" $NF}')
