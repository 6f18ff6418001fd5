// The bus's own main context, served inside the main loop and alone during a landing's
// waits; and the taking of well-known names.
#include <glib.h>

#include "linux/linux_shell.h"

GMainContext* busContext = nullptr;

namespace {

constexpr int MAX_BUS_FDS = 32;
constexpr guint32 NAME_DO_NOT_QUEUE = 4;
constexpr guint32 NAME_PRIMARY_OWNER = 1;
constexpr guint32 NAME_ALREADY_OWNER = 4;

// A source of the main loop that runs one iteration of busContext whenever that context
// has something to do: prepare, query, check and dispatch, as GLib lets an outer loop
// drive a context.
struct RelaySource {
    GSource base;
    GPollFD fds[MAX_BUS_FDS];
    int fdCount;
    int maxPriority;
};

bool SamePolls(const RelaySource* relay, const GPollFD* fds, int count)
{
    if (count != relay->fdCount)
        return false;
    for (int i = 0; i < count; i++)
        if (fds[i].fd != relay->fds[i].fd || fds[i].events != relay->fds[i].events)
            return false;
    return true;
}

// Every change to a source's polls wakes the main loop up, so the polls are only replaced
// when busContext's descriptors have changed; otherwise the loop would never sleep.
void UpdatePolls(RelaySource* relay, const GPollFD* fds, int count)
{
    if (SamePolls(relay, fds, count))
        return;
    for (int i = 0; i < relay->fdCount; i++)
        g_source_remove_poll(&relay->base, &relay->fds[i]);
    relay->fdCount = count;
    for (int i = 0; i < count; i++) {
        relay->fds[i] = fds[i];
        relay->fds[i].revents = 0;
        g_source_add_poll(&relay->base, &relay->fds[i]);
    }
}

gboolean RelayPrepare(GSource* source, gint* timeout)
{
    RelaySource* relay = reinterpret_cast<RelaySource*>(source);
    const gboolean ready = g_main_context_prepare(busContext, &relay->maxPriority);
    GPollFD fds[MAX_BUS_FDS];
    int count = g_main_context_query(busContext, relay->maxPriority, timeout, fds, MAX_BUS_FDS);
    if (count > MAX_BUS_FDS)
        count = MAX_BUS_FDS;   // the bus context polls two or three descriptors
    UpdatePolls(relay, fds, count);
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

}   // namespace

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

bool TakeBusName(GDBusConnection* connection, const char* name)
{
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", name, NAME_DO_NOT_QUEUE), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    if (reply == nullptr) {
        g_printerr("quadrune: the bus refused the name %s: %s\n", name, error->message);
        g_error_free(error);
        return false;
    }
    guint32 answer = 0;
    g_variant_get(reply, "(u)", &answer);
    g_variant_unref(reply);
    return answer == NAME_PRIMARY_OWNER || answer == NAME_ALREADY_OWNER;
}
