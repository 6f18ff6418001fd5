// Notices to the player: a line on standard error and, where the desktop has one, a
// notification that replaces the last start's instead of piling up beside it.
#include <cstdio>
#include <string>

#include "linux/linux_shell.h"
#include "linux/user_files.h"

namespace {

constexpr char NOTIFY_NAME[] = "org.freedesktop.Notifications";
constexpr char NOTIFY_PATH[] = "/org/freedesktop/Notifications";
constexpr gint32 NOTICE_EXPIRES_MS = 10000;

GDBusConnection* noticeConnection = nullptr;

// The record of the last notice's id; "" when there is none, or when what is at its name is
// not a record the game could have written.
std::string ReadNoticeRecord(const std::string& path)
{
    std::string record;
    ReadUserFile(path, NOTICE_RECORD_LIMIT, &record);
    return record;
}

void OnNoticeShown(GObject* source, GAsyncResult* result, gpointer data)
{
    std::string* server = static_cast<std::string*>(data);
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
    const std::string path = NoticeRecordPath(g_getenv("XDG_RUNTIME_DIR"));
    if (reply != nullptr) {
        guint32 id = 0;
        g_variant_get(reply, "(u)", &id);
        g_variant_unref(reply);
        const std::string record = NoticeRecordText(*server, id);
        if (!path.empty())
            g_file_set_contents(path.c_str(), record.c_str(), static_cast<gssize>(record.size()),
                                nullptr);
    }
    delete server;
}

// The notice goes to the server's unique name, so the id that comes back is that server's.
void OnNoticeServerFound(GObject* source, GAsyncResult* result, gpointer data)
{
    std::string* body = static_cast<std::string*>(data);
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
    if (reply == nullptr) {
        delete body;
        return;
    }
    const gchar* owner = nullptr;
    g_variant_get(reply, "(&s)", &owner);
    auto* server = new std::string(owner);
    g_variant_unref(reply);
    const guint32 replaces =
        RecordedNotice(ReadNoticeRecord(NoticeRecordPath(g_getenv("XDG_RUNTIME_DIR"))), *server);
    const char* const noActions[] = {nullptr};
    // Transient and expiring: kept out of the server's history, gone after ten seconds.
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&hints, "{sv}", "transient", g_variant_new_boolean(TRUE));
    g_dbus_connection_call(
        G_DBUS_CONNECTION(source), server->c_str(), NOTIFY_PATH, NOTIFY_NAME, "Notify",
        g_variant_new("(susss^asa{sv}i)", "Quadrune", replaces, "", "Quadrune", body->c_str(),
                      noActions, &hints, NOTICE_EXPIRES_MS),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, OnNoticeShown, server);
    delete body;
}

}   // namespace

void StartNotices(GDBusConnection* connection)
{
    noticeConnection = connection;
}

void StopNotices()
{
    noticeConnection = nullptr;
}

void TellUser(const char* text)
{
    std::fprintf(stderr, "quadrune: %s\n", text);
    if (noticeConnection == nullptr)
        return;
    auto* body = new std::string(text);
    if (!body->empty())
        (*body)[0] = static_cast<char>(g_ascii_toupper((*body)[0]));
    // Without a notification service the question fails and nothing is shown.
    g_dbus_connection_call(noticeConnection, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "GetNameOwner",
                           g_variant_new("(s)", NOTIFY_NAME), G_VARIANT_TYPE("(s)"),
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, OnNoticeServerFound, body);
}
