#!/usr/bin/env bash
# The scripts that a person runs answer --help with their usage and status 0, and refuse a
# bad option, architecture or missing value at once, in their own name, with the valid
# choices and status 2, before any work. Each runs from a scratch copy of scripts/ with an
# empty cache of its own, so a script that started its work by mistake finds nothing to
# build and writes nothing here; the check also sees what it wrote.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"

# script | arguments | status | a phrase of what it prints
cases=(
    "run.sh|--help|0|Usage: bash scripts/run.sh"
    "run.sh|-h|0|--arch ARCH"
    "run.sh|--arch x65|2|run: unknown architecture 'x65'; the architectures are: x86 x64 arm64"
    "run.sh|--arch|2|run: --arch needs a value"
    "run.sh|--arch --window|2|run: --arch needs a value"
    "run.sh|--out|2|run: --out needs a value"
    "run.sh|--help-me|2|run: unknown option '--help-me'; the options are"
    "run.sh|--headless x64|2|run: unknown option 'x64'"
    "test.sh|--help|0|Usage: bash scripts/test.sh [ARCH]"
    "test.sh|x65|2|test: unknown architecture 'x65'; the architectures are: x86 x64 arm64"
    "test.sh|x64 --verbose|2|test: unknown option '--verbose'"
    "package.sh|--help|0|Usage: bash scripts/package.sh"
    "package.sh|x64|2|package: unknown option 'x64'"
    "package.sh|--download-base|2|package: --download-base needs a value"
    "benchmark.sh|--help|0|Usage: bash scripts/benchmark.sh [ARCH]"
    "benchmark.sh|x64 x65|2|benchmark: unknown architecture 'x65'"
    "benchmark.sh|--rounds|2|benchmark: unknown option '--rounds'"
    "setup.sh|--help|0|Usage: bash scripts/setup.sh"
    "setup.sh|now|2|setup: unknown architecture 'now'"
    "setup.sh|x64 --all|2|setup: unknown option '--all'; the options are --editor-check and --help"
    "setup.sh|--editor-check now|2|setup: unknown architecture 'now'"
    "with-wine.sh|--help|0|Usage: bash scripts/with-wine.sh [--sessions N] ARCH COMMAND"
    "with-wine.sh||2|with-wine: no command given"
    "with-wine.sh|x65 true|2|with-wine: unknown architecture 'x65'"
    "with-wine.sh|x64|2|with-wine: no command given after the architecture"
    "with-wine.sh|--sessions|2|with-wine: --sessions needs a value"
    "with-wine.sh|--sessions 0 x64 true|2|with-wine: --sessions takes a number from 1 to 99, not '0'"
    "without-32bit.sh|--help|0|Usage: bash scripts/without-32bit.sh COMMAND"
    "without-32bit.sh||2|without-32bit: no command given"
    "in-container.sh|--help|0|Usage: bash scripts/in-container.sh [--release 12|13]"
    "in-container.sh||2|in-container: no command given"
    "in-container.sh|--release 14 true|2|in-container: unknown Debian release '14'; the releases are: 12 13"
    "in-container.sh|--release|2|in-container: --release needs a value"
    "in-container.sh|--rootless true|2|in-container: unknown option '--rootless'"
    "make-base-image.sh|--help|0|Usage: bash scripts/make-base-image.sh [RELEASE]"
    "make-base-image.sh|11|2|make-base-image: unknown Debian release '11'"
    "with-docker.sh|--help|0|Usage: bash scripts/with-docker.sh COMMAND"
    "with-docker.sh||2|with-docker: no command given"
    "release.sh|--help|0|Usage: bash scripts/release.sh TAG"
    "release.sh||2|release: no tag given"
    "release.sh|v1.0.0 v1.0.1|2|release: one tag only"
    "release.sh|v1.0.0 --repository|2|release: --repository needs a value"
    "release.sh|v1.0.0 --sign|2|release: unknown option '--sign'"
    "draft-release.sh|--help|0|Usage: bash scripts/draft-release.sh TAG FOLDER"
    "draft-release.sh|v1.0.0|2|draft-release: give the tag and the release folder"
    "draft-release.sh|--draft v1.0.0 dist|2|draft-release: unknown option '--draft'"
    "package.sh|--homepage|2|package: --homepage needs a value"
    "package.sh|--contact mailto:\"a\"@b|2|package: the address 'mailto:\"a\"@b' holds a character"
    "install-editor.sh|--help|0|Usage: bash scripts/install-editor.sh VERSION ARCH FOLDER"
    "install-editor.sh|8.7.5 x64|2|install-editor: give the editor's version, the architecture and the folder"
    "install-editor.sh|8.7.5 x65 editor|2|install-editor: unknown architecture 'x65'"
    "install-editor.sh|eight x64 editor|2|install-editor: 'eight' is no version of the editor"
    "install-editor.sh|8.7.5 x64 editor --sha256 abc|2|install-editor: --sha256 takes 64 hex digits"
    "check-editor.sh|--help|0|Usage: bash scripts/check-editor.sh EDITOR_FOLDER"
    "check-editor.sh||2|check-editor: no editor folder given"
    "check-editor.sh|nowhere|2|holds no notepad++.exe"
    "check-editor.sh|a b|2|check-editor: one editor folder only"
    "wine-run.sh|--help|0|Usage: bash scripts/wine-run.sh ARCH PROGRAM"
    "wine-run.sh|x64|2|wine-run: no program given after the architecture"
    "wine-run.sh|arm65 a.exe|2|wine-run: unknown architecture 'arm65'"
    "in-container.sh|--offline|2|in-container: no command given"
)

# Help goes to standard output, a refusal to standard error, and neither leaves a file.
#   answers SCRIPT ARGUMENTS STATUS PHRASE
answers() {
    local script=$1 status=$3 phrase=$4 actual=0 stream=out
    local tree="$work/tree" cache="$work/cache" arguments
    read -r -a arguments <<<"$2"
    [ "$status" = 0 ] || stream=err
    rm -rf "$tree" "$cache" && mkdir -p "$tree" "$cache" && cp -r "$root/scripts" "$tree/"
    (cd "$tree" && TAMREL_CACHE="$cache" timeout 60 bash "scripts/$script" "${arguments[@]}" \
        >"$work/out" 2>"$work/err" </dev/null) || actual=$?
    [ "$actual" = "$status" ] && grep -qF -- "$phrase" "$work/$stream" &&
        [ -z "$(ls -A "$cache")" ] && [ "$(ls -A "$tree")" = scripts ] && return
    echo "  bash scripts/$script $2: status $actual (expected $status); it printed:"
    sed 's/^/    /' "$work/out" "$work/err"
    return 1
}

# Without a docker command the container script stops at once, before any work, naming Docker.
refuses_without_docker() {
    local bin="$work/bin" tool status=0
    mkdir -p "$bin" "$work/cache"
    for tool in bash dirname basename id; do
        ln -sf "$(command -v "$tool")" "$bin/$tool"
    done
    (cd "$root" && TAMREL_CACHE="$work/cache" timeout 20 env PATH="$bin" bash scripts/in-container.sh true \
        >"$work/out" 2>"$work/err" </dev/null) || status=$?
    [ "$status" = 1 ] && grep -q "FAILED: finding Docker: there is no docker command" "$work/err" &&
        grep -q "What to do: install Docker" "$work/err" && [ -z "$(ls -A "$work/cache")" ] && return
    echo "  in-container.sh without docker: status $status; it printed:"
    sed 's/^/    /' "$work/out" "$work/err"
    return 1
}

# scripts/ holds at its top the commands alone, and each answers --help; what they source
# lives in scripts/lib/.
every_command_answers_help() {
    local script listed=() missing=()
    for script in "$root"/scripts/*; do
        script=$(basename "$script")
        [ "$script" != lib ] || continue
        listed+=("$script")
        grep -qF "\"$script|--help|0|" <<<"$(printf '%s\n' "${cases[@]}" | sed 's/^/"/')" ||
            missing+=("$script")
    done
    [ ${#listed[@]} -gt 0 ] && [ ${#missing[@]} -eq 0 ] || {
        echo "  at the top of scripts/ without a --help case above: ${missing[*]:-(no scripts found)}"
        return 1
    }
}

# A step that fails where nothing handles it is named, with its status and place, once: in a
# function, through a command substitution, and in a background subshell that reports its own.
names_an_unhandled_failure() {
    local status=0 folder="$work/unhandled"
    mkdir -p "$folder"
    printf '%s\n' "source \"$root/scripts/lib/command.sh\"" \
        "read_file() { local text; text=\$(cat \"$folder/missing\"); }" read_file >"$folder/step.sh"
    bash "$folder/step.sh" >"$work/out" 2>"$work/err" || status=$?
    [ "$status" = 1 ] && [ "$(grep -c FAILED "$work/err")" = 1 ] &&
        grep -qF "step: FAILED: the step 'text=\$(cat \"$folder/missing\")' (step.sh, line 2) ended with status 1." "$work/err" &&
        grep -q "What to do: " "$work/err" || {
        echo "  step.sh: status $status; it printed:"
        sed 's/^/    /' "$work/out" "$work/err"
        return 1
    }
    printf '%s\n' "source \"$root/scripts/lib/command.sh\"" \
        '( tamrel_subshell_reports=$BASH_SUBSHELL; false ) &' 'wait $! || exit 1' >"$folder/background.sh"
    status=0
    bash "$folder/background.sh" >"$work/out" 2>"$work/err" || status=$?
    [ "$status" = 1 ] && [ "$(grep -c FAILED "$work/err")" = 1 ] &&
        grep -qF "background: FAILED: the step 'false' (background.sh, line 2) ended with status 1." "$work/err" || {
        echo "  background.sh: status $status; it printed:"
        sed 's/^/    /' "$work/out" "$work/err"
        return 1
    }
}

check "every command at the top of scripts/ has its --help case" every_command_answers_help
check "a step that fails where nothing handles it is named, once" names_an_unhandled_failure
check "in-container.sh without docker names Docker and stops" refuses_without_docker
for entry in "${cases[@]}"; do
    IFS='|' read -r script arguments status phrase <<<"$entry"
    check "$script $arguments answers $status" answers "$script" "$arguments" "$status" "$phrase"
done
finish_checks
