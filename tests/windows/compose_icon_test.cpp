// The GDI composition read back from the icon equals the portable picture, pixel for pixel.
#include <gtest/gtest.h>

#include <windows.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/board.h"
#include "core/shapes.h"
#include "tests/support/board_picture.h"
#include "tests/support/fake_platform.h"
#include "tests/picture/picture_text.h"
#include "tests/windows/win32_support.h"
#include "picture/picture.h"
#include "windows/tray_icon.h"

namespace {

class ComposeTest : public ::testing::Test {
protected:
    void SetUp() override { ResetFakeAndGame(); }
};

std::string ColourText(Colour c)
{
    std::ostringstream text;
    text << "(" << int{c.r} << ", " << int{c.g} << ", " << int{c.b} << ")";
    return text.str();
}

// Composes the current game and compares it with the portable picture; the ASCII
// pictures show where they differ, the exact check catches any colour drift.
void ExpectComposedIconIsThePicture()
{
    TrayPicture expected = PaintPicture();
    HICON icon = ComposeTrayIcon();
    ASSERT_NE(icon, nullptr);
    std::string problem;
    TrayPicture composed = ReadIcon(icon, problem);
    DestroyIcon(icon);
    ASSERT_EQ(problem, "");
    EXPECT_EQ(PictureText(composed), PictureText(expected));
    EXPECT_EQ(MaskText(composed), MaskText(expected));
    for (int i = 0; i < PICTURE_PIXELS; i++)
        if (composed.colour[i] != expected.colour[i]) {
            ADD_FAILURE() << "pixel (" << i % 16 << ", " << i / 16 << ") is "
                          << ColourText(composed.colour[i]) << ", not " << ColourText(expected.colour[i]);
            return;
        }
}

TEST_F(ComposeTest, NamedGamesComposeToThePicture)
{
    const GameScene cases[] = {
        {"program start", {}, SHAPE_I, 0, 5, 0, SHAPE_I, 0},
        {"L spawned with a dot above the top", {}, SHAPE_L, 0, 5, 0, SHAPE_T, 150},
        {"flashing rows under a settled stack", {"#.#.#.#.#.", "**********", "##.#######", "**********"},
         SHAPE_S, 1, 4, 3, SHAPE_Z, 1999},
        {"piece over settled cells", {"..##......", ".####....."}, SHAPE_O, 0, 3, 15, SHAPE_O, 2000},
        {"piece beyond the right edge is clipped", {}, SHAPE_I, 0, 15, 4, SHAPE_J, 20000},
        {"piece beyond the left edge is skipped", {}, SHAPE_I, 0, 0, 6, SHAPE_L, 25000},
        {"piece below the floor is clipped", {"#########."}, SHAPE_I, 1, 9, 15, SHAPE_S, 199},
        {"gauges at 19999", {}, SHAPE_T, 3, 2, 8, SHAPE_I, 19999},
    };
    for (const GameScene& c : cases) {
        SCOPED_TRACE(c.name);
        LoadScene(c);
        ExpectComposedIconIsThePicture();
    }
}

TEST_F(ComposeTest, EveryShapeTurnAndPreviewComposesToThePicture)
{
    for (int32_t s = 0; s < SHAPE_COUNT; s++)
        for (int32_t turns = 0; turns < 4; turns++) {
            SCOPED_TRACE("shape " + std::to_string(s) + " turned " + std::to_string(turns));
            shape = s;
            rotation = turns;
            nextShape = (s + 3) % SHAPE_COUNT;
            pieceX = 1 + 2 * s;
            pieceY = 2 + 3 * turns;
            ExpectComposedIconIsThePicture();
        }
}

TEST_F(ComposeTest, UnknownCellCodeComposesToThePicture)
{
    SetCell(2, 4, 12);
    SetCell(-7, 11, 13);
    ExpectComposedIconIsThePicture();
}

TEST_F(ComposeTest, RandomGamesComposeToThePicture)
{
    std::mt19937 random(7);
    for (int round = 0; round < 150; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        RandomGameState(random);
        ExpectComposedIconIsThePicture();
        if (HasFailure())
            return;
    }
}

// At every tray size the composition is the scaled picture: each cell one solid block,
// in the same place as ScalePicture puts it, and the mask opaque throughout.
TEST_F(ComposeTest, LargerIconsAreTheScaledPicturePixelForPixel)
{
    std::mt19937 random(1214);
    for (int size : {20, 24, 32, 48}) {
        SCOPED_TRACE(std::to_string(size) + " px");
        for (int round = 0; round < 20; round++) {
            if (round > 0)
                RandomGameState(random);
            const ScaledPicture expected = ScalePicture(PaintPicture(), size);
            HICON icon = ComposeTrayIconAt(size);
            ASSERT_NE(icon, nullptr);
            std::string problem;
            IconPixels composed = ReadIconPixels(icon, size, problem);
            DestroyIcon(icon);
            ASSERT_EQ(problem, "");
            int wrong = 0;
            for (size_t i = 0; i < expected.colour.size(); i++)
                if (composed.colour[i] != expected.colour[i] || composed.opaque[i] != expected.opaque[i]) {
                    if (wrong == 0)
                        ADD_FAILURE() << "round " << round << ": pixel (" << i % size << ", " << i / size
                                      << ") is " << ColourText(composed.colour[i]) << ", not "
                                      << ColourText(expected.colour[i]);
                    wrong++;
                }
            ASSERT_EQ(wrong, 0) << "pixels unlike the scaled picture";
        }
    }
}

// A colour and a mask bitmap as the composition makes them, with the colour bitmap
// painted blue and the mask white, so that every pixel PutPixel touches shows.
struct Canvas {
    Canvas()
    {
        screen = GetDC(nullptr);
        colourDC = CreateCompatibleDC(screen);
        maskDC = CreateCompatibleDC(screen);
        colourBitmap = CreateCompatibleBitmap(screen, 16, 16);
        maskBitmap = CreateCompatibleBitmap(screen, 16, 16);
        oldColour = SelectObject(colourDC, colourBitmap);
        oldMask = SelectObject(maskDC, maskBitmap);
        RECT all{0, 0, 16, 16};
        HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
        FillRect(colourDC, &all, blue);
        DeleteObject(blue);
        FillRect(maskDC, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    }

    ~Canvas()
    {
        SelectObject(colourDC, oldColour);
        SelectObject(maskDC, oldMask);
        DeleteDC(colourDC);
        DeleteDC(maskDC);
        DeleteObject(colourBitmap);
        DeleteObject(maskBitmap);
        ReleaseDC(nullptr, screen);
    }

    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // Two characters a pixel: 'b' blue or 'x' the painted colour, then the mask's
    // 'X' black or '.' white; '?' for anything else.
    std::string Painted(COLORREF painted) const
    {
        std::string text;
        for (int y = 0; y < 16; y++) {
            for (int x = 0; x < 16; x++) {
                COLORREF c = GetPixel(colourDC, x, y);
                COLORREF m = GetPixel(maskDC, x, y);
                text += c == RGB(0, 0, 255) ? 'b' : c == painted ? 'x' : '?';
                text += m == RGB(0, 0, 0) ? 'X' : m == RGB(255, 255, 255) ? '.' : '?';
            }
            text += '\n';
        }
        return text;
    }

    HDC screen{};
    HDC colourDC{};
    HDC maskDC{};
    HBITMAP colourBitmap{};
    HBITMAP maskBitmap{};
    HGDIOBJ oldColour{};
    HGDIOBJ oldMask{};
};

std::string UntouchedExcept(int x, int y)
{
    std::string text;
    for (int row = 0; row < 16; row++) {
        for (int column = 0; column < 16; column++)
            text += column == x && row == y ? "xX" : "b.";
        text += '\n';
    }
    return text;
}

struct PixelCase {
    const char* name;
    int x, y;
    bool paints;
};

TEST(PutPixelTest, PaintsOnePixelOpaqueAndSkipsOutsideOnes)
{
    const PixelCase cases[] = {
        {"inside", 3, 4, true},
        {"first pixel", 0, 0, true},
        {"last pixel", 15, 15, true},
        {"left of the picture", -1, 4, false},
        {"above the picture", 3, -1, false},
        {"right of the picture is clipped, not wrapped", 16, 4, false},
        {"below the picture is clipped", 3, 16, false},
    };
    for (const PixelCase& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas;
        EXPECT_EQ(PutPixel(canvas.colourDC, canvas.maskDC, c.x, c.y, 10, 200, 30), 0);
        EXPECT_EQ(canvas.Painted(RGB(10, 200, 30)), UntouchedExcept(c.paints ? c.x : -100, c.y));
    }
}

} // namespace
