#!/usr/bin/env bash
# Every relative link and #anchor in the project's Markdown files resolves: a linked file or
# image exists, and a linked heading exists in its file (GitHub's anchors). The checker is
# remark with remark-validate-links, from npm, pinned with every dependency's sha512 by
# package-lock.json beside this file and fetched by scripts/setup.sh; it works offline and
# leaves web addresses alone. First it must find the faults in a small broken pair of files,
# so that a checker that quietly checks nothing cannot pass.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
source "$root/scripts/lib/common.sh"

checker="$TAMREL_CACHE/link-check/node_modules"
[ -x "$checker/.bin/remark" ] || {
    echo "the link checker is missing from $checker: run bash scripts/setup.sh, which fetches it"
    give_up
}

# remark's report of broken links in the files named, from the folder FROM; false when any.
#   links FROM FILE...
links() {
    local from=$1
    shift
    (cd "$from" && "$checker/.bin/remark" --no-config --no-ignore --no-color --quiet --frail --no-stdout \
        --use "$checker/remark-validate-links/index.js=repository:false" "$@" 2>&1)
}

finds_the_broken_links() {
    local pair="$work/broken" report
    mkdir -p "$pair/docs"
    printf '# Top\n\n## A part\n\n%s\n' "[file](docs/b.md) [part](docs/b.md#the-b-part) [here](#a-part)" \
        "[gone](docs/missing.md) [no part](docs/b.md#no-such-part) [no here](#nowhere) ![gone](none.png)" \
        >"$pair/a.md"
    printf '# B\n\n## The B part\n' >"$pair/docs/b.md"
    report=$(links "$pair" a.md docs/b.md) && return 1
    [ "$(grep -c 'remark-validate-links:' <<<"$report")" = 4 ] &&
        grep -q 'docs/missing.md' <<<"$report" && grep -q '#no-such-part' <<<"$report" &&
        grep -q '#nowhere' <<<"$report" && grep -q 'none.png' <<<"$report" || {
        echo "$report"
        return 1
    }
}

project_links_resolve() {
    local files
    mapfile -t files < <(cd "$root" && { git ls-files --cached --others --exclude-standard '*.md' 2>/dev/null || find . -name '*.md' -not -path './build/*'; })
    [ ${#files[@]} -gt 0 ] || return 1
    links "$root" "${files[@]}" || return 1
    echo "links: every relative link and anchor resolves in ${files[*]}"
}

check "the checker finds a missing file, image, heading and heading in another file" finds_the_broken_links
check "the project's Markdown links and anchors resolve" project_links_resolve
finish_checks
