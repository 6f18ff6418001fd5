// Start-up: the order of the window's attachments, the hidden window, and the one failure it handles.
#include <cstring>
#include <string>
#include <vector>

#include "core/board.h"
#include "core/shapes.h"
#include "tests/windows/shell_fixture.h"

namespace {

using Calls = std::vector<std::string>;

const std::string TRAY_ADDED = "tray add 1 no picture tip ''";

TEST_F(ShellTest, StartUpAddsTheIconThenTheTimerThenTheHooksAndSetsUpTheFirstGame)
{
    Observe(BOTH_ENTRIES_LIBRARY);
    std::memset(ShapeTable, 0, sizeof ShapeTable);   // start-up must fill it before the game
    fake.pointerX = 0;                               // pointer at the left edge: column 0

    ASSERT_TRUE(StartGame());

    EXPECT_EQ(fake.calls, (Calls{TRAY_ADDED, "timer 500", "hook set"}));
    EXPECT_EQ(lastTrayWindow, gameWindow);
    EXPECT_EQ(appInstance, instance);
    EXPECT_EQ(hookModule, GetModuleHandleA(BOTH_ENTRIES_LIBRARY));
    EXPECT_EQ(ShapeTable[SHAPE_O][0].x, -1);
    // The first piece is the I bar on row 0; following the pointer with the filled table
    // stops its left end at the wall, anchor in column 1 (an empty table would reach 0).
    EXPECT_EQ(shape, SHAPE_I);
    EXPECT_EQ(pieceY, 0);
    EXPECT_EQ(rotation, 0);
    EXPECT_EQ(pieceX, 1);
    EXPECT_EQ(score, 0);
    EXPECT_EQ(paused, 0);
    EXPECT_EQ(CellAt(12, 3), CELL_PANEL);
}

TEST_F(ShellTest, TheGameWindowIsAHiddenTopLevelWindowOfTheGameClass)
{
    ASSERT_TRUE(StartGame(BOTH_ENTRIES_LIBRARY, SW_SHOWMAXIMIZED));
    PumpPosted();

    EXPECT_FALSE(IsWindowVisible(gameWindow));
    // Top-level, not message-only: only top-level windows hear "TaskbarCreated".
    EXPECT_EQ(GetAncestor(gameWindow, GA_PARENT), GetDesktopWindow());
    char className[64] = "";
    GetClassNameA(gameWindow, className, sizeof className);
    EXPECT_STREQ(className, TEST_WINDOW_CLASS);
    char title[64] = "";
    GetWindowTextA(gameWindow, title, sizeof title);
    EXPECT_STREQ(title, "Quadrune");
    RECT rect{};
    GetWindowRect(gameWindow, &rect);
    EXPECT_EQ(rect.left, 10);
    EXPECT_EQ(rect.top, 10);
    EXPECT_EQ(rect.right - rect.left, 228);
    EXPECT_EQ(rect.bottom - rect.top, 150);
}

TEST_F(ShellTest, NoWindowMeansNothingElseIsDone)
{
    std::snprintf(szWindowClass, sizeof szWindowClass, "%s", "QUADRUNE_NO_SUCH_CLASS");

    EXPECT_FALSE(StartGame());

    EXPECT_EQ(fake.calls, Calls{});
    EXPECT_EQ(gameWindow, nullptr);
    EXPECT_EQ(hookModule, nullptr);
    EXPECT_EQ(GetModuleHandleA(BOTH_ENTRIES_LIBRARY), nullptr);
    EXPECT_EQ(ShapeTable[SHAPE_O][0].x, -1);   // untouched from the fixture's reset
}

// The test program has no string table, so WinMain loads empty texts and no window can be
// made. A WM_QUIT posted beforehand would end a message loop with its code; it must still
// be waiting afterwards.
TEST_F(ShellTest, WinMainReturnsZeroAtOnceWhenNoWindowCanBeMade)
{
    PostQuitMessage(77);
    char commandLine[] = "--show --please";

    EXPECT_EQ(WinMain(instance, nullptr, commandLine, SW_SHOW), 0);

    MSG msg{};
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 77u);
    EXPECT_EQ(fake.calls, Calls{});
    EXPECT_EQ(gameWindow, nullptr);
    ASSERT_NE(sealSuffix, nullptr);
    EXPECT_STREQ(sealSuffix, "");   // no texts to join, and nothing beyond the block's start
    LocalFree(sealSuffix);
    sealSuffix = nullptr;
}

TEST_F(ShellTest, AMissingHookLibraryIsTracedAndTheGameRunsOn)
{
    ASSERT_TRUE(StartGame("shell_no_such_library.dll"));

    EXPECT_EQ(fake.calls,
              (Calls{TRAY_ADDED, "timer 500",
                     "trace Quadrune: cannot load shell_no_such_library.dll; playing without "
                     "keyboard and mouse\n"}));
    EXPECT_EQ(hookModule, nullptr);
    EXPECT_EQ(shape, SHAPE_I);

    fake.calls.clear();
    Send(WM_TIMER, 1);
    Send(WM_TRAY_NOTIFY, 1, WM_LBUTTONDOWN);
    EXPECT_EQ(pieceY, 1);
    EXPECT_EQ(paused, 1);

    fake.calls.clear();
    Send(WM_COMMAND, CMD_EXIT);
    PumpPosted();
    EXPECT_EQ(fake.calls, Calls{"tray delete 1"});
    EXPECT_TRUE(quitPosted);
    EXPECT_EQ(quitCode, 0u);
}

// While another copy runs, a second one leaves everything as it found it: no texts, no
// window, no icon, no hooks.
TEST_F(ShellTest, WinMainOfASecondCopyReturnsZeroAndTouchesNothing)
{
    HANDLE firstCopy = CreateMutexA(nullptr, FALSE, "Local\\Quadrune.SingleCopy");
    ASSERT_NE(firstCopy, nullptr);
    ASSERT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    sealSuffix = nullptr;
    char commandLine[] = "";

    EXPECT_EQ(WinMain(instance, nullptr, commandLine, SW_SHOW), 0);

    CloseHandle(firstCopy);
    EXPECT_EQ(fake.calls, Calls{});
    EXPECT_EQ(sealSuffix, nullptr);
    EXPECT_STREQ(szTitle, "Quadrune");   // the fixture's, not emptied by a load
    EXPECT_EQ(gameWindow, nullptr);
    MSG msg{};
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

// A library of the hook's name in the current folder is not the program's own: only the
// program's folder is looked in.
TEST_F(ShellTest, AHookLibraryInTheCurrentFolderAloneIsNotLoaded)
{
    char programPath[MAX_PATH] = "";
    GetModuleFileNameA(nullptr, programPath, MAX_PATH);
    std::string programFolder(programPath);
    programFolder.erase(programFolder.find_last_of("\\/") + 1);
    char tempPath[MAX_PATH] = "";
    GetTempPathA(MAX_PATH, tempPath);
    const std::string folder = std::string(tempPath) + "quadrune-planted";
    const std::string planted = folder + "\\shell_test_planted.dll";
    CreateDirectoryA(folder.c_str(), nullptr);
    ASSERT_TRUE(CopyFileA((programFolder + BOTH_ENTRIES_LIBRARY).c_str(), planted.c_str(), FALSE));
    char previousFolder[MAX_PATH] = "";
    GetCurrentDirectoryA(MAX_PATH, previousFolder);
    ASSERT_TRUE(SetCurrentDirectoryA(folder.c_str()));
    ASSERT_NE(LoadLibraryA("shell_test_planted.dll"), nullptr) << "a bare name finds it";
    FreeLibrary(GetModuleHandleA("shell_test_planted.dll"));

    const BOOL started = StartGame("shell_test_planted.dll");

    SetCurrentDirectoryA(previousFolder);
    EXPECT_TRUE(started);
    EXPECT_EQ(fake.calls,
              (Calls{TRAY_ADDED, "timer 500",
                     "trace Quadrune: cannot load shell_test_planted.dll; playing without "
                     "keyboard and mouse\n"}));
    EXPECT_EQ(hookModule, nullptr);
    EXPECT_EQ(GetModuleHandleA("shell_test_planted.dll"), nullptr);
    DeleteFileA(planted.c_str());
    RemoveDirectoryA(folder.c_str());
}

// Hooks that failed may be half in place: the failure is traced, the library stays
// bound, and shutdown still removes what there is.
TEST_F(ShellTest, AKepSetHookThatFailsIsTracedAndUndoneAtShutdown)
{
    Observe(SET_FAILS_LIBRARY);

    ASSERT_TRUE(StartGame(SET_FAILS_LIBRARY));
    EXPECT_EQ(fake.calls,
              (Calls{TRAY_ADDED, "timer 500", "hook set",
                     "trace Quadrune: KepSetHook failed in shell_test_set_fails.dll; playing "
                     "without keyboard and mouse\n"}));
    EXPECT_EQ(hookModule, GetModuleHandleA(SET_FAILS_LIBRARY));

    fake.calls.clear();
    Send(WM_COMMAND, CMD_EXIT);
    PumpPosted();
    EXPECT_EQ(fake.calls, (Calls{"tray delete 1", "hook unset"}));
    EXPECT_TRUE(ReleaseObservedAndCheckUnloaded(SET_FAILS_LIBRARY));
}

TEST_F(ShellTest, ALibraryWithoutEntriesIsTracedAndNeitherEntryIsCalled)
{
    Observe(NO_ENTRIES_LIBRARY);

    ASSERT_TRUE(StartGame(NO_ENTRIES_LIBRARY));
    EXPECT_EQ(fake.calls,
              (Calls{TRAY_ADDED, "timer 500",
                     "trace Quadrune: no KepSetHook in shell_test_no_entries.dll; playing "
                     "without keyboard and mouse\n"}));

    fake.calls.clear();
    Send(WM_COMMAND, CMD_EXIT);
    PumpPosted();
    EXPECT_EQ(fake.calls, Calls{"tray delete 1"});
    EXPECT_EQ(quitCode, 0u);
}

// Hooks that cannot be removed may still be running: their code must stay loaded.
TEST_F(ShellTest, ALibraryWhoseHooksCannotBeRemovedStaysLoaded)
{
    Observe(SET_ONLY_LIBRARY);

    ASSERT_TRUE(StartGame(SET_ONLY_LIBRARY));
    EXPECT_EQ(fake.calls, (Calls{TRAY_ADDED, "timer 500", "hook set"}));

    fake.calls.clear();
    Send(WM_COMMAND, CMD_EXIT);
    PumpPosted();
    EXPECT_EQ(fake.calls, Calls{"tray delete 1"});
    EXPECT_EQ(quitCode, 0u);
    EXPECT_FALSE(ReleaseObservedAndCheckUnloaded(SET_ONLY_LIBRARY));
}

} // namespace
