// Win32 test helpers: icon read-back, live GDI object count, hidden window.
#include "tests/windows/win32_support.h"
#include "tests/support/dib32.h"

namespace {

// A bitmap as 32-bit top-down rows; a monochrome mask comes back black and white.
bool ReadBitmap(HDC dc, HBITMAP bitmap, int size, std::vector<RGBQUAD>& pixels, std::string& problem)
{
    BITMAP info{};
    if (GetObjectA(bitmap, sizeof info, &info) == 0) {
        problem = "GetObject failed";
        return false;
    }
    if (info.bmWidth != size || info.bmHeight != size) {
        problem = "bitmap is " + std::to_string(info.bmWidth) + "x" + std::to_string(info.bmHeight);
        return false;
    }
    BITMAPINFO header = TopDownDib32(size, size);
    pixels.assign(static_cast<size_t>(size * size), RGBQUAD{});
    if (GetDIBits(dc, bitmap, 0, static_cast<UINT>(size), pixels.data(), &header, DIB_RGB_COLORS) != size) {
        problem = "GetDIBits failed";
        return false;
    }
    return true;
}

LRESULT CALLBACK TestWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

IconPixels ReadIconPixels(HICON icon, int size, std::string& problem)
{
    IconPixels pixels;
    problem.clear();
    ICONINFO ii{};
    if (!GetIconInfo(icon, &ii)) {
        problem = "GetIconInfo failed";
        return pixels;
    }
    HDC screen = GetDC(nullptr);
    std::vector<RGBQUAD> colour;
    std::vector<RGBQUAD> mask;
    bool read = false;
    if (ii.hbmColor == nullptr)
        problem = "monochrome icon";
    else if (!ii.fIcon)
        problem = "a cursor, not an icon";
    else
        read = ReadBitmap(screen, ii.hbmColor, size, colour, problem) &&
               ReadBitmap(screen, ii.hbmMask, size, mask, problem);
    ReleaseDC(nullptr, screen);
    if (ii.hbmColor != nullptr)
        DeleteObject(ii.hbmColor);
    if (ii.hbmMask != nullptr)
        DeleteObject(ii.hbmMask);
    if (!read)
        return pixels;
    for (size_t i = 0; i < colour.size(); i++) {
        const RGBQUAD& c = colour[i];
        const RGBQUAD& m = mask[i];
        bool black = m.rgbRed == 0 && m.rgbGreen == 0 && m.rgbBlue == 0;
        bool white = m.rgbRed == 255 && m.rgbGreen == 255 && m.rgbBlue == 255;
        if (!black && !white && problem.empty())
            problem = "mask pixel " + std::to_string(i) + " is neither black nor white";
        pixels.colour.push_back(Colour{c.rgbRed, c.rgbGreen, c.rgbBlue});
        pixels.opaque.push_back(black);
    }
    return pixels;
}

TrayPicture ReadIcon(HICON icon, std::string& problem)
{
    TrayPicture picture{};
    IconPixels pixels = ReadIconPixels(icon, PICTURE_SIZE, problem);
    if (pixels.colour.size() != PICTURE_PIXELS)
        return picture;
    for (int i = 0; i < PICTURE_PIXELS; i++) {
        picture.colour[i] = pixels.colour[static_cast<size_t>(i)];
        picture.opaque[i] = pixels.opaque[static_cast<size_t>(i)];
    }
    return picture;
}

int LiveGdiObjects()
{
    DWORD reported = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    if (reported != 0)
        return static_cast<int>(reported);
    int live = 0;
    for (ULONG_PTR slot = 1; slot <= 0xFFFF; slot++)
        if (GetObjectType(reinterpret_cast<HGDIOBJ>(slot)) != 0)
            live++;
    return live;
}

HWND CreateTestWindow()
{
    static ATOM windowClass = 0;
    HINSTANCE instance = GetModuleHandleA(nullptr);
    if (windowClass == 0) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = TestWindowProc;
        wc.hInstance = instance;
        wc.lpszClassName = "QuadruneTrayTest";
        windowClass = RegisterClassA(&wc);
    }
    return CreateWindowExA(0, "QuadruneTrayTest", "tray test", 0, 10, 10, 228, 150, nullptr, nullptr,
                           instance, nullptr);
}

bool IconIsAlive(HICON icon)
{
    ICONINFO ii{};
    if (!GetIconInfo(icon, &ii))
        return false;
    if (ii.hbmColor != nullptr)
        DeleteObject(ii.hbmColor);
    if (ii.hbmMask != nullptr)
        DeleteObject(ii.hbmMask);
    return true;
}

int IconSize(HICON icon)
{
    ICONINFO ii{};
    if (!GetIconInfo(icon, &ii))
        return 0;
    BITMAP info{};
    const bool read = GetObjectA(ii.hbmColor != nullptr ? ii.hbmColor : ii.hbmMask, sizeof info, &info) != 0;
    if (ii.hbmColor != nullptr)
        DeleteObject(ii.hbmColor);
    if (ii.hbmMask != nullptr)
        DeleteObject(ii.hbmMask);
    return read ? static_cast<int>(info.bmWidth) : 0;
}
