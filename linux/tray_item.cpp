// The game's icon on Linux desktops: a StatusNotifierItem on the session bus, its picture
// and its registration with the panel's watcher.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "core/platform.h"
#include "linux/host_quirks.h"
#include "linux/icon_pixmaps.h"
#include "linux/linux_shell.h"
#include "linux/user_files.h"

namespace {

constexpr char ITEM_PATH[] = "/StatusNotifierItem";
constexpr char ITEM_INTERFACE[] = "org.kde.StatusNotifierItem";
constexpr char MENU_PATH[] = "/MenuBar";
constexpr char WATCHER_NAME[] = "org.kde.StatusNotifierWatcher";
constexpr char WATCHER_PATH[] = "/StatusNotifierWatcher";

constexpr char NO_TRAY_NOTICE[] =
    "this desktop shows no tray icons (nothing owns org.kde.StatusNotifierWatcher "
    "on the session bus, and no X11 system tray owns _NET_SYSTEM_TRAY_S0). On GNOME, install "
    "and enable the AppIndicator extension (package gnome-shell-extension-appindicator); "
    "elsewhere add a tray to the panel: a status notifier tray, or an X11 system tray such "
    "as i3bar's, polybar's tray module, tint2's or trayer. Quadrune waits and appears as soon "
    "as a tray is there.";

constexpr char ITEM_XML[] =
    "<node>"
    " <interface name='org.kde.StatusNotifierItem'>"
    "  <property name='Category' type='s' access='read'/>"
    "  <property name='Id' type='s' access='read'/>"
    "  <property name='Title' type='s' access='read'/>"
    "  <property name='Status' type='s' access='read'/>"
    "  <property name='WindowId' type='i' access='read'/>"
    "  <property name='IconThemePath' type='s' access='read'/>"
    "  <property name='IconName' type='s' access='read'/>"
    "  <property name='IconPixmap' type='a(iiay)' access='read'/>"
    "  <property name='OverlayIconName' type='s' access='read'/>"
    "  <property name='OverlayIconPixmap' type='a(iiay)' access='read'/>"
    "  <property name='AttentionIconName' type='s' access='read'/>"
    "  <property name='AttentionIconPixmap' type='a(iiay)' access='read'/>"
    "  <property name='AttentionMovieName' type='s' access='read'/>"
    "  <property name='ToolTip' type='(sa(iiay)ss)' access='read'/>"
    "  <property name='IconAccessibleDesc' type='s' access='read'/>"
    "  <property name='ItemIsMenu' type='b' access='read'/>"
    "  <property name='Menu' type='o' access='read'/>"
    "  <method name='ContextMenu'><arg name='x' type='i' direction='in'/>"
    "   <arg name='y' type='i' direction='in'/></method>"
    "  <method name='Activate'><arg name='x' type='i' direction='in'/>"
    "   <arg name='y' type='i' direction='in'/></method>"
    "  <method name='SecondaryActivate'><arg name='x' type='i' direction='in'/>"
    "   <arg name='y' type='i' direction='in'/></method>"
    "  <method name='Scroll'><arg name='delta' type='i' direction='in'/>"
    "   <arg name='orientation' type='s' direction='in'/></method>"
    "  <method name='ProvideXdgActivationToken'>"
    "   <arg name='token' type='s' direction='in'/></method>"
    "  <signal name='NewTitle'/>"
    "  <signal name='NewIcon'/>"
    "  <signal name='NewAttentionIcon'/>"
    "  <signal name='NewOverlayIcon'/>"
    "  <signal name='NewToolTip'/>"
    "  <signal name='NewStatus'><arg name='status' type='s'/></signal>"
    " </interface>"
    "</node>";

GDBusConnection* itemConnection = nullptr;
GDBusNodeInfo* itemInfo = nullptr;
guint itemRegistration = 0;
guint watcherWatch = 0;
std::string itemName;
bool watcherSeen = false;
bool watcherPresent = false;
bool noTrayTold = false;
// GNOME's AppIndicator extension loses a NewIcon that comes while it still takes the last
// picture, so a pause could stay unseen until the next change. A picture that no host has
// fetched a while after its NewIcon is announced again, with a doubling wait, a few times.
constexpr guint RETELL_FIRST_MS = 250;
constexpr int RETELLS = 3;
bool shownFetched = true;
int retellsLeft = 0;
guint retellWaitMs = 0;
guint retellTimer = 0;
// A watcher that keeps coming and going fails registration after registration: the first
// failure is told, then at most one line a minute with the count in between.
constexpr gint64 FAILURE_LINE_EVERY_US = 60 * G_USEC_PER_SEC;
gint64 lastFailureLineUs = 0;
int untoldFailures = 0;
// What hosts get for IconPixmap: made at the first fetch after a change of picture, for the
// sizes that host is offered, and kept until the next change, so that a second fetch or a
// second host with the same sizes costs a reference. Keyed by the offered sizes, bit i for
// ICON_SIZES[i].
std::map<unsigned, GVariant*> shownIcons;
// The game in one line, as the tooltip and screen readers have it now.
std::string shownSummary;
// The activation token a host gave for the click it is about to send, until an action takes it.
std::string heldActivationToken;
// The programs of the latest callers, the latest first.
struct KnownCaller {
    std::string name;
    std::string program;
};
constexpr size_t KNOWN_CALLERS = 8;
std::vector<KnownCaller> knownCallers;
// The programs of unknown hosts whose wheel was told of.
std::vector<std::string> toldUnknownHosts;
// A process's name in /proc/<pid>/comm: the kernel keeps 15 bytes of it and a line feed.
constexpr size_t COMM_LIMIT = 64;

GVariant* PixmapsVariant(const std::vector<IconPixmap>& icons)
{
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
    for (const IconPixmap& icon : icons) {
        GVariant* bytes =
            g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, icon.argb.data(), icon.argb.size(), 1);
        g_variant_builder_add(&builder, "(ii@ay)", icon.size, icon.size, bytes);
    }
    return g_variant_builder_end(&builder);
}

void ForgetShownIcons()
{
    for (const auto& offer : shownIcons)
        g_variant_unref(offer.second);
    shownIcons.clear();
}

// The IconPixmap value for `program`: all sizes, or those the host draws (host_quirks).
// Made flat once, so each reply copies its bytes instead of packing the pixmaps again.
GVariant* PixmapsFor(const std::string& program)
{
    if (!IconPictureReady())
        return PixmapsVariant({});
    unsigned offer = 0;
    for (size_t i = 0; i < std::size(ICON_SIZES); i++)
        if (OffersPixmapTo(program.c_str(), ICON_SIZES[i]))
            offer |= 1u << i;
    auto known = shownIcons.find(offer);
    if (known == shownIcons.end()) {
        std::vector<IconPixmap> icons;
        for (size_t i = 0; i < std::size(ICON_SIZES); i++)
            if ((offer & (1u << i)) != 0)
                icons.push_back(ShownIconPixmap(ICON_SIZES[i]));
        GVariant* value = g_variant_ref_sink(PixmapsVariant(icons));
        g_variant_get_data(value);
        known = shownIcons.emplace(offer, value).first;
    }
    return g_variant_ref(known->second);
}

GVariant* ItemProperty(const char* name, const std::string& caller)
{
    const std::string property(name);
    if (property == "Category")
        return g_variant_new_string("ApplicationStatus");
    if (property == "Id")
        return g_variant_new_string("quadrune");
    if (property == "Title")
        return g_variant_new_string("Quadrune");
    if (property == "Status")
        return g_variant_new_string("Active");
    if (property == "WindowId")
        return g_variant_new_int32(0);
    if (property == "IconPixmap")
        return PixmapsFor(caller);
    if (property == "OverlayIconPixmap" || property == "AttentionIconPixmap")
        return PixmapsVariant({});
    if (property == "ToolTip")
        return g_variant_new("(s@a(iiay)ss)", "", PixmapsVariant({}), "Quadrune",
                             shownSummary.c_str());
    if (property == "IconAccessibleDesc")
        return g_variant_new_string(shownSummary.c_str());
    if (property == "ItemIsMenu")
        return g_variant_new_boolean(FALSE);
    if (property == "Menu")
        return g_variant_new_object_path(MENU_PATH);
    // IconName stays empty: some hosts look a name up in the icon theme before the pixmap.
    if (property == "IconThemePath" || property == "IconName" || property == "OverlayIconName" ||
        property == "AttentionIconName" || property == "AttentionMovieName")
        return g_variant_new_string("");
    return nullptr;
}

// The executable's file name of the process behind a bus name: the host that calls us.
// "" when the bus or /proc does not tell.
std::string LookUpProgram(GDBusConnection* connection, const char* sender)
{
    GVariant* reply = g_dbus_connection_call_sync(
        connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "GetConnectionUnixProcessID", g_variant_new("(s)", sender), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
    if (reply == nullptr)
        return "";
    guint32 pid = 0;
    g_variant_get(reply, "(u)", &pid);
    g_variant_unref(reply);
    const std::string proc = "/proc/" + std::to_string(pid);
    std::string program;
    gchar* exe = g_file_read_link((proc + "/exe").c_str(), nullptr);
    if (exe != nullptr) {
        gchar* base = g_path_get_basename(exe);
        program = base;
        g_free(base);
        g_free(exe);
    } else if (ReadUserFile(proc + "/comm", COMM_LIMIT, &program)) {
        program.erase(program.find_last_not_of(" \n") + 1);
    }
    return program;
}

// Asked once per caller while it keeps calling. A caller's unique name is never given again
// on the bus, and any client may call: so only the latest few callers are kept (hosts are
// a panel or two), and a look-up that failed is tried again at the next call.
std::string ProgramOf(GDBusConnection* connection, const char* sender)
{
    if (sender == nullptr)
        return "";
    for (auto known = knownCallers.begin(); known != knownCallers.end(); ++known)
        if (known->name == sender) {
            std::rotate(knownCallers.begin(), known, known + 1);
            return knownCallers.front().program;
        }
    const std::string program = LookUpProgram(connection, sender);
    if (program.empty())
        return program;
    knownCallers.insert(knownCallers.begin(), KnownCaller{sender, program});
    if (knownCallers.size() > KNOWN_CALLERS)
        knownCallers.pop_back();
    return program;
}

// Only the picture depends on who asks: the caller is looked up for it alone.
GVariant* OnGetItemProperty(GDBusConnection* connection, const char* sender, const char*,
                            const char*, const char* property, GError** error, gpointer)
{
    const bool picture = std::strcmp(property, "IconPixmap") == 0;
    shownFetched = shownFetched || picture;
    const std::string caller = picture ? ProgramOf(connection, sender) : "";
    GVariant* value = ItemProperty(property, caller);
    if (value == nullptr)
        g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No property %s", property);
    return value;
}

void OnItemMethod(GDBusConnection* connection, const char* sender, const char*, const char*,
                  const char* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                  gpointer)
{
    const std::string name(method);
    if (name == "ProvideXdgActivationToken") {
        const char* token = nullptr;
        g_variant_get(parameters, "(&s)", &token);
        heldActivationToken = token;
        g_dbus_method_invocation_return_value(invocation, nullptr);
        return;
    }
    // Every other call is the action the token was given for, whether it opens a box or not.
    const std::string token = TakeActivationToken();
    if (name == "Activate") {
        QueueItemAction(ItemAction::Activate, 0, token);
    } else if (name == "ContextMenu") {
        QueueItemAction(ItemAction::ContextMenu, 0, token);
    } else if (name == "SecondaryActivate") {
        QueueItemAction(ItemAction::SecondaryActivate, 0, token);
    } else if (name == "Scroll") {
        gint32 delta = 0;
        const char* orientation = nullptr;
        g_variant_get(parameters, "(i&s)", &delta, &orientation);
        const std::string program = ProgramOf(connection, sender);
        const std::string notice = UnknownHostNotice(program.c_str(), &toldUnknownHosts);
        if (!notice.empty())
            std::fprintf(stderr, "quadrune: %s\n", notice.c_str());
        const int columns = HostScrollColumns(program.c_str(), delta, orientation);
        if (columns != 0)
            QueueItemAction(ItemAction::Scroll, columns, token);
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

const GDBusInterfaceVTable itemVTable = {OnItemMethod, OnGetItemProperty, nullptr, {}};

void EmitItemSignal(const char* signal)
{
    if (itemConnection != nullptr)
        g_dbus_connection_emit_signal(itemConnection, nullptr, ITEM_PATH, ITEM_INTERFACE, signal,
                                      nullptr, nullptr);
}

void TellRegistrationFailure(const char* reason)
{
    const gint64 now = g_get_monotonic_time();
    if (lastFailureLineUs != 0 && now - lastFailureLineUs < FAILURE_LINE_EVERY_US) {
        untoldFailures++;
        return;
    }
    if (untoldFailures > 0)
        std::fprintf(stderr, "quadrune: the tray did not take the icon: %s (%d more times since)\n",
                     reason, untoldFailures);
    else
        std::fprintf(stderr, "quadrune: the tray did not take the icon: %s\n", reason);
    lastFailureLineUs = now;
    untoldFailures = 0;
}

void OnRegistered(GObject* source, GAsyncResult* result, gpointer)
{
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (reply != nullptr)
        g_variant_unref(reply);
    if (error != nullptr) {
        TellRegistrationFailure(error->message);
        g_error_free(error);
    }
}

// Also called when the watcher changes hands (a restarted panel): it forgets every item.
// The first call comes from the main loop, after the game has started: a host asks for
// the picture as soon as the item registers, so the picture is made before, not at the
// first fall step, and no host ever draws an empty slot.
void OnWatcherAppeared(GDBusConnection* connection, const char*, const char*, gpointer)
{
    watcherSeen = true;
    watcherPresent = true;
    WantXEmbedIcon(false);
    if (!IconPictureReady())
        RefreshTrayIcon(nullptr);
    g_dbus_connection_call(connection, WATCHER_NAME, WATCHER_PATH, WATCHER_NAME,
                           "RegisterStatusNotifierItem", g_variant_new("(s)", itemName.c_str()),
                           nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, OnRegistered, nullptr);
}

// Without a watcher the icon goes to the X11 system tray, if there is one. A desktop that
// has shown a tray has one: a panel that restarts is not worth a notice.
void OnWatcherVanished(GDBusConnection*, const char*, gpointer)
{
    watcherPresent = false;
    WantXEmbedIcon(true);
    if (watcherSeen || noTrayTold || XEmbedTrayPresent())
        return;
    noTrayTold = true;
    TellUser(NO_TRAY_NOTICE);
}

// The bus name is taken before the object is seen, so a watcher never meets an item whose
// name it cannot call.
bool TakeItemName(GDBusConnection* connection)
{
    itemName = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1";
    return TakeBusName(connection, itemName.c_str());
}

void StopRetelling()
{
    if (retellTimer != 0)
        g_source_remove(retellTimer);
    retellTimer = 0;
}

gboolean OnRetell(gpointer)
{
    retellTimer = 0;
    if (shownFetched || !watcherPresent || retellsLeft <= 0)
        return G_SOURCE_REMOVE;
    retellsLeft--;
    EmitItemSignal("NewIcon");
    retellWaitMs *= 2;
    retellTimer = g_timeout_add(retellWaitMs, OnRetell, nullptr);
    return G_SOURCE_REMOVE;
}

}   // namespace

bool StartTrayItem(GDBusConnection* connection)
{
    if (!TakeItemName(connection))
        return false;
    itemInfo = g_dbus_node_info_new_for_xml(ITEM_XML, nullptr);
    GError* error = nullptr;
    itemRegistration = g_dbus_connection_register_object(
        connection, ITEM_PATH, itemInfo->interfaces[0], &itemVTable, nullptr, nullptr, &error);
    if (itemRegistration == 0) {
        std::fprintf(stderr, "quadrune: cannot put the tray item on the bus: %s\n", error->message);
        g_error_free(error);
        return false;
    }
    itemConnection = connection;
    watcherWatch =
        g_bus_watch_name_on_connection(connection, WATCHER_NAME, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                       OnWatcherAppeared, OnWatcherVanished, nullptr, nullptr);
    return true;
}

// The name goes last: once it is released, the watcher drops the item from the panel.
void StopTrayItem()
{
    if (itemConnection == nullptr)
        return;
    g_bus_unwatch_name(watcherWatch);
    g_dbus_connection_unregister_object(itemConnection, itemRegistration);
    GVariant* reply = g_dbus_connection_call_sync(
        itemConnection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "ReleaseName", g_variant_new("(s)", itemName.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
        nullptr, nullptr);
    if (reply != nullptr)
        g_variant_unref(reply);
    g_dbus_connection_flush_sync(itemConnection, nullptr, nullptr);
    g_dbus_node_info_unref(itemInfo);
    StopRetelling();
    ForgetShownIcons();
    itemConnection = nullptr;
}

std::string TakeActivationToken()
{
    std::string token;
    token.swap(heldActivationToken);
    return token;
}

// Hosts fetch the picture after NewIcon.
void ShowItemIcon()
{
    ForgetShownIcons();
    EmitItemSignal("NewIcon");
    shownFetched = false;
    retellsLeft = RETELLS;
    retellWaitMs = RETELL_FIRST_MS;
    StopRetelling();
    retellTimer = g_timeout_add(retellWaitMs, OnRetell, nullptr);
}

// Hosts fetch the tooltip after NewToolTip, so it comes only with a new text.
void ShowItemSummary(const std::string& summary)
{
    if (summary == shownSummary)
        return;
    shownSummary = summary;
    EmitItemSignal("NewToolTip");
}
