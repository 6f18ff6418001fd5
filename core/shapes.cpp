// The shape table, turning about the anchor, the fit test and column stepping.
#include "core/shapes.h"

#include "core/board.h"
#include "core/platform.h"

Dot ShapeTable[SHAPE_COUNT][SHAPE_DOTS];

namespace {

constexpr Dot SHAPES[SHAPE_COUNT][SHAPE_DOTS] = {
    {{-1, 0}, {0, 0}, {1, 0}, {2, 0}},      // I
    {{-1, 0}, {0, 0}, {1, 0}, {1, -1}},     // L
    {{-1, 0}, {0, 0}, {1, 0}, {1, 1}},      // J
    {{0, 0}, {0, -1}, {0, 1}, {1, 0}},      // T
    {{-1, 0}, {0, 0}, {0, -1}, {1, -1}},    // S
    {{-1, -1}, {0, -1}, {0, 0}, {1, 0}},    // Z
    {{-1, -1}, {0, 0}, {0, -1}, {-1, 0}},   // O: anchored at its lower right cell
};

constexpr int STEP_TRIES = 20;
constexpr int POINTER_BANDS = 10;

// Moves the piece one column at a time toward `target`; the start placement is never
// tested, so a piece spawned onto blocks can still slide out of them.
void StepTowardColumn(int target)
{
    for (int i = 0; i < STEP_TRIES; i++) {
        if (target > pieceX && PieceFits(pieceX + 1, pieceY, rotation))
            pieceX++;
        if (target < pieceX && PieceFits(pieceX - 1, pieceY, rotation))
            pieceX--;
    }
}

}   // namespace

void InitShapes()
{
    for (int s = 0; s < SHAPE_COUNT; s++)
        for (int d = 0; d < SHAPE_DOTS; d++)
            ShapeTable[s][d] = SHAPES[s][d];
}

// Turns are about the anchor, not the shape's centre, and are applied one by one:
// 4 acts as 0 and 5 as 1 without being reduced first.
Dot TurnDot(int shapeIndex, int dotIndex, int turns)
{
    Dot dot = ShapeTable[shapeIndex][dotIndex];
    for (int t = 0; t < turns; t++)
        dot = Dot{-dot.y, dot.x};
    return dot;
}

int PieceFits(int x, int y, int turns)
{
    for (int i = 0; i < SHAPE_DOTS; i++) {
        Dot d = TurnDot(shape, i, turns);
        if (CellAt(x + d.x, y + d.y) != CELL_EMPTY)
            return 0;
    }
    return 1;
}

void ShiftPiece(int delta)
{
    StepTowardColumn(pieceX + delta);
}

// The monitor the pointer is on is cut into ten bands, one per well column; a pointer off
// every monitor still aims at the nearest wall. Without a usable width the piece stays
// put. The pointer is read first: the width is that of the monitor of this very reading.
void FollowPointer()
{
    const int x = PointerX();
    const int width = ScreenWidth();
    if (width <= 0)
        return;
    // 64-bit so that a far-off pointer cannot overflow; any target beyond a wall acts
    // like the wall itself.
    int64_t target = static_cast<int64_t>(x) * POINTER_BANDS / width;
    if (target < -1)
        target = -1;
    if (target > WELL_WIDTH)
        target = WELL_WIDTH;
    StepTowardColumn(static_cast<int>(target));
}
