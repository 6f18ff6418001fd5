// The board's access rules, the game-state globals and the hold a box puts on the pause.
#include "core/board.h"

int32_t Board[BOARD_CELLS];

int32_t pieceX = 5;
int32_t pieceY = 0;
int32_t rotation = 0;
int32_t shape = 0;
int32_t nextShape = 0;
int32_t score = 0;
int32_t paused = 0;
bool pausedAway = false;
int32_t lastScore = 0;
uint32_t lastFollowTick = 0;

// The column test comes first, so (-1, -1) is a wall, not row 0. Reading above the top as
// row 0 is what lets a spawned piece poke out of the well without a ceiling.
int32_t CellAt(int x, int y)
{
    if (x < 0 || x >= BOARD_SIZE)
        return -1;
    if (y >= BOARD_SIZE)
        return -1;
    if (y < 0)
        y = 0;
    return Board[x + BOARD_SIZE * y];
}

void SetCell(int32_t value, int x, int y)
{
    if (x < 0 || x >= BOARD_SIZE || y < 0 || y >= BOARD_SIZE)
        return;
    Board[x + BOARD_SIZE * y] = value;
}

void ResetBoard()
{
    for (int x = 0; x < WELL_WIDTH; x++)
        for (int y = 0; y < BOARD_SIZE; y++)
            SetCell(CELL_EMPTY, x, y);
    for (int x = WELL_WIDTH; x < BOARD_SIZE; x++)
        for (int y = 0; y < BOARD_SIZE; y++)
            SetCell(CELL_PANEL, x, y);
}

int32_t PauseAfterBox(int32_t pausedBefore)
{
    return pausedAway ? 1 : pausedBefore;
}

GameHeldForBox::GameHeldForBox() : pausedBefore(paused)
{
    paused = 1;
}

GameHeldForBox::~GameHeldForBox()
{
    paused = PauseAfterBox(pausedBefore);
}
