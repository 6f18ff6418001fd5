#!/usr/bin/env bash
# Plays Quadrune on Linux: installs what is missing, builds the native game and runs it in the
# desktop's panel, or with --wine runs the Windows build under Wine in a desktop window of its
# own. Returns when the game has been closed.
#
#   scripts/play.sh [--no-setup] [--no-build] [--wine]
#
#   --no-setup   skip scripts/setup.sh (the packages are known to be there)
#   --no-build   play the game already built
#   --wine       play quadrune.exe with mh.dll under Wine, in a virtual desktop window with a
#                taskbar, whose notification area shows the game's icon on any Linux desktop
#
# The native game is the Release build that the .deb ships (preset linux-release, in
# ${QUADRUNE_PLAY_BUILD:-build/linux-release}), not the test build, whose sanitizers make it
# slower and bigger to no use for a player. It keeps its scores in
# ${XDG_DATA_HOME:-~/.local/share}/quadrune/hiscores.dat.
#
# Under Wine the game is built in ${QUADRUNE_PLAY_BUILD:-build/windows} and its high-score
# file lands beside it, in bin/. It gets a Wine prefix of its own, made on the first run
# (about 700 MB): ${QUADRUNE_PLAY_PREFIX:-${XDG_DATA_HOME:-~/.local/share}/quadrune/wine}.
set -euo pipefail

readonly DESKTOP_NAME=Quadrune
readonly DESKTOP_SIZE=1024x768
readonly PREFIX_TIMEOUT=300   # seconds for a first prefix
readonly SERVER_WAIT=30       # seconds for Wine's server to go after the game

# shellcheck source=scripts/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

setup=1
compile=1
wine=0
for arg in "$@"; do
    case $arg in
    --no-setup) setup=0 ;;
    --no-build) compile=0 ;;
    --wine) wine=1 ;;
    -h | --help) usage; exit 0 ;;
    *) die "unknown option '$arg' (try --help)" ;;
    esac
done

# ---- packages, build ----

if [ "$setup" = 1 ]; then
    [ -x "$repo/scripts/setup.sh" ] || die "scripts/setup.sh is missing"
    "$repo/scripts/setup.sh" play
fi

# ---- the native game ----

# Panels show the game's icon through a StatusNotifierWatcher on the session bus; without one
# the game docks in an X11 system tray if there is one, and otherwise waits for either.
check_tray_host() {
    local owned
    command -v gdbus >/dev/null || { say "cannot tell whether this desktop shows tray icons (no gdbus)"; return 0; }
    owned=$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
        --method org.freedesktop.DBus.NameHasOwner org.kde.StatusNotifierWatcher 2>/dev/null) ||
        { say "cannot tell whether this desktop shows tray icons (no session bus)"; return 0; }
    [ "$owned" = "(true,)" ] && return 0
    say "nothing hosts status notifier items on the session bus. On X11 the icon goes to the"
    say "panel's X11 system tray instead (i3bar, polybar, tint2, trayer); without either tray the"
    say "game starts anyway and its icon appears as soon as one runs. To get one:"
    say "  GNOME: sudo apt install gnome-shell-extension-appindicator, log out and in, then"
    say "         gnome-extensions enable ubuntu-appindicators@ubuntu.com"
    say "  KDE Plasma, Xfce, LXQt, MATE, Cinnamon: add the panel's status notifier (system tray) plugin"
    say "  i3: the bar's tray is there unless tray_output none; polybar: tray-position in the bar"
}

play_native() {
    local build=${QUADRUNE_PLAY_BUILD:-$repo/build/linux-release}
    local game=$build/bin/quadrune
    if [ "$compile" = 1 ]; then
        (cd "$repo" && cmake --preset linux-release -B "$build" >/dev/null) || die "configuring the Linux build failed"
        cmake --build "$build" --target quadrune || die "building the game failed"
    fi
    [ -x "$game" ] || die "no game in $build/bin (run without --no-build)"
    [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || die "no display: run this from a graphical session"
    check_tray_host
    say "starting Quadrune: its icon is in the panel's notification area; close it from the"
    say "icon's menu (Close Quadrune...), or with Esc on X11"
    exec "$game" </dev/null
}

[ "$wine" = 1 ] || play_native

# ---- the Windows game under Wine ----

build=${QUADRUNE_PLAY_BUILD:-$repo/build/windows}
game=$build/bin/quadrune.exe
if [ "$compile" = 1 ]; then
    (cd "$repo" && cmake --preset windows -B "$build" >/dev/null) || die "configuring the Windows build failed"
    # The game's target builds mh.dll beside it.
    cmake --build "$build" --target quadrune || die "building the game failed"
fi
[[ -f $game && -f $(dirname "$game")/mh.dll ]] || die "no game in $build/bin (run without --no-build)"

[ -n "${DISPLAY:-}" ] || die "no X display: run this from a graphical session (DISPLAY is not set)"

# ---- the game's own Wine prefix ----

export WINEPREFIX=${QUADRUNE_PLAY_PREFIX:-${XDG_DATA_HOME:-$HOME/.local/share}/quadrune/wine}
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=$WINE_DLL_OVERRIDES
ready_mark=$WINEPREFIX/.quadrune-ready

# Wine must not hold our terminal: its background processes inherit our streams.
quietly() { "$@" </dev/null >/dev/null 2>&1; }

make_prefix() {
    [ -e "$ready_mark" ] && return 0
    say "making a Wine prefix for the game in $WINEPREFIX (first run only)"
    mkdir -p "$(dirname "$WINEPREFIX")"
    timeout "$PREFIX_TIMEOUT" wineboot -i </dev/null >/dev/null 2>&1 || die "wineboot failed"
    # A desktop of this name gets a taskbar, and with it the notification area.
    quietly wine reg add "HKCU\\Software\\Wine\\Explorer\\Desktops\\$DESKTOP_NAME" \
        /v EnableShell /t REG_DWORD /d 1 /f || die "cannot set up the desktop's taskbar"
    timeout "$SERVER_WAIT" wineserver -w || true
    wine --version >"$ready_mark"
}

# Only a server that this run starts is ours to wait for and, if need be, to end: one that
# is already up serves another program of this prefix. A server works in a folder named
# after its prefix's device and inode.
prefix_server_running() {
    local folder pid
    folder=$(printf 'server-%x-%x' "$(stat -c %d "$WINEPREFIX")" "$(stat -c %i "$WINEPREFIX")")
    for pid in $(pgrep -u "$(id -u)" wineserver || true); do
        [[ $(readlink "/proc/$pid/cwd" 2>/dev/null) == */"$folder" ]] && return 0
    done
    return 1
}

make_prefix
our_server=1
if prefix_server_running; then our_server=0; fi

# ---- play ----

say "starting Quadrune: its icon is in the notification area at the bottom right of the"
say "\"$DESKTOP_NAME\" desktop window; close it with Esc or a right click on the icon"
cd "$(dirname "$game")"
code=0
wine explorer "/desktop=$DESKTOP_NAME,$DESKTOP_SIZE" "$(basename "$game")" </dev/null >/dev/null 2>&1 || code=$?

# The desktop window goes with the game; the server follows within seconds.
if [ "$our_server" = 1 ]; then
    if ! timeout "$SERVER_WAIT" wineserver -w; then
        wineserver -k || true
    fi
fi
exit "$code"
