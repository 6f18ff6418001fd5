// Turns, drop and pause.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/board.h"
#include "core/fall_step.h"
#include "core/moves.h"
#include "core/shapes.h"
#include "tests/support/board_picture.h"
#include "tests/support/fake_platform.h"

namespace {

// The turn and drop tests place a piece with Place, call the core's move functions and read the
// result back from the shared globals shape, pieceX, pieceY and rotation; the pause tests do the
// same with paused. SetUp resets that state first, because globals would otherwise carry over from
// one test to the next. A refused move shows up as globals that have not changed. Rows given to
// LoadWell rest on the floor, so the last string is row 15.
class MovesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetFakeAndGame();
        fake.pointerX = 550;
    }

    void Place(int32_t s, int x, int y, int turns)
    {
        shape = s;
        pieceX = x;
        pieceY = y;
        rotation = turns;
    }
};

TEST_F(MovesTest, ClockwiseWrapsFromThreeToZeroOnlyWhenTheUnturnedPlacementFits)
{
    // Upright in column 5 on rows 6-9; lying down it needs columns 4-7, which are empty, so the
    // turn goes through.
    Place(SHAPE_I, 5, 8, 3);
    RotateClockwise();
    EXPECT_EQ(rotation, 0);

    // Upright I in column 9 turned back to lying would need columns 8-11.
    Place(SHAPE_I, 9, 8, 3);
    RotateClockwise();
    EXPECT_EQ(rotation, 3);
}

TEST_F(MovesTest, CounterClockwiseFromZeroGoesToThreeOnlyWhenItFits)
{
    Place(SHAPE_I, 5, 8, 0);
    RotateCounterClockwise();
    EXPECT_EQ(rotation, 3);

    Place(SHAPE_I, 5, 15, 0);   // rows 13-16: the floor
    RotateCounterClockwise();
    EXPECT_EQ(rotation, 0);
}

TEST_F(MovesTest, TurnsStepThroughAllFourRotations)
{
    Place(SHAPE_T, 5, 8, 0);
    // The turns chain: each starts from the rotation the last one left, so this list ends at 0,
    // where the loop the other way begins.
    for (int expected : {1, 2, 3, 0}) {
        RotateClockwise();
        EXPECT_EQ(rotation, expected);
    }
    for (int expected : {3, 2, 1, 0}) {
        RotateCounterClockwise();
        EXPECT_EQ(rotation, expected);
    }
}

TEST_F(MovesTest, TheSquareTurnsAboutItsAnchorCell)
{
    Place(SHAPE_O, 4, 14, 0);
    const std::vector<std::string> pictures[] = {
        {"...@@.....", "...@@.....", ".........."},   // 0: up and left of the anchor
        {"....@@....", "....@@....", ".........."},   // 1: moved right
        {"..........", "....@@....", "....@@...."},   // 2: moved down
        {"..........", "...@@.....", "...@@....."},   // 3: moved left
    };
    // The fourth turn gives turn % 4 = 0, so it must bring back the first picture. The three
    // picture rows are rows 13-15.
    for (int turn = 1; turn <= 4; turn++) {
        SCOPED_TRACE(turn);
        RotateClockwise();
        EXPECT_EQ(WellPicture(true), Picture(pictures[turn % 4]));
        EXPECT_EQ(pieceX, 4);
        EXPECT_EQ(pieceY, 14);
    }
}

TEST_F(MovesTest, RefusedTurnsChangeNothing)
{
    LoadWell({".....#....", ".........."});   // (5, 14) blocks the square's turn right
    Place(SHAPE_O, 4, 15, 0);                   // rows 14-15, columns 3-4
    // Rotation 1 would cover columns 4-5 on rows 14-15, and (5, 14) is taken.
    RotateClockwise();
    EXPECT_EQ(rotation, 0);
    RotateCounterClockwise();
    EXPECT_EQ(rotation, 0) << "three turns would reach row 16";
    EXPECT_EQ(pieceX, 4);
    EXPECT_EQ(pieceY, 15);
}

TEST_F(MovesTest, HardDropRestsThePieceWithoutSettlingIt)
{
    LoadWell({"...##.....", "...##....."});
    Place(SHAPE_I, 5, 2, 0);
    // The bar spans columns 4-7. Only column 4 has blocks below it, the upper one on row 14, so
    // the bar stops on row 13.
    HardDrop();
    EXPECT_EQ(pieceY, 13);
    EXPECT_EQ(WellPicture(), Picture({"...##.....", "...##....."})) << "nothing settles";
    EXPECT_EQ(score, 0);
    EXPECT_EQ(fake.calls, std::vector<std::string>{});

    HardDrop();
    EXPECT_EQ(pieceY, 13) << "a piece that cannot go lower stays";
}

TEST_F(MovesTest, ShiftAfterADropSlidesThePieceAndTheNextTickLetsItFall)
{
    LoadWell({"...##....."});
    Place(SHAPE_O, 5, 2, 0);   // columns 4-5: drops onto the block at row 14
    HardDrop();
    EXPECT_EQ(pieceY, 14);
    ShiftPiece(+1);
    EXPECT_EQ(pieceX, 6) << "columns 5-6 on the same rows";
    ShiftPiece(+1);
    GameTick(nullptr);
    EXPECT_EQ(pieceY, 15) << "room below: it falls instead of settling";
    EXPECT_EQ(score, 0);
}

TEST_F(MovesTest, TogglePauseFlipsBetweenZeroAndOne)
{
    TogglePause();
    EXPECT_EQ(paused, 1);
    TogglePause();
    EXPECT_EQ(paused, 0);
}

TEST_F(MovesTest, PauseGamePausesARunningGameAndNeverResumesOne)
{
    PauseGame();
    EXPECT_EQ(paused, 1);
    PauseGame();
    EXPECT_EQ(paused, 1) << "a second pause must not toggle the game back on";
    // Any value but 0 counts as paused. The -1 and 7 would expose a PauseGame that simply wrote 1.
    for (int32_t value : {1, -1, 7}) {
        paused = value;
        PauseGame();
        EXPECT_EQ(paused, value) << "a paused game is left as it is";
    }
}

} // namespace
