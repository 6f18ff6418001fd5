// The program's one connection to the X display and the main-loop source that reads it: each
// event goes to the global input or to the X11 system tray's icon.
#include "linux/x_display.h"

#include <glib.h>
#include <unistd.h>

#include <cstdio>

#include "linux/linux_shell.h"

Display* xDisplay = nullptr;

namespace {

// A source of the main loop for the connection. Xlib reads events into its own queue
// during other calls (XQueryPointer), so the queue is looked at before every sleep, not
// only when the descriptor is readable.
struct XSource {
    GSource base;
    gpointer fdTag;
};

GSource* xSource = nullptr;
XErrorHandler previousErrorHandler = nullptr;

// The tray owns the windows the icon lives in: any of them may be gone by the time a
// request reaches the server. Such errors are expected on this connection and end
// nothing; the input sends no request the server could refuse (it asks for no extension
// the server lacks).
int OnXError(Display* display, XErrorEvent* error)
{
    if (display == xDisplay)
        return 0;
    return previousErrorHandler != nullptr ? previousErrorHandler(display, error) : 0;
}

// Xlib ends the program when this returns, and exit handlers would only talk to the
// broken connection again: so the program ends here, at once, with its one line.
int OnDisplayLost(Display* display)
{
    std::fprintf(stderr, "quadrune: lost the connection to the X display %s; the game ends\n",
                 DisplayString(display));
    _exit(1);
}

// Before a sleep only Xlib's own queue is looked at: events not yet read wake the poll on
// the descriptor. XPending or XFlush here would also read the socket at every turn of the
// loop, which pointer motion makes many. Every request the program makes is a round trip,
// which sends itself, or is flushed at once, so nothing waits in Xlib's output buffer in a
// sleep.
gboolean XPrepare(GSource*, gint* timeout)
{
    *timeout = -1;
    return XEventsQueued(xDisplay, QueuedAlready) > 0;
}

gboolean XCheck(GSource* source)
{
    XSource* x = reinterpret_cast<XSource*>(source);
    if (g_source_query_unix_fd(source, x->fdTag) & G_IO_IN)
        return TRUE;
    return XEventsQueued(xDisplay, QueuedAlready) > 0;
}

// One read of the socket per turn; what a handler's round trip reads on the way joins the
// queue and is handled here too.
gboolean XDispatch(GSource*, GSourceFunc, gpointer)
{
    XEventsQueued(xDisplay, QueuedAfterFlush);
    while (xDisplay != nullptr && XEventsQueued(xDisplay, QueuedAlready) > 0) {
        XEvent event;
        XNextEvent(xDisplay, &event);
        if (!TakeInputEvent(event))
            TakeTrayEvent(event);
    }
    FinishInputEvents();
    return G_SOURCE_CONTINUE;
}

GSourceFuncs xFuncs = {XPrepare, XCheck, XDispatch, nullptr, nullptr, nullptr};

}   // namespace

void WatchDisplayLoss()
{
    XSetIOErrorHandler(OnDisplayLost);
}

bool OpenXDisplay()
{
    xDisplay = XOpenDisplay(nullptr);
    if (xDisplay == nullptr)
        return false;
    WatchDisplayLoss();
    previousErrorHandler = XSetErrorHandler(OnXError);
    xSource = g_source_new(&xFuncs, sizeof(XSource));
    reinterpret_cast<XSource*>(xSource)->fdTag =
        g_source_add_unix_fd(xSource, ConnectionNumber(xDisplay), G_IO_IN);
    // A box opened by a key runs a nested loop inside this source: input goes on under it,
    // and the icon still redraws and still takes clicks.
    g_source_set_can_recurse(xSource, TRUE);
    g_source_attach(xSource, nullptr);
    return true;
}

void CloseXDisplay()
{
    if (xSource != nullptr) {
        g_source_destroy(xSource);
        g_source_unref(xSource);
        xSource = nullptr;
    }
    if (xDisplay != nullptr) {
        XCloseDisplay(xDisplay);
        xDisplay = nullptr;
    }
}
