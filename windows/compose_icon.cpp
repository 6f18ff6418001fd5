// The picture painted with GDI, one cell at a time, and made into an icon of any size.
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
void FillMaskTransparent(HDC maskDC, int size)
{
    HBRUSH white = CreateSolidBrush(MASK_TRANSPARENT);
    HGDIOBJ oldBrush = SelectObject(maskDC, white);
    PatBlt(maskDC, 0, 0, size, size, PATCOPY);
    SelectObject(maskDC, oldBrush);
    DeleteObject(white);
}

// Cell (x, y) of the picture is the block of pixels ScalePicture gives it at `size`: at
// 16 one pixel, so that size paints exactly as it always has. Blocks right of or below
// the picture still get a region; the bitmap clips them.
void PaintCell(HDC colourDC, HDC maskDC, int size, int x, int y, COLORREF colour)
{
    if (x < 0 || y < 0)
        return;
    HRGN region = CreateRectRgn(ScaledEdge(x, size), ScaledEdge(y, size), ScaledEdge(x + 1, size),
                                ScaledEdge(y + 1, size));
    FillRegion(colourDC, region, colour);
    FillRegion(maskDC, region, MASK_OPAQUE);
    DeleteObject(region);
}

}   // namespace

int PutPixel(HDC colourDC, HDC maskDC, int x, int y, uint8_t r, uint8_t g, uint8_t b)
{
    PaintCell(colourDC, maskDC, PICTURE_SIZE, x, y, RGB(r, g, b));
    return 0;
}

HICON ComposeTrayIcon()
{
    return ComposeTrayIconAt(PICTURE_SIZE);
}

// Both bitmaps take the screen's format: the mask is a colour bitmap of black and white,
// which CreateIconIndirect accepts. The icon copies both bitmaps, so they go at the end.
HICON ComposeTrayIconAt(int size)
{
    size = size < 1 ? 1 : size > MAX_SCALED_SIZE ? MAX_SCALED_SIZE : size;
    HDC screenDC = GetDC(nullptr);
    HDC colourDC = CreateCompatibleDC(screenDC);
    HDC maskDC = CreateCompatibleDC(screenDC);
    HBITMAP colourBitmap = CreateCompatibleBitmap(screenDC, size, size);
    HBITMAP maskBitmap = CreateCompatibleBitmap(screenDC, size, size);
    HGDIOBJ oldColourBitmap = SelectObject(colourDC, colourBitmap);
    HGDIOBJ oldMaskBitmap = SelectObject(maskDC, maskBitmap);

    FillMaskTransparent(maskDC, size);
    PaintList list = ListPaintCalls();
    for (const PaintCall& call : list.calls)
        PaintCell(colourDC, maskDC, size, call.x, call.y,
                  RGB(call.colour.r, call.colour.g, call.colour.b));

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
