// The tray icon's 16x16 picture of colours and mask bits, computed from the board and the game state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int PICTURE_SIZE = 16;
constexpr int PICTURE_PIXELS = PICTURE_SIZE * PICTURE_SIZE;

struct Colour {
    uint8_t r;
    uint8_t g;
    uint8_t b;
};

constexpr bool operator==(Colour a, Colour b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}
constexpr bool operator!=(Colour a, Colour b)
{
    return !(a == b);
}

constexpr Colour COLOUR_BLACK{0, 0, 0};
constexpr Colour COLOUR_SILVER{192, 192, 192};
constexpr Colour COLOUR_YELLOW{255, 255, 0};
constexpr Colour COLOUR_RED{255, 0, 0};
constexpr Colour COLOUR_WHITE{255, 255, 255};
constexpr Colour COLOUR_GREEN{0, 255, 0};
// A board code that no rule writes; shown loudly so that a corrupted board is seen.
constexpr Colour COLOUR_UNKNOWN_CELL{255, 0, 255};

constexpr Colour PIECE_COLOUR = COLOUR_WHITE;
constexpr Colour PREVIEW_COLOUR = COLOUR_BLACK;
constexpr Colour GAUGE_LIT = COLOUR_GREEN;
constexpr Colour GAUGE_UNLIT = COLOUR_SILVER;

// Where the preview's anchor and the gauges sit in the side panel.
constexpr int PREVIEW_X = 12;
constexpr int PREVIEW_Y = 2;
constexpr int GAUGE_TOP = 5;
constexpr int GAUGE_BOTTOM = 15;
constexpr int FINE_GAUGE_X = 10;     // columns 10-12
constexpr int COARSE_GAUGE_X = 13;   // columns 13-15
constexpr int GAUGE_WIDTH = 3;
constexpr int32_t GAUGE_SCORE_CAP = 20000;
constexpr int32_t COARSE_STEP = 2000;
constexpr int32_t FINE_STEP = 200;

// One pixel painted with one colour. x and y may lie outside the picture: the piece
// pokes above the top, and such a call paints nothing.
struct PaintCall {
    int x;
    int y;
    Colour colour;
};

// Every composition makes exactly this many calls: 256 board cells, 4 piece dots,
// 4 preview dots and 66 gauge pixels.
constexpr int PAINT_CALLS =
    PICTURE_PIXELS + 4 + 4 + 2 * GAUGE_WIDTH * (GAUGE_BOTTOM - GAUGE_TOP + 1);

// The calls that paint the current game, in painting order: board pass, falling piece,
// preview, gauges. Both the portable picture and the GDI composition replay this list,
// so they cannot disagree about what is painted.
struct PaintList {
    PaintCall calls[PAINT_CALLS];
};

// Pixel (x, y) is element x + 16 * y. A transparent pixel shows the desktop through.
struct TrayPicture {
    Colour colour[PICTURE_PIXELS];
    bool opaque[PICTURE_PIXELS];
};

// Gauge values of a score: the cap applies before both divisions.
int32_t FineGauge(int32_t points);
int32_t CoarseGauge(int32_t points);

// Colour of a board cell code.
Colour CellColour(int32_t code);

// Reads the board and the game state; changes neither.
PaintList ListPaintCalls();

// Pixels outside the picture are left alone: they must not wrap into a neighbouring row.
void PaintPixel(TrayPicture& picture, const PaintCall& call);

// The whole picture: every pixel transparent, then the paint calls replayed.
TrayPicture PaintPicture();

// The largest size a scaled picture is drawn at.
constexpr int MAX_SCALED_SIZE = 256;

// The picture at `size` x `size` pixels, element x + size * y. Pixel (x, y) is picture
// pixel (x * 16 / size, y * 16 / size): nearest neighbour, so every cell stays one solid
// block whose edges fall on pixel boundaries, exactly n x n at n times 16.
struct ScaledPicture {
    int size;
    std::vector<Colour> colour;
    std::vector<bool> opaque;
};

// `size` is clamped to 1..MAX_SCALED_SIZE.
ScaledPicture ScalePicture(const TrayPicture& picture, int size);

// The first pixel of cell `cell` (0 to 16) of a picture scaled to `size`; cell c covers
// ScaledEdge(c, size) up to ScaledEdge(c + 1, size), the very pixels ScalePicture gives
// it. At size 16 every cell is its own pixel.
int ScaledEdge(int cell, int size);

// The small-icon size at `dpi` dots per inch, as the notification area draws its icons:
// 16 at 96 (100%), 20 at 120, 24 at 144, 32 at 192, 48 at 288; 16 for a DPI of 0 or less,
// and never beyond MAX_SCALED_SIZE.
int IconSizeForDpi(int dpi);
