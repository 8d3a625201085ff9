#!/usr/bin/env bash
# The editor check, run here under Wine as a Windows job runs it, against the sandbox host
# standing in for the editor: copied as notepad++.exe into an editor's folder with the
# plug-in and the templates installed, it loads plug-ins, builds the Plugins menu (ticks
# included) and answers the editor's messages as the editor does, and the plug-in's boxes
# are the real ones. The check must pass the plug-in as built, with pictures that show what
# they name, and fail copies of it broken on purpose, each on its own lines: by a byte change
# (Room opening nothing, whose blank document picture fails too, an item renamed, the failure text without its line feed, an export
# renamed so that the editor cannot load it, whose box, filled a second after it shows, the
# check reads whole and answers No) or wrapped by broken_plugin.dll (two buttons, an owner
# window, ticked items, a reader that keeps CR LF).
# The user's templates are back byte for byte after a pass, a fail and a run killed in the
# middle. Bad arguments and folders get status 2; an editor that never comes up fails within
# the time limit, with what the check saw, one that crashes is reported as ended, and nothing
# is left running. The cases come in groups that CTest runs side by side, one test each.
#   check_editor_check.sh ARCH BIN GROUP   BIN: the tree's programs; GROUP: as_built,
#                                          changed_bytes, wrapped_boxes, wrapped_items_and_reader
#                                          or other_editors
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
source "$root/tests/support/wine_checks.sh"
bin=$2
group=$3

# The check's lines, named here once: the items in their order, each template command with its
# file, and the lines that name them.
items="Room, Object, Armour, Weapon, NPC, About"
holds_the_items="Plugins > Tamrel Templates holds exactly $items, in order"
items_plain="Plugins > Tamrel Templates and its six items are plain: none ticked, greyed or disabled, none with a shortcut"
about_box='About shows one box, "About Tamrel Templates", of two lines, with one OK and no owner'
failure_box='"Tamrel Templates": "Can not read template!\n" [OK], no owner'
#   opens ITEM FILE             the line of a template command with the user's template
#   opens_own ITEM FILE         the line of a template command with the check's own
#   without_templates ITEM      the line of a template command with no templates at all
opens() {
    printf '%s\n' "$1 opens one new document holding $2 as read in text mode"
}
opens_own() {
    printf '%s\n' "$1 opens one new document holding the check's own $2"
}
without_templates() {
    printf '%s\n' "with no plugins\tamrel_templates, $1 shows \"Can not read template!\n\" and opens no document"
}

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

# The plug-in as built, wrapped by broken_plugin.dll to break in the way named, installed in
# the editor's folder.
#   wrapped_copy FOLDER BREAKAGE
wrapped_copy() {
    local plugin="$1/plugins/TamrelTemplates"
    cp "$bin/TamrelTemplates.dll" "$plugin/TamrelTemplates.inner.dll" &&
        cp "$bin/broken_plugin.dll" "$plugin/TamrelTemplates.dll" &&
        echo "$2" >"$plugin/broken.txt"
}

# The user's templates are there as they were installed, byte for byte, and nothing of the
# check's is left beside them.
templates_as_installed() {
    diff -r "$root/examples/tamrel_templates" "$1/plugins/tamrel_templates" &&
        [ "$(ls "$1/plugins")" = "$(printf '%s\n' TamrelTemplates tamrel_templates)" ] || {
        echo "  the templates or plugins folder of $1 are not as installed:"
        ls -la "$1/plugins" "$1/plugins"/* | sed 's/^/    /'
        return 1
    }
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

# A PNG file that decodes whole.
whole_png() {
    pngcheck -q "$1" >/dev/null || {
        echo "  $1 is no whole PNG file: $(pngcheck "$1" 2>&1)"
        return 1
    }
}

passes_the_plugin_as_built() {
    local editor="$scratch/built" status=0
    make_editor "$editor" "$bin/TamrelTemplates.dll"
    mkdir -p "$scratch/pictures"
    editor_check built "$editor" --pictures "$(windows "$scratch/pictures")" || status=$?
    [ "$status" = 0 ] && shows built "24 passed, 0 failed" &&
        shows built "ok: $holds_the_items" && shows built "ok: $items_plain" &&
        shows built "ok: $(opens Room room.c) (937 bytes)" &&
        shows built "ok: $(opens_own NPC npc.c) (over 64 KiB of CR LF lines, many across 2048-byte blocks) as read in text mode (" &&
        shows built "ok: Room, with the second view current, fills a new document of the second view" &&
        shows built "ok: $(without_templates NPC) ($failure_box)" &&
        shows built "ok: $about_box" &&
        shows built "ok: the picture of the document Room filled shows its text (the editor with the text drawn: " &&
        shows built "ok: the picture of the open submenu shows its items (the open submenu with its items: " &&
        grep -q "24 passed, 0 failed" "$scratch/built-summary.md" &&
        whole_png "$scratch/pictures/submenu.png" && whole_png "$scratch/pictures/room-document.png" &&
        templates_as_installed "$editor" && nothing_left || {
        echo "  status $status"
        sed 's/^/    /' "$work/built.log"
        return 1
    }
}

# Runs the check on the editor made in scratch/NAME, with pictures when asked: it must end
# with status 1, print each line given, fail exactly COUNT checks, and leave the user's
# templates as installed.
#   fails_as NAME [--pictures] COUNT LINE...
fails_as() {
    local name=$1 editor="$scratch/$1" status=0 line options=()
    shift
    if [ "$1" = --pictures ]; then
        mkdir -p "$scratch/$name-pictures"
        options=(--pictures "$(windows "$scratch/$name-pictures")")
        shift
    fi
    local count=$1
    shift
    editor_check "$name" "$editor" "${options[@]}" || status=$?
    [ "$status" = 1 ] || {
        echo "  status $status"
        sed 's/^/    /' "$work/$name.log"
        return 1
    }
    for line in "$@"; do
        shows "$name" "$line" || return 1
    done
    [ "$(grep -c '^FAILED: ' "$work/$name.log")" = "$count" ] || {
        echo "  not $count checks failed:"
        grep '^FAILED: ' "$work/$name.log" | sed 's/^/    /'
        return 1
    }
    templates_as_installed "$editor" && nothing_left
}

# A copy with the bytes FROM changed to TO (as long).
#   fails_broken NAME FROM_HEX TO_HEX [--pictures] COUNT LINE...
fails_broken() {
    local name=$1
    make_editor "$scratch/$name" "$bin/TamrelTemplates.dll"
    broken_copy "$scratch/$name/plugins/TamrelTemplates/TamrelTemplates.dll" "$2" "$3" || return 1
    shift 3
    fails_as "$name" "$@"
}

# A copy wrapped by broken_plugin.dll.
#   fails_wrapped BREAKAGE COUNT LINE...
fails_wrapped() {
    local name=$1
    make_editor "$scratch/$name" "$bin/TamrelTemplates.dll"
    wrapped_copy "$scratch/$name" "$name" || return 1
    shift
    fails_as "$name" "$@"
}

# Waits up to 20 s for no process of the editor's folder to be left.
nothing_left_soon() {
    local waited
    for ((waited = 0; waited < 100; waited++)); do
        nothing_left >/dev/null && return 0
        sleep 0.2
    done
    nothing_left
}

# A run killed while the check's own templates stand in for the user's: the next run puts
# the user's back and passes.
mends_an_interrupted_run() {
    local editor="$scratch/interrupted" status=0 waited
    local marker="$editor/plugins/tamrel_templates/editor-check-templates.txt"
    make_editor "$editor" "$bin/TamrelTemplates.dll"
    # In a subshell whose messages are dropped: the shell would report the kill.
    (editor_check interrupted "$editor") 2>/dev/null &
    local check=$!
    # Until its templates are in place, or it has ended without them: a check that stops
    # early (a menu not as expected, say) is reported at once, with its own lines.
    for ((waited = 0; waited < 1500; waited++)); do
        [ ! -f "$marker" ] && kill -0 "$check" 2>/dev/null || break
        sleep 0.2
    done
    pkill -KILL -f "editor_check\.exe.*$(basename "$scratch").interrupted"
    wait "$check"
    [ -f "$marker" ] && [ -d "$editor/plugins/tamrel_templates.away-for-the-editor-check" ] || {
        echo "  the check ended, or was killed, before its templates stood in place of the user's:"
        sed 's/^/    /' "$work/interrupted.log"
        return 1
    }
    nothing_left_soon || return 1
    editor_check interrupted-again "$editor" || status=$?
    [ "$status" = 0 ] &&
        shows interrupted-again "note: an interrupted check had left the templates aside: its own are removed, and plugins\tamrel_templates is back" &&
        shows interrupted-again "ok: $(opens Room room.c) (937 bytes)" &&
        templates_as_installed "$editor" && nothing_left || {
        echo "  status $status"
        sed 's/^/    /' "$work/interrupted-again.log"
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
        shows unloadable "The plug-in could not be loaded: " &&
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
        shows stalled "FAILED: the editor came up: within 5 s: its main window showed, the check's agent did not load, boxes \"Stalled editor\": \"Still starting.\" [OK], owned by a \"Notepad++\" window" &&
        whole_png "$scratch/stalled-pictures/not-up.png" && nothing_left || {
        echo "  status $status"
        return 1
    }
}

# An editor that ends at start-up is reported as ended, with its status, not as a screen
# with nothing to see.
fails_an_editor_that_ends() {
    local editor="$scratch/ended" status=0
    make_editor "$editor" "$bin/TamrelTemplates.dll"
    cp "$bin/ended_editor.exe" "$editor/notepad++.exe"
    editor_check ended "$editor" --pictures "$(windows "$scratch/ended-pictures")" || status=$?
    [ "$status" = 1 ] &&
        shows ended "FAILED: the editor came up: the editor ended with status 3221225477" &&
        shows ended "note: no picture of the editor: it had ended, with status 3221225477" &&
        ! grep -q "one colour" "$work/ended.log" && templates_as_installed "$editor" &&
        nothing_left || {
        echo "  status $status"
        sed 's/^/    /' "$work/ended.log"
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

as_built() {
    check "the check passes the plug-in as built, in the stand-in editor" passes_the_plugin_as_built
    check "a run killed in the middle leaves the user's templates aside, and the next run puts them back" \
        mends_an_interrupted_run
}

changed_bytes() {
    # Its document picture shows the empty "new 1": a blank text area fails the picture too.
    check "the check fails a copy whose Room opens nothing, and its blank document picture" \
        fails_broken room-opens-nothing \
        "$(bytes_hex 'tamrel_templates\room.c')" "$(bytes_hex 'tamrel_templates\roon.c')" --pictures 4 \
        "FAILED: $(opens Room room.c): it showed $failure_box" \
        'FAILED: the picture of the document Room filled shows its text: the text area is blank: the current document holds no text: ' \
        'ok: the picture of the open submenu shows its items' \
        "ok: $(opens Object object.c)"
    check "the check fails a copy with an item renamed" fails_broken item-renamed \
        "$(utf16_hex Armour)0000" "$(utf16_hex Armor)00000000" 6 \
        "FAILED: $holds_the_items: it holds Room, Object, Armor, Weapon, NPC, About" \
        "FAILED: each template command opens its template: not run: the submenu is not as expected"
    check "the check fails a copy whose failure text lacks its line feed" fails_broken no-line-feed \
        "$(utf16_hex 'template!')0a00" "$(utf16_hex 'template!')0000" 5 \
        "FAILED: $(without_templates Room): its text is not \"Can not read template!\" and a line feed: \"Tamrel Templates\": \"Can not read template!\" [OK], no owner" \
        "ok: $about_box"
    check "the check fails a copy the editor cannot load, answering its box No" fails_unloadable
}

wrapped_boxes() {
    check "the check fails a copy whose boxes have OK and Cancel" fails_wrapped two-buttons 6 \
        "FAILED: $about_box: it has not one OK button alone: \"About Tamrel Templates\": \"" \
        "FAILED: $(without_templates NPC): it has not one OK button alone: \"Tamrel Templates\": \"Can not read template!\\n\" [OK, Cancel], no owner" \
        "ok: $(opens_own NPC npc.c)"
    check "the check fails a copy whose boxes have an owner" fails_wrapped owner 6 \
        "FAILED: $(without_templates Room): it has an owner window: \"Tamrel Templates\": \"Can not read template!\\n\" [OK], owned by a \"Notepad++\" window" \
        "FAILED: $about_box: it has an owner window: "
}

wrapped_items_and_reader() {
    check "the check fails a copy whose items are ticked" fails_wrapped ticked 1 \
        "FAILED: $items_plain: Room is ticked; Object is ticked; Armour is ticked; Weapon is ticked; NPC is ticked; About is ticked" \
        "ok: $holds_the_items"
    check "the check fails a copy whose reader keeps CR LF, on the check's own templates" \
        fails_wrapped keeps-crlf 3 \
        "FAILED: $(opens_own Room room.c) (CR LF and CR CR LF) as read in text mode: the document holds 51 bytes, not the 48 expected; from byte 17 it holds \"itor check\\r\\nline two\\r\\r\\nlast li\" where \"itor check\\nline two\\r\\nlast line\" was expected" \
        "FAILED: $(opens_own Armour armour.c) (0x1A in the middle)" \
        "FAILED: $(opens_own NPC npc.c)" \
        "ok: $(opens Room room.c) (937 bytes)" \
        "ok: $(opens_own Object object.c)"
}

other_editors() {
    check "the check fails an editor that does not come up in time, and leaves nothing running" \
        fails_an_editor_that_never_comes_up
    check "the check reports an editor that crashed at start-up as ended, with its status" \
        fails_an_editor_that_ends
    check "no editor folder given gets status 2" refused no-folder "no editor folder given"
    check "a missing folder gets status 2" refused missing "there is no editor folder" "$(windows "$scratch/nowhere")"
    mkdir -p "$scratch/empty"
    check "a folder without notepad++.exe gets status 2" refused empty "holds no notepad++.exe" "$(windows "$scratch/empty")"
    check "an editor of another architecture gets status 2, named" other_machine
}

case "$group" in
    as_built | changed_bytes | wrapped_boxes | wrapped_items_and_reader | other_editors) "$group" ;;
    *)
        echo "no group of checks named '$group'"
        give_up
        ;;
esac
finish_checks
