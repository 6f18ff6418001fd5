#!/usr/bin/env bash
# Makes the README's pictures of the tray icon in play: builds the game, plays it in a Wine
# session of its own, films some pieces of real play from the screen, holds the icon still and
# captures the taskbar's corner of the virtual desktop. ImageMagick draws the pictures.
#
#   scripts/screenshot.sh [--no-setup] [--no-build] [--build DIR] [FOLDER]
#
#   FOLDER       where the pictures go (default docs/ of this checkout)
#   --no-setup   skip scripts/setup.sh (the packages are known to be there)
#   --no-build   use the programs already built in the build tree
#   --build DIR  the Windows build tree (default build/windows)
#
# Writes play.gif (the icon in play, every cell enlarged to 16x16 screen pixels, with the
# well, the piece, the next piece and the two gauges labelled), tray.png (the bottom-right
# corner of the desktop, taskbar and tray, three times its size) and tray-icon-8x.png (the held
# picture enlarged 8 times), and says so. The Wine session lives in
# ${QUADRUNE_SHOT_WINE_DIR:-<build>/wine-shot}; a session this script starts is ended when it
# is done, one that was already running is left running.
set -euo pipefail

readonly CORNER_WIDTH=240 CORNER_HEIGHT=28   # the taskbar and a strip of the desktop above it
readonly ICON_INSET=18      # the first tray icon's top left, from the bottom right corner
readonly ICON_SIZE=16
readonly WELL_COLUMNS=10
readonly READY_WAIT=300     # seconds for the game to be played to a picture worth showing
readonly END_WAIT=30        # seconds for the staging program to close the game

# shellcheck source=scripts/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
build=$repo/build/windows
out=$repo/docs
setup=1
compile=1

while [ $# -gt 0 ]; do
    case $1 in
    --no-setup) setup=0 ;;
    --no-build) compile=0 ;;
    --build) [ $# -ge 2 ] || die "--build needs a folder"; build=$(realpath -m -- "$2"); shift ;;
    -h | --help) usage; exit 0 ;;
    -*) die "unknown option '$1' (try --help)" ;;
    *) out=$(realpath -m -- "$1") ;;
    esac
    shift
done
shot=$build/tests/windows/e2e/quadrune_tray_shot.exe

# ---- packages, build ----

if [ "$setup" = 1 ]; then
    "$repo/scripts/setup.sh" || die "installing the packages failed"
fi
if [ "$compile" = 1 ]; then
    (cd "$repo" && cmake --preset windows -B "$build" >/dev/null) || die "configuring $build failed"
    # The staging program depends on the game and mh.dll, so this builds all three.
    cmake --build "$build" --target quadrune_tray_shot || die "building failed"
fi
[[ -f $shot && -f $build/bin/quadrune.exe && -f $build/bin/mh.dll ]] ||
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
say "playing until rows are cleared, then filming some pieces (about a minute)"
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
png_options=(-strip -define 'png:exclude-chunks=date,time')
convert "$work/desktop.png" \
    -crop "${CORNER_WIDTH}x${CORNER_HEIGHT}+$((width - CORNER_WIDTH))+$((height - CORNER_HEIGHT))" +repage \
    -scale 300% "${png_options[@]}" "$work/tray.png"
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
tr -d '\r' <"$work/staging.log" | grep -v '^ready' | grep -v '^frame ' >&2 || true
tr -d '\r' <"$work/staging.log" | grep '^frame ' >"$work/frames.txt" || true

# ---- the animated picture ----
# The icon 16 times its size at (ICON_X, ICON_Y), labels left, right and below.
readonly SCALE=16
readonly ICON_X=150 ICON_Y=16
readonly CANVAS=680x320
readonly FONT=DejaVu-Sans FONT_SIZE=15
readonly INK='#202020' LINE='#2F6FD0' PAPER=white
readonly LAST_FRAME_CS=200       # the last frame stays two seconds before the loop starts again
readonly MIN_FRAMES=20

# Screen position of the centre of a cell of the icon.
cell_x() { echo $((ICON_X + $1 * SCALE + SCALE / 2)); }
cell_y() { echo $((ICON_Y + $1 * SCALE + SCALE / 2)); }

# The fixed labels: the panel's on the right, the well's and the fine gauge's below. The texts
# go on the canvas under the icon, their lines over it, each ending on a cell of what it names.
draw_labels() {
    local right=$((ICON_X + ICON_SIZE * SCALE + 14)) below=$((ICON_Y + ICON_SIZE * SCALE))
    local well_left=$ICON_X well_right=$((ICON_X + WELL_COLUMNS * SCALE - 1))
    local fine_x coarse_y next_y
    fine_x=$(cell_x 11); coarse_y=$(cell_y 7); next_y=$(cell_y 1)
    convert -size "$CANVAS" "xc:$PAPER" -font "$FONT" -pointsize "$FONT_SIZE" -fill "$INK" \
        -annotate "+$right+$((next_y + 5))" 'next piece' \
        -annotate "+$right+$((coarse_y - 4))" 'coarse gauge:' \
        -annotate "+$right+$((coarse_y + 16))" '2000 points a row' \
        -annotate "+$((well_left + 58))+$((below + 30))" 'well' \
        -annotate "+$((fine_x - 20))+$((below + 30))" 'fine gauge: 200 points a row' \
        "$work/texts.png"
    convert -size "$CANVAS" xc:none -fill none -stroke "$LINE" -strokewidth 2 \
        -draw "line $((right - 4)),$next_y $(cell_x 13),$next_y" \
        -draw "line $((right - 4)),$coarse_y $(cell_x 14),$coarse_y" \
        -draw "line $fine_x,$((below + 10)) $fine_x,$(cell_y 7)" \
        -draw "polyline $well_left,$((below + 4)) $well_left,$((below + 10)) $well_right,$((below + 10)) $well_right,$((below + 4))" \
        "$work/lines.png"
}

# One frame: the icon's pixels from the hex text, and the piece's label beside its top left
# cell, when a piece is in the well.
draw_frame() {
    local hex=$1 file=$2 i piece_x='' piece_y=''
    for ((i = 0; i < ICON_SIZE * ICON_SIZE; i++)); do
        ((i % ICON_SIZE < WELL_COLUMNS)) || continue
        if [ "${hex:$((i * 6)):6}" = FFFFFF ]; then
            piece_x=$((i % ICON_SIZE)) piece_y=$((i / ICON_SIZE))
            break
        fi
    done
    # shellcheck disable=SC2001  # each pair of digits gets \x before it: bash's ${//} has no back-reference before 5.2
    printf '%b' "$(sed 's/../\\x&/g' <<<"$hex")" >"$work/frame.rgb"
    local label=()
    if [ -n "$piece_x" ]; then
        local to_x to_y text_y
        to_x=$(cell_x "$piece_x"); to_y=$(cell_y "$piece_y")
        text_y=$((to_y < 30 ? 30 : to_y))
        label=(-fill none -stroke "$LINE" -strokewidth 2 -draw "line $((ICON_X - 40)),$text_y $to_x,$to_y"
               -stroke none -fill "$INK" -annotate "+14+$((text_y + 5))" 'falling piece')
    fi
    convert "$work/texts.png" \( -size "${ICON_SIZE}x${ICON_SIZE}" -depth 8 "rgb:$work/frame.rgb" -scale "$((SCALE * 100))%" \) \
        -geometry "+$ICON_X+$ICON_Y" -composite "$work/lines.png" -geometry +0+0 -composite \
        -font "$FONT" -pointsize "$FONT_SIZE" "${label[@]}" "$file"
}

frame_count=$(wc -l <"$work/frames.txt")
[ "$frame_count" -ge "$MIN_FRAMES" ] || die "only $frame_count pictures were filmed, too few to show play"
say "drawing $frame_count frames"
draw_labels
# GIF delays are in hundredths of a second: each frame lasts until the next one came.
frames=()
previous_ms='' previous_file=''
n=0
while read -r _ ms hex; do
    file=$work/frame-$(printf '%04d' "$n").png
    draw_frame "$hex" "$file"
    if [ -n "$previous_file" ]; then
        frames+=(-delay "$(((ms - previous_ms + 5) / 10))" "$previous_file")
    fi
    previous_ms=$ms previous_file=$file
    n=$((n + 1))
done <"$work/frames.txt"
frames+=(-delay "$LAST_FRAME_CS" "$previous_file")
convert -loop 0 "${frames[@]}" -layers Optimize "$work/play.gif"

mkdir -p "$out"
cp "$work/play.gif" "$work/tray.png" "$work/tray-icon-8x.png" "$out/"
say "wrote $out/play.gif ($frame_count frames, $(stat -c %s "$out/play.gif") bytes), $out/tray.png and $out/tray-icon-8x.png"
