// Thousands of random games through the public operations, checking the board's and the
// game state's invariants after every step.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "core/board.h"
#include "core/fall_step.h"
#include "core/moves.h"
#include "core/shapes.h"
#include "tests/support/fake_platform.h"

namespace {

// One long random run drives the core through ticks, shifts, turns, drops and pointer moves until
// enough games have ended. After every step it checks the board's cells, the piece state and the
// timer calls made during that step. The fake platform supplies the random draws and records
// calls, and the loop reads from them when a piece has spawned and when a game has ended. Each
// step's calls are counted and then cleared, so the totals count nothing twice.
constexpr int GAMES = 2000;

::testing::AssertionResult BoardIsSound()
{
    for (int y = 0; y < BOARD_SIZE; y++)
        for (int x = 0; x < BOARD_SIZE; x++) {
            int32_t cell = CellAt(x, y);
            // Columns from WELL_WIDTH on belong to the panel and must never change. Well columns
            // hold one of three values, so a panel value leaking into the well fails too.
            bool ok = x >= WELL_WIDTH
                          ? cell == CELL_PANEL
                          : cell == CELL_EMPTY || cell == CELL_SETTLED || cell == CELL_FLASH;
            if (!ok)
                return ::testing::AssertionFailure()
                       << "cell (" << x << "," << y << ") holds " << cell;
        }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult StateIsSound(bool justSpawned)
{
    if (shape < 0 || shape >= SHAPE_COUNT || nextShape < 0 || nextShape >= SHAPE_COUNT)
        return ::testing::AssertionFailure() << "shape " << shape << " next " << nextShape;
    if (rotation < 0 || rotation > 3)
        return ::testing::AssertionFailure() << "rotation " << rotation;
    if (paused != 0 && paused != 1)
        return ::testing::AssertionFailure() << "paused " << paused;
    // A new piece may overlap blocks at the top of a full well, so the fit is not demanded while
    // the spawn is pending.
    if (!PieceFits(pieceX, pieceY, rotation) && !justSpawned)
        return ::testing::AssertionFailure()
               << "piece " << shape << " at (" << pieceX << "," << pieceY << ") turn "
               << rotation << " does not fit";
    // The fit test accepts cells on row -1, so a fitting piece does not by itself prove that its
    // anchor is on the board.
    if (PieceFits(pieceX, pieceY, rotation) &&
        (pieceX < 0 || pieceX >= WELL_WIDTH || pieceY < 0 || pieceY >= BOARD_SIZE))
        return ::testing::AssertionFailure() << "anchor off the well";
    return ::testing::AssertionSuccess();
}

// The fall interval of each level, 2000 points a level, the last from 20000 on.
constexpr int LEVEL_INTERVALS_MS[] = {500, 450, 400, 350, 300, 250, 200, 150, 100, 50, 0};

::testing::AssertionResult TimerCallsFollowTheTable(size_t from)
{
    for (size_t i = from; i < fake.calls.size(); i++) {
        const std::string& call = fake.calls[i];
        if (call.rfind("timer ", 0) != 0)
            continue;
        // Integer division picks the table entry: a score of 4100 gives level 2 and 400 ms. The
        // cap makes 10 the highest index, the last of the eleven entries. The score is read now,
        // so this must run before the next step can change it.
        const int level = (score < 20000 ? score : 20000) / 2000;
        std::string expected = "timer " + std::to_string(LEVEL_INTERVALS_MS[level]);
        if (call != expected)
            return ::testing::AssertionFailure() << call << " at score " << score;
    }
    return ::testing::AssertionSuccess();
}

TEST(SoakTest, RandomGamesKeepEveryInvariant)
{
    ResetFakeAndGame();
    // The fixed seed gives the same games on each run of the same build, so a failing game and
    // step number can be reached again.
    std::mt19937 rng(20261213);
    std::uniform_int_distribution<int> anyDraw(0, 32767);
    std::uniform_int_distribution<int> anyPointer(-200, 1224);
    std::uniform_int_distribution<int> anyMove(0, 99);
    fake.screenWidth = 1024;

    int gamesEnded = 0;
    int steps = 0;
    int dropsInGame = 0;
    bool spawnPending = false;   // a spawned piece may overlap blocks until the next tick
    size_t rowsRemoved = 0;
    size_t boxes = 0;
    NewGame();
    while (gamesEnded < GAMES) {
        // One draw is kept waiting before each step. If the queue is empty after the step, the
        // step has used the draw, which is how a spawn is recognised below.
        if (fake.randomDraws.empty())
            fake.randomDraws.push_back(anyDraw(rng));
        size_t callsBefore = fake.calls.size();
        int move = anyMove(rng);
        bool tick = move < 30;
        if (tick) {
            GameTick(nullptr);
        } else if (move < 45) {
            ShiftPiece(move % 2 ? -1 : +1);
        } else if (move < 55) {
            RotateClockwise();
        } else if (move < 62) {
            // Of the moves 62-69, every second one in a game drops the piece. The others fail this
            // chain's next condition and go on to the pointer branch. Moves from 90 up only lift a
            // pause and leave a running game alone.
            RotateCounterClockwise();
        } else if (move < 70 && dropsInGame++ % 2 == 0) {
            HardDrop();
        } else if (move < 90) {
            fake.pointerX = anyPointer(rng);
            FollowPointer();
        } else if (paused) {
            TogglePause();
        }
        bool spawned = fake.randomDraws.empty();
        // A spawn sets the flag. A later tick without a spawn clears it, and so does any move
        // after which the piece fits; from then on an overlap is an error.
        if (spawned)
            spawnPending = true;
        else if (tick || PieceFits(pieceX, pieceY, rotation))
            spawnPending = false;
        steps++;

        SCOPED_TRACE("game " + std::to_string(gamesEnded) + " step " + std::to_string(steps));
        ASSERT_TRUE(BoardIsSound());
        ASSERT_TRUE(StateIsSound(spawnPending));
        ASSERT_TRUE(TimerCallsFollowTheTable(callsBefore));
        rowsRemoved += fake.CallsStartingWith("timer").size();
        boxes += fake.CallsStartingWith("box").size();
        // The trace call marks the end of a game. NewGame is not called again, so play simply goes
        // on with the next step.
        if (!fake.CallsStartingWith("trace").empty()) {
            gamesEnded++;
            dropsInGame = 0;
        }
        fake.calls.clear();
    }
    // The random play must reach the paths that matter, or the run proves little.
    EXPECT_GT(rowsRemoved, 100u);
    // These floors guard the test itself: a run that never completed a row or never showed a box
    // would pass the checks without exercising those paths.
    EXPECT_GT(boxes, 10u);
    std::printf("soak: %d games, %d steps, %zu landings with rows, %zu game-over boxes\n",
                gamesEnded, steps, rowsRemoved, boxes);
}

} // namespace
