#!/usr/bin/env bash
# Checks the release packages against the real files: two clean builds of this commit give
# byte-identical DLLs and zips for x86, x64 and ARM64, each plug-in zip holds exactly
# TamrelTemplates.dll for its machine type, the examples sit in their own archive, and each
# plug-in list entry names the zip's real SHA-256 and the project's version.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
source "$root/tests/release/plugin_list.sh"
# The unsigned release: a maintainer's signing settings have no say here.
unset "${!TAMREL_SIGN_@}"

for run in first second; do
    if ! bash "$root/scripts/package.sh" --out "$work/$run" --build-dir "$work/build-$run" \
        --download-base "https://downloads.example.org/tamrel" >"$work/$run.log" 2>&1; then
        cat "$work/$run.log"
        give_up
    fi
done
source "$work/build-first/x86/release-info.env"
dist="$work/first"

same_release() {
    local arch
    diff -r "$work/first" "$work/second" >/dev/null || return 1
    for arch in x86 x64 arm64; do
        cmp -s "$work/build-first/$arch/bin/TamrelTemplates.dll" \
            "$work/build-second/$arch/bin/TamrelTemplates.dll" || return 1
    done
}

# The PE machine field: 14c for x86, 8664 for x64, aa64 for ARM64.
machine_of() {
    local pe
    pe=$(od -An -tu4 -j60 -N4 "$1" | tr -d ' ')
    od -An -tx2 -j"$((pe + 4))" -N2 "$1" | tr -d ' '
}

plugin_zip_layout() {
    local arch=$1 machine=$2
    local zip="$dist/TamrelTemplates-$TAMREL_VERSION-$arch.zip"
    [ "$(unzip -Z1 "$zip")" = "TamrelTemplates.dll" ] || return 1
    mkdir -p "$work/unzipped-$arch"
    unzip -q -o "$zip" -d "$work/unzipped-$arch"
    cmp -s "$work/unzipped-$arch/TamrelTemplates.dll" "$work/build-first/$arch/bin/TamrelTemplates.dll" &&
        [ "$(machine_of "$work/unzipped-$arch/TamrelTemplates.dll")" = "$machine" ]
}

examples_apart() {
    local expected
    expected=$(printf 'tamrel_templates/%s\n' armour.c npc.c object.c room.c weapon.c)
    [ "$(unzip -Z1 "$dist/TamrelTemplates-examples-$TAMREL_VERSION.zip")" = "$expected" ]
}

list_entry() {
    list_entry_names_its_zip "$dist" "$TAMREL_VERSION" "$1" "https://downloads.example.org/tamrel"
}

# The plug-in manager compares the list's version, padded to four parts, with FILEVERSION.
version_padding() {
    local padded=$TAMREL_VERSION
    while [ "$(tr -cd . <<<"$padded" | wc -c)" -lt 3 ]; do padded="$padded.0"; done
    [ "$padded" = "$TAMREL_FILE_VERSION" ]
}

checksums() {
    (cd "$dist" && sha256sum --quiet -c SHA256SUMS)
}

check "two clean builds are byte-identical" same_release
check "x86 zip holds only the x86 DLL" plugin_zip_layout x86 014c
check "x64 zip holds only the x64 DLL" plugin_zip_layout x64 8664
check "arm64 zip holds only the ARM64 DLL" plugin_zip_layout arm64 aa64
check "example templates ship apart" examples_apart
check "x86 list entry names the zip and version" list_entry x86
check "x64 list entry names the zip and version" list_entry x64
check "arm64 list entry names the zip and version" list_entry arm64
check "list version pads to the DLL's FILEVERSION" version_padding
check "SHA256SUMS matches the zips" checksums
finish_checks
