// The game's docked icon read back from the screen of an X11 system tray.
#include "tests/desktop/system_tray.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

namespace {

// Looks at an X11 tray from outside, over an Xlib connection of its own: who owns the tray
// selection, which window is the icon, where it shows and what is drawn there. Open must succeed
// before any other method, as they use the connection unchecked. FindIcon yields the window that
// VisibleRect, DepthOf and CountDraws take, and the root coordinates from VisibleRect are what
// Read takes. A window can vanish between two of these calls, so Open installs this handler, which
// swallows X errors and leaves failure to show in return values.
int IgnoreErrors(::Display*, XErrorEvent*)
{
    return 0;
}

Atom TraySelection(::Display* display)
{
    // False creates a missing atom, so the result is usable even before any tray has run.
    return XInternAtom(display, "_NET_SYSTEM_TRAY_S0", False);
}

} // namespace

TrayScreen::~TrayScreen()
{
    if (connection != nullptr)
        XCloseDisplay(connection);
}

bool TrayScreen::Open(const std::string& display)
{
    connection = XOpenDisplay(display.c_str());
    if (connection == nullptr)
        return false;
    // Xlib's default handler ends the process, so one BadWindow from a closed icon would stop the
    // whole test. The handler holds for the process, not just this connection.
    XSetErrorHandler(IgnoreErrors);
    return true;
}

bool TrayScreen::TrayOwned()
{
    return XGetSelectionOwner(connection, TraySelection(connection)) != None;
}

bool TrayScreen::AnnounceTrayAgain()
{
    const Window owner = XGetSelectionOwner(connection, TraySelection(connection));
    if (owner == None)
        return false;
    // The selection does not change hands; the message names the window that owns it already.
    ForgeTrayAnnouncements({owner});
    return true;
}

void TrayScreen::ForgeTrayAnnouncements(const std::vector<XWindow>& named)
{
    const Window root = DefaultRootWindow(connection);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = root;
    event.xclient.message_type = XInternAtom(connection, "MANAGER", False);
    // Format 32 makes Xlib read the data as the longs l[0] to l[4]; the unset ones stay zero.
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = static_cast<long>(TraySelection(connection));
    for (XWindow window : named) {
        event.xclient.data.l[2] = static_cast<long>(window);
        // Sent to clients that select StructureNotifyMask on the root, which is where a tray
        // client waits for MANAGER.
        XSendEvent(connection, root, False, StructureNotifyMask, &event);
    }
    // XSendEvent only queues; after the sync the server has handled every message.
    XSync(connection, False);
}

XWindow TrayScreen::Root()
{
    return DefaultRootWindow(connection);
}

namespace {

bool HasProperty(::Display* display, Window window, const char* name)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // A missing property still gives Success, with type None, so both are checked. The value
    // itself does not matter.
    const bool found = XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 4,
                                          False, AnyPropertyType, &type, &format, &count, &after,
                                          &data) == Success &&
                       type != None;
    if (data != nullptr)
        XFree(data);
    return found;
}

} // namespace

std::vector<std::string> TrayScreen::ClassOf(XWindow window)
{
    XClassHint hint{};
    if (!XGetClassHint(connection, window, &hint))
        return {};
    // The result has either two names or none, which FindIcon relies on before it reads names[1].
    std::vector<std::string> names = {hint.res_name != nullptr ? hint.res_name : "",
                                      hint.res_class != nullptr ? hint.res_class : ""};
    if (hint.res_name != nullptr)
        XFree(hint.res_name);
    if (hint.res_class != nullptr)
        XFree(hint.res_class);
    return names;
}

std::string TrayScreen::NetWmNameOf(XWindow window)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string name;
    // The length counts 32-bit units, so 64 reads at most 256 bytes of the name.
    if (XGetWindowProperty(connection, window, XInternAtom(connection, "_NET_WM_NAME", False), 0,
                           64, False, XInternAtom(connection, "UTF8_STRING", False), &type,
                           &format, &count, &after, &data) == Success &&
        data != nullptr && format == 8)
        name.assign(reinterpret_cast<char*>(data), count);
    if (data != nullptr)
        XFree(data);
    return name;
}

int TrayScreen::DepthOf(XWindow window)
{
    XWindowAttributes attributes{};
    return XGetWindowAttributes(connection, window, &attributes) ? attributes.depth : 0;
}

XWindow TrayScreen::FindIcon()
{
    XSync(connection, False);
    std::vector<XWindow> all;
    // Trays nest the icon a few windows deep (a socket, a frame); any depth a tray uses.
    CollectWindows(connection, DefaultRootWindow(connection), all, 64);
    for (XWindow window : all) {
        const std::vector<std::string> names = ClassOf(window);
        if (names.size() == 2 && names[1] == "Quadrune" && HasProperty(connection, window, "_XEMBED_INFO"))
            return window;
    }
    return 0;
}

bool TrayScreen::VisibleRect(XWindow window, TrayRect* rect)
{
    XWindowAttributes attributes{};
    // IsViewable also needs every ancestor mapped, so an icon inside a hidden tray does not count.
    if (!XGetWindowAttributes(connection, window, &attributes) || attributes.map_state != IsViewable)
        return false;
    Window child = None;
    int x = 0, y = 0;
    // The attributes place a window relative to its parent; translating its corner (0, 0) gives
    // the place on the screen.
    if (!XTranslateCoordinates(connection, window, DefaultRootWindow(connection), 0, 0, &x, &y, &child))
        return false;
    *rect = TrayRect{x, y, attributes.width, attributes.height};
    return true;
}

// The damage object reports each time its region turns from empty to not empty; it is
// emptied after every report, so each drawing (or close burst of drawing) counts once. What
// was damaged before the count began is emptied first.
int TrayScreen::CountDraws(XWindow window, Millis period)
{
    int eventBase = 0, errorBase = 0;
    // -1 keeps a server without DAMAGE apart from a window that was drawn 0 times.
    if (!XDamageQueryExtension(connection, &eventBase, &errorBase))
        return -1;
    const Damage damage = XDamageCreate(connection, window, XDamageReportNonEmpty);
    XDamageSubtract(connection, damage, None, None);
    XSync(connection, False);
    auto drain = [&]() {
        int reports = 0;
        // XPending does not wait for events, so the period's loop keeps its own time. Other events
        // on this connection are dropped here.
        while (XPending(connection) > 0) {
            XEvent event;
            XNextEvent(connection, &event);
            if (event.type == eventBase + XDamageNotify &&
                reinterpret_cast<XDamageNotifyEvent&>(event).damage == damage) {
                reports++;
                XDamageSubtract(connection, damage, None, None);
            }
        }
        return reports;
    };
    drain();
    int draws = 0;
    const long long end = NowMs() + period;
    while (NowMs() < end) {
        draws += drain();
        SleepMs(10);
    }
    XDamageDestroy(connection, damage);
    XSync(connection, False);
    return draws;
}

std::vector<Colour> TrayScreen::Read(const TrayRect& rect)
{
    std::vector<Colour> pixels;
    // Reading the root gives what the screen shows, the tray's background included. A rectangle
    // reaching off the screen fails and gives an empty list.
    XImage* image = XGetImage(connection, DefaultRootWindow(connection), rect.x, rect.y,
                              static_cast<unsigned>(rect.width), static_cast<unsigned>(rect.height),
                              AllPlanes, ZPixmap);
    if (image == nullptr)
        return pixels;
    for (int y = 0; y < rect.height; y++)
        for (int x = 0; x < rect.width; x++) {
            const unsigned long pixel = XGetPixel(image, x, y);
            // The shifts expect 8 bits each with red on top: 0x336699 gives 0x33, 0x66, 0x99.
            pixels.push_back(Colour{static_cast<uint8_t>((pixel & image->red_mask) >> 16),
                                    static_cast<uint8_t>((pixel & image->green_mask) >> 8),
                                    static_cast<uint8_t>(pixel & image->blue_mask)});
        }
    XDestroyImage(image);
    return pixels;
}
