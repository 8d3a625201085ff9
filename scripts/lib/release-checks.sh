# What a published release must hold and what it refuses, for scripts/release.sh and
# scripts/draft-release.sh. Source after foundation.sh, with root set to the working tree.

# Every file a release of VERSION publishes, one name a line.
#   release_file_names VERSION
release_file_names() {
    local version=$1 arch
    for arch in "${tamrel_architectures[@]}"; do
        echo "TamrelTemplates-$version-$arch.zip"
        echo "TamrelTemplates-$version-$arch.json"
    done
    printf '%s\n' "TamrelTemplates-examples-$version.zip" SHA256SUMS DLL-SHA256SUMS RELEASE-NOTES.md
}

# The version in CMakeLists.txt's project() call, where the build takes it from.
project_version() {
    sed -n 's/^ *VERSION \([0-9][0-9.]*\)$/\1/p' "$root/CMakeLists.txt" | head -n 1
}

# The default that CMakeLists.txt gives a cache variable: set(NAME "VALUE" CACHE ...).
#   cmake_default NAME
cmake_default() {
    sed -n "s/^set($1 \"\\([^\"]*\\)\" CACHE.*/\\1/p" "$root/CMakeLists.txt" | head -n 1
}

refuse_uncommitted_changes() {
    git -C "$root" rev-parse --git-dir >/dev/null 2>&1 ||
        fail "releasing from $root: it is no git working tree" "" \
            "release from a clone of the repository, at the commit that the tag names"
    local changes
    changes=$(git -C "$root" status --porcelain | head -n 5)
    [ -z "$changes" ] ||
        fail "releasing from a working tree with changes that are not committed ($(tr '\n' ';' <<<"$changes" | sed 's/;$//; s/;/; /g'))" "" \
            "commit them, or stash them (git stash -u): a release is made from a commit, which its tag names"
}

# A tag that already exists must name the commit being released.
#   refuse_tag_elsewhere TAG
refuse_tag_elsewhere() {
    local tagged
    tagged=$(git -C "$root" rev-parse -q --verify "refs/tags/$1^{commit}" 2>/dev/null) || return 0
    [ "$tagged" = "$(git -C "$root" rev-parse HEAD)" ] ||
        fail "releasing $1: the tag names commit ${tagged:0:12}, not the commit checked out" "" \
            "check out the tag's commit (git checkout $1), or move the tag if it was set by mistake"
}

# CHANGELOG's heading of VERSION's section, "## 1.0.0 - 2026-12-13" or "## [1.0.0] - ...".
#   changelog_heading VERSION
changelog_heading() {
    grep -m 1 -E "^## \[?${1//./\\.}\]?( |$)" "$root/CHANGELOG.md"
}

# Prints the date of VERSION's section in CHANGELOG.md; stops the release when there is no
# such section or it has no date of a real day.
#   changelog_release_date VERSION
changelog_release_date() {
    local version=$1 heading date
    heading=$(changelog_heading "$version") ||
        fail "finding the section of $version in CHANGELOG.md" "" \
            "add '## $version - $(date -u +%F)' above the older versions, with what the release changes (the items under Unreleased)"
    date=$(sed -n -E 's/^## \[?[0-9.]+\]? - ([0-9]{4}-[0-9]{2}-[0-9]{2})$/\1/p' <<<"$heading")
    [ -n "$date" ] && [ "$(date -u -d "$date" +%F 2>/dev/null)" = "$date" ] ||
        fail "reading the date of $version in CHANGELOG.md: its heading is '$heading'" "" \
            "date the section with the release's day, as '## $version - $(date -u +%F)', and commit that"
    echo "$date"
}

# Stops the release while CHANGELOG's "Unreleased" part holds items: the notes are taken
# from the version's section alone, so those items would be missing from them.
refuse_unreleased_items() {
    local items
    items=$(awk '
        /^## / { inside = ($0 ~ /^## \[?Unreleased\]?$/); next }
        inside && /^[-*] / { print }
    ' "$root/CHANGELOG.md" | head -n 3)
    [ -z "$items" ] ||
        fail "releasing while CHANGELOG.md lists changes under Unreleased ($(head -n 1 <<<"$items" | cut -c 1-60)...)" "" \
            "move them into the section of the version being released, under its headings, and commit that: the release notes are that section alone"
}

# The text of VERSION's section in CHANGELOG.md, without its heading.
#   changelog_section VERSION
changelog_section() {
    local heading
    heading=$(changelog_heading "$1")
    awk -v heading="$heading" '
        $0 == heading { inside = 1; next }
        inside && /^## / { exit }
        inside { print }
    ' "$root/CHANGELOG.md" | sed -e '/./,$!d' | sed -e ':a' -e '/^\n*$/{$d;N;ba' -e '}'
}

# Prints a GitHub repository's address without a trailing slash or .git; stops the release
# for anything else.
#   github_repository URL
github_repository() {
    local url=${1%/}
    url=${url%.git}
    [[ "$url" =~ ^https://[A-Za-z0-9.-]+(:[0-9]+)?/[A-Za-z0-9_.-]+/[A-Za-z0-9_.-]+$ ]] ||
        fail "reading the repository '$1'" "" \
            "give the repository's address as https://github.com/OWNER/NAME (its releases are the download addresses)"
    echo "$url"
}

# The host of a web address, or the domain of an e-mail address, in lower case.
#   address_host ADDRESS
address_host() {
    local host=${1#*://}
    host=${host%%[/?#]*}
    host=${host##*@}
    host=${host%:*}
    echo "${host,,}"
}

# Stops the release when ADDRESS is a placeholder: a name reserved for examples or tests
# (RFC 2606 and 6761), or this machine.
#   refuse_placeholder WHAT ADDRESS
refuse_placeholder() {
    local what=$1 address=$2 host
    host=$(address_host "$address")
    case "$host" in
        "" | example.org | *.example.org | example.com | *.example.com | example.net | \
            *.example.net | example | *.example | *.invalid | invalid | *.test | test | \
            localhost | *.localhost | 127.* | 0.0.0.0 | "[::1]")
            fail "releasing with $what '$address', a placeholder that reaches nobody" "" \
                "give the repository (--repository https://github.com/OWNER/NAME), from which the release takes its addresses, or set the real ones in CMakeLists.txt"
            ;;
    esac
}

# The release notes: CHANGELOG's section, then how users check the files.
#   write_release_notes VERSION DATE REPOSITORY SIGNED ATTESTED
write_release_notes() {
    local version=$1 date=$2 repository=$3 signed=$4 attested=$5
    echo "Tamrel Templates $version, released on $date."
    echo
    changelog_section "$version"
    echo
    echo "## Checking the files"
    echo
    echo "- \`SHA256SUMS\` holds the SHA-256 of every zip (\`sha256sum -c SHA256SUMS\`; on Windows"
    echo "  \`certutil -hashfile FILE SHA256\`), and \`DLL-SHA256SUMS\` that of the DLL in each plug-in zip."
    if [ "$signed" = true ]; then
        echo "- The DLLs are signed: the DLL's *Properties* in Windows Explorer show a *Digital"
        echo "  Signatures* tab, whose *Details* say \"This digital signature is OK\"."
    else
        echo "- The DLLs of this release are not signed: check them by the SHA-256 sums above."
    fi
    if [ "$attested" = true ] && [ -n "$repository" ]; then
        echo "- Each zip and each DLL carries a signed statement of the workflow run that built it"
        echo "  (its build provenance): \`gh attestation verify FILE --repo ${repository#https://*/}\`."
    fi
}
