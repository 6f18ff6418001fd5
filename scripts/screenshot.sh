#!/usr/bin/env bash
# Takes the README's screenshots of the tray icon in play: builds the game, plays it in a
# Wine session of its own until rows have been cleared, holds the icon still, and captures
# the taskbar's corner of the virtual desktop with ImageMagick.
#
#   scripts/screenshot.sh [--no-setup] [--no-build] [--build DIR] [--out DIR]
#
#   --no-setup   skip scripts/setup.sh (the packages are known to be there)
#   --no-build   use the programs already built in the build tree
#   --build DIR  the Windows build tree (default build/windows)
#   --out DIR    where the pictures go (default docs)
#
# Writes tray.png (the 160x40 bottom-right corner of the desktop: taskbar and tray) and
# tray-icon-8x.png (the 16x16 icon enlarged 8 times, nearest neighbour). The Wine session
# lives in ${QUADRUNE_SHOT_WINE_DIR:-<build>/wine-shot}; a session this script starts is
# ended when it is done, one that was already running is left running.
set -euo pipefail

readonly CORNER=160x40
readonly CORNER_WIDTH=160 CORNER_HEIGHT=40
readonly ICON_INSET=18      # the first tray icon's top left, from the bottom right corner
readonly ICON_SIZE=16
readonly READY_WAIT=300     # seconds for the game to be played to a picture worth showing
readonly END_WAIT=30        # seconds for the staging program to close the game

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$repo/build/windows
out=$repo/docs
setup=1
compile=1

say() { echo "screenshot: $*" >&2; }
die() { say "$*"; exit 1; }

while [ $# -gt 0 ]; do
    case $1 in
    --no-setup) setup=0 ;;
    --no-build) compile=0 ;;
    --build) [ $# -ge 2 ] || die "--build needs a folder"; build=$(realpath -m -- "$2"); shift ;;
    --out) [ $# -ge 2 ] || die "--out needs a folder"; out=$(realpath -m -- "$2"); shift ;;
    -h | --help) sed -n '2,16p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) die "unknown option '$1' (try --help)" ;;
    esac
    shift
done
shot=$build/tests/e2e/quadrune_tray_shot.exe

# ---- packages, build ----

if [ "$setup" = 1 ]; then
    "$repo/scripts/setup.sh" || die "installing the packages failed"
fi
if [ "$compile" = 1 ]; then
    (cd "$repo" && cmake --preset windows -B "$build" >/dev/null) || die "configuring $build failed"
    # The staging program depends on the game and mh.dll, so this builds all three.
    cmake --build "$build" --target quadrune_tray_shot || die "building failed"
fi
[ -f "$shot" ] && [ -f "$build/bin/quadrune.exe" ] && [ -f "$build/bin/mh.dll" ] ||
    die "nothing built in $build (run without --no-build)"

# ---- the Wine session ----

export QUADRUNE_WINE_DIR=${QUADRUNE_SHOT_WINE_DIR:-$build/wine-shot}
session=$repo/scripts/wine-session.sh
our_session=0
work=$(mktemp -d "${TMPDIR:-/tmp}/quadrune-shot.XXXXXX")
staging_pid=''
release=$QUADRUNE_WINE_DIR/shot-release

finish() {
    # The staging program closes the game once the release file is there.
    if [ -n "$staging_pid" ] && kill -0 "$staging_pid" 2>/dev/null; then
        touch "$release" 2>/dev/null || true
        timeout "$END_WAIT" tail --pid="$staging_pid" -f /dev/null || kill -TERM "$staging_pid" 2>/dev/null || true
    fi
    rm -f -- "$release"
    if [ "$our_session" = 1 ]; then
        "$session" stop || true
    fi
    rm -rf -- "$work"
}
trap finish EXIT

if ! "$session" status >/dev/null; then
    our_session=1
    say "starting a Wine session in $QUADRUNE_WINE_DIR"
    "$session" start || die "the Wine session did not start"
fi
eval "$("$session" env)"

# ---- play, hold, capture ----

rm -f -- "$release"
say "playing until rows are cleared (about half a minute)"
"$repo/scripts/wine-run.sh" "$shot" "Z:$release" >"$work/staging.log" 2>&1 </dev/null &
staging_pid=$!
for ((i = 0; i < READY_WAIT * 10; i++)); do
    grep -q '^ready' "$work/staging.log" && break
    kill -0 "$staging_pid" 2>/dev/null || break
    sleep 0.1
done
if ! grep -q '^ready' "$work/staging.log"; then
    cat "$work/staging.log" >&2
    die "the game was not brought to a picture worth showing"
fi

import -display "$DISPLAY" -window root "$work/desktop.png"
touch "$release"
read -r width height < <(identify -format '%w %h\n' "$work/desktop.png")

# Metadata stripped and no time stamps, so the same picture makes the same file.
png_options=(-strip -define png:exclude-chunks=date,time)
convert "$work/desktop.png" -crop "$CORNER+$((width - CORNER_WIDTH))+$((height - CORNER_HEIGHT))" +repage \
    "${png_options[@]}" "$work/tray.png"
convert "$work/desktop.png" \
    -crop "${ICON_SIZE}x${ICON_SIZE}+$((width - ICON_INSET))+$((height - ICON_INSET))" +repage \
    -filter point -resize 800% "${png_options[@]}" "$work/tray-icon-8x.png"

# The capture must show the game: the silver panel, yellow settled cells and the white piece.
colours=$(convert "$work/tray-icon-8x.png" -unique-colors -depth 8 txt:- | tr 'a-f' 'A-F')
for colour in C0C0C0 FFFF00 FFFFFF 000000; do
    [[ $colours == *"#$colour"* ]] || die "the captured icon has no #$colour: not the game in play"
done

wait "$staging_pid" || { cat "$work/staging.log" >&2; die "the staging program failed"; }
staging_pid=''
grep -v '^ready' "$work/staging.log" | tr -d '\r' >&2

mkdir -p "$out"
cp "$work/tray.png" "$work/tray-icon-8x.png" "$out/"
say "wrote $out/tray.png and $out/tray-icon-8x.png"
