// The fall timer's step: falling, settling, row removal, scoring, speed and game over.
#include "core/fall_step.h"

#include <cstdint>
#include <cstdio>

#include "core/app_globals.h"
#include "core/board.h"
#include "core/shapes.h"

namespace {

constexpr int MAX_MARKED_ROWS = 4;
constexpr int ROW_BONUS[MAX_MARKED_ROWS + 1] = {0, 100, 400, 900, 2000};
constexpr int LEVEL_POINTS = 2000;
constexpr int MAX_LEVEL_SCORE = 20000;
constexpr int INTERVAL_STEP_MS = 50;

void SettlePiece()
{
    for (int i = 0; i < SHAPE_DOTS; i++) {
        Dot d = TurnDot(shape, i, rotation);
        SetCell(CELL_SETTLED, pieceX + d.x, pieceY + d.y);
    }
}

bool RowIsFull(int y)
{
    for (int x = 0; x < WELL_WIDTH; x++)
        if (CellAt(x, y) != CELL_SETTLED)
            return false;
    return true;
}

// Marks every full row red. More than four full rows cannot arise in play; any beyond
// the fourth are left unmarked.
void MarkFullRows()
{
    int marked = 0;
    for (int y = 0; y < BOARD_SIZE && marked < MAX_MARKED_ROWS; y++) {
        if (!RowIsFull(y))
            continue;
        for (int x = 0; x < WELL_WIDTH; x++)
            SetCell(CELL_FLASH, x, y);
        marked++;
    }
}

// Row 0 is never overwritten: a removed row pulls the rows above it down and row 0
// keeps its cells, so a flashing row 0 counts but stays.
int RemoveMarkedRows()
{
    int removed = 0;
    for (int y = 0; y < BOARD_SIZE; y++) {
        if (CellAt(0, y) != CELL_FLASH)
            continue;
        removed++;
        for (int yy = y; yy >= 1; yy--)
            for (int x = 0; x < WELL_WIDTH; x++)
                SetCell(CellAt(x, yy - 1), x, yy);
    }
    return removed;
}

int RowBonus(int rows)
{
    return rows >= 0 && rows <= MAX_MARKED_ROWS ? ROW_BONUS[rows] : 0;
}

// A score that has reached the largest value stays there instead of overflowing.
void AddPoints(int points)
{
    score = score > INT32_MAX - points ? INT32_MAX : score + points;
}

}   // namespace

int FallInterval(int points)
{
    int capped = points < MAX_LEVEL_SCORE ? points : MAX_LEVEL_SCORE;
    return START_INTERVAL_MS - INTERVAL_STEP_MS * (capped / LEVEL_POINTS);
}

// The refresh comes first, so the icon shows the state before this tick's move. The
// game-over test runs even while paused.
void GameTick(WindowHandle window)
{
    RefreshTrayIcon(window);
    if (!PieceFits(pieceX, pieceY, rotation))
        NewGame();
    if (paused)
        return;
    if (PieceFits(pieceX, pieceY + 1, rotation))
        pieceY++;
    else
        LandPiece(window);
}

// The two waits show the full rows flashing; both happen at every landing.
void LandPiece(WindowHandle window)
{
    SettlePiece();
    SpawnPiece();
    AddPoints(1);
    FollowPointer();
    MarkFullRows();
    RefreshTrayIcon(window);
    WaitMilliseconds(FLASH_WAIT_MS);
    int removed = RemoveMarkedRows();
    AddPoints(RowBonus(removed));
    RefreshTrayIcon(window);
    WaitMilliseconds(FLASH_WAIT_MS);
    if (removed >= 1)
        SetFallTimer(window, FallInterval(score));
}

// The spawned piece is not tested here; the next tick's game-over test decides.
void SpawnPiece()
{
    pieceY = 0;
    pieceX = 5;
    rotation = 0;
    shape = nextShape;
    nextShape = RandomNumber() % SHAPE_COUNT;
}

// The ended game's score is taken aside before the report: the report's box is modal
// and the new game may run under it, so its points must start from 0 and stay its own.
void NewGame()
{
    ResetBoard();
    SpawnPiece();
    FollowPointer();
    int endedScore = score;
    score = 0;
    ReportGameOver(endedScore);
}

void ReportGameOver(int endedScore)
{
    if (endedScore <= 0)
        return;
    char text[200];
    std::snprintf(text, sizeof text, "You lose - Your score was: %d", endedScore);
    TraceText(text);
    if (endedScore <= REPORT_THRESHOLD) {
        paused = 0;
        return;
    }
    paused = 1;
    ShowMessageBox(text, szTitle, BOX_SYSTEMMODAL);
    lastScore = endedScore;
    RecordResult(endedScore);
}
