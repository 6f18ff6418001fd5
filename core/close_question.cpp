// The close question: its text, its box and the pause it holds.
#include "core/close_question.h"

#include "core/board.h"
#include "core/platform.h"

namespace {

constexpr char CLOSE_QUESTION[] = "Are you sure you wish to close Quadrune?";
constexpr char CLOSE_CAPTION[] = "Confirm";
// No is the default: the question takes the keyboard from whatever program the player was
// typing into, and a Space or Enter meant for it must not end the game.
constexpr unsigned CLOSE_STYLE = BOX_SYSTEMMODAL | BOX_ICONWARNING | BOX_YESNO | BOX_DEFBUTTON2;

bool closeQuestionOpen = false;

}   // namespace

bool AskToClose()
{
    if (closeQuestionOpen)
        return false;
    closeQuestionOpen = true;
    bool yes = false;
    {
        const GameHeldForBox held;
        yes = ShowMessageBox(CLOSE_QUESTION, CLOSE_CAPTION, CLOSE_STYLE) == BOX_ANSWER_YES;
    }
    closeQuestionOpen = false;
    return yes;
}
