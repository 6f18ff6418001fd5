// The end-to-end tests' picture checks find what they are there to find: bad alpha, colour
// under transparency, sizes not in whole cells, pictures no game state paints.
#include <gtest/gtest.h>

#include <algorithm>

#include <random>

#include "core/board.h"
#include "core/shapes.h"
#include "tests/desktop/icon_check.h"
#include "tests/desktop/system_tray.h"
#include "tests/support/fake_platform.h"

namespace {

// The reading an item must send for the current game state.
IconReading ReadingOfGame()
{
    TrayPicture picture = PaintPicture();
    IconReading reading;
    reading.serial = 1;
    for (int size : ICON_SIZES)
        reading.pixmaps.push_back(PixmapFrom(ScalePicture(picture, size)));
    return reading;
}

class IconCheck : public ::testing::Test {
protected:
    void SetUp() override { ResetFakeAndGame(); }
};

TEST_F(IconCheck, AGamePictureInWholeCellsPasses)
{
    std::mt19937 random(12);
    for (int i = 0; i < 200; i++) {
        SCOPED_TRACE(i);
        // Any well and score, the piece anywhere in the well's columns, also above the top
        // or partly below the floor.
        RandomGameState(random);
        pieceX = 1 + static_cast<int32_t>(random() % 8);
        pieceY = static_cast<int32_t>(random() % 19) - 2;
        bool inWell = true;
        for (int k = 0; k < SHAPE_DOTS; k++) {
            const int dotX = pieceX + TurnDot(shape, k, rotation).x;
            inWell = inWell && dotX >= 0 && dotX < WELL_WIDTH;
        }
        if (!inWell)
            continue;
        IconReading reading = ReadingOfGame();
        EXPECT_EQ(ReadingFault(reading), "");
        GameScene scene;
        std::string fault;
        // Pieces and previews off the picture, any score: still read back.
        EXPECT_TRUE(ReadGame(PictureOf(reading), &scene, &fault)) << fault;
    }
}

TEST_F(IconCheck, EachKindOfBrokenPixmapIsFound)
{
    struct Breakage {
        const char* name;
        int pixmap;    // index into the reading
        size_t byte;   // which byte to change
        uint8_t value;
    };
    // Pixel 0 is the black well cell (0, 0), opaque.
    const Breakage breakages[] = {
        {"alpha neither 0 nor 255", 0, 0, 128},
        {"an opaque pixel at 32 px differs from its cell", 1, 1, 7},
        {"one pixel of a 64 px cell differs", 2, 4 * 65 + 2, 9},
        {"a transparent pixel with colour", 1, 0, 0},
    };
    for (const Breakage& b : breakages) {
        SCOPED_TRACE(b.name);
        ResetFakeAndGame();
        IconReading reading = ReadingOfGame();
        std::vector<uint8_t>& bytes = reading.pixmaps[static_cast<size_t>(b.pixmap)].bytes;
        bytes[b.byte] = b.value;
        if (b.value == 0)
            bytes[b.byte + 1] = 5;   // transparent, but red 5 under it
        EXPECT_NE(ReadingFault(reading), "");
    }
    IconReading missing = ReadingOfGame();
    missing.pixmaps.pop_back();
    EXPECT_NE(ReadingFault(missing), "") << "a missing size";
}

TEST_F(IconCheck, APictureNoGameStatePaintsIsNotAGame)
{
    struct Defacement {
        const char* name;
        int x, y;
        Colour colour;
    };
    const Defacement cases[] = {
        {"green in the well", 3, 8, COLOUR_GREEN},
        {"a fifth white cell", 0, 15, COLOUR_WHITE},
        {"a hole in the panel", 15, 0, COLOUR_BLACK},
        {"a gauge lit from the top", 10, 15, COLOUR_GREEN},
    };
    for (const Defacement& c : cases) {
        SCOPED_TRACE(c.name);
        ResetFakeAndGame();
        TrayPicture picture = PaintPicture();
        picture.colour[c.x + PICTURE_SIZE * c.y] = c.colour;
        GameScene scene;
        std::string fault;
        EXPECT_FALSE(ReadGame(picture, &scene, &fault));
    }
}

TEST_F(IconCheck, ThePausedIconIsTheArtAndNothingElse)
{
    IconReading paused;
    for (int size : ICON_SIZES)
        paused.pixmaps.push_back(PausedPixmap(size));
    EXPECT_EQ(PausedFault(paused), "");
    EXPECT_FALSE(IsGame(paused));

    // The 64 px icon drawn from the 16 px art is not the one drawn from the 32 px art.
    IconReading coarse = paused;
    ASSERT_EQ(coarse.pixmaps.back().width, 64);
    const ItemPixmap small = PausedPixmap(16);
    for (int i = 0; i < 64 * 64; i++) {
        const size_t from = static_cast<size_t>(4 * ((i % 64) / 4 + 16 * (i / 64 / 4)));
        for (size_t b = 0; b < 4; b++)
            coarse.pixmaps.back().bytes[4 * static_cast<size_t>(i) + b] = small.bytes[from + b];
    }
    EXPECT_NE(PausedFault(coarse), "");

    // 22 px is the 20 px art inside one pixel of transparent border, not the art stretched.
    IconReading stretched = paused;
    for (ItemPixmap& pixmap : stretched.pixmaps)
        if (pixmap.width == 22)
            std::rotate(pixmap.bytes.begin(), pixmap.bytes.begin() + 4 * 23, pixmap.bytes.end());
    EXPECT_NE(PausedFault(stretched), "");

    EXPECT_FALSE(IsPaused(ReadingOfGame()));
    EXPECT_FALSE(IsPaused(IconReading{}));
    EXPECT_FALSE(IsGame(IconReading{}));
}

// The screen of a tray icon window: `fill` around, `picture` drawn at `size` from (x, y).
std::vector<Colour> WindowPixels(int width, int height, Colour fill, const ScaledPicture& picture,
                                 int x, int y)
{
    std::vector<Colour> pixels(static_cast<size_t>(width * height), fill);
    for (int py = 0; py < picture.size; py++)
        for (int px = 0; px < picture.size; px++)
            if (picture.opaque[static_cast<size_t>(px + picture.size * py)])
                pixels[static_cast<size_t>(x + px + width * (y + py))] =
                    picture.colour[static_cast<size_t>(px + picture.size * py)];
    return pixels;
}

ScaledPicture PausedArt(int size)
{
    const ItemPixmap art = PausedPixmap(size);
    ScaledPicture scaled{size, {}, {}};
    for (size_t at = 0; at + 3 < art.bytes.size(); at += 4) {
        scaled.colour.push_back(Colour{art.bytes[at + 1], art.bytes[at + 2], art.bytes[at + 3]});
        scaled.opaque.push_back(art.bytes[at] != 0);
    }
    return scaled;
}

TEST_F(IconCheck, TrayWindowCellsAreReadOnlyWhenWholeAndCentred)
{
    const TrayPicture picture = PaintPicture();
    const Colour bar{51, 51, 51};
    // At one pixel a cell every block is whole: a misplaced or unevenly scaled picture is
    // then read, but as another picture, which the game check turns down.
    struct WindowCase {
        const char* name;
        int width, height, size, x, y;
        bool read;
        bool same;
    };
    const WindowCase cases[] = {
        {"16 in a 22 px slot, centred", 22, 22, 16, 3, 3, true, true},
        {"32 in a 40 x 34 slot, centred", 40, 34, 32, 4, 1, true, true},
        {"48 in a 48 px slot", 48, 48, 48, 0, 0, true, true},
        {"one pixel off centre", 22, 22, 16, 4, 3, true, false},
        {"scaled to the whole slot, cells unequal", 22, 22, 22, 0, 0, true, false},
        {"two pixels a cell, one pixel off", 34, 34, 32, 2, 1, false, false},
        {"24 in a 32 px slot, cells unequal", 32, 32, 24, 4, 4, false, false},
        {"16 where 32 fits", 32, 32, 16, 8, 8, false, false},
        {"a slot below 16", 15, 15, 15, 0, 0, false, false},
    };
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Colour> pixels =
            WindowPixels(c.width, c.height, bar, ScalePicture(picture, c.size), c.x, c.y);
        TrayPicture read{};
        std::string fault;
        EXPECT_EQ(ReadCells(pixels, c.width, c.height, &read, &fault), c.read) << fault;
        if (c.read) {
            EXPECT_EQ(std::equal(std::begin(picture.colour), std::end(picture.colour),
                                 std::begin(read.colour)),
                      c.same);
        }
    }
}

TEST_F(IconCheck, TrayWindowShowsPausedOnlyForTheArt)
{
    const Colour bar{51, 51, 51};
    std::string fault;
    EXPECT_TRUE(ShowsPaused(WindowPixels(22, 22, bar, PausedArt(16), 3, 3), 22, 22, &fault)) << fault;
    EXPECT_TRUE(ShowsPaused(WindowPixels(32, 32, bar, PausedArt(32), 0, 0), 32, 32, &fault)) << fault;
    EXPECT_FALSE(ShowsPaused(WindowPixels(22, 22, bar, ScalePicture(PaintPicture(), 16), 3, 3), 22,
                             22, &fault))
        << "a game taken for the paused art";
    EXPECT_FALSE(ShowsPaused(WindowPixels(32, 32, bar, PausedArt(16), 8, 8), 32, 32, &fault))
        << "16 px art where 32 fits";
    ScaledPicture art = PausedArt(16);
    Colour firstInk{};
    for (size_t i = 0; i < art.opaque.size(); i++)
        if (art.opaque[i])
            firstInk = art.colour[i];
    EXPECT_FALSE(ShowsPaused(std::vector<Colour>(22 * 22, firstInk), 22, 22, &fault))
        << "ink everywhere taken for the art";
}

} // namespace
