// Handles released: the live GDI object count sees a leak, and composing or refreshing leaks none.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>

#include "core/app_globals.h"
#include "core/board.h"
#include "core/shapes.h"
#include "tests/support/board_picture.h"
#include "tests/support/fake_platform.h"
#include "tests/windows/win32_support.h"
#include "windows/tray_icon.h"
#include "windows/win32_globals.h"

namespace {

constexpr int ROUNDS = 10000;

struct LeakCase {
    const char* name;
    int objects;                              // GDI objects the leak holds
    std::function<std::function<void()>()> leak;   // leaks, and returns how to clean up
};

TEST(GdiCountTest, SeesEachKindOfDeliberateLeakAndItsCleanUp)
{
    const LeakCase cases[] = {
        {"a solid brush", 1,
         [] {
             HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
             return [brush] { DeleteObject(brush); };
         }},
        {"a one-pixel region", 1,
         [] {
             HRGN region = CreateRectRgn(0, 0, 1, 1);
             return [region] { DeleteObject(region); };
         }},
        {"a memory DC", 1,
         [] {
             HDC dc = CreateCompatibleDC(nullptr);
             return [dc] { DeleteDC(dc); };
         }},
        {"a compatible bitmap", 1,
         [] {
             HDC screen = GetDC(nullptr);
             HBITMAP bitmap = CreateCompatibleBitmap(screen, 16, 16);
             ReleaseDC(nullptr, screen);
             return [bitmap] { DeleteObject(bitmap); };
         }},
        {"a composed icon never destroyed: its two bitmaps", 2,
         [] {
             HICON icon = ComposeTrayIcon();
             return [icon] { DestroyIcon(icon); };
         }},
        {"three brushes", 3,
         [] {
             HBRUSH a = CreateSolidBrush(RGB(1, 0, 0));
             HBRUSH b = CreateSolidBrush(RGB(2, 0, 0));
             HBRUSH c = CreateSolidBrush(RGB(3, 0, 0));
             return [a, b, c] {
                 DeleteObject(a);
                 DeleteObject(b);
                 DeleteObject(c);
             };
         }},
    };
    ResetFakeAndGame();
    DestroyIcon(ComposeTrayIcon());   // whatever GDI sets up once is in place before counting
    for (const LeakCase& c : cases) {
        SCOPED_TRACE(c.name);
        int before = LiveGdiObjects();
        ASSERT_GT(before, 0) << "the counter sees not even the stock objects";
        std::function<void()> cleanUp = c.leak();
        EXPECT_EQ(LiveGdiObjects(), before + c.objects);
        cleanUp();
        EXPECT_EQ(LiveGdiObjects(), before);
    }
}

class LeakTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetFakeAndGame();
        LoadWell({"#.#.#.#.#.", "**********", "##.#######"});
        score = 4321;
        appInstance = GetModuleHandleA(nullptr);
    }
};

TEST_F(LeakTest, TenThousandCompositionsLeakNothing)
{
    DestroyIcon(ComposeTrayIcon());
    int before = LiveGdiObjects();
    for (int i = 0; i < ROUNDS; i++) {
        pieceY = i % 14;
        HICON icon = ComposeTrayIcon();
        ASSERT_NE(icon, nullptr) << "composition " << i;
        DestroyIcon(icon);
    }
    EXPECT_EQ(LiveGdiObjects(), before);
}

// Every tenth refresh is made while paused, so the shared paused icon is handed over too.
TEST_F(LeakTest, TenThousandRefreshesLeakNothing)
{
    HWND window = CreateTestWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(TrayAddIcon(window, TRAY_ICON_ID, nullptr, ""));
    paused = 1;
    RefreshTrayIcon(window);
    paused = 0;
    RefreshTrayIcon(window);
    int before = LiveGdiObjects();
    for (int i = 0; i < ROUNDS; i++) {
        pieceY = i % 14;
        paused = i % 10 == 9 ? 1 : 0;
        RefreshTrayIcon(window);
    }
    EXPECT_EQ(LiveGdiObjects(), before);
    TrayDeleteIcon(window, TRAY_ICON_ID);
    DestroyWindow(window);
}

} // namespace
