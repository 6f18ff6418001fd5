// The shell tests' fixture: a real hidden game window with fakes behind it.
#include "tests/windows/shell_fixture.h"

#include <cstdio>

#include "core/board.h"

namespace {

using HookObserver = void (*)(const char* event);
using SetHookObserverEntry = void (*)(HookObserver);

void RecordHookEvent(const char* event)
{
    fake.calls.push_back(event);
}

void SetObserver(HMODULE library, HookObserver observer)
{
    auto set = reinterpret_cast<SetHookObserverEntry>(
        reinterpret_cast<void (*)()>(GetProcAddress(library, "SetHookObserver")));
    ASSERT_NE(set, nullptr);
    set(observer);
}

} // namespace

void ShellTest::SetUp()
{
    ResetFakeAndGame();
    gameWindow = nullptr;
    hookModule = nullptr;
    appInstance = nullptr;
    lastTrayWindow = nullptr;
    std::snprintf(szTitle, sizeof szTitle, "%s", "Quadrune");
    std::snprintf(szWindowClass, sizeof szWindowClass, "%s", TEST_WINDOW_CLASS);
    // Registering again in a later test fails harmlessly: the class is already there.
    RegisterGameClass(instance);
}

void ShellTest::TearDown()
{
    if (gameWindow != nullptr && IsWindow(gameWindow))
        DestroyWindow(gameWindow);
    PumpPosted();
    // A library the shell kept loaded on purpose goes now, so the next test starts clean.
    if (hookModule != nullptr) {
        FreeLibrary(hookModule);
        hookModule = nullptr;
    }
    if (observedLibrary != nullptr) {
        SetObserver(observedLibrary, nullptr);
        FreeLibrary(observedLibrary);
        observedLibrary = nullptr;
    }
    gameWindow = nullptr;
}

void ShellTest::Observe(const char* library)
{
    observedLibrary = LoadLibraryA(library);
    ASSERT_NE(observedLibrary, nullptr) << library;
    SetObserver(observedLibrary, RecordHookEvent);
}

bool ShellTest::ReleaseObservedAndCheckUnloaded(const char* library)
{
    SetObserver(observedLibrary, nullptr);
    FreeLibrary(observedLibrary);
    observedLibrary = nullptr;
    return GetModuleHandleA(library) == nullptr;
}

BOOL ShellTest::StartGame(const char* library, int showCommand)
{
    std::snprintf(szHookLibrary, sizeof szHookLibrary, "%s", library);
    return CreateGameWindow(instance, showCommand);
}

LRESULT ShellTest::Send(UINT message, WPARAM wParam, LPARAM lParam)
{
    return SendMessageA(gameWindow, message, wParam, lParam);
}

void ShellTest::PumpPosted()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            quitPosted = true;
            quitCode = msg.wParam;
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void ShellTest::PlacePiece(int32_t pieceShape, int x, int y, int turns)
{
    ResetBoard();
    shape = pieceShape;
    pieceX = x;
    pieceY = y;
    rotation = turns;
}
