// The shared part of the X11 panels: session, screen, XTest input and the host's menu.
#include "tests/hosts/x11_host.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <gio/gio.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "tests/hosts/debian13_root.h"
#include "tests/hosts/menu_entry.h"
#include "tests/hosts/wayland_tools.h"

namespace {

// Runs a desktop panel in an X session of its own and plays the user in front of it. Start checks
// the package, opens the session, the XTest input and a display connection for reading, calls
// Launch, then polls until Ready holds or a program has ended. StartProgram records its children;
// ProgramsRunning watches that list and Stop ends it in reverse. Pointer actions go through
// PointTo, which remembers the last position, while menus, frames and pixels are read over
// `screen`. Methods that return a string give "" for success, apart from Version, whose string is
// the answer itself.
constexpr Millis POLL = 100;
constexpr Millis PACKAGE_QUERY_WAIT = 30000;
constexpr Millis MENU_WAIT = 5000;
// A popup takes the keyboard a moment after it is mapped.
constexpr Millis MENU_SETTLES = 400;

// Viewable override-redirect windows at the top: menus, tooltips, popups.
std::set<Window> Popups(::Display* display)
{
    std::set<Window> popups;
    Window root, parent;
    Window* children = nullptr;
    unsigned count = 0;
    // A failed query gives an empty set, which callers cannot tell from a screen without popups.
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return popups;
    for (unsigned i = 0; i < count; i++) {
        XWindowAttributes attributes;
        // Override-redirect windows are those the window manager leaves alone, as menus ask for.
        // The size limit drops tiny windows: one of 8 x 8 is not counted, one of 9 x 9 is.
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.override_redirect &&
            attributes.map_state == IsViewable && attributes.width > 8 && attributes.height > 8)
            popups.insert(children[i]);
    }
    // Xlib allocates the child list and leaves the pointer null when there are no children.
    if (children != nullptr)
        XFree(children);
    return popups;
}

// The X core protocol has no wheel event: by convention a wheel step is a click of one of the
// buttons 4 to 7.
unsigned WheelButton(WheelTurn turn)
{
    switch (turn) {
    case WheelTurn::Up: return 4;
    case WheelTurn::Down: return 5;
    case WheelTurn::Left: return 6;
    case WheelTurn::Right: return 7;
    }
    return 0;
}

// The frame a reparenting window manager puts a window in: the root window's child that
// holds it; the window itself until it is reparented.
Window FrameOf(::Display* display, Window window)
{
    Window frame = window;
    // Climbs one parent at a time. For a window in a holder in a frame, the steps are window,
    // holder, frame; the frame's parent is the root, so the frame is returned.
    for (;;) {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        // 0 tells the caller that the window could not be queried, for instance because it has
        // closed.
        if (!XQueryTree(display, frame, &root, &parent, &children, &count))
            return 0;
        if (children != nullptr)
            XFree(children);
        if (parent == root)
            return frame;
        frame = parent;
    }
}

} // namespace

// Asks the StatusNotifierWatcher on this bus whether a host has registered, over a new connection
// each time. No connection, no reply within 2000 ms and a value that is not a boolean all count as
// "no", so a caller can simply ask again.
bool WatcherHasHost(const std::string& address)
{
    GError* error = nullptr;
    GDBusConnection* connection = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (connection == nullptr) {
        g_error_free(error);
        return false;
    }
    GVariant* reply = g_dbus_connection_call_sync(
        connection, "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
        "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", "org.kde.StatusNotifierWatcher", "IsStatusNotifierHostRegistered"),
        G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    bool registered = false;
    if (reply != nullptr) {
        // Get returns the property boxed in a variant. Unpacking it takes a reference of its own,
        // so the value and the reply are both released.
        GVariant* value = nullptr;
        g_variant_get(reply, "(v)", &value);
        // The type is tested first because g_variant_get_boolean may only be called on a boolean.
        registered = g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
        g_variant_unref(value);
        g_variant_unref(reply);
    }
    g_dbus_connection_close_sync(connection, nullptr, nullptr);
    g_object_unref(connection);
    return registered;
}

// The format has no line break, so the output is the bare version. A query that fails or outlasts
// its wait gives "", which Start treats as a package that is not installed.
std::string PackageVersion(const std::string& package, HostSystem system)
{
    const Finished asked =
        RunToEnd(OnSystem(system, {"dpkg-query", "-W", "-f=${Version}", package}), EnvironmentWith({}),
                                     PACKAGE_QUERY_WAIT);
    return asked.ended && asked.code == 0 ? asked.out : "";
}

X11HostDriver::~X11HostDriver()
{
    // Inside a destructor this calls X11HostDriver's own Stop, never an override: a derived class
    // has been destroyed by now and must end what it added itself.
    Stop();
}

std::string X11HostDriver::Version()
{
    const std::string version = PackageVersion(Package(), system);
    return version.empty() ? "not installed" : version;
}

std::string X11HostDriver::Start(Millis timeout)
{
    std::string error = system == HostSystem::Debian13 ? Debian13Fault() : "";
    if (!error.empty())
        return error;
    // Checked before the session starts, so a missing package leaves nothing to take down.
    if (PackageVersion(Package(), system).empty())
        return Name() + " is not installed (Debian package " + Package() +
               (system == HostSystem::Debian13 ? " in the Debian 13 root; scripts/debian13-root.sh's list names it)"
                                               : "; scripts/setup.sh test installs it)");
    // From here on a failed step returns with the earlier ones still in place; Stop, which the
    // destructor also calls, takes them down.
    if (!session.Start(&error))
        return error;
    if (!input.Open(session.Display()))
        return "cannot open " + session.Display() + " with XTest";
    // This connection serves the reading side: ReadScreen, the search for popups and the search
    // for a window's frame.
    screen = XOpenDisplay(session.Display().c_str());
    if (screen == nullptr)
        return "cannot open " + session.Display();
    // The game as a player installs it: the host may tie the game's windows to its entry.
    // Inside the root the .deb installed it.
    if (system == HostSystem::Machine)
        error = InstallMenuEntry(session.DataHome());
    if (!error.empty())
        return error;
    error = Launch();
    if (!error.empty())
        return error;
    // The clock starts after Launch has returned, so the timeout covers only the wait for the
    // panel to become ready.
    const long long end = NowMs() + timeout;
    while (NowMs() < end) {
        // Comes before the readiness test, so a panel that has died is reported at once with its
        // last line, not as a timeout.
        if (!ProgramsRunning(&error))
            return error;
        if (Ready())
            return "";
        SleepMs(POLL);
    }
    return Name() + " did not register a status notifier host within " + std::to_string(timeout) + " ms";
}

bool X11HostDriver::Ready()
{
    return WatcherHasHost(session.BusAddress());
}

void X11HostDriver::Stop()
{
    // Last started, first stopped, so a program that relies on an earlier one does not lose it
    // while still running.
    for (auto it = programs.rbegin(); it != programs.rend(); ++it)
        (*it)->Stop();
    programs.clear();
    programNames.clear();
    // The display and the input are closed before session.Stop, while the session they belong to
    // is still up.
    if (screen != nullptr)
        XCloseDisplay(screen);
    screen = nullptr;
    input.Close();
    // No real position is -1, so the first PointTo after a restart does send a move.
    pointerX = pointerY = -1;
    session.Stop();
}

Environment X11HostDriver::GameEnvironment() const
{
    return session.ProgramEnvironment();
}

std::string X11HostDriver::StartProgram(const std::vector<std::string>& argv,
                                        const std::vector<std::string>& changes)
{
    auto program = std::make_unique<ChildProcess>();
    // Only a program that started is recorded, and both lists grow together: ProgramsRunning finds
    // a program's name by its index.
    if (!program->Start(OnSystem(system, argv), session.ProgramEnvironment(changes)))
        return "cannot start " + argv[0];
    programs.push_back(std::move(program));
    programNames.push_back(argv[0]);
    return "";
}

// Copies the service files to where the bus looks for them, hands the bus the environment for the
// programs it starts, then has it read its configuration again. The session must be running, since
// both its folder and its bus address are used.
std::string X11HostDriver::AddBusServices(const std::vector<std::string>& serviceFiles,
                                          const std::vector<std::string>& changes)
{
    const std::filesystem::path folder = session.Folder() + "/bus-services/dbus-1/services";
    std::error_code error;
    // The result is not checked here: if the folder cannot be made, the first copy fails and
    // reports that.
    std::filesystem::create_directories(folder, error);
    for (const std::string& file : serviceFiles) {
        std::filesystem::copy_file(file, folder / std::filesystem::path(file).filename(),
                                   std::filesystem::copy_options::overwrite_existing, error);
        if (error)
            return "cannot copy " + file + ": " + error.message();
    }
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
        session.BusAddress().c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    if (bus == nullptr)
        return "cannot connect to the session bus";
    GVariantBuilder variables;
    g_variant_builder_init(&variables, G_VARIANT_TYPE("a{ss}"));
    for (const std::string& entry : session.ProgramEnvironment(changes)) {
        // Splits at the first equals sign only, so "A=b=c" gives the name A and the value "b=c".
        // Entries without one are left out.
        const size_t equals = entry.find('=');
        if (equals != std::string::npos)
            g_variant_builder_add(&variables, "{ss}", entry.substr(0, equals).c_str(),
                                  entry.substr(equals + 1).c_str());
    }
    std::string fault;
    // The environment goes first, so it is in place by the time the reload makes new services
    // known.
    for (const char* method : {"UpdateActivationEnvironment", "ReloadConfig"}) {
        GError* callError = nullptr;
        // g_variant_new uses up the builder, so it may be passed once only, in the first round;
        // ReloadConfig takes no arguments. The call takes over the new variant's floating
        // reference.
        GVariant* reply = g_dbus_connection_call_sync(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
            std::string(method) == "ReloadConfig" ? nullptr : g_variant_new("(a{ss})", &variables),
            nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &callError);
        if (reply != nullptr)
            g_variant_unref(reply);
        // The first failure is the one returned, but the second call is made all the same.
        if (callError != nullptr && fault.empty())
            fault = std::string(method) + ": " + callError->message;
        if (callError != nullptr)
            g_error_free(callError);
    }
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    return fault;
}

// Stops at the first program that has ended and names it, with its last line as the likely reason.
// `why` is left alone while all are running, and an empty list counts as running.
bool X11HostDriver::ProgramsRunning(std::string* why)
{
    for (size_t i = 0; i < programs.size(); i++) {
        if (programs[i]->Running())
            continue;
        const std::vector<std::string> lines = programs[i]->Lines();
        *why = programNames[i] + " ended";
        if (!lines.empty())
            *why += ": " + lines.back();
        return false;
    }
    return true;
}

bool X11HostDriver::WriteConfigFile(const std::string& relativePath, const std::string& text)
{
    const std::filesystem::path path = session.Folder() + "/config/" + relativePath;
    std::error_code ignored;
    // A failure here needs no report of its own: the file then cannot be opened, and the stream's
    // state returns false.
    std::filesystem::create_directories(path.parent_path(), ignored);
    std::ofstream file(path);
    file << text;
    return static_cast<bool>(file);
}

std::string X11HostDriver::ReadScreen(ScreenImage* image)
{
    if (screen == nullptr)
        return "no display";
    const int width = DisplayWidth(screen, DefaultScreen(screen));
    const int height = DisplayHeight(screen, DefaultScreen(screen));
    XImage* shot = XGetImage(screen, DefaultRootWindow(screen), 0, 0, static_cast<unsigned>(width),
                             static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (shot == nullptr)
        return "XGetImage failed";
    image->width = width;
    image->height = height;
    // Resized rather than cleared, since the loops below write every pixel.
    image->pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            image->pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                static_cast<uint32_t>(XGetPixel(shot, x, y) & 0xFFFFFF);
    // Frees the pixel data together with the XImage.
    XDestroyImage(shot);
    return "";
}

void X11HostDriver::PointTo(int x, int y)
{
    // A move to the remembered place is skipped. The record follows only the moves made here, so
    // code that moves the pointer through `input` directly must bring it back.
    if (x == pointerX && y == pointerY)
        return;
    input.MovePointerTo(x, y);
    pointerX = x;
    pointerY = y;
}

// The top middle of the screen: no panel here is there.
void X11HostDriver::PointerAway()
{
    PointTo(SCREEN_WIDTH / 2, 8);
}

// PointTo sends nothing when the pointer is already there. One pixel right and back makes real
// motion even then, and ends at the position PointTo has on record.
void X11HostDriver::NudgePointer(int x, int y)
{
    PointTo(x, y);
    input.MovePointerBy(1, 0);
    input.MovePointerBy(-1, 0);
}

void X11HostDriver::Click(HostButton button, int x, int y)
{
    PointTo(x, y);
    // X numbers the buttons from the left: 1, 2 and 3 for left, middle and right.
    input.ClickButton(button == HostButton::Left ? 1 : button == HostButton::Middle ? 2 : 3);
}

void X11HostDriver::Wheel(WheelTurn turn, int x, int y)
{
    PointTo(x, y);
    input.ClickButton(WheelButton(turn));
}

// Menus take the keyboard while open: Down walks from the top entry, Return chooses.
std::string X11HostDriver::ChooseMenuEntry(int x, int y, int position)
{
    // Taken before the click, so a tooltip or popup that is already up is not mistaken for the
    // menu.
    const std::set<Window> before = Popups(screen);
    Click(HostButton::Right, x, y);
    Window menu = 0;
    const long long end = NowMs() + MENU_WAIT;
    while (menu == 0 && NowMs() < end) {
        // Any popup missing from the first set counts as the menu; if several are new, the last in
        // the set's order is taken. Its id only ends the wait, since the keys below are not
        // addressed to a window.
        for (Window popup : Popups(screen))
            if (before.count(popup) == 0)
                menu = popup;
        if (menu == 0)
            SleepMs(POLL / 2);
    }
    if (menu == 0)
        return Name() + " opened no menu for a right click on the icon";
    SleepMs(MENU_SETTLES);
    // One Down more than the position, because the first one lands on the top entry: position 0
    // takes one press, position 2 takes three. This relies on the menu opening with nothing
    // selected.
    for (int i = 0; i <= position; i++)
        input.TapKey(XK_Down);
    input.TapKey(XK_Return);
    // Says only that the keys were sent; whether the entry did its work is for the caller to find
    // out.
    return "";
}

std::string X11HostDriver::AnswerCloseQuestion(Millis timeout)
{
    const XWindow box = input.WaitForWindowTitled("Confirm", timeout);
    if (box == 0)
        return "no close question appeared";
    input.AnswerDialog(box, {XK_y}, XK_Alt_L);
    // Waiting for the window to appear and waiting for it to close each get the full timeout, so
    // the whole call can take twice as long.
    if (!input.WaitForWindowGone(box, timeout))
        return "the close question stayed open after Yes";
    return "";
}

// The title bar is the frame's part above the window. The manager frames, places and
// decorates the window a moment after it is mapped: all is read again until it shows.
std::string X11HostDriver::TitleBarShowsAppIcon(Millis timeout)
{
    const XWindow box = input.WaitForWindowTitled("Confirm", timeout);
    if (box == 0)
        return "no close question appeared";
    // A new deadline: the time spent waiting for the window is not taken off the search for the
    // icon.
    const long long end = NowMs() + timeout;
    // The answer if no round ever finds a frame; a later round that finds one without the icon
    // replaces it.
    std::string shown = "the close question has no frame: no window manager draws its title bar";
    do {
        const Window frame = FrameOf(screen, box);
        XWindowAttributes attributes;
        int boxX = 0, boxY = 0;
        Window ignored;
        // The frame is a child of the root, so its attributes are already in screen coordinates.
        // The window's own position is relative to its parent and has to be translated to the
        // root.
        if (frame == 0 || !XGetWindowAttributes(screen, frame, &attributes) ||
            !XTranslateCoordinates(screen, box, DefaultRootWindow(screen), 0, 0, &boxX, &boxY, &ignored))
            return "the close question went away";
        // While both are the same window, the manager has not framed it yet, and the loop looks
        // again.
        if (frame != box) {
            // From the frame's top down to the window's top, across the full frame: a frame at y
            // 100 holding a window at y 124 gives a bar 24 high.
            const ScreenRect titleBar{attributes.x, attributes.y, attributes.width, boxY - attributes.y};
            ScreenImage image;
            std::string error = ReadScreen(&image);
            if (error.empty() && ShowsAppIcon(image, titleBar, &error))
                return "";
            // An error text means that reading or comparing failed, which ends the search. No icon
            // and no error means it is not drawn yet, so another round follows.
            if (!error.empty())
                return error;
            shown = "the title bar at (" + std::to_string(titleBar.x) + ", " + std::to_string(titleBar.y) + "), " +
                    std::to_string(titleBar.width) + " x " + std::to_string(titleBar.height) +
                    ", shows no app icon of the game";
        }
        // The test comes after the pause, so at least one look is taken even with a timeout of 0.
        SleepMs(POLL);
    } while (NowMs() < end);
    return shown;
}
