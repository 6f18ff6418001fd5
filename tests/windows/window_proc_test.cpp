// The game window's messages: how each one reaches the mid-end (core/mid_end, tested there),
// the timer, commands, the close through WM_CLOSE, shutdown.
#include <string>
#include <vector>

#include "core/board.h"
#include "core/fall_step.h"
#include "core/shapes.h"
#include "windows/hook/hook_messages.h"
#include "tests/windows/shell_fixture.h"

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

// The key code reaches the key table unchanged, and each message refreshes once.
TEST_F(WindowProcTest, EachKeyMessageRunsItsKeyAndRefreshesOnce)
{
    struct Case {
        const char* name;
        WPARAM key;
        int32_t x, pausedAfter;   // the piece starts in column 5, running
    };
    const Case cases[] = {
        {"left arrow", VK_LEFT, 4, 0},
        {"keypad 6", VK_NUMPAD6, 6, 0},
        {"pause", VK_PAUSE, 5, 1},
        {"return only refreshes", VK_RETURN, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlacePiece(SHAPE_T, 5, 5, 0);
        paused = 0;
        fake.calls.clear();
        pausedAtRefresh.clear();

        EXPECT_EQ(Send(WM_HOOK_KEY, c.key), 0);

        EXPECT_EQ(pieceX, c.x);
        EXPECT_EQ(paused, c.pausedAfter);
        EXPECT_EQ(fake.calls, Calls{"refresh"});
        EXPECT_EQ(pausedAtRefresh, std::vector<int32_t>{c.pausedAfter});
    }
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

// Which mouse message is which button, and the clock the throttle reads: GetTickCount.
TEST_F(WindowProcTest, MouseMessagesReachThePointerStepWithTheirButtonAndTheTickCount)
{
    struct Case {
        const char* name;
        WPARAM mouseMessage;
        bool due;          // more than 50 ms since the last update
        int32_t x, turns;  // the piece starts in column 5, rotation 0; the pointer is on column 1
    };
    const Case cases[] = {
        {"left button turns clockwise and follows", WM_LBUTTONDOWN, true, 1, 1},
        {"right button turns counter-clockwise and follows", WM_RBUTTONDOWN, true, 1, 3},
        {"left button within the interval turns only", WM_LBUTTONDOWN, false, 5, 1},
        {"a move follows", WM_MOUSEMOVE, true, 1, 0},
        {"a move within the interval does nothing", WM_MOUSEMOVE, false, 5, 0},
        {"a button release follows only", WM_LBUTTONUP, true, 1, 0},
        {"a middle button follows only", WM_MBUTTONDOWN, true, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlacePiece(SHAPE_T, 5, 5, 0);
        paused = 0;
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
        EXPECT_EQ(fake.calls, c.due ? Calls{"refresh"} : Calls{});
        if (c.due) {
            EXPECT_GE(lastFollowTick, before);
            EXPECT_LE(lastFollowTick, after);
        } else {
            EXPECT_EQ(lastFollowTick, last);
        }
    }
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
