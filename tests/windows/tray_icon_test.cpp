// The notification-area icon: what each operation hands to the shell, icon ownership,
// and add, modify and delete against the running shell.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "core/app_globals.h"
#include "core/board.h"
#include "core/shapes.h"
#include "windows/res/resource.h"
#include "tests/support/board_picture.h"
#include "tests/support/fake_platform.h"
#include "tests/picture/picture_text.h"
#include "tests/windows/shell_spy.h"
#include "tests/windows/win32_support.h"
#include "picture/picture.h"
#include "windows/tray_icon.h"
#include "windows/win32_globals.h"
#include "tests/support/dib32.h"

namespace {

class TrayIconTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetFakeAndGame();
        appInstance = GetModuleHandleA(nullptr);
        window = CreateTestWindow();
        ASSERT_NE(window, nullptr);
        StartShellSpy();
    }

    void TearDown() override
    {
        StopShellSpy();
        TrayDeleteIcon(window, TRAY_ICON_ID);
        DestroyWindow(window);
    }

    HWND window{};
};

TEST_F(TrayIconTest, AddModifyAndDeleteSucceedInTheShell)
{
    ASSERT_NE(FindWindowA("Shell_TrayWnd", nullptr), nullptr) << "no notification area in this session";
    EXPECT_TRUE(TrayAddIcon(window, TRAY_ICON_ID, ComposeTrayIcon(), "Quadrune"));
    HICON icon = ComposeTrayIcon();
    EXPECT_TRUE(TraySetIcon(window, TRAY_ICON_ID, icon));
    DestroyIcon(icon);
    EXPECT_TRUE(TrayDeleteIcon(window, TRAY_ICON_ID));
    // Once the icon is gone the shell refuses both, so the answers above are its own.
    EXPECT_FALSE(TraySetIcon(window, TRAY_ICON_ID, nullptr));
    EXPECT_FALSE(TrayDeleteIcon(window, TRAY_ICON_ID));
    ASSERT_EQ(shellCalls.size(), 5u);
    const DWORD messages[] = {NIM_ADD, NIM_MODIFY, NIM_DELETE, NIM_MODIFY, NIM_DELETE};
    for (size_t i = 0; i < 5; i++)
        EXPECT_EQ(shellCalls[i].message, messages[i]) << "call " << i;
}

TEST_F(TrayIconTest, AddStartsWithoutAPictureAndAnEmptyTipLikeStartUp)
{
    EXPECT_TRUE(TrayAddIcon(window, TRAY_ICON_ID, nullptr, ""));
    EXPECT_TRUE(TrayAddIcon(window, TRAY_ICON_ID + 1, nullptr, nullptr));
    TrayDeleteIcon(window, TRAY_ICON_ID + 1);
    ASSERT_GE(shellCalls.size(), 2u);
    EXPECT_EQ(shellCalls[0].record.hIcon, nullptr);
    EXPECT_STREQ(shellCalls[1].record.szTip, "");
}

// The record is the first form: size, window, id, flags, click message, icon, tip.
struct RecordCase {
    const char* name;
    DWORD message;
    UINT flags;
    UINT callbackMessage;
    bool hasIcon;
};

TEST_F(TrayIconTest, EachOperationFillsOnlyItsFields)
{
    TrayAddIcon(window, TRAY_ICON_ID, ComposeTrayIcon(), "tip");
    HICON icon = ComposeTrayIcon();
    TraySetIcon(window, TRAY_ICON_ID, icon);
    DestroyIcon(icon);
    TrayDeleteIcon(window, TRAY_ICON_ID);

    const RecordCase cases[] = {
        {"add", NIM_ADD, NIF_MESSAGE | NIF_ICON | NIF_TIP, 0x59A, true},
        {"modify", NIM_MODIFY, NIF_ICON, 0, true},
        {"delete", NIM_DELETE, 0, 0, false},
    };
    ASSERT_EQ(shellCalls.size(), 3u);
    EXPECT_EQ(TRAY_RECORD_SIZE, sizeof(void*) == 4 ? 88u : 104u);
    for (size_t i = 0; i < 3; i++) {
        const RecordCase& c = cases[i];
        const NOTIFYICONDATAA& r = shellCalls[i].record;
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shellCalls[i].message, c.message);
        EXPECT_EQ(r.cbSize, TRAY_RECORD_SIZE);
        EXPECT_EQ(r.hWnd, window);
        EXPECT_EQ(r.uID, TRAY_ICON_ID);
        EXPECT_EQ(r.uFlags, c.flags);
        EXPECT_EQ(r.uCallbackMessage, c.callbackMessage);
        EXPECT_EQ(r.hIcon != nullptr, c.hasIcon);
        EXPECT_EQ(shellCalls[i].iconAlive, c.hasIcon) << "the icon must be alive while the shell copies it";
        EXPECT_STREQ(r.szTip, i == 0 ? "tip" : "");
    }
    EXPECT_EQ(TRAY_ICON_ID, 1u);
    EXPECT_EQ(WM_TRAY_NOTIFY, 0x59Au);
}

struct TipCase {
    const char* name;
    std::string tip;
    std::string handedOver;
};

TEST_F(TrayIconTest, TipIsCutAt63Characters)
{
    const std::string abc = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-+";
    const TipCase cases[] = {
        {"short", "Quadrune", "Quadrune"},
        {"62 characters", abc.substr(0, 62), abc.substr(0, 62)},
        {"63 characters", abc.substr(0, 63), abc.substr(0, 63)},
        {"64 characters", abc.substr(0, 64), abc.substr(0, 63)},
        {"200 characters", std::string(200, 'q'), std::string(63, 'q')},
    };
    for (const TipCase& c : cases) {
        SCOPED_TRACE(c.name);
        shellCalls.clear();
        TrayAddIcon(window, TRAY_ICON_ID, nullptr, c.tip.c_str());
        TrayDeleteIcon(window, TRAY_ICON_ID);
        ASSERT_FALSE(shellCalls.empty());
        const NOTIFYICONDATAA& r = shellCalls[0].record;
        EXPECT_EQ(std::string(r.szTip, strnlen(r.szTip, TRAY_TIP_SIZE)), c.handedOver);
        EXPECT_EQ(r.szTip[TRAY_TIP_SIZE - 1], '\0');
    }
}

TEST_F(TrayIconTest, AddDestroysItsIconAndModifyLeavesItToTheCaller)
{
    HICON added = ComposeTrayIcon();
    TrayAddIcon(window, TRAY_ICON_ID, added, "");
    EXPECT_FALSE(IconIsAlive(added));

    HICON set = ComposeTrayIcon();
    TraySetIcon(window, TRAY_ICON_ID, set);
    EXPECT_TRUE(IconIsAlive(set));
    DestroyIcon(set);
}

TEST_F(TrayIconTest, RefreshHandsOverTheGameAndThenDestroysIt)
{
    ASSERT_TRUE(TrayAddIcon(window, TRAY_ICON_ID, nullptr, ""));
    LoadWell({"#..#......", "**********"});
    shape = SHAPE_T;
    pieceY = 6;
    nextShape = SHAPE_Z;
    score = 2400;
    shellCalls.clear();
    RefreshTrayIcon(window);
    ASSERT_EQ(shellCalls.size(), 1u);
    const ShellCall& call = shellCalls[0];
    EXPECT_EQ(call.message, static_cast<DWORD>(NIM_MODIFY));
    EXPECT_EQ(call.record.uFlags, static_cast<UINT>(NIF_ICON));
    EXPECT_TRUE(call.answer);
    ASSERT_TRUE(call.iconAlive);
    EXPECT_EQ(call.pictureProblem, "");
    EXPECT_EQ(PictureText(call.picture), PictureText(PaintPicture()));
    EXPECT_EQ(MaskText(call.picture), MaskText(PaintPicture()));
    EXPECT_FALSE(IconIsAlive(call.record.hIcon)) << "the composed icon outlived the refresh";
}

// The paused icon's image at `size`, straight from the resources.
IconPixels PausedImage(int size)
{
    HICON icon = static_cast<HICON>(
        LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(ICON_PAUSED), IMAGE_ICON, size, size, 0));
    std::string problem;
    IconPixels pixels = ReadIconPixels(icon, size, problem);
    EXPECT_EQ(problem, "");
    DestroyIcon(icon);
    return pixels;
}

// The paused icon is handed over at the tray's size (16 here), its own 16x16 image rather
// than the 32x32 one shrunk, and kept alive for the next paused refresh.
TEST_F(TrayIconTest, RefreshWhilePausedInstallsThePausedIconAtTheTraySizeAndKeepsIt)
{
    ASSERT_EQ(TrayIconSize(), PICTURE_SIZE) << "the session is not at 100%";
    ASSERT_TRUE(TrayAddIcon(window, TRAY_ICON_ID, nullptr, ""));
    shellCalls.clear();

    paused = 1;
    RefreshTrayIcon(window);
    RefreshTrayIcon(window);
    paused = 0;
    RefreshTrayIcon(window);

    ASSERT_EQ(shellCalls.size(), 3u);
    const HICON pausedIcon = shellCalls[0].record.hIcon;
    ASSERT_NE(pausedIcon, nullptr);
    for (size_t i = 0; i < 2; i++) {
        SCOPED_TRACE("paused refresh " + std::to_string(i));
        EXPECT_EQ(shellCalls[i].message, static_cast<DWORD>(NIM_MODIFY));
        EXPECT_EQ(shellCalls[i].record.hIcon, pausedIcon);
        EXPECT_TRUE(shellCalls[i].answer);
    }
    EXPECT_TRUE(IconIsAlive(pausedIcon)) << "the kept paused icon must not be destroyed";
    std::string problem;
    IconPixels handedOver = ReadIconPixels(pausedIcon, 16, problem);
    EXPECT_EQ(problem, "");
    IconPixels image16 = PausedImage(16);
    EXPECT_EQ(handedOver.colour, image16.colour);
    EXPECT_EQ(handedOver.opaque, image16.opaque);
    // Resumed: the game is shown again, not the paused icon.
    EXPECT_NE(shellCalls[2].record.hIcon, pausedIcon);
    EXPECT_EQ(PictureText(shellCalls[2].picture), PictureText(PaintPicture()));
    EXPECT_TRUE(shellCalls[2].answer);
}

// Whatever the session's scaling: the game and the paused icon go to the shell at the size
// the taskbar draws its icons, the game as the scaled picture, the paused icon as its own
// image of that size.
TEST_F(TrayIconTest, RefreshHandsOverBothIconsAtTheTaskbarsSize)
{
    ASSERT_TRUE(TrayAddIcon(window, TRAY_ICON_ID, nullptr, ""));
    LoadWell({"#..#......", "**********", ".#########"});
    shape = SHAPE_L;
    pieceY = 7;
    nextShape = SHAPE_O;
    score = 12345;
    const int size = TrayIconSize();
    std::printf("tray icon size in this session: %d px\n", size);
    shellCalls.clear();
    RefreshTrayIcon(window);
    paused = 1;
    RefreshTrayIcon(window);

    ASSERT_EQ(shellCalls.size(), 2u);
    ASSERT_TRUE(shellCalls[0].iconAlive);
    EXPECT_EQ(shellCalls[0].pictureProblem, "");
    EXPECT_EQ(shellCalls[0].iconSize, size);
    const ScaledPicture expected = ScalePicture(PaintPicture(), size);
    EXPECT_EQ(shellCalls[0].pixels.colour, expected.colour);
    EXPECT_EQ(shellCalls[0].pixels.opaque, expected.opaque);

    ASSERT_TRUE(shellCalls[1].iconAlive);
    EXPECT_EQ(shellCalls[1].iconSize, size);
    const IconPixels pausedImage = PausedImage(size);
    EXPECT_EQ(shellCalls[1].pixels.colour, pausedImage.colour);
    EXPECT_EQ(shellCalls[1].pixels.opaque, pausedImage.opaque);
}

// The shell lost the icon without a "TaskbarCreated": the refresh that finds it gone adds
// it again, with the click message, the empty tip and the picture of that refresh, and
// the next refresh is a plain update again.
TEST_F(TrayIconTest, AFailedUpdateAddsTheIconAgain)
{
    for (int32_t pausedNow : {0, 1}) {
        SCOPED_TRACE(pausedNow != 0 ? "paused" : "running");
        ASSERT_TRUE(TrayAddIcon(window, TRAY_ICON_ID, nullptr, ""));
        ASSERT_TRUE(TrayDeleteIcon(window, TRAY_ICON_ID));
        paused = pausedNow;
        shellCalls.clear();

        RefreshTrayIcon(window);
        RefreshTrayIcon(window);

        ASSERT_EQ(shellCalls.size(), 3u);
        EXPECT_EQ(shellCalls[0].message, static_cast<DWORD>(NIM_MODIFY));
        EXPECT_FALSE(shellCalls[0].answer);
        const ShellCall& add = shellCalls[1];
        EXPECT_EQ(add.message, static_cast<DWORD>(NIM_ADD));
        EXPECT_TRUE(add.answer);
        EXPECT_EQ(add.record.uFlags, static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
        EXPECT_EQ(add.record.uCallbackMessage, WM_TRAY_NOTIFY);
        EXPECT_STREQ(add.record.szTip, "");
        EXPECT_EQ(add.record.hIcon, shellCalls[0].record.hIcon);
        ASSERT_TRUE(add.iconAlive);
        if (pausedNow == 0) {
            EXPECT_EQ(PictureText(add.picture), PictureText(PaintPicture()));
            EXPECT_FALSE(IconIsAlive(add.record.hIcon)) << "the composed icon outlived the refresh";
        } else {
            EXPECT_TRUE(IconIsAlive(add.record.hIcon)) << "the kept paused icon was destroyed";
        }
        EXPECT_EQ(shellCalls[2].message, static_cast<DWORD>(NIM_MODIFY));
        EXPECT_TRUE(shellCalls[2].answer) << "the icon is back: updates succeed again";
        TrayDeleteIcon(window, TRAY_ICON_ID);
    }
}

// ---- what the shell draws ----

// The screen inside `area`, row by row.
struct ScreenShot {
    RECT area{};
    std::vector<Colour> pixels;

    Colour At(int x, int y) const
    {
        return pixels[static_cast<size_t>(x + (area.right - area.left) * y)];
    }
};

ScreenShot TakeScreenShot(RECT area)
{
    ScreenShot shot;
    shot.area = area;
    int width = area.right - area.left;
    int height = area.bottom - area.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
    SelectObject(memory, old);
    BITMAPINFO info = TopDownDib32(width, height);
    std::vector<RGBQUAD> raw(static_cast<size_t>(width * height));
    GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), raw.data(), &info, DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    for (const RGBQUAD& q : raw)
        shot.pixels.push_back(Colour{q.rgbRed, q.rgbGreen, q.rgbBlue});
    return shot;
}

// True when the opaque pixels of a square image (16x16 unless `size` says otherwise) are
// on the screen at (x, y) of the shot.
bool ShowsAt(const ScreenShot& shot, int x, int y, const std::vector<Colour>& colour, const std::vector<bool>& opaque,
             int size = PICTURE_SIZE)
{
    for (int i = 0; i < size * size; i++)
        if (opaque[static_cast<size_t>(i)] && shot.At(x + i % size, y + i / size) != colour[static_cast<size_t>(i)])
            return false;
    return true;
}

// Where the shell shows the image, polled for a few seconds; {-1, -1} when nowhere.
POINT WaitUntilShown(RECT area, const std::vector<Colour>& colour, const std::vector<bool>& opaque,
                     int size = PICTURE_SIZE)
{
    for (int tries = 0; tries < 250; tries++) {
        ScreenShot shot = TakeScreenShot(area);
        int width = area.right - area.left;
        int height = area.bottom - area.top;
        for (int y = 0; y + size <= height; y++)
            for (int x = 0; x + size <= width; x++)
                if (ShowsAt(shot, x, y, colour, opaque, size))
                    return POINT{x, y};
        Sleep(20);
    }
    return POINT{-1, -1};
}

bool WaitUntilShownAt(RECT area, POINT at, const std::vector<Colour>& colour, const std::vector<bool>& opaque)
{
    for (int tries = 0; tries < 250; tries++) {
        if (ShowsAt(TakeScreenShot(area), at.x, at.y, colour, opaque))
            return true;
        Sleep(20);
    }
    return false;
}

// An icon drawn at 16x16 as the taskbar draws it: its colours, and which pixels hide the
// background (they come out the same on black and on white).
IconPixels DrawnAt16(HICON icon)
{
    ScreenShot onBlack;
    ScreenShot onWhite;
    for (ScreenShot* shot : {&onBlack, &onWhite}) {
        HDC screen = GetDC(nullptr);
        HDC memory = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, 16, 16);
        HGDIOBJ old = SelectObject(memory, bitmap);
        RECT all{0, 0, 16, 16};
        FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(shot == &onBlack ? BLACK_BRUSH : WHITE_BRUSH)));
        DrawIconEx(memory, 0, 0, icon, 16, 16, 0, nullptr, DI_NORMAL);
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++) {
                COLORREF c = GetPixel(memory, x, y);
                shot->pixels.push_back(Colour{GetRValue(c), GetGValue(c), GetBValue(c)});
            }
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);
        ReleaseDC(nullptr, screen);
    }
    IconPixels drawn;
    for (size_t i = 0; i < onBlack.pixels.size(); i++) {
        drawn.colour.push_back(onBlack.pixels[i]);
        drawn.opaque.push_back(onBlack.pixels[i] == onWhite.pixels[i]);
    }
    return drawn;
}

// The taskbar shows the composed game exactly; a paused refresh puts the paused icon's
// 16x16 image in its place, and resuming brings the game back.
TEST_F(TrayIconTest, TheShellShowsWhatEachRefreshInstalls)
{
    HWND taskbar = FindWindowA("Shell_TrayWnd", nullptr);
    ASSERT_NE(taskbar, nullptr) << "no notification area in this session";
    RECT area{};
    GetWindowRect(taskbar, &area);
    ASSERT_TRUE(TrayAddIcon(window, TRAY_ICON_ID, nullptr, ""));

    LoadWell({"#.#..#*.##", "*#.##.#.#.", "**********", "#########."});
    shape = SHAPE_Z;
    pieceY = 5;
    nextShape = SHAPE_L;
    score = 6789;
    TrayPicture game = PaintPicture();
    std::vector<Colour> gameColour(std::begin(game.colour), std::end(game.colour));
    std::vector<bool> gameOpaque(std::begin(game.opaque), std::end(game.opaque));

    // The paused icon's own 16x16 image, drawn the same way on black and on white: the
    // pixels that agree are the opaque ones.
    HICON paused16 = static_cast<HICON>(
        LoadImageA(appInstance, MAKEINTRESOURCEA(ICON_PAUSED), IMAGE_ICON, 16, 16, 0));
    IconPixels pausedImage = DrawnAt16(paused16);
    DestroyIcon(paused16);
    int redPixels = 0;
    for (size_t i = 0; i < pausedImage.colour.size(); i++)
        redPixels += pausedImage.opaque[i] && pausedImage.colour[i] == COLOUR_RED ? 1 : 0;
    ASSERT_GE(redPixels, 40) << "the paused icon did not draw";

    RefreshTrayIcon(window);
    POINT at = WaitUntilShown(area, gameColour, gameOpaque);
    ASSERT_GE(at.x, 0) << "the composed picture is nowhere on the taskbar";

    paused = 1;
    RefreshTrayIcon(window);
    EXPECT_TRUE(WaitUntilShownAt(area, at, pausedImage.colour, pausedImage.opaque))
        << "the paused icon did not replace the game";
    EXPECT_FALSE(ShowsAt(TakeScreenShot(area), at.x, at.y, gameColour, gameOpaque));

    paused = 0;
    RefreshTrayIcon(window);
    EXPECT_TRUE(WaitUntilShownAt(area, at, gameColour, gameOpaque)) << "resuming did not bring the game back";
}

// The taskbar draws the game at its own icon size, unscaled: pixel for pixel the scaled
// picture, every cell a solid block. Run in the usual session (16 px) and in one whose
// prefix is at 200% (QUADRUNE_WINE_DPI=192: 32 px, 2x2 blocks).
TEST_F(TrayIconTest, TheTaskbarShowsTheGameCrispAtItsSize)
{
    HWND taskbar = FindWindowA("Shell_TrayWnd", nullptr);
    ASSERT_NE(taskbar, nullptr) << "no notification area in this session";
    RECT area{};
    GetWindowRect(taskbar, &area);
    const int size = TrayIconSize();
    if (const char* dpi = std::getenv("QUADRUNE_WINE_DPI")) {
        ASSERT_EQ(size, IconSizeForDpi(std::atoi(dpi))) << "the session is not at " << dpi << " dpi";
    }
    ASSERT_TRUE(TrayAddIcon(window, TRAY_ICON_ID, nullptr, ""));

    LoadWell({"##.#..#.##", "*#.##.#.#.", "**********", "#########."});
    shape = SHAPE_J;
    rotation = 1;
    pieceY = 6;
    nextShape = SHAPE_T;
    score = 14321;
    RefreshTrayIcon(window);
    const ScaledPicture game = ScalePicture(PaintPicture(), size);
    POINT at = WaitUntilShown(area, game.colour, game.opaque, size);
    EXPECT_GE(at.x, 0) << "the game at " << size << " px is nowhere on the taskbar";
}

} // namespace
