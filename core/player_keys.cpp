// The player's keys: pause, the close question, drop, turn and shift.
#include "core/player_keys.h"

#include "core/board.h"
#include "core/close_question.h"
#include "core/moves.h"
#include "core/shapes.h"

// Each step is a test of its own, not a chain of alternatives; the pause is read after
// the Pause and Esc steps.
bool PlayKey(int key)
{
    bool close = false;
    if (key == VKEY_PAUSE)
        TogglePause();
    if (key == VKEY_ESCAPE)
        close = AskToClose();
    if (!paused) {
        if (key == VKEY_DOWN || key == VKEY_SPACE || key == VKEY_NUMPAD5)
            HardDrop();
        if (key == VKEY_UP || key == VKEY_NUMPAD8)
            RotateClockwise();
        if (key == VKEY_NUMPAD4 || key == VKEY_LEFT)
            ShiftPiece(-1);
        if (key == VKEY_NUMPAD6 || key == VKEY_RIGHT)
            ShiftPiece(+1);
    }
    return close;
}
