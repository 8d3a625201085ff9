# apt with a configuration of the project's own, kept in the cache: the machine's own Debian
# entries (see debian-entries.awk), its own package lists and downloads, and an empty list of
# installed packages. Nothing on the machine changes, so packages of another suite or
# architecture can be fetched without installing them. Source after common.sh.

# Prints the machine's own Debian archive entries as deb822 stanzas, through
# debian-entries.awk with the given settings (-v types=deb, say); fails where there are none.
machine_debian_entries() {
    local files=() file entries
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
        [ -e "$file" ] && files+=("$file")
    done
    entries=$(awk "$@" -f "$(dirname "${BASH_SOURCE[0]}")/debian-entries.awk" "${files[@]}")
    [ -n "$entries" ] ||
        fail "finding a Debian archive in the machine's apt sources" "" \
            "add the Debian archive, or a mirror of it, to /etc/apt/sources.list.d"
    echo "$entries"
}

private_apt_dir() {
    echo "$TAMREL_CACHE/apt/$1"
}

# Writes the configuration NAME and updates its package lists.
#   private_apt_prepare NAME TYPES [SUITE] [ARCHITECTURE]
private_apt_prepare() {
    local name=$1 types=$2 suite=${3:-} arch=${4:-$(dpkg --print-architecture)}
    local dir
    dir=$(private_apt_dir "$name")
    mkdir -p "$dir/sources.list.d" "$dir/preferences.d" "$dir/state/lists/partial" \
        "$dir/cache/archives/partial"
    : >"$dir/sources.list"
    : >"$dir/status"
    machine_debian_entries -v types="$types" -v suite="$suite" >"$dir/sources.list.d/debian.sources"
    cat >"$dir/apt.conf" <<EOF
Dir::Etc::SourceList "$dir/sources.list";
Dir::Etc::SourceParts "$dir/sources.list.d";
Dir::Etc::PreferencesParts "$dir/preferences.d";
Dir::State "$dir/state";
Dir::State::status "$dir/status";
Dir::Cache "$dir/cache";
APT::Architecture "$arch";
APT::Architectures { "$arch"; };
APT::Sandbox::User "root";
Debug::NoLocking "true";
EOF
    logged "apt-$name-update" private_apt "$name" update ||
        fail "updating the package lists of $name ($types${suite:+, $suite}, $arch)" \
            "$(log_of "apt-$name-update")" "check the network and the machine's apt sources, then run again"
}

#   private_apt NAME apt-get ARGUMENTS...
private_apt() {
    local name=$1
    shift
    APT_CONFIG="$(private_apt_dir "$name")/apt.conf" apt-get -q -y "$@"
}
