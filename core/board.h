// The 16x16 board of cell codes and the one game's state.
#pragma once

#include <cstdint>

constexpr int BOARD_SIZE = 16;   // columns and rows; one cell per icon pixel
constexpr int BOARD_CELLS = BOARD_SIZE * BOARD_SIZE;
constexpr int WELL_WIDTH = 10;   // columns 0-9 are the well, 10-15 the panel

constexpr int32_t CELL_EMPTY = 0;
constexpr int32_t CELL_PANEL = 1;
constexpr int32_t CELL_SETTLED = 3;
constexpr int32_t CELL_FLASH = 5;

// Cell (x, y) is element x + 16 * y.
extern int32_t Board[BOARD_CELLS];

extern int32_t pieceX;
extern int32_t pieceY;
extern int32_t rotation;
extern int32_t shape;
extern int32_t nextShape;
extern int32_t score;
extern int32_t paused;
extern bool pausedAway;   // paused by PauseGame, until the player resumes
extern int32_t lastScore;
extern uint32_t lastFollowTick;

// -1 outside the grid; above the top (y < 0) the cell of row 0 in that column.
int32_t CellAt(int x, int y);
// Writes outside the grid are dropped.
void SetCell(int32_t value, int x, int y);
// Empties the well and fills the panel.
void ResetBoard();
// The pause a box that held the game still goes back to when it closes: what it found,
// unless the game was paused for the player's absence meanwhile.
int32_t PauseAfterBox(int32_t pausedBefore);

// Holds the game still while a box is open: paused from construction until destruction,
// which gives back the pause it found (PauseAfterBox) whatever was toggled under the box.
// A box runs a modal loop that goes on handling input and the fall timer meanwhile.
class GameHeldForBox {
public:
    GameHeldForBox();
    ~GameHeldForBox();
    GameHeldForBox(const GameHeldForBox&) = delete;
    GameHeldForBox& operator=(const GameHeldForBox&) = delete;

private:
    int32_t pausedBefore;
};
