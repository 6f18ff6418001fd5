// Global input on X11: raw key, button and motion events of all master devices through
// XInput 2, the held key's repeats, and the pointer's place on its monitor.
//
// Nothing here asks the server a question per key: every request is work the server does
// while another program waits for its own input. The repeat settings and the monitors are
// read once and again only when the server says they changed.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xrandr.h>
#include <glib.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "core/monitors.h"
#include "linux/input_rules.h"
#include "linux/linux_shell.h"

namespace {

// A source of the main loop for the input connection. Xlib reads events into its own
// queue during other calls (XQueryPointer), so the queue is looked at before every sleep,
// not only when the descriptor is readable.
struct XSource {
    GSource base;
    gpointer fdTag;
};

// The desktop's key repeat: which keys repeat, after how long and how often.
struct RepeatSettings {
    bool on;
    char perKey[32];   // one bit per keycode
    unsigned delayMs;
    unsigned intervalMs;
};

Display* inputDisplay = nullptr;
int xiOpcode = 0;
// Protocol errors go to the X error handler (Xlib's, or GTK's once a box has opened), which
// ends the program: requests of extensions the server lacks are never sent.
bool monitorsKnown = false;   // RandR 1.5
int randrEventBase = 0;
bool xkbKnown = false;
int xkbEventBase = 0;
GSource* xSource = nullptr;
RepeatSettings repeatSettings{};
std::vector<MonitorRect> monitors;
bool monitorsStale = true;
// The held key: raw events do not repeat, so the repeats are made here.
int repeatKeycode = 0;
int repeatVirtualKey = 0;
unsigned repeatIntervalMs = 0;
GSource* repeatSource = nullptr;

void StopRepeat()
{
    if (repeatSource != nullptr) {
        g_source_destroy(repeatSource);
        g_source_unref(repeatSource);
        repeatSource = nullptr;
    }
    repeatKeycode = 0;
}

gboolean OnRepeat(gpointer);

void ScheduleRepeat(unsigned intervalMs)
{
    if (repeatSource != nullptr) {
        g_source_destroy(repeatSource);
        g_source_unref(repeatSource);
    }
    repeatSource = g_timeout_source_new(intervalMs);
    // Repeats go on under an open box, as the desktop's own do.
    g_source_set_can_recurse(repeatSource, TRUE);
    g_source_set_callback(repeatSource, OnRepeat, nullptr, nullptr);
    g_source_attach(repeatSource, nullptr);
}

gboolean OnRepeat(gpointer)
{
    ScheduleRepeat(repeatIntervalMs);
    OnGameKey(repeatVirtualKey);
    return G_SOURCE_CONTINUE;
}

// Without XKB the desktop's rate cannot be had, and keys do not repeat.
void ReadRepeatSettings()
{
    repeatSettings = RepeatSettings{};
    XKeyboardState keyboard{};
    XGetKeyboardControl(inputDisplay, &keyboard);
    unsigned delay = 0;
    unsigned interval = 0;
    if (!xkbKnown || !XkbGetAutoRepeatRate(inputDisplay, XkbUseCoreKbd, &delay, &interval))
        return;
    repeatSettings.on = keyboard.global_auto_repeat == AutoRepeatModeOn;
    for (int i = 0; i < 32; i++)
        repeatSettings.perKey[i] = keyboard.auto_repeats[i];
    repeatSettings.delayMs = delay > 0 ? delay : 1;
    repeatSettings.intervalMs = interval > 0 ? interval : 1;
}

// As the desktop repeats: only keys it repeats, only the key pressed last, at its rate.
void StartRepeat(int keycode, int virtualKey)
{
    StopRepeat();
    if (keycode < 0 || keycode >= 8 * static_cast<int>(sizeof repeatSettings.perKey))
        return;
    const bool keyRepeats = (repeatSettings.perKey[keycode / 8] >> (keycode % 8)) & 1;
    if (!repeatSettings.on || !keyRepeats)
        return;
    repeatKeycode = keycode;
    repeatVirtualKey = virtualKey;
    repeatIntervalMs = repeatSettings.intervalMs;
    ScheduleRepeat(repeatSettings.delayMs);
}

void OnRawKeyPress(int keycode)
{
    const KeySym keysym = XkbKeycodeToKeysym(inputDisplay, static_cast<KeyCode>(keycode), 0, 0);
    const int virtualKey = VirtualKeyOf(keysym);
    StartRepeat(keycode, virtualKey);
    OnGameKey(virtualKey);
}

void OnRawKeyRelease(int keycode)
{
    if (keycode == repeatKeycode)
        StopRepeat();
}

void OnScreenChanged(XEvent& event)
{
    XRRUpdateConfiguration(&event);   // keeps the screen's size in Xlib up to date
    monitorsStale = true;
}

// The event's data is copied out and freed before the game sees it: a key may open a box,
// whose nested loop reads further events from the same connection.
void OnRawEvent(XEvent& event)
{
    if (!XGetEventData(inputDisplay, &event.xcookie))
        return;
    const int evtype = event.xcookie.evtype;
    const XIRawEvent* raw = static_cast<const XIRawEvent*>(event.xcookie.data);
    const int detail = raw->detail;
    // The repeats are ours; should a server report its own, they would come twice.
    const bool serverRepeat = (raw->flags & XIKeyRepeat) != 0;
    XFreeEventData(inputDisplay, &event.xcookie);
    if (serverRepeat)
        return;
    switch (evtype) {
    case XI_RawKeyPress: OnRawKeyPress(detail); break;
    case XI_RawKeyRelease: OnRawKeyRelease(detail); break;
    case XI_RawButtonPress: OnPointerEvent(detail == 1 || detail == 3 ? detail : 0); break;
    default: break;
    }
}

void HandleXEvent(XEvent& event)
{
    if (event.type == GenericEvent && event.xcookie.extension == xiOpcode)
        OnRawEvent(event);
    else if (xkbKnown && event.type == xkbEventBase + XkbEventCode)
        ReadRepeatSettings();
    else if (monitorsKnown && event.type >= randrEventBase &&
             event.type < randrEventBase + RRNumberEvents)
        OnScreenChanged(event);
}

// Before a sleep only Xlib's own queue is looked at: events not yet read wake the poll on
// the descriptor. XPending or XFlush here would also read the socket at every turn of the
// loop, which pointer motion makes many. The requests made while the game runs are all
// round trips, which send themselves, so nothing waits in Xlib's output buffer in a sleep.
gboolean XPrepare(GSource*, gint* timeout)
{
    *timeout = -1;
    return XEventsQueued(inputDisplay, QueuedAlready) > 0;
}

gboolean XCheck(GSource* source)
{
    XSource* x = reinterpret_cast<XSource*>(source);
    if (g_source_query_unix_fd(source, x->fdTag) & G_IO_IN)
        return TRUE;
    return XEventsQueued(inputDisplay, QueuedAlready) > 0;
}

bool IsRawMotion(const XEvent& event)
{
    return event.type == GenericEvent && event.xcookie.extension == xiOpcode &&
           event.xcookie.evtype == XI_RawMotion;
}

// Raw motion carries nothing the game reads: the pointer's place is asked for when the
// piece follows it, at most once per follow window. So a motion's data is never fetched,
// and motions waiting in a row count as one; the motion still comes before the events
// queued behind it.
gboolean XDispatch(GSource*, GSourceFunc, gpointer)
{
    bool moved = false;
    // One read of the socket per turn; what a handler's round trip reads on the way joins
    // the queue and is handled here too.
    XEventsQueued(inputDisplay, QueuedAfterFlush);
    while (inputDisplay != nullptr && XEventsQueued(inputDisplay, QueuedAlready) > 0) {
        XEvent event;
        XNextEvent(inputDisplay, &event);
        if (IsRawMotion(event)) {
            moved = true;
            continue;
        }
        if (moved) {
            moved = false;
            OnPointerEvent(0);
        }
        HandleXEvent(event);
    }
    if (moved)
        OnPointerEvent(0);
    return G_SOURCE_CONTINUE;
}

GSourceFuncs xFuncs = {XPrepare, XCheck, XDispatch, nullptr, nullptr, nullptr};

bool SelectRawEvents()
{
    int event = 0;
    int error = 0;
    if (!XQueryExtension(inputDisplay, "XInputExtension", &xiOpcode, &event, &error))
        return false;
    // From XInput 2.1 on, raw events come also while another client holds a grab (a
    // menu, a window manager's key binding), as a Windows low-level hook hears everything.
    int major = 2;
    int minor = 2;
    if (XIQueryVersion(inputDisplay, &major, &minor) != Success)
        return false;
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawKeyRelease);
    XISetMask(bits, XI_RawButtonPress);
    XISetMask(bits, XI_RawMotion);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    // Raw events are only selectable on the root window. Nothing is grabbed: every other
    // program still gets every event.
    XISelectEvents(inputDisplay, DefaultRootWindow(inputDisplay), &mask, 1);
    XFlush(inputDisplay);
    return true;
}

// RandR reports changed monitors as screen changes and, on the extension's own event,
// as changed outputs and CRTCs; XKB reports a changed repeat rate or repeating key set.
void LearnExtensions()
{
    int error = 0;
    int major = 0;
    int minor = 0;
    monitorsKnown = XRRQueryExtension(inputDisplay, &randrEventBase, &error) &&
                    XRRQueryVersion(inputDisplay, &major, &minor) &&
                    (major > 1 || (major == 1 && minor >= 5));
    if (monitorsKnown)
        XRRSelectInput(inputDisplay, DefaultRootWindow(inputDisplay),
                       RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask |
                           RROutputChangeNotifyMask);
    int opcode = 0;
    major = XkbMajorVersion;
    minor = XkbMinorVersion;
    xkbKnown = XkbQueryExtension(inputDisplay, &opcode, &xkbEventBase, &error, &major, &minor);
    if (xkbKnown)
        XkbSelectEventDetails(inputDisplay, XkbUseCoreKbd, XkbControlsNotify,
                              XkbRepeatKeysMask | XkbPerKeyRepeatMask,
                              XkbRepeatKeysMask | XkbPerKeyRepeatMask);
}

const std::vector<MonitorRect>& ActiveMonitors()
{
    if (!monitorsKnown || !monitorsStale)
        return monitors;
    monitorsStale = false;
    monitors.clear();
    int count = 0;
    XRRMonitorInfo* info =
        XRRGetMonitors(inputDisplay, DefaultRootWindow(inputDisplay), True, &count);
    for (int i = 0; i < count; i++)
        monitors.push_back(MonitorRect{info[i].x, info[i].y, info[i].x + info[i].width,
                                       info[i].y + info[i].height});
    if (info != nullptr)
        XRRFreeMonitors(info);
    return monitors;
}

// Xlib ends the program when this returns, and exit handlers would only talk to the
// broken connection again: so the program ends here, at once, with its one line.
int OnDisplayLost(Display* display)
{
    std::fprintf(stderr, "quadrune: lost the connection to the X display %s; the game ends\n",
                 DisplayString(display));
    _exit(1);
}

// Without RandR 1.5 the whole screen counts as one monitor.
PointerOnMonitor LocateOnMonitors(int x, int y)
{
    const std::vector<MonitorRect>& known = ActiveMonitors();
    if (!known.empty())
        return LocatePointer(x, y, known.data(), static_cast<int>(known.size()));
    const int screen = DefaultScreen(inputDisplay);
    const MonitorRect whole{0, 0, DisplayWidth(inputDisplay, screen),
                            DisplayHeight(inputDisplay, screen)};
    return LocatePointer(x, y, &whole, 1);
}

}   // namespace

void WatchDisplayLoss()
{
    XSetIOErrorHandler(OnDisplayLost);
}

bool StartX11Input()
{
    inputDisplay = XOpenDisplay(nullptr);
    if (inputDisplay == nullptr)
        return false;
    WatchDisplayLoss();
    if (!SelectRawEvents()) {
        XCloseDisplay(inputDisplay);
        inputDisplay = nullptr;
        return false;
    }
    LearnExtensions();
    ReadRepeatSettings();
    xSource = g_source_new(&xFuncs, sizeof(XSource));
    reinterpret_cast<XSource*>(xSource)->fdTag =
        g_source_add_unix_fd(xSource, ConnectionNumber(inputDisplay), G_IO_IN);
    // A box opened by a key runs a nested loop inside this source; input goes on under it.
    g_source_set_can_recurse(xSource, TRUE);
    g_source_attach(xSource, nullptr);
    return true;
}

void StopX11Input()
{
    StopRepeat();
    if (xSource != nullptr) {
        g_source_destroy(xSource);
        g_source_unref(xSource);
        xSource = nullptr;
    }
    if (inputDisplay != nullptr) {
        XCloseDisplay(inputDisplay);
        inputDisplay = nullptr;
    }
}

bool QueryPointerSpan(int* offset, int* width)
{
    if (inputDisplay == nullptr)
        return false;
    Window root = 0;
    Window child = 0;
    int rootX = 0;
    int rootY = 0;
    int winX = 0;
    int winY = 0;
    unsigned buttons = 0;
    XQueryPointer(inputDisplay, DefaultRootWindow(inputDisplay), &root, &child, &rootX, &rootY,
                  &winX, &winY, &buttons);
    const PointerOnMonitor reading = LocateOnMonitors(rootX, rootY);
    *offset = reading.x;
    *width = reading.width;
    return true;
}
