// End to end: keys, posted as the hook library posts them and pressed for real through mh.dll.
#include <functional>

#include "tests/windows/e2e/game_fixture.h"

namespace {

struct ColumnStep {
    const char* name;
    WORD key;
    int anchor;   // the I bar's anchor column after the press
};

// Starts in column 5; every press moves exactly one column, both ways, both key sets.
const ColumnStep COLUMN_STEPS[] = {
    {"left arrow", VK_LEFT, 4},     {"left arrow again", VK_LEFT, 3},
    {"keypad 6", VK_NUMPAD6, 4},    {"right arrow", VK_RIGHT, 5},
    {"right arrow again", VK_RIGHT, 6}, {"keypad 4", VK_NUMPAD4, 5},
};

class Keys : public GameTest {
protected:
    // Presses each key with `press` and checks the bar lands on its column and stays there.
    void StepThroughColumns(const std::function<void(WORD)>& press)
    {
        SlotPicture picture = LaunchAndWaitForFirstPicture();
        ASSERT_TRUE(IsFlatBarAt(picture, 5, 0)) << Describe(picture);
        for (const ColumnStep& step : COLUMN_STEPS) {
            SCOPED_TRACE(step.name);
            press(step.key);
            EXPECT_TRUE(WaitForPicture(
                [&](const SlotPicture& p) { return IsFlatBarInColumn(p, step.anchor); }, WITHIN_A_STEP,
                &picture))
                << Describe(picture);
            // A second move would show within the wait too.
            Pause(100);
            picture = ReadTraySlot();
            EXPECT_TRUE(IsFlatBarInColumn(picture, step.anchor)) << Describe(picture);
        }
    }

    // Up turns the bar upright in its anchor column; a drop takes it to the floor, where the
    // next fall step settles it and brings in the next piece at the top.
    void TurnAndDrop(const std::function<void(WORD)>& press, WORD turnKey, WORD dropKey)
    {
        SlotPicture picture = ReadTraySlot();
        const int anchor = FindPiece(picture).left + 1;
        press(turnKey);
        EXPECT_TRUE(WaitForPicture(
            [&](const SlotPicture& p) {
                PieceCells piece = FindPiece(p);
                return IsGamePicture(p) && piece.left == anchor && piece.right == anchor &&
                       piece.count >= 3;
            },
            WITHIN_A_STEP, &picture))
            << Describe(picture);

        press(dropKey);
        EXPECT_TRUE(WaitForPicture(
            [&](const SlotPicture& p) {
                PieceCells piece = FindPiece(p);
                return IsGamePicture(p) && piece.left == anchor && piece.bottom == 15 &&
                       piece.top == 12;
            },
            WITHIN_A_STEP, &picture))
            << Describe(picture);
        EXPECT_TRUE(WaitForPicture(
            [&](const SlotPicture& p) {
                std::vector<std::string> rows = WellRows(p);
                for (int y = 12; y <= 15; y++)
                    if (rows[static_cast<size_t>(y)][static_cast<size_t>(anchor)] != '#')
                        return false;
                return IsGamePicture(p) && FindPiece(p).top <= 1;
            },
            NEXT_STEP_WAIT * 2, &picture))
            << "the dropped bar did not settle" << Describe(picture);
    }
};

TEST_F(Keys, EachArrowOrKeypadMessageMovesThePieceOneColumn)
{
    StepThroughColumns([this](WORD key) { game.Post(WM_HOOK_KEY, key); });
}

TEST_F(Keys, UpTurnsAndSpaceDropsByMessage)
{
    SlotPicture first = LaunchAndWaitForFirstPicture();
    ASSERT_TRUE(IsFlatBarAt(first, 5, 0)) << Describe(first);
    TurnAndDrop([this](WORD key) { game.Post(WM_HOOK_KEY, key); }, VK_UP, VK_SPACE);
}

// Right after a fall step the icon still shows the row before the step's move; a refresh
// shows the row the piece has reached, long before the next step would.
TEST_F(Keys, AKeyInNoRowOfTheTableOnlyRefreshes)
{
    for (WORD key : {WORD{'A'}, WORD{VK_NUMPAD2}}) {
        SCOPED_TRACE(key);
        SlotPicture shown = game.Running() ? ReadTraySlot() : LaunchAndWaitForFirstPicture();
        shown = WaitForNextStep(shown);
        const uint32_t stepSeen = Now();
        const PieceCells before = FindPiece(shown);
        ASSERT_EQ(before.count, 4) << Describe(shown);

        game.Post(WM_HOOK_KEY, key);
        SlotPicture refreshed;
        EXPECT_TRUE(WaitForChange(shown, WITHIN_A_STEP, &refreshed)) << "no refresh";
        EXPECT_LT(Now() - stepSeen, FALL_STEP - 100) << "the change was the next fall step";
        EXPECT_TRUE(IsFlatBarAt(refreshed, before.left + 1, before.top + 1)) << Describe(refreshed);
    }
}

TEST_F(Keys, RealKeyPressesReachTheGameThroughTheHookLibrary)
{
    StepThroughColumns([](WORD key) { PressKey(key); });
    TurnAndDrop([](WORD key) { PressKey(key); }, VK_NUMPAD8, VK_DOWN);
}

TEST_F(Keys, ARealPauseKeyPausesAndResumesThroughTheHookLibrary)
{
    LaunchAndWaitForFirstPicture();
    PressKey(VK_PAUSE);
    SlotPicture picture;
    EXPECT_TRUE(WaitForPicture([this](const SlotPicture& p) { return IsPaused(p); }, WITHIN_A_STEP, &picture))
        << Describe(picture);
    PressKey(VK_PAUSE);
    EXPECT_TRUE(WaitForPicture(IsGamePicture, WITHIN_A_STEP, &picture)) << Describe(picture);
}

} // namespace
