// The X11 system trays of the hosts tests, each from the least configuration that shows
// a system tray along the top of the screen.
#include "tests/hosts/xembed_trays.h"

#include <fstream>

#include "tests/desktop/desktop_session.h"

namespace {

// Bounds only the wait in StartTray; the first start is polled through Ready.
constexpr Millis TRAY_START_WAIT = 20000;
// The strip along the top edge where every tray here sits.
constexpr int TRAY_STRIP = 48;

// The temporary stream closes at the end of the statement, so the text is on disk before the tray
// that reads it is started.
void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path) << text;
}

// Minimal configs: a bar along the top edge holding a tray and, where the bar insists on
// one, a module of plain text.
// i3bar sizes tray icons by its font: this one gives slots of at least 16 px.
constexpr char I3_CONFIG[] =
    "# i3 config file (v4)\n"
    "font pango:monospace 14\n"
    "bar {\n"
    "    position top\n"
    "    status_command sh -c 'while :; do echo quadrune-test; sleep 60; done'\n"
    "}\n";
// The section name bar/test must match the last argument Command gives polybar.
constexpr char POLYBAR_CONFIG[] =
    "[bar/test]\n"
    "width = 100%\n"
    "height = 28\n"
    "background = #333333\n"
    "foreground = #eeeeee\n"
    "font-0 = fixed:pixelsize=12\n"
    "modules-left = label\n"
    "tray-position = right\n"
    "tray-maxsize = 24\n"
    "tray-background = #333333\n"
    "\n"
    "[module/label]\n"
    "type = custom/text\n"
    "content = quadrune-test\n";
constexpr char TINT2_CONFIG[] =
    "panel_items = S\n"
    "panel_monitor = all\n"
    "panel_position = top right horizontal\n"
    "panel_size = 200 32\n"
    "panel_background_id = 0\n"
    "wm_menu = 0\n"
    "panel_dock = 0\n"
    "strut_policy = none\n"
    "systray_padding = 0 4 2\n"
    "systray_sort = ascending\n"
    "systray_icon_size = 0\n";

} // namespace

// Stops here, while tray and trayScreen still exist: once the base destructor runs, a virtual call
// no longer reaches this override. After an explicit Stop this is a second one.
XEmbedTrayDriver::~XEmbedTrayDriver()
{
    XEmbedTrayDriver::Stop();
}

ScreenRect XEmbedTrayDriver::TrayArea() const
{
    // The full width, whatever the tray's own; the heights set here, 24 for trayer, 28 for polybar
    // and 32 for tint2, fit in the 48 pixels.
    return ScreenRect{0, 0, SCREEN_WIDTH, TRAY_STRIP};
}

std::string XEmbedTrayDriver::Package() const
{
    return kind == "i3bar" ? "i3-wm" : kind;
}

// Also writes the config the command names, so each start, a restart included, reads a fresh copy.
// An unknown kind gives an empty command, which Launch reports; StartTray indexes the command
// unchecked and relies on Launch having passed.
std::vector<std::string> XEmbedTrayDriver::Command(const std::string& folder)
{
    if (kind == "trayer")
        return {"trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                "--heighttype", "pixel", "--height", "24", "--SetDockType", "true",
                "--transparent", "false", "--tint", "0x333333"};
    // i3 starts the bar itself from the bar block of its config, so the child process held in tray
    // is i3.
    if (kind == "i3bar") {
        WriteFile(folder + "/i3.config", I3_CONFIG);
        return {"i3", "-c", folder + "/i3.config"};
    }
    if (kind == "polybar") {
        WriteFile(folder + "/polybar.ini", POLYBAR_CONFIG);
        return {"polybar", "--config=" + folder + "/polybar.ini", "test"};
    }
    if (kind == "tint2") {
        WriteFile(folder + "/tint2rc", TINT2_CONFIG);
        return {"tint2", "-c", folder + "/tint2rc"};
    }
    return {};
}

std::string XEmbedTrayDriver::Launch()
{
    // Opened before the tray starts, because Ready and StartTray ask it who owns the selection.
    trayScreen = std::make_unique<TrayScreen>();
    if (!trayScreen->Open(Session().Display()))
        return "cannot open " + Session().Display();
    const std::vector<std::string> command = Command(Session().Folder());
    if (command.empty())
        return "no tray called " + kind;
    if (!tray.Start(command, Session().ProgramEnvironment()))
        return "cannot start " + command[0] + " (is its package installed? scripts/setup.sh test)";
    return "";
}

bool XEmbedTrayDriver::Ready()
{
    return trayScreen->TrayOwned();
}

// Leaves trayScreen open, so the icon can still be looked for while no tray runs.
void XEmbedTrayDriver::StopTray()
{
    tray.Stop();
}

std::string XEmbedTrayDriver::StartTray()
{
    const std::vector<std::string> command = Command(Session().Folder());
    if (!tray.Start(command, Session().ProgramEnvironment()))
        return "cannot start " + command[0];
    const long long end = NowMs() + TRAY_START_WAIT;
    while (!trayScreen->TrayOwned()) {
        // A tray that has exited ends the wait at once instead of using up the 20 seconds; its
        // output goes into the error.
        if (!tray.Running() || NowMs() >= end) {
            std::string error = kind + " never took the system tray selection";
            for (const std::string& line : tray.Lines())
                error += "\n  " + line;
            return error;
        }
        SleepMs(20);
    }
    return "";
}

void XEmbedTrayDriver::Stop()
{
    // The tray and the screen connection go before the base class stops the rest.
    tray.Stop();
    trayScreen.reset();
    X11HostDriver::Stop();
}

// In these four makers the string must match a branch of Command; a misspelt one compiles and
// fails only in Launch.
std::unique_ptr<HostDriver> MakeTrayer()
{
    return std::make_unique<XEmbedTrayDriver>("trayer");
}

std::unique_ptr<HostDriver> MakeI3bar()
{
    return std::make_unique<XEmbedTrayDriver>("i3bar");
}

std::unique_ptr<HostDriver> MakePolybar()
{
    return std::make_unique<XEmbedTrayDriver>("polybar");
}

std::unique_ptr<HostDriver> MakeTint2()
{
    return std::make_unique<XEmbedTrayDriver>("tint2");
}
