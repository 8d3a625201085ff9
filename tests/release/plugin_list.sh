# The editor's plug-in list entry of a release's zip, as the list's validator takes it: the
# folder and display names, the version, the zip's real SHA-256 as its id, the address the
# zip is downloaded from, and a description, author and homepage. Needs jq.
#   list_entry_names_its_zip FOLDER VERSION ARCH DOWNLOAD_BASE
list_entry_names_its_zip() {
    local folder=$1 version=$2 arch=$3 base=$4
    local zip="TamrelTemplates-$version-$arch.zip"
    jq -e --arg id "$(sha256sum "$folder/$zip" | cut -d' ' -f1)" --arg version "$version" \
        --arg repository "$base/$zip" '
        ."folder-name" == "TamrelTemplates" and ."display-name" == "Tamrel Templates" and
        .version == $version and .id == $id and .repository == $repository and
        (.description | length > 0) and (.author | length > 0) and (.homepage | length > 0)
    ' "$folder/TamrelTemplates-$version-$arch.json" >/dev/null
}
