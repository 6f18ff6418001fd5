// Stages the tray icon for the screenshots: plays the real game until rows have been cleared,
// films some pieces played at a watchable pace, then holds a picture of the game in play still
// while a script captures the screen.
//
//   quadrune_tray_shot.exe <release-file> [max-pieces]
//
// While filming it prints each new picture of the icon as it was read from the screen:
// "frame <milliseconds since the first frame> <256 RRGGBB pixels, row by row>". It prints
// "ready" once the icon shows a falling piece over settled cells with the gauges, and keeps
// that picture until <release-file> exists (at most RELEASE_WAIT); then it closes the game.
// Exit code 0 when a picture was held and the game closed, 1 otherwise.
#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/board.h"
#include "core/shapes.h"
#include "windows/hook/hook_messages.h"
#include "tests/windows/e2e/driver.h"

namespace {

constexpr DWORD START_WAIT = 10000;
constexpr DWORD PIECE_WAIT = 6000;
constexpr DWORD HOLD_WAIT = 20000;
constexpr DWORD RELEASE_WAIT = 60000;
constexpr DWORD SETTLE_MS = 150;
constexpr DWORD POLL_MS = 20;
constexpr int DEFAULT_MAX_PIECES = 60;
// A piece still this high leaves time to plan and post its keys before it falls much further.
constexpr int FRESH_ROWS = 5;
// Two rows cleared light one step of the fine gauge; settled cells keep the well lively.
constexpr int WANTED_FINE_STEPS = 2;
constexpr int WANTED_SETTLED = 14;
constexpr int WANTED_STACK_ROW = 12;   // some settled cell at or above this row: a stack, not a floor
// The pointer over band 5: a new piece stays in column 5, where it spawns.
constexpr int POINTER_X = 560;
constexpr int POINTER_Y = 384;
// The film: at least this many pieces and one cleared row, at most the other many pieces;
// keys a little apart, then the piece falls a while in its column before it is dropped.
constexpr int FILM_MIN_PIECES = 6;
constexpr int FILM_MAX_PIECES = 16;
constexpr DWORD FILM_KEY_MS = 140;
constexpr DWORD FILM_FALL_MS = 900;

constexpr uint32_t BLACK = 0x000000;
constexpr uint32_t WHITE = 0xFFFFFF;
constexpr uint32_t YELLOW = 0xFFFF00;
constexpr uint32_t RED = 0xFF0000;
constexpr uint32_t GREEN = 0x00FF00;

// ---- reading the picture ----

struct Piece {
    int shapeIndex = -1;
    int x = 0;
    int y = 0;
};

std::vector<int> WhiteCells(const SlotPicture& picture)
{
    std::vector<int> cells;
    for (int y = 0; y < ICON_SIZE; y++)
        for (int x = 0; x < WELL_COLUMNS; x++)
            if (picture.At(x, y) == WHITE)
                cells.push_back(y * ICON_SIZE + x);
    return cells;
}

// The unturned shape whose dots are exactly the white cells; the moves this program posts
// only turn a piece after it has been recognised. All four dots must show: with one above
// the top edge, an S or a Z and an O can leave the same two cells in view.
Piece FindUnturnedPiece(const SlotPicture& picture)
{
    const std::vector<int> white = WhiteCells(picture);
    if (white.size() != SHAPE_DOTS)
        return {};
    for (int s = 0; s < SHAPE_COUNT; s++)
        for (int y = 0; y < BOARD_SIZE; y++)
            for (int x = 0; x < WELL_COLUMNS; x++) {
                std::vector<int> dots;
                for (int k = 0; k < SHAPE_DOTS; k++) {
                    Dot d = TurnDot(s, k, 0);
                    dots.push_back((y + d.y) * ICON_SIZE + x + d.x);
                }
                std::sort(dots.begin(), dots.end());
                if (dots == white)
                    return Piece{s, x, y};
            }
    return {};
}

int CountColour(const SlotPicture& picture, uint32_t colour, int fromX, int toX)
{
    int count = 0;
    for (int y = 0; y < ICON_SIZE; y++)
        for (int x = fromX; x < toX; x++)
            if (picture.At(x, y) == colour)
                count++;
    return count;
}

int FineSteps(const SlotPicture& picture)
{
    int steps = 0;
    for (int y = 5; y < ICON_SIZE; y++)
        if (picture.At(10, y) == GREEN)
            steps++;
    return steps;
}

int CoarseSteps(const SlotPicture& picture)
{
    int steps = 0;
    for (int y = 5; y < ICON_SIZE; y++)
        if (picture.At(13, y) == GREEN)
            steps++;
    return steps;
}

std::vector<int> SettledCells(const SlotPicture& picture)
{
    std::vector<int> cells;
    for (int i = 0; i < ICON_SIZE * ICON_SIZE; i++)
        if (i % ICON_SIZE < WELL_COLUMNS && picture.pixels[static_cast<size_t>(i)] == YELLOW)
            cells.push_back(i);
    return cells;
}

// ---- choosing a move, on the game's own board rules ----

void LoadBoard(const std::vector<int>& settled)
{
    ResetBoard();
    for (int cell : settled)
        SetCell(CELL_SETTLED, cell % ICON_SIZE, cell / ICON_SIZE);
}

// The usual four-feature rating of a stack: flat, low, without holes, rows cleared.
double RateBoard(int clearedRows)
{
    int heights[WELL_WIDTH] = {};
    int holes = 0;
    for (int x = 0; x < WELL_WIDTH; x++) {
        bool roofed = false;
        for (int y = 0; y < BOARD_SIZE; y++) {
            if (CellAt(x, y) == CELL_SETTLED) {
                if (!roofed)
                    heights[x] = BOARD_SIZE - y;
                roofed = true;
            } else if (roofed) {
                holes++;
            }
        }
    }
    int total = 0;
    int bumps = 0;
    for (int x = 0; x < WELL_WIDTH; x++) {
        total += heights[x];
        if (x > 0)
            bumps += std::abs(heights[x] - heights[x - 1]);
    }
    return -0.51 * total + 0.76 * clearedRows - 0.36 * holes - 0.18 * bumps;
}

int SettleAndClear()
{
    for (int k = 0; k < SHAPE_DOTS; k++) {
        Dot d = TurnDot(shape, k, rotation);
        SetCell(CELL_SETTLED, pieceX + d.x, pieceY + d.y);
    }
    int cleared = 0;
    for (int y = 0; y < BOARD_SIZE; y++) {
        bool full = true;
        for (int x = 0; x < WELL_WIDTH; x++)
            full = full && CellAt(x, y) == CELL_SETTLED;
        if (!full)
            continue;
        cleared++;
        for (int yy = y; yy > 0; yy--)
            for (int x = 0; x < WELL_WIDTH; x++)
                SetCell(CellAt(x, yy - 1), x, yy);
        for (int x = 0; x < WELL_WIDTH; x++)
            SetCell(CELL_EMPTY, x, 0);
    }
    return cleared;
}

struct Move {
    int turns = 0;
    int shift = 0;
    bool found = false;
};

// Tries every turn and column the keys can reach from where the piece stands: turns first,
// then one column per key press, then the drop, as the game applies the posted keys.
Move ChooseMove(const Piece& piece, const std::vector<int>& settled)
{
    Move best;
    double bestRating = -1e30;
    for (int turns = 0; turns < 4; turns++) {
        for (int target = -2; target < WELL_WIDTH + 2; target++) {
            LoadBoard(settled);
            shape = piece.shapeIndex;
            pieceX = piece.x;
            pieceY = piece.y;
            rotation = 0;
            bool turned = true;
            for (int t = 0; t < turns && turned; t++) {
                turned = PieceFits(pieceX, pieceY, rotation + 1) != 0;
                if (turned)
                    rotation++;
            }
            if (!turned)
                continue;
            while (pieceX != target) {
                int step = target > pieceX ? 1 : -1;
                if (!PieceFits(pieceX + step, pieceY, rotation))
                    break;
                pieceX += step;
            }
            if (pieceX != target)
                continue;
            while (PieceFits(pieceX, pieceY + 1, rotation))
                pieceY++;
            const double rating = RateBoard(SettleAndClear());
            if (rating > bestRating) {
                bestRating = rating;
                best = Move{turns, target - piece.x, true};
            }
        }
    }
    return best;
}

void PlayMove(GameProcess& game, const Move& move)
{
    for (int t = 0; t < move.turns; t++)
        game.Post(WM_HOOK_KEY, VK_UP);
    for (int s = 0; s < std::abs(move.shift); s++)
        game.Post(WM_HOOK_KEY, move.shift > 0 ? VK_RIGHT : VK_LEFT);
    game.Post(WM_HOOK_KEY, VK_SPACE);
}

// A new piece near the top of a well without flashing rows.
bool IsFreshPiece(const SlotPicture& picture, Piece* piece)
{
    if (!IsGamePicture(picture) || CountColour(picture, RED, 0, WELL_COLUMNS) > 0)
        return false;
    *piece = FindUnturnedPiece(picture);
    return piece->shapeIndex >= 0 && piece->y <= FRESH_ROWS;
}

// ---- holding the picture ----

// Every thread of the game stopped, so the icon stays as it is while the screen is taken.
std::vector<HANDLE> SuspendGame(DWORD processId)
{
    std::vector<HANDLE> threads;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return threads;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != processId)
            continue;
        HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID);
        if (thread == nullptr)
            continue;
        if (SuspendThread(thread) == static_cast<DWORD>(-1)) {
            CloseHandle(thread);
            continue;
        }
        threads.push_back(thread);
    }
    CloseHandle(snapshot);
    return threads;
}

void ResumeGame(std::vector<HANDLE>& threads)
{
    for (HANDLE thread : threads) {
        ResumeThread(thread);
        CloseHandle(thread);
    }
    threads.clear();
}

// The picture worth showing: a whole piece falling clear of the stack, settled cells and,
// when play got that far, the gauges lit.
bool IsShowPicture(const SlotPicture& picture, bool wantGauge)
{
    if (!IsGamePicture(picture) || CountColour(picture, RED, 0, WELL_COLUMNS) > 0)
        return false;
    const PieceCells piece = FindPiece(picture);
    return piece.count == SHAPE_DOTS && piece.top >= 2 && piece.bottom <= 9 &&
           CountColour(picture, YELLOW, 0, WELL_COLUMNS) >= WANTED_SETTLED / 2 &&
           (!wantGauge || FineSteps(picture) + CoarseSteps(picture) > 0);
}

// ---- filming ----

bool filming = false;
bool filmedClear = false;
uint32_t filmStart = 0;
SlotPicture lastFrame;

// Prints the picture as a frame when it is the game's and differs from the last one.
void Film(const SlotPicture& picture)
{
    if (!filming || !IsGamePicture(picture) || picture == lastFrame)
        return;
    if (lastFrame == SlotPicture{})
        filmStart = Now();
    lastFrame = picture;
    filmedClear = filmedClear || CountColour(picture, RED, 0, WELL_COLUMNS) > 0;
    std::printf("frame %lu ", static_cast<unsigned long>(Now() - filmStart));
    for (uint32_t pixel : picture.pixels)
        std::printf("%06lX", static_cast<unsigned long>(pixel));
    std::printf("\n");
}

// Passes the time reading the icon, filming each change.
void Watch(DWORD ms)
{
    const uint32_t start = Now();
    while (Now() - start < ms) {
        Film(ReadTraySlot());
        Pause(POLL_MS);
    }
}

// As PlayMove, slow enough to follow: each key shows, and the piece falls before the drop.
void PlayMoveSlowly(GameProcess& game, const Move& move)
{
    for (int t = 0; t < move.turns; t++) {
        game.Post(WM_HOOK_KEY, VK_UP);
        Watch(FILM_KEY_MS);
    }
    for (int s = 0; s < std::abs(move.shift); s++) {
        game.Post(WM_HOOK_KEY, move.shift > 0 ? VK_RIGHT : VK_LEFT);
        Watch(FILM_KEY_MS);
    }
    Watch(FILM_FALL_MS);
    game.Post(WM_HOOK_KEY, VK_SPACE);
}

bool FileExists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Enough play behind to show: the gauges moved, and settled cells make a stack.
bool IsLivelyEnough(const SlotPicture& picture)
{
    return FineSteps(picture) + 10 * CoarseSteps(picture) >= WANTED_FINE_STEPS &&
           static_cast<int>(SettledCells(picture).size()) >= WANTED_SETTLED &&
           SettledCellsAtOrAbove(picture, WANTED_STACK_ROW) > 0;
}

// Plays the fresh piece of `picture` and waits for the next one, which it leaves in `picture`.
// False when the piece was lost from sight or the next one did not come.
bool PlayOnePiece(GameProcess& game, SlotPicture* picture, bool slowly)
{
    Piece piece;
    auto fresh = [&](const SlotPicture& p) {
        Film(p);
        return IsFreshPiece(p, &piece);
    };
    if (!WaitForPicture(fresh, PIECE_WAIT, picture))
        return false;
    const std::vector<int> settled = SettledCells(*picture);
    const Move move = ChooseMove(piece, settled);
    if (!move.found)
        return false;
    if (slowly)
        PlayMoveSlowly(game, move);
    else
        PlayMove(game, move);
    // The landing changes the settled cells; then the next piece comes in at the top.
    return WaitForPicture(
        [&](const SlotPicture& p) {
            Film(p);
            return SettledCells(p) != settled && IsFreshPiece(p, &piece);
        },
        PIECE_WAIT, picture);
}

int Fail(GameProcess& game, const char* why)
{
    std::printf("tray-shot: %s\n", why);
    std::fflush(stdout);
    game.Stop();
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::printf("usage: quadrune_tray_shot.exe <release-file> [max-pieces]\n");
        return 2;
    }
    const std::string releaseFile = argv[1];
    const int maxPieces = argc >= 3 ? std::max(1, std::atoi(argv[2])) : DEFAULT_MAX_PIECES;
    InitShapes();

    MovePointerTo(POINTER_X, POINTER_Y);
    GameProcess game;
    if (!game.Start(GameProgram()) || game.WaitForWindow(START_WAIT) == nullptr)
        return Fail(game, "the game did not start");

    SlotPicture picture;
    Piece piece;
    if (!WaitForPicture([&](const SlotPicture& p) { return IsFreshPiece(p, &piece); }, START_WAIT,
                        &picture))
        return Fail(game, "no picture of the game in the tray");
    int pieces = 0;
    for (; pieces < maxPieces && !IsLivelyEnough(picture); pieces++) {
        if (!PlayOnePiece(game, &picture, false))
            return Fail(game, "lost track of the falling piece");
    }
    filming = true;
    int filmed = 0;
    for (; filmed < FILM_MAX_PIECES && (filmed < FILM_MIN_PIECES || !filmedClear); filmed++) {
        if (!PlayOnePiece(game, &picture, true))
            return Fail(game, "lost track of the falling piece while filming");
    }
    filming = false;
    std::fflush(stdout);
    const bool wantGauge = FineSteps(picture) + CoarseSteps(picture) > 0;
    std::printf("tray-shot: %d pieces played, %d filmed, fine gauge %d, coarse gauge %d\n", pieces,
                filmed, FineSteps(picture), CoarseSteps(picture));

    // Waits for a good moment, stops the game there and makes sure the tray drew it.
    std::vector<HANDLE> threads;
    const uint32_t start = Now();
    for (;;) {
        if (Now() - start > HOLD_WAIT)
            return Fail(game, "no picture worth showing came up");
        if (!WaitForPicture([&](const SlotPicture& p) { return IsShowPicture(p, wantGauge); },
                            HOLD_WAIT, &picture))
            continue;
        threads = SuspendGame(game.Id());
        Pause(SETTLE_MS);
        SlotPicture held = ReadTraySlot();
        if (!threads.empty() && IsShowPicture(held, wantGauge) && ReadTraySlot() == held) {
            picture = held;
            break;
        }
        ResumeGame(threads);
        Pause(POLL_MS);
    }
    std::printf("tray-shot: holding this picture%s", Describe(picture).c_str());
    std::printf("ready\n");
    std::fflush(stdout);

    const uint32_t held = Now();
    while (!FileExists(releaseFile) && Now() - held < RELEASE_WAIT)
        Pause(POLL_MS);
    const bool released = FileExists(releaseFile);
    ResumeGame(threads);
    game.Stop();
    DWORD exitCode = 1;
    const bool closed = game.WaitForExit(0, &exitCode) && exitCode == 0;
    if (!released)
        std::printf("tray-shot: nobody took the picture within %lu s\n",
                    static_cast<unsigned long>(RELEASE_WAIT / 1000));
    if (!closed)
        std::printf("tray-shot: the game did not close cleanly\n");
    return released && closed ? 0 : 1;
}
