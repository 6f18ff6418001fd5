#!/usr/bin/env bash
# Checks the Arch package that linux/package/make_arch.sh makes with makepkg from the portable
# tarball (made here from this build tree unless one is given): reproducible bytes, the
# PKGBUILD's version and the tarball's SHA-256, the package's files, modes and owners, and
# its .PKGINFO: name, version, build date, and depends naming the packages of the libraries
# the program links, and gtk3.
# Usage: check_arch.sh <build dir> [tarball]
set -uo pipefail
build=$(realpath -- "$1")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
package_source=$here/../../../linux/package
out=$build/arch-check

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
readonly FILES=(
    usr/bin/quadrune
    usr/share/applications/io.github.quadrune.Quadrune.desktop
    usr/share/doc/quadrune/changelog.gz
    usr/share/doc/quadrune/copyright
    usr/share/icons/hicolor/128x128/apps/quadrune.png
    usr/share/icons/hicolor/16x16/apps/quadrune.png
    usr/share/icons/hicolor/256x256/apps/quadrune.png
    usr/share/icons/hicolor/32x32/apps/quadrune.png
    usr/share/icons/hicolor/48x48/apps/quadrune.png
    usr/share/icons/hicolor/64x64/apps/quadrune.png
    usr/share/licenses/quadrune-bin/LICENSE
    usr/share/man/man6/quadrune.6.gz
    usr/share/metainfo/io.github.quadrune.Quadrune.metainfo.xml
)
# makepkg's own records beside the files.
readonly RECORDS=(.BUILDINFO .MTREE .PKGINFO)
# Each library the program may link, with the Arch package that holds it.
readonly LIBRARY_PACKAGES=(
    "libc.so.6 glibc" "libm.so.6 glibc" "libstdc++.so.6 gcc-libs" "libgcc_s.so.1 gcc-libs"
    "libglib-2.0.so.0 glib2" "libgobject-2.0.so.0 glib2" "libgio-2.0.so.0 glib2"
    "libX11.so.6 libx11" "libXi.so.6 libxi" "libXrandr.so.2 libxrandr"
)

status=0
ok() { echo "ok: $*"; }
wrong() { echo "WRONG: $*"; status=1; }

rm -rf -- "$out"
if [ $# -ge 2 ]; then
    tarball=$(realpath -- "$2")
else
    tarball=$("$package_source/make_tarball.sh" "$build" "$out/tarball") || { echo "WRONG: make_tarball.sh failed"; exit 1; }
fi
# ---- built twice, the same bytes ----
package=$("$package_source/make_arch.sh" "$tarball" "$out/first") || { echo "WRONG: make_arch.sh failed"; exit 1; }
again=$("$package_source/make_arch.sh" "$tarball" "$out/second") || { echo "WRONG: make_arch.sh failed the second time"; exit 1; }
if [ "$(basename "$package")" = "quadrune-bin-$version-1-x86_64.pkg.tar.zst" ]; then ok "named $(basename "$package")"; else
    wrong "named $(basename "$package")"; fi
if cmp -s -- "$package" "$again"; then ok "built twice, the same bytes"; else wrong "two builds of $(basename "$package") differ"; fi

# ---- the PKGBUILD ----
pkgbuild=$out/first/PKGBUILD
sum=$(sha256sum -- "$tarball" | cut -d ' ' -f 1)
for line in "pkgname=quadrune-bin" "pkgver=$version" "sha256sums=('$sum')"; do
    if grep -qxF -- "$line" "$pkgbuild"; then ok "PKGBUILD: $line"; else wrong "PKGBUILD has no line $line"; fi
done
if bash -n "$pkgbuild"; then ok "PKGBUILD parses"; else wrong "PKGBUILD does not parse"; fi

# ---- files, modes, owners ----
listing=$(bsdtar -tvf "$package")
files=$(awk '$1 !~ /^d/ { print $9 }' <<<"$listing" | LC_ALL=C sort)
expected=$(printf '%s\n' "${FILES[@]}" "${RECORDS[@]}" | LC_ALL=C sort)
if [ "$files" = "$expected" ]; then ok "the ${#FILES[@]} files and makepkg's records"; else
    wrong "files differ (< package, > expected):"; diff <(echo "$files") <(echo "$expected"); fi
modes=$(awk '$3 != "root" || $4 != "root" || ($1 ~ /^d/ && $1 != "drwxr-xr-x") ||
             ($9 == "usr/bin/quadrune" && $1 != "-rwxr-xr-x") ||
             ($1 ~ /^-/ && $9 != "usr/bin/quadrune" && $1 != "-rw-r--r--")' <<<"$listing")
if [ -z "$modes" ]; then ok "owners root, folders and the program 0755, other files 0644"; else
    wrong "modes or owners:"; echo "$modes"; fi

# ---- .PKGINFO ----
info=$(bsdtar -xOf "$package" .PKGINFO)
value() { sed -n "s/^$1 = //p" <<<"$info"; }
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$here" log -1 --format=%ct)}
for pair in "pkgname quadrune-bin" "pkgver $version-1" "arch x86_64" "builddate $epoch" "license MIT"; do
    read -r key expected_value <<<"$pair"
    if [ "$(value "$key")" = "$expected_value" ]; then ok ".PKGINFO $key = $expected_value"; else
        wrong ".PKGINFO $key = '$(value "$key")', not $expected_value"; fi
done
depends=$(value depend | LC_ALL=C sort)
bsdtar -xOf "$package" usr/bin/quadrune >"$out/quadrune"
wanted=gtk3
for library in $(objdump -p "$out/quadrune" | awk '$1 == "NEEDED" { print $2 }'); do
    known=""
    for pair in "${LIBRARY_PACKAGES[@]}"; do
        [ "${pair% *}" = "$library" ] && known=${pair#* }
    done
    # The sanitizers' libraries of a test build are GCC's.
    [[ $library == libasan.so.* || $library == libubsan.so.* ]] && known=gcc-libs
    if [ -n "$known" ]; then wanted+=$'\n'$known; else wrong "no Arch package known for $library"; fi
done
wanted=$(LC_ALL=C sort -u <<<"$wanted")
if [ "$depends" = "$wanted" ]; then ok "depends: $(paste -sd ' ' <<<"$depends")"; else
    wrong "depends [$(paste -sd ' ' <<<"$depends")], not [$(paste -sd ' ' <<<"$wanted")]"; fi
exit $status
