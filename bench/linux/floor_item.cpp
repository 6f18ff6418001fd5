// The floor for a changing tray icon: the least a status notifier item can be. It registers
// with the panel's watcher, offers one 16 px pixmap and changes it, with a NewIcon, for each
// byte read from a pipe, so that the benchmark can play it as often as the game changed its
// picture (a byte per change: signals would merge when two come close together).
//
//   linux_bench_floor_item FD     runs until killed or FD ends; DBUS_SESSION_BUS_ADDRESS
//                                 names the bus
#include <gio/gio.h>
#include <glib-unix.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Plays a tray icon on the session bus whose picture changes on demand. main makes both pictures,
// exports the object, takes a bus name, registers with the watcher and then hands control to the
// main loop. There OnChanges turns each byte read into a flip of the shared index and a signal,
// and OnProperty answers a later read with the picture that index names. The callbacks run on that
// one loop's thread, so the shared state needs no lock.
constexpr int SIZE = 16;
constexpr char PATH[] = "/StatusNotifierItem";
constexpr char INTERFACE[] = "org.kde.StatusNotifierItem";

constexpr char XML[] =
    "<node><interface name='org.kde.StatusNotifierItem'>"
    " <property name='Category' type='s' access='read'/>"
    " <property name='Id' type='s' access='read'/>"
    " <property name='Title' type='s' access='read'/>"
    " <property name='Status' type='s' access='read'/>"
    " <property name='IconName' type='s' access='read'/>"
    " <property name='IconPixmap' type='a(iiay)' access='read'/>"
    " <property name='ItemIsMenu' type='b' access='read'/>"
    " <method name='Activate'><arg type='i' direction='in'/><arg type='i' direction='in'/></method>"
    " <signal name='NewIcon'/>"
    "</interface></node>";

GDBusConnection* bus = nullptr;
// Two pictures, each made once: a white square that moves one pixel at each change.
GVariant* pictures[2] = {};
// Index into pictures, 0 or 1; OnChanges flips it and OnProperty reads it.
int shown = 0;

GVariant* Picture(int offset)
{
    // Four bytes per pixel, 1024 in all. Zero everywhere leaves the background fully transparent.
    std::vector<guint8> argb(SIZE * SIZE * 4, 0);
    // Offset 0 fills columns 4 to 7, offset 1 columns 5 to 8, in rows 4 to 7. The first byte set
    // for offset 0 is (4 * 16 + 4) * 4 = 272. An offset above 8 would run past the row's end.
    for (int y = 4; y < 8; y++)
        for (int x = 4 + offset; x < 8 + offset; x++)
            for (int i = 0; i < 4; i++)
                argb[static_cast<size_t>((y * SIZE + x) * 4 + i)] = 255;
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
    // The @ay takes a ready-made array, which holds its own copy of the bytes, so argb may go when
    // the function returns.
    g_variant_builder_add(
        &builder, "(ii@ay)", SIZE, SIZE,
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, argb.data(), argb.size(), 1));
    // Sinking the floating reference gives the caller one of its own, which keeps the picture for
    // the whole run.
    return g_variant_ref_sink(g_variant_builder_end(&builder));
}

GVariant* OnProperty(GDBusConnection*, const char*, const char*, const char*, const char* name,
                     GError** error, gpointer)
{
    const std::string property(name);
    // GDBus releases the value it is given, so the kept picture goes out with an extra reference;
    // without it the first read would use up the only one. The other branches make a new value
    // each time.
    if (property == "IconPixmap")
        return g_variant_ref(pictures[shown]);
    if (property == "Category")
        return g_variant_new_string("ApplicationStatus");
    if (property == "Id" || property == "Title")
        return g_variant_new_string("floor");
    if (property == "Status")
        return g_variant_new_string("Active");
    if (property == "IconName")
        return g_variant_new_string("");
    if (property == "ItemIsMenu")
        return g_variant_new_boolean(FALSE);
    // A null result must come with an error set. Each property declared in XML has a branch above,
    // so one added there needs one here too.
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No property %s", name);
    return nullptr;
}

void OnMethod(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant*,
              GDBusMethodInvocation* invocation, gpointer)
{
    // Null sends an empty reply, which fits Activate as it declares no output, and the call uses
    // up the invocation.
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

gboolean OnChanges(int fd, GIOCondition, gpointer loop)
{
    // Bytes beyond 64 stay in the pipe and wake the loop again: 70 waiting bytes are taken as 64
    // and then 6.
    char changes[64];
    const ssize_t count = read(fd, changes, sizeof changes);
    // Zero is the pipe's end and a negative count a failed read; both end the program, and the
    // watch is removed with them.
    if (count <= 0) {
        g_main_loop_quit(static_cast<GMainLoop*>(loop));
        return G_SOURCE_REMOVE;
    }
    // Three bytes starting from 0 show 1, 0, 1 and send three signals. No property read is
    // answered in between, so a panel that asks afterwards gets the last picture.
    for (ssize_t i = 0; i < count; i++) {
        shown = 1 - shown;
        g_dbus_connection_emit_signal(bus, nullptr, PATH, INTERFACE, "NewIcon", nullptr, nullptr);
    }
    return G_SOURCE_CONTINUE;
}

// Called from the main loop and not inside the signal handler itself, so it may use GLib calls
// freely.
gboolean OnTerm(gpointer loop)
{
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
}

}   // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: linux_bench_floor_item FD\n");
        return 2;
    }
    const int changes = std::atoi(argv[1]);
    GError* error = nullptr;
    bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) {
        std::fprintf(stderr, "linux_bench_floor_item: %s\n", error->message);
        return 1;
    }
    // Made before the object is exported, since OnProperty hands them out without a null check.
    pictures[0] = Picture(0);
    pictures[1] = Picture(1);
    // The process id keeps items that run side by side apart: process 4321 asks for
    // org.kde.StatusNotifierItem-4321-1.
    const std::string name = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1";
    GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(XML, nullptr);
    // No setter is needed because XML declares every property read-only.
    const GDBusInterfaceVTable table = {OnMethod, OnProperty, nullptr, {}};
    if (g_dbus_connection_register_object(bus, PATH, info->interfaces[0], &table, nullptr, nullptr,
                                          &error) == 0) {
        std::fprintf(stderr, "linux_bench_floor_item: %s\n", error->message);
        return 1;
    }
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", name.c_str(), 4u), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
        nullptr);
    if (reply != nullptr)
        g_variant_unref(reply);
    // Comes after the export and the name request, so that a watcher that looks the item up finds
    // both. It waits at most 5000 ms, and without a watcher there is nothing to measure.
    reply = g_dbus_connection_call_sync(
        bus, "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
        "org.kde.StatusNotifierWatcher", "RegisterStatusNotifierItem",
        g_variant_new("(s)", name.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    if (reply == nullptr) {
        std::fprintf(stderr, "linux_bench_floor_item: no watcher took the item: %s\n",
                     error->message);
        return 1;
    }
    g_variant_unref(reply);
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    // The hang-up condition wakes OnChanges when the writer closes the pipe; its read then returns
    // 0 and the loop ends.
    g_unix_fd_add(changes, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), OnChanges, loop);
    g_unix_signal_add(SIGTERM, OnTerm, loop);
    g_main_loop_run(loop);
    return 0;
}
