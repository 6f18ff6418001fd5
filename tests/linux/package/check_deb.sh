#!/usr/bin/env bash
# Checks the .deb that linux/package/make_deb.sh builds from this build tree, as a release
# builds it: reproducible bytes, the files and their modes and owners, the control fields,
# the desktop files as installed, and lintian.
# Usage: check_deb.sh <build dir>
set -uo pipefail
build=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
make_deb=$here/../../../linux/package/make_deb.sh
out=$build/package-check

# Every file the package holds; the folders above them come with them. No autostart entry
# (etc/xdg/autostart): starting at login is the player's choice, made from the icon's menu.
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
    usr/share/lintian/overrides/quadrune
    usr/share/man/man6/quadrune.6.gz
    usr/share/metainfo/io.github.quadrune.Quadrune.metainfo.xml
)
# The libraries the program is built on; Depends must name each one's package.
readonly RUNTIME_PACKAGES=(libc6 libglib2.0-0 libgtk-3-0 libx11-6 libxi6 libxrandr2)
readonly RENAMED_PACKAGES=(libglib2.0-0 libgtk-3-0)

status=0
ok() { echo "ok: $*"; }
wrong() { echo "WRONG: $*"; status=1; }

rm -rf -- "$out"
# ---- built twice, the same bytes ----
deb=$("$make_deb" "$build" "$out/first") || { echo "WRONG: make_deb.sh failed"; exit 1; }
again=$("$make_deb" "$build" "$out/second") || { echo "WRONG: make_deb.sh failed the second time"; exit 1; }
if cmp -s -- "$deb" "$again"; then ok "built twice, the same bytes"; else wrong "two builds of $(basename "$deb") differ"; fi

# ---- files, modes, owners ----
listing=$(dpkg-deb --contents "$deb")
files=$(awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' <<<"$listing" | LC_ALL=C sort)
expected=$(printf '%s\n' "${FILES[@]}" | LC_ALL=C sort)
if [ "$files" = "$expected" ]; then ok "the ${#FILES[@]} files"; else
    wrong "files differ (< package, > expected):"; diff <(echo "$files") <(echo "$expected"); fi
modes=$(awk '$2 != "root/root" ||
             ($1 ~ /^d/ && $1 != "drwxr-xr-x") ||
             ($1 ~ /^-/ && $6 == "./usr/bin/quadrune" && $1 != "-rwxr-xr-x") ||
             ($1 ~ /^-/ && $6 != "./usr/bin/quadrune" && $1 != "-rw-r--r--") ||
             $1 !~ /^[-d]/' <<<"$listing")
if [ -z "$modes" ]; then ok "owners root, folders 0755, the program 0755, other files 0644"; else
    wrong "modes or owners:"; echo "$modes"; fi

# ---- control fields ----
field() { dpkg-deb --field "$deb" "$1"; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")
if [ "$(field Version)" = "$version" ]; then ok "Version $version"; else
    wrong "Version $(field Version), project $version"; fi
depends=$(field Depends)
# One line a clause, its alternatives' package names apart by spaces.
clauses=$(tr ',' '\n' <<<"$depends" | sed -E 's/\([^)]*\)//g; s/[|]/ /g; s/ +/ /g; s/^ //; s/ $//')
missing=()
for package in "${RUNTIME_PACKAGES[@]}"; do
    grep -qE "(^| )${package//./\\.}( |$)" <<<"$clauses" || missing+=("$package")
done
if [ ${#missing[@]} -eq 0 ]; then ok "Depends: $depends"; else wrong "Depends lacks ${missing[*]}: $depends"; fi
# Renamed for 64-bit time on newer distributions: one clause must accept either name.
for package in "${RENAMED_PACKAGES[@]}"; do
    if grep -qxF "${package}t64 $package" <<<"$clauses"; then ok "Depends accepts ${package}t64 or $package"; else
        wrong "Depends has no '${package}t64 | $package': $depends"; fi
done

# ---- the desktop files as installed ----
tree=$out/tree
dpkg-deb --extract "$deb" "$tree"
if desktop-file-validate "$tree"/usr/share/applications/*.desktop; then ok "desktop-file-validate"; else
    wrong "desktop-file-validate"; fi
if appstreamcli validate-tree --no-net --pedantic --strict "$tree"; then ok "appstreamcli validate-tree"; else
    wrong "appstreamcli validate-tree"; fi
release=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$tree"/usr/share/metainfo/*.xml | head -n 1)
if [ "$release" = "$version" ]; then ok "latest AppStream release $version"; else
    wrong "latest AppStream release is '$release', the project's version $version"; fi

# ---- lintian, overrides from the package itself ----
# lintian's own note that it runs as root is no finding.
if lintian --pedantic --fail-on error,warning,info,pedantic "$deb" 2>&1 |
    grep -v '^running with root privileges'; [ "${PIPESTATUS[0]}" -eq 0 ]; then
    ok "lintian --pedantic"
else
    wrong "lintian"
fi
exit $status
