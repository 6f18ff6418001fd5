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
// and blur its cells: one NewIcon costs the host about 50 KB.
constexpr int ICON_SIZES[] = {16, 20, 22, 24, 32, 40, 44, 48, 64};
// Hosts that take the largest pixmap offered whatever their slot, and scale it down to
// the slot bilinearly, blending the cells: each such host's program (the executable's file
// name of the process that reads IconPixmap) with the size it draws its icons at, and
// where that was measured.
struct LargestPixmapHost {
    const char* program;
    int drawnSize;
    const char* measuredOn;
};
constexpr LargestPixmapHost LARGEST_PIXMAP_HOSTS[] = {
    {"wrapper-2.0", 22,
     "XFCE panel 4.18.2 status tray, an external plugin run by the panel's wrapper (22 px)"},
};
// Whether `program` (null or "" when unknown) gets the pixmap of `size`: every host every
// size, except that a host which takes the largest gets none beyond the size it draws.
bool OffersPixmapTo(const char* program, int size);
IconPixmap PixmapOfPicture(const ScaledPicture& picture);
// `art` holds size x size pixels as 0xAARRGGBB words, alpha 0 or 255; `factor` enlarges
// every pixel to a factor x factor block.
IconPixmap PixmapOfArt(const uint32_t* art, int size, int factor);
// The same, centred on a transparent square of `outSize` pixels (at least size x factor).
IconPixmap PixmapOfArtIn(const uint32_t* art, int size, int factor, int outSize);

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
