// Who holds the game's one-copy name when it cannot be taken: a copy of the game, or a
// stranger that has to be named.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "linux/linux_shell.h"

namespace {

constexpr char BUS_NAME[] = "org.freedesktop.DBus";
constexpr char BUS_PATH[] = "/org/freedesktop/DBus";
constexpr int CALL_TIMEOUT_MS = 5000;
// A copy that has just taken the name puts its item on the bus a moment later.
constexpr int ITEM_WAIT_MS = 2000;
constexpr int ITEM_RETRY_MS = 100;
constexpr char GAME_ITEM_ID[] = "quadrune";

// A reply of one value, or null; `type` is the reply's type.
GVariant* AskBus(GDBusConnection* connection, const char* method, GVariant* args, const char* type)
{
    return g_dbus_connection_call_sync(connection, BUS_NAME, BUS_PATH, BUS_NAME, method, args,
                                       G_VARIANT_TYPE(type), G_DBUS_CALL_FLAGS_NONE,
                                       CALL_TIMEOUT_MS, nullptr, nullptr);
}

std::string NameOwner(GDBusConnection* connection, const char* name)
{
    GVariant* reply = AskBus(connection, "GetNameOwner", g_variant_new("(s)", name), "(s)");
    if (reply == nullptr)
        return "";
    const char* owner = nullptr;
    g_variant_get(reply, "(&s)", &owner);
    std::string result(owner);
    g_variant_unref(reply);
    return result;
}

guint32 OwnerProcess(GDBusConnection* connection, const std::string& owner)
{
    GVariant* reply = AskBus(connection, "GetConnectionUnixProcessID",
                             g_variant_new("(s)", owner.c_str()), "(u)");
    if (reply == nullptr)
        return 0;
    guint32 pid = 0;
    g_variant_get(reply, "(u)", &pid);
    g_variant_unref(reply);
    return pid;
}

// The process's name, and its program file where that can be read.
std::string ProcessName(guint32 pid)
{
    const std::string proc = "/proc/" + std::to_string(pid);
    std::string name;
    std::ifstream comm(proc + "/comm");
    std::getline(comm, name);
    char exe[4096];
    const ssize_t length = readlink((proc + "/exe").c_str(), exe, sizeof exe - 1);
    if (length > 0)
        name += (name.empty() ? "" : ", ") + std::string(exe, static_cast<size_t>(length));
    return name.empty() ? "name unknown" : name;
}

// The holder's StatusNotifierItem Id: "quadrune" for a copy of the game.
std::string ItemId(GDBusConnection* connection, const std::string& owner, GError** error)
{
    GVariant* reply = g_dbus_connection_call_sync(
        connection, owner.c_str(), "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", "org.kde.StatusNotifierItem", "Id"), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NONE, CALL_TIMEOUT_MS, nullptr, error);
    if (reply == nullptr)
        return "";
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    std::string id = g_variant_is_of_type(value, G_VARIANT_TYPE_STRING)
                         ? g_variant_get_string(value, nullptr)
                         : "";
    g_variant_unref(value);
    g_variant_unref(reply);
    return id;
}

bool NotThereYet(const GError* error)
{
    return g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT) ||
           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_INTERFACE) ||
           g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD);
}

// A copy is told by asking the holder itself whether it is the game's item, not by its
// program file or process name: a copy installed elsewhere, or one whose file an upgrade
// has replaced, is still a copy, and any program can be called "quadrune". A program that
// does not answer as the game's item does not show the game either, so starting would be
// the right thing, but its name cannot be had.
bool HolderIsGame(GDBusConnection* connection, const std::string& owner)
{
    const gint64 end = g_get_monotonic_time() + ITEM_WAIT_MS * 1000;
    for (;;) {
        GError* error = nullptr;
        const std::string id = ItemId(connection, owner, &error);
        const bool retry = error != nullptr && NotThereYet(error);
        if (error != nullptr)
            g_error_free(error);
        if (!retry || g_get_monotonic_time() >= end)
            return id == GAME_ITEM_ID;
        g_usleep(ITEM_RETRY_MS * 1000);
    }
}

}   // namespace

int AnswerNameHeld(GDBusConnection* connection, const char* name)
{
    const std::string owner = NameOwner(connection, name);
    if (owner.empty()) {
        std::fprintf(stderr, "quadrune: cannot take the bus name %s\n", name);
        return 1;
    }
    if (HolderIsGame(connection, owner)) {
        std::fprintf(stderr, "quadrune: already running\n");
        return 0;
    }
    const guint32 pid = OwnerProcess(connection, owner);
    if (pid == 0)
        std::fprintf(stderr, "quadrune: the bus name %s is held by %s, which is not Quadrune\n",
                     name, owner.c_str());
    else
        std::fprintf(
            stderr, "quadrune: the bus name %s is held by process %u (%s), which is not Quadrune\n",
            name, pid, ProcessName(pid).c_str());
    return 1;
}
