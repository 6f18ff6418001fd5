// The hidden game window's messages: timer, hook input, tray clicks, the close question, shutdown.
#include <windows.h>

#include "core/app_globals.h"
#include "core/fall_step.h"
#include "core/mid_end.h"
#include "core/player_keys.h"
#include "core/platform.h"
#include "windows/hook/hook_messages.h"
#include "windows/shell.h"
#include "windows/tray_icon.h"
#include "windows/win32_globals.h"

UINT taskbarCreatedMessage = 0;

namespace {

static_assert(VKEY_PAUSE == VK_PAUSE && VKEY_ESCAPE == VK_ESCAPE && VKEY_SPACE == VK_SPACE &&
                  VKEY_LEFT == VK_LEFT && VKEY_UP == VK_UP && VKEY_RIGHT == VK_RIGHT &&
                  VKEY_DOWN == VK_DOWN && VKEY_NUMPAD4 == VK_NUMPAD4 &&
                  VKEY_NUMPAD5 == VK_NUMPAD5 && VKEY_NUMPAD6 == VK_NUMPAD6 &&
                  VKEY_NUMPAD8 == VK_NUMPAD8,
              "the game's key codes are the virtual-key codes the hook library posts");

LRESULT OnHookKey(HWND hwnd, WPARAM key)
{
    GameKey(hwnd, static_cast<int>(key));
    return 0;
}

// Button presses turn; every other mouse message only moves the pointer. The throttle
// counts on GetTickCount.
LRESULT OnHookMouse(HWND hwnd, WPARAM mouseMessage)
{
    const PointerButton button = mouseMessage == WM_LBUTTONDOWN   ? PointerButton::Left
                                 : mouseMessage == WM_RBUTTONDOWN ? PointerButton::Right
                                                                  : PointerButton::None;
    PointerEvent(hwnd, button, GetTickCount());
    return 0;
}

LRESULT OnTimer(HWND hwnd, WPARAM timerId)
{
    if (timerId == FALL_TIMER_ID)
        GameTick(hwnd);
    return 0;
}

LRESULT OnCommand(HWND hwnd, WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == CMD_EXIT) {
        DestroyWindow(hwnd);
        return 0;
    }
    return DefWindowProcA(hwnd, WM_COMMAND, wParam, lParam);
}

LRESULT OnDestroy(HWND hwnd)
{
    ShutdownGame(hwnd);
    PostQuitMessage(0);
    return 0;
}

// A restarted shell forgets every notification icon and then broadcasts "TaskbarCreated"
// to the top-level windows: the icon is added anew, and shown at once.
LRESULT OnTaskbarCreated(HWND hwnd)
{
    TrayAddIcon(hwnd, TRAY_ICON_ID, nullptr, "");
    RefreshTrayIcon(hwnd);
    return 0;
}

LRESULT OnTrayNotifyMessage(WPARAM wParam, LPARAM lParam)
{
    OnTrayNotify(wParam, lParam);
    return 0;
}

}   // namespace

LRESULT CALLBACK GameWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == taskbarCreatedMessage && taskbarCreatedMessage != 0)
        return OnTaskbarCreated(hwnd);
    switch (message) {
    case WM_HOOK_MOUSE: return OnHookMouse(hwnd, wParam);
    case WM_HOOK_KEY: return OnHookKey(hwnd, wParam);
    case WM_TRAY_NOTIFY: return OnTrayNotifyMessage(wParam, lParam);
    case WM_TIMER: return OnTimer(hwnd, wParam);
    case WM_WTSSESSION_CHANGE: return OnSessionChange(hwnd, wParam);
    case WM_POWERBROADCAST: return OnPowerBroadcast(hwnd, wParam);
    case WM_COMMAND: return OnCommand(hwnd, wParam, lParam);
    case WM_DESTROY: return OnDestroy(hwnd);
    default: return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

// The window closes as by its own close box: WM_CLOSE goes to DefWindowProcA, which
// destroys it.
void CloseGame(WindowHandle window)
{
    PostMessageA(window, WM_CLOSE, 0, 0);
}

void OnTrayNotify(WPARAM wParam, LPARAM lParam)
{
    if (wParam != TRAY_ICON_ID)
        return;
    if (lParam == WM_LBUTTONDOWN)
        TrayClick();
    if (lParam == WM_RBUTTONDOWN)
        ConfirmClose(gameWindow);
}

// A box still open further out (a high-score table's, say) ends with the window; none
// opens after it. The icon goes first, the hook library last: once KepUnsetHook has
// returned nothing is posted any more and the library may be unloaded.
void ShutdownGame(HWND hwnd)
{
    gameEnding = true;
    TrayDeleteIcon(hwnd, TRAY_ICON_ID);
    KillTimer(hwnd, FALL_TIMER_ID);
    StopWatchingSessionChanges(hwnd);
    RemoveInputHooks();
}
