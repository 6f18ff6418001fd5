// Icon composition cost: the pixel-by-pixel GDI composition against a one-shot DIB of the
// same picture, alone and as a whole refresh with NIM_MODIFY. Prints ratios from one run.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "core/app_globals.h"
#include "core/board.h"
#include "core/shapes.h"
#include "picture/picture.h"
#include "windows/tray_icon.h"
#include "tests/support/dib32.h"

namespace {

constexpr int COMPOSE_ROUNDS = 300;
constexpr int REFRESH_ROUNDS = 150;
constexpr int REPEATS = 5;

// The same picture made in one go: a 32-bit DIB section for the colours and a
// monochrome bitmap for the mask, both from the portable picture.
HICON ComposeFromDib()
{
    TrayPicture picture = PaintPicture();
    BITMAPINFO info = TopDownDib32(PICTURE_SIZE, PICTURE_SIZE);
    void* bits = nullptr;
    HBITMAP colour = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* pixels = static_cast<RGBQUAD*>(bits);
    // Mask rows are 16 bits, padded to a WORD; a set bit is transparent.
    WORD maskBits[PICTURE_SIZE] = {};
    for (int i = 0; i < PICTURE_PIXELS; i++) {
        pixels[i] = RGBQUAD{picture.colour[i].b, picture.colour[i].g, picture.colour[i].r, 0};
        if (!picture.opaque[i]) {
            int x = i % PICTURE_SIZE;
            auto* row = reinterpret_cast<BYTE*>(&maskBits[i / PICTURE_SIZE]);
            row[x / 8] = static_cast<BYTE>(row[x / 8] | (0x80 >> (x % 8)));
        }
    }
    HBITMAP mask = CreateBitmap(PICTURE_SIZE, PICTURE_SIZE, 1, 1, maskBits);
    ICONINFO ii{};
    ii.fIcon = TRUE;
    ii.hbmMask = mask;
    ii.hbmColor = colour;
    HICON icon = CreateIconIndirect(&ii);
    DeleteObject(mask);
    DeleteObject(colour);
    return icon;
}

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Microseconds per call of one block of calls.
double Time(int rounds, const std::function<void(int)>& call)
{
    LARGE_INTEGER start;
    LARGE_INTEGER end;
    QueryPerformanceCounter(&start);
    for (int i = 0; i < rounds; i++)
        call(i);
    QueryPerformanceCounter(&end);
    return Seconds(start, end) * 1e6 / rounds;
}

// The best block of each, the two taking turns, so that a busy spell of the machine
// slows both alike.
void TimeBoth(int rounds, const std::function<void(int)>& first, const std::function<void(int)>& second,
              double& firstBest, double& secondBest)
{
    firstBest = 1e30;
    secondBest = 1e30;
    for (int repeat = 0; repeat < REPEATS; repeat++) {
        firstBest = std::min(firstBest, Time(rounds, first));
        secondBest = std::min(secondBest, Time(rounds, second));
    }
}

std::vector<BYTE> IconBits(HICON icon)
{
    std::vector<BYTE> all;
    ICONINFO ii{};
    if (!GetIconInfo(icon, &ii))
        return all;
    HDC screen = GetDC(nullptr);
    for (HBITMAP bitmap : {ii.hbmColor, ii.hbmMask}) {
        BITMAPINFO info = TopDownDib32(PICTURE_SIZE, PICTURE_SIZE);
        std::vector<BYTE> bits(PICTURE_PIXELS * 4);
        GetDIBits(screen, bitmap, 0, PICTURE_SIZE, bits.data(), &info, DIB_RGB_COLORS);
        all.insert(all.end(), bits.begin(), bits.end());
        DeleteObject(bitmap);
    }
    ReleaseDC(nullptr, screen);
    return all;
}

void SetUpGame()
{
    InitShapes();
    ResetBoard();
    for (int x = 0; x < WELL_WIDTH; x++) {
        SetCell(x % 3 == 0 ? CELL_EMPTY : CELL_SETTLED, x, 15);
        SetCell(x % 4 == 1 ? CELL_EMPTY : CELL_SETTLED, x, 14);
        SetCell(CELL_FLASH, x, 13);
    }
    shape = SHAPE_T;
    rotation = 1;
    pieceX = 4;
    pieceY = 6;
    nextShape = SHAPE_S;
    score = 4321;
    paused = 0;
}

LRESULT CALLBACK BenchWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND CreateBenchWindow()
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = BenchWindowProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "QuadruneTrayBench";
    RegisterClassA(&wc);
    return CreateWindowExA(0, wc.lpszClassName, "tray bench", 0, 10, 10, 228, 150, nullptr, nullptr,
                           wc.hInstance, nullptr);
}

} // namespace

int main()
{
    appInstance = GetModuleHandleA(nullptr);
    SetUpGame();

    HICON perPixel = ComposeTrayIcon();
    HICON oneShot = ComposeFromDib();
    bool same = IconBits(perPixel) == IconBits(oneShot) && !IconBits(perPixel).empty();
    DestroyIcon(perPixel);
    DestroyIcon(oneShot);
    std::printf("same picture from both compositions: %s\n", same ? "yes" : "NO");

    double composePixels = 0;
    double composeDib = 0;
    TimeBoth(
        COMPOSE_ROUNDS,
        [](int i) {
            pieceY = i % 12;
            DestroyIcon(ComposeTrayIcon());
        },
        [](int i) {
            pieceY = i % 12;
            DestroyIcon(ComposeFromDib());
        },
        composePixels, composeDib);
    std::printf("composition, per pixel (GDI regions and brushes): %8.1f us\n", composePixels);
    std::printf("composition, one-shot DIB:                        %8.1f us\n", composeDib);
    std::printf("ratio per pixel / DIB:                            %8.2f\n", composePixels / composeDib);

    HWND window = CreateBenchWindow();
    if (window == nullptr || !TrayAddIcon(window, TRAY_ICON_ID, nullptr, "")) {
        std::printf("no notification area: refresh not measured\n");
        if (window != nullptr)
            DestroyWindow(window);
        return same ? 0 : 1;
    }
    double refreshPixels = 0;
    double refreshDib = 0;
    TimeBoth(
        REFRESH_ROUNDS,
        [window](int i) {
            pieceY = i % 12;
            RefreshTrayIcon(window);
        },
        [window](int i) {
            pieceY = i % 12;
            HICON icon = ComposeFromDib();
            TraySetIcon(window, TRAY_ICON_ID, icon);
            DestroyIcon(icon);
        },
        refreshPixels, refreshDib);
    TrayDeleteIcon(window, TRAY_ICON_ID);
    DestroyWindow(window);
    std::printf("refresh (compose + NIM_MODIFY), per pixel:        %8.1f us\n", refreshPixels);
    std::printf("refresh (compose + NIM_MODIFY), one-shot DIB:     %8.1f us\n", refreshDib);
    std::printf("ratio per pixel / DIB:                            %8.2f\n", refreshPixels / refreshDib);
    std::printf("share of the per-pixel composition in its refresh: %6.0f %%\n",
                100.0 * composePixels / refreshPixels);
    return same ? 0 : 1;
}
