// The game's events on Linux: keys, pointer, the tray item's clicks, scrolls and menu,
// each handed to the mid-end, and the close of the game.
#include <glib.h>

#include "core/mid_end.h"
#include "core/platform.h"
#include "linux/linux_shell.h"

namespace {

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

void RunItemAction(const QueuedAction& queued)
{
    switch (queued.action) {
    case ItemAction::Activate: TrayClick(); break;
    case ItemAction::ContextMenu: ConfirmClose(nullptr); break;
    case ItemAction::SecondaryActivate: IconTurn(nullptr); break;
    case ItemAction::Scroll: IconScroll(nullptr, queued.columns); break;
    case ItemAction::MenuPause: MenuPause(); break;
    case ItemAction::MenuClose: ConfirmClose(nullptr); break;
    }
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

}   // namespace

void OnGameKey(int key)
{
    GameKey(nullptr, key);
}

// X's buttons 1 and 3 are the left and right ones.
void OnPointerEvent(int button)
{
    const PointerButton pressed = button == 1   ? PointerButton::Left
                                  : button == 3 ? PointerButton::Right
                                                : PointerButton::None;
    PointerEvent(nullptr, pressed, TickCount());
}

unsigned PointerRestNowMs()
{
    return PointerRestMs(TickCount());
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

void CloseGame(WindowHandle)
{
    QuitGame();
}
