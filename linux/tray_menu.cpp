// The tray item's menu over com.canonical.dbusmenu: "Pause"/"Resume", the "Start at Login"
// check and "Close Quadrune…".
// Most hosts open it on a right click instead of calling ContextMenu.
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "core/mid_end.h"
#include "linux/linux_shell.h"

namespace {

constexpr char MENU_PATH[] = "/MenuBar";
constexpr char MENU_INTERFACE[] = "com.canonical.dbusmenu";
constexpr int ROOT_ID = 0;
constexpr int PAUSE_ID = 1;
constexpr int CLOSE_ID = 2;
constexpr int AUTOSTART_ID = 3;
constexpr int SEPARATOR_ID = 4;
// The root's children, top to bottom.
constexpr int MENU_ITEMS[] = {PAUSE_ID, AUTOSTART_ID, SEPARATOR_ID, CLOSE_ID};
constexpr guint32 LAYOUT_REVISION = 1;   // the items never change, only a label or a check does
constexpr int MENU_DEPTH = 1;            // the root's children have none of their own
// Longer names are no property's and are not worth comparing, nor repeating in an error.
constexpr size_t MAX_NAME_LENGTH = 64;
constexpr char CLOSE_LABEL[] = "Close Quadrune\u2026";
constexpr char AUTOSTART_LABEL[] = "Start at Login";

constexpr char MENU_XML[] =
    "<node>"
    " <interface name='com.canonical.dbusmenu'>"
    "  <property name='Version' type='u' access='read'/>"
    "  <property name='TextDirection' type='s' access='read'/>"
    "  <property name='Status' type='s' access='read'/>"
    "  <property name='IconThemePath' type='as' access='read'/>"
    "  <method name='GetLayout'>"
    "   <arg type='i' name='parentId' direction='in'/>"
    "   <arg type='i' name='recursionDepth' direction='in'/>"
    "   <arg type='as' name='propertyNames' direction='in'/>"
    "   <arg type='u' name='revision' direction='out'/>"
    "   <arg type='(ia{sv}av)' name='layout' direction='out'/>"
    "  </method>"
    "  <method name='GetGroupProperties'>"
    "   <arg type='ai' name='ids' direction='in'/>"
    "   <arg type='as' name='propertyNames' direction='in'/>"
    "   <arg type='a(ia{sv})' name='properties' direction='out'/>"
    "  </method>"
    "  <method name='GetProperty'>"
    "   <arg type='i' name='id' direction='in'/>"
    "   <arg type='s' name='name' direction='in'/>"
    "   <arg type='v' name='value' direction='out'/>"
    "  </method>"
    "  <method name='Event'>"
    "   <arg type='i' name='id' direction='in'/>"
    "   <arg type='s' name='eventId' direction='in'/>"
    "   <arg type='v' name='data' direction='in'/>"
    "   <arg type='u' name='timestamp' direction='in'/>"
    "  </method>"
    "  <method name='EventGroup'>"
    "   <arg type='a(isvu)' name='events' direction='in'/>"
    "   <arg type='ai' name='idErrors' direction='out'/>"
    "  </method>"
    "  <method name='AboutToShow'>"
    "   <arg type='i' name='id' direction='in'/>"
    "   <arg type='b' name='needUpdate' direction='out'/>"
    "  </method>"
    "  <method name='AboutToShowGroup'>"
    "   <arg type='ai' name='ids' direction='in'/>"
    "   <arg type='ai' name='updatesNeeded' direction='out'/>"
    "   <arg type='ai' name='idErrors' direction='out'/>"
    "  </method>"
    "  <signal name='ItemsPropertiesUpdated'>"
    "   <arg type='a(ia{sv})' name='updatedProps'/>"
    "   <arg type='a(ias)' name='removedProps'/>"
    "  </signal>"
    "  <signal name='LayoutUpdated'>"
    "   <arg type='u' name='revision'/>"
    "   <arg type='i' name='parent'/>"
    "  </signal>"
    "  <signal name='ItemActivationRequested'>"
    "   <arg type='i' name='id'/>"
    "   <arg type='u' name='timestamp'/>"
    "  </signal>"
    " </interface>"
    "</node>";

GDBusConnection* menuConnection = nullptr;
GDBusNodeInfo* menuInfo = nullptr;
guint menuRegistration = 0;
bool labelSaysResume = false;
int checkShown = -1;   // the "Start at Login" check last sent to the host; -1 before any
// Every property name some item has: what a request's list of names is cut down to.
std::vector<std::string> menuPropertyNames;

const char* PauseLabel()
{
    return labelSaysResume ? "Resume" : "Pause";
}

const char* ItemLabel(int id)
{
    if (id == PAUSE_ID)
        return PauseLabel();
    return id == AUTOSTART_ID ? AUTOSTART_LABEL : CLOSE_LABEL;
}

bool KnownItem(int id)
{
    if (id == ROOT_ID)
        return true;
    for (int item : MENU_ITEMS)
        if (item == id)
            return true;
    return false;
}

// An empty list of wanted names asks for every property.
bool Wanted(const char* name, GVariant* wantedNames)
{
    if (wantedNames == nullptr || g_variant_n_children(wantedNames) == 0)
        return true;
    GVariantIter iter;
    const char* wanted = nullptr;
    g_variant_iter_init(&iter, wantedNames);
    while (g_variant_iter_next(&iter, "&s", &wanted))
        if (std::string(wanted) == name)
            return true;
    return false;
}

void AddProperty(GVariantBuilder* builder, const char* name, GVariant* value, GVariant* wantedNames)
{
    if (Wanted(name, wantedNames))
        g_variant_builder_add(builder, "{sv}", name, value);
    else
        g_variant_unref(g_variant_ref_sink(value));
}

GVariant* ItemProperties(int id, GVariant* wantedNames)
{
    GVariantBuilder builder;
    g_variant_builder_init(&builder, G_VARIANT_TYPE("a{sv}"));
    if (id == ROOT_ID) {
        AddProperty(&builder, "children-display", g_variant_new_string("submenu"), wantedNames);
    } else if (id == SEPARATOR_ID) {
        AddProperty(&builder, "type", g_variant_new_string("separator"), wantedNames);
        AddProperty(&builder, "visible", g_variant_new_boolean(TRUE), wantedNames);
    } else {
        AddProperty(&builder, "type", g_variant_new_string("standard"), wantedNames);
        AddProperty(&builder, "label", g_variant_new_string(ItemLabel(id)), wantedNames);
        AddProperty(&builder, "enabled", g_variant_new_boolean(TRUE), wantedNames);
        AddProperty(&builder, "visible", g_variant_new_boolean(TRUE), wantedNames);
        // Read from the file at each request: the player may change it behind the menu.
        if (id == AUTOSTART_ID) {
            AddProperty(&builder, "toggle-type", g_variant_new_string("checkmark"), wantedNames);
            const int check = AutostartEnabled() ? 1 : 0;
            if (Wanted("toggle-state", wantedNames))
                checkShown = check;
            AddProperty(&builder, "toggle-state", g_variant_new_int32(check), wantedNames);
        }
    }
    return g_variant_builder_end(&builder);
}

constexpr size_t ITEM_COUNT = 1 + std::size(MENU_ITEMS);   // the root and its children

bool MenuPropertyName(const char* name)
{
    for (const std::string& known : menuPropertyNames)
        if (known == name)
            return true;
    return false;
}

void LearnItemPropertyNames(int id)
{
    GVariant* properties = g_variant_ref_sink(ItemProperties(id, nullptr));
    GVariantIter iter;
    const char* name = nullptr;
    g_variant_iter_init(&iter, properties);
    while (g_variant_iter_next(&iter, "{&sv}", &name, nullptr))
        if (!MenuPropertyName(name))
            menuPropertyNames.push_back(name);
    g_variant_unref(properties);
}

// Reading the items' properties here sends nothing to a host: the check's record of what
// was sent stays as it was.
void LearnPropertyNames()
{
    const int shown = checkShown;
    menuPropertyNames.clear();
    LearnItemPropertyNames(ROOT_ID);
    for (int id : MENU_ITEMS)
        LearnItemPropertyNames(id);
    checkShown = shown;
}

// A request's list of names cut down to the menu's own property names, once each, so that
// an answer costs what the menu has however long the list is. A list that names none of
// them keeps one unknown name: an empty list would ask for every property.
GVariant* BoundedNames(GVariant* requested)
{
    GVariantBuilder names;
    g_variant_builder_init(&names, G_VARIANT_TYPE("as"));
    std::vector<std::string> kept;
    GVariantIter iter;
    const char* name = nullptr;
    g_variant_iter_init(&iter, requested);
    while (g_variant_iter_next(&iter, "&s", &name)) {
        const bool known = std::strlen(name) <= MAX_NAME_LENGTH && MenuPropertyName(name);
        bool repeated = false;
        for (const std::string& k : kept)
            repeated = repeated || k == name;
        if (known && !repeated) {
            kept.push_back(name);
            g_variant_builder_add(&names, "s", name);
        }
    }
    if (kept.empty() && g_variant_n_children(requested) != 0)
        g_variant_builder_add(&names, "s", "");
    return g_variant_ref_sink(g_variant_builder_end(&names));
}

// Each id once, in the order asked, and only the menu's own: at most one entry per item.
std::vector<int> BoundedIds(GVariant* requested)
{
    gsize count = 0;
    const gint32* ids =
        static_cast<const gint32*>(g_variant_get_fixed_array(requested, &count, sizeof(gint32)));
    std::vector<int> kept;
    for (gsize i = 0; i < count; i++) {
        bool repeated = false;
        for (int k : kept)
            repeated = repeated || k == ids[i];
        if (KnownItem(ids[i]) && !repeated)
            kept.push_back(ids[i]);
    }
    return kept;
}

// Unknown ids are reported once each, and no more of them than the menu has items.
void AddIdError(std::vector<int>* errors, int id)
{
    for (int e : *errors)
        if (e == id)
            return;
    if (errors->size() < ITEM_COUNT)
        errors->push_back(id);
}

GVariant* IdList(const std::vector<int>& ids)
{
    return g_variant_new_fixed_array(G_VARIANT_TYPE_INT32, ids.data(), ids.size(), sizeof(gint32));
}

// A negative depth asks for the whole tree, which is MENU_DEPTH deep; the depth only ever
// shrinks from there, so no request can make it overflow.
GVariant* ItemLayout(int id, int depth, GVariant* wantedNames)
{
    GVariantBuilder children;
    g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
    if (depth < 0 || depth > MENU_DEPTH)
        depth = MENU_DEPTH;
    if (id == ROOT_ID && depth != 0)
        for (int child : MENU_ITEMS)
            g_variant_builder_add(&children, "v", ItemLayout(child, depth - 1, wantedNames));
    return g_variant_new("(i@a{sv}av)", id, ItemProperties(id, wantedNames), &children);
}

void ReturnUnknownItem(GDBusMethodInvocation* invocation, int id)
{
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                          "No menu item %d", id);
}

void OnGetLayout(GVariant* parameters, GDBusMethodInvocation* invocation)
{
    gint32 parent = 0;
    gint32 depth = 0;
    GVariant* requestedNames = nullptr;
    g_variant_get(parameters, "(ii@as)", &parent, &depth, &requestedNames);
    GVariant* wantedNames = BoundedNames(requestedNames);
    g_variant_unref(requestedNames);
    if (KnownItem(parent))
        g_dbus_method_invocation_return_value(
            invocation, g_variant_new("(u@(ia{sv}av))", LAYOUT_REVISION,
                                      ItemLayout(parent, depth, wantedNames)));
    else
        ReturnUnknownItem(invocation, parent);
    g_variant_unref(wantedNames);
}

void OnGetGroupProperties(GVariant* parameters, GDBusMethodInvocation* invocation)
{
    GVariant* ids = nullptr;
    GVariant* requestedNames = nullptr;
    g_variant_get(parameters, "(@ai@as)", &ids, &requestedNames);
    std::vector<int> wantedIds = BoundedIds(ids);
    if (g_variant_n_children(ids) == 0) {
        wantedIds = {ROOT_ID};
        wantedIds.insert(wantedIds.end(), std::begin(MENU_ITEMS), std::end(MENU_ITEMS));
    }
    GVariant* wantedNames = BoundedNames(requestedNames);
    g_variant_unref(requestedNames);
    GVariantBuilder result;
    g_variant_builder_init(&result, G_VARIANT_TYPE("a(ia{sv})"));
    for (int wanted : wantedIds)
        g_variant_builder_add(&result, "(i@a{sv})", wanted, ItemProperties(wanted, wantedNames));
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(ia{sv}))", &result));
    g_variant_unref(ids);
    g_variant_unref(wantedNames);
}

void OnGetProperty(GVariant* parameters, GDBusMethodInvocation* invocation)
{
    gint32 id = 0;
    const char* name = nullptr;
    g_variant_get(parameters, "(i&s)", &id, &name);
    GVariant* value = nullptr;
    if (KnownItem(id)) {
        GVariant* properties = ItemProperties(id, nullptr);
        value = g_variant_lookup_value(properties, name, nullptr);
        g_variant_unref(g_variant_ref_sink(properties));
    }
    if (value == nullptr && std::strlen(name) > MAX_NAME_LENGTH) {
        g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                              "No such property of menu item %d", id);
        return;
    }
    if (value == nullptr) {
        g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                              "No property %s of menu item %d", name, id);
        return;
    }
    g_dbus_method_invocation_return_value(invocation,
                                          g_variant_new("(@v)", g_variant_new_variant(value)));
    g_variant_unref(value);
}

void EmitItemUpdate(int id)
{
    GVariantBuilder updated;
    g_variant_builder_init(&updated, G_VARIANT_TYPE("a(ia{sv})"));
    g_variant_builder_add(&updated, "(i@a{sv})", id, ItemProperties(id, nullptr));
    GVariantBuilder removed;
    g_variant_builder_init(&removed, G_VARIANT_TYPE("a(ias)"));
    g_dbus_connection_emit_signal(menuConnection, nullptr, MENU_PATH, MENU_INTERFACE,
                                  "ItemsPropertiesUpdated",
                                  g_variant_new("(a(ia{sv})a(ias))", &updated, &removed), nullptr);
}

// Hosts that keep the menu between openings ask again only when told to: the file may have
// changed behind the menu since the check was last sent.
bool CheckChangedBehindMenu()
{
    if (checkShown < 0 || (AutostartEnabled() ? 1 : 0) == checkShown)
        return false;
    EmitItemUpdate(AUTOSTART_ID);
    return true;
}

// Only a click acts; hosts also report "opened", "closed" and "hovered". The entry is
// written or removed at once (it opens no box); the check is then sent as the file now
// stands, which puts right a host that flipped it on the click whatever came of it.
bool TakeEvent(int id, const char* eventId)
{
    if (!KnownItem(id))
        return false;
    if (std::string(eventId) != "clicked")
        return true;
    // The click that a host's activation token was given for, whichever entry it hits.
    std::string token = TakeActivationToken();
    if (id == PAUSE_ID)
        QueueItemAction(ItemAction::MenuPause, 0, token);
    if (id == CLOSE_ID)
        QueueItemAction(ItemAction::MenuClose, 0, token);
    if (id == AUTOSTART_ID) {
        ToggleAutostart();
        EmitItemUpdate(AUTOSTART_ID);
    }
    return true;
}

void OnEvent(GVariant* parameters, GDBusMethodInvocation* invocation)
{
    gint32 id = 0;
    const char* eventId = nullptr;
    GVariant* data = nullptr;
    guint32 timestamp = 0;
    g_variant_get(parameters, "(i&svu)", &id, &eventId, &data, &timestamp);
    const bool known = TakeEvent(id, eventId);
    g_variant_unref(data);
    if (known)
        g_dbus_method_invocation_return_value(invocation, nullptr);
    else
        ReturnUnknownItem(invocation, id);
}

// An item is clicked at most once per group: one call queues no more than the menu has items.
void OnEventGroup(GVariant* parameters, GDBusMethodInvocation* invocation)
{
    GVariantIter* events = nullptr;
    g_variant_get(parameters, "(a(isvu))", &events);
    std::vector<int> clicked;
    std::vector<int> errors;
    gint32 id = 0;
    const char* eventId = nullptr;
    GVariant* data = nullptr;
    guint32 timestamp = 0;
    while (g_variant_iter_loop(events, "(i&svu)", &id, &eventId, &data, &timestamp)) {
        bool repeated = false;
        for (int c : clicked)
            repeated = repeated || c == id;
        if (!KnownItem(id))
            AddIdError(&errors, id);
        else if (!repeated && TakeEvent(id, eventId) && std::strcmp(eventId, "clicked") == 0)
            clicked.push_back(id);
    }
    g_variant_iter_free(events);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(@ai)", IdList(errors)));
}

void OnAboutToShowGroup(GVariant* parameters, GDBusMethodInvocation* invocation)
{
    GVariant* ids = nullptr;
    g_variant_get(parameters, "(@ai)", &ids);
    gsize count = 0;
    const gint32* asked =
        static_cast<const gint32*>(g_variant_get_fixed_array(ids, &count, sizeof(gint32)));
    const bool changed = CheckChangedBehindMenu();
    std::vector<int> updates;
    std::vector<int> errors;
    for (gsize i = 0; i < count; i++)
        if (!KnownItem(asked[i]))
            AddIdError(&errors, asked[i]);
        else if (changed && asked[i] == ROOT_ID && updates.empty())
            updates.push_back(ROOT_ID);
    g_variant_unref(ids);
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(@ai@ai)", IdList(updates), IdList(errors)));
}

void OnMenuMethod(GDBusConnection*, const char*, const char*, const char*, const char* method,
                  GVariant* parameters, GDBusMethodInvocation* invocation, gpointer)
{
    const std::string name(method);
    if (name == "GetLayout")
        OnGetLayout(parameters, invocation);
    else if (name == "GetGroupProperties")
        OnGetGroupProperties(parameters, invocation);
    else if (name == "GetProperty")
        OnGetProperty(parameters, invocation);
    else if (name == "Event")
        OnEvent(parameters, invocation);
    else if (name == "EventGroup")
        OnEventGroup(parameters, invocation);
    else if (name == "AboutToShow")
        g_dbus_method_invocation_return_value(invocation,
                                              g_variant_new("(b)", CheckChangedBehindMenu()));
    else if (name == "AboutToShowGroup")
        OnAboutToShowGroup(parameters, invocation);
    else
        g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD,
                                              "No method %s", method);
}

GVariant* OnGetMenuProperty(GDBusConnection*, const char*, const char*, const char*,
                            const char* property, GError** error, gpointer)
{
    const std::string name(property);
    if (name == "Version")
        return g_variant_new_uint32(3);
    if (name == "TextDirection")
        return g_variant_new_string("ltr");
    if (name == "Status")
        return g_variant_new_string("normal");
    if (name == "IconThemePath")
        return g_variant_new_strv(nullptr, 0);
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No property %s", property);
    return nullptr;
}

const GDBusInterfaceVTable menuVTable = {OnMenuMethod, OnGetMenuProperty, nullptr, {}};

}   // namespace

bool RegisterTrayMenu(GDBusConnection* connection)
{
    menuInfo = g_dbus_node_info_new_for_xml(MENU_XML, nullptr);
    GError* error = nullptr;
    menuRegistration = g_dbus_connection_register_object(
        connection, MENU_PATH, menuInfo->interfaces[0], &menuVTable, nullptr, nullptr, &error);
    if (menuRegistration == 0) {
        g_printerr("quadrune: cannot put the tray menu on the bus: %s\n", error->message);
        g_error_free(error);
        return false;
    }
    menuConnection = connection;
    labelSaysResume = MenuOffersResume();
    LearnPropertyNames();
    return true;
}

void UnregisterTrayMenu()
{
    if (menuConnection == nullptr)
        return;
    g_dbus_connection_unregister_object(menuConnection, menuRegistration);
    g_dbus_node_info_unref(menuInfo);
    menuConnection = nullptr;
}

void SyncMenuLabel()
{
    const bool resume = MenuOffersResume();
    if (menuConnection == nullptr || resume == labelSaysResume)
        return;
    labelSaysResume = resume;
    EmitItemUpdate(PAUSE_ID);
}
