// The hidden game window's messages: timer, hook input, tray clicks, the close question, shutdown.
#include <windows.h>

#include <cstdio>

#include "core/app_globals.h"
#include "core/board.h"
#include "core/close_question.h"
#include "core/fall_step.h"
#include "core/moves.h"
#include "core/player_keys.h"
#include "core/platform.h"
#include "core/shapes.h"
#include "windows/hook/hook_messages.h"
#include "core/follow_throttle.h"
#include "windows/shell.h"
#include "windows/tray_icon.h"

UINT taskbarCreatedMessage = 0;

namespace {

constexpr int TRACE_SIZE = 200;

static_assert(VKEY_PAUSE == VK_PAUSE && VKEY_ESCAPE == VK_ESCAPE && VKEY_SPACE == VK_SPACE &&
                  VKEY_LEFT == VK_LEFT && VKEY_UP == VK_UP && VKEY_RIGHT == VK_RIGHT &&
                  VKEY_DOWN == VK_DOWN && VKEY_NUMPAD4 == VK_NUMPAD4 &&
                  VKEY_NUMPAD5 == VK_NUMPAD5 && VKEY_NUMPAD6 == VK_NUMPAD6 &&
                  VKEY_NUMPAD8 == VK_NUMPAD8,
              "the game's key codes are the virtual-key codes the hook library posts");

// Every key ends with a refresh, also while paused. Yes to the close question closes the
// window as its own close box would.
LRESULT OnHookKey(HWND hwnd, WPARAM key)
{
    if (PlayKey(static_cast<int>(key)))
        PostMessageA(hwnd, WM_CLOSE, 0, 0);
    RefreshTrayIcon(hwnd);
    return 0;
}

// Buttons turn the piece on every message; following the pointer and repainting the
// icon, which costs a whole tray update, run at most once per 51 ms.
LRESULT OnHookMouse(HWND hwnd, WPARAM mouseMessage)
{
    if (!paused) {
        if (mouseMessage == WM_LBUTTONDOWN)
            RotateClockwise();
        if (mouseMessage == WM_RBUTTONDOWN)
            RotateCounterClockwise();
    }
    const uint32_t now = GetTickCount();
    if (FollowDue(now, lastFollowTick)) {
        FollowPointer();
        RefreshTrayIcon(hwnd);
        lastFollowTick = now;
    }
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

} // namespace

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

// Yes closes the window as its own close box would.
void ConfirmClose(HWND hwnd)
{
    if (AskToClose())
        PostMessageA(hwnd, WM_CLOSE, 0, 0);
}

// No refresh here: the icon changes at the next refresh, at the latest the next fall step.
void OnTrayNotify(WPARAM wParam, LPARAM lParam)
{
    if (wParam != TRAY_ICON_ID)
        return;
    if (lParam == WM_LBUTTONDOWN) {
        char text[TRACE_SIZE];
        std::snprintf(text, sizeof text, "Your score is: %d\n", static_cast<int>(score));
        TraceText(text);
        TogglePause();
    }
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
