# Test-only tools from npm, each pinned with every dependency's sha512 by a package-lock.json
# of the project's, installed into the cache. Source after foundation.sh.

# Installs the lock's packages into $TAMREL_CACHE/NAME unless they are there already.
#   npm_tool NAME MANIFEST_FOLDER PROGRAM WHAT
# PROGRAM is the file below node_modules/.bin that shows the install is whole; WHAT names the
# tool in messages.
npm_tool() {
    local name=$1 manifest=$2 program=$3 what=$4
    local dir="$TAMREL_CACHE/$name"
    cmp -s "$manifest/package-lock.json" "$dir/package-lock.json" &&
        [ -x "$dir/node_modules/.bin/$program" ] && return
    echo "$script_name: fetching $what from npm (once)"
    rm -rf "$dir" && mkdir -p "$dir"
    cp "$manifest/package.json" "$manifest/package-lock.json" "$dir/"
    # npm ci installs exactly the lock's packages and refuses any whose sha512 differs.
    (cd "$dir" && logged "$name" npm ci --ignore-scripts --no-audit --no-fund) || {
        rm -f "$dir/package-lock.json"
        fail "fetching $what with npm" "$(log_of "$name")" \
            "check the network and npm's registry setting (npm config get registry), then run again"
    }
}
