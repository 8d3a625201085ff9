#!/usr/bin/env bash
# The release command, scripts/release.sh, in a scratch repository made from this tree with
# a CHANGELOG of its own: given a tag equal to the version, a dated section and the
# repository's address, it writes exactly the release's files, whose list entries name the
# tag's download addresses and whose DLLs, entries and notes carry no placeholder address.
# Each refusal stops it before anything is built, with its message: another tag, a section
# that is missing or not dated, a placeholder address, uncommitted changes, a tag on another
# commit, and a timestamp address that answers 200 with a web page. Then the draft command,
# scripts/draft-release.sh, with a stand-in for GitHub's command line that records its call.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
source "$root/tests/release/plugin_list.sh"
source "$root/tests/release/timestamp_authority.sh"
source "$root/scripts/lib/arguments.sh"
source "$root/scripts/lib/release-checks.sh"
trap 'stop_timestamp_authority; rm -rf "$work"' EXIT

version=$(project_version)
tag="v$version"
repository="https://github.com/tamrel/tamrel-templates"
repo="$work/repository"
git_in_repo() {
    git -C "$repo" -c user.name=Maintainer -c user.email=maintainer@localhost "$@"
}

# The CHANGELOG of the scratch repository: an empty "Unreleased" (or one holding the items
# given), VERSION's section as given, an older one after it.
#   changelog HEADING [UNRELEASED_ITEM...]
changelog() {
    local heading=$1
    shift
    printf '%s\n' "# Changelog" "" "## Unreleased" "" "$@" "$heading" "" "### Added" "" \
        "- The first templates." "" "## 0.1.0 - 2020-01-01" "" "- Older things." \
        >"$repo/CHANGELOG.md"
    git_in_repo commit -q -am "CHANGELOG: $heading"
}

mkdir -p "$repo"
tar -C "$root" --exclude=./build --exclude=./dist --exclude=./.git \
    --exclude=./.devcontainer/.machine-settings -cf - . | tar -C "$repo" -xf -
git_in_repo init -q && git_in_repo add -A && git_in_repo commit -q -m "The tree" || give_up
start_timestamp_authority || give_up

# Runs the release command with the signing settings in signing (none but these), its
# output in work/OUT.log and its build in work/OUT-build.
#   release OUT [ARGUMENTS...]
signing=()
release() {
    local out=$1
    shift
    env -u TAMREL_SIGN_CERT -u TAMREL_SIGN_KEY -u TAMREL_SIGN_PKCS12 -u TAMREL_SIGN_PKCS12_BASE64 \
        -u TAMREL_SIGN_PASSWORD -u TAMREL_SIGN_PKCS11_MODULE -u TAMREL_SIGN_TIMESTAMP_URLS \
        "${signing[@]}" bash "$repo/scripts/release.sh" "$@" --out "$work/$out" \
        --build-dir "$work/$out-build" >"$work/$out.log" 2>&1
}

changelog "## $version - 2026-12-01"
release made "$tag" --repository "$repository/" --attested || {
    cat "$work/made.log"
    give_up
}
made="$work/made"

exactly_the_release_files() {
    [ "$(ls -A "$made" | sort)" = "$(release_file_names "$version" | sort)" ] || {
        ls -A "$made"
        return 1
    }
}

entries_name_the_tag_downloads() {
    local arch
    for arch in "${tamrel_architectures[@]}"; do
        list_entry_names_its_zip "$made" "$version" "$arch" "$repository/releases/download/$tag" &&
            [ "$(jq -r .homepage "$made/TamrelTemplates-$version-$arch.json")" = "$repository" ] || {
            cat "$made/TamrelTemplates-$version-$arch.json"
            return 1
        }
    done
    (cd "$made" && sha256sum --quiet -c SHA256SUMS)
}

dll_sums_match_the_zips() {
    local arch
    mkdir -p "$work/dlls"
    for arch in "${tamrel_architectures[@]}"; do
        unzip -q "$made/TamrelTemplates-$version-$arch.zip" -d "$work/dlls/TamrelTemplates-$version-$arch"
    done
    [ "$(wc -l <"$made/DLL-SHA256SUMS")" = 3 ] && (cd "$work/dlls" && sha256sum --quiet -c "$made/DLL-SHA256SUMS")
}

# A UTF-16 string, as the DLL holds the About text, as a grep pattern of its bytes.
utf16() {
    printf '%s' "$1" | sed 's/./&\\x00/g'
}

# The DLLs show the repository's addresses in About and no placeholder anywhere; so do the
# entries and notes.
no_placeholder_left() {
    local dll placeholders='example\.(org|com|net)|\.invalid|localhost'
    for dll in "$work"/dlls/*/TamrelTemplates.dll; do
        grep -qaP "$(utf16 "$repository/security/advisories/new>")" "$dll" &&
            grep -qaP "$(utf16 "$repository")\\x00\\x00" "$dll" || {
            echo "  $dll: About does not show the repository's addresses"
            return 1
        }
        ! grep -qaP "$(utf16 example)|$(utf16 .invalid)|$(utf16 localhost)" "$dll" &&
            ! grep -qaE "$placeholders" "$dll" || {
            echo "  $dll holds a placeholder address"
            return 1
        }
    done
    ! grep -qE "$placeholders" "$made"/*.json "$made/RELEASE-NOTES.md"
}

notes_from_the_changelog() {
    local notes="$made/RELEASE-NOTES.md"
    [ "$(head -n 1 "$notes")" = "Tamrel Templates $version, released on 2026-12-01." ] &&
        grep -qx -- "- The first templates." "$notes" && ! grep -q "Older things\|Unreleased" "$notes" &&
        grep -q "not signed" "$notes" &&
        grep -qF "gh attestation verify FILE --repo tamrel/tamrel-templates" "$notes" || {
        cat "$notes"
        return 1
    }
}

# Refused with status 1 and the phrase, before anything was built or written.
#   refused PHRASE TAG [ARGUMENTS...]
refused() {
    local phrase=$1 out="refused-$RANDOM" status=0
    shift
    release "$out" "$@" || status=$?
    [ "$status" = 1 ] && grep -q "FAILED: .*$phrase" "$work/$out.log" &&
        [ ! -e "$work/$out" ] && [ ! -e "$work/$out-build" ] || {
        echo "  status $status; it printed:"
        sed 's/^/    /' "$work/$out.log"
        return 1
    }
}

# Refused with the CHANGELOG's VERSION section headed as given, and "Unreleased" holding the
# items given.
#   refused_with_changelog HEADING PHRASE [UNRELEASED_ITEM...]
refused_with_changelog() {
    local heading=$1 phrase=$2
    shift 2
    changelog "$heading" "$@"
    refused "$phrase" "$tag" --repository "$repository"
}

# A real web address set in CMakeLists.txt, the contact left as the placeholder.
refused_with_the_contact_alone_a_placeholder() {
    sed -i "s#^set(TAMREL_HOMEPAGE \"[^\"]*\"#set(TAMREL_HOMEPAGE \"$repository\"#" "$repo/CMakeLists.txt"
    git_in_repo commit -q -am "A real web address"
    refused "the contact 'maintainers@tamrel-templates.example.org', a placeholder" "$tag"
    local status=$?
    git_in_repo revert -q --no-edit HEAD
    return "$status"
}

refused_with_uncommitted_change() {
    echo "a draft" >"$repo/notes.txt"
    refused "changes that are not committed (?? notes.txt)" "$tag" --repository "$repository"
    local status=$?
    rm "$repo/notes.txt"
    return "$status"
}

refused_with_the_tag_elsewhere() {
    git_in_repo tag "$tag" HEAD~1
    refused "the tag names commit .*, not the commit checked out" "$tag" --repository "$repository"
    local status=$?
    git_in_repo tag -d "$tag" >/dev/null
    return "$status"
}

refused_with_a_web_page_for_timestamps() {
    openssl req -x509 -new -newkey rsa:2048 -nodes -keyout "$work/signer.key" -out "$work/signer.pem" \
        -days 2 -subj "/CN=Tamrel Templates throwaway signer" \
        -addext extendedKeyUsage=codeSigning >"$work/signer.log" 2>&1 || return 1
    signing=(TAMREL_SIGN_CERT="$work/signer.pem" TAMREL_SIGN_KEY="$work/signer.key"
             TAMREL_SIGN_TIMESTAMP_URLS="$tsa_web_page_url")
    refused "none answered: $tsa_web_page_url: an answer that is not an RFC 3161 timestamp reply" \
        "$tag" --repository "$repository"
    local status=$?
    signing=()
    return "$status"
}

# The draft command with a stand-in gh that records its arguments, a line each.
drafts_with_every_file() {
    mkdir -p "$work/bin"
    printf '#!/bin/sh\nprintf "%%s\\n" "$@" >"%s"\n' "$work/gh-call" >"$work/bin/gh"
    chmod +x "$work/bin/gh"
    (cd "$work" && PATH="$work/bin:$PATH" bash "$repo/scripts/draft-release.sh" "$tag" made) \
        >"$work/draft.log" 2>&1 || {
        cat "$work/draft.log"
        return 1
    }
    local expected
    expected=$(printf '%s\n' release create "$tag" \
        $(release_file_names "$version" | grep -vx RELEASE-NOTES.md | sed 's#^#made/#') \
        --draft --verify-tag --title "Tamrel Templates $version" --notes-file made/RELEASE-NOTES.md)
    [ "$(cat "$work/gh-call")" = "$expected" ] || {
        diff <(echo "$expected") "$work/gh-call"
        return 1
    }
}

draft_refuses_a_folder_without_every_file() {
    mv "$made/DLL-SHA256SUMS" "$work/"
    local status=0
    (cd "$work" && PATH="$work/bin:$PATH" bash "$repo/scripts/draft-release.sh" "$tag" made) \
        >"$work/draft-refused.log" 2>&1 || status=$?
    mv "$work/DLL-SHA256SUMS" "$made/"
    [ "$status" = 1 ] && grep -q "missing: DLL-SHA256SUMS" "$work/draft-refused.log" || {
        cat "$work/draft-refused.log"
        return 1
    }
}

check "the release holds exactly its files" exactly_the_release_files
check "its list entries name the tag's download addresses, and SHA256SUMS the zips" \
    entries_name_the_tag_downloads
check "DLL-SHA256SUMS names the DLL in each zip" dll_sums_match_the_zips
check "no placeholder address is left in the DLLs, entries or notes" no_placeholder_left
check "the notes are CHANGELOG's section and say how to check the files" notes_from_the_changelog
check "a tag other than v plus the version is refused" refused "is not v plus the project's version" \
    v9.9.9 --repository "$repository"
check "a tag without its v is refused" refused "is not v plus the project's version" \
    "$version" --repository "$repository"
check "a release without the repository, from the placeholder addresses, is refused" \
    refused "the web address 'https://tamrel-templates.example.org', a placeholder" "$tag"
check "a repository on a reserved host is refused" \
    refused "a placeholder that reaches nobody" "$tag" --repository https://git.example.com/tamrel/templates
check "a repository on this machine is refused" \
    refused "a placeholder that reaches nobody" "$tag" --repository https://localhost/tamrel/templates
check "a repository on an .invalid host is refused" \
    refused "a placeholder that reaches nobody" "$tag" --repository https://code.invalid/tamrel/templates
check "a release whose contact alone is a placeholder is refused" \
    refused_with_the_contact_alone_a_placeholder
check "uncommitted changes are refused" refused_with_uncommitted_change
check "a tag on another commit is refused" refused_with_the_tag_elsewhere
check "a timestamp address answering 200 with a web page is refused" refused_with_a_web_page_for_timestamps
check "a CHANGELOG section that is not released yet is refused" \
    refused_with_changelog "## $version - not released yet" "reading the date of $version in CHANGELOG.md"
check "a CHANGELOG section without a date is refused" \
    refused_with_changelog "## $version" "reading the date of $version in CHANGELOG.md"
check "a CHANGELOG with items under Unreleased is refused, saying to move them" \
    refused_with_changelog "## $version - 2026-12-01" \
    "CHANGELOG.md lists changes under Unreleased (- A change not yet in a version" \
    "### Fixed" "" "- A change not yet in a version." ""
check "a CHANGELOG without the version's section is refused" \
    refused_with_changelog "## 0.9.0 - 2026-11-01" "finding the section of $version in CHANGELOG.md"
check "the draft release attaches every file, with the notes as its text" drafts_with_every_file
check "the draft command refuses a folder without every file" draft_refuses_a_folder_without_every_file
finish_checks
