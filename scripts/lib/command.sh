# The opening that every command in scripts/ shares, as its first line:
#   source "$(dirname "${BASH_SOURCE[0]}")/lib/command.sh"
# It stops the command at its first failure and sets lib (this folder), here (scripts/) and
# root (the working tree). Then it brings in how commands read their arguments
# (arguments.sh): a command reads them before it sources what its work needs, so that
# --help and a bad argument answer before anything else happens.
set -Eeuo pipefail
# No command ends on a failure without saying what failed: a step that fails where nothing
# handles it (the scripts' own failures say more, through fail) is named, with its status and
# place. Said once, by the shell whose step it was: a command substitution's own shell stays
# quiet, and so does a background subshell unless it sets tamrel_subshell_reports to its depth.
unhandled_failure() {
    local status=$1 step=$2 file=$3 line=$4
    [ "$BASH_SUBSHELL" -le "${tamrel_subshell_reports:-0}" ] || return 0
    {
        echo
        echo "${script_name:-$(basename "$0" .sh)}: FAILED: the step '$step' ($(basename "$file"), line $line) ended with status $status."
        echo "  What to do: the lines above say why, where anything did; run the command again, and if it fails"
        echo "  the same way, report it with its output."
    } >&2
}
trap 'unhandled_failure $? "$BASH_COMMAND" "${BASH_SOURCE[0]:-$0}" "$LINENO"' ERR
lib=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
here=$(dirname "$lib")
root=$(dirname "$here")
source "$lib/arguments.sh"
