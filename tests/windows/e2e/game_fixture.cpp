// The end-to-end fixture: a clean tray slot before each test, and the game ended after it.
#include "tests/windows/e2e/game_fixture.h"

void GameTest::SetUp()
{
    SlotPicture slot;
    ASSERT_TRUE(WaitForPicture(IsBlank, START_WAIT, &slot))
        << "the first tray slot is taken by another icon:" << Describe(slot);
    background = slot.pixels[0];
    pausedPicture = ExpectedPausedPicture(program, background);
    ASSERT_FALSE(IsBlank(pausedPicture)) << "the paused icon could not be drawn from " << program;
    SetCursorPos(CENTRE_X, CENTRE_Y);
}

void GameTest::TearDown()
{
    game.Stop();
    WaitForPicture(IsBlank, EXIT_WAIT);
    SetCursorPos(CENTRE_X, CENTRE_Y);
}

void GameTest::Launch()
{
    ASSERT_TRUE(game.Start(program)) << "cannot start " << program;
    ASSERT_NE(game.WaitForWindow(START_WAIT), nullptr) << "no game window";
}

SlotPicture GameTest::LaunchAndWaitForFirstPicture()
{
    SlotPicture picture;
    Launch();
    if (HasFatalFailure())
        return picture;
    EXPECT_TRUE(WaitForPicture([](const SlotPicture& p) { return !IsBlank(p); }, FIRST_PICTURE_WAIT,
                               &picture))
        << "the icon never got a picture";
    return picture;
}

SlotPicture GameTest::WaitForNextStep(const SlotPicture& current)
{
    SlotPicture next;
    EXPECT_TRUE(WaitForChange(current, NEXT_STEP_WAIT, &next)) << "no fall step" << Describe(current);
    return next;
}

bool GameTest::WaitForPaused(DWORD timeoutMs, SlotPicture* last)
{
    return WaitForPicture([this](const SlotPicture& p) { return IsPaused(p); }, timeoutMs, last);
}

void GameTest::ExpectStaysPaused()
{
    const uint32_t start = Now();
    while (Now() - start < 2 * FALL_STEP + 200) {
        SlotPicture picture = ReadTraySlot();
        ASSERT_TRUE(IsPaused(picture)) << Describe(picture);
        ::Pause(20);
    }
}

void GameTest::ExpectCleanExit()
{
    DWORD code = 0xDEAD;
    ASSERT_TRUE(game.WaitForExit(EXIT_WAIT, &code)) << "the game did not end";
    EXPECT_EQ(code, 0u);
    SlotPicture slot;
    EXPECT_TRUE(WaitForPicture(IsBlank, WITHIN_A_STEP * 5, &slot)) << "the icon stayed:" << Describe(slot);
}

bool IsFlatBarAt(const SlotPicture& picture, int anchor, int row)
{
    PieceCells piece = FindPiece(picture);
    return IsGamePicture(picture) && piece.count == 4 && piece.top == row && piece.bottom == row &&
           piece.left == anchor - 1 && piece.right == anchor + 2;
}

bool IsFlatBarInColumn(const SlotPicture& picture, int anchor)
{
    PieceCells piece = FindPiece(picture);
    return IsGamePicture(picture) && piece.count == 4 && piece.top == piece.bottom &&
           piece.left == anchor - 1 && piece.right == anchor + 2;
}
