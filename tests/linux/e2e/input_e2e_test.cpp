// End to end on Linux: keys, buttons and pointer motion injected by XTest, heard by the game
// from anywhere on the display without taking them from anyone.
#include <X11/keysym.h>

#include <algorithm>

#include "core/board.h"
#include "core/shapes.h"
#include "tests/desktop/autoplay.h"
#include "tests/linux/e2e/game_fixture.h"

namespace {

struct ColumnStep {
    const char* name;
    unsigned long keysym;
    bool numLock;
    int anchor;   // the I bar's anchor column after the press
};

// Starts in column 5; every press moves exactly one column, both ways, every key form.
const ColumnStep COLUMN_STEPS[] = {
    {"left arrow", XK_Left, false, 4},
    {"left arrow again", XK_Left, false, 3},
    {"keypad 6 without NumLock", XK_KP_Right, false, 4},
    {"right arrow", XK_Right, false, 5},
    {"keypad 6 with NumLock", XK_KP_Right, true, 6},
    {"keypad 4 with NumLock", XK_KP_Left, true, 5},
    {"keypad 4 without NumLock", XK_KP_Left, false, 4},
};

class Keys : public LinuxGameTest {
protected:
    // The keycode of a keypad key is the same with NumLock on or off; only the lock differs.
    void Press(unsigned long keysym, bool numLock)
    {
        x->SetNumLock(numLock);
        x->TapKey(keysym);
    }

    // The bar stays put: no second move and no repeat follows a single press.
    void ExpectStaysInColumn(int anchor)
    {
        SleepMs(300);
        IconReading reading = host.Latest();
        EXPECT_TRUE(IsFlatBar(reading, anchor)) << Describe(reading);
    }

    // The piece's cells after a turn from the flat bar: upright in the anchor column.
    bool IsUpright(const IconReading& r, int column)
    {
        PieceCells piece = FindPiece(PictureOf(r));
        return IsGame(r) && piece.left == column && piece.right == column && piece.count >= 3;
    }
};

class Pointer : public LinuxGameTest {};

TEST_F(Keys, EachArrowOrKeypadKeyMovesThePieceOneColumn)
{
    IconReading reading = LaunchAndWaitForFirstPicture();
    ASSERT_TRUE(IsFlatBar(reading, 5, 0)) << Describe(reading);
    for (const ColumnStep& step : COLUMN_STEPS) {
        SCOPED_TRACE(step.name);
        Press(step.keysym, step.numLock);
        EXPECT_TRUE(WaitForFlatBar(step.anchor, AT_ONCE, &reading)) << Describe(reading);
        ExpectStaysInColumn(step.anchor);
    }
}

struct TurnAndDropCase {
    const char* name;
    unsigned long turn;
    unsigned long drop;
    bool numLock;
    unsigned long wall;   // pushed against before the drop
};

// A turn stands the bar upright in its column; a drop takes it to the floor, where it
// settles and the next piece comes in at the top. The pieces land by the two walls in
// turn: four turned pieces on one spot can reach the top and end the game.
TEST_F(Keys, UpOrKeypad8TurnsAndDownSpaceOrKeypad5Drops)
{
    const TurnAndDropCase cases[] = {
        {"up and space", XK_Up, XK_space, false, XK_Left},
        {"keypad 8 and keypad 5 with NumLock", XK_KP_Up, XK_KP_Begin, true, XK_Right},
        {"keypad 8 and down", XK_KP_Up, XK_Down, false, XK_Left},
        {"up and keypad 5 without NumLock", XK_Up, XK_KP_Begin, false, XK_Right},
    };
    IconReading reading = LaunchAndWaitForFirstPicture();
    ASSERT_FALSE(HasFailure());
    for (const TurnAndDropCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with a flat bar or any new piece; wait for the piece to be known.
        ASSERT_TRUE(WaitForGame(NEXT_STEP_WAIT, &reading)) << Describe(reading);
        const int settledBefore = SettledCells(PictureOf(reading));
        Press(c.turn, c.numLock);
        WaitForChange(reading, AT_ONCE);
        for (int step = 0; step < WELL_WIDTH / 2 + 1; step++)
            x->TapKey(c.wall);
        Press(c.drop, c.numLock);
        // Four more settled cells, and a new piece near the top.
        EXPECT_TRUE(host.WaitForIcon(
            [&](const IconReading& r) {
                TrayPicture p = PictureOf(r);
                return IsGame(r) && SettledCells(p) == settledBefore + 4 && FindPiece(p).top <= 1;
            },
            NEXT_STEP_WAIT * 2, 0, &reading))
            << "the piece did not drop and settle" << Describe(reading);
    }
}

// A landing waits twice 250 ms while the panel is served; keys pressed as soon as the
// landing's first picture is out come during that wait and are handled after it, none lost.
TEST_F(Keys, KeysPressedDuringALandingAreHandledAfterIt)
{
    IconReading reading = LaunchAndWaitForFirstPicture();
    ASSERT_TRUE(IsFlatBar(reading, 5, 0)) << Describe(reading);
    // The piece that comes in at the landing is the preview's, at column 5 (the pointer's).
    GameScene scene;
    std::string fault;
    ASSERT_TRUE(ReadGame(PictureOf(reading), &scene, &fault)) << fault;
    int leftmostDot = 0;
    for (int k = 0; k < SHAPE_DOTS; k++)
        leftmostDot = std::min(leftmostDot, TurnDot(scene.next, k, 0).x);

    x->TapKey(XK_Down);
    IconReading landing;
    ASSERT_TRUE(host.WaitForIcon(
        [](const IconReading& r) {
            TrayPicture p = PictureOf(r);
            return IsGame(r) && SettledCells(p) == 4 && FindPiece(p).top <= 1;
        },
        NEXT_STEP_WAIT, reading.serial, &landing))
        << "no landing" << Describe(landing);
    for (int i = 0; i < 3; i++)
        x->TapKey(XK_Left);
    EXPECT_TRUE(host.WaitForIcon(
        [leftmostDot](const IconReading& r) {
            PieceCells piece = FindPiece(PictureOf(r));
            return IsGame(r) && piece.count == 4 && piece.left == 5 - 3 + leftmostDot;
        },
        NEXT_STEP_WAIT, landing.serial, &reading))
        << "keys lost during the landing" << Describe(reading);
}

TEST_F(Keys, UpStandsTheFlatBarUprightInItsColumn)
{
    IconReading reading = LaunchAndWaitForFirstPicture();
    ASSERT_TRUE(IsFlatBar(reading, 5, 0)) << Describe(reading);
    x->TapKey(XK_Up);
    EXPECT_TRUE(host.WaitForIcon([this](const IconReading& r) { return IsUpright(r, 5); }, AT_ONCE, 0, &reading))
        << Describe(reading);
}

// Raw key events do not repeat; the game repeats a held key itself, so holding Left
// takes the bar all the way to the wall, and nothing moves once the key is up.
TEST_F(Keys, AHeldKeyRepeatsUntilItIsReleased)
{
    IconReading reading = LaunchAndWaitForFirstPicture();
    ASSERT_TRUE(IsFlatBar(reading, 5, 0)) << Describe(reading);
    x->PressKey(XK_Left);
    const bool reachedWall = WaitForFlatBar(1, NEXT_STEP_WAIT, &reading);
    x->ReleaseKey(XK_Left);
    EXPECT_TRUE(reachedWall) << "a held Left did not repeat" << Describe(reading);
    SleepMs(300);
    x->TapKey(XK_Right);
    EXPECT_TRUE(WaitForFlatBar(2, AT_ONCE, &reading)) << Describe(reading);
    SleepMs(1000);
    reading = host.Latest();
    EXPECT_TRUE(IsFlatBar(reading, 2)) << "the piece moved after the key was released" << Describe(reading);
}

TEST_F(Keys, ThePauseKeyPausesAndResumes)
{
    LaunchAndWaitForFirstPicture();
    x->TapKey(XK_Pause);
    IconReading reading;
    EXPECT_TRUE(WaitForPaused(AT_ONCE, &reading)) << PausedFault(reading) << Describe(reading);
    // Move keys while paused move nothing.
    x->TapKey(XK_Left);
    x->TapKey(XK_Left);
    x->TapKey(XK_Pause);
    EXPECT_TRUE(WaitForGame(AT_ONCE, &reading, reading.serial)) << Describe(reading);
    PieceCells piece = FindPiece(PictureOf(reading));
    EXPECT_EQ(piece.left, 4) << "a key moved the piece while paused" << Describe(reading);
}

// The game listens without taking anything: a focused window of another program still
// gets every key, and that program can still grab the keyboard.
TEST_F(Keys, KeysStillReachTheFocusedWindowAndNothingIsGrabbed)
{
    IconReading reading = LaunchAndWaitForFirstPicture();
    ASSERT_FALSE(HasFailure());
    XWindow window = x->OpenFocusedWindow();
    ASSERT_NE(window, 0u);
    x->TapKey(XK_Left);
    EXPECT_TRUE(WaitForFlatBar(4, AT_ONCE, &reading)) << Describe(reading);
    EXPECT_TRUE(x->WaitForKeyPressIn(window, XK_Left, AT_ONCE)) << "the key was taken from the focused window";
    EXPECT_TRUE(x->CanGrabKeyboardAndPointer(window)) << "the game holds a grab";
    x->DestroyWindow(window);
}

// Raw events reach the game also while another program holds the keyboard and pointer
// grabbed, as a full-screen game or an open menu does.
TEST_F(Keys, InputIsHeardWhileAnotherProgramHoldsAGrab)
{
    IconReading reading = LaunchAndWaitForFirstPicture();
    ASSERT_TRUE(IsFlatBar(reading, 5, 0)) << Describe(reading);
    XWindow window = x->OpenFocusedWindow();
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(x->GrabKeyboardAndPointer(window));
    x->TapKey(XK_Left);
    EXPECT_TRUE(WaitForFlatBar(4, AT_ONCE, &reading)) << "a key under a grab was not heard" << Describe(reading);
    SleepMs(THROTTLE_PASSED);
    x->MovePointerTo(1023, CENTRE_Y);
    EXPECT_TRUE(WaitForFlatBar(7, AT_ONCE, &reading)) << "motion under a grab was not heard" << Describe(reading);
    x->Ungrab();
    x->DestroyWindow(window);
}

// Button 1 turns clockwise, button 3 counter-clockwise: after Up, button 3 brings the bar
// back flat where it was, button 1 turns it on to lie one column further left.
TEST_F(Keys, Button1TurnsClockwiseAndButton3CounterClockwise)
{
    IconReading reading = LaunchAndWaitForFirstPicture();
    ASSERT_TRUE(IsFlatBar(reading, 5, 0)) << Describe(reading);
    x->TapKey(XK_Up);
    ASSERT_TRUE(host.WaitForIcon([this](const IconReading& r) { return IsUpright(r, 5); }, AT_ONCE, 0, &reading));
    x->ClickButton(3);
    EXPECT_TRUE(WaitForFlatBar(5, AT_ONCE, &reading, reading.serial)) << Describe(reading);

    x->TapKey(XK_Up);
    ASSERT_TRUE(host.WaitForIcon([this](const IconReading& r) { return IsUpright(r, 5); }, AT_ONCE, 0, &reading));
    x->ClickButton(1);
    // Two quarter turns: the flat bar's cells run from anchor - 2 to anchor + 1.
    EXPECT_TRUE(WaitForFlatBar(4, AT_ONCE, &reading, reading.serial)) << Describe(reading);
}

TEST_F(Keys, ButtonsDoNotTurnWhilePaused)
{
    IconReading reading = LaunchAndWaitForFirstPicture();
    x->TapKey(XK_Pause);
    ASSERT_TRUE(WaitForPaused(AT_ONCE, &reading));
    x->ClickButton(1);
    SleepMs(200);
    x->TapKey(XK_Pause);
    EXPECT_TRUE(WaitForGame(AT_ONCE, &reading, reading.serial)) << Describe(reading);
    EXPECT_TRUE(IsFlatBar(reading, 5)) << "a button turned the piece while paused" << Describe(reading);
}

struct Band {
    int x;        // pointer position on the 1024-pixel screen
    int anchor;   // where the I bar's anchor ends up
};

TEST_F(Pointer, ThePieceGoesToThePointersBandAsFarAsTheWallsLet)
{
    // Band c holds x * 10 / 1024 = c; the bar's anchor stays within columns 1-7.
    const Band bands[] = {
        {0, 1},   {1023, 7},   // the edges: as far as the walls let
        {307, 2}, {308, 3},    // 3070/1024 is still 2, 3080/1024 is 3
        {410, 4}, {409, 3},    // the first pixel of band 4 and the last of band 3
        {615, 6}, {614, 5},
    };
    IconReading reading = LaunchAndWaitForFirstPicture();
    ASSERT_FALSE(HasFailure());
    for (const Band& band : bands) {
        SCOPED_TRACE(band.x);
        SleepMs(THROTTLE_PASSED);
        x->MovePointerTo(band.x, CENTRE_Y);
        ASSERT_EQ(x->PointerX(), band.x);
        EXPECT_TRUE(WaitForFlatBar(band.anchor, AT_ONCE, &reading)) << Describe(reading);
    }
}

// A warp moves the pointer without raw motion: the game hears nothing until the pointer
// really moves, then follows to where it is.
TEST_F(Pointer, OnlyRealMotionIsFollowed)
{
    IconReading reading = LaunchAndWaitForFirstPicture();
    ASSERT_FALSE(HasFailure());
    x->WarpPointerTo(100, CENTRE_Y);
    SleepMs(300);
    reading = host.Latest();
    EXPECT_TRUE(IsFlatBar(reading, 5)) << Describe(reading);
    x->MovePointerBy(1, 0);
    EXPECT_TRUE(WaitForFlatBar(1, AT_ONCE, &reading)) << Describe(reading);
}

// The pointer swinging between two bands for a second: the piece follows at most once per
// 51 ms of the game's clock, however many motions arrive. Without the throttle every one
// of the hundreds of motions would move the piece and change the picture.
TEST_F(Pointer, ContinuousMotionIsFollowedAtMostOncePer51Ms)
{
    IconReading reading = LaunchAndWaitForFirstPicture();
    ASSERT_FALSE(HasFailure());
    const int signalsBefore = host.NewIconSignals();
    const long long start = NowMs();
    int motions = 0;
    bool right = true;
    while (NowMs() - start < 1000) {
        x->MovePointerTo(right ? 900 : 100, CENTRE_Y);
        right = !right;
        motions++;
        SleepMs(2);
    }
    // Let the game catch up with what it has queued, then count.
    SleepMs(1000);
    const long long elapsed = NowMs() - start;
    const int signals = host.NewIconSignals() - signalsBefore;
    const long long followBound = elapsed / 51 + 1;
    const long long fallSteps = elapsed / FALL_STEP + 1;
    EXPECT_GE(motions, 100) << "too few motions to say anything";
    EXPECT_GE(signals, 2) << "the piece did not follow the motion at all";
    EXPECT_LE(signals, followBound + fallSteps) << motions << " motions in " << elapsed << " ms";
}

} // namespace
