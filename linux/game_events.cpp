// The game's events on Linux: keys, pointer, the tray item's clicks, scrolls and menu,
// each handed to the mid-end, and the close of the game.
#include <glib.h>

#include <string>

#include "core/mid_end.h"
#include "core/platform.h"
#include "linux/linux_shell.h"

namespace {

struct QueuedAction {
    ItemAction action;
    int columns;
    std::string activationToken;
};

// The platform's millisecond counter, as GetTickCount: it wraps, and the throttle's
// unsigned difference copes with that.
uint32_t TickCount()
{
    return static_cast<uint32_t>(g_get_monotonic_time() / 1000);
}

// A token is good for one box: one this action does not open must not reach a later one
// (a game over, the question asked by Esc).
void RunItemAction(const QueuedAction& queued)
{
    OfferBoxActivationToken(queued.activationToken);
    switch (queued.action) {
    case ItemAction::Activate: TrayClick(); break;
    case ItemAction::ContextMenu: ConfirmClose(nullptr); break;
    case ItemAction::SecondaryActivate: IconTurn(nullptr); break;
    case ItemAction::Scroll: IconScroll(nullptr, queued.columns); break;
    case ItemAction::MenuPause: MenuPause(); break;
    case ItemAction::MenuClose: ConfirmClose(nullptr); break;
    }
    OfferBoxActivationToken("");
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

gboolean OnQueuedKey(gpointer key)
{
    OnGameKey(GPOINTER_TO_INT(key));
    return G_SOURCE_REMOVE;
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
void QueueItemAction(ItemAction action, int columns, const std::string& activationToken)
{
    GSource* idle = g_idle_source_new();
    g_source_set_priority(idle, G_PRIORITY_DEFAULT);
    g_source_set_callback(idle, OnQueuedAction, new QueuedAction{action, columns, activationToken},
                          FreeQueuedAction);
    g_source_attach(idle, nullptr);
    g_source_unref(idle);
}

// At the item actions' priority, so that keys and clicks from the bus keep their order.
void QueueGameKey(int virtualKey)
{
    GSource* idle = g_idle_source_new();
    g_source_set_priority(idle, G_PRIORITY_DEFAULT);
    g_source_set_callback(idle, OnQueuedKey, GINT_TO_POINTER(virtualKey), nullptr);
    g_source_attach(idle, nullptr);
    g_source_unref(idle);
}

void CloseGame(WindowHandle)
{
    QuitGame();
}
