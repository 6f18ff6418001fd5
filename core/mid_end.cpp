// The mid-end: start-up of the game, keys, pointer, the icon's clicks, wheel and menu, the
// player's absence and the close question, the same for every front end.
#include "core/mid_end.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "core/app_globals.h"
#include "core/board.h"
#include "core/close_question.h"
#include "core/fall_step.h"
#include "core/follow_throttle.h"
#include "core/moves.h"
#include "core/player_keys.h"
#include "core/shapes.h"

namespace {

constexpr int TRACE_SIZE = 200;

std::string GroupedDigits(int32_t number)
{
    const std::string digits = std::to_string(number);
    std::string grouped;
    const size_t first = digits[0] == '-' ? 1 : 0;
    for (size_t i = 0; i < digits.size(); i++) {
        if (i > first && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

}   // namespace

// NewGame draws from the generator and uses the shape table, so it comes last.
void StartFirstGame()
{
    InitShapes();
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    NewGame();
}

void JoinSealSuffix(char* block, const char* first, const char* second, const char* third)
{
    if (block == nullptr)
        return;
    std::snprintf(block, SEAL_SUFFIX_SIZE, "%s%s%s", first, second, third);
    sealSuffix = block;
}

// The close is the front end's and takes effect once this event has been handled, so the
// refresh still runs.
void GameKey(WindowHandle window, int key)
{
    if (PlayKey(key))
        CloseGame(window);
    RefreshTrayIcon(window);
}

void PointerEvent(WindowHandle window, PointerButton button, uint32_t now)
{
    if (!paused) {
        if (button == PointerButton::Left)
            RotateClockwise();
        if (button == PointerButton::Right)
            RotateCounterClockwise();
    }
    if (FollowDue(now, lastFollowTick)) {
        FollowPointer();
        RefreshTrayIcon(window);
        lastFollowTick = now;
    }
}

uint32_t PointerRestMs(uint32_t now)
{
    return FollowWaitMs(now, lastFollowTick);
}

void TrayClick()
{
    char text[TRACE_SIZE];
    std::snprintf(text, sizeof text, "Your score is: %d\n", static_cast<int>(score));
    TraceText(text);
    TogglePause();
}

void IconScroll(WindowHandle window, int columns)
{
    if (!paused)
        ShiftPiece(columns);
    RefreshTrayIcon(window);
}

void IconTurn(WindowHandle window)
{
    if (!paused)
        RotateClockwise();
    RefreshTrayIcon(window);
}

void MenuPause()
{
    TogglePause();
}

std::string GameSummary()
{
    const std::string points = GroupedDigits(score);
    return paused != 0 ? "Paused \u2014 score " + points : "Score " + points;
}

void PauseWhileAway(WindowHandle window)
{
    PauseGame();
    RefreshTrayIcon(window);
}

void ConfirmClose(WindowHandle window)
{
    if (AskToClose())
        CloseGame(window);
}
