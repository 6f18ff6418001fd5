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

#include <vector>

#include "core/monitors.h"
#include "linux/input_rules.h"
#include "linux/linux_shell.h"
#include "linux/x_display.h"

namespace {

// The desktop's key repeat: which keys repeat, after how long and how often.
struct RepeatSettings {
    bool on;
    char perKey[32];   // one bit per keycode
    unsigned delayMs;
    unsigned intervalMs;
};

bool listening = false;
int xiOpcode = 0;
// Requests of extensions the server lacks are never sent.
bool monitorsKnown = false;   // RandR 1.5
int randrEventBase = 0;
bool xkbKnown = false;
int xkbEventBase = 0;
RepeatSettings repeatSettings{};
std::vector<MonitorRect> monitors;
bool monitorsStale = true;
// Raw motions waiting in a row count as one, delivered before the next other event.
bool motionHeld = false;
// Between two follows of the pointer motion moves nothing, so the server is asked to hold
// it back until the next follow is due: neither it nor the game then wakes for each motion
// in between. Set while it is held back, until the timer selects motion again.
GSource* motionRest = nullptr;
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
    XGetKeyboardControl(xDisplay, &keyboard);
    unsigned delay = 0;
    unsigned interval = 0;
    if (!xkbKnown || !XkbGetAutoRepeatRate(xDisplay, XkbUseCoreKbd, &delay, &interval))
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
    const KeySym keysym = XkbKeycodeToKeysym(xDisplay, static_cast<KeyCode>(keycode), 0, 0);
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
    if (!XGetEventData(xDisplay, &event.xcookie))
        return;
    const int evtype = event.xcookie.evtype;
    const XIRawEvent* raw = static_cast<const XIRawEvent*>(event.xcookie.data);
    const int detail = raw->detail;
    // The repeats are ours; should a server report its own, they would come twice.
    const bool serverRepeat = (raw->flags & XIKeyRepeat) != 0;
    XFreeEventData(xDisplay, &event.xcookie);
    if (serverRepeat)
        return;
    switch (evtype) {
    case XI_RawKeyPress: OnRawKeyPress(detail); break;
    case XI_RawKeyRelease: OnRawKeyRelease(detail); break;
    case XI_RawButtonPress: OnPointerEvent(detail == 1 || detail == 3 ? detail : 0); break;
    default: break;
    }
}

// True when the event was the input's.
bool HandleXEvent(XEvent& event)
{
    if (event.type == GenericEvent && event.xcookie.extension == xiOpcode)
        OnRawEvent(event);
    else if (xkbKnown && event.type == xkbEventBase + XkbEventCode)
        ReadRepeatSettings();
    else if (monitorsKnown && event.type >= randrEventBase &&
             event.type < randrEventBase + RRNumberEvents)
        OnScreenChanged(event);
    else
        return false;
    return true;
}

bool IsRawMotion(const XEvent& event)
{
    return event.type == GenericEvent && event.xcookie.extension == xiOpcode &&
           event.xcookie.evtype == XI_RawMotion;
}

void SelectRawInput(bool withMotion)
{
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawKeyRelease);
    XISetMask(bits, XI_RawButtonPress);
    if (withMotion)
        XISetMask(bits, XI_RawMotion);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    // Raw events are only selectable on the root window. Nothing is grabbed: every other
    // program still gets every event.
    XISelectEvents(xDisplay, DefaultRootWindow(xDisplay), &mask, 1);
    XFlush(xDisplay);
}

void EndMotionRest()
{
    if (motionRest == nullptr)
        return;
    g_source_destroy(motionRest);
    g_source_unref(motionRest);
    motionRest = nullptr;
}

gboolean OnMotionDue(gpointer)
{
    EndMotionRest();
    if (listening)
        SelectRawInput(true);
    return G_SOURCE_REMOVE;
}

// After a follow: motion is heard again once the next follow is due.
void RestMotion()
{
    const unsigned rest = PointerRestNowMs();
    if (rest == 0 || motionRest != nullptr)
        return;
    SelectRawInput(false);
    motionRest = g_timeout_source_new(rest);
    // As the repeats: the piece follows the pointer under an open box too.
    g_source_set_can_recurse(motionRest, TRUE);
    g_source_set_callback(motionRest, OnMotionDue, nullptr, nullptr);
    g_source_attach(motionRest, nullptr);
}

bool SelectRawEvents()
{
    int event = 0;
    int error = 0;
    if (!XQueryExtension(xDisplay, "XInputExtension", &xiOpcode, &event, &error))
        return false;
    // From XInput 2.1 on, raw events come also while another client holds a grab (a
    // menu, a window manager's key binding), as a Windows low-level hook hears everything.
    int major = 2;
    int minor = 2;
    if (XIQueryVersion(xDisplay, &major, &minor) != Success)
        return false;
    SelectRawInput(true);
    return true;
}

// RandR reports changed monitors as screen changes and, on the extension's own event,
// as changed outputs and CRTCs; XKB reports a changed repeat rate or repeating key set.
void LearnExtensions()
{
    int error = 0;
    int major = 0;
    int minor = 0;
    monitorsKnown = XRRQueryExtension(xDisplay, &randrEventBase, &error) &&
                    XRRQueryVersion(xDisplay, &major, &minor) &&
                    (major > 1 || (major == 1 && minor >= 5));
    if (monitorsKnown)
        XRRSelectInput(xDisplay, DefaultRootWindow(xDisplay),
                       RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask |
                           RROutputChangeNotifyMask);
    int opcode = 0;
    major = XkbMajorVersion;
    minor = XkbMinorVersion;
    xkbKnown = XkbQueryExtension(xDisplay, &opcode, &xkbEventBase, &error, &major, &minor);
    if (xkbKnown)
        XkbSelectEventDetails(xDisplay, XkbUseCoreKbd, XkbControlsNotify,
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
    XRRMonitorInfo* info = XRRGetMonitors(xDisplay, DefaultRootWindow(xDisplay), True, &count);
    for (int i = 0; i < count; i++)
        monitors.push_back(MonitorRect{info[i].x, info[i].y, info[i].x + info[i].width,
                                       info[i].y + info[i].height});
    if (info != nullptr)
        XRRFreeMonitors(info);
    return monitors;
}

// Without RandR 1.5 the whole screen counts as one monitor.
PointerOnMonitor LocateOnMonitors(int x, int y)
{
    const std::vector<MonitorRect>& known = ActiveMonitors();
    if (!known.empty())
        return LocatePointer(x, y, known.data(), static_cast<int>(known.size()));
    const int screen = DefaultScreen(xDisplay);
    const MonitorRect whole{0, 0, DisplayWidth(xDisplay, screen), DisplayHeight(xDisplay, screen)};
    return LocatePointer(x, y, &whole, 1);
}

}   // namespace

// Raw motion carries nothing the game reads: the pointer's place is asked for when the
// piece follows it, at most once per follow window. So a motion's data is never fetched,
// and motions waiting in a row count as one; the motion still comes before the events
// queued behind it.
bool TakeInputEvent(XEvent& event)
{
    if (!listening)
        return false;
    if (IsRawMotion(event)) {
        motionHeld = true;
        return true;
    }
    FinishInputEvents();
    return HandleXEvent(event);
}

void FinishInputEvents()
{
    if (!motionHeld)
        return;
    motionHeld = false;
    OnPointerEvent(0);
    RestMotion();
}

bool StartX11Input()
{
    if (xDisplay == nullptr || !SelectRawEvents())
        return false;
    LearnExtensions();
    ReadRepeatSettings();
    listening = true;
    return true;
}

void StopX11Input()
{
    StopRepeat();
    EndMotionRest();
    listening = false;
    motionHeld = false;
}

bool QueryPointerSpan(int* offset, int* width)
{
    if (!listening)
        return false;
    Window root = 0;
    Window child = 0;
    int rootX = 0;
    int rootY = 0;
    int winX = 0;
    int winY = 0;
    unsigned buttons = 0;
    XQueryPointer(xDisplay, DefaultRootWindow(xDisplay), &root, &child, &rootX, &rootY, &winX,
                  &winY, &buttons);
    const PointerOnMonitor reading = LocateOnMonitors(rootX, rootY);
    *offset = reading.x;
    *width = reading.width;
    return true;
}
