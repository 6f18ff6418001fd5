// The bitmap header every pixel read-back and one-shot composition here uses: 32 bits per
// pixel, rows top-down, so pixel (x, y) is element x + width * y.
#pragma once

#include <windows.h>

inline BITMAPINFO TopDownDib32(int width, int height)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}
