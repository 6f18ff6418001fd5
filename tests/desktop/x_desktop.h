// The test's own X connection: input injected by XTest, as another program on the desktop
// would, and the game's dialogs found by title and answered by keys.
#pragma once

#include <string>
#include <vector>

#include "tests/desktop/child_process.h"

// Xlib's types without its macros, which clash with GoogleTest's and the tests' names.
struct _XDisplay;
using XWindow = unsigned long;

// Appends the windows below `parent` to `all`, parents before their children, down to
// `depth` levels below the first.
void CollectWindows(_XDisplay* display, XWindow parent, std::vector<XWindow>& all, int depth);

class XDesktop {
public:
    XDesktop() = default;
    XDesktop(const XDesktop&) = delete;
    XDesktop& operator=(const XDesktop&) = delete;
    ~XDesktop();

    bool Open(const std::string& display);
    void Close();
    bool IsOpen() const { return connection != nullptr; }

    // A press and release of the key that carries `keysym` (first keycode that has it).
    void TapKey(unsigned long keysym);
    void PressKey(unsigned long keysym);
    void ReleaseKey(unsigned long keysym);
    // Keypad keys: `numLock` sets the Num Lock state first, by pressing Num_Lock if needed.
    void SetNumLock(bool on);
    bool NumLockOn();

    void ClickButton(unsigned button);
    // A relative move: the server reports it as raw motion, which a warp never makes.
    void MovePointerBy(int dx, int dy);
    // Puts the pointer at (x, y) by a warp to one pixel beside it and a relative step onto
    // it, so that listeners hear one motion that ends exactly there.
    void MovePointerTo(int x, int y);
    // Puts the pointer there without any motion event.
    void WarpPointerTo(int x, int y);
    int PointerX();

    // Mapped top-level windows whose title is `title`.
    std::vector<XWindow> WindowsTitled(const std::string& title);
    // Waits for one; 0 after the wait.
    XWindow WaitForWindowTitled(const std::string& title, Millis timeout);
    bool WaitForWindowGone(XWindow window, Millis timeout);
    // Gives `window` the keyboard focus and taps `keysyms` one after the other, with
    // `modifier` held down throughout when it is not 0.
    void AnswerDialog(XWindow window, const std::vector<unsigned long>& keysyms, unsigned long modifier = 0);
    std::string TitleOf(XWindow window);
    // A UTF8_STRING property of the window, such as _NET_STARTUP_ID; "" when it has none.
    std::string Utf8Property(XWindow window, const char* name);
    // Whether the window's _NET_WM_STATE holds `state`, e.g. "_NET_WM_STATE_ABOVE".
    bool HasWindowState(XWindow window, const char* state);
    bool IsMapped(XWindow window);

    // A window of another program that has the keyboard focus; 0 on failure.
    XWindow OpenFocusedWindow();
    void DestroyWindow(XWindow window);
    // Whether `window` gets a KeyPress of `keysym` within the wait.
    bool WaitForKeyPressIn(XWindow window, unsigned long keysym, Millis timeout);
    // Whether another program can still grab the keyboard and the pointer.
    bool CanGrabKeyboardAndPointer(XWindow window);
    // Grabs both for `window`, as a full-screen program or a menu would; false if refused.
    bool GrabKeyboardAndPointer(XWindow window);
    void Ungrab();

    // Every request so far has reached the server.
    void Sync();

private:
    _XDisplay* connection = nullptr;
};
