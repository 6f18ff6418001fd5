// The screen savers and logind played over GDBus, each on its own connection and thread.
#include "tests/desktop/away_services.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "tests/desktop/desktop_session.h"

namespace {

constexpr int PEER_CALL_TIMEOUT_MS = 10000;
constexpr Millis DAEMON_START_WAIT = 20000;

constexpr char LOGIND_NAME[] = "org.freedesktop.login1";
constexpr char LOGIND_PATH[] = "/org/freedesktop/login1";
constexpr char LOGIND_MANAGER[] = "org.freedesktop.login1.Manager";
constexpr char LOGIND_SESSION[] = "org.freedesktop.login1.Session";

// GDBus checks incoming calls against this description and rejects other methods or argument types
// itself, so OnManagerMethod sees only these two methods with the arguments declared here.
constexpr char MANAGER_XML[] =
    "<node><interface name='org.freedesktop.login1.Manager'>"
    "<method name='GetSession'><arg type='s' direction='in'/><arg type='o' direction='out'/></method>"
    "<method name='GetSessionByPID'><arg type='u' direction='in'/><arg type='o' direction='out'/></method>"
    "<signal name='PrepareForSleep'><arg type='b'/></signal>"
    "</interface></node>";

} // namespace

// ---- a peer on a bus ----

BusPeer::~BusPeer()
{
    Stop();
}

bool BusPeer::Connect(const std::string& busAddress, std::string* error)
{
    thread.Start();
    // The lambda writes connection and the caller's error string by reference, and connection is
    // read straight afterwards, so the work must have finished when this call returns.
    RunOnPeerThread([&] {
        GError* failure = nullptr;
        // Opening by address gives the peer a connection of its own instead of the process-wide
        // shared one. The message bus flag makes it register with the daemon, which is what
        // assigns the unique name read below.
        connection = g_dbus_connection_new_for_address_sync(
            busAddress.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &failure);
        if (connection == nullptr) {
            *error = std::string("cannot connect to ") + busAddress + ": " + failure->message;
            g_error_free(failure);
            return;
        }
        uniqueName = g_dbus_connection_get_unique_name(connection);
    });
    return connection != nullptr;
}

void BusPeer::RunOnPeerThread(const std::function<void()>& work)
{
    thread.RunOn(work);
}

// Closing the connection drops its names: the service vanishes from the bus.
void BusPeer::Stop()
{
    // A peer that never started or has already stopped returns here, so the destructor can follow
    // an explicit Stop.
    if (!thread.Running())
        return;
    RunOnPeerThread([this] {
        // Objects are registered on the connection, so they have to go before it is closed. The
        // thread stops last because this work runs on it.
        Unregister();
        if (connection != nullptr) {
            g_dbus_connection_close_sync(connection, nullptr, nullptr);
            g_object_unref(connection);
            connection = nullptr;
        }
    });
    thread.Stop();
}

bool BusPeer::OwnName(const char* name)
{
    return OwnServiceName(connection, name);
}

// With no destination the signal goes to every client whose match rules fit. A floating args value
// is consumed by the call, so each emission needs a new one; null means a signal without
// arguments.
void BusPeer::Emit(const char* path, const char* interface, const char* member, GVariant* args)
{
    g_dbus_connection_emit_signal(connection, nullptr, path, interface, member, args, nullptr);
    // Emitting only queues the message. The flush waits until it has been written out, so later
    // steps of a test do not overtake it.
    g_dbus_connection_flush_sync(connection, nullptr, nullptr);
}

// Asks the bus daemon for the match rules of all its clients and picks those of owner, which must
// be a unique name such as ":1.5". The result is empty if the daemon does not offer this
// interface, if the call fails or if owner has no rules.
std::vector<std::string> BusPeer::MatchRulesOf(const std::string& owner)
{
    std::vector<std::string> rules;
    GVariant* reply = g_dbus_connection_call_sync(
        connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.Debug.Stats",
        "GetAllMatchRules", nullptr, G_VARIANT_TYPE("(a{sas})"), G_DBUS_CALL_FLAGS_NONE, PEER_CALL_TIMEOUT_MS,
        nullptr, nullptr);
    if (reply == nullptr)
        return rules;
    GVariant* all = g_variant_get_child_value(reply, 0);
    GVariant* mine = g_variant_lookup_value(all, owner.c_str(), G_VARIANT_TYPE("as"));
    if (mine != nullptr) {
        GVariantIter iter;
        g_variant_iter_init(&iter, mine);
        const char* rule = nullptr;
        // The "&s" format lends a pointer into the reply; push_back copies the text before the
        // reply is released.
        while (g_variant_iter_next(&iter, "&s", &rule))
            rules.push_back(rule);
        g_variant_unref(mine);
    }
    g_variant_unref(all);
    g_variant_unref(reply);
    return rules;
}

// A signal sent before a client has subscribed is lost to that client, so a test can wait here
// until the subscription exists. All parts must occur in the same rule: one rule with the
// interface and another with the member do not count. The rules are read at least once, even with
// a timeout of 0.
bool BusPeer::WaitForMatchRule(const std::string& owner, const std::vector<std::string>& parts, Millis timeout)
{
    const long long end = NowMs() + timeout;
    for (;;) {
        for (const std::string& rule : MatchRulesOf(owner)) {
            bool all = true;
            for (const std::string& part : parts)
                all = all && rule.find(part) != std::string::npos;
            if (all)
                return true;
        }
        if (NowMs() >= end)
            return false;
        SleepMs(20);
    }
}

// ---- the screen savers ----

const char* ScreenSaverService::NameOf(SaverKind kind)
{
    return kind == SaverKind::Freedesktop ? "org.freedesktop.ScreenSaver" : "org.gnome.ScreenSaver";
}

bool ScreenSaverService::Start(const std::string& busAddress, SaverKind saverKind, std::string* error)
{
    // Kept for SetActive, which takes the signal's paths and interface from it.
    kind = saverKind;
    if (!Connect(busAddress, error))
        return false;
    if (!OwnName(NameOf(kind))) {
        *error = std::string("cannot own ") + NameOf(kind);
        return false;
    }
    return true;
}

void ScreenSaverService::SetActive(bool active)
{
    EmitActiveChanged(*this, kind, active);
}

// The freedesktop saver is announced on two object paths, so one change sends two signals there
// and one for GNOME. The sending peer is an argument, so a connection that does not own the
// saver's name can send the signal too.
void ScreenSaverService::EmitActiveChanged(BusPeer& peer, SaverKind kind, bool active)
{
    const std::vector<const char*> paths = kind == SaverKind::Freedesktop
                                               ? std::vector<const char*>{"/ScreenSaver", "/org/freedesktop/ScreenSaver"}
                                               : std::vector<const char*>{"/org/gnome/ScreenSaver"};
    for (const char* path : paths)
        peer.Emit(path, NameOf(kind), "ActiveChanged", g_variant_new("(b)", active));
}

// ---- logind ----

bool LogindService::Start(const std::string& busAddress, bool forPid, std::string* error)
{
    sessionForPid = forPid;
    if (!Connect(busAddress, error))
        return false;
    // The object is registered before the name is taken, so a client that sees the name appear
    // finds the manager already there. GDBus calls the handler in the main context of the
    // registering thread, hence the peer thread.
    RunOnPeerThread([this] {
        static const GDBusInterfaceVTable table = {OnManagerMethod, nullptr, nullptr, {}};
        GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(MANAGER_XML, nullptr);
        managerObject = g_dbus_connection_register_object(connection, LOGIND_PATH, info->interfaces[0], &table,
                                                          this, nullptr, nullptr);
        // The registration holds its own reference to the interface description, so the parsed
        // node can be released here.
        g_dbus_node_info_unref(info);
    });
    if (managerObject == 0 || !OwnName(LOGIND_NAME)) {
        *error = "cannot serve org.freedesktop.login1";
        return false;
    }
    return true;
}

// Called by Stop on the peer thread. The id is 0 if registration never happened or was already
// undone, and then the connection, possibly null, is not touched.
void LogindService::Unregister()
{
    if (managerObject != 0)
        g_dbus_connection_unregister_object(connection, managerObject);
    managerObject = 0;
}

// Records each call as text, such as "GetSessionByPID(1234)" or "GetSession(auto)", the form
// WaitForCall compares with. A lookup by process id succeeds only if Start was told so, and a
// lookup by id only for "auto"; otherwise the caller gets an error reply.
void LogindService::OnManagerMethod(GDBusConnection*, const char* sender, const char*, const char*,
                                    const char* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                                    gpointer data)
{
    auto* self = static_cast<LogindService*>(data);
    std::string call = method;
    bool found = true;
    if (g_strcmp0(method, "GetSessionByPID") == 0) {
        guint32 pid = 0;
        g_variant_get(parameters, "(u)", &pid);
        call += "(" + std::to_string(pid) + ")";
        found = self->sessionForPid;
    } else {
        const char* id = "";
        g_variant_get(parameters, "(&s)", &id);
        call += std::string("(") + id + ")";
        found = std::string(id) == "auto";
    }
    {
        // The call is recorded before the reply goes out, so a client that has its answer is
        // already visible in Calls. The lock is released before replying.
        std::lock_guard<std::mutex> guard(self->lock);
        self->calls.push_back(call);
        // On a bus the sender is the caller's unique name, the kind of name WaitForMatchRule
        // expects as owner.
        self->lastCaller = sender;
        self->changed.notify_all();
    }
    if (found)
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", SESSION_PATH));
    else
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.login1.NoSessionForPID",
                                                   "no session for this process");
}

std::vector<std::string> LogindService::Calls()
{
    // The handler appends on the peer thread, so the list is copied under the lock and the caller
    // gets a snapshot.
    std::lock_guard<std::mutex> guard(lock);
    return calls;
}

std::string LogindService::LastCaller()
{
    std::lock_guard<std::mutex> guard(lock);
    return lastCaller;
}

bool LogindService::WaitForCall(const std::string& call, Millis timeout)
{
    std::unique_lock<std::mutex> guard(lock);
    // The predicate searches the whole history, so a call made before the wait began counts, and a
    // second wait for the same text returns at once. The text must match exactly, argument
    // included.
    return changed.wait_for(guard, std::chrono::milliseconds(timeout), [&] {
        for (const std::string& made : calls)
            if (made == call)
                return true;
        return false;
    });
}

void LogindService::PrepareForSleep(bool sleeping)
{
    EmitPrepareForSleep(*this, sleeping);
}

void LogindService::Lock()
{
    EmitLock(*this);
}

void LogindService::SetLockedHint(bool locked)
{
    EmitLockedHint(*this, locked);
}

// In logind's protocol true announces that the machine is about to sleep and false that it has
// woken.
void LogindService::EmitPrepareForSleep(BusPeer& peer, bool sleeping)
{
    peer.Emit(LOGIND_PATH, LOGIND_MANAGER, "PrepareForSleep", g_variant_new("(b)", sleeping));
}

void LogindService::EmitLock(BusPeer& peer)
{
    peer.Emit(SESSION_PATH, LOGIND_SESSION, "Lock", nullptr);
}

// LockedHint is a property, so its change travels as the standard PropertiesChanged signal: the
// interface name, the changed values and a list of invalidated names. The null stands for an empty
// list, and building the message uses up the builder.
void LogindService::EmitLockedHint(BusPeer& peer, bool locked)
{
    GVariantBuilder changed;
    g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&changed, "{sv}", "LockedHint", g_variant_new_boolean(locked));
    peer.Emit(SESSION_PATH, "org.freedesktop.DBus.Properties", "PropertiesChanged",
              g_variant_new("(sa{sv}as)", LOGIND_SESSION, &changed, nullptr));
}

// ---- a system bus of the test's own ----

// No activatable services, as on the test's session bus.
bool PrivateSystemBus::Start(const std::string& socketPath, std::string* error)
{
    const std::string services = socketPath + "-services";
    std::filesystem::create_directories(services);
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    // The session configuration is used even though this bus plays the system one, because the
    // usual system configuration lets a client own a name only where a policy grants it.
    const bool started = daemon.Start({"dbus-daemon", "--session", "--nofork", "--nopidfile",
                                       "--address=unix:path=" + socketPath,
                                       "--print-address=" + std::to_string(fds[1])},
                                      EnvironmentWith({"XDG_DATA_DIRS=" + services, "XDG_DATA_HOME=" + services}),
                                      fds[1]);
    // This copy of the write end must be closed before reading; while it stayed open, a daemon
    // that died early would not show as end of file and the read would wait out its timeout.
    close(fds[1]);
    // The daemon prints its address once it is listening, so a line received here means clients
    // can connect.
    address = started ? ReadLineFrom(fds[0], DAEMON_START_WAIT) : "";
    close(fds[0]);
    if (address.empty()) {
        *error = "the system bus's dbus-daemon did not start";
        return false;
    }
    return true;
}

void PrivateSystemBus::Stop()
{
    daemon.Stop();
    // An empty address marks the bus as not running, as after a failed Start.
    address.clear();
}
