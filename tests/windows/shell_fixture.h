// A fixture that runs the real shell on a hidden window of the test's own thread, with the
// recording platform and tray fakes and a stand-in hook library that reports its calls.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "core/app_globals.h"
#include "windows/shell.h"
#include "windows/win32_globals.h"
#include "tests/windows/fake_tray_win32.h"
#include "tests/support/fake_platform.h"

// Stand-in hook libraries built beside the test program.
constexpr char BOTH_ENTRIES_LIBRARY[] = "shell_test_hooks.dll";
constexpr char SET_FAILS_LIBRARY[] = "shell_test_set_fails.dll";
constexpr char SET_ONLY_LIBRARY[] = "shell_test_set_only.dll";
constexpr char NO_ENTRIES_LIBRARY[] = "shell_test_no_entries.dll";
constexpr char TEST_WINDOW_CLASS[] = "QUADRUNE_SHELL_TEST";

class ShellTest : public ::testing::Test {
protected:
    HINSTANCE instance = GetModuleHandleA(nullptr);
    HMODULE observedLibrary = nullptr;   // the test's own reference of the stand-in
    bool quitPosted = false;
    WPARAM quitCode = 0xFFFF;

    void SetUp() override;
    void TearDown() override;

    // Loads the stand-in before the shell does, so that its calls reach the fake's log.
    void Observe(const char* library);
    // Drops the test's reference; true when the library is then gone from the process,
    // that is, when the shell has released its own reference too.
    bool ReleaseObservedAndCheckUnloaded(const char* library);
    // Texts as start-up would load them, the hook library named by `library`, then start-up.
    BOOL StartGame(const char* library = BOTH_ENTRIES_LIBRARY, int showCommand = SW_SHOWNORMAL);
    LRESULT Send(UINT message, WPARAM wParam, LPARAM lParam = 0);
    // Dispatches what was posted to this thread; notes a WM_QUIT and its code.
    void PumpPosted();
    // Puts the falling piece somewhere with room on every side.
    void PlacePiece(int32_t pieceShape, int x, int y, int turns);
};
