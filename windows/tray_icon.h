// The notification-area icon and the GDI composition of its picture (Win32 only).
#pragma once

#include <windows.h>
// Left out by WIN32_LEAN_AND_MEAN; it must come after <windows.h>.
#include <shellapi.h>

#include <cstdint>

#include "core/platform.h"

constexpr UINT TRAY_ICON_ID = 1;
constexpr UINT WM_TRAY_NOTIFY = 0x59A;

// The first form of the shell's record: up to the 64-character tip. The shell reads no
// further than this size says, so a 63-character tip is all it ever shows.
constexpr DWORD TRAY_RECORD_SIZE = NOTIFYICONDATAA_V1_SIZE;
constexpr int TRAY_TIP_SIZE = 64;

// A new icon of the current game, 16x16; the caller owns it and destroys it when done.
HICON ComposeTrayIcon();
// The same at `size` x `size` pixels (clamped to 1..MAX_SCALED_SIZE): every cell a solid
// block, pixel for pixel the picture that ScalePicture makes.
HICON ComposeTrayIconAt(int size);
// The size the notification area draws its icons at now: the small-icon size of the
// taskbar's DPI.
int TrayIconSize();
// Paints pixel (x, y) of a 16x16 composition into the colour bitmap and marks it opaque
// in the mask; pixels left of or above the picture are skipped. Always 0.
int PutPixel(HDC colourDC, HDC maskDC, int x, int y, uint8_t r, uint8_t g, uint8_t b);

// Each returns the shell's answer; no caller needs it. The shell keeps its own copy of an
// icon, so the caller's handle may go as soon as a call returns.
// Adds the icon and destroys `icon` (may be null); a null tip is the empty tip.
BOOL TrayAddIcon(HWND hwnd, UINT id, HICON icon, const char* tip);
// Replaces the picture only; `icon` stays the caller's.
BOOL TraySetIcon(HWND hwnd, UINT id, HICON icon);
BOOL TrayDeleteIcon(HWND hwnd, UINT id);
