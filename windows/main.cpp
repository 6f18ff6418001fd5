// Start-up: the program's texts, the hidden game window with its attachments, the message loop.
#include <windows.h>

#include "core/app_globals.h"
#include "core/fall_step.h"
#include "core/mid_end.h"
#include "core/platform.h"
#include "windows/res/resource.h"
#include "windows/shell.h"
#include "windows/tray_icon.h"
#include "windows/win32_globals.h"

namespace {

constexpr int WINDOW_X = 10;
constexpr int WINDOW_Y = 10;
constexpr int WINDOW_WIDTH = 228;
constexpr int WINDOW_HEIGHT = 150;
constexpr char SINGLE_COPY_MUTEX[] = "Local\\Quadrune.SingleCopy";

// One copy per session: two would both hear every key and both write the score file.
// The mutex is this copy's while it runs; null when another copy holds it (or it
// cannot be had), and then this copy must touch nothing.
HANDLE ClaimSingleCopy()
{
    HANDLE mutex = CreateMutexA(nullptr, FALSE, SINGLE_COPY_MUTEX);
    if (mutex != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return nullptr;
    }
    return mutex;
}

void LoadAppTexts(HINSTANCE instance)
{
    LoadStringA(instance, STR_TITLE, szTitle, TEXT_SIZE);
    LoadStringA(instance, STR_CLASS, szWindowClass, TEXT_SIZE);
    LoadStringA(instance, STR_HOOK_LIBRARY, szHookLibrary, TEXT_SIZE);
    LoadStringA(instance, STR_SCORE_FILE, szScoreFile, TEXT_SIZE);
    LoadStringA(instance, STR_SEAL_PREFIX, szSealPrefix, TEXT_SIZE);
}

// The suffix is never kept whole in the resources: it exists only in this block, joined
// from its three parts at run time. The block lives as long as the program.
void BuildSealSuffix(HINSTANCE instance)
{
    char first[TEXT_SIZE] = "";
    char second[TEXT_SIZE] = "";
    char third[TEXT_SIZE] = "";
    LoadStringA(instance, STR_SEAL_SUFFIX_1, first, TEXT_SIZE);
    LoadStringA(instance, STR_SEAL_SUFFIX_2, second, TEXT_SIZE);
    LoadStringA(instance, STR_SEAL_SUFFIX_3, third, TEXT_SIZE);
    JoinSealSuffix(static_cast<char*>(LocalAlloc(LMEM_FIXED, SEAL_SUFFIX_SIZE)), first, second,
                   third);
    // The parts are key material: no copy of them stays behind on the stack.
    SecureZeroMemory(first, sizeof first);
    SecureZeroMemory(second, sizeof second);
    SecureZeroMemory(third, sizeof third);
}

// GetMessageA answers -1 on an error; looping on any non-zero answer would spin forever.
int RunMessageLoop()
{
    MSG msg{};
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return static_cast<int>(msg.wParam);
}

}   // namespace

ATOM RegisterGameClass(HINSTANCE instance)
{
    WNDCLASSEXA wcex{};
    wcex.cbSize = sizeof wcex;
    wcex.style = CS_HREDRAW | CS_VREDRAW;
    wcex.lpfnWndProc = GameWndProc;
    wcex.cbClsExtra = 0;
    wcex.cbWndExtra = 0;
    wcex.hInstance = instance;
    wcex.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(ICON_APP));
    wcex.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wcex.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    wcex.lpszMenuName = nullptr;
    wcex.lpszClassName = szWindowClass;
    wcex.hIconSm = LoadIconA(instance, MAKEINTRESOURCEA(ICON_SMALL));
    return RegisterClassExA(&wcex);
}

// The window is never shown: its style lacks WS_VISIBLE and the show command is ignored.
// It stays a top-level window rather than a message-only one, because only top-level
// windows hear the "TaskbarCreated" broadcast of a restarted shell.
BOOL CreateGameWindow(HINSTANCE instance, int /*showCommand*/)
{
    appInstance = instance;
    HWND window = CreateWindowExA(0, szWindowClass, szTitle, 0, WINDOW_X, WINDOW_Y, WINDOW_WIDTH,
                                  WINDOW_HEIGHT, nullptr, nullptr, instance, nullptr);
    if (window == nullptr)
        return FALSE;
    gameWindow = window;
    WatchSessionChanges(window);
    taskbarCreatedMessage = RegisterWindowMessageA("TaskbarCreated");
    // ICON_SMALL is not in the resources: the icon starts without a picture.
    TrayAddIcon(window, TRAY_ICON_ID, LoadIconA(instance, MAKEINTRESOURCEA(ICON_SMALL)), "");
    SetFallTimer(window, START_INTERVAL_MS);
    InstallInputHooks();
    StartFirstGame();
    return TRUE;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE /*previous*/, LPSTR /*commandLine*/,
                   int showCommand)
{
    HANDLE singleCopy = ClaimSingleCopy();
    if (singleCopy == nullptr)
        return 0;
    int exitCode = 0;
    LoadAppTexts(instance);
    BuildSealSuffix(instance);
    RegisterGameClass(instance);
    if (CreateGameWindow(instance, showCommand))
        exitCode = RunMessageLoop();
    CloseHandle(singleCopy);
    return exitCode;
}
