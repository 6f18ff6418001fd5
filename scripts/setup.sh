#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the tools need, when missing.
# Quiet and quick when everything is there; as root, or through sudo otherwise.
set -euo pipefail

# The one list: add a package here when the build or a test comes to need it.
PACKAGES=(
    # native build and tests
    cmake ninja-build g++ gcc python3
    googletest libgtest-dev libgmock-dev libbenchmark-dev libssl-dev
    # fuzzing: clang 14 and its runtime, which holds libFuzzer
    clang libclang-rt-14-dev
    # Windows cross build
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    # Windows tests: Wine on a virtual X display, and tools to look at it
    wine wine64 xvfb x11-utils xdotool imagemagick
    # the X libraries Wine's display driver loads at run time (only recommended by Wine)
    libxrender1 libxcursor1 libxrandr2 libxi6 libxcomposite1 libxinerama1 libxxf86vm1 libxfixes3
    # icons and installer
    icoutils nsis
)

# dpkg-query fails on a package it has never heard of: that one is simply missing.
installed=" $({ dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "${PACKAGES[@]}" 2>/dev/null || true; } |
    awk '$1 == "ii" { printf "%s ", $2 }')"
missing=()
for package in "${PACKAGES[@]}"; do
    [[ $installed == *" $package "* ]] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "setup: run as root or install sudo: missing ${missing[*]}" >&2; exit 1; }
    as_root=(sudo)
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
# Without recommends: Wine's would bring 32-bit, sound, printing and font extras the tests do not use.
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
