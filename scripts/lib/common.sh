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
    cmake --build --preset "$arch" "$@"
    release_lock "$tamrel_root/build/.$arch.lock"
}

source "$(dirname "${BASH_SOURCE[0]}")/debian-release.sh"
