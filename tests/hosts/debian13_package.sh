#!/usr/bin/env bash
# The package players download, on the current Debian stable: makes (or reuses) the Debian 13
# root, builds the Release program and its .deb as a release does, and inside the root
# installs it with apt, runs `quadrune --version`, removes it (nothing may stay behind) and
# installs it again, for the hosts tests that play it there; the portable tarball's program
# answers `--version` there too.
# Usage: debian13_package.sh <build dir>
set -uo pipefail
build=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/../.." && pwd)
release=$build/debian13/linux-release

status=0
ok() { echo "ok: $*"; }
wrong() { echo "WRONG: $*"; status=1; }
fail() { echo "WRONG: $*"; exit 1; }

root=$("$repo/scripts/debian13-root.sh") || fail "no Debian 13 root: see the lines above"
inside() { "$repo/scripts/debian13-root.sh" --run "$@"; }

# ---- the Release program and its .deb ----
cmake --preset linux-release -S "$repo" -B "$release" >/dev/null || fail "configuring $release"
cmake --build "$release" -j 6 >/dev/null || fail "building $release"
drop=$(mktemp -d /tmp/quadrune-debian13.XXXXXX)
trap 'rm -rf -- "$drop"' EXIT
deb=$("$repo/linux/package/make_deb.sh" "$release" "$drop") || fail "make_deb.sh failed"
chmod 0755 "$drop"
ok "built $(basename "$deb")"

# ---- install, run, remove, install again ----
apt_get() { inside env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -qq "$@" </dev/null; }
if apt_get install -y --no-install-recommends "$deb"; then ok "apt install ./$(basename "$deb")"; else
    fail "apt install ./$(basename "$deb") inside $root"; fi
version=$(inside quadrune --version) || wrong "quadrune --version failed inside the root"
expected="quadrune $(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$release/CMakeCache.txt")"
if [ "$version" = "$expected" ]; then ok "$version"; else wrong "--version said '$version', not '$expected'"; fi

files=$(inside dpkg-query -L quadrune) || fail "dpkg-query -L quadrune"
if apt_get remove --purge -y quadrune; then ok "apt remove --purge quadrune"; else wrong "apt remove --purge quadrune"; fi
left=()
while IFS= read -r path; do
    [ -n "$path" ] && [ ! -d "$root$path" ] && [ -e "$root$path" ] && left+=("$path")
done <<<"$files"
if [ ${#left[@]} -eq 0 ]; then ok "removal left none of its files"; else wrong "removal left ${left[*]}"; fi
if inside dpkg --status quadrune >/dev/null 2>&1; then wrong "dpkg still knows quadrune after the purge"; fi

if apt_get install -y --no-install-recommends "$deb"; then ok "installed again for the hosts tests"; else
    wrong "the second install failed"; fi

# ---- the portable tarball's program, unpacked where a player would ----
tarball=$("$repo/linux/package/make_tarball.sh" "$release" "$drop") || fail "make_tarball.sh failed"
tar -xzf "$tarball" -C "$drop"
portable=$(inside "$drop/$(basename "$tarball" .tar.gz)/bin/quadrune" --version) ||
    wrong "the tarball's program failed inside the root"
if [ "$portable" = "$expected" ]; then ok "the tarball's program: $portable"; else
    wrong "the tarball's --version said '$portable', not '$expected'"; fi
exit $status
