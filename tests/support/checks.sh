# The shell checks' common frame: a scratch folder removed at the end, and named checks
# counted into the closing "N passed, N failed" line. Source it first.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

passed=0
failed=0
#   check NAME COMMAND...
check() {
    local name=$1
    shift
    if "$@"; then
        passed=$((passed + 1))
    else
        failed=$((failed + 1))
        echo "FAILED: $name"
    fi
}

# Stops the checks as failed, for a step that all the rest depend on.
give_up() {
    echo "0 passed, 1 failed"
    exit 1
}

finish_checks() {
    echo "$passed passed, $failed failed"
    [ "$failed" -eq 0 ]
}
