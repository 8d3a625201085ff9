#!/usr/bin/env bash
# The project's test command: installs what is missing, builds the plug-in and its tests
# for x86, x64 and ARM64, and runs every test under Wine against the real Scintilla, each
# architecture in its own Wine session (scripts/lib/wine-arch.sh says how each runs here).
source "$(dirname "${BASH_SOURCE[0]}")/lib/command.sh"

usage() {
    cat <<'EOF'
Usage: bash scripts/test.sh [ARCH]...

Installs what is missing (Debian 12 or 13, as root), builds the plug-in and its test
programs, and runs every test under Wine against the real Scintilla, each architecture in
a Wine session of its own. ARCH is x86, x64 or arm64 (default: all three; on a 2-core
machine 7 to 15 minutes with an empty cache, 4 to 7 with it filled). The checks that need
no build (the release and its signing, the source format, the docs' links, the scripts'
arguments) run with x86's tests.

Options:
  -h, --help   show this help and exit

Examples:
  bash scripts/test.sh
  bash scripts/test.sh x64
EOF
}

read_architectures "$@"
source "$lib/common.sh"
cd "$root"

bash "$here/setup.sh" "${architectures[@]}"
for arch in "${architectures[@]}"; do
    build_dev_tree "$arch"
done
# Where each test program had the DLL mapped, from the programs' output in CTest's log: away
# from its preferred base, as Windows maps it (see host_double/aslr_load.h).
show_placements() {
    local log="build/$1/Testing/Temporary/LastTest.log"
    [ -f "$log" ] || return 0
    echo "test: where the $1 test programs had the DLL mapped:"
    awk '/ Testing: / { program = $3 } /mapped at/ { print "  " program ": " $0 }' "$log"
}

# One Wine session per CPU (at most four), and CTest gives each test that runs Windows
# programs one of them: the tests run side by side, each session's programs on its own CPU.
sessions=$(nproc)
[ "$sessions" -le 4 ] || sessions=4
# Every architecture runs even when one fails; the summary says which did.
failed=()
for arch in "${architectures[@]}"; do
    # CTest's resources file: the sessions, each with room for one test.
    sessions_file="$root/build/$arch/wine-sessions.json"
    jq -n --argjson count "$sessions" '{version: {major: 1, minor: 0},
        local: [{wine: [range($count) | {id: tostring, slots: 1}]}]}' >"$sessions_file"
    bash "$here/with-wine.sh" --sessions "$sessions" "$arch" \
        ctest --preset "$arch" --timeout 900 -j "$((sessions + 1))" --resource-spec-file "$sessions_file" ||
        failed+=("$arch")
    show_placements "$arch"
done
echo
if [ ${#failed[@]} -gt 0 ]; then
    fail "the tests of ${failed[*]}" "" \
        "CTest's output above names each failing test; rerun one architecture with bash scripts/test.sh ARCH, or one test with bash scripts/with-wine.sh ARCH ctest --preset ARCH -R NAME"
fi
echo "test: every test passed on ${architectures[*]}"
