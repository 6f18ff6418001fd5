// The tray item's pixmaps on Linux: the game's picture and the paused art as ARGB32.
#include "linux/icon_pixmaps.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "linux/paused_art.h"

namespace {

// The pixmap's bytes are sized once and written in place: a refresh packs over 5,000
// pixels, and growing the vector pixel by pixel cost more than everything else together.
void PutArgb(uint8_t* at, bool opaque, Colour colour)
{
    if (!opaque) {
        at[0] = at[1] = at[2] = at[3] = 0;
        return;
    }
    at[0] = 255;
    at[1] = colour.r;
    at[2] = colour.g;
    at[3] = colour.b;
}

struct PausedArt {
    const uint32_t* pixels;
    int size;
};
// Smallest first.
const PausedArt PAUSED_ARTS[] = {
    {PAUSED_ART_16, PAUSED_ART_16_SIZE}, {PAUSED_ART_20, PAUSED_ART_20_SIZE},
    {PAUSED_ART_24, PAUSED_ART_24_SIZE}, {PAUSED_ART_32, PAUSED_ART_32_SIZE},
    {PAUSED_ART_40, PAUSED_ART_40_SIZE}, {PAUSED_ART_48, PAUSED_ART_48_SIZE},
};

const PausedArt& ArtOfSize(int size)
{
    for (const PausedArt& art : PAUSED_ARTS)
        if (art.size == size)
            return art;
    return PAUSED_ARTS[0];
}

// Each pixel from the art's pixel under its centre.
IconPixmap SampledArt(const PausedArt& art, int size)
{
    const IconPixmap full = PixmapOfArt(art.pixels, art.size, 1);
    IconPixmap small{size, std::vector<uint8_t>(static_cast<size_t>(size * size * 4))};
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            const int from = x * art.size / size + art.size * (y * art.size / size);
            std::copy_n(full.argb.begin() + from * 4, 4, small.argb.begin() + (x + size * y) * 4);
        }
    return small;
}

}   // namespace

PausedArtPlace PlacePausedArt(int size)
{
    const PausedArt* best = &PAUSED_ARTS[0];
    if (size < best->size)
        return PausedArtPlace{best->size, 0, 0};
    for (const PausedArt& art : PAUSED_ARTS)
        if (art.size <= size && (size / art.size) * art.size >= (size / best->size) * best->size)
            best = &art;
    const int factor = size / best->size;
    return PausedArtPlace{best->size, factor, (size - best->size * factor) / 2};
}

IconPixmap PausedPixmap(int size)
{
    const PausedArtPlace place = PlacePausedArt(size);
    const PausedArt& art = ArtOfSize(place.artSize);
    if (place.factor == 0)
        return SampledArt(art, size);
    return PixmapOfArtIn(art.pixels, art.size, place.factor, size);
}

// Each row of cells is packed once and copied to the rows below that show it: a change of
// picture packs its pixmaps afresh, and going through a ScaledPicture pixel by pixel cost
// the game more than anything else of its own between an event and the host's fetch.
IconPixmap PixmapOfPicture(const TrayPicture& picture, int size)
{
    size = std::clamp(size, 1, MAX_SCALED_SIZE);
    const size_t row = static_cast<size_t>(size) * 4;
    IconPixmap pixmap{size, std::vector<uint8_t>(row * static_cast<size_t>(size))};
    uint8_t* at = pixmap.argb.data();
    int packedCells = -1;
    for (int y = 0; y < size; y++, at += row) {
        const int cells = y * PICTURE_SIZE / size * PICTURE_SIZE;
        if (cells == packedCells) {
            std::memcpy(at, at - row, row);
            continue;
        }
        packedCells = cells;
        for (int x = 0; x < size; x++) {
            const int from = cells + x * PICTURE_SIZE / size;
            PutArgb(at + 4 * x, picture.opaque[from], picture.colour[from]);
        }
    }
    return pixmap;
}

IconPixmap PixmapOfArt(const uint32_t* art, int size, int factor)
{
    return PixmapOfArtIn(art, size, factor, size * factor);
}

IconPixmap PixmapOfArtIn(const uint32_t* art, int size, int factor, int outSize)
{
    const int enlarged = size * factor;
    const int border = (outSize - enlarged) / 2;
    const size_t pixels = static_cast<size_t>(outSize) * static_cast<size_t>(outSize);
    IconPixmap pixmap{outSize, std::vector<uint8_t>(pixels * 4)};
    uint8_t* at = pixmap.argb.data();
    for (int y = 0; y < outSize; y++) {
        for (int x = 0; x < outSize; x++, at += 4) {
            const int ax = x - border, ay = y - border;
            if (ax < 0 || ay < 0 || ax >= enlarged || ay >= enlarged) {
                PutArgb(at, false, Colour{0, 0, 0});
                continue;
            }
            const uint32_t word = art[(ay / factor) * size + ax / factor];
            const Colour colour{static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 8),
                                static_cast<uint8_t>(word)};
            PutArgb(at, (word >> 24) != 0, colour);
        }
    }
    return pixmap;
}

IconBox PictureBoxIn(int width, int height)
{
    const int side = width < height ? width : height;
    if (side <= 0)
        return IconBox{0, 0, 0};
    int size = side < PICTURE_SIZE ? side : side / PICTURE_SIZE * PICTURE_SIZE;
    if (size > MAX_SCALED_SIZE)
        size = MAX_SCALED_SIZE;
    return IconBox{(width - size) / 2, (height - size) / 2, size};
}
