// End to end: start-up shows nothing but the tray icon, whose first picture is the first fall step's.
#include "tests/windows/e2e/game_fixture.h"

namespace {

class StartUp : public GameTest {};

TEST_F(StartUp, TheWindowStaysHiddenAndTheIconGetsItsFirstPictureWithTheFirstFallStep)
{
    Launch();
    ASSERT_FALSE(HasFatalFailure());
    const uint32_t windowSeen = Now();
    EXPECT_FALSE(IsWindowVisible(game.Window()));

    // Before the first fall step the icon has no picture.
    SlotPicture first;
    ASSERT_TRUE(WaitForPicture([](const SlotPicture& p) { return !IsBlank(p); }, FIRST_PICTURE_WAIT,
                               &first));
    const uint32_t waited = Now() - windowSeen;
    EXPECT_GE(waited, FALL_STEP - 200) << "a picture came before the fall timer's first step";

    // The first piece is the I bar at the top, under the pointer's band 5; no cell settled.
    EXPECT_TRUE(IsFlatBarAt(first, 5, 0)) << Describe(first);
    EXPECT_EQ(SettledCellsAtOrAbove(first, 15), 0) << Describe(first);
    int previewPixels = 0;
    for (int y = 1; y <= 3; y++)
        for (int x = 11; x <= 14; x++)
            previewPixels += first.At(x, y) == 0x000000 ? 1 : 0;
    EXPECT_EQ(previewPixels, 4) << "the next shape's preview" << Describe(first);

    // It falls one row per step and the window never shows.
    SlotPicture second = WaitForNextStep(first);
    EXPECT_TRUE(IsFlatBarAt(second, 5, 1)) << Describe(second);
    EXPECT_FALSE(IsWindowVisible(game.Window()));
    EXPECT_TRUE(game.Running());

    game.Post(WM_COMMAND, CMD_EXIT);
    ExpectCleanExit();
}

// Two copies would both hear every key and both write the score file: a second one
// ends at once, without a window, an icon or a trace, and the first plays on.
TEST_F(StartUp, ASecondCopyEndsAtOnceAndTheFirstPlaysOn)
{
    SlotPicture picture = LaunchAndWaitForFirstPicture();
    ASSERT_FALSE(HasFatalFailure());

    GameProcess second;
    ASSERT_TRUE(second.Start(program));
    DWORD code = 0xDEAD;
    ASSERT_TRUE(second.WaitForExit(START_WAIT, &code)) << "the second copy runs";
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(second.Traces(), std::vector<std::string>{});
    EXPECT_EQ(second.WaitForWindow(0), nullptr);

    picture = WaitForNextStep(ReadTraySlot());
    EXPECT_TRUE(IsGamePicture(picture)) << Describe(picture);
    game.Post(WM_HOOK_KEY, VK_PAUSE);
    EXPECT_TRUE(WaitForPicture([this](const SlotPicture& p) { return IsPaused(p); }, WITHIN_A_STEP,
                               &picture))
        << Describe(picture);
    EXPECT_TRUE(game.Running());

    game.Post(WM_COMMAND, CMD_EXIT);
    ExpectCleanExit();

    // With the first one gone, a copy starts again.
    GameProcess third;
    ASSERT_TRUE(third.Start(program));
    EXPECT_NE(third.WaitForWindow(START_WAIT), nullptr);
    third.Stop();
}

} // namespace
