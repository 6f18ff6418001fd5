#!/usr/bin/env bash
# Checks the RPM that linux/package/make_rpm.sh builds from this build tree, as a release
# builds it: reproducible bytes, its files, modes and owners (rpm -qpl), its Requires
# (rpm -qpR) against the libraries the packaged program links and GTK, the newest glibc and
# libstdc++ versions it asks for, and rpmlint with the package's own settings.
# Usage: check_rpm.sh <build dir>
set -uo pipefail
build=$(realpath -- "$1")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
package_source=$here/../../../linux/package
out=$build/rpm-check

readonly FILES=(
    /usr/bin/quadrune
    /usr/share/applications/io.github.quadrune.Quadrune.desktop
    /usr/share/doc/quadrune/changelog.gz
    /usr/share/doc/quadrune/copyright
    /usr/share/icons/hicolor/128x128/apps/quadrune.png
    /usr/share/icons/hicolor/16x16/apps/quadrune.png
    /usr/share/icons/hicolor/256x256/apps/quadrune.png
    /usr/share/icons/hicolor/32x32/apps/quadrune.png
    /usr/share/icons/hicolor/48x48/apps/quadrune.png
    /usr/share/icons/hicolor/64x64/apps/quadrune.png
    /usr/share/man/man6/quadrune.6.gz
    /usr/share/metainfo/io.github.quadrune.Quadrune.metainfo.xml
)
# The oldest systems the package is for (Fedora 35, RHEL 9) have glibc 2.34 and the
# libstdc++ of GCC 11.
readonly NEWEST_GLIBC=2.34
readonly NEWEST_GLIBCXX=3.4.29

status=0
ok() { echo "ok: $*"; }
wrong() { echo "WRONG: $*"; status=1; }

rm -rf -- "$out"
# ---- built twice, the same bytes ----
rpm=$("$package_source/make_rpm.sh" "$build" "$out/first") || { echo "WRONG: make_rpm.sh failed"; exit 1; }
again=$("$package_source/make_rpm.sh" "$build" "$out/second") || { echo "WRONG: make_rpm.sh failed the second time"; exit 1; }
if cmp -s -- "$rpm" "$again"; then ok "built twice, the same bytes"; else wrong "two builds of $(basename "$rpm") differ"; fi
query() { rpm -qp --nosignature "$@" -- "$rpm" 2>/dev/null; }

# ---- header ----
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
header=$(query --qf '%{NAME} %{VERSION} %{ARCH} %{BUILDHOST} %{BUILDTIME}')
expected_header="quadrune $version x86_64 reproducible ${SOURCE_DATE_EPOCH:-$(git -C "$here" log -1 --format=%ct)}"
if [ "$header" = "$expected_header" ]; then ok "$header"; else wrong "header '$header', not '$expected_header'"; fi

# ---- files, modes, owners, times ----
files=$(query -l | LC_ALL=C sort)
expected=$(printf '%s\n' "${FILES[@]}" | LC_ALL=C sort)
if [ "$files" = "$expected" ]; then ok "the ${#FILES[@]} files"; else
    wrong "files differ (< rpm -qpl, > expected):"; diff <(echo "$files") <(echo "$expected"); fi
modes=$(query --qf '[%{FILEMODES:perms} %{FILEUSERNAME}:%{FILEGROUPNAME} %{FILENAMES}\n]' |
    awk '$2 != "root:root" || ($3 == "/usr/bin/quadrune" && $1 != "-rwxr-xr-x") ||
         ($3 != "/usr/bin/quadrune" && $1 != "-rw-r--r--")')
if [ -z "$modes" ]; then ok "owners root, the program 0755, other files 0644"; else
    wrong "modes or owners:"; echo "$modes"; fi
times=$(query --qf '[%{FILEMTIMES} %{FILENAMES}\n]' | awk -v epoch="${expected_header##* }" '$1 != epoch')
if [ -z "$times" ]; then ok "every file dated ${expected_header##* }"; else wrong "files of other times:"; echo "$times"; fi

# ---- Requires ----
requires=$(query -R)
program=$out/unpacked/usr/bin/quadrune
mkdir -p "$out/unpacked" && bsdtar -xf "$rpm" -C "$out/unpacked"
needed=$(objdump -p "$program" | awk '$1 == "NEEDED" { print $2 }')
[ -n "$needed" ] || wrong "objdump finds no libraries in the packaged program"
for library in $needed libgtk-3.so.0; do
    if grep -qxF "$library()(64bit)" <<<"$requires"; then ok "Requires $library()(64bit)"; else
        wrong "Requires lacks $library()(64bit)"; fi
done
newest() { grep -o "($1_[0-9.]*)" <<<"$requires" | tr -d '()' | sed "s/^$1_//" | sort -V | tail -n 1; }
for limit in "GLIBC $NEWEST_GLIBC" "GLIBCXX $NEWEST_GLIBCXX"; do
    read -r name at_most <<<"$limit"
    found=$(newest "$name")
    if [ -n "$found" ] && [ "$(printf '%s\n' "$found" "$at_most" | sort -V | tail -n 1)" = "$at_most" ]; then
        ok "newest $name version asked for: $found (at most $at_most)"
    else
        wrong "the package asks for ${name}_${found:-nothing}, past $at_most"
    fi
done
# Sonames and rpm's own features only: a Debian package name would mean nothing there.
others=$(grep -vE '^(lib[^ ]*\.so\.[0-9]+(\([^)]*\))*\(64bit\)|rpmlib\(.*|rtld\(GNU_HASH\))$' <<<"$requires")
if [ -z "$others" ]; then ok "Requires names libraries only"; else wrong "Requires also names: $others"; fi

# ---- rpmlint ----
if rpmlint -c "$package_source/rpmlint.toml" --strict "$rpm"; then ok "rpmlint --strict"; else wrong "rpmlint"; fi
exit $status
