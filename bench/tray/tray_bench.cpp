// Icon composition cost: the cell-by-cell GDI composition against a one-shot DIB of the
// same picture, alone and as a whole refresh with NIM_MODIFY, at the tray sizes of 100%,
// 150% and 200%; and what asking the taskbar's size at each refresh costs. Prints ratios
// from one run.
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
#include "windows/win32_globals.h"
#include "tests/support/dib32.h"

namespace {

// Checks that two ways of composing the tray icon give the same bits, then times them against each
// other. SetUpGame fills the game globals first, and the timed lambdas move pieceY before each
// composition, so both sides go through the same sequence of states. Time measures one block of
// calls, and TimeBoth keeps the best block of each side. Refreshes are measured only if a window
// and a tray icon can be created. The exit code depends on the comparison of bits alone, not on
// any timing.
constexpr int COMPOSE_ROUNDS = 300;
constexpr int REFRESH_ROUNDS = 150;
constexpr int REPEATS = 5;
constexpr int SIZE_ROUNDS = 2000;
constexpr int REFRESH_SIZES[] = {16, 24, 32};

// The same picture made in one go: a 32-bit DIB section for the colours and a
// monochrome bitmap for the mask, both from the portable picture scaled to `size`.
HICON ComposeFromDib(int size = PICTURE_SIZE)
{
    ScaledPicture picture = ScalePicture(PaintPicture(), size);
    BITMAPINFO info = TopDownDib32(size, size);
    void* bits = nullptr;
    HBITMAP colour = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* pixels = static_cast<RGBQUAD*>(bits);
    // Mask rows are padded to a WORD; a set bit is transparent.
    const int rowBytes = (size + 15) / 16 * 2;
    // The vector starts zeroed, so each pixel is opaque until its bit is set. At 24 px a row takes
    // (24 + 15) / 16 * 2 = 4 bytes, one more than the bits need, and the mask 96.
    std::vector<BYTE> maskBits(static_cast<size_t>(rowBytes * size));
    for (size_t i = 0; i < picture.colour.size(); i++) {
        const Colour c = picture.colour[i];
        // RGBQUAD stores blue first. The fourth byte stays 0 throughout, so the icon carries no
        // alpha and its transparency comes from the mask.
        pixels[i] = RGBQUAD{c.b, c.g, c.r, 0};
        if (!picture.opaque[i]) {
            const int x = static_cast<int>(i) % size;
            // Bits run from the high end of each byte. At 24 px, i = 61 is row 2, x = 13: byte 2 *
            // 4 + 13 / 8 = 9, bit 0x80 >> 5 = 0x04.
            BYTE& at = maskBits[static_cast<size_t>(static_cast<int>(i) / size * rowBytes + x / 8)];
            at = static_cast<BYTE>(at | (0x80 >> (x % 8)));
        }
    }
    HBITMAP mask = CreateBitmap(size, size, 1, 1, maskBits.data());
    ICONINFO ii{};
    ii.fIcon = TRUE;
    ii.hbmMask = mask;
    ii.hbmColor = colour;
    HICON icon = CreateIconIndirect(&ii);
    // CreateIconIndirect copies both bitmaps, so they are released here, and the DIB's pixel
    // memory goes with the colour bitmap. The caller owns the icon and must destroy it.
    DeleteObject(mask);
    DeleteObject(colour);
    return icon;
}

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) /
           static_cast<double>(frequency.QuadPart);
}

// Microseconds per call of one block of calls.
double Time(int rounds, const std::function<void(int)>& call)
{
    LARGE_INTEGER start;
    LARGE_INTEGER end;
    QueryPerformanceCounter(&start);
    // The clock is read only around the whole block, so its own cost is spread over all rounds.
    // The index lets a call vary its state.
    for (int i = 0; i < rounds; i++)
        call(i);
    QueryPerformanceCounter(&end);
    // A block of 300 rounds that takes 0.03 s gives 0.03 * 1e6 / 300 = 100 us per call.
    return Seconds(start, end) * 1e6 / rounds;
}

// The best block of each, the two taking turns, so that a busy spell of the machine
// slows both alike.
void TimeBoth(int rounds, const std::function<void(int)>& first,
              const std::function<void(int)>& second, double& firstBest, double& secondBest)
{
    // Starts above any real timing, so the first repeat replaces it.
    firstBest = 1e30;
    secondBest = 1e30;
    for (int repeat = 0; repeat < REPEATS; repeat++) {
        firstBest = std::min(firstBest, Time(rounds, first));
        secondBest = std::min(secondBest, Time(rounds, second));
    }
}

// Returns the colour bitmap's pixels followed by the mask's, both as 32-bit, so one comparison
// covers both: 2 * 16 * 16 * 4 = 2048 bytes at 16 px. `size` must be the icon's own size. The
// result is empty when the icon cannot be read.
std::vector<BYTE> IconBits(HICON icon, int size = PICTURE_SIZE)
{
    std::vector<BYTE> all;
    ICONINFO ii{};
    if (!GetIconInfo(icon, &ii))
        return all;
    HDC screen = GetDC(nullptr);
    for (HBITMAP bitmap : {ii.hbmColor, ii.hbmMask}) {
        BITMAPINFO info = TopDownDib32(size, size);
        std::vector<BYTE> bits(static_cast<size_t>(size * size * 4));
        GetDIBits(screen, bitmap, 0, static_cast<UINT>(size), bits.data(), &info, DIB_RGB_COLORS);
        all.insert(all.end(), bits.begin(), bits.end());
        // GetIconInfo creates new bitmaps for the caller, who has to delete them.
        DeleteObject(bitmap);
    }
    ReleaseDC(nullptr, screen);
    return all;
}

// Builds a fixed position without NewGame or the random generator, so each run starts from the
// same state. ResetBoard has to precede the SetCell calls because it overwrites the whole grid.
void SetUpGame()
{
    InitShapes();
    ResetBoard();
    for (int x = 0; x < WELL_WIDTH; x++) {
        // Row 15 gets gaps at columns 0, 3, 6 and 9, row 14 at 1, 5 and 9, and row 13 flashes
        // across the full well.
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
    // While paused is nonzero, IconShowsPausedArt selects the paused art instead of the game.
    paused = 0;
}

LRESULT CALLBACK BenchWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// The window only serves as the tray icon's owner. Its style lacks WS_VISIBLE, so it never
// appears. Returns null on failure, which main checks.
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

}   // namespace

int main()
{
    appInstance = GetModuleHandleA(nullptr);
    SetUpGame();

    bool same = true;
    for (int size : REFRESH_SIZES) {
        HICON perCell = ComposeTrayIconAt(size);
        HICON oneShot = ComposeFromDib(size);
        const std::vector<BYTE> perCellBits = IconBits(perCell, size);
        // Two failed reads would both be empty and compare equal, so an empty result counts as a
        // mismatch.
        const bool sameHere = perCellBits == IconBits(oneShot, size) && !perCellBits.empty();
        DestroyIcon(perCell);
        DestroyIcon(oneShot);
        std::printf("same picture from both compositions at %d px: %s\n", size,
                    sameHere ? "yes" : "NO");
        // One differing size makes the exit code 1, but the measurements still run.
        same = same && sameHere;
    }

    double composePixels = 0;
    double composeDib = 0;
    TimeBoth(
        COMPOSE_ROUNDS,
        [](int i) {
            // Rows 0 to 11 in turn; 300 rounds make 25 full cycles.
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
    std::printf("ratio per pixel / DIB:                            %8.2f\n",
                composePixels / composeDib);

    HWND window = CreateBenchWindow();
    if (window == nullptr || !TrayAddIcon(window, TRAY_ICON_ID, nullptr, "")) {
        std::printf("no notification area: refresh not measured\n");
        if (window != nullptr)
            DestroyWindow(window);
        // A missing notification area is not a failure: the comparison alone still decides the
        // exit code.
        return same ? 0 : 1;
    }
    for (int size : REFRESH_SIZES) {
        double perCell = 0;
        double oneShot = 0;
        // Each timed call covers composing, handing the icon to the tray and destroying it.
        TimeBoth(
            REFRESH_ROUNDS,
            [window, size](int i) {
                pieceY = i % 12;
                HICON icon = ComposeTrayIconAt(size);
                TraySetIcon(window, TRAY_ICON_ID, icon);
                DestroyIcon(icon);
            },
            [window, size](int i) {
                pieceY = i % 12;
                HICON icon = ComposeFromDib(size);
                TraySetIcon(window, TRAY_ICON_ID, icon);
                DestroyIcon(icon);
            },
            perCell, oneShot);
        std::printf("refresh at %d px, per cell:                       %8.1f us\n", size, perCell);
        std::printf("refresh at %d px, one-shot DIB:                   %8.1f us\n", size, oneShot);
    }
    // Timed alone, without a partner to take turns with, but also as the best of REPEATS blocks.
    double sizeLookup = 1e30;
    for (int repeat = 0; repeat < REPEATS; repeat++)
        sizeLookup = std::min(sizeLookup, Time(SIZE_ROUNDS, [](int) { TrayIconSize(); }));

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
    // The removal names the window, so it comes before the window is destroyed.
    TrayDeleteIcon(window, TRAY_ICON_ID);
    DestroyWindow(window);
    std::printf("refresh (compose + NIM_MODIFY), per pixel:        %8.1f us\n", refreshPixels);
    std::printf("refresh (compose + NIM_MODIFY), one-shot DIB:     %8.1f us\n", refreshDib);
    std::printf("ratio per pixel / DIB:                            %8.2f\n",
                refreshPixels / refreshDib);
    // Divides two best times from separate blocks, so it is an estimate: 300 us of composition
    // against a 400 us refresh prints 75 %.
    std::printf("share of the per-pixel composition in its refresh: %6.0f %%\n",
                100.0 * composePixels / refreshPixels);
    std::printf("lookup vs refresh, size lookup (taskbar DPI):     %8.2f us\n", sizeLookup);
    std::printf("lookup vs refresh, whole refresh:                 %8.1f us\n", refreshPixels);
    return same ? 0 : 1;
}
