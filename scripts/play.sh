#!/usr/bin/env bash
# Plays Quadrune on Linux: installs what is missing, builds the game, and runs quadrune.exe
# with mh.dll under Wine in a virtual desktop window with a taskbar, whose notification area
# shows the game's icon on any Linux desktop. Returns when the game has been closed.
#
#   scripts/play.sh [--no-setup] [--no-build]
#
#   --no-setup   skip scripts/setup.sh (the packages are known to be there)
#   --no-build   play the game already built in build/windows
#
# The game gets a Wine prefix of its own, made on the first run (about 700 MB):
# ${QUADRUNE_PLAY_PREFIX:-${XDG_DATA_HOME:-~/.local/share}/quadrune/wine}. It is built in
# ${QUADRUNE_PLAY_BUILD:-build/windows}; its high-score file lands beside it, in bin/.
set -euo pipefail

readonly DESKTOP_NAME=Quadrune
readonly DESKTOP_SIZE=1024x768
readonly DLL_OVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d'
readonly PREFIX_TIMEOUT=300   # seconds for a first prefix
readonly SERVER_WAIT=30       # seconds for Wine's server to go after the game

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${QUADRUNE_PLAY_BUILD:-$repo/build/windows}
game=$build/bin/quadrune.exe

say() { echo "play: $*" >&2; }
die() { say "$*"; exit 1; }

setup=1
compile=1
for arg in "$@"; do
    case $arg in
    --no-setup) setup=0 ;;
    --no-build) compile=0 ;;
    -h | --help) sed -n '2,13p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) die "unknown option '$arg' (try --help)" ;;
    esac
done

# ---- packages, build ----

if [ "$setup" = 1 ]; then
    [ -x "$repo/scripts/setup.sh" ] || die "scripts/setup.sh is missing"
    "$repo/scripts/setup.sh" play
fi

if [ "$compile" = 1 ]; then
    (cd "$repo" && cmake --preset windows -B "$build" >/dev/null) || die "configuring the Windows build failed"
    # The game's target builds mh.dll beside it.
    cmake --build "$build" --target quadrune || die "building the game failed"
fi
[ -f "$game" ] && [ -f "$(dirname "$game")/mh.dll" ] || die "no game in $build/bin (run without --no-build)"

[ -n "${DISPLAY:-}" ] || die "no X display: run this from a graphical session (DISPLAY is not set)"

# ---- the game's own Wine prefix ----

export WINEPREFIX=${QUADRUNE_PLAY_PREFIX:-${XDG_DATA_HOME:-$HOME/.local/share}/quadrune/wine}
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=$DLL_OVERRIDES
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
