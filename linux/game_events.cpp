// The game's events on Linux: keys, pointer, the tray item's clicks, scrolls and menu, and
// the close question. The steps are those of the Windows window procedure.
#include <glib.h>

#include <cstdio>

#include "core/board.h"
#include "core/close_question.h"
#include "core/follow_throttle.h"
#include "core/moves.h"
#include "core/player_keys.h"
#include "core/platform.h"
#include "core/shapes.h"
#include "linux/linux_shell.h"

namespace {

constexpr int TRACE_SIZE = 200;

struct QueuedAction {
    ItemAction action;
    int columns;
};

// The platform's millisecond counter, as GetTickCount: it wraps, and the throttle's
// unsigned difference copes with that.
uint32_t TickCount()
{
    return static_cast<uint32_t>(g_get_monotonic_time() / 1000);
}

void OnActivate()
{
    char text[TRACE_SIZE];
    std::snprintf(text, sizeof text, "Your score is: %d\n", static_cast<int>(score));
    TraceText(text);
    TogglePause();
}

// Moves as the arrow keys do: nothing while paused.
void OnScroll(int columns)
{
    if (!paused)
        ShiftPiece(columns);
}

void OnSecondaryActivate()
{
    if (!paused)
        RotateClockwise();
}

void RunItemAction(const QueuedAction& queued)
{
    switch (queued.action) {
    case ItemAction::Activate: OnActivate(); break;
    case ItemAction::ContextMenu: ConfirmClose(); break;
    case ItemAction::SecondaryActivate: OnSecondaryActivate(); break;
    case ItemAction::Scroll: OnScroll(queued.columns); break;
    case ItemAction::MenuPause: TogglePause(); break;
    case ItemAction::MenuClose: ConfirmClose(); break;
    }
    RefreshTrayIcon(nullptr);
}

gboolean OnQueuedAction(gpointer data)
{
    RunItemAction(*static_cast<QueuedAction*>(data));
    return G_SOURCE_REMOVE;
}

void FreeQueuedAction(gpointer data)
{
    delete static_cast<QueuedAction*>(data);
}

} // namespace

// Every key ends with a refresh, also while paused.
void OnGameKey(int key)
{
    if (PlayKey(key))
        QuitGame();
    RefreshTrayIcon(nullptr);
}

// Buttons turn the piece on every event; following the pointer and repainting the icon
// run at most once per 51 ms.
void OnPointerEvent(int button)
{
    if (!paused) {
        if (button == 1)
            RotateClockwise();
        if (button == 3)
            RotateCounterClockwise();
    }
    const uint32_t now = TickCount();
    if (FollowDue(now, lastFollowTick)) {
        FollowPointer();
        RefreshTrayIcon(nullptr);
        lastFollowTick = now;
    }
}

// One idle source per action, all at one priority, run in the order they were queued.
// Separate sources, so that an action that opens a box does not hold back those behind it.
void QueueItemAction(ItemAction action, int columns)
{
    GSource* idle = g_idle_source_new();
    g_source_set_priority(idle, G_PRIORITY_DEFAULT);
    g_source_set_callback(idle, OnQueuedAction, new QueuedAction{action, columns},
                          FreeQueuedAction);
    g_source_attach(idle, nullptr);
    g_source_unref(idle);
}

void ConfirmClose()
{
    if (AskToClose())
        QuitGame();
}
