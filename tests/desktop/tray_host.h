// A test-side panel: a StatusNotifierWatcher that takes the item's registration and a
// host that reads its IconPixmap back at each NewIcon; also a notification server, and
// calls into the item and its menu.
#pragma once

#include <gio/gio.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <map>
#include <string>
#include <vector>

#include "tests/desktop/child_process.h"
#include "tests/desktop/service_thread.h"

// One pixmap of the item's IconPixmap property: ARGB32 bytes in network order, alpha first.
struct ItemPixmap {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bytes;
};

// One answer to Get(IconPixmap), numbered in the order the host received them.
struct IconReading {
    uint64_t serial = 0;        // 0: nothing received yet
    long long receivedUs = 0;   // NowUs() when the reply came
    long long signalUs = 0;     // NowUs() when the NewIcon that asked for it came; 0 if none
    bool atRegistration = false;   // asked for when the item registered, as hosts do
    std::vector<ItemPixmap> pixmaps;
};

struct MenuItem {
    int id = 0;
    std::string label;
    std::string type;          // empty when not sent: "standard"
    std::string toggleType;    // empty when not sent: no check
    int toggleState = -1;      // -1 when not sent
    bool enabled = true;
    bool visible = true;
};

struct Notification {
    std::string appName;
    std::string summary;
    std::string body;
    uint32_t replacesId = 0;
    uint32_t id = 0;   // the id the server gave it: the one it replaced, or a new one
    int32_t expireTimeoutMs = -1;
    bool transient = false;
};

class TrayHost {
public:
    TrayHost() = default;
    TrayHost(const TrayHost&) = delete;
    TrayHost& operator=(const TrayHost&) = delete;
    ~TrayHost();

    // Connects to the bus and, when `withWatcher`, takes the watcher's name; the
    // notification server is always there.
    bool Start(const std::string& busAddress, bool withWatcher, std::string* error);
    void Stop();

    // The panel going away and coming back: the watcher's name is dropped with its
    // connection, and taken again on a new one.
    void StopWatcher();
    bool StartWatcher();

    // Registrations the watcher has taken so far.
    int Registrations();
    // While set, the watcher answers every registration with an error, and counts it.
    void RefuseRegistrations(bool refuse);
    int RefusedRegistrations();
    bool WaitForRegistrations(int count, Millis timeout);
    // The item's unique bus name and object path from the last registration.
    std::string ItemBusName();
    std::string ItemPath();

    // The latest picture held; serial 0 before the first.
    IconReading Latest();
    // Waits for a reading after `afterSerial` that `accept` takes; the last reading seen
    // either way goes to `last`.
    bool WaitForIcon(const std::function<bool(const IconReading&)>& accept, Millis timeout,
                     uint64_t afterSerial = 0, IconReading* last = nullptr);
    int NewIconSignals();
    // The next `count` NewIcon signals are counted but not acted on, as a host that loses
    // them while it is busy.
    void LoseNewIcons(int count);
    // Signals of the item's interface named `name` since the start.
    int ItemSignals(const std::string& name);
    // Every reading since the start, each with its 16 px pixmap only, in order.
    std::vector<IconReading> History();

    std::vector<Notification> Notifications();
    // Waits until the server has been sent at least `count` notifications in all.
    bool WaitForNotifications(size_t count, Millis timeout);
    // The notification server's unique name on the bus.
    std::string NotificationServer() const;

    // Calls a method of org.kde.StatusNotifierItem; `args` is consumed (floating). Empty
    // on success, else the error message.
    std::string CallItem(const char* method, GVariant* args);
    // A property of the item, or null; the caller unrefs it.
    GVariant* ReadItemProperty(const char* name);
    std::string ItemStringProperty(const char* name);

    // Calls `method` of the item's menu, or of the item itself when `onMenu` is false,
    // waiting at most `timeout` for the reply; `args` is consumed (floating). The reply,
    // or null with `error`; the caller unrefs the reply.
    GVariant* Call(bool onMenu, const char* method, GVariant* args, Millis timeout, std::string* error);
    // Whether the item answers a Get of its Id within the wait.
    bool ItemAnswers(Millis timeout);

    // The top level of the item's DBusMenu, or empty with `error`.
    std::vector<MenuItem> MenuItems(std::string* error);
    // Sends Event(id, "clicked"); empty on success, else the error message.
    std::string ClickMenuItem(int id);
    // Calls a method of the item's menu; `args` is consumed (floating). Empty on success,
    // else the error message; the reply goes to `reply`, when given, for the caller to unref.
    std::string CallMenu(const char* method, GVariant* args, GVariant** reply = nullptr);
    // Every item of every ItemsPropertiesUpdated from the item's menu so far, in order.
    std::vector<MenuItem> MenuUpdates();
    bool WaitForMenuUpdates(size_t count, Millis timeout);

private:
    static void OnBusAcquired(GDBusConnection*, const char*, gpointer);
    static void OnWatcherMethod(GDBusConnection*, const char*, const char*, const char*, const char*,
                                GVariant*, GDBusMethodInvocation*, gpointer);
    static GVariant* OnWatcherProperty(GDBusConnection*, const char*, const char*, const char*,
                                       const char*, GError**, gpointer);
    static void OnNotificationsMethod(GDBusConnection*, const char*, const char*, const char*,
                                      const char*, GVariant*, GDBusMethodInvocation*, gpointer);
    static void OnItemSignal(GDBusConnection*, const char*, const char*, const char*, const char*,
                             GVariant*, gpointer);
    static void OnNewIcon(GDBusConnection*, const char*, const char*, const char*, const char*,
                          GVariant*, gpointer);
    static void OnIconReply(GObject*, GAsyncResult*, gpointer);
    static void OnMenuUpdate(GDBusConnection*, const char*, const char*, const char*, const char*,
                             GVariant*, gpointer);
    void Register(const std::string& sender, const std::string& service);
    bool TakeRefusal();
    void FetchIcon();
    bool OpenWatcher();
    void CloseWatcher();

    std::string address;
    // Connections, objects and subscriptions live on the host's thread.
    ServiceThread thread;
    GDBusConnection* host = nullptr;       // calls, signals, notifications
    GDBusConnection* watcher = nullptr;    // owns the watcher's name while it runs
    unsigned watcherObject = 0;
    unsigned notificationsObject = 0;
    unsigned newIconSubscription = 0;
    unsigned itemSignalSubscription = 0;
    unsigned menuUpdateSubscription = 0;
    bool fetchInFlight = false;
    bool fetchAgain = false;
    long long lastSignalUs = 0;      // the NewIcon that the next fetch answers
    long long fetchSignalUs = 0;     // the NewIcon that the fetch in flight answers
    bool registrationWaits = false;  // the next fetch answers a registration
    bool fetchAtRegistration = false;

    std::mutex lock;
    std::condition_variable changed;
    int registrations = 0;
    bool refuseRegistrations = false;
    int refusedRegistrations = 0;
    std::string itemBusName;
    std::string itemPath;
    IconReading latest;
    std::vector<IconReading> history;
    int newIconSignals = 0;
    int newIconsToLose = 0;
    std::map<std::string, int> itemSignals;
    std::vector<Notification> notifications;
    uint32_t lastNotificationId = 0;
    std::vector<MenuItem> menuUpdates;
};
