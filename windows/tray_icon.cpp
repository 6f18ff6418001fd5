// The game's one icon on the notification area: add, replace, remove and refresh.
#include "windows/tray_icon.h"

#include "core/app_globals.h"
#include "core/board.h"
#include "windows/res/resource.h"

namespace {

// Fields the operation does not name stay zero, so the shell ignores them.
NOTIFYICONDATAA TrayRecord(HWND hwnd, UINT id)
{
    NOTIFYICONDATAA tnid{};
    tnid.cbSize = TRAY_RECORD_SIZE;
    tnid.hWnd = hwnd;
    tnid.uID = id;
    return tnid;
}

} // namespace

BOOL TrayAddIcon(HWND hwnd, UINT id, HICON icon, const char* tip)
{
    NOTIFYICONDATAA tnid = TrayRecord(hwnd, id);
    tnid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    tnid.uCallbackMessage = WM_TRAY_NOTIFY;
    tnid.hIcon = icon;
    lstrcpynA(tnid.szTip, tip != nullptr ? tip : "", TRAY_TIP_SIZE);
    BOOL added = Shell_NotifyIconA(NIM_ADD, &tnid);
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

// The paused icon is the shared copy LoadIconA keeps for the program's life and must not
// be destroyed; a composed icon is ours and goes as soon as the shell has its copy.
void RefreshTrayIcon(WindowHandle window)
{
    if (paused != 0) {
        TraySetIcon(window, TRAY_ICON_ID, LoadIconA(appInstance, MAKEINTRESOURCEA(ICON_PAUSED)));
        return;
    }
    HICON icon = ComposeTrayIcon();
    TraySetIcon(window, TRAY_ICON_ID, icon);
    if (icon != nullptr)
        DestroyIcon(icon);
}
