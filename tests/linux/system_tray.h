// Real X11 system trays (XEmbed) for the tests: trayer, i3bar under i3, polybar and tint2,
// each started on the session's display from a small config of the test's own; and the
// game's docked icon found and read back from the screen.
#pragma once

#include <string>
#include <vector>

#include "picture/picture.h"
#include "tests/linux/child_process.h"
#include "tests/linux/desktop_session.h"
#include "tests/linux/x_desktop.h"

// The trays the tests know, by the name their driver answers to.
constexpr const char* SYSTEM_TRAYS[] = {"trayer", "i3bar", "polybar", "tint2"};

class SystemTray {
public:
    SystemTray() = default;
    SystemTray(const SystemTray&) = delete;
    SystemTray& operator=(const SystemTray&) = delete;
    ~SystemTray();

    // Starts the tray `kind` (one of SYSTEM_TRAYS) and waits until it owns the screen's
    // system tray selection. False, with `error`, when it cannot.
    bool Start(const std::string& kind, const DesktopSession& session, std::string* error);
    // Ends it: its selection and the windows it embedded go with it.
    void Stop();
    // The tray's standard error, for failure messages.
    std::vector<std::string> Lines();

private:
    std::vector<std::string> Command(const std::string& kind, const std::string& folder);
    ChildProcess process;
};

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
