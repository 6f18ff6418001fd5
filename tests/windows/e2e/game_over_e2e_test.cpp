// End to end: a game that ends at 100 points or less is traced and the next one starts at once.
#include <cstdlib>

#include "tests/windows/e2e/game_fixture.h"

namespace {

constexpr char REPORT[] = "You lose - Your score was: ";
constexpr DWORD DROP_EVERY = 150;
constexpr DWORD GAME_OVER_WAIT = 60000;

class GameOver : public GameTest {};

// Every piece dropped in the middle columns stacks up without completing a row: one point
// each, so the game ends far below 100 points.
TEST_F(GameOver, ALowScoringGameIsTracedWithoutABoxAndTheNextGameRuns)
{
    LaunchAndWaitForFirstPicture();
    ASSERT_FALSE(HasFatalFailure());
    std::string report;
    const uint32_t start = Now();
    while (report.empty() && Now() - start < GAME_OVER_WAIT && game.Running()) {
        game.Post(WM_HOOK_KEY, VK_SPACE);
        report = game.WaitForTrace(REPORT, DROP_EVERY);
    }
    ASSERT_FALSE(report.empty()) << "no game over within the wait";
    ASSERT_EQ(report.compare(0, sizeof REPORT - 1, REPORT), 0) << report;
    const std::string digits = report.substr(sizeof REPORT - 1);
    ASSERT_FALSE(digits.empty());
    EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << report;
    const int points = std::atoi(digits.c_str());
    EXPECT_GE(points, 5);
    EXPECT_LE(points, 100);

    // No box for such a game, and the new one is not paused: its well is empty up to the
    // top but for what a drop still in flight may have added at the bottom, and it falls.
    EXPECT_EQ(WaitForBox(game.Id(), nullptr, 300), nullptr) << "a box was shown";
    SlotPicture picture;
    EXPECT_TRUE(WaitForPicture(
        [](const SlotPicture& p) { return IsGamePicture(p) && SettledCellsAtOrAbove(p, 10) == 0; },
        NEXT_STEP_WAIT, &picture))
        << Describe(picture);
    EXPECT_FALSE(IsPaused(picture));
    SlotPicture later = WaitForNextStep(picture);
    EXPECT_TRUE(IsGamePicture(later)) << Describe(later);
    EXPECT_TRUE(game.Running());
}

} // namespace
