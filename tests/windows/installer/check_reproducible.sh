#!/usr/bin/env bash
# Checks that a release is reproducible: runs the release command in two copies of the source
# tree, the second with other file times and another umask, and expects the same bytes in
# quadrune.exe, mh.dll and every file SHA256SUMS lists: the zip, the installer, their winget
# and Scoop manifests, the .deb, the portable tarball, the RPM, the Arch package and its
# PKGBUILD. Both builds take one time, the last commit's, as two clones of one commit would.
# Usage: check_reproducible.sh <source tree> <work folder>
set -uo pipefail
source_tree=$(realpath -- "$1")
work=$(realpath -m -- "$2")

readonly OTHER_TIME='2001-02-03 04:05:06'
readonly SHIPPED=(build/release/bin/quadrune.exe build/release/bin/mh.dll dist/SHA256SUMS)

say() { echo "$*"; }

# The tree as it stands, uncommitted changes included; without git, everything but builds.
source_files() {
    if git -C "$source_tree" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git -C "$source_tree" ls-files -z --cached --others --exclude-standard
    else
        (cd "$source_tree" && find . -path ./build -prune -o -path ./dist -prune -o -type f -print0)
    fi
}

copy_tree() {
    local into=$1
    rm -rf -- "$into"
    mkdir -p "$into"
    # Files deleted but not yet committed are listed too: tar skips them.
    source_files | (cd "$source_tree" && tar --null --ignore-failed-read -T - -cf - 2>/dev/null) |
        tar -xf - -C "$into"
}

release_in() {
    local tree=$1 mask=$2
    say "== release in $tree (umask $mask)"
    (umask "$mask" && "$tree/scripts/release.sh" --no-setup) >"$tree.log" 2>&1 || {
        tail -n 40 "$tree.log"
        say "WRONG: the release command failed in $tree (log: $tree.log)"
        return 1
    }
}

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$source_tree" log -1 --format=%ct 2>/dev/null) || SOURCE_DATE_EPOCH=1700000000
fi
export SOURCE_DATE_EPOCH

first=$work/first
second=$work/second
if ! copy_tree "$first" || ! copy_tree "$second"; then
    say "WRONG: cannot copy $source_tree"
    exit 1
fi
# A past time: a tree dated in the future would keep the build files out of date for ever.
find "$second" -exec touch -h -d "$OTHER_TIME" {} +
release_in "$first" 022 && release_in "$second" 077 || exit 1

status=0
for file in "${SHIPPED[@]}"; do
    if cmp -s -- "$first/$file" "$second/$file"; then
        say "ok: $file is the same in both"
    else
        say "WRONG: $file differs between $first and $second"
        status=1
    fi
done
# The sums cover the two downloads; the files must be there for them to mean anything.
while read -r _ name; do
    cmp -s -- "$first/dist/$name" "$second/dist/$name" || { say "WRONG: dist/$name differs"; status=1; }
done <"$first/dist/SHA256SUMS"
# And every file the release puts into dist/ is among them.
while IFS= read -r -d '' name; do
    grep -qE "^[0-9a-f]{64}  ${name//./\\.}\$" "$first/dist/SHA256SUMS" || { say "WRONG: dist/$name is not in SHA256SUMS"; status=1; }
done < <(cd "$first/dist" && find . -type f ! -name SHA256SUMS -printf '%P\0')
say "SHA256SUMS of both builds:"
cat -- "$first/dist/SHA256SUMS" "$second/dist/SHA256SUMS"
[ "$status" -eq 0 ] && rm -rf -- "$first/build" "$second/build"
exit "$status"
