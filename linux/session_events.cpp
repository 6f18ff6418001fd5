// Away from the desk on Linux: a locked screen or a machine going to sleep pauses the game.
//
// The screen savers speak on the session bus, logind on the system bus. A signal counts only
// when it comes from the unique name that owns the service's well-known name now: any client
// may emit a signal with any path and interface, so each watch subscribes afresh for every
// new owner, with that owner as the sender. Where a service or the system bus is missing,
// nothing is said: the game plays on as it would without them.
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/mid_end.h"
#include "linux/linux_shell.h"

namespace {

constexpr char LOGIND_NAME[] = "org.freedesktop.login1";
constexpr char LOGIND_PATH[] = "/org/freedesktop/login1";
constexpr char LOGIND_MANAGER[] = "org.freedesktop.login1.Manager";
constexpr char LOGIND_SESSION[] = "org.freedesktop.login1.Session";
constexpr char PROPERTIES_INTERFACE[] = "org.freedesktop.DBus.Properties";

// One well-known name and what is subscribed for its owner of the moment.
struct ServiceWatch {
    GDBusConnection* connection = nullptr;
    guint nameWatch = 0;
    std::string owner;
    std::vector<guint> subscriptions;
};

// Plasma and most others own org.freedesktop.ScreenSaver and emit on more than one path
// (/ScreenSaver and /org/freedesktop/ScreenSaver): any path of the owner's will do, and a
// second pause changes nothing. GNOME Shell owns org.gnome.ScreenSaver.
ServiceWatch freedesktopSaver;
ServiceWatch gnomeSaver;
ServiceWatch logind;
GDBusConnection* systemBus = nullptr;
bool watching = false;
// Counts logind's owners, so that a session look-up answered for an earlier owner is dropped.
guint logindEpoch = 0;
int sessionLookupStep = 0;

bool FlagIsTrue(GVariant* parameters)
{
    gboolean flag = FALSE;
    if (g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)")))
        g_variant_get(parameters, "(b)", &flag);
    return flag != FALSE;
}

// ActiveChanged(true): the saver, and with it the lock, has come up. PrepareForSleep(true):
// the machine is about to sleep. False in either is the player's return, which asks for
// nothing: the game stays paused until the player resumes it.
void OnAwayFlag(GDBusConnection*, const char*, const char*, const char*, const char*,
                GVariant* parameters, gpointer)
{
    if (FlagIsTrue(parameters))
        PauseWhileAway(nullptr);
}

void OnSessionLock(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant*,
                   gpointer)
{
    PauseWhileAway(nullptr);
}

// logind tells a lock also as the session's LockedHint turning true (a locker that sets the
// hint itself, without asking logind to lock).
void OnSessionProperties(GDBusConnection*, const char*, const char*, const char*, const char*,
                         GVariant* parameters, gpointer)
{
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)")))
        return;
    GVariant* changed = g_variant_get_child_value(parameters, 1);
    gboolean locked = FALSE;
    if (g_variant_lookup(changed, "LockedHint", "b", &locked) && locked)
        PauseWhileAway(nullptr);
    g_variant_unref(changed);
}

void Subscribe(ServiceWatch* watch, const char* path, const char* interface, const char* member,
               const char* arg0, GDBusSignalCallback callback)
{
    watch->subscriptions.push_back(g_dbus_connection_signal_subscribe(
        watch->connection, watch->owner.c_str(), interface, member, path, arg0,
        G_DBUS_SIGNAL_FLAGS_NONE, callback, nullptr, nullptr));
}

void Unsubscribe(ServiceWatch* watch)
{
    for (guint subscription : watch->subscriptions)
        g_dbus_connection_signal_unsubscribe(watch->connection, subscription);
    watch->subscriptions.clear();
    watch->owner.clear();
}

// Each saver's interface is named as its service.
void OnSaverAppeared(GDBusConnection*, const char* name, const char* owner, gpointer data)
{
    ServiceWatch* watch = static_cast<ServiceWatch*>(data);
    Unsubscribe(watch);
    watch->owner = owner;
    Subscribe(watch, nullptr, name, "ActiveChanged", nullptr, OnAwayFlag);
}

void OnServiceVanished(GDBusConnection*, const char*, gpointer data)
{
    Unsubscribe(static_cast<ServiceWatch*>(data));
}

void WatchService(ServiceWatch* watch, GDBusConnection* connection, const char* name,
                  GBusNameAppearedCallback appeared, GBusNameVanishedCallback vanished)
{
    watch->connection = connection;
    watch->nameWatch = g_bus_watch_name_on_connection(
        connection, name, G_BUS_NAME_WATCHER_FLAGS_NONE, appeared, vanished, watch, nullptr);
}

void StopWatch(ServiceWatch* watch)
{
    if (watch->nameWatch != 0)
        g_bus_unwatch_name(watch->nameWatch);
    watch->nameWatch = 0;
    if (watch->connection != nullptr)
        Unsubscribe(watch);
    watch->connection = nullptr;
}

void OnSessionFound(GObject* source, GAsyncResult* result, gpointer epoch);

// The game's own session, as logind finds it: the one its process belongs to; for a game
// started outside any session (a user service, say), the session the desktop names in
// XDG_SESSION_ID, and last logind's "auto", the caller's user's display session. Without a
// session only the sleep is heard.
void LookUpSession()
{
    const char* method = "GetSession";
    GVariant* arguments = nullptr;
    if (sessionLookupStep == 0) {
        method = "GetSessionByPID";
        arguments = g_variant_new("(u)", static_cast<guint32>(getpid()));
    } else if (sessionLookupStep == 1) {
        const char* id = std::getenv("XDG_SESSION_ID");
        if (id == nullptr || id[0] == '\0') {
            sessionLookupStep++;
            LookUpSession();
            return;
        }
        arguments = g_variant_new("(s)", id);
    } else if (sessionLookupStep == 2) {
        arguments = g_variant_new("(s)", "auto");
    } else {
        return;
    }
    g_dbus_connection_call(logind.connection, logind.owner.c_str(), LOGIND_PATH, LOGIND_MANAGER,
                           method, arguments, G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, -1,
                           nullptr, OnSessionFound, GUINT_TO_POINTER(logindEpoch));
}

void OnSessionFound(GObject* source, GAsyncResult* result, gpointer epoch)
{
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (reply == nullptr) {
        g_error_free(error);
        if (GPOINTER_TO_UINT(epoch) == logindEpoch && !logind.owner.empty()) {
            sessionLookupStep++;
            LookUpSession();
        }
        return;
    }
    if (GPOINTER_TO_UINT(epoch) == logindEpoch && !logind.owner.empty()) {
        const char* path = nullptr;
        g_variant_get(reply, "(&o)", &path);
        Subscribe(&logind, path, LOGIND_SESSION, "Lock", nullptr, OnSessionLock);
        Subscribe(&logind, path, PROPERTIES_INTERFACE, "PropertiesChanged", LOGIND_SESSION,
                  OnSessionProperties);
    }
    g_variant_unref(reply);
}

void OnLogindAppeared(GDBusConnection*, const char*, const char* owner, gpointer)
{
    Unsubscribe(&logind);
    logind.owner = owner;
    logindEpoch++;
    Subscribe(&logind, LOGIND_PATH, LOGIND_MANAGER, "PrepareForSleep", nullptr, OnAwayFlag);
    sessionLookupStep = 0;
    LookUpSession();
}

void OnLogindVanished(GDBusConnection*, const char*, gpointer)
{
    logindEpoch++;
    Unsubscribe(&logind);
}

// The system bus may be missing altogether (a container, a minimal system): no word of it.
// A system bus that goes away later must not end the game, as GIO's shared connections do.
void OnSystemBus(GObject*, GAsyncResult* result, gpointer)
{
    GDBusConnection* connection = g_bus_get_finish(result, nullptr);
    if (connection == nullptr)
        return;
    if (!watching) {
        g_object_unref(connection);
        return;
    }
    g_dbus_connection_set_exit_on_close(connection, FALSE);
    systemBus = connection;
    WatchService(&logind, connection, LOGIND_NAME, OnLogindAppeared, OnLogindVanished);
}

}   // namespace

// The watches and subscriptions live on the main context, not on busContext: a landing's
// waits serve busContext alone, and a pause must not land between the steps of a fall.
void StartSessionEvents(GDBusConnection* sessionBus)
{
    watching = true;
    WatchService(&freedesktopSaver, sessionBus, "org.freedesktop.ScreenSaver", OnSaverAppeared,
                 OnServiceVanished);
    WatchService(&gnomeSaver, sessionBus, "org.gnome.ScreenSaver", OnSaverAppeared,
                 OnServiceVanished);
    g_bus_get(G_BUS_TYPE_SYSTEM, nullptr, OnSystemBus, nullptr);
}

void StopSessionEvents()
{
    watching = false;
    StopWatch(&freedesktopSaver);
    StopWatch(&gnomeSaver);
    StopWatch(&logind);
    logindEpoch++;
    if (systemBus != nullptr)
        g_object_unref(systemBus);
    systemBus = nullptr;
}
