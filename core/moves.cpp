// The player's turns, drop and pause. A move that does not fit is simply not taken.
#include "core/moves.h"

#include "core/board.h"
#include "core/shapes.h"

// At rotation 3 the test is of four quarter turns, the same placement as none.
void RotateClockwise()
{
    if (PieceFits(pieceX, pieceY, rotation + 1))
        rotation++;
    if (rotation > 3)
        rotation = 0;
}

void RotateCounterClockwise()
{
    int turned = rotation == 0 ? 3 : rotation - 1;
    if (PieceFits(pieceX, pieceY, turned))
        rotation = turned;
}

// The piece only comes to rest; the next fall step settles it.
void HardDrop()
{
    while (PieceFits(pieceX, pieceY + 1, rotation))
        pieceY++;
}

void TogglePause()
{
    paused = paused == 0 ? 1 : 0;
    if (paused == 0)
        pausedAway = false;
}

void PauseGame()
{
    if (paused == 0)
        TogglePause();
    pausedAway = true;
}
