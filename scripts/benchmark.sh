#!/usr/bin/env bash
# Benchmarks the plug-in for x86, x64 and ARM64 under Wine against the real Scintilla and prints
# one table per architecture (see tools/benchmark/benchmark.cpp). Not part of the tests:
# it reports figures and targets, it does not pass or fail on them.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
source "$here/common.sh"
cd "$root"

bash "$here/setup.sh"
architectures=("$@")
[ $# -gt 0 ] || architectures=("${tamrel_architectures[@]}")
for arch in "${architectures[@]}"; do
    build_dev_tree "$arch" --target benchmark >/dev/null
done

echo "Machine: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), $(nproc) cores," \
     "$(free -g | awk '/^Mem:/ {print $2}') GiB; $(. /etc/os-release && echo "$PRETTY_NAME");" \
     "Wine session pinned to one CPU"
for arch in "${architectures[@]}"; do
    echo
    bash "$here/with-wine.sh" "$arch" bash scripts/wine-run.sh "$arch" "build/$arch/bin/benchmark.exe"
done
