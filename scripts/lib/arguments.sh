# How the scripts that a person runs read their arguments: every one answers --help, and a
# bad option or architecture stops it at once, before any work, with the valid choices and
# status 2, as common command-line tools do. Needs nothing else, so a script sources it and
# reads its arguments before it sources common.sh. Each script defines usage(), its --help.

# Every architecture the editor ships, and so every one the release and the tests cover.
tamrel_architectures=(x86 x64 arm64)

# The Debian releases the scripts know, by number, with their code names: a container or a
# root can be made of each (scripts/lib/debian-release.sh chooses each one's tools).
tamrel_debian_releases=(12:bookworm 13:trixie)

# The name the scripts' messages start with.
script_name=$(basename "$0" .sh)

# Stops the script for a bad argument: exit status 2, as for any command's usage error.
#   refuse_arguments MESSAGE
refuse_arguments() {
    {
        echo "$script_name: $1"
        echo "  Run 'bash scripts/$script_name.sh --help' for its usage."
    } >&2
    exit 2
}

# Prints the usage and stops with status 0.
show_usage() {
    usage
    exit 0
}

#   check_architecture NAME
check_architecture() {
    local arch
    for arch in "${tamrel_architectures[@]}"; do
        [ "$1" = "$arch" ] && return
    done
    refuse_arguments "unknown architecture '$1'; the architectures are: ${tamrel_architectures[*]}"
}

#   check_debian_release NUMBER
check_debian_release() {
    local release
    for release in "${tamrel_debian_releases[@]}"; do
        [ "$1" = "${release%%:*}" ] && return
    done
    refuse_arguments "unknown Debian release '$1'; the releases are: ${tamrel_debian_releases[*]%%:*}"
}

# Prints the code name of a release the scripts know (bookworm for 12).
#   debian_codename_of NUMBER
debian_codename_of() {
    local release
    for release in "${tamrel_debian_releases[@]}"; do
        if [ "$1" = "${release%%:*}" ]; then
            echo "${release#*:}"
            return
        fi
    done
    return 1
}

# For a script whose arguments are choices of one kind and --help: sets chosen to those
# named, each accepted by CHECK (which refuses the others).
#   read_choices CHECK SCRIPT_ARGUMENTS...
read_choices() {
    local check=$1 argument
    shift
    chosen=()
    for argument in "$@"; do
        case "$argument" in
            -h | --help) show_usage ;;
            -*) refuse_arguments "unknown option '$argument'; the only option is --help" ;;
            *) "$check" "$argument" && chosen+=("$argument") ;;
        esac
    done
}

# For a script whose arguments are architectures and --help: sets architectures to those
# named, or to all of them.
#   read_architectures SCRIPT_ARGUMENTS...
read_architectures() {
    read_choices check_architecture "$@"
    architectures=("${chosen[@]}")
    [ ${#architectures[@]} -gt 0 ] || architectures=("${tamrel_architectures[@]}")
}

# Stops the script unless the option in $1 is followed by a value in $2.
#   need_value "$@"
need_value() {
    [ $# -ge 2 ] && [ -n "$2" ] && [ "${2#--}" = "$2" ] ||
        refuse_arguments "$1 needs a value"
}

# For a script that runs a command it is given: --help first answers, no command is refused.
#   command_arguments SCRIPT_ARGUMENTS...
command_arguments() {
    case "${1:-}" in
        -h | --help) show_usage ;;
        "") refuse_arguments "no command given" ;;
    esac
}
