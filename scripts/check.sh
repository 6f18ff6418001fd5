#!/usr/bin/env bash
# Checks the checkout's own sources, as the native test suite does (label checks):
#
#   scripts/check.sh shell    shellcheck over every shell script
#   scripts/check.sh format   clang-format 14 over every C and C++ file: a file it would
#                             change fails, and the lines it would change are printed
#
# The files are those git lists, with the new ones it does not ignore: *.sh and any file
# whose first line starts a shell (.ci/run); *.c, *.cpp and *.h. Exits 77 (a skipped test)
# outside a git checkout, 1 when a check finds anything.
set -euo pipefail

# shellcheck source=scripts/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
readonly SKIPPED=77

# The checkout's files, tracked or new, that still exist; NUL-separated.
checkout_files() {
    local file
    git -C "$repo" ls-files -z --cached --others --exclude-standard | sort -zu |
        while IFS= read -r -d '' file; do
            [ -f "$repo/$file" ] && printf '%s\0' "$file"
        done
}

is_shell_script() {
    local first=''
    [[ $1 == *.sh ]] && return 0
    IFS= read -r first 2>/dev/null <"$repo/$1" || true
    [[ $first =~ ^#!.*[/\ ](ba)?sh([[:space:]]|$) ]]
}

check_shell() {
    local file scripts=()
    command -v shellcheck >/dev/null || die "shellcheck is missing (scripts/setup.sh installs it)"
    while IFS= read -r -d '' file; do
        is_shell_script "$file" && scripts+=("$file")
    done < <(checkout_files)
    [ ${#scripts[@]} -gt 0 ] || die "no shell script found in $repo"
    # From the top of the checkout: the scripts name what they source from there.
    (cd "$repo" && shellcheck --external-sources --format=gcc -- "${scripts[@]}") ||
        die "shellcheck found the above in ${#scripts[@]} scripts"
    say "${#scripts[@]} shell scripts pass shellcheck"
}

# Other versions format some constructs otherwise: only 14 formatted these sources.
clang_format_14() {
    local tool
    for tool in clang-format-14 clang-format; do
        command -v "$tool" >/dev/null || continue
        [[ $("$tool" --version) == *" version 14."* ]] && { echo "$tool"; return 0; }
    done
    return 1
}

check_format() {
    local file tool sources=()
    tool=$(clang_format_14) || die "clang-format 14 is missing (scripts/setup.sh installs it)"
    while IFS= read -r -d '' file; do
        [[ $file == *.c || $file == *.cpp || $file == *.h ]] && sources+=("$file")
    done < <(checkout_files)
    [ ${#sources[@]} -gt 0 ] || die "no C or C++ source found in $repo"
    (cd "$repo" && "$tool" --dry-run --Werror -- "${sources[@]}") ||
        die "clang-format would change the above (run: clang-format -i FILE)"
    say "${#sources[@]} C and C++ files are formatted"
}

case ${1:-} in
shell | format)
    if ! git -C "$repo" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        say "$repo is not a git checkout: nothing lists its files"
        exit "$SKIPPED"
    fi
    "check_$1"
    ;;
-h | --help) usage ;;
*)
    echo "usage: $0 shell|format" >&2
    exit 2
    ;;
esac
