// The test-side desktop portal over GDBus: GlobalShortcuts with Request/Response, the host
// registry, a bindings store, and Activated sent by the genuine owner or by a forger.
#include "tests/desktop/shortcuts_portal.h"

namespace {

// Plays the portal's side of the D-Bus conversation from a service thread while the test steers
// and inspects it from its own. Calls arrive in OnMethod, are recorded, get a request path as
// their reply and then a Response signal on that path. The state both threads touch sits behind
// one mutex, while the connections are opened, used and closed on the service thread through
// RunOn. Bindings belong to the store and survive new sessions and Restart; which of them Activate
// may deliver depends on what the last session has bound.
constexpr char PORTAL_NAME[] = "org.freedesktop.portal.Desktop";
constexpr char PORTAL_PATH[] = "/org/freedesktop/portal/desktop";
constexpr char SHORTCUTS_INTERFACE[] = "org.freedesktop.portal.GlobalShortcuts";

// GDBus checks incoming calls against this description before OnMethod runs, so the handlers
// unpack their parameters without testing types. A changed signature here needs the matching
// format string changed there.
constexpr char SHORTCUTS_XML[] =
    "<node><interface name='org.freedesktop.portal.GlobalShortcuts'>"
    "<method name='CreateSession'><arg type='a{sv}' direction='in'/><arg type='o' direction='out'/></method>"
    "<method name='BindShortcuts'><arg type='o' direction='in'/><arg type='a(sa{sv})' direction='in'/>"
    "<arg type='s' direction='in'/><arg type='a{sv}' direction='in'/><arg type='o' direction='out'/></method>"
    "<method name='ListShortcuts'><arg type='o' direction='in'/><arg type='a{sv}' direction='in'/>"
    "<arg type='o' direction='out'/></method>"
    "<signal name='Activated'><arg type='o'/><arg type='s'/><arg type='t'/><arg type='a{sv}'/></signal>"
    "<signal name='Deactivated'><arg type='o'/><arg type='s'/><arg type='t'/><arg type='a{sv}'/></signal>"
    "<property name='version' type='u' access='read'/>"
    "</interface></node>";

constexpr char REGISTRY_XML[] =
    "<node><interface name='org.freedesktop.host.portal.Registry'>"
    "<method name='Register'><arg type='s' direction='in'/><arg type='a{sv}' direction='in'/></method>"
    "<property name='version' type='u' access='read'/>"
    "</interface></node>";

// Opens a private connection rather than the shared one, so the portal and the forger get
// different unique names on the bus. Null when the connection fails.
GDBusConnection* Connect(const std::string& address)
{
    return g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
}

// The portal's paths: its base, a kind, the caller's unique name without the colon and
// with its dots as underscores, and the caller's token.
std::string PortalPath(const char* kind, const std::string& caller, const std::string& token)
{
    // Caller ":1.42" becomes "1_42", as an object path element allows neither colons nor dots;
    // with kind "request" and token "t" the path ends in "/request/1_42/t".
    std::string element = caller.substr(caller[0] == ':' ? 1 : 0);
    for (char& c : element)
        if (c == '.')
            c = '_';
    return std::string(PORTAL_PATH) + "/" + kind + "/" + element + "/" + token;
}

// "&s" only borrows the text from `options`; the returned string is a copy, so callers may unref
// the options straight after. A missing token, or one that is not a string, gives "t".
std::string Token(GVariant* options, const char* key)
{
    const char* token = nullptr;
    return g_variant_lookup(options, key, "&s", &token) ? token : "t";
}

} // namespace

// The mutex and the records are declared after `thread` and so are destroyed before it; without
// this Stop a handler could still run on them.
ShortcutsPortal::~ShortcutsPortal()
{
    Stop();
}

// Connects inside RunOn because GDBus delivers an object's calls in the context that was the
// thread's default at registration. On failure `error` is set and the thread stays up until Stop.
bool ShortcutsPortal::Start(const std::string& busAddress, bool withShortcuts, std::string* error)
{
    address = busAddress;
    offerShortcuts = withShortcuts;
    thread.Start();
    bool started = false;
    thread.RunOn([&] {
        forger = Connect(address);
        started = forger != nullptr && OpenPortal();
    });
    if (!started)
        *error = "cannot put the portal on the bus";
    return started;
}

// Only the portal's connection is replaced, so the new one has another unique name. The forger,
// the records, the bindings and the last session stay as they were. Needs a running thread, so
// Start comes first.
bool ShortcutsPortal::Restart()
{
    bool started = false;
    thread.RunOn([&] {
        ClosePortal();
        started = OpenPortal();
    });
    return started;
}

bool ShortcutsPortal::OpenPortal()
{
    portal = Connect(address);
    if (portal == nullptr)
        return false;
    static const GDBusInterfaceVTable table = {OnMethod, OnProperty, nullptr, {}};
    // Both interfaces sit at the same path and share one handler table; `this` travels along as
    // the user data the static handlers cast back.
    std::vector<const char*> interfaces = {REGISTRY_XML};
    if (offerShortcuts)
        interfaces.push_back(SHORTCUTS_XML);
    for (const char* xml : interfaces) {
        GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(xml, nullptr);
        objects.push_back(
            g_dbus_connection_register_object(portal, PORTAL_PATH, info->interfaces[0], &table, this, nullptr, nullptr));
        // The registration holds its own reference to the interface description, so the node can
        // go.
        g_dbus_node_info_unref(info);
    }
    // The name is asked for last: a client that sees it appear finds the objects already there.
    return OwnServiceName(portal, PORTAL_NAME);
}

// Runs on the service thread, from Restart and Stop. Closing the connection also makes the bus
// release the name, which lets the next OpenPortal claim it. A null portal, as after a failed
// connect, is left alone.
void ShortcutsPortal::ClosePortal()
{
    if (portal == nullptr)
        return;
    for (unsigned object : objects)
        g_dbus_connection_unregister_object(portal, object);
    objects.clear();
    g_dbus_connection_close_sync(portal, nullptr, nullptr);
    g_object_unref(portal);
    portal = nullptr;
}

void ShortcutsPortal::Stop()
{
    // RunOn would wait forever without a thread to run the work, so a portal never started or
    // already stopped returns here.
    if (!thread.Running())
        return;
    // The connections close while the loop still runs; after thread.Stop() nothing could carry out
    // this work.
    thread.RunOn([this] {
        ClosePortal();
        if (forger != nullptr) {
            g_dbus_connection_close_sync(forger, nullptr, nullptr);
            g_object_unref(forger);
            forger = nullptr;
        }
    });
    thread.Stop();
}

// Called before the handler does its work, so a count means that a call has arrived, not that it
// has been answered or has changed the store yet.
void ShortcutsPortal::Record(const std::string& method)
{
    std::lock_guard<std::mutex> guard(lock);
    calls[method]++;
    callOrder.push_back(method);
    changed.notify_all();
}

// Reads are recorded under the property's name, so Calls("version") counts them too. Both
// interfaces answer 1.
GVariant* ShortcutsPortal::OnProperty(GDBusConnection*, const char*, const char*, const char*,
                                      const char* property, GError** error, gpointer data)
{
    static_cast<ShortcutsPortal*>(data)->Record(property);
    if (g_strcmp0(property, "version") == 0)
        return g_variant_new_uint32(1);
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No property %s", property);
    return nullptr;
}

// `sender` is the caller's unique bus name, which the handlers use for the paths and as the
// address of the Response. Calls run one after another on the service thread.
void ShortcutsPortal::OnMethod(GDBusConnection*, const char* sender, const char*, const char*,
                               const char* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                               gpointer data)
{
    auto* self = static_cast<ShortcutsPortal*>(data);
    self->Record(method);
    const std::string caller = sender;
    if (g_strcmp0(method, "Register") == 0) {
        const char* app = nullptr;
        g_variant_get(parameters, "(&s@a{sv})", &app, nullptr);
        {
            // The caller is kept beside the app id because GnomeStyle asks whether this very
            // connection has registered; a game started again has a new unique name and must
            // register again.
            std::lock_guard<std::mutex> guard(self->lock);
            self->registeredApps.push_back(app);
            self->registeredCallers.push_back(caller);
        }
        g_dbus_method_invocation_return_value(invocation, nullptr);
    } else if (g_strcmp0(method, "CreateSession") == 0) {
        self->CreateSession(caller, parameters, invocation);
    } else if (g_strcmp0(method, "ListShortcuts") == 0) {
        self->ListShortcuts(caller, parameters, invocation);
    } else if (g_strcmp0(method, "BindShortcuts") == 0) {
        self->BindShortcuts(caller, parameters, invocation);
    } else {
        g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, "no %s",
                                              method);
    }
}

// The call's reply names the request; its Response follows on the same connection, so the
// caller gets it after the reply, as from a portal that answers at once.
void ShortcutsPortal::Respond(const std::string& caller, const std::string& requestPath, guint32 response,
                              GVariant* results)
{
    // Addressed to the caller alone. `results` is a floating variant that the new tuple takes
    // over, so nobody unrefs it.
    g_dbus_connection_emit_signal(portal, caller.c_str(), requestPath.c_str(), "org.freedesktop.portal.Request",
                                  "Response", g_variant_new("(u@a{sv})", response, results), nullptr);
}

void ShortcutsPortal::CreateSession(const std::string& caller, GVariant* parameters,
                                    GDBusMethodInvocation* invocation)
{
    GVariant* options = g_variant_get_child_value(parameters, 0);
    const std::string request = PortalPath("request", caller, Token(options, "handle_token"));
    const std::string created = PortalPath("session", caller, Token(options, "session_handle_token"));
    g_variant_unref(options);
    {
        // A new session replaces the last one and starts with nothing bound: until it binds,
        // Activate delivers no genuine signal, even for ids in the store.
        std::lock_guard<std::mutex> guard(lock);
        session = created;
        sessionOwner = caller;
        sessionBound.clear();
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", request.c_str()));
    GVariantBuilder results;
    g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
    // A string, as the portals of version 1 send it.
    g_variant_builder_add(&results, "{sv}", "session_handle", g_variant_new_string(created.c_str()));
    Respond(caller, request, 0, g_variant_builder_end(&results));
}

// Takes the lock itself, so callers must not hold it. Empty `ids` means the whole store; ids the
// store lacks are left out. The result comes in the store's key order, not in the order asked.
GVariant* ShortcutsPortal::StoredShortcuts(const std::vector<std::string>& ids)
{
    GVariantBuilder shortcuts;
    g_variant_builder_init(&shortcuts, G_VARIANT_TYPE("a(sa{sv})"));
    std::lock_guard<std::mutex> guard(lock);
    for (const auto& [id, binding] : bindings) {
        bool wanted = ids.empty();
        for (const std::string& asked : ids)
            wanted = wanted || asked == id;
        if (!wanted)
            continue;
        GVariantBuilder properties;
        g_variant_builder_init(&properties, G_VARIANT_TYPE_VARDICT);
        g_variant_builder_add(&properties, "{sv}", "description", g_variant_new_string(binding.description.c_str()));
        g_variant_builder_add(&properties, "{sv}", "trigger_description",
                              g_variant_new_string(binding.trigger.c_str()));
        // Handing over the builder's address ends and clears it, so it needs no end call of its
        // own.
        g_variant_builder_add(&shortcuts, "(sa{sv})", id.c_str(), &properties);
    }
    return g_variant_builder_end(&shortcuts);
}

void ShortcutsPortal::ListShortcuts(const std::string& caller, GVariant* parameters,
                                    GDBusMethodInvocation* invocation)
{
    const char* asked = nullptr;
    GVariant* options = nullptr;
    g_variant_get(parameters, "(&o@a{sv})", &asked, &options);
    const std::string request = PortalPath("request", caller, Token(options, "handle_token"));
    g_variant_unref(options);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", request.c_str()));
    GVariantBuilder results;
    g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
    // The list comes from the store, whether or not this session has bound anything. A handle
    // other than the last session's gets response 2 and empty results.
    if (asked == Session())
        g_variant_builder_add(&results, "{sv}", "shortcuts", StoredShortcuts({}));
    Respond(caller, request, asked == Session() ? 0 : 2, g_variant_builder_end(&results));
}

void ShortcutsPortal::BindShortcuts(const std::string& caller, GVariant* parameters,
                                    GDBusMethodInvocation* invocation)
{
    GVariantIter* shortcuts = nullptr;
    GVariant* options = nullptr;
    // The null pointers skip the session handle and the parent window; what is bound counts for
    // the last session created.
    g_variant_get(parameters, "(&oa(sa{sv})&s@a{sv})", nullptr, &shortcuts, nullptr, &options);
    const std::string request = PortalPath("request", caller, Token(options, "handle_token"));
    g_variant_unref(options);
    std::vector<std::string> ids;
    std::map<std::string, PortalBinding> asked;
    const char* id = nullptr;
    GVariant* properties = nullptr;
    // The loop call releases `properties` on each turn, so the body must neither unref it nor
    // break out early.
    while (g_variant_iter_loop(shortcuts, "(&s@a{sv})", &id, &properties)) {
        const char* text = nullptr;
        PortalBinding binding;
        if (g_variant_lookup(properties, "description", "&s", &text))
            binding.description = text;
        if (g_variant_lookup(properties, "preferred_trigger", "&s", &text))
            binding.trigger = text;
        // `ids` keeps the order of the request, and repeated ids with it; in `asked` the last
        // entry for an id wins.
        ids.push_back(id);
        asked[id] = binding;
    }
    g_variant_iter_free(shortcuts);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", request.c_str()));

    // As the desktops do: a dialog only for shortcuts the store does not hold, and a
    // session's keys delivered only once the session has bound them.
    guint32 response = 0;
    bool bind = true;
    bool withResults = true;
    {
        std::lock_guard<std::mutex> guard(lock);
        bindRequests.push_back(ids);
        // Worked out before the switch, since AcceptQuietly empties the store and would make every
        // id look new.
        std::vector<std::string> fresh;
        for (const std::string& name : ids)
            if (bindings.count(name) == 0)
                fresh.push_back(name);
        bool registered = false;
        for (const std::string& registeredCaller : registeredCallers)
            registered = registered || registeredCaller == caller;
        const bool refused = answer == BindAnswer::GnomeStyle && !registered;
        // A cancelled dialog is recorded as well, because the player was asked; a refused caller
        // never gets that far.
        if (!fresh.empty() && !refused)
            dialogs.push_back(fresh);
        switch (answer) {
        case BindAnswer::Accept: break;
        case BindAnswer::AcceptQuietly:
            // With "a" and "b" stored and only "b" named, no dialog is recorded and the store ends
            // up holding "b" alone, with the trigger asked for this time.
            bindings.clear();
            withResults = false;
            break;
        case BindAnswer::Cancel:
            // With no new ids there is no dialog to cancel, so the bind goes through with response
            // 0.
            if (!fresh.empty()) {
                response = 1;
                bind = false;
            }
            break;
        case BindAnswer::GnomeStyle:
            // Response 2 goes out either way; only `bind` tells the two cases apart, and with it
            // whether the results carry the shortcuts.
            response = 2;
            bind = registered;
            break;
        }
        if (bind) {
            // An id already stored keeps its old trigger and description under Accept, Cancel and
            // GnomeStyle, so asking for another preferred trigger changes nothing.
            for (const auto& [name, binding] : asked)
                if (bindings.count(name) == 0 || answer == BindAnswer::AcceptQuietly)
                    bindings[name] = binding;
            // Replaces the earlier list rather than adding to it: binding "a" and then "b" leaves
            // only "b" deliverable. A bind that fails leaves the list alone.
            sessionBound = ids;
        }
        changed.notify_all();
    }
    GVariantBuilder results;
    g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
    // Placed after the locked block because StoredShortcuts takes the same mutex. The triggers
    // sent are those in the store, which may differ from the ones just asked for.
    if (bind && withResults)
        g_variant_builder_add(&results, "{sv}", "shortcuts", StoredShortcuts(ids));
    Respond(caller, request, response, g_variant_builder_end(&results));
}

void ShortcutsPortal::SetBindAnswer(BindAnswer bindAnswer)
{
    std::lock_guard<std::mutex> guard(lock);
    answer = bindAnswer;
}

int ShortcutsPortal::Calls(const std::string& method)
{
    std::lock_guard<std::mutex> guard(lock);
    const auto found = calls.find(method);
    return found != calls.end() ? found->second : 0;
}

// `count` is a total since the portal object was made, not a number of further calls, so it
// returns at once when already reached. False on timeout.
bool ShortcutsPortal::WaitForCalls(const std::string& method, int count, Millis timeout)
{
    std::unique_lock<std::mutex> guard(lock);
    return changed.wait_for(guard, std::chrono::milliseconds(timeout), [&] { return calls[method] >= count; });
}

// This and the getters below return copies made under the lock, as the service thread may be
// adding to the originals.
std::vector<std::string> ShortcutsPortal::CallOrder()
{
    std::lock_guard<std::mutex> guard(lock);
    return callOrder;
}

std::vector<std::string> ShortcutsPortal::RegisteredApps()
{
    std::lock_guard<std::mutex> guard(lock);
    return registeredApps;
}

std::vector<std::vector<std::string>> ShortcutsPortal::Dialogs()
{
    std::lock_guard<std::mutex> guard(lock);
    return dialogs;
}

std::vector<std::vector<std::string>> ShortcutsPortal::BindRequests()
{
    std::lock_guard<std::mutex> guard(lock);
    return bindRequests;
}

std::map<std::string, PortalBinding> ShortcutsPortal::Bindings()
{
    std::lock_guard<std::mutex> guard(lock);
    return bindings;
}

// Changes the store only. The id stays deliverable for a session that has bound it, and the next
// bind naming it counts it as new.
void ShortcutsPortal::ForgetBinding(const std::string& id)
{
    std::lock_guard<std::mutex> guard(lock);
    bindings.erase(id);
}

std::string ShortcutsPortal::Session()
{
    std::lock_guard<std::mutex> guard(lock);
    return session;
}

// Copies what it needs under the lock and lets go before sending. Bound ids are looked up for the
// last session, even when `activatedSession` names another.
void ShortcutsPortal::Activate(const std::string& id, bool forged, const std::string& activatedSession)
{
    thread.RunOn([&] {
        std::string owner, path;
        bool grabbed = false;
        {
            std::lock_guard<std::mutex> guard(lock);
            owner = sessionOwner;
            path = activatedSession.empty() ? session : activatedSession;
            for (const std::string& bound : sessionBound)
                grabbed = grabbed || bound == id;
        }
        // The desktop delivers only the keys the session has bound; a forger sends anything.
        if (!forged && !grabbed)
            return;
        // No session yet: nobody to send it to.
        if (owner.empty() || !g_variant_is_object_path(path.c_str()))
            return;
        GVariantBuilder options;
        g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
        // The forged signal has the same path, interface, member and arguments; only its sender
        // differs, which is what a receiver has to check. The timestamp is spelled guint64 because
        // "t" reads 64 bits from the variable arguments.
        g_dbus_connection_emit_signal(forged ? forger : portal, owner.c_str(), PORTAL_PATH, SHORTCUTS_INTERFACE,
                                      "Activated",
                                      g_variant_new("(ost@a{sv})", path.c_str(), id.c_str(), guint64{0},
                                                    g_variant_builder_end(&options)),
                                      nullptr);
        // Once this returns the signal has left the connection's queue, though the game may not
        // have handled it yet.
        g_dbus_connection_flush_sync(forged ? forger : portal, nullptr, nullptr);
    });
}
