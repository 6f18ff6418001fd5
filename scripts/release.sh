#!/usr/bin/env bash
# The release command: builds the game for Windows from scratch (preset release: stripped
# Release build in build/release), checks the shipped binaries and the zip, and puts the release
# artifacts into dist/ of the checkout: the portable zip, the per-user installer, their winget
# (dist/winget/) and Scoop (dist/scoop/) manifests, and the SHA-256 sums, which it prints. It
# also builds the Linux program (preset linux-release), its .deb, its portable tarball, its RPM,
# and its Arch PKGBUILD and package, checked as the test suite checks them, into the same dist/
# and sums.
# Works from any folder.
#
#   scripts/release.sh [--no-setup]
#
#   --no-setup   skip scripts/setup.sh (the packages are known to be there)
#
# The build is reproducible: every date in it is the time of the last commit
# (SOURCE_DATE_EPOCH, or that variable when it is set), so the same commit gives the same bytes
# in any folder, at any time, under any umask, and a download can be checked by building it
# again and comparing SHA256SUMS. The installer's round trip under Wine is part of the test
# command (scripts/test.sh), which builds the same installer in build/windows.
set -euo pipefail

# shellcheck source=scripts/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
readonly PRESET=release
readonly BUILD=$repo/build/$PRESET
readonly DIST=$repo/dist

setup=1
for arg in "$@"; do
    case $arg in
    --no-setup) setup=0 ;;
    -h | --help) usage; exit 0 ;;
    *) die "unknown option '$arg' (try --help)" ;;
    esac
done

cd "$repo"
# Nothing here reads input.
exec </dev/null

# ---- packages, build ----
if [ "$setup" -eq 1 ]; then
    "$repo/scripts/setup.sh" || die "setup failed"
fi

# The linker stamps the binaries and the zip dates its entries with this time. Read at build
# time, so the tree is built afresh: a binary linked under another commit's time would stay.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$repo" log -1 --format=%ct 2>/dev/null) ||
        die "not a git checkout: set SOURCE_DATE_EPOCH to the release's time (seconds since 1970)"
    if [ -n "$(git -C "$repo" status --porcelain --untracked-files=no)" ]; then
        say "the checkout differs from its last commit: these files are not what a clone of it builds"
    fi
fi
[[ $SOURCE_DATE_EPOCH =~ ^[0-9]+$ ]] || die "SOURCE_DATE_EPOCH is not a number of seconds: '$SOURCE_DATE_EPOCH'"
export SOURCE_DATE_EPOCH
rm -rf -- "$BUILD"
cmake --preset "$PRESET" >/dev/null || die "configure failed (cmake --preset $PRESET)"
cmake --build --preset "$PRESET" -j "$(nproc)" || die "build failed (cmake --build --preset $PRESET)"

cache_value() {
    sed -n "s/^$1:[A-Z]*=//p" "$BUILD/CMakeCache.txt"
}
version=$(cache_value CMAKE_PROJECT_VERSION)
objdump=$(cache_value CMAKE_OBJDUMP)
[[ -n $version && -n $objdump ]] || die "no project version or objdump in $BUILD/CMakeCache.txt"
zip=$BUILD/dist/quadrune-$version-win64.zip
setup_exe=$BUILD/dist/quadrune-$version-setup.exe
for artifact in "$zip" "$setup_exe"; do
    [ -s "$artifact" ] || die "the build made no $(basename "$artifact") (is nsis installed? see scripts/setup.sh)"
done

# ---- the checks of the test suite's that need no Wine, on these very files ----
log=$BUILD/release-checks.log
: >"$log"
check() {
    if ! "$@" >>"$log" 2>&1; then
        grep -v '^ok: ' "$log" >&2 || true
        die "check failed: $*"
    fi
}
check "$repo/tests/windows/installer/check_pe.sh" "$objdump" "$BUILD/bin/quadrune.exe" "$BUILD/bin/mh.dll"
check "$repo/tests/windows/installer/check_resources.sh" "$objdump" "$BUILD/bin/quadrune.exe" "$version"
check python3 "$repo/tests/windows/installer/check_zip.py" "$zip" "$BUILD/bin/quadrune.exe" "$BUILD/bin/mh.dll" \
    "$repo/windows/installer/README.txt" "$repo/LICENSE"
manifests=$BUILD/manifests
check "$repo/tests/windows/installer/check_manifests.sh" "$version" "$setup_exe" "$zip" "$manifests"

# ---- the Linux package: native Release build, packed by its install rules ----
readonly LINUX_BUILD=$repo/build/linux-release
cmake --preset linux-release >/dev/null || die "configure failed (cmake --preset linux-release)"
cmake --build --preset linux-release -j "$(nproc)" || die "build failed (cmake --build --preset linux-release)"
check "$repo/tests/linux/package/check_deb.sh" "$LINUX_BUILD"
deb=$(echo "$LINUX_BUILD"/package-check/first/quadrune_"$version"_*.deb)
[ -f "$deb" ] || die "no .deb of $version in $LINUX_BUILD/package-check/first"
check "$repo/tests/linux/package/check_tarball.sh" "$LINUX_BUILD"
tarball=$LINUX_BUILD/tarball-check/first/quadrune-$version-linux-x86_64.tar.gz
[ -f "$tarball" ] || die "no $(basename "$tarball") in $LINUX_BUILD/tarball-check/first"
check "$repo/tests/linux/package/check_rpm.sh" "$LINUX_BUILD"
rpm=$LINUX_BUILD/rpm-check/first/quadrune-$version-1.x86_64.rpm
[ -f "$rpm" ] || die "no $(basename "$rpm") in $LINUX_BUILD/rpm-check/first"
# The PKGBUILD names the tarball by its hash, so it is made from the very file shipped.
check "$repo/tests/linux/package/check_arch.sh" "$LINUX_BUILD" "$tarball"
arch_package=$LINUX_BUILD/arch-check/first/quadrune-bin-$version-1-x86_64.pkg.tar.zst
[ -f "$arch_package" ] || die "no $(basename "$arch_package") in $LINUX_BUILD/arch-check/first"

# ---- dist/ ----
rm -rf -- "$DIST"
mkdir -p "$DIST"
cp -- "$zip" "$setup_exe" "$DIST/"
cp -R -- "$manifests/winget" "$manifests/scoop" "$DIST/"
(cd "$DIST" && sha256sum -- "$(basename "$zip")" "$(basename "$setup_exe")" winget/* scoop/* >SHA256SUMS)
linux_files=("$deb" "$tarball" "$rpm" "$arch_package" "$(dirname "$arch_package")/PKGBUILD")
cp -- "${linux_files[@]}" "$DIST/"
for file in "${linux_files[@]}"; do
    (cd "$DIST" && sha256sum -- "$(basename "$file")" >>SHA256SUMS)
done

say "Quadrune $version in $DIST, built at $(date -u -d "@$SOURCE_DATE_EPOCH" '+%Y-%m-%d %H:%M:%S UTC'):"
(cd "$DIST" && find . -type f -printf '%P\n' | LC_ALL=C sort | xargs stat -c '  %9s  %n') >&2
say "SHA256SUMS:"
cat "$DIST/SHA256SUMS"
