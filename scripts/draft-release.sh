#!/usr/bin/env bash
# Makes the draft GitHub release of a tag from the folder that scripts/release.sh wrote, with
# the GitHub command line (gh): every file of the release attached, its notes as the text.
# A draft is seen by the maintainers alone until one of them publishes it. The release
# workflow runs it; it refuses a folder that does not hold exactly the release's files.
source "$(dirname "${BASH_SOURCE[0]}")/lib/command.sh"

usage() {
    cat <<'EOF'
Usage: bash scripts/draft-release.sh TAG FOLDER

Makes the draft release of TAG on GitHub from FOLDER, which scripts/release.sh wrote: the
zips, the plug-in list entries and the checksums attached, RELEASE-NOTES.md as its text.
Needs the GitHub command line (gh), signed in or with GH_TOKEN set, and a tag pushed to the
repository. Refuses a FOLDER that does not hold exactly the release's files.

Options:
  -h, --help   show this help and exit

Example:
  bash scripts/draft-release.sh v1.0.0 dist/release
EOF
}

case "${1:-}" in
    -h | --help) show_usage ;;
    -*) refuse_arguments "unknown option '$1'; the only option is --help" ;;
esac
[ $# -eq 2 ] || refuse_arguments "give the tag and the release folder"
tag=$1
folder=$2
source "$lib/foundation.sh"
source "$lib/release-checks.sh"

[[ "$tag" =~ ^v[0-9]+(\.[0-9]+){0,3}$ ]] ||
    fail "reading the tag '$tag'" "" "give the release's tag, v plus its version, as v1.0.0"
version=${tag#v}
[ -d "$folder" ] || fail "finding the release folder $folder" "" "run bash scripts/release.sh $tag first"
expected=$(release_file_names "$version" | sort)
found=$(cd "$folder" && find . -mindepth 1 -maxdepth 1 -printf '%f\n' | sort)
[ "$found" = "$expected" ] ||
    fail "checking $folder: it does not hold exactly the files of release $version (missing: $(comm -23 <(echo "$expected") <(echo "$found") | tr '\n' ' ')extra: $(comm -13 <(echo "$expected") <(echo "$found") | tr '\n' ' '))" "" \
        "make it anew with bash scripts/release.sh $tag"
command -v gh >/dev/null ||
    fail "finding the GitHub command line (gh)" "" "install gh (GitHub's runners have it), sign in (gh auth login) or set GH_TOKEN, then run again"

mapfile -t assets < <(release_file_names "$version" | grep -vx RELEASE-NOTES.md | sed "s#^#$folder/#")
gh release create "$tag" "${assets[@]}" --draft --verify-tag \
    --title "Tamrel Templates $version" --notes-file "$folder/RELEASE-NOTES.md" ||
    fail "making the draft release of $tag with gh" "" \
        "gh's message above says why; a draft of that tag may exist already (gh release list): delete it, then run again"
echo "$script_name: the draft release of $tag is made; review it on GitHub and publish it"
