# The opening that every command in scripts/ shares, as its first line:
#   source "$(dirname "${BASH_SOURCE[0]}")/lib/command.sh"
# It stops the command at its first failure and sets lib (this folder), here (scripts/) and
# root (the working tree). Then it brings in how commands read their arguments
# (arguments.sh): a command reads them before it sources what its work needs, so that
# --help and a bad argument answer before anything else happens.
set -euo pipefail
lib=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
here=$(dirname "$lib")
root=$(dirname "$here")
source "$lib/arguments.sh"
