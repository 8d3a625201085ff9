#!/usr/bin/env bash
# Benchmarks the plug-in for x86, x64 and ARM64 under Wine against the real Scintilla and prints
# one table per architecture (see tools/benchmark/benchmark.cpp). Not part of the tests:
# it reports figures and targets, it does not pass or fail on them.
source "$(dirname "${BASH_SOURCE[0]}")/lib/command.sh"

usage() {
    cat <<'EOF'
Usage: bash scripts/benchmark.sh [ARCH]...

Builds the benchmark program and runs it under Wine against the real Scintilla: the DLL's
load time, the cost of inserting a template against a bare loop, the memory the insertion
holds and the DLL's size, each with its target. Prints figures; it passes or fails nothing.
ARCH is x86, x64 or arm64 (default: all three; 15 to 45 minutes on a 2-core machine, half
of it ARM64 under its emulator). Installs what is missing first (Debian 12 or 13, as root).

Options:
  -h, --help   show this help and exit

Example:
  bash scripts/benchmark.sh x64
EOF
}

read_architectures "$@"
source "$lib/common.sh"
cd "$root"

bash "$here/setup.sh" "${architectures[@]}"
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
