// The fall timer's step: falling, landing with its flash and row removal, scoring,
// speed, game over and the new game.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/board.h"
#include "core/fall_step.h"
#include "core/moves.h"
#include "core/shapes.h"
#include "tests/support/board_picture.h"
#include "tests/support/fake_platform.h"

namespace {

using Calls = std::vector<std::string>;

// What a tick records after its first refresh when a piece lands and completes nothing. The two
// refresh and wait pairs run even without a full row, and there is no "timer" entry because the
// interval is set again only when a row counts.
const Calls LANDING_WITHOUT_ROWS = {"refresh", "wait 250", "refresh", "wait 250"};

// Each test writes the game's global state directly, runs GameTick, then reads the globals and the
// fake platform's ordered call log. The hooks onRefresh and whileBoxOpen sample state in the
// middle of a tick, which the end state alone could not show.
class FallStepTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetFakeAndGame();
        fake.pointerX = 550;   // the band of column 5: spawned pieces stay put
    }

    void Place(int32_t s, int x, int y, int turns)
    {
        shape = s;
        pieceX = x;
        pieceY = y;
        rotation = turns;
    }

    // Everything after the tick's own first refresh.
    static Calls AfterFirstRefresh()
    {
        // Needs at least one recorded call, since begin() + 1 on an empty log is out of range.
        // Call it after a GameTick, which starts with a refresh.
        return Calls(fake.calls.begin() + 1, fake.calls.end());
    }
};

TEST_F(FallStepTest, TickRefreshesBeforeMovingThePieceDown)
{
    std::vector<int> rowsSeen;
    // Samples the row during the refresh: 0 here and 1 after the tick prove that the paint comes
    // before the fall.
    fake.onRefresh = [&] { rowsSeen.push_back(pieceY); };
    GameTick(nullptr);
    EXPECT_EQ(pieceY, 1);
    EXPECT_EQ(rowsSeen, std::vector<int>{0});
    EXPECT_EQ(fake.calls, Calls{"refresh"});
}

TEST_F(FallStepTest, PausedTickOnlyRefreshes)
{
    paused = 1;
    GameTick(nullptr);
    EXPECT_EQ(pieceY, 0);
    EXPECT_EQ(fake.calls, Calls{"refresh"});
}

TEST_F(FallStepTest, GameOverTestRunsWhilePaused)
{
    LoadWell({"#.........", "##########"});   // not full: row 15 is full, but nothing lands
    // Blocks the anchor cell of the piece at (5, 0), so it no longer fits and the tick's first
    // test ends the game.
    SetCell(CELL_SETTLED, 5, 0);
    score = 57;
    // The game over test has to come before the pause check. In the other order this tick would
    // stop after its refresh and the lost game would stay on the board.
    paused = 1;
    GameTick(nullptr);
    EXPECT_EQ(WellPicture(), Picture({})) << "the new game's board is reset";
    EXPECT_EQ(fake.CallsStartingWith("trace"), Calls{"trace You lose - Your score was: 57"});
    EXPECT_EQ(paused, 0) << "a game of 100 points or less is followed by a running game";
    EXPECT_EQ(pieceY, 1) << "so its first piece falls in that same tick";
}

TEST_F(FallStepTest, PieceThatCannotGoLowerSettlesAndTheNextComesIn)
{
    nextShape = SHAPE_T;
    fake.randomDraws = {13};   // 13 mod 7: the O square is next
    Place(SHAPE_I, 5, 15, 0);
    GameTick(nullptr);
    EXPECT_EQ(WellPicture(), Picture({"....####.."}));
    EXPECT_EQ(shape, SHAPE_T);
    EXPECT_EQ(nextShape, SHAPE_O);
    EXPECT_EQ(pieceX, 5);
    EXPECT_EQ(pieceY, 0);
    EXPECT_EQ(rotation, 0);
    EXPECT_EQ(score, 1);
    EXPECT_EQ(AfterFirstRefresh(), LANDING_WITHOUT_ROWS) << "both waits, no timer change";
}

TEST_F(FallStepTest, NewPieceFollowsThePointerBeforeRowsAreRemoved)
{
    // The settled I completes row 15; the new piece is moved toward column 0 against
    // the board that still has the full row, then the row goes.
    LoadWell({"######....", "######...."});
    // Covers columns 6 to 9, exactly the gap in row 15; row 14 keeps its gap and drops by one when
    // row 15 goes.
    Place(SHAPE_I, 7, 15, 0);
    nextShape = SHAPE_I;
    fake.pointerX = 0;
    std::vector<std::string> seen;
    std::vector<int> columnsSeen;
    fake.onRefresh = [&] {
        seen.push_back(WellPicture());
        columnsSeen.push_back(pieceX);
    };
    GameTick(nullptr);
    // A landing tick refreshes three times: before the move, with the full rows flashing, and
    // after the collapse. The assertion also guards the indexing below.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1], Picture({"######....", "**********"}));
    EXPECT_EQ(seen[2], Picture({"######...."}));
    EXPECT_EQ(columnsSeen, (std::vector<int>{7, 1, 1}))
        << "the new piece had moved left before the flash";
}

// One landing that completes rows. The pictures list the lowest rows, the last line being row 15,
// and points is the whole score from 0: 1 for the landing plus the row bonus.
struct RemovalCase {
    const char* name;
    std::vector<std::string> before;   // without the falling piece
    int32_t s;
    int x, y, turns;
    std::vector<std::string> flashing;
    std::vector<std::string> after;
    int points;
    const char* timer;
};

// The bonus depends on how many rows go at once: 100 for one, 400 for two, 2000 for four. The last
// case ends at 2001, past the 2000 threshold, so its interval is 450, while 401 still gives 500.
TEST_F(FallStepTest, FullRowsFlashThenCollapse)
{
    const RemovalCase cases[] = {
        {"only row 15",
         {"#.........", "##.#######"}, SHAPE_T, 2, 14, 0,
         {"..#.......", "#.##......", "**********"},
         {"..#.......", "#.##......"}, 1 + 100, "timer 500"},
        {"two adjacent rows",
         {"#.........", "########..", "########.."}, SHAPE_O, 9, 15, 0,
         {"#.........", "**********", "**********"}, {"#........."}, 1 + 400, "timer 500"},
        {"four rows at once",
         {"#########.", "#########.", "#########.", "#########."}, SHAPE_I, 9, 13, 1,
         {"**********", "**********", "**********", "**********"},
         {}, 1 + 2000, "timer 450"},
    };
    for (const RemovalCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so each starts from a fresh board, score and call log, and
        // the pointer is set again as in SetUp.
        ResetFakeAndGame();
        fake.pointerX = 550;
        LoadWell(c.before);
        Place(c.s, c.x, c.y, c.turns);
        std::vector<std::string> seen;
        fake.onRefresh = [&] { seen.push_back(WellPicture()); };
        GameTick(nullptr);
        ASSERT_EQ(seen.size(), 3u);
        EXPECT_EQ(seen[1], Picture(c.flashing));
        EXPECT_EQ(seen[2], Picture(c.after));
        EXPECT_EQ(score, c.points);
        // The timer is set after both waits, which makes it the last call of the tick.
        EXPECT_EQ(fake.calls.back(), c.timer);
    }
}

// Removing a row copies each row above it down by one, and row 0 has nothing above it to take.
// Worked from the top: removing row 12 puts old row 11 there and a copy of row 0 in row 1;
// removing row 14 then moves old row 13 to 14, old row 11 to 13, and leaves copies in rows 1 and
// 2.
TEST_F(FallStepTest, RowsAboveARemovedRowMoveDownAndRowZeroStays)
{
    // Rows 12 and 14 fill when the upright I lands in column 9 on rows 11-14; row 13
    // keeps a hole. Row 0 holds a marker so its copies can be followed.
    LoadWell({
        "#.........",   // row 0
        "..........",
        "..........",
        "..........",
        "..........",
        "..........",
        "..........",
        "..........",
        "..........",
        "..........",
        "..........",
        ".#........",   // row 11
        "#########.",   // row 12
        "##.######.",   // row 13
        "#########.",   // row 14
        ".#########",   // row 15: holds the I up, stays one short
    });
    Place(SHAPE_I, 9, 12, 1);   // rows 11-14 of column 9
    std::vector<std::string> seen;
    fake.onRefresh = [&] { seen.push_back(WellPicture()); };
    GameTick(nullptr);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1], Picture({
        "#.........",
        "..........", "..........", "..........", "..........", "..........",
        "..........", "..........", "..........", "..........", "..........",
        ".#.......#",
        "**********",
        "##.#######",
        "**********",
        ".#########",
    }));
    EXPECT_EQ(seen[2], Picture({
        "#.........",   // row 0 keeps its cells
        "#.........",   // rows 1 and 2 hold copies of row 0
        "#.........",
        "..........", "..........", "..........", "..........", "..........",
        "..........", "..........", "..........", "..........", "..........",
        ".#.......#",   // row 13: the former row 11
        "##.#######",   // row 14: the former row 13
        ".#########",   // row 15 untouched
    }));
    // Two rows in one landing earn 400 even with an unfilled row between them, the same as two
    // adjacent ones.
    EXPECT_EQ(score, 1 + 400);
}

TEST_F(FallStepTest, FullRowZeroCountsButStaysFlashing)
{
    LoadWell({
        "######....",   // row 0: the I completes it
        ".#########",   // row 1: holds the I up, never full
    });
    // LoadWell fills from the bottom; move these two rows to the top.
    for (int x = 0; x < WELL_WIDTH; x++) {
        // Both copies must come before the two clearing lines, which wipe the source cells.
        SetCell(CellAt(x, 14), x, 0);
        SetCell(CellAt(x, 15), x, 1);
        SetCell(CELL_EMPTY, x, 14);
        SetCell(CELL_EMPTY, x, 15);
    }
    // Fills columns 6 to 9 of row 0 and rests on row 1, so it settles in this tick.
    Place(SHAPE_I, 7, 0, 0);
    GameTick(nullptr);
    EXPECT_EQ(WellPicture(), Picture({
        "**********", ".#########",
        "..........", "..........", "..........", "..........", "..........",
        "..........", "..........", "..........", "..........", "..........",
        "..........", "..........", "..........", "..........",
    }));
    EXPECT_EQ(score, 1 + 100);
    EXPECT_EQ(fake.calls.back(), "timer 500");

    // It is counted again at the next landing, which completes nothing.
    fake.calls.clear();
    // Replaces the piece that came in at row 0 over the flashing cells. The O sits on the floor in
    // columns 0 and 1 and lands at once.
    Place(SHAPE_O, 1, 15, 0);
    GameTick(nullptr);
    // The old 101, 1 for this landing, and 100 again for row 0, which is still full: 202.
    EXPECT_EQ(score, 101 + 1 + 100);
    EXPECT_EQ(fake.calls.back(), "timer 500");
}

// The L covers (4, 0), (5, 0), (6, 0) and (6, -1). A piece may settle partly above the well; the
// dot at row -1 has no cell and must be skipped without losing the other three.
TEST_F(FallStepTest, SettlingWithADotAboveTheTopWritesOnlyTheOthers)
{
    LoadWell({".#########", ".#########", ".#########", ".#########", ".#########",
              ".#########", ".#########", ".#########", ".#########", ".#########",
              ".#########", ".#########", ".#########", ".#########", ".#########"});
    // Row 0 is empty; the L lands on row 0 with its dot 3 on (6, -1).
    Place(SHAPE_L, 5, 0, 0);
    GameTick(nullptr);
    int settledInRowZero = 0;
    for (int x = 0; x < WELL_WIDTH; x++)
        settledInRowZero += CellAt(x, 0) == CELL_SETTLED;
    EXPECT_EQ(settledInRowZero, 3);
    EXPECT_EQ(CellAt(6, 0), CELL_SETTLED);
    // Just the landing point: column 0 is open in every loaded row and row 0 holds three cells, so
    // no row is full.
    EXPECT_EQ(score, 1);
}

// One landing from a given score. It adds 1, and 100 more if completesRow, so 1899 becomes 2000
// with a row and 1900 without.
struct ScoreCase {
    const char* name;
    int scoreBefore;
    bool completesRow;
    int scoreAfter;
    const char* timer;   // nullptr: the interval is left alone
};

// The interval follows the score after the points are added, and only when a row goes: 1999 + 1
// reaches 2000 but sets no timer, while 1899 + 101 sets 450. Additions stop at INT32_MAX;
// INT32_MAX - 50 plus 101 would otherwise overflow.
TEST_F(FallStepTest, PointsAndFallIntervalAtTheLevelThresholds)
{
    const ScoreCase cases[] = {
        {"no rows, nothing changes", 0, false, 1, nullptr},
        {"no rows reaching 2000 leaves the interval", 1999, false, 2000, nullptr},
        {"a row just below 2000", 1898, true, 1999, "timer 500"},
        {"a row reaching 2000", 1899, true, 2000, "timer 450"},
        {"a row at level 9", 17999, true, 18100, "timer 50"},
        {"a row reaching 20000", 19899, true, 20000, "timer 0"},
        {"a row far above 20000", 25000, true, 25101, "timer 0"},
        {"a landing at the largest score stays there", INT32_MAX, false, INT32_MAX, nullptr},
        {"a landing one below it reaches it", INT32_MAX - 1, false, INT32_MAX, nullptr},
        {"a row bonus near it stops at it", INT32_MAX - 50, true, INT32_MAX, "timer 0"},
    };
    for (const ScoreCase& c : cases) {
        SCOPED_TRACE(c.name);
        ResetFakeAndGame();
        fake.pointerX = 550;
        LoadWell({c.completesRow ? "######...." : "#####....."});
        Place(SHAPE_I, 7, 15, 0);
        score = c.scoreBefore;
        GameTick(nullptr);
        EXPECT_EQ(score, c.scoreAfter);
        // Without a row the whole log is searched, because looking at the last call alone would
        // miss a timer set earlier in the tick.
        if (c.timer)
            EXPECT_EQ(fake.calls.back(), c.timer);
        else
            EXPECT_EQ(fake.CallsStartingWith("timer"), Calls{});
    }
}

// The values step down by 50 for each full 2000 points: 3999 is still step 1 and gives 450, 18000
// is step 9 and gives 50. From 20000 on the result is held at 0 and does not go negative.
TEST_F(FallStepTest, FallIntervalTable)
{
    const int table[][2] = {{0, 500},     {1999, 500},  {2000, 450},  {3999, 450},
                            {4000, 400},  {18000, 50},  {19999, 50},  {20000, 0},
                            {99999, 0}};
    for (const auto& row : table) {
        SCOPED_TRACE(row[0]);
        EXPECT_EQ(FallInterval(row[0]), row[1]);
    }
}

TEST_F(FallStepTest, SpawnTakesTheNextShapeAndDrawsAnother)
{
    nextShape = SHAPE_S;
    fake.randomDraws = {32766};   // 32766 mod 7 = 6
    // A moved and turned piece, so that the reset of column, row and rotation shows.
    Place(SHAPE_I, 2, 9, 3);
    SpawnPiece();
    EXPECT_EQ(shape, SHAPE_S);
    EXPECT_EQ(nextShape, SHAPE_O);
    EXPECT_EQ(pieceX, 5);
    EXPECT_EQ(pieceY, 0);
    EXPECT_EQ(rotation, 0);
    EXPECT_EQ(fake.calls, Calls{}) << "no test, no paint";
}

TEST_F(FallStepTest, FirstGameAtStartUpReportsNothing)
{
    // Both pause states are tried because the first game must leave the pause as it is, unlike a
    // new game that follows a lost one.
    for (int pausedBefore : {0, 1}) {
        SCOPED_TRACE(pausedBefore);
        ResetFakeAndGame();
        paused = pausedBefore;
        // One draw is enough: the first shape is fixed, and 3 picks the next one.
        fake.randomDraws = {3};
        NewGame();
        EXPECT_EQ(shape, SHAPE_I) << "the first piece of the first game is the I bar";
        EXPECT_EQ(nextShape, SHAPE_T);
        EXPECT_EQ(paused, pausedBefore);
        EXPECT_EQ(fake.calls, Calls{});
    }
}

// What a lost game leaves behind. newPieceRow is 1 when the new game runs on and its piece falls
// in the same tick, 0 when the game is left paused.
struct GameOverCase {
    int endedScore;
    bool box;
    int pausedAfter;
    int lastScoreAfter;
    int newPieceRow;
};

// The border is strict: 100 is just traced and play goes on, while 101 also opens the box, stores
// lastScore, sends the result and leaves the game paused.
TEST_F(FallStepTest, GameOverReportsByScore)
{
    const GameOverCase cases[] = {
        {57, false, 0, 0, 1},
        {100, false, 0, 0, 1},
        {101, true, 1, 101, 0},
        {2500, true, 1, 2500, 0},
    };
    for (const GameOverCase& c : cases) {
        SCOPED_TRACE(c.endedScore);
        ResetFakeAndGame();
        fake.pointerX = 550;
        SetCell(CELL_SETTLED, 5, 0);   // the falling I at (5, 0) no longer fits
        score = c.endedScore;
        // Stays -1 if no box opens, which tells that case apart from a box opened over a running
        // or paused game.
        int pausedInBox = -1;
        fake.whileBoxOpen = [&] { pausedInBox = paused; };
        GameTick(nullptr);

        const std::string report = "You lose - Your score was: " + std::to_string(c.endedScore);
        Calls expected = {"refresh", "trace " + report};
        if (c.box) {
            expected.push_back("box Quadrune|" + report + "|1000");
            expected.push_back("result " + std::to_string(c.endedScore));
        }
        // Compares the complete log, so the order counts (trace, box, then result) and a stray
        // wait or timer call would fail.
        EXPECT_EQ(fake.calls, expected);
        EXPECT_EQ(pausedInBox, c.box ? 1 : -1);
        EXPECT_EQ(paused, c.pausedAfter);
        EXPECT_EQ(lastScore, c.lastScoreAfter);
        EXPECT_EQ(score, 0);
        EXPECT_EQ(pieceY, c.newPieceRow);
        EXPECT_EQ(WellPicture(), Picture({}));
    }
}

TEST_F(FallStepTest, GameOverUnpausesEvenAPausedGameAtOneHundredOrLess)
{
    SetCell(CELL_SETTLED, 5, 0);
    score = 12;
    paused = 1;
    GameTick(nullptr);
    EXPECT_EQ(paused, 0);
}

// The box lets the game go on while the outer tick waits in it. The score must therefore be set to
// 0 before the box opens, and the ended score kept apart for lastScore and the result; a reset
// afterwards would wipe the new point.
TEST_F(FallStepTest, PointsWonUnderTheGameOverBoxStayWithTheNewGame)
{
    SetCell(CELL_SETTLED, 5, 0);
    score = 101;
    // The player resumes under the open box and the new game lands a piece there.
    fake.whileBoxOpen = [] {
        // The game is paused while the box is open, so this toggle resumes it; otherwise the
        // nested tick would just refresh.
        TogglePause();
        HardDrop();
        // Runs inside the outer GameTick and lands the dropped piece for 1 point.
        GameTick(nullptr);
    };
    GameTick(nullptr);
    EXPECT_EQ(fake.CallsStartingWith("trace"), Calls{"trace You lose - Your score was: 101"});
    EXPECT_EQ(fake.CallsStartingWith("box"), Calls{"box Quadrune|You lose - Your score was: 101|1000"});
    EXPECT_EQ(lastScore, 101);
    EXPECT_EQ(fake.CallsStartingWith("result"), Calls{"result 101"});
    EXPECT_EQ(score, 1) << "the landing under the box belongs to the new game";
}

// 3000 points belong to interval 450 and the new game's 0 to 500, yet no timer call is made: the
// old speed carries over.
TEST_F(FallStepTest, NewGameKeepsTheFallInterval)
{
    SetCell(CELL_SETTLED, 5, 0);
    score = 3000;
    GameTick(nullptr);
    EXPECT_EQ(fake.CallsStartingWith("timer"), Calls{});
}

TEST_F(FallStepTest, SpawnOntoBlocksEndsTheGameAtTheNextTickOnly)
{
    // The O lands on the stack and the new I comes in on top of column 5.
    LoadWell({"....#.....", "....#.....", "....#.....", "....#.....", "....#.....",
              "....#.....", "....#.....", "....#.....", "....#.....", "....#.....",
              "....#.....", "....#.....", "....#.....", "....#....."});
    Place(SHAPE_O, 5, 1, 0);   // rows 0-1 of columns 4-5, resting on (4, 2)
    nextShape = SHAPE_I;
    score = 40;
    GameTick(nullptr);
    EXPECT_EQ(score, 41);
    EXPECT_EQ(PieceFits(pieceX, pieceY, rotation), 0) << "spawned onto the settled O";
    EXPECT_EQ(fake.CallsStartingWith("trace"), Calls{});

    // This tick finds the overlap. The score of 41 includes the landing point from the tick
    // before.
    GameTick(nullptr);
    EXPECT_EQ(fake.CallsStartingWith("trace"), Calls{"trace You lose - Your score was: 41"});
    EXPECT_EQ(score, 0);
}

} // namespace
