#!/usr/bin/env bash
# The project's test command: installs what is missing, builds the plug-in and its tests
# for x86 and x64, and runs every test under Wine against the real Scintilla, each
# architecture in its own Wine session (see scripts/wine-arch.sh for how x86 runs here).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
source "$here/common.sh"
cd "$root"

bash "$here/setup.sh"
build_dev_tree x86
build_dev_tree x64
for arch in x86 x64; do
    bash "$here/with-wine.sh" "$arch" ctest --preset "$arch" --timeout 900
done
