#!/usr/bin/env bash
# Checks the portable tarball that linux/package/make_tarball.sh builds from this build tree,
# as a release builds it: reproducible bytes, its entries, modes and owners, and its
# install.sh and uninstall.sh round trip into a fresh prefix whose name needs quoting in a
# menu entry: the installed entry passes desktop-file-validate and names the installed
# program, which answers --version, and the uninstall leaves the prefix as it was.
# Usage: check_tarball.sh <build dir>
set -uo pipefail
build=$(realpath -- "$1")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
make_tarball=$here/../../../linux/package/make_tarball.sh
out=$build/tarball-check

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
top=quadrune-$version-linux-x86_64
# Every file, below the one top folder.
readonly FILES=(
    bin/quadrune
    install.sh
    share/applications/io.github.quadrune.Quadrune.desktop
    share/doc/quadrune/changelog.gz
    share/doc/quadrune/copyright
    share/icons/hicolor/128x128/apps/quadrune.png
    share/icons/hicolor/16x16/apps/quadrune.png
    share/icons/hicolor/256x256/apps/quadrune.png
    share/icons/hicolor/32x32/apps/quadrune.png
    share/icons/hicolor/48x48/apps/quadrune.png
    share/icons/hicolor/64x64/apps/quadrune.png
    share/man/man6/quadrune.6.gz
    share/metainfo/io.github.quadrune.Quadrune.metainfo.xml
    uninstall.sh
)
readonly PROGRAMS=" bin/quadrune install.sh uninstall.sh "

status=0
ok() { echo "ok: $*"; }
wrong() { echo "WRONG: $*"; status=1; }

rm -rf -- "$out"
# ---- built twice, the same bytes ----
tarball=$("$make_tarball" "$build" "$out/first") || { echo "WRONG: make_tarball.sh failed"; exit 1; }
again=$("$make_tarball" "$build" "$out/second") || { echo "WRONG: make_tarball.sh failed the second time"; exit 1; }
if [ "$(basename "$tarball")" = "$top.tar.gz" ]; then ok "named $top.tar.gz"; else wrong "named $(basename "$tarball")"; fi
if cmp -s -- "$tarball" "$again"; then ok "built twice, the same bytes"; else wrong "two builds of $(basename "$tarball") differ"; fi

# ---- entries, modes, owners ----
listing=$(tar --numeric-owner -tvzf "$tarball")
files=$(awk '$1 !~ /^d/ { print $6 }' <<<"$listing" | LC_ALL=C sort)
expected=$(printf "$top/%s\n" "${FILES[@]}" | LC_ALL=C sort)
if [ "$files" = "$expected" ]; then ok "the ${#FILES[@]} files in $top/"; else
    wrong "files differ (< tarball, > expected):"; diff <(echo "$files") <(echo "$expected"); fi
modes=$(awk -v programs="$PROGRAMS" -v top="$top/" '
    { name = $6; sub("^" top, "", name); program = index(programs, " " name " ") > 0 }
    $2 != "0/0" || ($1 ~ /^d/ && $1 != "drwxr-xr-x") ||
    ($1 ~ /^-/ && program && $1 != "-rwxr-xr-x") || ($1 ~ /^-/ && !program && $1 != "-rw-r--r--") ||
    $1 !~ /^[-d]/' <<<"$listing")
if [ -z "$modes" ]; then ok "owner 0/0, folders and programs 0755, other files 0644"; else
    wrong "modes or owners:"; echo "$modes"; fi

# ---- install, run, uninstall ----
unpacked=$out/unpacked
mkdir -p "$unpacked" && tar -xzf "$tarball" -C "$unpacked"
prefix="$out/prefix of Tom's \$games"
mkdir -p "$prefix"
touch "$prefix/kept"
mkdir -p "$prefix/share/applications"
touch "$prefix/share/applications/other.desktop"
before=$(cd "$prefix" && find . | LC_ALL=C sort)
if "$unpacked/$top/install.sh" "$prefix"; then ok "install.sh"; else wrong "install.sh failed"; fi
entry=$prefix/share/applications/io.github.quadrune.Quadrune.desktop
if desktop-file-validate "$entry"; then ok "desktop-file-validate of the installed entry"; else
    wrong "desktop-file-validate"; fi
exec_line=$(grep '^Exec=' "$entry")
# Quoted for the space and the apostrophe, the dollar sign escaped, each backslash twice.
expected_exec="Exec=\"${prefix//\$/\\\\\$}/bin/quadrune\""
if [ "$exec_line" = "$expected_exec" ]; then ok "$exec_line"; else wrong "$exec_line, not $expected_exec"; fi
if [ "$(grep -v '^Exec=' "$entry")" = "$(grep -v '^Exec=' "$unpacked/$top/share/applications/${entry##*/}")" ]; then
    ok "the entry is otherwise the shipped one"
else
    wrong "the installed entry differs from the shipped one in more than Exec"
fi
answer=$("$prefix/bin/quadrune" --version 2>&1)
if [[ $answer == *"$version"* ]]; then ok "--version: $answer"; else wrong "--version said '$answer'"; fi
installed=$(cd "$prefix" && find . -type f | LC_ALL=C sort)
wanted=$( (printf './%s\n' "${FILES[@]}" | grep -v -e '^./install.sh$' -e '^./uninstall.sh$'
    echo ./kept; echo ./share/applications/other.desktop) | LC_ALL=C sort)
if [ "$installed" = "$wanted" ]; then ok "installed bin/ and share/ files"; else
    wrong "installed files differ (< installed, > expected):"; diff <(echo "$installed") <(echo "$wanted"); fi
if "$unpacked/$top/uninstall.sh" "$prefix"; then ok "uninstall.sh"; else wrong "uninstall.sh failed"; fi
after=$(cd "$prefix" && find . | LC_ALL=C sort)
if [ "$after" = "$before" ]; then ok "uninstall left the prefix as it was"; else
    wrong "uninstall left (< after, > before):"; diff <(echo "$after") <(echo "$before"); fi
exit $status
