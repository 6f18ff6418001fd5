#!/usr/bin/env bash
# The release command: builds the game for Windows (preset release: stripped Release build in
# build/release), checks the shipped binaries and the zip, and puts the release artifacts into
# dist/ of the checkout: the portable zip, the per-user installer and their SHA-256 sums.
# It also builds the Linux program (preset linux-release) and its .deb, checked as the test
# suite checks it, into the same dist/ and sums.
# Works from any folder.
#
#   scripts/release.sh [--no-setup]
#
#   --no-setup   skip scripts/setup.sh (the packages are known to be there)
#
# The installer's round trip under Wine is part of the test command (scripts/test.sh), which
# builds the same installer in build/windows.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
readonly PRESET=release
readonly BUILD=$repo/build/$PRESET
readonly DIST=$repo/dist

say() { echo "release: $*" >&2; }
die() { say "$*"; exit 1; }

setup=1
for arg in "$@"; do
    case $arg in
    --no-setup) setup=0 ;;
    -h | --help) sed -n '2,14p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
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
# Only this build's artifacts: an older version's would otherwise be shipped beside them.
rm -rf -- "$BUILD/dist"
cmake --preset "$PRESET" >/dev/null || die "configure failed (cmake --preset $PRESET)"
cmake --build --preset "$PRESET" -j "$(nproc)" || die "build failed (cmake --build --preset $PRESET)"

cache_value() {
    sed -n "s/^$1:[A-Z]*=//p" "$BUILD/CMakeCache.txt"
}
version=$(cache_value CMAKE_PROJECT_VERSION)
objdump=$(cache_value CMAKE_OBJDUMP)
[ -n "$version" ] && [ -n "$objdump" ] || die "no project version or objdump in $BUILD/CMakeCache.txt"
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
check "$repo/tests/ship/check_pe.sh" "$objdump" "$BUILD/bin/quadrune.exe" "$BUILD/bin/mh.dll"
check "$repo/tests/ship/check_resources.sh" "$objdump" "$BUILD/bin/quadrune.exe" "$version"
check python3 "$repo/tests/ship/check_zip.py" "$zip" "$BUILD/bin/quadrune.exe" "$BUILD/bin/mh.dll" \
    "$repo/README.md" "$repo/LICENSE"

# ---- the Linux package: native Release build, packed by its install rules ----
readonly LINUX_BUILD=$repo/build/linux-release
cmake --preset linux-release >/dev/null || die "configure failed (cmake --preset linux-release)"
cmake --build --preset linux-release -j "$(nproc)" || die "build failed (cmake --build --preset linux-release)"
check "$repo/tests/package/check_deb.sh" "$LINUX_BUILD"
deb=$(echo "$LINUX_BUILD"/package-check/first/quadrune_"$version"_*.deb)
[ -f "$deb" ] || die "no .deb of $version in $LINUX_BUILD/package-check/first"

# ---- dist/ ----
rm -rf -- "$DIST"
mkdir -p "$DIST"
cp -- "$zip" "$setup_exe" "$DIST/"
(cd "$DIST" && sha256sum -- "$(basename "$zip")" "$(basename "$setup_exe")" >SHA256SUMS)
cp -- "$deb" "$DIST/"
(cd "$DIST" && sha256sum -- "$(basename "$deb")" >>SHA256SUMS)

say "Quadrune $version in $DIST:"
(cd "$DIST" && stat -c '  %9s  %n' -- "$(basename "$zip")" "$(basename "$setup_exe")" "$(basename "$deb")" SHA256SUMS) >&2
