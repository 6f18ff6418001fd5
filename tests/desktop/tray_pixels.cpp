// The docked icon's pixels read back into cells: the picture in whole blocks, or the
// paused art. Apart from system_tray.cpp, whose X headers clash with the picture texts.
#include <sstream>

#include "tests/desktop/icon_check.h"
#include "tests/desktop/system_tray.h"

namespace {

// Turns a captured icon window into checks that fail with a readable fault text. BoxOf first finds
// the largest centred square that holds a whole number of pixels per cell, and both readers work
// inside that square and ignore the margin around it. ReadCells demands that each cell is one flat
// block and fills a picture, while ShowsPaused compares pixel by pixel with the paused art drawn
// at the square's size.
struct CellBox {
    int left;
    int top;
    int factor;
};

// The integer division drops the pixels that do not fill a cell. If PICTURE_SIZE were 16, a 50x48
// window would give side 48, size 48, left 1, top 0 and factor 3. A side below PICTURE_SIZE would
// make the factor 0, so it is refused first.
bool BoxOf(int width, int height, CellBox* box, std::string* fault)
{
    const int side = width < height ? width : height;
    if (side < PICTURE_SIZE) {
        *fault = "the icon window is " + std::to_string(width) + "x" + std::to_string(height);
        return false;
    }
    const int size = side / PICTURE_SIZE * PICTURE_SIZE;
    *box = CellBox{(width - size) / 2, (height - size) / 2, size / PICTURE_SIZE};
    return true;
}

std::string ColourText(Colour c)
{
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

} // namespace

bool ReadCells(const std::vector<Colour>& pixels, int width, int height, TrayPicture* picture,
               std::string* fault)
{
    CellBox box{};
    if (!BoxOf(width, height, &box, fault))
        return false;
    // Checked before the loops, which index pixels row by row up to the window's size.
    if (pixels.size() != static_cast<size_t>(width * height)) {
        *fault = "short read";
        return false;
    }
    for (int cy = 0; cy < PICTURE_SIZE; cy++) {
        for (int cx = 0; cx < PICTURE_SIZE; cx++) {
            const int x0 = box.left + cx * box.factor;
            const int y0 = box.top + cy * box.factor;
            // The block's top left pixel is the reference for the rest of its block.
            const Colour first = pixels[static_cast<size_t>(x0 + width * y0)];
            for (int y = y0; y < y0 + box.factor; y++)
                for (int x = x0; x < x0 + box.factor; x++)
                    if (pixels[static_cast<size_t>(x + width * y)] != first) {
                        std::ostringstream text;
                        text << "cell (" << cx << ", " << cy << ") is not one block at "
                             << box.factor << " px a cell: (" << x << ", " << y << ") is "
                             << ColourText(pixels[static_cast<size_t>(x + width * y)])
                             << ", not " << ColourText(first);
                        *fault = text.str();
                        return false;
                    }
            // Cells are stored as the scan goes, so a fault in a later cell leaves the earlier
            // ones already written.
            picture->colour[cx + PICTURE_SIZE * cy] = first;
            picture->opaque[cx + PICTURE_SIZE * cy] = true;
        }
    }
    return true;
}

bool ShowsPaused(const std::vector<Colour>& pixels, int width, int height, std::string* fault)
{
    CellBox box{};
    if (!BoxOf(width, height, &box, fault))
        return false;
    const int size = box.factor * PICTURE_SIZE;
    const ItemPixmap art = PausedPixmap(size);
    if (art.bytes.empty()) {
        *fault = "no paused art known for " + std::to_string(size) + " px";
        return false;
    }
    int opaque = 0;
    Colour inkSeen{};
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            const size_t from = static_cast<size_t>(4 * (x + art.width * y));
            // The art is ARGB with alpha first, so the colour starts one byte after `from`.
            const Colour want{art.bytes[from + 1], art.bytes[from + 2], art.bytes[from + 3]};
            const Colour seen = pixels[static_cast<size_t>(box.left + x + width * (box.top + y))];
            // Any alpha but 0 counts as opaque, and only those pixels must match the art exactly.
            const bool artOpaque = art.bytes[from] != 0;
            if (artOpaque && seen != want) {
                *fault = "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                         ColourText(seen) + ", the paused art has " + ColourText(want);
                return false;
            }
            opaque += artOpaque;
            if (artOpaque)
                inkSeen = seen;
        }
    }
    // Ink everywhere would pass the loop above: somewhere the clear part must show otherwise.
    bool clearShows = false;
    // One clear pixel that differs from the last opaque colour seen is enough; the search stops
    // there, since what lies behind the icon is not known here.
    for (int y = 0; y < size && !clearShows; y++)
        for (int x = 0; x < size && !clearShows; x++) {
            const size_t from = static_cast<size_t>(4 * (x + art.width * y));
            const Colour seen = pixels[static_cast<size_t>(box.left + x + width * (box.top + y))];
            clearShows = art.bytes[from] == 0 && seen != inkSeen;
        }
    if (!clearShows) {
        *fault = "the paused art's clear pixels show its ink";
        return false;
    }
    if (opaque == 0) {
        *fault = "the paused art has no opaque pixel";
        return false;
    }
    return true;
}
