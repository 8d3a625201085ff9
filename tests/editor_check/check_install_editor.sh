#!/usr/bin/env bash
# The command that GitHub's Windows jobs install the editor with, scripts/install-editor.sh,
# against a throwaway web server on the loopback address standing in for the editor's
# releases: it unpacks a portable zip whose SHA-256 is the one given and installs the release
# as the plug-in manager and a user would; it stops at once, unpacking nothing, for a zip
# whose sum is not the pinned one, a download that fails, and a version with no sum pinned.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
source "$root/tests/support/loopback_server.sh"
trap 'stop_loopback_server; rm -rf "$work"' EXIT

# The releases: a portable x64 zip of version 8.7.5 that is not the real one, and a release
# of the plug-in with its examples.
mkdir -p "$work/releases" "$work/portable/plugins" "$work/dist/plugin" "$work/dist/examples/tamrel_templates"
printf 'MZ a stand-in' >"$work/portable/notepad++.exe"
printf '<NotepadPlus />' >"$work/portable/doLocalConf.xml"
printf 'MZ the plug-in' >"$work/dist/plugin/TamrelTemplates.dll"
printf 'room r;\n' >"$work/dist/examples/tamrel_templates/room.c"
(cd "$work/portable" && zip -q -r "$work/releases/npp.8.7.5.portable.x64.zip" .) &&
    (cd "$work/dist/plugin" && zip -q "$work/dist/TamrelTemplates-1.0.0-x64.zip" TamrelTemplates.dll) &&
    (cd "$work/dist/examples" && zip -q -r "$work/dist/TamrelTemplates-examples-1.0.0.zip" tamrel_templates) &&
    start_loopback_server 900 "bash $root/tests/support/file_reply.sh $work/releases" || give_up
sum=$(sha256sum "$work/releases/npp.8.7.5.portable.x64.zip" | cut -d' ' -f1)

# Runs the command; its output in work/NAME.log.
#   install NAME ARGUMENTS...
install() {
    local name=$1
    shift
    bash "$root/scripts/install-editor.sh" "$@" >"$work/$name.log" 2>&1
}

installs_editor_and_release() {
    install whole 8.7.5 x64 "$work/editor" --from "$loopback_url" --sha256 "$sum" --release "$work/dist" &&
        cmp -s "$work/editor/notepad++.exe" "$work/portable/notepad++.exe" &&
        [ -f "$work/editor/doLocalConf.xml" ] &&
        cmp -s "$work/editor/plugins/TamrelTemplates/TamrelTemplates.dll" "$work/dist/plugin/TamrelTemplates.dll" &&
        [ "$(cat "$work/editor/plugins/tamrel_templates/room.c")" = "room r;" ] || {
        cat "$work/whole.log"
        return 1
    }
}

# Stops with STATUS and MESSAGE, and the folder stays empty.
#   stops NAME STATUS MESSAGE ARGUMENTS...
stops() {
    local name=$1 expected=$2 message=$3 status=0
    shift 3
    install "$name" "$@" || status=$?
    [ "$status" = "$expected" ] && grep -qF -- "$message" "$work/$name.log" &&
        [ -z "$(ls -A "$work/$name-editor" 2>/dev/null)" ] || {
        echo "  status $status"
        cat "$work/$name.log"
        return 1
    }
}

check "it unpacks the editor whose sum is given and installs the release" installs_editor_and_release
check "a zip that is not the pinned one is refused, nothing unpacked" \
    stops pinned 1 "its SHA-256 is $sum, not 63e57c907ba20e3a29753810945b42528beff1c029c2f0723a2882458994ed8e" \
    8.7.5 x64 "$work/pinned-editor" --from "$loopback_url"
check "a zip whose sum is not the one given is refused" \
    stops other-sum 1 "not $(printf '0%.0s' {1..64})" \
    8.7.5 x64 "$work/other-sum-editor" --from "$loopback_url" --sha256 "$(printf '0%.0s' {1..64})"
check "a download that fails is named" stops missing 1 "FAILED: downloading the editor 8.7.5 for arm64" \
    8.7.5 arm64 "$work/missing-editor" --from "$loopback_url"
check "a version with no sum pinned needs one" stops unpinned 2 "no SHA-256 is pinned for the editor 8.8.1 on x64" \
    8.8.1 x64 "$work/unpinned-editor"
finish_checks
