#!/usr/bin/env bash
# The test bundle of one architecture passes with the Windows jobs' own command, run here
# under Wine: zipped and unzipped into an empty folder, as the job downloads it, with
# nothing of the build tree beside it, run_tests.exe runs every program, writes their
# reports and the job's summary, and names the one test that skips itself away from its
# Linux fixture. The same bundle without Scintilla.dll fails: a bundle that misses a file
# fails here, not first on GitHub.
#   check_bundle.sh ARCH BUNDLE
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
source "$root/tests/support/wine_checks.sh"
bundle=$2

#   unpacked NAME   an empty folder scratch/NAME holding the bundle, as a download does
unpacked() {
    (cd "$bundle" && zip -q -r "$scratch/$1.zip" .) && mkdir "$scratch/$1" &&
        unzip -q "$scratch/$1.zip" -d "$scratch/$1" && rm "$scratch/$1.zip"
}

# Runs the bundle's runner from the folder that holds it, as the job does; output in
# work/NAME.log, the job's summary in scratch/NAME-summary.md.
#   run_bundle NAME
run_bundle() {
    local status=0
    (cd "$scratch" && GITHUB_STEP_SUMMARY=$(wine_windows_path "$arch" "$scratch/$1-summary.md") \
        bash "$root/scripts/wine-run.sh" "$arch" "$1/run_tests.exe" --reports "$1-reports") \
        >"$work/$1.raw" 2>&1 || status=$?
    tr -d '\r' <"$work/$1.raw" >"$work/$1.log" # Windows' line ends
    return "$status"
}

passes_unpacked_alone() {
    local status=0 program
    unpacked whole || return 1
    run_bundle whole || status=$?
    [ "$status" = 0 ] && grep -qx "$(wc -l <"$scratch/whole/tests.txt") passed, 0 failed" "$work/whole.log" &&
        grep -q "1 skipped; reports in" "$work/whole.log" &&
        grep -q "skipped: template_insertion_tests: TemplateInsertionTest.ReadErrorAfterOpeningShowsTheBox: the failing template is a Linux fixture read through Wine" "$work/whole.log" &&
        grep -q "passed, 0 failed" "$scratch/whole-summary.md" || {
        echo "  status $status"
        sed 's/^/    /' "$work/whole.log"
        return 1
    }
    for program in $(tr -d '\r' <"$scratch/whole/tests.txt"); do
        grep -q "<testsuites" "$scratch/whole-reports/$program.xml" || {
            echo "  no report of $program"
            return 1
        }
    done
}

fails_without_a_file() {
    local status=0
    unpacked partial && rm "$scratch/partial/Scintilla.dll" || return 1
    run_bundle partial || status=$?
    [ "$status" = 1 ] && grep -q "FAILED: template_insertion_tests" "$work/partial.log" || {
        echo "  status $status"
        sed 's/^/    /' "$work/partial.log"
        return 1
    }
}

check "the $arch bundle passes unpacked alone, with the Windows jobs' command" passes_unpacked_alone
check "the $arch bundle fails without Scintilla.dll" fails_without_a_file
finish_checks
