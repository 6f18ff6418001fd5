// The bus's own main context, served inside the main loop and alone during a landing's waits.
#include <glib.h>

#include "linux/linux_shell.h"

GMainContext* busContext = nullptr;

namespace {

constexpr int MAX_BUS_FDS = 32;

// A source of the main loop that runs one iteration of busContext whenever that context
// has something to do: prepare, query, check and dispatch, as GLib lets an outer loop
// drive a context.
struct RelaySource {
    GSource base;
    GPollFD fds[MAX_BUS_FDS];
    int fdCount;
    int maxPriority;
};

void ForgetPolls(RelaySource* relay)
{
    for (int i = 0; i < relay->fdCount; i++)
        g_source_remove_poll(&relay->base, &relay->fds[i]);
    relay->fdCount = 0;
}

gboolean RelayPrepare(GSource* source, gint* timeout)
{
    RelaySource* relay = reinterpret_cast<RelaySource*>(source);
    ForgetPolls(relay);
    const gboolean ready = g_main_context_prepare(busContext, &relay->maxPriority);
    int count = g_main_context_query(busContext, relay->maxPriority, timeout, relay->fds,
                                     MAX_BUS_FDS);
    if (count > MAX_BUS_FDS)
        count = MAX_BUS_FDS;   // the bus context polls two or three descriptors
    relay->fdCount = count;
    for (int i = 0; i < count; i++)
        g_source_add_poll(source, &relay->fds[i]);
    // Never claim readiness here: GLib skips the check of a source that prepare found
    // ready, and busContext only dispatches what its own check has collected.
    if (ready)
        *timeout = 0;
    return FALSE;
}

gboolean RelayCheck(GSource* source)
{
    RelaySource* relay = reinterpret_cast<RelaySource*>(source);
    return g_main_context_check(busContext, relay->maxPriority, relay->fds, relay->fdCount);
}

gboolean RelayDispatch(GSource*, GSourceFunc, gpointer)
{
    g_main_context_dispatch(busContext);
    return G_SOURCE_CONTINUE;
}

GSourceFuncs relayFuncs = {RelayPrepare, RelayCheck, RelayDispatch, nullptr, nullptr, nullptr};

gboolean EndWait(gpointer done)
{
    *static_cast<bool*>(done) = true;
    return G_SOURCE_REMOVE;
}

} // namespace

// The main thread owns busContext for the program's life: only its owner may iterate it.
void AttachBusContext()
{
    busContext = g_main_context_new();
    g_main_context_acquire(busContext);
    GSource* relay = g_source_new(&relayFuncs, sizeof(RelaySource));
    reinterpret_cast<RelaySource*>(relay)->fdCount = 0;
    // Boxes run nested main loops from inside other sources; the bus must go on under them.
    g_source_set_can_recurse(relay, TRUE);
    g_source_attach(relay, nullptr);
    g_source_unref(relay);
}

void ServeBusOnly(int ms)
{
    bool done = false;
    GSource* timeout = g_timeout_source_new(static_cast<guint>(ms));
    g_source_set_callback(timeout, EndWait, &done, nullptr);
    g_source_attach(timeout, busContext);
    while (!done)
        g_main_context_iteration(busContext, TRUE);
    g_source_destroy(timeout);
    g_source_unref(timeout);
}
