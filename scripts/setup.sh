#!/usr/bin/env bash
# Installs the Debian packages of one set, when missing: "play" for building and playing the
# game (natively, and under Wine with play.sh --wine), "test" (the default) for everything the
# build, the tests and the tools need. Quiet and quick when everything is there; as root, or
# through sudo otherwise.
#
#   scripts/setup.sh [play|test]
set -euo pipefail

# shellcheck source=scripts/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# The lists: add a package to the set whose command comes to need it.
PLAY_PACKAGES=(
    # building: Python draws the icons; the Windows preset configures its tests, which take
    # GoogleTest from its sources
    cmake ninja-build g++ gcc python3 googletest
    # the native Linux program
    pkg-config libgtk-3-dev libx11-dev libxi-dev libxrandr-dev
    # the Windows program, cross-compiled
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
    # Wine on a virtual X display, and tools to look at it
    wine wine64 xvfb x11-utils xdotool
    # the X libraries Wine's display driver loads at run time (only recommended by Wine)
    libxrender1 libxcursor1 libxrandr2 libxi6 libxcomposite1 libxinerama1 libxxf86vm1 libxfixes3
)
TEST_PACKAGES=(
    "${PLAY_PACKAGES[@]}"
    # native tests and benchmarks
    libgtest-dev libgmock-dev libssl-dev
    # fuzzing: clang 14 and its runtime, which holds libFuzzer
    clang libclang-rt-14-dev
    # the native Linux program's tests: synthetic input, and a session bus of their own
    # (dbus-daemon holds dbus-run-session, dbus-bin the hosts tests' dbus-monitor)
    libxtst-dev libxdamage-dev dbus dbus-daemon dbus-bin
    # X11 panels that host only the XEmbed system tray, for the tray icon's tests
    trayer i3-wm polybar tint2
    # pictures, icons and installer
    imagemagick icoutils nsis
    # the checks of the sources (scripts/check.sh): the shell scripts and the C and C++ format
    shellcheck clang-format
    # checks of the Linux package
    desktop-file-utils appstream lintian dpkg-dev fakeroot
    # the RPM (rpmbuild, rpmlint) and the Arch package (makepkg, which asks pacman what is
    # installed, and compresses with zstd; bsdtar also unpacks the RPM)
    rpm rpmlint makepkg pacman-package-manager zstd libarchive-tools
    # the winget and Scoop manifests: written and read as YAML, and linted
    python3-yaml yamllint
    # real panels for the hosts tests (tests/hosts) and the whole-desktop benchmark
    # (bench/linux), each run headless: LXQt's panel, MATE's panel with its notification area,
    # XFCE's panel with xfconf for its settings
    lxqt-panel mate-panel xfce4-panel xfconf
    # real Wayland panels the hosts tests play in: Waybar's tray on sway (screenshots by grim),
    # and GNOME Shell with the AppIndicator extension
    sway waybar grim gnome-shell gnome-shell-extension-appindicator
    # KDE Plasma on X11 for the hosts tests: its panel and tray (plasmashell), window manager
    # and kded5, which holds the status notifier watcher; the largest install of the set
    plasma-desktop plasma-workspace kwin-x11 kded5 breeze
    # Debian 13's desktops for the hosts tests, in a root of their own (scripts/debian13-root.sh)
    mmdebstrap bubblewrap
)

case ${1:-test} in
play) PACKAGES=("${PLAY_PACKAGES[@]}") ;;
test) PACKAGES=("${TEST_PACKAGES[@]}") ;;
-h | --help) usage; exit 0 ;;
*) say "unknown set '$1' (play or test)"; exit 2 ;;
esac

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
    command -v sudo >/dev/null || die "run as root or install sudo: missing ${missing[*]}"
    as_root=(sudo)
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# Another install running at the same moment (a second checkout's setup) is waited for, not failed on.
apt_wait=(-o DPkg::Lock::Timeout=900)
"${as_root[@]}" apt-get "${apt_wait[@]}" update -qq
# Without recommends: Wine's would bring 32-bit, sound, printing and font extras the tests do not use.
"${as_root[@]}" apt-get "${apt_wait[@]}" install -y -qq --no-install-recommends "${missing[@]}" </dev/null
