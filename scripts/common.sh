# Shared settings and helpers of the project's scripts on a Debian machine.
# The architectures and the scripts' name for their messages; the cache, failures and logs.
source "$(dirname "${BASH_SOURCE[0]}")/arguments.sh"
source "$(dirname "${BASH_SOURCE[0]}")/foundation.sh"

# Configures and builds the development tree of one architecture (tests, sandbox,
# benchmark), with the Scintilla.dll that scripts/setup.sh built for it. Extra arguments
# go to `cmake --build`, for example `--target sandbox`.
build_dev_tree() {
    local arch=$1
    shift
    local options=(-DTAMREL_SCINTILLA_DLL="$TAMREL_CACHE/scintilla/$arch/Scintilla.dll")
    [ "$arch" != arm64 ] || options+=(-DTAMREL_ZIG_BIN="$TAMREL_ZIG_BIN")
    logged "configure-$arch" cmake --preset "$arch" "${options[@]}" ||
        fail "configuring the $arch build tree" "$(log_of "configure-$arch")" \
            "run bash scripts/setup.sh, which makes what the tree needs, or remove build/$arch"
    cmake --build --preset "$arch" "$@"
}

source "$(dirname "${BASH_SOURCE[0]}")/debian-release.sh"
