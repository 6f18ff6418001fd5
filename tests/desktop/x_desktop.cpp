// XTest input and dialog handling on the session's X display.
#include "tests/desktop/x_desktop.h"

#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

// Errors of windows that vanish while being looked at are expected, not fatal.
int IgnoreErrors(::Display*, XErrorEvent*)
{
    return 0;
}


} // namespace

// Drives an X display through one connection: XTest requests inject keys, buttons and motion, and
// window queries find dialogs, read their properties and watch them come and go. Open must succeed
// before the other calls, since they use the connection unchecked. Input calls end in Sync, so the
// server has processed them on return, and the waits poll against a deadline. The error handler
// set by Open lets a query on a vanished window return a failure instead of ending the process.
XDesktop::~XDesktop()
{
    Close();
}

bool XDesktop::Open(const std::string& display)
{
    connection = XOpenDisplay(display.c_str());
    if (connection == nullptr)
        return false;
    // Xlib keeps one handler for the whole process, and its default one exits on an error.
    XSetErrorHandler(IgnoreErrors);
    int event, error, major, minor;
    return XTestQueryExtension(connection, &event, &error, &major, &minor);
}

void XDesktop::Close()
{
    if (connection != nullptr)
        XCloseDisplay(connection);
    // Back to null, so that a second Close, or the destructor after it, does nothing and IsOpen
    // turns false.
    connection = nullptr;
}

void XDesktop::Sync()
{
    // False keeps the events already queued; discarding them would lose key presses that
    // WaitForKeyPressIn has yet to read.
    XSync(connection, False);
}

void XDesktop::PressKey(unsigned long keysym)
{
    KeyCode code = XKeysymToKeycode(connection, keysym);
    XTestFakeKeyEvent(connection, code, True, CurrentTime);
    Sync();
}

void XDesktop::ReleaseKey(unsigned long keysym)
{
    KeyCode code = XKeysymToKeycode(connection, keysym);
    XTestFakeKeyEvent(connection, code, False, CurrentTime);
    Sync();
}

void XDesktop::TapKey(unsigned long keysym)
{
    PressKey(keysym);
    ReleaseKey(keysym);
}

bool XDesktop::NumLockOn()
{
    XkbStateRec state;
    XkbGetState(connection, XkbUseCoreKbd, &state);
    // Num Lock has no fixed modifier bit, so the mask is looked up in the keymap. With no modifier
    // bound to it the mask is 0 and the state reads as off.
    unsigned numLockMask = XkbKeysymToModifiers(connection, XK_Num_Lock);
    return (state.locked_mods & numLockMask) != 0;
}

void XDesktop::SetNumLock(bool on)
{
    // The key toggles, so it is tapped only when the state differs.
    if (NumLockOn() != on)
        TapKey(XK_Num_Lock);
}

void XDesktop::ClickButton(unsigned button)
{
    XTestFakeButtonEvent(connection, button, True, CurrentTime);
    XTestFakeButtonEvent(connection, button, False, CurrentTime);
    Sync();
}

void XDesktop::MovePointerBy(int dx, int dy)
{
    XTestFakeRelativeMotionEvent(connection, dx, dy, CurrentTime);
    Sync();
}

void XDesktop::WarpPointerTo(int x, int y)
{
    XWarpPointer(connection, None, DefaultRootWindow(connection), 0, 0, 0, 0, x, y);
    Sync();
}

void XDesktop::MovePointerTo(int x, int y)
{
    // The start lies to the left, except at the left edge: x = 100 warps to 99 and steps +1, while
    // x = 0 warps to 1 and steps -1. The step is thus never zero.
    const int from = x > 0 ? x - 1 : x + 1;
    WarpPointerTo(from, y);
    MovePointerBy(x - from, 0);
}

int XDesktop::PointerX()
{
    Window root, child;
    int rootX = 0, rootY = 0, winX, winY;
    unsigned mask;
    XQueryPointer(connection, DefaultRootWindow(connection), &root, &child, &rootX, &rootY, &winX, &winY, &mask);
    return rootX;
}

std::string XDesktop::Utf8Property(XWindow window, const char* name)
{
    Atom utf8 = XInternAtom(connection, "UTF8_STRING", False);
    Atom property = XInternAtom(connection, name, False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    std::string text;
    // The length is in 32-bit units, so at most 4096 bytes are read. A property that is absent or
    // of another type fails the type test and leaves the text empty.
    if (XGetWindowProperty(connection, window, property, 0, 1024, False, utf8, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr && type == utf8)
        text.assign(reinterpret_cast<char*>(data), count);
    if (data != nullptr)
        XFree(data);
    return text;
}

std::string XDesktop::TitleOf(XWindow window)
{
    // The UTF-8 title comes first; the older WM_NAME is the fallback when it is missing or empty.
    std::string title = Utf8Property(window, "_NET_WM_NAME");
    if (!title.empty())
        return title;
    char* name = nullptr;
    if (XFetchName(connection, window, &name) && name != nullptr) {
        title = name;
        XFree(name);
    }
    return title;
}

bool XDesktop::HasWindowState(XWindow window, const char* state)
{
    Atom property = XInternAtom(connection, "_NET_WM_STATE", False);
    Atom wanted = XInternAtom(connection, state, False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(connection, window, property, 0, 64, False, XA_ATOM, &type, &format, &count, &after,
                           &data) == Success &&
        data != nullptr && format == 32) {
        // Xlib hands out format 32 data as an array of longs, even where a long has 64 bits, so it
        // is read as Atom and not as uint32_t.
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; i++)
            found = found || atoms[i] == wanted;
    }
    if (data != nullptr)
        XFree(data);
    return found;
}

bool XDesktop::IsMapped(XWindow window)
{
    XWindowAttributes attributes;
    // IsViewable also requires the ancestors to be mapped. A destroyed window fails the query and
    // counts as not mapped, which WaitForWindowGone relies on.
    return XGetWindowAttributes(connection, window, &attributes) && attributes.map_state == IsViewable;
}

// Without a window manager the toplevels are the root's children; a reparenting manager
// puts them deeper (KWin: frame, then wrapper, then the window).
std::vector<XWindow> XDesktop::WindowsTitled(const std::string& title)
{
    std::vector<XWindow> all, found;
    // Depth 3 collects four levels below the root, one more than the three that KWin's nesting
    // needs.
    CollectWindows(connection, DefaultRootWindow(connection), all, 3);
    for (XWindow window : all)
        if (IsMapped(window) && TitleOf(window) == title)
            found.push_back(window);
    return found;
}

XWindow XDesktop::WaitForWindowTitled(const std::string& title, Millis timeout)
{
    const long long end = NowMs() + timeout;
    for (;;) {
        std::vector<XWindow> found = WindowsTitled(title);
        // Looked up before the deadline is tested, so a timeout of 0 still searches once.
        // XQueryTree lists siblings from bottom to top, so among siblings the last match is the
        // topmost.
        if (!found.empty())
            return found.back();
        if (NowMs() >= end)
            return 0;
        SleepMs(20);
    }
}

bool XDesktop::WaitForWindowGone(XWindow window, Millis timeout)
{
    const long long end = NowMs() + timeout;
    while (IsMapped(window)) {
        if (NowMs() >= end)
            return false;
        SleepMs(20);
    }
    return true;
}

// The server sends the toolkit FocusIn before the keys, so they reach the focused button.
void XDesktop::AnswerDialog(XWindow window, const std::vector<unsigned long>& keysyms, unsigned long modifier)
{
    XRaiseWindow(connection, window);
    // The server refuses focus to a window that is not viewable, and that error is swallowed, so
    // the window should be mapped by now.
    XSetInputFocus(connection, window, RevertToPointerRoot, CurrentTime);
    Sync();
    if (modifier != 0)
        PressKey(modifier);
    for (unsigned long keysym : keysyms)
        TapKey(keysym);
    if (modifier != 0)
        ReleaseKey(modifier);
}

XWindow XDesktop::OpenFocusedWindow()
{
    XWindow window = XCreateSimpleWindow(connection, DefaultRootWindow(connection), 0, 0, 100, 100, 0, 0, 0);
    // Selected before mapping, so that no key press that reaches the window goes unreported.
    XSelectInput(connection, window, KeyPressMask);
    XMapRaised(connection, window);
    Sync();
    const long long end = NowMs() + 5000;
    // Mapping may pass through a window manager and finish later, and focus can only be set once
    // the window is viewable.
    while (!IsMapped(window) && NowMs() < end)
        SleepMs(10);
    XSetInputFocus(connection, window, RevertToPointerRoot, CurrentTime);
    Sync();
    return IsMapped(window) ? window : 0;
}

void XDesktop::DestroyWindow(XWindow window)
{
    XDestroyWindow(connection, window);
    Sync();
}

bool XDesktop::WaitForKeyPressIn(XWindow window, unsigned long keysym, Millis timeout)
{
    const long long end = NowMs() + timeout;
    for (;;) {
        XEvent event;
        // Takes this window's key presses off the queue, including those that do not match, and
        // leaves other events there. Index 0 is the unshifted keysym, so a press of the A key
        // matches XK_a and not XK_A, even with Shift held.
        while (XCheckTypedWindowEvent(connection, window, KeyPress, &event))
            if (XLookupKeysym(&event.xkey, 0) == keysym)
                return true;
        if (NowMs() >= end)
            return false;
        SleepMs(10);
    }
}

bool XDesktop::GrabKeyboardAndPointer(XWindow window)
{
    // Both grabs are tried even if the first is refused, so a false result can leave one of them
    // held until Ungrab.
    bool keyboard = XGrabKeyboard(connection, window, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
    bool pointer = XGrabPointer(connection, window, False, ButtonPressMask | PointerMotionMask, GrabModeAsync,
                                GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
    Sync();
    return keyboard && pointer;
}

void XDesktop::Ungrab()
{
    XUngrabKeyboard(connection, CurrentTime);
    XUngrabPointer(connection, CurrentTime);
    Sync();
}

bool XDesktop::CanGrabKeyboardAndPointer(XWindow window)
{
    bool grabbed = GrabKeyboardAndPointer(window);
    // Ungrabs whatever the result, which also drops a grab this connection held before the call.
    Ungrab();
    return grabbed;
}

void CollectWindows(::Display* display, Window parent, std::vector<XWindow>& all, int depth)
{
    Window root, ignored;
    Window* children = nullptr;
    unsigned count = 0;
    // A window that vanished during the walk is skipped with its subtree, and the rest of the walk
    // goes on.
    if (!XQueryTree(display, parent, &root, &ignored, &children, &count))
        return;
    for (unsigned i = 0; i < count; i++) {
        all.push_back(children[i]);
        if (depth > 0)
            CollectWindows(display, children[i], all, depth - 1);
    }
    if (children != nullptr)
        XFree(children);
}
