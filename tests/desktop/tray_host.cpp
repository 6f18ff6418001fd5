// The test-side panel over GDBus: watcher, host with pull on NewIcon, notifications, menu calls.
#include "tests/desktop/tray_host.h"

namespace {

// Plays the desktop panel for a tray item on the bus that Start is given. One connection reads the
// icon and serves notifications, a second one is the watcher, so the watcher can leave and return
// while the host stays. A registration subscribes to the item's signals and fetches its pixmaps,
// and a NewIcon fetches them again. The callbacks record what arrives under `lock` and notify
// `changed`; the test waits on that or takes copies. Calls to the item and its menu block the
// calling thread and need a started host and a registered item.
constexpr char WATCHER_NAME[] = "org.kde.StatusNotifierWatcher";
constexpr char WATCHER_PATH[] = "/StatusNotifierWatcher";
constexpr char ITEM_INTERFACE[] = "org.kde.StatusNotifierItem";
constexpr char DEFAULT_ITEM_PATH[] = "/StatusNotifierItem";
constexpr char NOTIFICATIONS_NAME[] = "org.freedesktop.Notifications";
constexpr char NOTIFICATIONS_PATH[] = "/org/freedesktop/Notifications";
constexpr char MENU_INTERFACE[] = "com.canonical.dbusmenu";
// For the calls that take no timeout of their own; Call and ItemAnswers are given one.
constexpr int HOST_CALL_TIMEOUT_MS = 10000;

// GDBus checks incoming calls against this description, so only these methods arrive and with
// these argument types. Both methods take one string, which lets OnWatcherMethod unpack it before
// looking at the name.
constexpr char WATCHER_XML[] =
    "<node><interface name='org.kde.StatusNotifierWatcher'>"
    "<method name='RegisterStatusNotifierItem'><arg type='s' direction='in'/></method>"
    "<method name='RegisterStatusNotifierHost'><arg type='s' direction='in'/></method>"
    "<property name='RegisteredStatusNotifierItems' type='as' access='read'/>"
    "<property name='IsStatusNotifierHostRegistered' type='b' access='read'/>"
    "<property name='ProtocolVersion' type='i' access='read'/>"
    "<signal name='StatusNotifierItemRegistered'><arg type='s'/></signal>"
    "<signal name='StatusNotifierItemUnregistered'><arg type='s'/></signal>"
    "<signal name='StatusNotifierHostRegistered'/>"
    "</interface></node>";

// The input types of Notify must stay in step with the format string that OnNotificationsMethod
// unpacks them with.
constexpr char NOTIFICATIONS_XML[] =
    "<node><interface name='org.freedesktop.Notifications'>"
    "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/>"
    "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='as' direction='in'/><arg type='a{sv}' direction='in'/><arg type='i' direction='in'/>"
    "<arg type='u' direction='out'/></method>"
    "<method name='GetCapabilities'><arg type='as' direction='out'/></method>"
    "<method name='GetServerInformation'><arg type='s' direction='out'/><arg type='s' direction='out'/>"
    "<arg type='s' direction='out'/><arg type='s' direction='out'/></method>"
    "<method name='CloseNotification'><arg type='u' direction='in'/></method>"
    "</interface></node>";

// Takes over the error and frees it. Only the local pointer is cleared, so the caller must not use
// its own afterwards.
std::string ErrorText(GError* error)
{
    std::string text = error != nullptr ? error->message : "unknown error";
    g_clear_error(&error);
    return text;
}

// The value must already be known to be a(iiay); OnIconReply checks that before the call. The
// bytes are kept in the order they were sent.
std::vector<ItemPixmap> ParsePixmaps(GVariant* value)
{
    std::vector<ItemPixmap> pixmaps;
    GVariantIter iter;
    g_variant_iter_init(&iter, value);
    gint32 width, height;
    GVariant* bytes;
    while (g_variant_iter_next(&iter, "(ii@ay)", &width, &height, &bytes)) {
        ItemPixmap pixmap;
        pixmap.width = width;
        pixmap.height = height;
        gsize size = 0;
        const auto* data = static_cast<const uint8_t*>(g_variant_get_fixed_array(bytes, &size, 1));
        // The data points into `bytes`, so it is copied before the reference is dropped. Each
        // round of g_variant_iter_next hands out a new reference.
        pixmap.bytes.assign(data, data + size);
        g_variant_unref(bytes);
        pixmaps.push_back(pixmap);
    }
    return pixmaps;
}

// One item's properties, a{sv}; what is not sent keeps the default of MenuItem.
MenuItem ParseMenuItem(int id, GVariant* properties)
{
    MenuItem item;
    item.id = id;
    // "&s" lends a pointer into `properties`, which is copied at once. A lookup fails for a
    // missing key and for a value of another type alike, and both keep the default.
    const char* text = nullptr;
    if (g_variant_lookup(properties, "label", "&s", &text))
        item.label = text;
    if (g_variant_lookup(properties, "type", "&s", &text))
        item.type = text;
    if (g_variant_lookup(properties, "toggle-type", "&s", &text))
        item.toggleType = text;
    gint32 state = 0;
    if (g_variant_lookup(properties, "toggle-state", "i", &state))
        item.toggleState = state;
    // Has no value until a lookup succeeds, so it is read only inside the branches.
    gboolean flag;
    if (g_variant_lookup(properties, "enabled", "b", &flag))
        item.enabled = flag;
    if (g_variant_lookup(properties, "visible", "b", &flag))
        item.visible = flag;
    return item;
}

// One level of a DBusMenu layout, (ia{sv}av).
std::vector<MenuItem> ParseMenuChildren(GVariant* layout)
{
    std::vector<MenuItem> items;
    // Child 2 is the list of children; 0 is the level's own id and 1 its properties.
    GVariant* children = g_variant_get_child_value(layout, 2);
    GVariantIter iter;
    g_variant_iter_init(&iter, children);
    GVariant* boxed;
    while ((boxed = g_variant_iter_next_value(&iter)) != nullptr) {
        // Each child of an av is wrapped in a variant, so the box and its content are two
        // references, both released below.
        GVariant* child = g_variant_get_variant(boxed);
        gint32 id = 0;
        GVariant* properties = nullptr;
        // The null skips the child's own children: a submenu shows up as one item, without its
        // entries.
        g_variant_get(child, "(i@a{sv}@av)", &id, &properties, nullptr);
        items.push_back(ParseMenuItem(id, properties));
        g_variant_unref(properties);
        g_variant_unref(child);
        g_variant_unref(boxed);
    }
    g_variant_unref(children);
    return items;
}

} // namespace

TrayHost::~TrayHost()
{
    Stop();
}

// Opens the host connection with the notification server, then the watcher if asked. `error` must
// not be null and is set whenever the result is false. After a failure the thread still runs and
// what was opened stays open until Stop.
bool TrayHost::Start(const std::string& busAddress, bool withWatcher, std::string* error)
{
    // Kept because StartWatcher can connect again long after Start.
    address = busAddress;
    thread.Start();
    bool connected = false;
    // GDBus delivers callbacks to the main context that is the thread's default when they are
    // registered, so all registering is done on this thread.
    thread.RunOn([&] {
        GError* failure = nullptr;
        host = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &failure);
        if (host == nullptr) {
            *error = "host connection: " + ErrorText(failure);
            return;
        }
        static const GDBusInterfaceVTable notificationsTable = {OnNotificationsMethod, nullptr, nullptr, {}};
        GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(NOTIFICATIONS_XML, nullptr);
        notificationsObject = g_dbus_connection_register_object(host, NOTIFICATIONS_PATH, info->interfaces[0],
                                                                &notificationsTable, this, nullptr, nullptr);
        // The registration holds its own reference to the interface description.
        g_dbus_node_info_unref(info);
        // The name comes after the object: a client that sees the name appear may call at once and
        // must find the object there.
        if (!OwnServiceName(host, NOTIFICATIONS_NAME)) {
            *error = "cannot own the notification server's name";
            return;
        }
        connected = true;
    });
    if (!connected)
        return false;
    // Called from outside RunOn, since StartWatcher hands its own work to the same thread.
    if (withWatcher && !StartWatcher()) {
        *error = "cannot own the watcher's name";
        return false;
    }
    return true;
}

// Takes down the watcher, the subscriptions and the host connection on the bus thread, then ends
// the thread. A second call finds the thread stopped and returns, so the destructor may follow an
// explicit Stop.
void TrayHost::Stop()
{
    if (!thread.Running())
        return;
    thread.RunOn([this] {
        CloseWatcher();
        if (host != nullptr) {
            // The subscriptions hold a bare `this`, so they are removed before the object can go.
            // An id of 0 means nothing was subscribed.
            if (newIconSubscription != 0)
                g_dbus_connection_signal_unsubscribe(host, newIconSubscription);
            if (itemSignalSubscription != 0)
                g_dbus_connection_signal_unsubscribe(host, itemSignalSubscription);
            if (menuUpdateSubscription != 0)
                g_dbus_connection_signal_unsubscribe(host, menuUpdateSubscription);
            if (notificationsObject != 0)
                g_dbus_connection_unregister_object(host, notificationsObject);
            g_dbus_connection_close_sync(host, nullptr, nullptr);
            g_object_unref(host);
            // OnIconReply tests this before it fetches again, so a late reply starts no call on
            // the closed connection.
            host = nullptr;
        }
    });
    thread.Stop();
}

// False stands for a failed connection as well as for a name that could not be owned.
bool TrayHost::StartWatcher()
{
    bool owned = false;
    thread.RunOn([&] { owned = OpenWatcher(); });
    return owned;
}

// Closing the connection makes the bus release the watcher's name, as when a panel quits. The
// recorded item, the counts and the host's subscriptions stay, so the item can still be read and
// called.
void TrayHost::StopWatcher()
{
    thread.RunOn([this] { CloseWatcher(); });
}

bool TrayHost::OpenWatcher()
{
    // A connection apart from `host`: closing it takes away the watcher alone, and the
    // notification server keeps its name.
    watcher = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    if (watcher == nullptr)
        return false;
    static const GDBusInterfaceVTable table = {OnWatcherMethod, OnWatcherProperty, nullptr, {}};
    GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(WATCHER_XML, nullptr);
    watcherObject = g_dbus_connection_register_object(watcher, WATCHER_PATH, info->interfaces[0], &table, this,
                                                      nullptr, nullptr);
    g_dbus_node_info_unref(info);
    // Owned last, as in Start, so that the object is ready when the name appears.
    return OwnServiceName(watcher, WATCHER_NAME);
}

void TrayHost::CloseWatcher()
{
    if (watcher == nullptr)
        return;
    g_dbus_connection_unregister_object(watcher, watcherObject);
    g_dbus_connection_close_sync(watcher, nullptr, nullptr);
    g_object_unref(watcher);
    // Makes a further CloseWatcher do nothing, as when Stop follows StopWatcher.
    watcher = nullptr;
}

void TrayHost::OnWatcherMethod(GDBusConnection*, const char* sender, const char*, const char*,
                               const char* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                               gpointer data)
{
    auto* self = static_cast<TrayHost*>(data);
    const char* service = "";
    g_variant_get(parameters, "(&s)", &service);
    // TakeRefusal also counts, so it stands second: only item registrations reach it, and a host
    // registering is neither refused nor counted.
    if (g_strcmp0(method, "RegisterStatusNotifierItem") == 0 && self->TakeRefusal()) {
        g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_FAILED,
                                              "this watcher refuses items");
        return;
    }
    if (g_strcmp0(method, "RegisterStatusNotifierItem") == 0) {
        // Done before the signal and the reply, so that the caller's reply finds the item recorded
        // and its signals subscribed.
        self->Register(sender, service);
        g_dbus_connection_emit_signal(self->watcher, nullptr, WATCHER_PATH, WATCHER_NAME,
                                      "StatusNotifierItemRegistered", g_variant_new("(s)", service), nullptr);
    }
    // A null value sends an empty reply. RegisterStatusNotifierHost gets here with nothing
    // recorded.
    g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* TrayHost::OnWatcherProperty(GDBusConnection*, const char*, const char*, const char*,
                                      const char* property, GError**, gpointer data)
{
    auto* self = static_cast<TrayHost*>(data);
    if (g_strcmp0(property, "IsStatusNotifierHostRegistered") == 0)
        return g_variant_new_boolean(TRUE);
    if (g_strcmp0(property, "ProtocolVersion") == 0)
        return g_variant_new_int32(0);
    // Only RegisteredStatusNotifierItems is left of the declared properties. It lists the last
    // registered item, if any, as bus name and path joined: ":1.7" and "/StatusNotifierItem" give
    // ":1.7/StatusNotifierItem".
    std::lock_guard<std::mutex> guard(self->lock);
    GVariantBuilder items;
    g_variant_builder_init(&items, G_VARIANT_TYPE("as"));
    if (!self->itemBusName.empty())
        g_variant_builder_add(&items, "s", (self->itemBusName + self->itemPath).c_str());
    return g_variant_builder_end(&items);
}

// The service is a bus name or an object path; either way the sender owns the item.
void TrayHost::RefuseRegistrations(bool refuse)
{
    std::lock_guard<std::mutex> guard(lock);
    // Counts from the next registration on; an item already registered is kept.
    refuseRegistrations = refuse;
}

int TrayHost::RefusedRegistrations()
{
    std::lock_guard<std::mutex> guard(lock);
    return refusedRegistrations;
}

// Reads the switch and counts under one lock, so the count grows by one for exactly each
// registration that gets the error.
bool TrayHost::TakeRefusal()
{
    std::lock_guard<std::mutex> guard(lock);
    if (refuseRegistrations)
        refusedRegistrations++;
    return refuseRegistrations;
}

// Makes the sender the one item this host follows, in place of any earlier one. Runs in the
// watcher's callback on the bus thread, where the subscription ids and the fetch state are used
// without the lock.
void TrayHost::Register(const std::string& sender, const std::string& service)
{
    {
        // Released before FetchIcon, which takes the same mutex; std::mutex cannot be locked twice
        // by one thread.
        std::lock_guard<std::mutex> guard(lock);
        registrations++;
        itemBusName = sender;
        // "/tray/item" is used as the path, while a bus name such as ":1.7" or an empty service
        // means the default path.
        itemPath = !service.empty() && service[0] == '/' ? service : DEFAULT_ITEM_PATH;
        changed.notify_all();
    }
    // The old subscription is bound to the earlier sender. If it stayed, the same sender
    // registering twice would have each NewIcon handled twice.
    if (newIconSubscription != 0)
        g_dbus_connection_signal_unsubscribe(host, newIconSubscription);
    newIconSubscription = g_dbus_connection_signal_subscribe(host, sender.c_str(), ITEM_INTERFACE, "NewIcon",
                                                             nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                             OnNewIcon, this, nullptr);
    if (itemSignalSubscription != 0)
        g_dbus_connection_signal_unsubscribe(host, itemSignalSubscription);
    // With no member given this matches every signal of the interface, NewIcon too, so ItemSignals
    // also counts those that LoseNewIcons drops.
    itemSignalSubscription = g_dbus_connection_signal_subscribe(host, sender.c_str(), ITEM_INTERFACE, nullptr,
                                                                nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                                OnItemSignal, this, nullptr);
    if (menuUpdateSubscription != 0)
        g_dbus_connection_signal_unsubscribe(host, menuUpdateSubscription);
    menuUpdateSubscription = g_dbus_connection_signal_subscribe(
        host, sender.c_str(), MENU_INTERFACE, "ItemsPropertiesUpdated", nullptr, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        OnMenuUpdate, this, nullptr);
    // The next fetch to start takes this mark and clears it. If a call is in flight now, the mark
    // waits for the one after it.
    registrationWaits = true;
    FetchIcon();
}

void TrayHost::OnMenuUpdate(GDBusConnection*, const char*, const char*, const char*, const char*,
                            GVariant* parameters, gpointer data)
{
    auto* self = static_cast<TrayHost*>(data);
    // Signals are not checked against any description, and g_variant_get needs the exact type, so
    // another shape is ignored here.
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(a(ia{sv})a(ias))")))
        return;
    GVariantIter* updated = nullptr;
    // The second array, the removed properties, is skipped.
    g_variant_get(parameters, "(a(ia{sv})a(ias))", &updated, nullptr);
    gint32 id = 0;
    GVariant* properties = nullptr;
    std::lock_guard<std::mutex> guard(self->lock);
    // Unlike g_variant_iter_next, the loop form frees `properties` itself each round, so there is
    // no unref. An entry holds MenuItem's defaults for whatever the signal did not carry.
    while (g_variant_iter_loop(updated, "(i@a{sv})", &id, &properties))
        self->menuUpdates.push_back(ParseMenuItem(id, properties));
    g_variant_iter_free(updated);
    self->changed.notify_all();
}

void TrayHost::OnItemSignal(GDBusConnection*, const char*, const char*, const char*, const char* signal,
                            GVariant*, gpointer data)
{
    auto* self = static_cast<TrayHost*>(data);
    std::lock_guard<std::mutex> guard(self->lock);
    self->itemSignals[signal]++;
    self->changed.notify_all();
}

void TrayHost::OnNewIcon(GDBusConnection*, const char*, const char*, const char*, const char*, GVariant*,
                         gpointer data)
{
    auto* self = static_cast<TrayHost*>(data);
    {
        std::lock_guard<std::mutex> guard(self->lock);
        self->newIconSignals++;
        // A lost signal is still counted but starts no fetch: after LoseNewIcons(2) the next two
        // raise the count and the third one fetches.
        if (self->newIconsToLose > 0) {
            self->newIconsToLose--;
            return;
        }
    }
    // Set before FetchIcon, which moves it into the fetch it starts or leaves it for the next.
    self->lastSignalUs = NowUs();
    self->FetchIcon();
}

// One call in flight; a NewIcon meanwhile asks for one more, so the last picture held is
// always the latest.
void TrayHost::FetchIcon()
{
    // Three signals during one call set the flag three times and cost one further call.
    if (fetchInFlight) {
        fetchAgain = true;
        return;
    }
    std::string busName, path;
    {
        std::lock_guard<std::mutex> guard(lock);
        busName = itemBusName;
        path = itemPath;
    }
    fetchInFlight = true;
    fetchAgain = false;
    // The signal's time goes with this fetch and is cleared, so a fetch that no signal caused
    // reports 0 and not an older time. Of several signals during one call, the last one's time is
    // kept.
    fetchSignalUs = lastSignalUs;
    lastSignalUs = 0;
    fetchAtRegistration = registrationWaits;
    registrationWaits = false;
    // Asynchronous, so the bus thread can take further signals meanwhile. A reply of another type
    // than (v) arrives in OnIconReply as a failure.
    g_dbus_connection_call(host, busName.c_str(), path.c_str(), "org.freedesktop.DBus.Properties", "Get",
                           g_variant_new("(ss)", ITEM_INTERFACE, "IconPixmap"), G_VARIANT_TYPE("(v)"),
                           G_DBUS_CALL_FLAGS_NONE, HOST_CALL_TIMEOUT_MS, nullptr, OnIconReply, this);
}

void TrayHost::OnIconReply(GObject* source, GAsyncResult* result, gpointer data)
{
    auto* self = static_cast<TrayHost*>(data);
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
    // Cleared on failure too, and before the FetchIcon below, which would otherwise only set the
    // flag again.
    self->fetchInFlight = false;
    if (reply != nullptr) {
        GVariant* value = nullptr;
        g_variant_get(reply, "(v)", &value);
        // The variant may hold any type, and ParsePixmaps needs exactly this one. Anything else,
        // like a failed call, leaves `latest` and its serial alone, so waiters go on waiting.
        if (g_variant_is_of_type(value, G_VARIANT_TYPE("a(iiay)"))) {
            std::vector<ItemPixmap> pixmaps = ParsePixmaps(value);
            std::lock_guard<std::mutex> guard(self->lock);
            // Grows with each reading, even when the picture is the same; WaitForIcon tells new
            // readings by it.
            self->latest.serial++;
            self->latest.receivedUs = NowUs();
            self->latest.signalUs = self->fetchSignalUs;
            self->latest.atRegistration = self->fetchAtRegistration;
            self->latest.pixmaps = pixmaps;
            // History keeps the serial and the times of each reading but only its pixmaps 16 wide;
            // the full set is in `latest` alone.
            IconReading small = self->latest;
            small.pixmaps.clear();
            for (const ItemPixmap& pixmap : pixmaps)
                if (pixmap.width == 16)
                    small.pixmaps.push_back(pixmap);
            self->history.push_back(small);
            self->changed.notify_all();
        }
        g_variant_unref(value);
        g_variant_unref(reply);
    }
    // Reached after a failed call as well, so a NewIcon that came meanwhile still gets its fetch.
    if (self->fetchAgain && self->host != nullptr)
        self->FetchIcon();
}

void TrayHost::OnNotificationsMethod(GDBusConnection*, const char*, const char*, const char*,
                                     const char* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                                     gpointer data)
{
    auto* self = static_cast<TrayHost*>(data);
    if (g_strcmp0(method, "Notify") == 0) {
        const char *appName, *icon, *summary, *body;
        guint32 replaces;
        GVariant* hints = nullptr;
        gint32 expires = 0;
        // The "&s" strings point into `parameters` and are copied into the record below. The
        // actions are skipped; `hints` is a reference of its own.
        g_variant_get(parameters, "(&su&s&s&s@as@a{sv}i)", &appName, &replaces, &icon, &summary, &body, nullptr,
                      &hints, &expires);
        gboolean transient = FALSE;
        const bool hasTransient = g_variant_lookup(hints, "transient", "b", &transient);
        g_variant_unref(hints);
        std::lock_guard<std::mutex> guard(self->lock);
        // As servers do: a notice of this server's is replaced in place, keeping its id;
        // anything else is a new notice with the next id.
        uint32_t id = 0;
        // With 4 as the last id, replacing a known 3 returns 3, while replacing an unknown 9
        // returns 5.
        for (const Notification& shown : self->notifications)
            if (replaces != 0 && shown.id == replaces)
                id = replaces;
        if (id == 0)
            id = ++self->lastNotificationId;
        // A replacement is added as a further record, so an id can occur twice and
        // WaitForNotifications counts Notify calls, not notices on show.
        self->notifications.push_back(
            Notification{appName, summary, body, replaces, id, expires, hasTransient && transient});
        self->changed.notify_all();
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", id));
    } else if (g_strcmp0(method, "GetCapabilities") == 0) {
        // "^as" reads up to the null at the end.
        const char* capabilities[] = {"body", nullptr};
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", capabilities));
    } else if (g_strcmp0(method, "GetServerInformation") == 0) {
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(ssss)", "test", "test", "1", "1.2"));
    } else {
        // CloseNotification is only acknowledged; its record stays, and its id can still be
        // replaced.
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }
}

int TrayHost::Registrations()
{
    std::lock_guard<std::mutex> guard(lock);
    return registrations;
}

// The count runs from the host's creation, not from this call, so a number already reached returns
// at once.
bool TrayHost::WaitForRegistrations(int count, Millis timeout)
{
    std::unique_lock<std::mutex> guard(lock);
    return changed.wait_for(guard, std::chrono::milliseconds(timeout), [&] { return registrations >= count; });
}

std::string TrayHost::ItemBusName()
{
    std::lock_guard<std::mutex> guard(lock);
    return itemBusName;
}

std::string TrayHost::ItemPath()
{
    std::lock_guard<std::mutex> guard(lock);
    return itemPath;
}

IconReading TrayHost::Latest()
{
    std::lock_guard<std::mutex> guard(lock);
    return latest;
}

// Hands readings newer than `afterSerial` to `accept` until it takes one or time runs out. `last`
// receives each reading judged, so after a timeout it holds the last one refused; it is untouched
// if none came.
bool TrayHost::WaitForIcon(const std::function<bool(const IconReading&)>& accept, Millis timeout,
                           uint64_t afterSerial, IconReading* last)
{
    const long long end = NowMs() + timeout;
    uint64_t judged = afterSerial;
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
        if (latest.serial > judged) {
            judged = latest.serial;
            IconReading reading = latest;
            if (last != nullptr)
                *last = reading;
            // `accept` runs on a copy without the lock, so it may call this object's own methods,
            // and the bus thread can go on recording.
            guard.unlock();
            bool taken = accept(reading);
            guard.lock();
            if (taken)
                return true;
            // Looks again before waiting, since a reading stored during `accept` has already sent
            // its notification. If the serial went from 5 to 7 meanwhile, only 7 is judged.
            continue;
        }
        // Reached only when nothing new is there, so a fresh reading is judged even if the time
        // has just run out.
        const long long left = end - NowMs();
        if (left <= 0)
            return false;
        changed.wait_for(guard, std::chrono::milliseconds(left));
    }
}

int TrayHost::NewIconSignals()
{
    std::lock_guard<std::mutex> guard(lock);
    return newIconSignals;
}

void TrayHost::LoseNewIcons(int count)
{
    std::lock_guard<std::mutex> guard(lock);
    // Replaces what was left of an earlier count rather than adding to it; 0 ends the losing.
    newIconsToLose = count;
}

int TrayHost::ItemSignals(const std::string& name)
{
    std::lock_guard<std::mutex> guard(lock);
    // find, not [], so asking for a signal that never came adds no entry.
    const auto found = itemSignals.find(name);
    return found != itemSignals.end() ? found->second : 0;
}

std::vector<IconReading> TrayHost::History()
{
    std::lock_guard<std::mutex> guard(lock);
    return history;
}

bool TrayHost::WaitForNotifications(size_t count, Millis timeout)
{
    std::unique_lock<std::mutex> guard(lock);
    return changed.wait_for(guard, std::chrono::milliseconds(timeout), [&] { return notifications.size() >= count; });
}

// The bus's unique name for the host connection, or empty text before Start has connected and
// after Stop.
std::string TrayHost::NotificationServer() const
{
    return host != nullptr ? g_dbus_connection_get_unique_name(host) : "";
}

std::vector<Notification> TrayHost::Notifications()
{
    std::lock_guard<std::mutex> guard(lock);
    return notifications;
}

// Returns empty text on success and the error's message otherwise. A floating `args` is consumed
// by the call, so the caller does not free it.
std::string TrayHost::CallItem(const char* method, GVariant* args)
{
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(host, ItemBusName().c_str(), ItemPath().c_str(), ITEM_INTERFACE,
                                                  method, args, nullptr, G_DBUS_CALL_FLAGS_NONE, HOST_CALL_TIMEOUT_MS,
                                                  nullptr, &error);
    if (reply == nullptr)
        return ErrorText(error);
    g_variant_unref(reply);
    return "";
}

// The caller owns the value and must unref it. Null stands for any failure, without the reason.
GVariant* TrayHost::ReadItemProperty(const char* name)
{
    GVariant* reply = g_dbus_connection_call_sync(
        host, ItemBusName().c_str(), ItemPath().c_str(), "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", ITEM_INTERFACE, name), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE,
        HOST_CALL_TIMEOUT_MS, nullptr, nullptr);
    if (reply == nullptr)
        return nullptr;
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    g_variant_unref(reply);
    return value;
}

std::string TrayHost::ItemStringProperty(const char* name)
{
    GVariant* value = ReadItemProperty(name);
    if (value == nullptr)
        return "<none>";
    std::string text = g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) ||
                               g_variant_is_of_type(value, G_VARIANT_TYPE_OBJECT_PATH)
                           ? g_variant_get_string(value, nullptr)
                           : "<not a string>";
    g_variant_unref(value);
    return text;
}

// On success the caller owns the reply and `error` is untouched; on null `error` holds the
// message, so it must not be null.
GVariant* TrayHost::Call(bool onMenu, const char* method, GVariant* args, Millis timeout, std::string* error)
{
    // The menu's path is asked of the item first, under the general limit: with a timeout of 500 a
    // menu call may take 10000 ms for the path and then 500 for itself.
    const std::string path = onMenu ? ItemStringProperty("Menu") : ItemPath();
    GError* failure = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(host, ItemBusName().c_str(), path.c_str(),
                                                  onMenu ? MENU_INTERFACE : ITEM_INTERFACE, method, args, nullptr,
                                                  G_DBUS_CALL_FLAGS_NONE, timeout, nullptr, &failure);
    if (reply == nullptr)
        *error = ErrorText(failure);
    return reply;
}

// Any value for Id will do, as it is thrown away. An error reply counts as no answer, just like a
// timeout.
bool TrayHost::ItemAnswers(Millis timeout)
{
    GVariant* reply = g_dbus_connection_call_sync(
        host, ItemBusName().c_str(), ItemPath().c_str(), "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", ITEM_INTERFACE, "Id"), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, timeout,
        nullptr, nullptr);
    if (reply != nullptr)
        g_variant_unref(reply);
    return reply != nullptr;
}

std::vector<MenuItem> TrayHost::MenuItems(std::string* error)
{
    std::string menuPath = ItemStringProperty("Menu");
    // GDBus demands a valid object path and treats another as a programming error, so the text is
    // checked before the call.
    if (menuPath.empty() || menuPath[0] != '/') {
        *error = "no menu path: " + menuPath;
        return {};
    }
    GError* failure = nullptr;
    // An empty list asks for all properties. The 0 and -1 in the call ask for the root and every
    // depth below it, though ParseMenuChildren returns only the top level.
    const char* const allProperties[] = {nullptr};
    GVariant* reply = g_dbus_connection_call_sync(
        host, ItemBusName().c_str(), menuPath.c_str(), MENU_INTERFACE, "GetLayout",
        g_variant_new("(ii^as)", 0, -1, allProperties),
        G_VARIANT_TYPE("(u(ia{sv}av))"), G_DBUS_CALL_FLAGS_NONE, HOST_CALL_TIMEOUT_MS, nullptr, &failure);
    if (reply == nullptr) {
        *error = "GetLayout: " + ErrorText(failure);
        return {};
    }
    // Child 0 is the layout's revision number, child 1 the root item.
    GVariant* layout = g_variant_get_child_value(reply, 1);
    std::vector<MenuItem> items = ParseMenuChildren(layout);
    g_variant_unref(layout);
    g_variant_unref(reply);
    return items;
}

std::string TrayHost::CallMenu(const char* method, GVariant* args, GVariant** reply)
{
    std::string menuPath = ItemStringProperty("Menu");
    GError* error = nullptr;
    GVariant* answer = g_dbus_connection_call_sync(host, ItemBusName().c_str(), menuPath.c_str(), MENU_INTERFACE,
                                                   method, args, nullptr, G_DBUS_CALL_FLAGS_NONE, HOST_CALL_TIMEOUT_MS,
                                                   nullptr, &error);
    if (answer == nullptr)
        return ErrorText(error);
    // A caller that passes `reply` gets the reference and must unref it; on failure `*reply` is
    // left as it was.
    if (reply != nullptr)
        *reply = answer;
    else
        g_variant_unref(answer);
    return "";
}

std::vector<MenuItem> TrayHost::MenuUpdates()
{
    std::lock_guard<std::mutex> guard(lock);
    return menuUpdates;
}

bool TrayHost::WaitForMenuUpdates(size_t count, Millis timeout)
{
    std::unique_lock<std::mutex> guard(lock);
    // Counts items, not signals: one ItemsPropertiesUpdated with three items adds three.
    return changed.wait_for(guard, std::chrono::milliseconds(timeout), [&] { return menuUpdates.size() >= count; });
}

// Sends the "clicked" event that a panel sends for a chosen entry. Empty text back means the
// application answered the call, otherwise it is the error's message.
std::string TrayHost::ClickMenuItem(int id)
{
    std::string menuPath = ItemStringProperty("Menu");
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_sync(
        host, ItemBusName().c_str(), menuPath.c_str(), MENU_INTERFACE, "Event",
        g_variant_new("(isvu)", id, "clicked", g_variant_new_string(""), 0u), nullptr, G_DBUS_CALL_FLAGS_NONE,
        HOST_CALL_TIMEOUT_MS, nullptr, &error);
    if (reply == nullptr)
        return ErrorText(error);
    g_variant_unref(reply);
    return "";
}
