// Plans drops for the end-to-end player by replaying turns, steps and drops on the core.
#include "tests/desktop/autoplay.h"

#include <algorithm>

#include "core/board.h"
#include "core/moves.h"
#include "core/shapes.h"

namespace {

// BestPlan tries turn and shift combinations on the core's global game state, drops the piece and
// lets Judge score the resulting well. Outcome carries the four measures, and its Value turns them
// into the single number that candidates are compared by. Since the core's own moves do the work,
// a plan contains only what the keys can really achieve. The two picture functions read a finished
// picture and do not touch the game state.
struct Outcome {
    int rows = 0;
    int holes = 0;
    int height = 0;
    int bumps = 0;

    // One full row outweighs 16 holes (960) but not 17 (1020). With 1 row, 3 holes, height 40 and
    // 10 bumps the value is 1000 - 180 - 160 - 20 = 640.
    int Value() const { return rows * 1000 - holes * 60 - height * 4 - bumps * 2; }
};

// The well after the piece settles where it is: full rows, holes under the tops,
// summed column heights and the steps between neighbouring columns.
Outcome Judge()
{
    int32_t cells[BOARD_SIZE][WELL_WIDTH];
    for (int y = 0; y < BOARD_SIZE; y++)
        for (int x = 0; x < WELL_WIDTH; x++)
            cells[y][x] = CellAt(x, y);
    for (int k = 0; k < SHAPE_DOTS; k++) {
        Dot dot = TurnDot(shape, k, rotation);
        int px = pieceX + dot.x, py = pieceY + dot.y;
        // Cells above the top row are left out. The piece is added to the local copy only, so the
        // game's board stays as it was.
        if (px >= 0 && px < WELL_WIDTH && py >= 0 && py < BOARD_SIZE)
            cells[py][px] = CELL_SETTLED;
    }
    Outcome outcome;
    for (int y = 0; y < BOARD_SIZE; y++) {
        bool full = true;
        for (int x = 0; x < WELL_WIDTH; x++)
            full = full && cells[y][x] != CELL_EMPTY;
        outcome.rows += full ? 1 : 0;
    }
    int previous = -1;
    for (int x = 0; x < WELL_WIDTH; x++) {
        // An empty column keeps top = BOARD_SIZE, which makes its height 0 and gives the hole loop
        // nothing to count. Full rows are not removed first, so they still add to the heights.
        int top = BOARD_SIZE;
        for (int y = BOARD_SIZE - 1; y >= 0; y--)
            if (cells[y][x] != CELL_EMPTY)
                top = y;
        for (int y = top + 1; y < BOARD_SIZE; y++)
            outcome.holes += cells[y][x] == CELL_EMPTY ? 1 : 0;
        int height = BOARD_SIZE - top;
        outcome.height += height;
        if (previous >= 0)
            outcome.bumps += std::abs(height - previous);
        previous = height;
    }
    return outcome;
}

} // namespace

Plan BestPlan(const GameScene& scene)
{
    Plan best;
    int bestValue = -1000000;
    for (int turns = 0; turns < 4; turns++) {
        for (int shift = -WELL_WIDTH; shift <= WELL_WIDTH; shift++) {
            // Each candidate moves and drops the global piece, so the scene has to be loaded
            // afresh. On return the globals hold the last candidate tried, not the best.
            LoadScene(scene);
            paused = 0;
            // Turns come before the shift, so the keys must be pressed in that order: beside a
            // wall the same turn might be refused.
            for (int t = 0; t < turns; t++)
                RotateClockwise();
            const int target = pieceX + shift;
            ShiftPiece(shift);
            if (pieceX != target)
                continue;   // a wall or a cell stops it short: another shift covers that place
            HardDrop();
            Outcome outcome = Judge();
            // On equal values the earlier candidate stays, which means fewer turns first and then
            // the leftmost shift.
            if (outcome.Value() > bestValue) {
                bestValue = outcome.Value();
                best = Plan{turns, shift, outcome.rows};
            }
        }
    }
    return best;
}

int SettledCells(const TrayPicture& picture)
{
    int n = 0;
    // i % PICTURE_SIZE is the pixel's column, so yellow in the panel to the right of the well is
    // not counted.
    for (int i = 0; i < PICTURE_PIXELS; i++)
        n += i % PICTURE_SIZE < WELL_WIDTH && picture.colour[i] == COLOUR_YELLOW ? 1 : 0;
    return n;
}

bool HasFlashingRows(const TrayPicture& picture)
{
    for (int i = 0; i < PICTURE_PIXELS; i++)
        if (i % PICTURE_SIZE < WELL_WIDTH && picture.colour[i] == COLOUR_RED)
            return true;
    return false;
}
