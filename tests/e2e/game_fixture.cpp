// The end-to-end fixture: a clean tray slot before each test, and the game ended after it.
#include "tests/e2e/game_fixture.h"

// Surrounds each test with a known state of the tray slot and offers the steps tests share:
// starting the game, waiting for pictures, and checking its pause and exit. SetUp must see a blank
// slot first, because the background colour and the expected paused picture are both derived from
// it. TearDown stops the game and waits for the slot to clear, which the next SetUp depends on.
void GameTest::SetUp()
{
    TrayPicture slot;
    ASSERT_TRUE(WaitForPicture(IsBlank, START_WAIT, &slot))
        << "the first tray slot is taken by another icon:" << Describe(slot);
    // The slot is blank here, so any pixel of it shows the background.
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

TrayPicture GameTest::LaunchAndWaitForFirstPicture()
{
    TrayPicture picture;
    Launch();
    // A fatal assertion returns only from Launch itself, so the failure has to be asked for here;
    // otherwise the wait would run without a game.
    if (HasFatalFailure())
        return picture;
    EXPECT_TRUE(WaitForPicture([](const TrayPicture& p) { return !IsBlank(p); }, FIRST_PICTURE_WAIT,
                               &picture))
        << "the icon never got a picture";
    return picture;
}

TrayPicture GameTest::WaitForNextStep(const TrayPicture& current)
{
    TrayPicture next;
    EXPECT_TRUE(WaitForChange(current, NEXT_STEP_WAIT, &next)) << "no fall step" << Describe(current);
    return next;
}

bool GameTest::WaitForPaused(DWORD timeoutMs, TrayPicture* last)
{
    return WaitForPicture([this](const TrayPicture& p) { return IsPaused(p); }, timeoutMs, last);
}

void GameTest::ExpectStaysPaused()
{
    const uint32_t start = Now();
    // Samples for two fall steps and a margin, so a game that still ran would have had time to
    // move.
    while (Now() - start < 2 * FALL_STEP + 200) {
        TrayPicture picture = ReadTraySlot();
        ASSERT_TRUE(IsPaused(picture)) << Describe(picture);
        ::Pause(20);
    }
}

void GameTest::ExpectCleanExit()
{
    // A nonzero start value, so an exit code that was never filled in cannot pass as 0.
    DWORD code = 0xDEAD;
    ASSERT_TRUE(game.WaitForExit(EXIT_WAIT, &code)) << "the game did not end";
    EXPECT_EQ(code, 0u);
    TrayPicture slot;
    EXPECT_TRUE(WaitForPicture(IsBlank, AT_ONCE * 5, &slot)) << "the icon stayed:" << Describe(slot);
}

bool IsFlatBarAt(const TrayPicture& picture, int anchor, int row)
{
    PieceCells piece = FindPiece(picture);
    // The bar reaches from one cell left of the anchor to two cells right of it: anchor 5 means
    // columns 4 to 7.
    return IsGamePicture(picture) && piece.count == 4 && piece.top == row && piece.bottom == row &&
           piece.left == anchor - 1 && piece.right == anchor + 2;
}

bool IsFlatBarInColumn(const TrayPicture& picture, int anchor)
{
    PieceCells piece = FindPiece(picture);
    // Equal top and bottom make it flat in whichever row it is.
    return IsGamePicture(picture) && piece.count == 4 && piece.top == piece.bottom &&
           piece.left == anchor - 1 && piece.right == anchor + 2;
}
