// End to end: pausing by key and by tray click, the close question, and the two ways out.
#include "tests/windows/e2e/game_fixture.h"

namespace {

constexpr char CLOSE_TEXT[] = "Are you sure you wish to close Quadrune?";
constexpr char SCORE_LINE[] = "Your score is: 0\n";

class Pausing : public GameTest {
protected:
    size_t CountTraces(const std::string& line)
    {
        size_t count = 0;
        for (const std::string& trace : game.Traces())
            count += trace == line ? 1 : 0;
        return count;
    }
};

class Close : public Pausing {
protected:
    // Opens the question by `ask`, checks it is the game's system-modal Yes/No warning.
    HWND OpenCloseQuestion(const std::function<void()>& ask)
    {
        ask();
        HWND box = WaitForBox(game.Id(), "Confirm", BOX_WAIT);
        EXPECT_NE(box, nullptr) << "no close question";
        if (box == nullptr)
            return nullptr;
        EXPECT_EQ(BoxText(box), CLOSE_TEXT);
        EXPECT_NE(GetDlgItem(box, IDYES), nullptr);
        EXPECT_NE(GetDlgItem(box, IDNO), nullptr);
        EXPECT_EQ(GetWindowLongA(GetDlgItem(box, IDNO), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON)
            << "No is not the default button";
        EXPECT_TRUE(GetWindowLongA(box, GWL_EXSTYLE) & WS_EX_TOPMOST) << "not system-modal";
        return box;
    }

    void Answer(HWND box, int button)
    {
        PostMessageA(box, WM_COMMAND, static_cast<WPARAM>(button), 0);
        const uint32_t start = Now();
        while (IsWindow(box) && Now() - start < BOX_WAIT)
            ::Pause(5);
        EXPECT_FALSE(IsWindow(box)) << "the question stayed open";
    }
};

// ---- pause ----

TEST_F(Pausing, ThePauseKeyShowsThePausedIconAtOnceAndHoldsThePiece)
{
    SlotPicture picture = WaitForNextStep(LaunchAndWaitForFirstPicture());
    const PieceCells before = FindPiece(picture);
    const uint32_t stepSeen = Now();

    game.Post(WM_HOOK_KEY, VK_PAUSE);
    EXPECT_TRUE(WaitForPaused(WITHIN_A_STEP, &picture)) << Describe(picture);
    EXPECT_LT(Now() - stepSeen, FALL_STEP - 100) << "the paused icon waited for a fall step";
    ExpectStaysPaused();

    // Resuming shows the game at once, the piece one row below the last picture: the
    // move of the step before the pause, and none while paused.
    game.Post(WM_HOOK_KEY, VK_PAUSE);
    EXPECT_TRUE(WaitForPicture(IsGamePicture, WITHIN_A_STEP, &picture)) << Describe(picture);
    EXPECT_TRUE(IsFlatBarAt(picture, before.left + 1, before.top + 1)) << Describe(picture);
}

TEST_F(Pausing, ALeftClickMessageTracesTheScoreAndPausesFromTheNextRefresh)
{
    SlotPicture picture = WaitForNextStep(LaunchAndWaitForFirstPicture());
    const uint32_t stepSeen = Now();

    game.Post(WM_TRAY_NOTIFY, TRAY_ICON_ID, WM_LBUTTONDOWN);
    EXPECT_EQ(game.WaitForTrace("Your score", WITHIN_A_STEP * 2), SCORE_LINE);
    // No refresh of its own: the game picture stays until the next fall step.
    ::Pause(100);
    picture = ReadTraySlot();
    EXPECT_LT(Now() - stepSeen, FALL_STEP - 150);
    EXPECT_TRUE(IsGamePicture(picture)) << Describe(picture);
    EXPECT_TRUE(WaitForPaused(NEXT_STEP_WAIT, &picture)) << Describe(picture);
    EXPECT_GE(Now() - stepSeen, FALL_STEP - 100) << "paused before the next fall step";

    game.Post(WM_TRAY_NOTIFY, TRAY_ICON_ID, WM_LBUTTONDOWN);
    EXPECT_TRUE(WaitForPicture(IsGamePicture, NEXT_STEP_WAIT, &picture)) << Describe(picture);
    EXPECT_EQ(CountTraces(SCORE_LINE), 2u);
}

TEST_F(Pausing, ARealLeftClickOnTheIconPausesAndResumes)
{
    LaunchAndWaitForFirstPicture();
    const int iconX = GetSystemMetrics(SM_CXSCREEN) - 18 + 8;
    const int iconY = GetSystemMetrics(SM_CYSCREEN) - 18 + 8;
    SlotPicture picture;

    ClickAt(iconX, iconY, false);
    EXPECT_EQ(game.WaitForTrace("Your score", BOX_WAIT), SCORE_LINE);
    EXPECT_TRUE(WaitForPaused(NEXT_STEP_WAIT, &picture)) << Describe(picture);

    // A second press within the double-click time would be a double click, which the game
    // rightly ignores.
    ::Pause(GetDoubleClickTime() + 100);
    ClickAt(iconX, iconY, false);
    EXPECT_TRUE(WaitForPicture(IsGamePicture, NEXT_STEP_WAIT, &picture)) << Describe(picture);
    EXPECT_EQ(CountTraces(SCORE_LINE), 2u);
}

// ---- the close question ----

TEST_F(Close, EscAnsweredNoWhileRunningLetsTheGameGoOn)
{
    LaunchAndWaitForFirstPicture();
    HWND box = OpenCloseQuestion([this] { game.Post(WM_HOOK_KEY, VK_ESCAPE); });
    ASSERT_NE(box, nullptr);
    // Held paused under the question: the next fall step shows the paused icon.
    SlotPicture picture;
    EXPECT_TRUE(WaitForPaused(NEXT_STEP_WAIT, &picture)) << Describe(picture);

    Answer(box, IDNO);
    EXPECT_TRUE(WaitForPicture(IsGamePicture, NEXT_STEP_WAIT, &picture)) << Describe(picture);
    const PieceCells held = FindPiece(picture);
    picture = WaitForNextStep(picture);
    EXPECT_GT(FindPiece(picture).top, held.top) << "the piece does not fall again" << Describe(picture);
    EXPECT_TRUE(game.Running());
}

TEST_F(Close, EscAnsweredNoWhilePausedLeavesTheGamePaused)
{
    LaunchAndWaitForFirstPicture();
    game.Post(WM_HOOK_KEY, VK_PAUSE);
    SlotPicture picture;
    ASSERT_TRUE(WaitForPaused(WITHIN_A_STEP, &picture)) << Describe(picture);

    HWND box = OpenCloseQuestion([this] { game.Post(WM_HOOK_KEY, VK_ESCAPE); });
    ASSERT_NE(box, nullptr);
    Answer(box, IDNO);
    ExpectStaysPaused();
}

TEST_F(Close, EscAnsweredYesEndsWithExitCodeZeroAndTakesTheIconAway)
{
    LaunchAndWaitForFirstPicture();
    HWND box = OpenCloseQuestion([this] { game.Post(WM_HOOK_KEY, VK_ESCAPE); });
    ASSERT_NE(box, nullptr);
    Answer(box, IDYES);
    ExpectCleanExit();
}

TEST_F(Close, ARightClickMessageAsksTooAndYesEnds)
{
    LaunchAndWaitForFirstPicture();
    HWND box = OpenCloseQuestion([this] { game.Post(WM_TRAY_NOTIFY, TRAY_ICON_ID, WM_RBUTTONDOWN); });
    ASSERT_NE(box, nullptr);
    Answer(box, IDYES);
    ExpectCleanExit();
}

// Esc is heard from every program and the question takes the foreground: the Space or
// Enter that the player meant for another window answers No, and a further Esc or right
// click under the open question asks nothing more.
TEST_F(Close, EscThenSpaceOrEnterLeavesTheGameRunning)
{
    LaunchAndWaitForFirstPicture();
    for (WORD key : {WORD{VK_SPACE}, WORD{VK_RETURN}}) {
        SCOPED_TRACE(key == VK_SPACE ? "Space" : "Enter");
        HWND box = OpenCloseQuestion([] { PressKey(VK_ESCAPE); });
        ASSERT_NE(box, nullptr);
        game.Post(WM_HOOK_KEY, VK_ESCAPE);
        game.Post(WM_TRAY_NOTIFY, TRAY_ICON_ID, WM_RBUTTONDOWN);
        ::Pause(300);
        EXPECT_EQ(CountBoxes(game.Id(), "Confirm"), 1) << "a second question";
        ASSERT_EQ(GetForegroundWindow(), box) << "the question does not have the keyboard";

        PressKey(key);
        const uint32_t start = Now();
        while (IsWindow(box) && Now() - start < BOX_WAIT)
            ::Pause(5);
        ASSERT_FALSE(IsWindow(box)) << "the key did not answer the question";
        SlotPicture picture;
        EXPECT_TRUE(WaitForPicture(IsGamePicture, NEXT_STEP_WAIT, &picture)) << Describe(picture);
        EXPECT_EQ(CountBoxes(game.Id(), "Confirm"), 0);
        EXPECT_TRUE(game.Running());
    }
    SlotPicture picture = WaitForNextStep(ReadTraySlot());
    EXPECT_TRUE(IsGamePicture(picture)) << Describe(picture);
    EXPECT_TRUE(game.Running());
}

TEST_F(Close, CmdExitEndsAtOnceWithoutAQuestion)
{
    LaunchAndWaitForFirstPicture();
    game.Post(WM_COMMAND, CMD_EXIT);
    DWORD code = 0xDEAD;
    bool ended = false;
    const uint32_t start = Now();
    while (!ended && Now() - start < EXIT_WAIT) {
        EXPECT_EQ(WaitForBox(game.Id(), "Confirm", 0), nullptr) << "a question was asked";
        ended = game.WaitForExit(10, &code);
    }
    ASSERT_TRUE(ended);
    EXPECT_EQ(code, 0u);
    ExpectCleanExit();
}

} // namespace
