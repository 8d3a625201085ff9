#!/usr/bin/env bash
# The editor check, run here under Wine as a Windows job runs it, against the sandbox host
# standing in for the editor: copied as notepad++.exe into an editor's folder with the
# plug-in and the templates installed, it loads plug-ins, builds the Plugins menu and answers
# the editor's messages as the editor does. The check must pass the plug-in as built, and
# fail copies of it broken on purpose, each with the byte change that breaks it: one whose
# Room command opens nothing (its template's name changed), one with an item renamed, and one
# the editor cannot load (an export renamed), whose box the check answers No so that the DLL
# stays. Bad arguments and folders get status 2; an editor that never comes up fails within
# the time limit, with what the check saw, and nothing is left running.
#   check_editor_check.sh ARCH BIN   BIN: the tree's programs
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
source "$root/tests/support/wine_checks.sh"
bin=$2

windows() {
    wine_windows_path "$arch" "$1"
}

# An editor's folder with the stand-in as notepad++.exe and the plug-in DLL given installed.
#   make_editor FOLDER DLL
make_editor() {
    local folder=$1
    mkdir -p "$folder/plugins/TamrelTemplates" "$folder/plugins/tamrel_templates"
    cp "$bin/sandbox.exe" "$folder/notepad++.exe"
    cp "$bin/Scintilla.dll" "$folder/"
    cp "$2" "$folder/plugins/TamrelTemplates/TamrelTemplates.dll"
    cp "$root"/examples/tamrel_templates/*.c "$folder/plugins/tamrel_templates/"
}

# The bytes of TEXT as hex, in UTF-16 (as the DLL holds its menu) or as they are.
utf16_hex() {
    printf '%s' "$1" | iconv -f UTF-8 -t UTF-16LE | od -An -tx1 | tr -d ' \n'
}
bytes_hex() {
    printf '%s' "$1" | od -An -tx1 | tr -d ' \n'
}

# A copy of the built DLL at COPY with the one place holding the bytes FROM changed to TO (as
# long): a plug-in broken in one way alone. Fails unless FROM stands there exactly once.
#   broken_copy COPY FROM_HEX TO_HEX
broken_copy() {
    perl -e '
        my ($in, $out, $from, $to) = @ARGV;
        open(my $fh, "<:raw", $in) or die "$in: $!";
        local $/; my $bytes = <$fh>; close $fh;
        ($from, $to) = (pack("H*", $from), pack("H*", $to));
        my $count = () = $bytes =~ /\Q$from\E/g;
        die "the bytes stand $count times in $in\n" unless $count == 1 && length($from) == length($to);
        $bytes =~ s/\Q$from\E/$to/;
        open($fh, ">:raw", $out) or die "$out: $!"; print $fh $bytes; close $fh;
    ' "$bin/TamrelTemplates.dll" "$1" "$2" "$3"
}

# Runs the check on the editor in FOLDER; its output in work/NAME.log, its status returned.
#   editor_check NAME FOLDER [ARGUMENTS...]
editor_check() {
    local name=$1 folder=$2
    shift 2
    GITHUB_STEP_SUMMARY=$(windows "$scratch/$name-summary.md") \
        bash "$root/scripts/wine-run.sh" "$arch" "$bin/editor_check.exe" "$(windows "$folder")" "$@" \
        >"$work/$name.log" 2>&1
}

shows() {
    grep -qF -- "$2" "$work/$1.log" || {
        echo "  the check's output lacks: $2"
        sed 's/^/    /' "$work/$1.log"
        return 1
    }
}

# No process of the editor's folder outlives the check.
nothing_left() {
    local left
    left=$(pgrep -af "$(basename "$scratch")" || true)
    [ -z "$left" ] || {
        echo "  still running: $left"
        return 1
    }
}

passes_the_plugin_as_built() {
    local editor="$scratch/built" status=0
    make_editor "$editor" "$bin/TamrelTemplates.dll"
    mkdir -p "$scratch/pictures"
    editor_check built "$editor" --pictures "$(windows "$scratch/pictures")" || status=$?
    [ "$status" = 0 ] && shows built "16 passed, 0 failed" &&
        shows built "ok: Plugins > Tamrel Templates holds exactly Room, Object, Armour, Weapon, NPC, About, in order" &&
        shows built "ok: Room, with the second view current, fills a new document of the second view" &&
        shows built 'ok: with plugins\tamrel_templates renamed away, NPC shows "Can not read template!"' &&
        grep -q "16 passed, 0 failed" "$scratch/built-summary.md" &&
        [ "$(head -c 2 "$scratch/pictures/submenu.bmp")" = BM ] &&
        [ "$(head -c 2 "$scratch/pictures/room-document.bmp")" = BM ] &&
        [ -d "$editor/plugins/tamrel_templates" ] && [ ! -e "$editor/plugins/EditorCheckAgent" ] &&
        nothing_left || {
        echo "  status $status"
        sed 's/^/    /' "$work/built.log"
        return 1
    }
}

# Fails with status 1 and the line given, and passes what the break leaves alone.
#   fails_broken NAME FROM_HEX TO_HEX FAILURE STILL_OK
fails_broken() {
    local name=$1 editor="$scratch/$1" status=0
    make_editor "$editor" "$bin/TamrelTemplates.dll"
    broken_copy "$editor/plugins/TamrelTemplates/TamrelTemplates.dll" "$2" "$3" || return 1
    editor_check "$name" "$editor" || status=$?
    [ "$status" = 1 ] && shows "$name" "$4" && shows "$name" "$5" && nothing_left || {
        echo "  status $status"
        return 1
    }
}

fails_unloadable() {
    local editor="$scratch/unloadable" status=0
    make_editor "$editor" "$bin/TamrelTemplates.dll"
    broken_copy "$editor/plugins/TamrelTemplates/TamrelTemplates.dll" \
        "$(bytes_hex isUnicode)00" "$(bytes_hex isUnicodX)00" || return 1
    editor_check unloadable "$editor" || status=$?
    [ "$status" = 1 ] &&
        shows unloadable "FAILED: the plug-in loaded, with no load-failure box: answered No to \"Plug-in failure\"" &&
        shows unloadable "missing export isUnicode" &&
        [ -f "$editor/plugins/TamrelTemplates/TamrelTemplates.dll" ] && nothing_left || {
        echo "  status $status; the DLL is $( [ -f "$editor/plugins/TamrelTemplates/TamrelTemplates.dll" ] && echo there || echo gone)"
        return 1
    }
}

fails_an_editor_that_never_comes_up() {
    local editor="$scratch/stalled" status=0
    make_editor "$editor" "$bin/TamrelTemplates.dll"
    cp "$bin/stalled_editor.exe" "$editor/notepad++.exe"
    editor_check stalled "$editor" --timeout 5 --pictures "$(windows "$scratch/stalled-pictures")" || status=$?
    [ "$status" = 1 ] &&
        shows stalled "FAILED: the editor came up: within 5 s: its main window showed, the check's agent did not load, boxes \"Stalled editor\": \"Still starting.\" [OK]" &&
        [ -f "$scratch/stalled-pictures/not-up.bmp" ] && nothing_left || {
        echo "  status $status"
        return 1
    }
}

# Refused with status 2 and the message given.
#   refused NAME MESSAGE ARGUMENTS...
refused() {
    local name=$1 message=$2 status=0
    shift 2
    bash "$root/scripts/wine-run.sh" "$arch" "$bin/editor_check.exe" "$@" >"$work/$name.log" 2>&1 || status=$?
    [ "$status" = 2 ] && shows "$name" "$message" || {
        echo "  status $status"
        return 1
    }
}

other_machine() {
    local folder="$scratch/other-machine" from to
    mkdir -p "$folder"
    # The PE machine field of the stand-in, set to another architecture's.
    case "$arch" in
        x86) from=4c01 to=6486 ;;
        x64) from=6486 to=4c01 ;;
        arm64) from=64aa to=6486 ;;
    esac
    perl -e '
        my ($in, $out, $from, $to) = @ARGV;
        open(my $fh, "<:raw", $in) or die; local $/; my $bytes = <$fh>; close $fh;
        my $pe = unpack("V", substr($bytes, 60, 4));
        die "not the machine expected\n" unless substr($bytes, $pe + 4, 2) eq pack("H*", $from);
        substr($bytes, $pe + 4, 2) = pack("H*", $to);
        open($fh, ">:raw", $out) or die; print $fh $bytes; close $fh;
    ' "$bin/sandbox.exe" "$folder/notepad++.exe" "$from" "$to" &&
        refused other-machine "this check for $arch: run the editor check of the editor's architecture" \
            "$(windows "$folder")"
}

check "the check passes the plug-in as built, in the stand-in editor" passes_the_plugin_as_built
check "the check fails a copy whose Room opens nothing" fails_broken room-opens-nothing \
    "$(bytes_hex 'tamrel_templates\room.c')" "$(bytes_hex 'tamrel_templates\roon.c')" \
    "FAILED: Room opens one new document holding room.c as read in text mode: it showed \"Tamrel Templates\": \"Can not read template! \" [OK]" \
    "ok: Object opens one new document holding object.c"
check "the check fails a copy with an item renamed" fails_broken item-renamed \
    "$(utf16_hex Armour)0000" "$(utf16_hex Armor)00000000" \
    "FAILED: Plugins > Tamrel Templates holds exactly Room, Object, Armour, Weapon, NPC, About, in order: it holds Room, Object, Armor, Weapon, NPC, About" \
    "FAILED: each template command opens its template: not run: the submenu is not as expected"
check "the check fails a copy the editor cannot load, answering its box No" fails_unloadable
check "the check fails an editor that does not come up in time, and leaves nothing running" \
    fails_an_editor_that_never_comes_up
check "no editor folder given gets status 2" refused no-folder "no editor folder given"
check "a missing folder gets status 2" refused missing "there is no editor folder" "$(windows "$scratch/nowhere")"
mkdir -p "$scratch/empty"
check "a folder without notepad++.exe gets status 2" refused empty "holds no notepad++.exe" "$(windows "$scratch/empty")"
check "an editor of another architecture gets status 2, named" other_machine
finish_checks
