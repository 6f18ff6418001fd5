// The game window's messages: keys, mouse, tray clicks, timer, commands, the close question, shutdown.
#include <string>
#include <vector>

#include "core/board.h"
#include "core/fall_step.h"
#include "core/shapes.h"
#include "windows/hook/hook_messages.h"
#include "tests/shell/shell_fixture.h"

namespace {

using Calls = std::vector<std::string>;

const std::string CLOSE_BOX =
    "box Confirm|Are you sure you wish to close Quadrune?|1134";

class WindowProcTest : public ShellTest {
protected:
    std::vector<int32_t> pausedAtRefresh;

    void SetUp() override
    {
        ShellTest::SetUp();
        Observe(BOTH_ENTRIES_LIBRARY);
        ASSERT_TRUE(StartGame());
        fake.pointerX = 550;   // column 5 of 1000 pixels
        fake.calls.clear();
        fake.onRefresh = [this] { pausedAtRefresh.push_back(paused); };
        // A T standing in the open: every move, turn and drop has room.
        PlacePiece(SHAPE_T, 5, 5, 0);
    }
};

// ---- keys ----

struct KeyCase {
    const char* name;
    WPARAM key;
    int32_t pausedBefore;
    int32_t x, y, turns, pausedAfter;   // the piece starts at (5, 5), rotation 0
};

TEST_F(WindowProcTest, EachKeyDoesItsOneMoveAndAlwaysEndsWithOneRefresh)
{
    const KeyCase cases[] = {
        {"left arrow", VK_LEFT, 0, 4, 5, 0, 0},
        {"keypad 4", VK_NUMPAD4, 0, 4, 5, 0, 0},
        {"right arrow", VK_RIGHT, 0, 6, 5, 0, 0},
        {"keypad 6", VK_NUMPAD6, 0, 6, 5, 0, 0},
        {"up arrow turns clockwise", VK_UP, 0, 5, 5, 1, 0},
        {"keypad 8 turns clockwise", VK_NUMPAD8, 0, 5, 5, 1, 0},
        {"down arrow drops to the floor", VK_DOWN, 0, 5, 14, 0, 0},
        {"space drops", VK_SPACE, 0, 5, 14, 0, 0},
        {"keypad 5 drops", VK_NUMPAD5, 0, 5, 14, 0, 0},
        {"pause pauses", VK_PAUSE, 0, 5, 5, 0, 1},
        {"pause resumes", VK_PAUSE, 1, 5, 5, 0, 0},
        {"a letter only refreshes", 'A', 0, 5, 5, 0, 0},
        {"keypad 2 only refreshes", VK_NUMPAD2, 0, 5, 5, 0, 0},
        {"return only refreshes", VK_RETURN, 0, 5, 5, 0, 0},
        {"left while paused", VK_LEFT, 1, 5, 5, 0, 1},
        {"right while paused", VK_RIGHT, 1, 5, 5, 0, 1},
        {"up while paused", VK_UP, 1, 5, 5, 0, 1},
        {"space while paused", VK_SPACE, 1, 5, 5, 0, 1},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        PlacePiece(SHAPE_T, 5, 5, 0);
        paused = c.pausedBefore;
        fake.calls.clear();
        pausedAtRefresh.clear();

        EXPECT_EQ(Send(WM_HOOK_KEY, c.key), 0);

        EXPECT_EQ(pieceX, c.x);
        EXPECT_EQ(pieceY, c.y);
        EXPECT_EQ(rotation, c.turns);
        EXPECT_EQ(paused, c.pausedAfter);
        EXPECT_EQ(fake.calls, Calls{"refresh"});
        // The refresh of the same message already shows the new pause state.
        EXPECT_EQ(pausedAtRefresh, std::vector<int32_t>{c.pausedAfter});
    }
}

TEST_F(WindowProcTest, AKeyAfterADropIsNotAlsoTakenForAShiftOrTurn)
{
    PlacePiece(SHAPE_I, 5, 0, 0);
    Send(WM_HOOK_KEY, VK_DOWN);
    EXPECT_EQ(pieceY, 15);
    EXPECT_EQ(pieceX, 5);
    EXPECT_EQ(rotation, 0);
}

TEST_F(WindowProcTest, EscAnsweredNoLeavesTheGameWithItsEarlierPauseState)
{
    for (int32_t before : {0, 1}) {
        SCOPED_TRACE(before ? "paused before" : "running before");
        paused = before;
        fake.calls.clear();
        fake.boxAnswer = IDNO;
        int32_t pausedInBox = -1;
        fake.whileBoxOpen = [&] { pausedInBox = paused; };

        Send(WM_HOOK_KEY, VK_ESCAPE);
        PumpPosted();

        EXPECT_EQ(pausedInBox, 1);
        EXPECT_EQ(paused, before);
        EXPECT_EQ(fake.calls, (Calls{CLOSE_BOX, "refresh"}));
        EXPECT_TRUE(IsWindow(gameWindow));
        EXPECT_FALSE(quitPosted);
    }
}

// The box's modal loop keeps dispatching: a fall step under it finds the game paused.
TEST_F(WindowProcTest, UnderTheCloseQuestionTheFallStepOnlyRefreshes)
{
    fake.boxAnswer = IDNO;
    fake.whileBoxOpen = [this] { Send(WM_TIMER, FALL_TIMER_ID); };

    Send(WM_HOOK_KEY, VK_ESCAPE);

    EXPECT_EQ(pieceY, 5);
    EXPECT_EQ(pausedAtRefresh, (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(paused, 0);
}

TEST_F(WindowProcTest, APauseToggledUnderTheQuestionIsUndoneWhenItCloses)
{
    paused = 1;
    fake.boxAnswer = IDNO;
    int32_t pausedAfterToggle = -1;
    fake.whileBoxOpen = [&] {
        Send(WM_HOOK_KEY, VK_PAUSE);
        pausedAfterToggle = paused;
    };

    Send(WM_HOOK_KEY, VK_ESCAPE);

    EXPECT_EQ(pausedAfterToggle, 0);
    EXPECT_EQ(paused, 1);
}

// Esc is heard from every program and the icon stays clickable: neither may stack a
// second question on the open one, and the next Esc after it asks again.
TEST_F(WindowProcTest, UnderTheCloseQuestionNeitherEscNorARightClickAsksAgain)
{
    fake.boxAnswer = IDNO;
    int32_t pausedUnderIt = -1;
    fake.whileBoxOpen = [&] {
        Send(WM_HOOK_KEY, VK_ESCAPE);
        Send(WM_TRAY_NOTIFY, TRAY_ICON_ID, WM_RBUTTONDOWN);
        pausedUnderIt = paused;
    };

    Send(WM_HOOK_KEY, VK_ESCAPE);

    EXPECT_EQ(fake.calls, (Calls{CLOSE_BOX, "refresh", "refresh"}));
    EXPECT_EQ(pausedUnderIt, 1);
    EXPECT_EQ(paused, 0);

    fake.calls.clear();
    Send(WM_TRAY_NOTIFY, TRAY_ICON_ID, WM_RBUTTONDOWN);
    EXPECT_EQ(fake.calls, Calls{CLOSE_BOX});
}

TEST_F(WindowProcTest, EscAnsweredYesClosesThroughWmCloseAndShutsDownInOrder)
{
    fake.boxAnswer = IDYES;
    paused = 1;
    HWND window = gameWindow;

    Send(WM_HOOK_KEY, VK_ESCAPE);
    EXPECT_EQ(paused, 1);
    MSG closing{};
    ASSERT_TRUE(PeekMessageA(&closing, window, WM_CLOSE, WM_CLOSE, PM_NOREMOVE));
    EXPECT_TRUE(IsWindow(window));

    PumpPosted();

    EXPECT_FALSE(IsWindow(window));
    EXPECT_TRUE(gameEnding);
    EXPECT_EQ(fake.calls, (Calls{CLOSE_BOX, "refresh", "tray delete 1", "hook unset"}));
    EXPECT_EQ(lastTrayWindow, window);
    EXPECT_TRUE(quitPosted);
    EXPECT_EQ(quitCode, 0u);
    EXPECT_TRUE(ReleaseObservedAndCheckUnloaded(BOTH_ENTRIES_LIBRARY));
}

// ---- mouse ----

struct MouseCase {
    const char* name;
    WPARAM mouseMessage;
    int32_t pausedBefore;
    bool due;          // more than 50 ms since the last update
    int32_t x, turns;  // the piece starts in column 5, rotation 0; the pointer is on column 1
    bool refreshed;
};

TEST_F(WindowProcTest, ButtonsTurnOnEveryMessageAndThePieceFollowsAtMostOncePerInterval)
{
    const MouseCase cases[] = {
        {"left button turns clockwise and follows", WM_LBUTTONDOWN, 0, true, 1, 1, true},
        {"right button turns counter-clockwise and follows", WM_RBUTTONDOWN, 0, true, 1, 3, true},
        {"left button within the interval turns only", WM_LBUTTONDOWN, 0, false, 5, 1, false},
        {"right button within the interval turns only", WM_RBUTTONDOWN, 0, false, 5, 3, false},
        {"a move follows", WM_MOUSEMOVE, 0, true, 1, 0, true},
        {"a move within the interval does nothing", WM_MOUSEMOVE, 0, false, 5, 0, false},
        {"a button release follows only", WM_LBUTTONUP, 0, true, 1, 0, true},
        {"left button while paused follows without turning", WM_LBUTTONDOWN, 1, true, 1, 0, true},
        {"right button while paused within the interval", WM_RBUTTONDOWN, 1, false, 5, 0, false},
    };
    for (const MouseCase& c : cases) {
        SCOPED_TRACE(c.name);
        PlacePiece(SHAPE_T, 5, 5, 0);
        paused = c.pausedBefore;
        fake.pointerX = 150;
        fake.calls.clear();
        // 1000 ms ago is due; "now" is not (30 ms later would not be either).
        const DWORD before = GetTickCount();
        const uint32_t last = c.due ? before - 1000 : before;
        lastFollowTick = last;

        EXPECT_EQ(Send(WM_HOOK_MOUSE, c.mouseMessage), 0);
        const DWORD after = GetTickCount();

        EXPECT_EQ(pieceX, c.x);
        EXPECT_EQ(rotation, c.turns);
        EXPECT_EQ(paused, c.pausedBefore);
        EXPECT_EQ(fake.calls, c.refreshed ? Calls{"refresh"} : Calls{});
        if (c.due) {
            EXPECT_GE(lastFollowTick, before);
            EXPECT_LE(lastFollowTick, after);
        } else {
            EXPECT_EQ(lastFollowTick, last);
        }
    }
}

TEST_F(WindowProcTest, MessagesThirtyMillisecondsAfterAnUpdateLeaveThePieceWhereItIs)
{
    lastFollowTick = GetTickCount() - 30;
    fake.pointerX = 950;
    Send(WM_HOOK_MOUSE, WM_MOUSEMOVE);
    EXPECT_EQ(pieceX, 5);

    lastFollowTick = GetTickCount() - 60;
    Send(WM_HOOK_MOUSE, WM_MOUSEMOVE);
    EXPECT_EQ(pieceX, 8);   // the T's nub reaches column 9
}

// ---- tray clicks ----

struct TrayCase {
    const char* name;
    WPARAM id;
    LPARAM mouseMessage;
};

TEST_F(WindowProcTest, ALeftClickOnTheIconTracesTheScoreAndTogglesThePauseWithoutRefresh)
{
    score = 42;
    EXPECT_EQ(Send(WM_TRAY_NOTIFY, TRAY_ICON_ID, WM_LBUTTONDOWN), 0);
    EXPECT_EQ(paused, 1);
    Send(WM_TRAY_NOTIFY, TRAY_ICON_ID, WM_LBUTTONDOWN);
    EXPECT_EQ(paused, 0);
    EXPECT_EQ(fake.calls, (Calls{"trace Your score is: 42\n", "trace Your score is: 42\n"}));
}

TEST_F(WindowProcTest, ARightClickOnTheIconAsksTheCloseQuestion)
{
    fake.boxAnswer = IDNO;
    paused = 0;
    int32_t pausedInBox = -1;
    fake.whileBoxOpen = [&] { pausedInBox = paused; };

    EXPECT_EQ(Send(WM_TRAY_NOTIFY, TRAY_ICON_ID, WM_RBUTTONDOWN), 0);

    EXPECT_EQ(fake.calls, Calls{CLOSE_BOX});
    EXPECT_EQ(pausedInBox, 1);
    EXPECT_EQ(paused, 0);

    fake.calls.clear();
    fake.boxAnswer = IDYES;
    Send(WM_TRAY_NOTIFY, TRAY_ICON_ID, WM_RBUTTONDOWN);
    PumpPosted();
    EXPECT_EQ(fake.calls, (Calls{CLOSE_BOX, "tray delete 1", "hook unset"}));
    EXPECT_EQ(quitCode, 0u);
}

TEST_F(WindowProcTest, EveryOtherNotificationIsIgnored)
{
    const TrayCase cases[] = {
        {"left click on another icon", 2, WM_LBUTTONDOWN},
        {"right click on another icon", 0, WM_RBUTTONDOWN},
        {"left button release", TRAY_ICON_ID, WM_LBUTTONUP},
        {"right button release", TRAY_ICON_ID, WM_RBUTTONUP},
        {"pointer move over the icon", TRAY_ICON_ID, WM_MOUSEMOVE},
        {"double click", TRAY_ICON_ID, WM_LBUTTONDBLCLK},
        {"middle button", TRAY_ICON_ID, WM_MBUTTONDOWN},
    };
    for (const TrayCase& c : cases) {
        SCOPED_TRACE(c.name);
        fake.calls.clear();
        paused = 0;
        EXPECT_EQ(Send(WM_TRAY_NOTIFY, c.id, c.mouseMessage), 0);
        EXPECT_EQ(fake.calls, Calls{});
        EXPECT_EQ(paused, 0);
    }
}

// ---- timer, commands, shell restart ----

TEST_F(WindowProcTest, OnlyTheFallTimerRunsAFallStep)
{
    PlacePiece(SHAPE_T, 5, 1, 0);
    EXPECT_EQ(Send(WM_TIMER, 2), 0);
    EXPECT_EQ(pieceY, 1);
    EXPECT_EQ(fake.calls, Calls{});

    EXPECT_EQ(Send(WM_TIMER, FALL_TIMER_ID), 0);
    EXPECT_EQ(pieceY, 2);
    EXPECT_EQ(fake.calls, Calls{"refresh"});
}

class CmdExitTest : public WindowProcTest {
protected:
    void ExpectClosedAtOnce(WPARAM command)
    {
        HWND window = gameWindow;

        EXPECT_EQ(Send(WM_COMMAND, command), 0);

        EXPECT_FALSE(IsWindow(window));
        PumpPosted();
        EXPECT_EQ(fake.calls, (Calls{"tray delete 1", "hook unset"}));
        EXPECT_TRUE(quitPosted);
        EXPECT_EQ(quitCode, 0u);
        EXPECT_TRUE(ReleaseObservedAndCheckUnloaded(BOTH_ENTRIES_LIBRARY));
    }
};

TEST_F(CmdExitTest, ClosesAtOnceWithoutAQuestion)
{
    ExpectClosedAtOnce(CMD_EXIT);
}

TEST_F(CmdExitTest, IgnoresTheHighWordOfTheCommand)
{
    ExpectClosedAtOnce(MAKEWPARAM(CMD_EXIT, 1));
}

TEST_F(WindowProcTest, OtherCommandsGoToTheDefaultProcedure)
{
    EXPECT_EQ(Send(WM_COMMAND, CMD_EXIT + 1), 0);
    PumpPosted();
    EXPECT_TRUE(IsWindow(gameWindow));
    EXPECT_EQ(fake.calls, Calls{});
    EXPECT_FALSE(quitPosted);
}

TEST_F(WindowProcTest, TaskbarCreatedAddsTheIconAgainAndShowsTheGame)
{
    const UINT taskbarCreated = RegisterWindowMessageA("TaskbarCreated");
    ASSERT_NE(taskbarCreated, 0u);

    Send(taskbarCreated, 0);
    EXPECT_EQ(fake.calls, (Calls{"tray add 1 no picture tip ''", "refresh"}));
    EXPECT_EQ(lastTrayWindow, gameWindow);

    // A restarted shell broadcasts it to every top-level window; the hidden one hears it.
    fake.calls.clear();
    PostMessageA(HWND_BROADCAST, taskbarCreated, 0, 0);
    PumpPosted();
    EXPECT_EQ(fake.calls, (Calls{"tray add 1 no picture tip ''", "refresh"}));
}

} // namespace
