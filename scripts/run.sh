#!/usr/bin/env bash
# The project's main command: installs what is missing, builds the release packages into
# dist/, and runs the sandbox host on each packaged DLL and the example templates, for x86,
# x64 and ARM64 in turn. Headless it prints the menu, every document and every message box;
# with a display of your own (DISPLAY set, or --window) it opens the x86 window for you to
# click through.
source "$(dirname "${BASH_SOURCE[0]}")/lib/command.sh"

usage() {
    cat <<'EOF'
Usage: bash scripts/run.sh [--headless | --window] [--arch ARCH]... [package options]

Builds the release into dist/, as scripts/package.sh does, and tries each packaged DLL in
the sandbox host, a stand-in for the editor, with the example templates installed. Headless,
it prints the menu, every new document and every message box; in a window you click through
the menu and two editing views yourself. Installs what is missing first (Debian 12 or 13,
as root; the first run takes about 10 minutes).

Options:
  --headless          print what happens (the default without a display, and under CI)
  --window            open a window on your display (the default when DISPLAY is set);
                      x86 alone unless --arch names others
  --arch ARCH         try this architecture: x86, x64 or arm64; may be repeated
                      (default: all three)
  --download-base URL, --out DIR, --build-dir DIR
                      passed on to scripts/package.sh (see bash scripts/package.sh --help)
  -h, --help          show this help and exit

Example:
  bash scripts/run.sh --arch x64
EOF
}

mode=auto
architectures=()
package_options=()
out="$root/dist"
release_build="$root/build/release"
while [ $# -gt 0 ]; do
    case "$1" in
        -h | --help) show_usage ;;
        --headless) mode=headless ;;
        --window) mode=window ;;
        --arch) need_value "$@"; check_architecture "$2"; architectures+=("$2"); shift ;;
        --download-base) need_value "$@"; package_options+=("$1" "$2"); shift ;;
        --out) need_value "$@"; out=$(realpath -m "$2"); package_options+=("$1" "$out"); shift ;;
        --build-dir) need_value "$@"; release_build=$(realpath -m "$2"); package_options+=("$1" "$release_build"); shift ;;
        *) refuse_arguments "unknown option '$1'; the options are --headless, --window, --arch ARCH, --download-base URL, --out DIR, --build-dir DIR and --help" ;;
    esac
    shift
done
source "$lib/common.sh"
source "$lib/wine-arch.sh"
cd "$root"

if [ "$mode" = auto ]; then
    mode=headless
    [ -n "${DISPLAY:-}" ] && [ -z "${CI:-}" ] && mode=window
fi
if [ ${#architectures[@]} -eq 0 ]; then
    architectures=("${tamrel_architectures[@]}")
    [ "$mode" = headless ] || architectures=(x86)
fi

bash "$here/setup.sh" "${architectures[@]}"
bash "$here/package.sh" "${package_options[@]}"
source "$release_build/x86/release-info.env"

for arch in "${architectures[@]}"; do
    build_dev_tree "$arch" --target sandbox >/dev/null
    # Install the release as a user would: the plug-in zip into its own folder, the example
    # templates into theirs.
    try="$root/build/try/$arch"
    rm -rf "$try" && mkdir -p "$try/TamrelTemplates"
    unzip -q "$out/TamrelTemplates-$TAMREL_VERSION-$arch.zip" -d "$try/TamrelTemplates"
    unzip -q "$out/TamrelTemplates-examples-$TAMREL_VERSION.zip" -d "$try"
    sandbox=(bash scripts/wine-run.sh "$arch" "build/$arch/bin/sandbox.exe"
             --plugin "$(wine_windows_path "$arch" "$try/TamrelTemplates/TamrelTemplates.dll")"
             --templates "$(wine_windows_path "$arch" "$try/tamrel_templates")")
    echo
    echo "=== $arch: $out/TamrelTemplates-$TAMREL_VERSION-$arch.zip in the sandbox host"
    if [ "$mode" = window ]; then
        TAMREL_USE_DISPLAY=1 bash "$here/with-wine.sh" "$arch" "${sandbox[@]}" --window
    else
        bash "$here/with-wine.sh" "$arch" "${sandbox[@]}"
    fi
done
