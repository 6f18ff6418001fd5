// The game's one icon on the notification area: add, replace, remove and refresh, at the
// size the taskbar draws it.
#include "windows/tray_icon.h"

#include "core/app_globals.h"
#include "core/mid_end.h"
#include "picture/picture.h"
#include "windows/res/resource.h"
#include "windows/win32_globals.h"

namespace {

// The paused icon at pausedIconSize, loaded unshared: a shared icon keeps the size of its
// first load. Ours until another size is asked for.
HICON pausedIcon = nullptr;
int pausedIconSize = 0;

// Fields the operation does not name stay zero, so the shell ignores them.
NOTIFYICONDATAA TrayRecord(HWND hwnd, UINT id)
{
    NOTIFYICONDATAA tnid{};
    tnid.cbSize = TRAY_RECORD_SIZE;
    tnid.hWnd = hwnd;
    tnid.uID = id;
    return tnid;
}

// `icon` stays the caller's.
BOOL AddIconRecord(HWND hwnd, UINT id, HICON icon, const char* tip)
{
    NOTIFYICONDATAA tnid = TrayRecord(hwnd, id);
    tnid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    tnid.uCallbackMessage = WM_TRAY_NOTIFY;
    tnid.hIcon = icon;
    lstrcpynA(tnid.szTip, tip != nullptr ? tip : "", TRAY_TIP_SIZE);
    return Shell_NotifyIconA(NIM_ADD, &tnid);
}

// The icon resource holds every common small-icon size, so none is scaled here.
HICON PausedIcon(int size)
{
    if (pausedIcon == nullptr || pausedIconSize != size) {
        if (pausedIcon != nullptr)
            DestroyIcon(pausedIcon);
        pausedIcon = static_cast<HICON>(
            LoadImageA(appInstance, MAKEINTRESOURCEA(ICON_PAUSED), IMAGE_ICON, size, size, 0));
        pausedIconSize = size;
    }
    return pausedIcon;
}

// A shell that was not ready at sign-in, or that dropped the icon without announcing a
// restart, refuses the update: the icon is added again, with its empty tip and the
// picture of this refresh.
void ShowTrayIcon(HWND hwnd, HICON icon)
{
    if (!TraySetIcon(hwnd, TRAY_ICON_ID, icon))
        AddIconRecord(hwnd, TRAY_ICON_ID, icon, "");
}

// GetDpiForWindow exists from Windows 10 1607 on; before it, the screen's DPI is the
// taskbar's.
int TaskbarDpi()
{
    using DpiForWindow = UINT(WINAPI*)(HWND);
    static const auto dpiForWindow = reinterpret_cast<DpiForWindow>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleA("user32.dll"), "GetDpiForWindow")));
    HWND taskbar = FindWindowA("Shell_TrayWnd", nullptr);
    if (dpiForWindow != nullptr && taskbar != nullptr) {
        const UINT dpi = dpiForWindow(taskbar);
        if (dpi != 0)
            return static_cast<int>(dpi);
    }
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return dpi;
}

}   // namespace

BOOL TrayAddIcon(HWND hwnd, UINT id, HICON icon, const char* tip)
{
    BOOL added = AddIconRecord(hwnd, id, icon, tip);
    if (icon != nullptr)
        DestroyIcon(icon);
    return added;
}

// Only the picture changes: without NIF_MESSAGE and NIF_TIP the shell keeps the click
// message and the tip it was given at the add.
BOOL TraySetIcon(HWND hwnd, UINT id, HICON icon)
{
    NOTIFYICONDATAA tnid = TrayRecord(hwnd, id);
    tnid.hIcon = icon;
    tnid.uFlags = NIF_ICON;
    return Shell_NotifyIconA(NIM_MODIFY, &tnid);
}

BOOL TrayDeleteIcon(HWND hwnd, UINT id)
{
    NOTIFYICONDATAA tnid = TrayRecord(hwnd, id);
    return Shell_NotifyIconA(NIM_DELETE, &tnid);
}

// Asked at every refresh, so a change of scaling shows at the next one.
int TrayIconSize()
{
    return IconSizeForDpi(TaskbarDpi());
}

// The paused icon is kept for the next paused refresh; a composed icon is ours and goes
// as soon as the shell has its copy.
void RefreshTrayIcon(WindowHandle window)
{
    const int size = TrayIconSize();
    if (IconShowsPausedArt()) {
        ShowTrayIcon(window, PausedIcon(size));
        return;
    }
    HICON icon = ComposeTrayIconAt(size);
    ShowTrayIcon(window, icon);
    if (icon != nullptr)
        DestroyIcon(icon);
}
