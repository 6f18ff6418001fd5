// Global input on X11: raw key, button and motion events of all master devices through
// XInput 2, the held key's repeats, and the pointer's place on its monitor.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xrandr.h>
#include <glib.h>

#include <vector>

#include "linux/desktop_rules.h"
#include "linux/linux_shell.h"

namespace {

// A source of the main loop for the input connection. Xlib reads events into its own
// queue during other calls (XQueryPointer), so the queue is looked at before every sleep,
// not only when the descriptor is readable.
struct XSource {
    GSource base;
    gpointer fdTag;
};

Display* inputDisplay = nullptr;
int xiOpcode = 0;
GSource* xSource = nullptr;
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

// As the desktop repeats: only keys it repeats, only the key pressed last, at its rate.
void StartRepeat(int keycode, int virtualKey)
{
    StopRepeat();
    XKeyboardState keyboard{};
    XGetKeyboardControl(inputDisplay, &keyboard);
    const bool keyRepeats = (keyboard.auto_repeats[keycode / 8] >> (keycode % 8)) & 1;
    if (keyboard.global_auto_repeat != AutoRepeatModeOn || !keyRepeats)
        return;
    unsigned delay = 0;
    unsigned interval = 0;
    if (!XkbGetAutoRepeatRate(inputDisplay, XkbUseCoreKbd, &delay, &interval))
        return;
    repeatKeycode = keycode;
    repeatVirtualKey = virtualKey;
    repeatIntervalMs = interval > 0 ? interval : 1;
    ScheduleRepeat(delay > 0 ? delay : 1);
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

// The event's data is copied out and freed before the game sees it: a key may open a box,
// whose nested loop reads further events from the same connection.
void HandleXEvent(XEvent& event)
{
    if (event.type != GenericEvent || event.xcookie.extension != xiOpcode)
        return;
    if (!XGetEventData(inputDisplay, &event.xcookie))
        return;
    const int evtype = event.xcookie.evtype;
    const int detail = static_cast<const XIRawEvent*>(event.xcookie.data)->detail;
    XFreeEventData(inputDisplay, &event.xcookie);
    switch (evtype) {
    case XI_RawKeyPress: OnRawKeyPress(detail); break;
    case XI_RawKeyRelease: OnRawKeyRelease(detail); break;
    case XI_RawButtonPress: OnPointerEvent(detail == 1 || detail == 3 ? detail : 0); break;
    case XI_RawMotion: OnPointerEvent(0); break;
    default: break;
    }
}

gboolean XPrepare(GSource*, gint* timeout)
{
    *timeout = -1;
    return XPending(inputDisplay) > 0;
}

gboolean XCheck(GSource* source)
{
    XSource* x = reinterpret_cast<XSource*>(source);
    if (g_source_query_unix_fd(source, x->fdTag) & G_IO_IN)
        return TRUE;
    return XPending(inputDisplay) > 0;
}

gboolean XDispatch(GSource*, GSourceFunc, gpointer)
{
    while (inputDisplay != nullptr && XPending(inputDisplay) > 0) {
        XEvent event;
        XNextEvent(inputDisplay, &event);
        HandleXEvent(event);
    }
    return G_SOURCE_CONTINUE;
}

GSourceFuncs xFuncs = {XPrepare, XCheck, XDispatch, nullptr, nullptr, nullptr};

bool SelectRawEvents()
{
    int event = 0;
    int error = 0;
    if (!XQueryExtension(inputDisplay, "XInputExtension", &xiOpcode, &event, &error))
        return false;
    int major = 2;
    int minor = 0;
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

std::vector<MonitorRect> ActiveMonitors()
{
    std::vector<MonitorRect> monitors;
    int count = 0;
    XRRMonitorInfo* info = XRRGetMonitors(inputDisplay, DefaultRootWindow(inputDisplay), True, &count);
    for (int i = 0; i < count; i++)
        monitors.push_back(MonitorRect{info[i].x, info[i].y, info[i].width, info[i].height});
    if (info != nullptr)
        XRRFreeMonitors(info);
    return monitors;
}

} // namespace

bool StartX11Input()
{
    inputDisplay = XOpenDisplay(nullptr);
    if (inputDisplay == nullptr)
        return false;
    if (!SelectRawEvents()) {
        XCloseDisplay(inputDisplay);
        inputDisplay = nullptr;
        return false;
    }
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
    const MonitorSpan span = SpanUnderPointer(rootX, rootY, ActiveMonitors(),
                                              DisplayWidth(inputDisplay, DefaultScreen(inputDisplay)));
    *offset = rootX - span.left;
    *width = span.width;
    return true;
}
