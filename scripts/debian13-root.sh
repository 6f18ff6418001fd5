#!/usr/bin/env bash
# Makes the Debian 13 ("trixie") root that the hosts tests play today's desktops in: once, with
# mmdebstrap from Debian's mirror, outside any build tree, so that every clone on this machine
# shares it; made again when its package list changes. Prints the root's path.
#
#   scripts/debian13-root.sh           make the root when missing or out of date; print its path
#   scripts/debian13-root.sh --path    print where the root is, make nothing
#   scripts/debian13-root.sh --run CMD...
#                                      run CMD inside the root (as `run_in_root` below does)
#
# QUADRUNE_DEBIAN13_ROOT puts the root elsewhere (default /var/cache/quadrune/debian13). Making
# it needs root (through sudo otherwise), about 5 GB and a few minutes of download.
set -euo pipefail

# shellcheck source=scripts/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

readonly ROOT=${QUADRUNE_DEBIAN13_ROOT:-/var/cache/quadrune/debian13}
readonly MIRROR=http://deb.debian.org/debian

# What each host of Debian 13 needs, without Recommends; add a package to the host that needs it.
readonly PACKAGES=(
    # the session of every host: its buses, and GTK and GLib, which the game's .deb depends on
    dbus dbus-daemon dbus-bin libglib2.0-bin libgtk-3-0t64 ca-certificates
    # KDE Plasma 6 on Wayland (KWin nested in the X display) and on X11, its watcher (kded6),
    # global shortcuts, the screen locker and the portal
    plasma-workspace plasma-desktop kwin-wayland kwin-x11 kded6 qt6-wayland breeze
    kglobalacceld libkscreenlocker6 xdg-desktop-portal xdg-desktop-portal-kde
    # GNOME Shell 48 with the AppIndicator extension, and its portal
    gnome-shell gnome-shell-extension-appindicator xdg-desktop-portal-gnome
    # Cinnamon 6.4, whose status applet is fed by xapp-sn-watcher
    cinnamon xapp-sn-watcher
    # Xfce's panel with its settings daemon, LXQt's panel
    xfce4-panel xfconf lxqt-panel
)

# Runs a command inside the root with this machine's /tmp (X sockets, the tests' buses and
# homes), /dev, /proc and /sys; in the caller's process tree, so ending the caller ends it.
run_in_root() {
    exec bwrap --bind "$ROOT" / --dev-bind /dev /dev --proc /proc --ro-bind /sys /sys \
        --bind /tmp /tmp --die-with-parent -- "$@"
}

# What the root was made from: the list and the options, as one line.
recipe() {
    printf 'trixie --variant=apt %s\n' "${PACKAGES[*]}"
}

make_root() {
    local as_root=() new=$ROOT.new
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || die "making $ROOT needs root, or sudo"
        as_root=(sudo)
    fi
    command -v mmdebstrap >/dev/null || die "mmdebstrap is missing: scripts/setup.sh test installs it"
    say "making the Debian 13 root in $ROOT from $MIRROR (a few minutes)"
    "${as_root[@]}" mkdir -p "$(dirname "$ROOT")"
    "${as_root[@]}" rm -rf -- "$new"
    local include
    include=$(IFS=,; echo "${PACKAGES[*]}")
    if ! "${as_root[@]}" mmdebstrap --quiet --variant=apt --mode=root --include="$include" \
        trixie "$new" "$MIRROR" >&2; then
        "${as_root[@]}" rm -rf -- "$new"
        die "mmdebstrap could not make the Debian 13 root from $MIRROR (is the mirror reachable?)"
    fi
    recipe | "${as_root[@]}" tee "$new/.quadrune-recipe" >/dev/null
    "${as_root[@]}" rm -rf -- "$ROOT"
    "${as_root[@]}" mv -- "$new" "$ROOT"
}

up_to_date() {
    [ -f "$ROOT/.quadrune-recipe" ] && [ "$(cat -- "$ROOT/.quadrune-recipe")" = "$(recipe)" ]
}

case ${1:-} in
--path) echo "$ROOT"; exit 0 ;;
--run) shift; [ $# -gt 0 ] || die "--run needs a command"; up_to_date || die "no Debian 13 root in $ROOT: run scripts/debian13-root.sh"; run_in_root "$@" ;;
-h | --help) usage; exit 0 ;;
"") ;;
*) die "unknown argument '$1' (see --help)" ;;
esac

# Two checkouts' tests may ask at once: the second waits for the first's root.
mkdir -p "$(dirname "$ROOT")" 2>/dev/null || true
exec 9>"$ROOT.lock"
flock 9
up_to_date || make_root
echo "$ROOT"
