// Shapes, turning about the anchor, the fit test and sideways column stepping.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/board.h"
#include "core/shapes.h"
#include "tests/support/board_picture.h"
#include "tests/support/fake_platform.h"

namespace {

// The tests check the shape geometry first, then whether a placement fits, then the sideways
// movement built on that. TurnDot gives a cell's offset from the anchor, with y growing downwards,
// and needs no game state. PieceFits takes the position and turn as arguments but reads the shape
// and the board from globals, so a test must set shape before asking. ShiftPiece and FollowPointer
// read and move the global piece, which Place sets up.
class ShapesTest : public ::testing::Test {
protected:
    void SetUp() override { ResetFakeAndGame(); }

    void Place(int32_t s, int x, int y, int turns)
    {
        shape = s;
        pieceX = x;
        pieceY = y;
        rotation = turns;
    }
};

std::string Dots(int s, int turns)
{
    std::string text;
    for (int i = 0; i < SHAPE_DOTS; i++) {
        Dot d = TurnDot(s, i, turns);
        text += "(" + std::to_string(d.x) + "," + std::to_string(d.y) + ")";
    }
    return text;
}

TEST_F(ShapesTest, TableHoldsTheSevenShapesInDotOrder)
{
    const char* expected[SHAPE_COUNT] = {
        "(-1,0)(0,0)(1,0)(2,0)",    // I
        "(-1,0)(0,0)(1,0)(1,-1)",   // L
        "(-1,0)(0,0)(1,0)(1,1)",    // J
        "(0,0)(0,-1)(0,1)(1,0)",    // T
        "(-1,0)(0,0)(0,-1)(1,-1)",  // S
        "(-1,-1)(0,-1)(0,0)(1,0)",  // Z
        "(-1,-1)(0,0)(0,-1)(-1,0)", // O
    };
    for (int s = 0; s < SHAPE_COUNT; s++) {
        SCOPED_TRACE(s);
        EXPECT_EQ(Dots(s, 0), expected[s]);
    }
}

TEST_F(ShapesTest, TurnCountsWrapOnlyByRepetition)
{
    for (int s = 0; s < SHAPE_COUNT; s++) {
        SCOPED_TRACE(s);
        // A negative count means no turn at all: -1 gives the unturned shape, not the three-turn
        // one. Counts from 4 up come round because four quarter turns lead back to the start.
        EXPECT_EQ(Dots(s, -1), Dots(s, 0));
        EXPECT_EQ(Dots(s, 4), Dots(s, 0));
        EXPECT_EQ(Dots(s, 5), Dots(s, 1));
        EXPECT_EQ(Dots(s, 8), Dots(s, 0));
    }
}

TEST_F(ShapesTest, QuarterTurnsAreClockwiseAboutTheAnchor)
{
    struct Case {
        const char* name;
        int s, turns;
        const char* dots;
    } cases[] = {
        {"L turned once", SHAPE_L, 1, "(0,-1)(0,0)(0,1)(1,1)"},
        {"L turned twice", SHAPE_L, 2, "(1,0)(0,0)(-1,0)(-1,1)"},
        {"L turned three times", SHAPE_L, 3, "(0,1)(0,0)(0,-1)(-1,-1)"},
        {"T turned once", SHAPE_T, 1, "(0,0)(1,0)(-1,0)(0,1)"},
        {"I turned twice: columns x-2 to x+1", SHAPE_I, 2, "(1,0)(0,0)(-1,0)(-2,0)"},
        {"I turned three times: rows y-2 to y+1", SHAPE_I, 3, "(0,1)(0,0)(0,-1)(0,-2)"},
        {"O turned once moves right", SHAPE_O, 1, "(1,-1)(0,0)(1,0)(0,-1)"},
        {"O turned twice moves down", SHAPE_O, 2, "(1,1)(0,0)(0,1)(1,0)"},
        {"O turned three times", SHAPE_O, 3, "(-1,1)(0,0)(-1,0)(0,1)"},
    };
    // One clockwise turn takes (x, y) to (-y, x). The last dot of L, (1,-1), becomes (1,1) after
    // one turn, (-1,1) after two and (-1,-1) after three.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Dots(c.s, c.turns), c.dots);
    }
}

TEST_F(ShapesTest, EveryShapeFitsAtTheSpawnPlaceOfAnEmptyBoard)
{
    // At (5, 0) five of the shapes (L, T, S, Z and O) have cells on row -1, above the board, and
    // must still be accepted there.
    for (int s = 0; s < SHAPE_COUNT; s++) {
        SCOPED_TRACE(s);
        shape = s;
        EXPECT_EQ(PieceFits(5, 0, 0), 1);
    }
}

TEST_F(ShapesTest, FitTestAtWallsPanelFloorAndTop)
{
    struct Case {
        const char* name;
        int32_t s;
        int x, y, turns;
        int fits;
    } cases[] = {
        {"I against the panel, columns 6-9", SHAPE_I, 7, 0, 0, 1},
        {"I into the panel, column 10", SHAPE_I, 8, 0, 0, 0},
        {"I against the left wall, columns 0-3", SHAPE_I, 1, 0, 0, 1},
        {"I into the left wall, column -1", SHAPE_I, 0, 0, 0, 0},
        {"I lying on the bottom row", SHAPE_I, 5, 15, 0, 1},
        {"I upright into the floor", SHAPE_I, 5, 15, 1, 0},
        {"I upright on rows 12-15", SHAPE_I, 5, 13, 1, 1},
        {"I upright reaching row -1", SHAPE_I, 5, 0, 1, 1},
        {"O turned twice below the floor", SHAPE_O, 5, 15, 2, 0},
        {"O at the right wall", SHAPE_O, 9, 5, 0, 1},
        {"O turned once into the panel", SHAPE_O, 9, 5, 1, 0},
        {"far beyond the panel", SHAPE_O, 20, 5, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shape = c.s;
        EXPECT_EQ(PieceFits(c.x, c.y, c.turns), c.fits);
    }
}

TEST_F(ShapesTest, RowMinusOneReadsRowZero)
{
    shape = SHAPE_L;   // at (5, 1): cells (4,1) (5,1) (6,1) (6,0)
    SetCell(CELL_SETTLED, 3, 0);
    EXPECT_EQ(PieceFits(5, 0, 0), 1) << "dot on (6,-1) above an empty (6,0)";
    SetCell(CELL_SETTLED, 6, 0);
    EXPECT_EQ(PieceFits(5, 0, 0), 0) << "dot on (6,-1) above a taken (6,0)";
    // Here the L covers (3,1), (4,1), (5,1) and (5,0), which avoids both settled cells, (3,0) and
    // (6,0).
    EXPECT_EQ(PieceFits(4, 1, 0), 1) << "the same board lets it stand lower and left";
}

TEST_F(ShapesTest, FitDependsOnTheCurrentShape)
{
    // The same arguments, (5, 15, 0), on the same board: only Z keeps clear of the
    // block at (4, 15) and of the floor.
    LoadWell({"....#....."});
    // Z covers (4,14), (5,14), (5,15) and (6,15). T has a cell on row 16, J has one there too, and
    // I, L, J, S and O each cover the block at (4,15).
    const int fits[SHAPE_COUNT] = {0, 0, 0, 0, 0, 1, 0};
    for (int s = 0; s < SHAPE_COUNT; s++) {
        SCOPED_TRACE(s);
        shape = s;
        EXPECT_EQ(PieceFits(5, 15, 0), fits[s]);
    }
}

TEST_F(ShapesTest, ShiftStopsAtWallsPanelAndBlocks)
{
    struct Case {
        const char* name;
        std::vector<std::string> well;
        int32_t s;
        int x, y, turns, delta;
        int expectedX;
    } cases[] = {
        {"left wall", {}, SHAPE_I, 1, 5, 0, -1, 1},
        {"panel", {}, SHAPE_I, 7, 5, 0, +1, 7},
        {"free step right", {}, SHAPE_I, 5, 5, 0, +1, 6},
        {"free step left", {}, SHAPE_T, 5, 5, 0, -1, 4},
        {"block on the right", {"........#."}, SHAPE_I, 6, 15, 0, +1, 6},
        {"block on the left", {"#........."}, SHAPE_I, 2, 15, 0, -1, 2},
        {"a wider delta stops beside a block", {"...#......"}, SHAPE_T, 8, 14, 0, -8, 4},
        {"never passes through a block", {"....#....."}, SHAPE_I, 7, 15, 0, -6, 6},
    };
    // ShiftPiece goes column by column and keeps the last place that fitted. In the last case the
    // bar starts on columns 6-9 and aims at x = 1, where columns 0-3 are free, but x = 5 would
    // cover the block in column 4, so it stays at x = 6.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadWell(c.well);
        Place(c.s, c.x, c.y, c.turns);
        ShiftPiece(c.delta);
        EXPECT_EQ(pieceX, c.expectedX);
        EXPECT_EQ(pieceY, c.y);
        EXPECT_EQ(rotation, c.turns);
    }
}

TEST_F(ShapesTest, SteppingNeverTestsThePlacementItStartsFrom)
{
    LoadWell({"##........"});
    Place(SHAPE_I, 1, 15, 0);   // overlaps both blocks where it stands
    // The case means something only if the start really overlaps, so the test stops here if it
    // does not.
    ASSERT_EQ(PieceFits(pieceX, pieceY, rotation), 0);
    ShiftPiece(+1);
    EXPECT_EQ(pieceX, 1) << "(2, 15) still overlaps column 1";
    // At x = 3 the bar would cover columns 2-5 and fit, but the way there leads through x = 2,
    // which is refused.
    ShiftPiece(+2);
    EXPECT_EQ(pieceX, 1) << "the first step is refused, so none follows";

    LoadWell({"#........."});
    Place(SHAPE_I, 1, 15, 0);
    // The steps tested are x = 2, 3 and 4. Each is clear of column 0, so the overlap at the start
    // does not hold the piece back.
    ShiftPiece(+3);
    EXPECT_EQ(pieceX, 4) << "out of the block and on to the target";
}

// The screen is split into ten equal bands, one for each well column. The expected column is
// pointerX * 10 / width rounded down and held to 0-9, so X = 3 on a width of 7 gives 30 / 7 = 4.
struct PointerCase {
    const char* name;
    int pointerX;
    int width;
    int expectedX;
};

TEST_F(ShapesTest, FollowPointerTargetsTheColumnOfItsBand)
{
    // An upright I bar occupies only its anchor column, so every column 0-9 is reachable.
    const PointerCase cases[] = {
        {"X = -1 aims at column 0", -1, 1000, 0},
        {"far left of the screen", -5000, 1000, 0},
        {"left edge", 0, 1000, 0},
        {"end of the first band", 99, 1000, 0},
        {"start of the second band", 100, 1000, 1},
        {"middle", 550, 1000, 5},
        {"right edge W-1", 999, 1000, 9},
        {"X = W is beyond the well", 1000, 1000, 9},
        {"far right on another screen", 100000, 1000, 9},
        {"narrow odd width", 3, 7, 4},
        {"huge coordinate does not overflow", 2147483647, 1024, 9},
        {"huge negative coordinate", -2147483647, 1024, 0},
    };
    for (const PointerCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts again from column 5 on a fresh board, so the result shows the pointer's
        // effect and not the previous case's position.
        ResetBoard();
        Place(SHAPE_I, 5, 5, 1);
        fake.pointerX = c.pointerX;
        fake.screenWidth = c.width;
        FollowPointer();
        EXPECT_EQ(pieceX, c.expectedX);
    }
}

TEST_F(ShapesTest, FollowPointerWithoutAScreenWidthLeavesThePiece)
{
    // With a width of 0 the band calculation would divide by zero, and a negative width has no
    // bands, so the piece must stay in column 5.
    for (int width : {0, -1, -1024}) {
        SCOPED_TRACE(width);
        Place(SHAPE_I, 5, 5, 1);
        fake.pointerX = 10;
        fake.screenWidth = width;
        FollowPointer();
        EXPECT_EQ(pieceX, 5);
    }
}

TEST_F(ShapesTest, FollowPointerStopsBesideABlockHoweverFarTheTarget)
{
    LoadWell({
        "..#.......",
        "..#.......",
    });
    Place(SHAPE_T, 7, 14, 0);   // (7,13) (7,14) (7,15) (8,14)
    fake.pointerX = 0;
    fake.screenWidth = 1000;
    // The target is column 0, but at x = 2 the piece would cover the block at (2, 14), so the
    // steps end at x = 3.
    FollowPointer();
    EXPECT_EQ(pieceX, 3);
    EXPECT_EQ(WellPicture(true), Picture({
        "...@......",
        "..#@@.....",
        "..#@......",
    }));
}

TEST_F(ShapesTest, FollowPointerMovesRightUntilTheRightmostCellIsInColumnNine)
{
    Place(SHAPE_I, 2, 5, 0);
    fake.pointerX = 1023;
    fake.screenWidth = 1024;
    // The pointer aims at column 9 (1023 * 10 / 1024 = 9). The lying bar reaches two columns past
    // its anchor, so x = 8 would touch the panel in column 10.
    FollowPointer();
    EXPECT_EQ(pieceX, 7) << "cells in columns 6-9";
}

} // namespace
