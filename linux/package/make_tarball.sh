#!/usr/bin/env bash
# Builds the portable quadrune-<version>-linux-x86_64.tar.gz from a Linux build by its own
# install rules: one folder of that name holding bin/quadrune, share/ (menu entry, icons,
# AppStream file, manual page, copyright and changelog) and, at its top, install.sh and
# uninstall.sh from portable/. Prints the archive's path.
#
#   make_tarball.sh BUILD_DIR OUTPUT_DIR
#
# Reproducible as the .deb is: entries sorted by name, times SOURCE_DATE_EPOCH (by default
# the last commit's), modes fixed, owner root, and gzip without a name or time.
set -euo pipefail

# shellcheck source=scripts/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib.sh"

SOURCE_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
readonly SOURCE_DIR

[ $# -eq 2 ] || die "usage: make_tarball.sh BUILD_DIR OUTPUT_DIR"
build=$1
out=$2
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null) || true
[ -n "$version" ] || die "no project version in $build/CMakeCache.txt: configure the build first"
[ "$(uname -m)" = x86_64 ] || die "the portable build is made on x86-64 only, not $(uname -m)"

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$SOURCE_DIR" log -1 --format=%ct 2>/dev/null) ||
        die "not a git checkout: set SOURCE_DATE_EPOCH"
fi
export SOURCE_DATE_EPOCH

work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
name=quadrune-$version-linux-x86_64
root=$work/$name
cmake --install "$build" --prefix "$root" --strip >/dev/null || die "installing $build failed"
[ -x "$root/bin/quadrune" ] || die "the install of $build has no bin/quadrune: build it first"
strip --remove-section=.comment --remove-section=.note -- "$root/bin/quadrune"
install -m 0755 -- "$SOURCE_DIR/portable/install.sh" "$SOURCE_DIR/portable/uninstall.sh" "$root/"

find "$root" -type d -exec chmod 0755 {} +
find "$root" -type f -exec chmod 0644 {} +
chmod 0755 "$root/bin/quadrune" "$root/install.sh" "$root/uninstall.sh"

mkdir -p "$out"
archive=$(cd "$out" && pwd)/$name.tar.gz
tar --sort=name --format=gnu --owner=0 --group=0 --numeric-owner --mtime="@$SOURCE_DATE_EPOCH" \
    -C "$work" -cf - "$name" | gzip -9n >"$archive"
echo "$archive"
