#!/usr/bin/env bash
# Writes the Arch PKGBUILD of the portable tarball (quadrune-bin, from arch/PKGBUILD.in) and
# builds with makepkg the package it makes, both into OUTPUT_DIR. Prints the package's path.
#
#   make_arch.sh TARBALL OUTPUT_DIR
#
# depends names the Arch packages of the libraries the tarball's program links, and gtk3,
# which it loads itself. makepkg runs offline on the tarball given, with arch/makepkg.conf;
# as root, it runs as the user nobody, since makepkg refuses root. makepkg asks pacman
# (Debian package pacman-package-manager) what is installed, which on Debian is nothing. Reproducible: makepkg
# takes SOURCE_DATE_EPOCH (by default the last commit's time) as the build date and every
# file's time, and it builds in a folder named after the tarball's hash, which it records.
set -euo pipefail

# shellcheck source=scripts/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib.sh"

SOURCE_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
readonly SOURCE_DIR
readonly UNPRIVILEGED=nobody

[ $# -eq 2 ] || die "usage: make_arch.sh TARBALL OUTPUT_DIR"
tarball=$(realpath -- "$1")
out=$2
name=$(basename "$tarball" .tar.gz)
[[ $name =~ ^quadrune-([0-9][0-9.]*)-linux-x86_64$ ]] || die "not a portable tarball's name: $tarball"
version=${BASH_REMATCH[1]}
command -v makepkg >/dev/null || die "makepkg is missing (Debian package makepkg; see scripts/setup.sh)"

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$SOURCE_DIR" log -1 --format=%ct 2>/dev/null) ||
        die "not a git checkout: set SOURCE_DATE_EPOCH"
fi
export SOURCE_DATE_EPOCH

# The Arch package of each library the program may link.
arch_package() {
    case $1 in
    libc.so.* | libm.so.*) echo glibc ;;
    libstdc++.so.* | libgcc_s.so.* | libasan.so.* | libubsan.so.*) echo gcc-libs ;;
    libglib-2.0.so.* | libgobject-2.0.so.* | libgio-2.0.so.*) echo glib2 ;;
    libX11.so.*) echo libx11 ;;
    libXi.so.*) echo libxi ;;
    libXrandr.so.*) echo libxrandr ;;
    *) return 1 ;;
    esac
}

sum=$(sha256sum -- "$tarball" | cut -d ' ' -f 1)
# makepkg writes its folders' paths into the package, so they are the same for the same tarball.
# Two builds of one tarball at once take turns: the lock is on /tmp itself, so that no lock
# file is left behind.
work=/tmp/quadrune-bin-$sum
exec 9</tmp
flock 9
rm -rf -- "$work"
mkdir -p "$work/program"
trap 'rm -rf -- "$work"' EXIT

tar -xzf "$tarball" -C "$work/program" "$name/bin/quadrune"
needed=$(objdump -p "$work/program/$name/bin/quadrune" | awk '$1 == "NEEDED" { print $2 }')
[ -n "$needed" ] || die "objdump finds no libraries in the tarball's program"
depends=()
for library in $needed; do
    package=$(arch_package "$library") || die "no Arch package known for $library: add it to make_arch.sh"
    depends+=("$package")
done
depends+=(gtk3)
mapfile -t depends < <(printf '%s\n' "${depends[@]}" | LC_ALL=C sort -u)
depends_text=$(printf "'%s' " "${depends[@]}")

mkdir -p "$work/build"
while IFS= read -r line; do
    line=${line//@VERSION@/$version}
    line=${line//@SHA256@/$sum}
    line=${line//@RELEASES_URL@/$RELEASES_URL}
    line=${line//@URL@/$PROJECT_URL}
    echo "${line//@DEPENDS@/${depends_text% }}"
done <"$SOURCE_DIR/arch/PKGBUILD.in" >"$work/build/PKGBUILD"
cp -- "$tarball" "$work/build/"

# Nothing of the caller's settings: only arch/makepkg.conf, and this folder for everything.
run_makepkg=(env -i "PATH=$PATH" "HOME=$work" "SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH" LC_ALL=C
    "PACKAGER=The Quadrune developers <quadrune@users.noreply.github.com>"
    makepkg --config "$SOURCE_DIR/arch/makepkg.conf" --nodeps --noconfirm --nocolor --cleanbuild)
if [ "$(id -u)" -eq 0 ]; then
    chown -R "$UNPRIVILEGED:" "$work"
    run_makepkg=(setpriv --reuid="$UNPRIVILEGED" --regid="$(id -g "$UNPRIVILEGED")" --clear-groups
        "${run_makepkg[@]}")
fi
(cd "$work/build" && "${run_makepkg[@]}") >"$work/makepkg.log" 2>&1 || {
    cat "$work/makepkg.log" >&2
    die "makepkg failed"
}
package=$work/build/quadrune-bin-$version-1-x86_64.pkg.tar.zst
[ -f "$package" ] || die "makepkg made no $(basename "$package")"
mkdir -p "$out"
cp -- "$work/build/PKGBUILD" "$package" "$out/"
echo "$(cd "$out" && pwd)/$(basename "$package")"
