#!/usr/bin/env bash
# Builds quadrune_<version>_<arch>.deb from a Linux build by its own install rules: installs the
# build into a staging folder (cmake --install --prefix /usr --strip), adds the control files
# and packs it. Prints the package's path.
#
#   make_deb.sh BUILD_DIR OUTPUT_DIR
#
# Reproducible: the same build and commit give the same bytes. File times are
# SOURCE_DATE_EPOCH (by default the time of the last commit), modes are fixed, owners root.
# Depends comes from dpkg-shlibdeps: the packages of the libraries the program links, and
# GTK, which the program loads itself when its first box opens; GLib and GTK by their old
# names and their t64 ones.
set -euo pipefail

# shellcheck source=scripts/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib.sh"

readonly PACKAGE=quadrune
SOURCE_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
readonly SOURCE_DIR

[ $# -eq 2 ] || die "usage: make_deb.sh BUILD_DIR OUTPUT_DIR"
build=$1
out=$2
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null) || true
[ -n "$version" ] || die "no project version in $build/CMakeCache.txt: configure the build first"

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$SOURCE_DIR" log -1 --format=%ct 2>/dev/null) ||
        die "not a git checkout: set SOURCE_DATE_EPOCH"
fi
export SOURCE_DATE_EPOCH

work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT

# Where dpkg-shlibdeps looks for a package's files: debian/<package>/ of a source tree,
# beside DEBIAN/.
root=$work/src/debian/$PACKAGE
mkdir -p "$root/DEBIAN"
DESTDIR=$root cmake --install "$build" --prefix /usr --strip >/dev/null ||
    die "installing $build failed"
[ -x "$root/usr/bin/$PACKAGE" ] || die "the install of $build has no usr/bin/$PACKAGE: build it first"
install -D -m 0644 -- "$SOURCE_DIR/lintian-overrides" "$root/usr/share/lintian/overrides/$PACKAGE"
# As dh_strip does: the compiler's notes are of no use in an installed program.
strip --remove-section=.comment --remove-section=.note -- "$root/usr/bin/$PACKAGE"

# The changelog names the release and its maintainer; a version without its entry is a mistake.
zcat -- "$root/usr/share/doc/$PACKAGE/changelog.gz" >"$work/changelog"
changelog_field() { dpkg-parsechangelog -l "$work/changelog" -S "$1"; }
[ "$(changelog_field Version)" = "$version" ] ||
    die "the changelog's latest entry is $(changelog_field Version), not $version: add an entry for $version"
maintainer=$(changelog_field Maintainer)

# ---- control files ----
arch=$(dpkg --print-architecture)
# dpkg-shlibdeps reads the package list of a source tree; a minimal one serves.
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$PACKAGE" "$PACKAGE" >"$work/src/debian/control"
depends=$(cd "$work/src" && dpkg-shlibdeps -O "debian/$PACKAGE/usr/bin/$PACKAGE" | sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || die "dpkg-shlibdeps found no libraries in $root/usr/bin/$PACKAGE"
# dpkg-shlibdeps cannot see a library opened at run time. Every GTK function the boxes
# call is in libgtk-3-0's symbols file since 3.0.0.
depends="$depends, libgtk-3-0 (>= 3.0.0)"
# Ubuntu 24.04 and Debian 13 renamed these two for their 64-bit time; apt finds the new ones
# through Provides, graphical installers only by name, so each is named both ways.
renamed=()
IFS=, read -ra clauses <<<"$depends"
for clause in "${clauses[@]}"; do
    clause=${clause# }
    case $clause in
    "libglib2.0-0 "* | libglib2.0-0 | "libgtk-3-0 "* | libgtk-3-0)
        name=${clause%% *}
        clause="${name}t64${clause#"$name"} | $clause"
        ;;
    esac
    renamed+=("$clause")
done
depends=$(printf '%s, ' "${renamed[@]}")
depends=${depends%, }

cat >"$root/DEBIAN/control" <<EOF
Package: $PACKAGE
Version: $version
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $(du -s -k --apparent-size --exclude=DEBIAN "$root" | cut -f1)
Depends: $depends
Suggests: gnome-shell-extension-appindicator
Section: games
Priority: optional
Description: falling-block puzzle game played in a notification-area icon
 Quadrune paints a falling-block game into one icon of the panel: the well,
 the falling piece, the next piece and the score, each cell one pixel.
 .
 On X11 it hears the mouse and the keyboard from anywhere on the desktop,
 without taking input away from other programs; on Wayland it is steered
 through its icon and the global shortcuts the desktop binds for it. The
 panel must show status notifier items: KDE Plasma, Xfce, LXQt, MATE,
 Cinnamon and Waybar do; GNOME does with the AppIndicator extension.
EOF
(cd "$root" && find usr -type f | LC_ALL=C sort | xargs md5sum) >"$root/DEBIAN/md5sums"

# ---- modes, times, archive ----
find "$root" -type d -exec chmod 0755 {} +
find "$root" -type f -exec chmod 0644 {} +
chmod 0755 "$root/usr/bin/$PACKAGE"
find "$root" -exec touch --no-dereference --date="@$SOURCE_DATE_EPOCH" {} +

mkdir -p "$out"
deb=$(cd "$out" && pwd)/${PACKAGE}_${version}_${arch}.deb
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "$deb"
