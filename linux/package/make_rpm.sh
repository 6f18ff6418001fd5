#!/usr/bin/env bash
# Builds quadrune-<version>-1.x86_64.rpm from a Linux build by its own install rules, as the
# .deb is built: installs the build into a staging folder (cmake --install --prefix /usr
# --strip) and has rpmbuild pack it by the build recipe quadrune-rpm.in. Prints the package's path.
#
#   make_rpm.sh BUILD_DIR OUTPUT_DIR
#
# Reproducible: every file's time is SOURCE_DATE_EPOCH (by default the last commit's time),
# which is also the build time; the build host is a fixed name, and no build ids or
# debug package are made.
set -euo pipefail

# shellcheck source=scripts/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib.sh"

SOURCE_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
readonly SOURCE_DIR

[ $# -eq 2 ] || die "usage: make_rpm.sh BUILD_DIR OUTPUT_DIR"
build=$1
out=$2
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null) || true
[ -n "$version" ] || die "no project version in $build/CMakeCache.txt: configure the build first"
command -v rpmbuild >/dev/null || die "rpmbuild is missing (Debian package rpm; see scripts/setup.sh)"

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$SOURCE_DIR" log -1 --format=%ct 2>/dev/null) ||
        die "not a git checkout: set SOURCE_DATE_EPOCH"
fi
export SOURCE_DATE_EPOCH

work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
stage=$work/stage
DESTDIR=$stage cmake --install "$build" --prefix /usr --strip >/dev/null || die "installing $build failed"
[ -x "$stage/usr/bin/quadrune" ] || die "the install of $build has no usr/bin/quadrune: build it first"
strip --remove-section=.comment --remove-section=.note -- "$stage/usr/bin/quadrune"
find "$stage" -type d -exec chmod 0755 {} +
find "$stage" -type f -exec chmod 0644 {} +
chmod 0755 "$stage/usr/bin/quadrune"
# rpmbuild only clamps later times to SOURCE_DATE_EPOCH; earlier ones (a checkout's) would stay.
find "$stage" -exec touch --no-dereference --date="@$SOURCE_DATE_EPOCH" {} +

# The changelog's entries, from the Debian changelog the .deb ships: one line of date, name
# and version, then its items.
zcat -- "$stage/usr/share/doc/quadrune/changelog.gz" >"$work/changelog"
[ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$version" ] ||
    die "the changelog's latest entry is not $version: add an entry for $version"
packager=$(dpkg-parsechangelog -l "$work/changelog" -S Maintainer)
changelog=$(dpkg-parsechangelog -l "$work/changelog" --all --format rfc822 | awk '
    /^Version: / { version = $2 }
    /^Maintainer: / { sub(/^Maintainer: /, ""); maintainer = $0 }
    /^Date: / { sub(/^Date: /, ""); date = $0 }
    /^Changes:/ { if (entries++) print ""; print version "\t" maintainer "\t" date }
    /^   \* / { sub(/^   \* /, "- "); print }
    /^     [^ ]/ { sub(/^     /, "  "); print }' |
    while IFS=$'\t' read -r first maintainer date; do
        if [ -n "$date" ]; then
            echo "* $(LC_ALL=C date -u -d "$date" '+%a %b %d %Y') $maintainer - $first-1"
        else
            echo "$first"
        fi
    done)
recipe=$work/quadrune-rpm
while IFS= read -r line; do
    case $line in
    *@VERSION@*) echo "${line//@VERSION@/$version}" ;;
    *@PACKAGER@*) echo "${line//@PACKAGER@/$packager}" ;;
    *@URL@*) echo "${line//@URL@/$PROJECT_URL}" ;;
    @CHANGELOG@) echo "$changelog" ;;
    *) echo "$line" ;;
    esac
done <"$SOURCE_DIR/quadrune-rpm.in" >"$recipe"

rpmbuild --quiet -bb "$recipe" \
    --define "_topdir $work/rpmbuild" \
    --define "stage $stage" \
    --define "_buildhost reproducible" \
    --define "use_source_date_epoch_as_buildtime 1" \
    --define "clamp_mtime_to_source_date_epoch 1" \
    --define "source_date_epoch_from_changelog 0" \
    --define "_build_id_links none" \
    --define "debug_package %{nil}" \
    --define "__os_install_post %{nil}" \
    --define "_binary_payload w9.xzdio" \
    >"$work/rpmbuild.log" 2>&1 || { cat "$work/rpmbuild.log" >&2; die "rpmbuild failed"; }
rpm=$work/rpmbuild/RPMS/x86_64/quadrune-$version-1.x86_64.rpm
[ -f "$rpm" ] || die "rpmbuild made no $(basename "$rpm")"
mkdir -p "$out"
cp -- "$rpm" "$out/"
echo "$(cd "$out" && pwd)/$(basename "$rpm")"
