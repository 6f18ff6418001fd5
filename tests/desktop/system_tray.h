// The game's icon docked in an X11 system tray (XEmbed), found and read back from the
// screen; the trays themselves are rows of the hosts tests' table (tests/hosts).
#pragma once

#include <string>
#include <vector>

#include "picture/picture.h"
#include "tests/desktop/child_process.h"
#include "tests/desktop/x_desktop.h"

struct TrayRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The test's own view of the screen: the docked icon's window and the pixels shown there.
class TrayScreen {
public:
    TrayScreen() = default;
    TrayScreen(const TrayScreen&) = delete;
    TrayScreen& operator=(const TrayScreen&) = delete;
    ~TrayScreen();

    bool Open(const std::string& display);
    // Whether anything owns _NET_SYSTEM_TRAY_S0.
    bool TrayOwned();
    // The MANAGER message the owner of _NET_SYSTEM_TRAY_S0 sends to the root window when it
    // takes the selection, sent again in its name; false when nothing owns it.
    bool AnnounceTrayAgain();
    // MANAGER messages for _NET_SYSTEM_TRAY_S0 as any client can send them, one naming each
    // window of `named`, whether it exists or owns anything.
    void ForgeTrayAnnouncements(const std::vector<XWindow>& named);
    XWindow Root();
    // The game's tray icon window: a window with _XEMBED_INFO whose WM_CLASS class is
    // "Quadrune"; 0 when there is none.
    XWindow FindIcon();
    // Where the window shows on the screen; false while it is not viewable.
    bool VisibleRect(XWindow window, TrayRect* rect);
    // WM_CLASS (instance, class) and _NET_WM_NAME of a window.
    std::vector<std::string> ClassOf(XWindow window);
    std::string NetWmNameOf(XWindow window);
    // 32 for a window of an ARGB visual.
    int DepthOf(XWindow window);
    // How many times something is drawn into `window` within `period` (DAMAGE reports).
    int CountDraws(XWindow window, Millis period);
    // The screen's pixels in `rect`, row by row.
    std::vector<Colour> Read(const TrayRect& rect);

private:
    struct _XDisplay* connection = nullptr;
};

// A picture read from an icon window's pixels (`width` x `height`): the 16 x 16 picture
// scaled by the largest whole factor that fits, centred. False, with `fault`, when a cell's
// block is not one colour (blurred, or misplaced) or the window is smaller than 16.
bool ReadCells(const std::vector<Colour>& pixels, int width, int height, TrayPicture* picture,
               std::string* fault);
// Whether the pixels show the paused art at the centred whole-cell size: every opaque pixel
// of the art in its colour, and the transparent ones not.
bool ShowsPaused(const std::vector<Colour>& pixels, int width, int height, std::string* fault);
