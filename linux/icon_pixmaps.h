// The tray item's pixmaps on Linux: the game's picture and the paused art as ARGB32. No X,
// GTK or GLib types, so tests run it as is.
#pragma once

#include <cstdint>
#include <vector>

#include "picture/picture.h"

// One pixmap of the tray item: ARGB32, each pixel four bytes alpha, red, green, blue
// (network order). Alpha is 0 or 255 only, and a transparent pixel is 0 all through, so
// hosts that take the pixels as premultiplied and those that do not show the same.
struct IconPixmap {
    int size;
    std::vector<uint8_t> argb;
};
// Every size a panel commonly draws its icons at, so that none has to scale the picture
// and blur its cells. A panel the item does not know gets them all, about 50 KB a NewIcon;
// a measured one the few it draws (host_quirks).
constexpr int ICON_SIZES[] = {16, 20, 22, 24, 32, 40, 44, 48, 64};
// The game's picture at `size` x `size` (clamped to 1..MAX_SCALED_SIZE), scaled in whole
// cells as ScalePicture scales it.
IconPixmap PixmapOfPicture(const TrayPicture& picture, int size);
// `art` holds size x size pixels as 0xAARRGGBB words, alpha 0 or 255; `factor` enlarges
// every pixel to a factor x factor block.
IconPixmap PixmapOfArt(const uint32_t* art, int size, int factor);
// The same, centred on a transparent square of `outSize` pixels (at least size x factor).
IconPixmap PixmapOfArtIn(const uint32_t* art, int size, int factor, int outSize);

// ---- the paused art ----
// Where the paused icon of `size` pixels comes from: the drawn art (icons/paused-*.txt)
// that, enlarged by a whole `factor`, covers most of the square, centred with `border`
// transparent pixels around it; of two that cover as much, the larger art, drawn for more
// detail. Below the smallest art, that art sampled down: `factor` 0.
struct PausedArtPlace {
    int artSize;
    int factor;
    int border;
};
PausedArtPlace PlacePausedArt(int size);
// The paused icon as a pixmap of `size` (1 to MAX_SCALED_SIZE) pixels, as PlacePausedArt says.
IconPixmap PausedPixmap(int size);

// ---- the X11 system tray's icon window ----
// Where the picture goes in an icon window of `width` x `height`: the largest multiple of
// 16 that fits both sides, so that every cell is a whole square block, centred (an odd
// spare pixel goes right or below). Below 16 pixels the smaller side, with cells of unequal
// size; nothing (size 0) for an empty window.
struct IconBox {
    int x;
    int y;
    int size;
};
IconBox PictureBoxIn(int width, int height);
