#!/usr/bin/env bash
# The project's main command: installs what is missing, builds the release packages into
# dist/, and runs the sandbox host on each packaged DLL and the example templates, for x86,
# x64 and ARM64 in turn. Headless it prints the menu, every document and every message box;
# with a display of your own (DISPLAY set, or --window) it opens the x86 window for you to
# click through.
#   scripts/run.sh [--headless | --window] [--arch x86|x64|arm64] [package options, see scripts/package.sh]
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
source "$here/common.sh"
source "$here/wine-arch.sh"
cd "$root"

mode=auto
architectures=()
package_options=()
while [ $# -gt 0 ]; do
    case "$1" in
        --headless) mode=headless ;;
        --window) mode=window ;;
        --arch) architectures+=("$2"); shift ;;
        *) package_options+=("$1") ;;
    esac
    shift
done
if [ "$mode" = auto ]; then
    mode=headless
    [ -n "${DISPLAY:-}" ] && [ -z "${CI:-}" ] && mode=window
fi
if [ ${#architectures[@]} -eq 0 ]; then
    architectures=("${tamrel_architectures[@]}")
    [ "$mode" = headless ] || architectures=(x86)
fi

bash "$here/setup.sh"
bash "$here/package.sh" "${package_options[@]}"
source build/release/x86/release-info.env

for arch in "${architectures[@]}"; do
    build_dev_tree "$arch" --target sandbox >/dev/null
    # Install the release as a user would: the plug-in zip into its own folder, the example
    # templates into theirs.
    try="$root/build/try/$arch"
    rm -rf "$try" && mkdir -p "$try/TamrelTemplates"
    unzip -q "dist/TamrelTemplates-$TAMREL_VERSION-$arch.zip" -d "$try/TamrelTemplates"
    unzip -q "dist/TamrelTemplates-examples-$TAMREL_VERSION.zip" -d "$try"
    sandbox=(bash scripts/wine-run.sh "$arch" "build/$arch/bin/sandbox.exe"
             --plugin "$(wine_windows_path "$arch" "$try/TamrelTemplates/TamrelTemplates.dll")"
             --templates "$(wine_windows_path "$arch" "$try/tamrel_templates")")
    echo
    echo "=== $arch: dist/TamrelTemplates-$TAMREL_VERSION-$arch.zip in the sandbox host"
    if [ "$mode" = window ]; then
        TAMREL_USE_DISPLAY=1 bash "$here/with-wine.sh" "$arch" "${sandbox[@]}" --window
    else
        bash "$here/with-wine.sh" "$arch" "${sandbox[@]}"
    fi
done
