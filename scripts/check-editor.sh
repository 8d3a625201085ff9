#!/usr/bin/env bash
# Runs the editor check under Wine on the folder of a real editor (a portable zip unpacked,
# with the plug-in installed: scripts/install-editor.sh does both), as GitHub's Windows jobs
# run it on Windows: it builds the check for the editor's architecture, read from its
# notepad++.exe, and runs it in a Wine session of that architecture.
source "$(dirname "${BASH_SOURCE[0]}")/lib/command.sh"

usage() {
    cat <<'EOF'
Usage: bash scripts/check-editor.sh EDITOR_FOLDER [--pictures DIR] [--timeout SECONDS]

Checks the plug-in installed in the editor in EDITOR_FOLDER through the editor's own menu,
under Wine: the editor check of the editor's architecture (x86, x64 or arm64, read from its
notepad++.exe) starts it, prints a line per check and "N passed, N failed", and ends with
the check's status: 0 when every check passed, 1 when one failed, 2 for a folder it cannot
check. --pictures saves pictures of the open submenu and a filled document into DIR. An
ARM64 editor's folder must lie inside this working tree (under build/, say): the emulated
arm64 Wine sees only the tree. Installs and builds what is missing first (Debian 12 or 13,
as root).

Options:
  --pictures DIR      save the pictures there
  --timeout SECONDS   how long the editor may take to come up (default: 60)
  -h, --help          show this help and exit

Example:
  bash scripts/install-editor.sh 8.7.5 x64 build/editor --release dist
  bash scripts/check-editor.sh build/editor --pictures build/pictures
EOF
}

folder=""
options=()
while [ $# -gt 0 ]; do
    case "$1" in
        -h | --help) show_usage ;;
        --pictures) need_value "$@"; pictures=$(realpath -m "$2"); options+=(--pictures PICTURES); shift 2 ;;
        --timeout) need_value "$@"; options+=(--timeout "$2"); shift 2 ;;
        -*) refuse_arguments "unknown option '$1'; the options are --pictures DIR, --timeout SECONDS and --help" ;;
        *)
            [ -z "$folder" ] || refuse_arguments "one editor folder only"
            folder=$(realpath -m "$1")
            shift
            ;;
    esac
done
[ -n "$folder" ] || refuse_arguments "no editor folder given"
[ -f "$folder/notepad++.exe" ] || refuse_arguments "$folder holds no notepad++.exe"
pe=$(od -An -tu4 -j60 -N4 "$folder/notepad++.exe" | tr -d ' ')
case "$(od -An -tx2 -j"$((pe + 4))" -N2 "$folder/notepad++.exe" | tr -d ' ')" in
    014c) arch=x86 ;;
    8664) arch=x64 ;;
    aa64) arch=arm64 ;;
    *) refuse_arguments "$folder/notepad++.exe is no program of x86, x64 or arm64" ;;
esac
source "$lib/common.sh"
source "$lib/wine-arch.sh"
cd "$root"

bash "$here/setup.sh" --editor-check "$arch"
build_dev_tree "$arch" --target editor_check >/dev/null
arguments=("$(wine_windows_path "$arch" "$folder")")
for option in "${options[@]}"; do
    [ "$option" != PICTURES ] || option=$(mkdir -p "$pictures" && wine_windows_path "$arch" "$pictures")
    arguments+=("$option")
done
echo "$script_name: the $arch editor check on $folder"
bash "$here/with-wine.sh" "$arch" bash scripts/wine-run.sh "$arch" "build/$arch/bin/editor_check.exe" \
    "${arguments[@]}"
