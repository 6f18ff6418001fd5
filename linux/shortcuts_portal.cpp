// Keys on a Wayland session: the desktop's global shortcuts, bound through the
// GlobalShortcuts portal, each heard as the key it stands for.
#include <cstdio>
#include <string>

#include "core/player_keys.h"
#include "linux/input_rules.h"
#include "linux/linux_shell.h"

namespace {

constexpr char PORTAL_NAME[] = "org.freedesktop.portal.Desktop";
constexpr char PORTAL_PATH[] = "/org/freedesktop/portal/desktop";
constexpr char SHORTCUTS_INTERFACE[] = "org.freedesktop.portal.GlobalShortcuts";
constexpr char REQUEST_INTERFACE[] = "org.freedesktop.portal.Request";
constexpr char SESSION_INTERFACE[] = "org.freedesktop.portal.Session";
constexpr char REGISTRY_INTERFACE[] = "org.freedesktop.host.portal.Registry";
constexpr guint32 RESPONSE_SUCCESS = 0;
constexpr guint32 RESPONSE_CANCELLED = 1;

// A bound shortcut is the desktop's to consume: no key another program needs. Every default
// holds Ctrl, Alt and Super at once, which GNOME and Plasma leave free by default (Ctrl+Alt
// and Super+Alt with an arrow switch workspaces on GNOME, Ctrl+Alt+Esc cycles its panels;
// Super+Alt with an arrow moves the focus on Plasma, Ctrl+Alt+Esc kills a window there).
struct GameShortcut {
    const char* id;
    const char* description;
    const char* trigger;   // as the freedesktop shortcuts format writes it
    const char* label;     // in the notice
    int virtualKey;
};

constexpr GameShortcut GAME_SHORTCUTS[] = {
    {"move-left", "Move the piece one column left", "CTRL+ALT+LOGO+Left", "left", VKEY_LEFT},
    {"move-right", "Move the piece one column right", "CTRL+ALT+LOGO+Right", "right", VKEY_RIGHT},
    {"turn-clockwise", "Turn the piece clockwise", "CTRL+ALT+LOGO+Up", "turn", VKEY_UP},
    {"drop", "Drop the piece", "CTRL+ALT+LOGO+Down", "drop", VKEY_DOWN},
    {"pause", "Pause or resume the game", "CTRL+ALT+LOGO+p", "pause", VKEY_PAUSE},
    {"ask-to-close", "Ask whether to close Quadrune", "CTRL+ALT+LOGO+Escape", "close", VKEY_ESCAPE},
};
constexpr size_t SHORTCUT_COUNT = sizeof GAME_SHORTCUTS / sizeof GAME_SHORTCUTS[0];

constexpr char ICON_STEERING[] =
    "Steer it through the icon: scroll to move, middle click to turn, left click to pause.";
constexpr char WHERE_TO_CHANGE[] =
    "GNOME's Settings → Apps → Quadrune → Global Shortcuts, or "
    "Plasma's System Settings → Keyboard → Shortcuts";

GDBusConnection* portalConnection = nullptr;
std::string appId;
guint portalWatch = 0;
std::string portalOwner;
// Bumped whenever the portal changes hands: a reply or a response for an older owner's
// session is dropped.
guint portalGeneration = 0;
guint activatedSubscription = 0;
std::string sessionHandle;
unsigned requestCount = 0;
bool noticeTold = false;

// The one request waited for: its Response comes from the portal's owner at its path.
using ResponseHandler = void (*)(guint32 response, GVariant* results);
struct PendingRequest {
    std::string path;
    guint subscription = 0;
    ResponseHandler handler = nullptr;
};
PendingRequest pending;

// The triggers the desktop holds for each shortcut, as it describes them.
struct Binding {
    bool bound = false;
    std::string trigger;
};
Binding bindings[SHORTCUT_COUNT];

// GLib does not make a context the thread's default while it dispatches it: each callback
// that goes on asking the portal makes busContext the default itself, so that the replies and
// signals it subscribes to stay there.
struct OnBusContext {
    OnBusContext() { g_main_context_push_thread_default(busContext); }
    ~OnBusContext() { g_main_context_pop_thread_default(busContext); }
    OnBusContext(const OnBusContext&) = delete;
    OnBusContext& operator=(const OnBusContext&) = delete;
};

void TellOnce(const std::string& text)
{
    if (noticeTold)
        return;
    noticeTold = true;
    TellUser(text.c_str());
}

void TellNoPortal()
{
    TellOnce(std::string("Wayland session: the game cannot hear keys and the mouse outside its "
                         "icon, and this desktop binds no global shortcuts for programs. ") +
             ICON_STEERING);
}

void TellNothingBound()
{
    TellOnce(std::string("Wayland session: no shortcuts are bound for the game, so it hears no "
                         "keys outside its icon. ") +
             ICON_STEERING +
             " For keys, start the game again and add its shortcuts when the desktop asks, or "
             "give them keys in " +
             WHERE_TO_CHANGE + ".");
}

void TellBound()
{
    std::string keys;
    for (size_t i = 0; i < SHORTCUT_COUNT; i++) {
        if (!bindings[i].bound)
            continue;
        if (!keys.empty())
            keys += "; ";
        keys += GAME_SHORTCUTS[i].label;
        keys += ": ";
        keys += bindings[i].trigger.empty() ? "no key set" : ReadableTrigger(bindings[i].trigger);
    }
    TellOnce("Wayland session: the desktop's shortcuts play the game from any window (" + keys +
             "). Change them in " + WHERE_TO_CHANGE +
             ". The icon steers it too: scroll to move, middle click to turn, left click to "
             "pause.");
}

bool AnyBound()
{
    for (const Binding& binding : bindings)
        if (binding.bound)
            return true;
    return false;
}

void TellWhatIsBound()
{
    if (AnyBound())
        TellBound();
    else
        TellNothingBound();
}

int ShortcutIndex(const char* id)
{
    for (size_t i = 0; i < SHORTCUT_COUNT; i++)
        if (g_strcmp0(GAME_SHORTCUTS[i].id, id) == 0)
            return static_cast<int>(i);
    return -1;
}

// The "shortcuts" of a response, a(sa{sv}): each of ours the desktop holds, with how it is
// triggered. Ids that are not the game's are left alone.
void TakeShortcuts(GVariant* results)
{
    GVariant* shortcuts = g_variant_lookup_value(results, "shortcuts", G_VARIANT_TYPE("a(sa{sv})"));
    if (shortcuts == nullptr)
        return;
    GVariantIter iter;
    g_variant_iter_init(&iter, shortcuts);
    const char* id = nullptr;
    GVariant* properties = nullptr;
    while (g_variant_iter_loop(&iter, "(&s@a{sv})", &id, &properties)) {
        const int index = ShortcutIndex(id);
        if (index < 0)
            continue;
        const char* trigger = nullptr;
        bindings[index].bound = true;
        if (g_variant_lookup(properties, "trigger_description", "&s", &trigger))
            bindings[index].trigger = trigger;
    }
    g_variant_unref(shortcuts);
}

// The portal's object paths end in the caller's unique name without its colon, dots made
// underscores, and a token of the caller's.
std::string CallerPathElement()
{
    std::string name = g_dbus_connection_get_unique_name(portalConnection);
    if (!name.empty() && name[0] == ':')
        name.erase(0, 1);
    for (char& c : name)
        if (c == '.')
            c = '_';
    return name;
}

std::string NextToken()
{
    return "quadrune" + std::to_string(++requestCount);
}

void DropPendingRequest()
{
    if (pending.subscription != 0)
        g_dbus_connection_signal_unsubscribe(portalConnection, pending.subscription);
    pending = PendingRequest{};
}

void OnResponse(GDBusConnection*, const char*, const char*, const char*, const char*,
                GVariant* parameters, gpointer generation)
{
    const OnBusContext onBus;
    if (GPOINTER_TO_UINT(generation) != portalGeneration ||
        !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ua{sv})")))
        return;
    const ResponseHandler handler = pending.handler;
    DropPendingRequest();
    guint32 response = 0;
    GVariant* results = nullptr;
    g_variant_get(parameters, "(u@a{sv})", &response, &results);
    if (handler != nullptr)
        handler(response, results);
    g_variant_unref(results);
}

void WaitForResponseAt(const std::string& path)
{
    if (pending.subscription != 0)
        g_dbus_connection_signal_unsubscribe(portalConnection, pending.subscription);
    pending.path = path;
    pending.subscription = g_dbus_connection_signal_subscribe(
        portalConnection, portalOwner.c_str(), REQUEST_INTERFACE, "Response", path.c_str(), nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, OnResponse, GUINT_TO_POINTER(portalGeneration), nullptr);
}

// A portal that refuses a step binds nothing more at this start; the icon still steers.
void OnRequestSent(GObject* source, GAsyncResult* result, gpointer generation)
{
    const OnBusContext onBus;
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (GPOINTER_TO_UINT(generation) != portalGeneration) {
        if (reply != nullptr)
            g_variant_unref(reply);
        g_clear_error(&error);
        return;
    }
    if (reply == nullptr) {
        std::fprintf(stderr, "quadrune: the shortcuts portal refused: %s\n", error->message);
        g_error_free(error);
        DropPendingRequest();
        TellWhatIsBound();
        return;
    }
    // Portals older than the predictable paths answer at a path of their own.
    const char* path = nullptr;
    g_variant_get(reply, "(&o)", &path);
    if (pending.path != path)
        WaitForResponseAt(path);
    g_variant_unref(reply);
}

// Asks the portal, the Response subscribed to before the call, so that it cannot come first.
// The call's arguments are `leading` and then `options`, which get the request's token.
void AskPortal(const char* method, GVariantBuilder* leading, GVariantBuilder* options,
               ResponseHandler handler)
{
    const std::string token = NextToken();
    g_variant_builder_add(options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    g_variant_builder_add_value(leading, g_variant_builder_end(options));
    WaitForResponseAt(std::string(PORTAL_PATH) + "/request/" + CallerPathElement() + "/" + token);
    pending.handler = handler;
    g_dbus_connection_call(portalConnection, portalOwner.c_str(), PORTAL_PATH, SHORTCUTS_INTERFACE,
                           method, g_variant_builder_end(leading), G_VARIANT_TYPE("(o)"),
                           G_DBUS_CALL_FLAGS_NONE, -1, nullptr, OnRequestSent,
                           GUINT_TO_POINTER(portalGeneration));
}

void OnShortcutsListed(guint32 response, GVariant* results)
{
    if (response == RESPONSE_SUCCESS)
        TakeShortcuts(results);
    TellWhatIsBound();
}

void ListShortcuts()
{
    GVariantBuilder leading, options;
    g_variant_builder_init(&leading, G_VARIANT_TYPE_TUPLE);
    g_variant_builder_add(&leading, "o", sessionHandle.c_str());
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    AskPortal("ListShortcuts", &leading, &options, OnShortcutsListed);
}

// What a bind's response holds differs: Plasma 6.3 sends the shortcuts bound, later Plasmas
// nothing after their dialog, GNOME 48 response 2 with the shortcuts after its Add. The
// desktop's list after the bind is what counts.
void OnShortcutsBound(guint32 response, GVariant* results)
{
    if (response == RESPONSE_CANCELLED) {
        TellWhatIsBound();
        return;
    }
    TakeShortcuts(results);
    ListShortcuts();
}

// Every start binds every shortcut: a desktop hands a session's keys to its compositor only
// when the session binds them (GNOME lists nothing before that, later Plasmas list the saved
// ones but deliver none), and asks the player only about shortcuts it does not hold yet, so
// its dialog comes once. A bind that names fewer would make Plasma forget the others.
void BindShortcuts()
{
    GVariantBuilder leading, shortcuts, options;
    g_variant_builder_init(&leading, G_VARIANT_TYPE_TUPLE);
    g_variant_builder_add(&leading, "o", sessionHandle.c_str());
    g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
    for (const GameShortcut& shortcut : GAME_SHORTCUTS) {
        GVariantBuilder properties;
        g_variant_builder_init(&properties, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&properties, "{sv}", "description",
                              g_variant_new_string(shortcut.description));
        g_variant_builder_add(&properties, "{sv}", "preferred_trigger",
                              g_variant_new_string(shortcut.trigger));
        g_variant_builder_add(&shortcuts, "(sa{sv})", shortcut.id, &properties);
    }
    g_variant_builder_add_value(&leading, g_variant_builder_end(&shortcuts));
    g_variant_builder_add(&leading, "s", "");
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    AskPortal("BindShortcuts", &leading, &options, OnShortcutsBound);
}

// The session handle came as a string from the first portals, as an object path later.
void OnSessionCreated(guint32 response, GVariant* results)
{
    const char* handle = nullptr;
    if (response != RESPONSE_SUCCESS ||
        (!g_variant_lookup(results, "session_handle", "&s", &handle) &&
         !g_variant_lookup(results, "session_handle", "&o", &handle)) ||
        !g_variant_is_object_path(handle)) {
        TellNothingBound();
        return;
    }
    sessionHandle = handle;
    BindShortcuts();
}

void CreateSession()
{
    GVariantBuilder leading, options;
    g_variant_builder_init(&leading, G_VARIANT_TYPE_TUPLE);
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&options, "{sv}", "session_handle_token",
                          g_variant_new_string("quadrune"));
    AskPortal("CreateSession", &leading, &options, OnSessionCreated);
}

void OnVersionRead(GObject* source, GAsyncResult* result, gpointer generation)
{
    const OnBusContext onBus;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
    if (GPOINTER_TO_UINT(generation) != portalGeneration) {
        if (reply != nullptr)
            g_variant_unref(reply);
        return;
    }
    if (reply == nullptr) {
        TellNoPortal();
        return;
    }
    g_variant_unref(reply);
    CreateSession();
}

void ReadVersion()
{
    g_dbus_connection_call(
        portalConnection, portalOwner.c_str(), PORTAL_PATH, "org.freedesktop.DBus.Properties",
        "Get", g_variant_new("(ss)", SHORTCUTS_INTERFACE, "version"), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, OnVersionRead, GUINT_TO_POINTER(portalGeneration));
}

// Where the host registry is missing, the portal takes the app id from elsewhere: go on.
void OnRegistered(GObject* source, GAsyncResult* result, gpointer generation)
{
    const OnBusContext onBus;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
    if (reply != nullptr)
        g_variant_unref(reply);
    if (GPOINTER_TO_UINT(generation) == portalGeneration)
        ReadVersion();
}

// GNOME's portal binds nothing for a program outside a sandbox until it has named its app,
// and the portal takes the name only before any other call.
void RegisterApp()
{
    g_dbus_connection_call(portalConnection, portalOwner.c_str(), PORTAL_PATH, REGISTRY_INTERFACE,
                           "Register",
                           g_variant_new("(s@a{sv})", appId.c_str(),
                                         g_variant_new_array(G_VARIANT_TYPE("{sv}"), nullptr, 0)),
                           nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, OnRegistered,
                           GUINT_TO_POINTER(portalGeneration));
}

// Only our own session's shortcuts, and only from the portal's owner (the subscription's
// sender); Deactivated, the key's release, means nothing to the game.
void OnActivated(GDBusConnection*, const char*, const char*, const char*, const char*,
                 GVariant* parameters, gpointer)
{
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(osta{sv})")))
        return;
    const char* session = nullptr;
    const char* id = nullptr;
    g_variant_get(parameters, "(&o&sta{sv})", &session, &id, nullptr, nullptr);
    const int index = ShortcutIndex(id);
    if (!sessionHandle.empty() && sessionHandle == session && index >= 0)
        QueueGameKey(GAME_SHORTCUTS[index].virtualKey);
}

// A portal that goes keeps nothing of the session; its successor is asked from the start.
void ForgetSession()
{
    portalGeneration++;
    DropPendingRequest();
    sessionHandle.clear();
    for (Binding& binding : bindings)
        binding = Binding{};
    if (activatedSubscription != 0)
        g_dbus_connection_signal_unsubscribe(portalConnection, activatedSubscription);
    activatedSubscription = 0;
}

void OnPortalAppeared(GDBusConnection* connection, const char*, const char* owner, gpointer)
{
    const OnBusContext onBus;
    ForgetSession();
    portalOwner = owner;
    activatedSubscription = g_dbus_connection_signal_subscribe(
        connection, owner, SHORTCUTS_INTERFACE, "Activated", PORTAL_PATH, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, OnActivated, nullptr, nullptr);
    RegisterApp();
}

void OnPortalVanished(GDBusConnection*, const char*, gpointer)
{
    const OnBusContext onBus;
    ForgetSession();
    portalOwner.clear();
    TellNoPortal();
}

}   // namespace

// The portal is started by the bus where it is installed but not yet running.
void StartShortcutsPortal(GDBusConnection* connection, const char* app)
{
    portalConnection = connection;
    appId = app;
    portalWatch =
        g_bus_watch_name_on_connection(connection, PORTAL_NAME, G_BUS_NAME_WATCHER_FLAGS_AUTO_START,
                                       OnPortalAppeared, OnPortalVanished, nullptr, nullptr);
}

void StopShortcutsPortal()
{
    if (portalConnection == nullptr)
        return;
    g_bus_unwatch_name(portalWatch);
    if (!sessionHandle.empty() && !portalOwner.empty()) {
        g_dbus_connection_call(portalConnection, portalOwner.c_str(), sessionHandle.c_str(),
                               SESSION_INTERFACE, "Close", nullptr, nullptr,
                               G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, nullptr, nullptr, nullptr);
        g_dbus_connection_flush_sync(portalConnection, nullptr, nullptr);
    }
    ForgetSession();
    portalConnection = nullptr;
}
