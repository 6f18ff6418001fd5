// A test-side desktop portal: org.freedesktop.portal.Desktop with GlobalShortcuts (sessions,
// listing and binding answered through Request objects' Response, Activated sent on demand)
// and the host registry, with a store of bindings that outlives the game's starts.
#pragma once

#include <gio/gio.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tests/desktop/child_process.h"
#include "tests/desktop/service_thread.h"

// How BindShortcuts is answered where it names shortcuts the store does not hold yet, as the
// player at the desktop's dialog would; shortcuts the store holds are bound again without a
// dialog, as the desktops do.
enum class BindAnswer {
    Accept,   // bound, response 0 with the shortcuts bound (Plasma 6.3)
    // Later Plasmas: response 0 with no results, and the store keeps exactly the shortcuts
    // the bind named, dropping those it did not.
    AcceptQuietly,
    Cancel,   // response 1, nothing bound
    // GNOME 48: response 2 with nothing bound for an app that has not registered first;
    // after Register, the shortcuts are bound and still answered with response 2.
    GnomeStyle,
};

struct PortalBinding {
    std::string description;
    std::string trigger;   // the preferred trigger the app asked for
};

class ShortcutsPortal {
public:
    ShortcutsPortal() = default;
    ShortcutsPortal(const ShortcutsPortal&) = delete;
    ShortcutsPortal& operator=(const ShortcutsPortal&) = delete;
    ~ShortcutsPortal();

    // Connects and owns the portal's name; without `withShortcuts` the portal offers the
    // host registry alone, as portals without GlobalShortcuts do.
    bool Start(const std::string& busAddress, bool withShortcuts, std::string* error);
    void Stop();
    // The portal going away and coming back on a new connection: the desktop's store stays.
    bool Restart();

    void SetBindAnswer(BindAnswer answer);
    // Calls of `method` so far (Register, CreateSession, ListShortcuts, BindShortcuts), and
    // the wait for a number of them.
    int Calls(const std::string& method);
    bool WaitForCalls(const std::string& method, int count, Millis timeout);
    // Every method called and property read ("version"), in order.
    std::vector<std::string> CallOrder();
    std::vector<std::string> RegisteredApps();
    // The ids each BindShortcuts asked for, in order; and the new ids of each bind that the
    // desktop would have asked the player about.
    std::vector<std::vector<std::string>> BindRequests();
    std::vector<std::vector<std::string>> Dialogs();

    // The desktop's store, kept while the portal runs.
    std::map<std::string, PortalBinding> Bindings();
    void ForgetBinding(const std::string& id);

    // The last session created, "" before.
    std::string Session();
    // Activated(session, id) to the session's owner from the portal's connection, for a
    // shortcut that session has bound (else nothing, as a desktop grabs no key for it); with
    // `forged`, the same signal from another connection, which does not own the name, for any
    // id. `session` "" means the last session created.
    void Activate(const std::string& id, bool forged = false, const std::string& session = "");

private:
    bool OpenPortal();
    void ClosePortal();
    static void OnMethod(GDBusConnection*, const char*, const char*, const char*, const char*,
                         GVariant*, GDBusMethodInvocation*, gpointer);
    static GVariant* OnProperty(GDBusConnection*, const char*, const char*, const char*, const char*,
                                GError**, gpointer);
    void Record(const std::string& method);
    void Respond(const std::string& caller, const std::string& requestPath, guint32 response, GVariant* results);
    void CreateSession(const std::string& caller, GVariant* parameters, GDBusMethodInvocation* invocation);
    void ListShortcuts(const std::string& caller, GVariant* parameters, GDBusMethodInvocation* invocation);
    void BindShortcuts(const std::string& caller, GVariant* parameters, GDBusMethodInvocation* invocation);
    GVariant* StoredShortcuts(const std::vector<std::string>& ids);

    std::string address;
    bool offerShortcuts = true;
    ServiceThread thread;
    GDBusConnection* portal = nullptr;    // owns the name
    GDBusConnection* forger = nullptr;    // owns nothing
    std::vector<unsigned> objects;

    std::mutex lock;
    std::condition_variable changed;
    BindAnswer answer = BindAnswer::Accept;
    std::map<std::string, int> calls;
    std::vector<std::string> callOrder;
    std::vector<std::string> registeredApps;
    std::vector<std::string> registeredCallers;
    std::vector<std::vector<std::string>> bindRequests;
    std::vector<std::vector<std::string>> dialogs;
    std::vector<std::string> sessionBound;
    std::map<std::string, PortalBinding> bindings;
    std::string session;
    std::string sessionOwner;
};
