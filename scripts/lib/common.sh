# Shared settings and helpers of the project's scripts on a Debian machine.
# The architectures and the scripts' name for their messages; the cache, failures and logs.
source "$(dirname "${BASH_SOURCE[0]}")/arguments.sh"
source "$(dirname "${BASH_SOURCE[0]}")/foundation.sh"
tamrel_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# A build tree keeps the compilers and paths that its first configuration found, so one
# configured on another release, with another cache or at another path (the machine's own,
# a container's and a dev container's, say, which share the working tree) is removed, to be
# configured and built anew.
#   build_tree_for_here FOLDER
build_tree_for_here() {
    local dir=$1 here="Debian $debian_version, cache $TAMREL_CACHE, in $1"
    local stamp="$dir/.configured-for"
    if [ -f "$dir/CMakeCache.txt" ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" != "$here" ]; then
        echo "$script_name: ${dir#"$tamrel_root"/} was configured for $(cat "$stamp"); building it anew for $here" >&2
        rm -rf "$dir"
    fi
    mkdir -p "$dir"
    echo "$here" >"$stamp"
}

# Configures and builds the development tree of one architecture (tests, sandbox,
# benchmark), with the Scintilla.dll that scripts/setup.sh built for it. Extra arguments
# go to `cmake --build`, for example `--target sandbox`.
build_dev_tree() {
    local arch=$1
    shift
    # Another run in this working tree (the tests beside the editor check, say) may be building
    # the same tree: one at a time.
    mkdir -p "$tamrel_root/build"
    hold_lock "$tamrel_root/build/.$arch.lock" "building build/$arch"
    build_tree_for_here "$tamrel_root/build/$arch"
    local options=(-DTAMREL_SCINTILLA_DLL="$TAMREL_CACHE/scintilla/$arch/Scintilla.dll")
    [ "$arch" != arm64 ] || options+=(-DTAMREL_ZIG_BIN="$TAMREL_ZIG_BIN")
    logged "configure-$arch" cmake --preset "$arch" "${options[@]}" ||
        fail "configuring the $arch build tree" "$(log_of "configure-$arch")" \
            "run bash scripts/setup.sh, which makes what the tree needs, or remove build/$arch"
    # Zig builds its C and C++ runtimes for ARM64 Windows (MinGW-w64's C library, libc++) as
    # the first programs link, with many warnings of its own: the first build with Zig's cache
    # goes to its log, and the builds after it find the runtimes made.
    local quiet="$TAMREL_CACHE/zig-cache/tamrel-arm64-tree-built"
    if [ "$arch" = arm64 ] && [ ! -f "$quiet" ]; then
        echo "$script_name: building the arm64 tree, and Zig's runtimes with it (once, some minutes; log: $(log_of build-arm64-first))" >&2
        logged build-arm64-first cmake --build --preset "$arch" "$@" ||
            fail "building the arm64 tree" "$(log_of build-arm64-first)" \
                "the log says what failed; remove build/arm64 to build it anew"
        mkdir -p "$(dirname "$quiet")" && touch "$quiet"
    else
        cmake --build --preset "$arch" "$@"
    fi
    release_lock "$tamrel_root/build/.$arch.lock"
}

source "$(dirname "${BASH_SOURCE[0]}")/debian-release.sh"
