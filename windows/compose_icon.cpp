// The picture painted with GDI, one pixel at a time, and made into an icon.
#include "windows/tray_icon.h"

#include "picture/picture.h"

namespace {

constexpr COLORREF MASK_TRANSPARENT = RGB(255, 255, 255);
constexpr COLORREF MASK_OPAQUE = RGB(0, 0, 0);

void FillRegion(HDC dc, HRGN region, COLORREF colour)
{
    HBRUSH brush = CreateSolidBrush(colour);
    FillRgn(dc, region, brush);
    DeleteObject(brush);
}

// Every mask pixel starts transparent; the board pass then makes each one opaque.
void FillMaskTransparent(HDC maskDC)
{
    HBRUSH white = CreateSolidBrush(MASK_TRANSPARENT);
    HGDIOBJ oldBrush = SelectObject(maskDC, white);
    PatBlt(maskDC, 0, 0, PICTURE_SIZE, PICTURE_SIZE, PATCOPY);
    SelectObject(maskDC, oldBrush);
    DeleteObject(white);
}

} // namespace

// Pixels right of or below the picture still get a region; the bitmap clips them.
int PutPixel(HDC colourDC, HDC maskDC, int x, int y, uint8_t r, uint8_t g, uint8_t b)
{
    if (x < 0 || y < 0)
        return 0;
    HRGN region = CreateRectRgn(x, y, x + 1, y + 1);
    FillRegion(colourDC, region, RGB(r, g, b));
    FillRegion(maskDC, region, MASK_OPAQUE);
    DeleteObject(region);
    return 0;
}

// Both bitmaps take the screen's format: the mask is a colour bitmap of black and white,
// which CreateIconIndirect accepts. The icon copies both bitmaps, so they go at the end.
HICON ComposeTrayIcon()
{
    HDC screenDC = GetDC(nullptr);
    HDC colourDC = CreateCompatibleDC(screenDC);
    HDC maskDC = CreateCompatibleDC(screenDC);
    HBITMAP colourBitmap = CreateCompatibleBitmap(screenDC, PICTURE_SIZE, PICTURE_SIZE);
    HBITMAP maskBitmap = CreateCompatibleBitmap(screenDC, PICTURE_SIZE, PICTURE_SIZE);
    HGDIOBJ oldColourBitmap = SelectObject(colourDC, colourBitmap);
    HGDIOBJ oldMaskBitmap = SelectObject(maskDC, maskBitmap);

    FillMaskTransparent(maskDC);
    PaintList list = ListPaintCalls();
    for (const PaintCall& call : list.calls)
        PutPixel(colourDC, maskDC, call.x, call.y, call.colour.r, call.colour.g, call.colour.b);

    SelectObject(colourDC, oldColourBitmap);
    SelectObject(maskDC, oldMaskBitmap);
    DeleteDC(colourDC);
    DeleteDC(maskDC);
    ReleaseDC(nullptr, screenDC);

    ICONINFO ii{};
    ii.fIcon = TRUE;
    ii.xHotspot = 0;
    ii.yHotspot = 0;
    ii.hbmMask = maskBitmap;
    ii.hbmColor = colourBitmap;
    HICON icon = CreateIconIndirect(&ii);

    DeleteObject(maskBitmap);
    DeleteObject(colourBitmap);
    return icon;
}
