// The floor for the game's input cost: a program that hears the desktop as the game does
// (XInput 2 raw keys, buttons and motion of all master devices, on the root window) and
// does nothing with what it hears. Any program that listens pays at least this much.
//
//   linux_bench_listener        runs until killed; DISPLAY names the display
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <cstdio>

int main()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "linux_bench_listener: cannot open the display\n");
        return 1;
    }
    int opcode = 0;
    int event = 0;
    int error = 0;
    int major = 2;
    int minor = 2;
    if (!XQueryExtension(display, "XInputExtension", &opcode, &event, &error) ||
        XIQueryVersion(display, &major, &minor) != Success) {
        std::fprintf(stderr, "linux_bench_listener: no XInput 2\n");
        return 1;
    }
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawKeyRelease);
    XISetMask(bits, XI_RawButtonPress);
    XISetMask(bits, XI_RawMotion);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    XISelectEvents(display, DefaultRootWindow(display), &mask, 1);
    XFlush(display);
    for (;;) {
        XEvent next;
        XNextEvent(display, &next);
    }
}
