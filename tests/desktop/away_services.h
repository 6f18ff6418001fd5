// Test-side stand-ins for the services that tell a desktop program its player is away: the
// screen savers on the session bus and logind on a system bus, each on a connection of its
// own, and a peer that emits the same signals without owning any name.
#pragma once

#include <gio/gio.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "tests/desktop/child_process.h"
#include "tests/desktop/service_thread.h"

// A connection of the test's own to a bus, served on a thread of its own: it may own a
// well-known name, serve objects and emit signals.
class BusPeer {
public:
    BusPeer() = default;
    BusPeer(const BusPeer&) = delete;
    BusPeer& operator=(const BusPeer&) = delete;
    virtual ~BusPeer();

    // Connects to the bus at `busAddress`; false, with `error`, on failure.
    bool Connect(const std::string& busAddress, std::string* error);
    void Stop();
    // Takes `name` without queueing; false when another connection holds it.
    bool OwnName(const char* name);
    std::string UniqueName() const { return uniqueName; }

    // Emits a signal to every listener; `args` is consumed (floating) and may be null.
    void Emit(const char* path, const char* interface, const char* member, GVariant* args);

    // The bus's match rules of the connection with the unique name `owner`, as dbus-daemon
    // lists them (org.freedesktop.DBus.Debug.Stats).
    std::vector<std::string> MatchRulesOf(const std::string& owner);
    // Waits until one of `owner`'s rules holds every part of `parts`.
    bool WaitForMatchRule(const std::string& owner, const std::vector<std::string>& parts, Millis timeout);

protected:
    // Runs `work` on the peer's thread, where objects registered there have their calls.
    void RunOnPeerThread(const std::function<void()>& work);
    GDBusConnection* connection = nullptr;

private:
    virtual void Unregister() {}

    ServiceThread thread;
    std::string uniqueName;
};

// org.freedesktop.ScreenSaver as Plasma emits it (on /ScreenSaver and on
// /org/freedesktop/ScreenSaver), or org.gnome.ScreenSaver as GNOME Shell does.
enum class SaverKind { Freedesktop, Gnome };

class ScreenSaverService : public BusPeer {
public:
    // Connects and owns the kind's name.
    bool Start(const std::string& busAddress, SaverKind kind, std::string* error);
    // ActiveChanged(active) on every path the kind's desktop emits it on.
    void SetActive(bool active);
    // The same signals, from `peer`, which owns nothing.
    static void EmitActiveChanged(BusPeer& peer, SaverKind kind, bool active);
    static const char* NameOf(SaverKind kind);

private:
    SaverKind kind = SaverKind::Freedesktop;
};

// logind's manager at /org/freedesktop/login1 and one session object, with the calls a
// program makes to find its own session.
class LogindService : public BusPeer {
public:
    static constexpr char SESSION_PATH[] = "/org/freedesktop/login1/session/c7";

    // Connects and owns org.freedesktop.login1. With `sessionForPid` false, GetSessionByPID
    // answers NoSessionForPID, as for a process started outside any session, and only
    // GetSession("auto") finds the session.
    bool Start(const std::string& busAddress, bool sessionForPid, std::string* error);

    // Manager.PrepareForSleep(sleeping).
    void PrepareForSleep(bool sleeping);
    // Session.Lock() on the session object.
    void Lock();
    // PropertiesChanged of the session's LockedHint.
    void SetLockedHint(bool locked);
    // The same signals, from `peer`, which owns nothing.
    static void EmitPrepareForSleep(BusPeer& peer, bool sleeping);
    static void EmitLock(BusPeer& peer);
    static void EmitLockedHint(BusPeer& peer, bool locked);

    // The calls made so far, as "Method(argument)", and the unique name of the last caller.
    std::vector<std::string> Calls();
    std::string LastCaller();
    bool WaitForCall(const std::string& call, Millis timeout);

private:
    static void OnManagerMethod(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant*,
                                GDBusMethodInvocation*, gpointer);
    void Unregister() override;

    bool sessionForPid = true;
    unsigned managerObject = 0;
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> calls;
    std::string lastCaller;
};

// A bus of the test's own for a program's DBUS_SYSTEM_BUS_ADDRESS: a dbus-daemon with the
// session bus's open policy, its socket at `socketPath`.
class PrivateSystemBus {
public:
    bool Start(const std::string& socketPath, std::string* error);
    void Stop();
    const std::string& Address() const { return address; }

private:
    ChildProcess daemon;
    std::string address;
};
