// A window named like the game's in a process of its own: exits with the number of hook messages it heard.
//
// The hook tests start it to prove that mh.dll, loaded in another process, never posts the
// desktop's input here. It runs until its window is closed.
#include <windows.h>

#include "windows/hook/game_window_texts.h"
#include "windows/hook/hook_messages.h"

namespace {

int hookMessagesHeard = 0;

LRESULT CALLBACK RivalWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_HOOK_KEY:
    case WM_HOOK_MOUSE:
        ++hookMessagesHeard;
        return 0;
    case WM_DESTROY:
        PostQuitMessage(hookMessagesHeard);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = RivalWindowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = RC_STR_CLASS;
    if (RegisterClassA(&windowClass) == 0) {
        return 255;
    }
    // Hidden and top-level, like the game window.
    HWND window = CreateWindowA(RC_STR_CLASS, RC_STR_TITLE, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0,
                                CW_USEDEFAULT, 0, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) {
        return 254;
    }
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        DispatchMessageA(&message);
    }
    return static_cast<int>(message.wParam);
}
