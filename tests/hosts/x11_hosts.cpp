// The X11 panels of the hosts tests, each with the least configuration that shows a
// status notifier tray at the bottom of the 1024 x 768 screen.
#include <X11/keysym.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "tests/hosts/host_screen.h"
#include "tests/hosts/menu_entry.h"
#include "tests/hosts/wayland_tools.h"
#include "tests/hosts/x11_host.h"
#include "tests/desktop/desktop_session.h"

namespace {

// The bottom strip where every panel here sits.
constexpr int PANEL_STRIP = 64;

ScreenRect BottomStrip()
{
    return ScreenRect{0, SCREEN_HEIGHT - PANEL_STRIP, SCREEN_WIDTH, PANEL_STRIP};
}

// Qt on X without a desktop session: the xcb platform, no accessibility bus.
const std::vector<std::string> QT_ON_X = {"QT_QPA_PLATFORM=xcb", "QT_ACCESSIBILITY=0"};

// ---- LXQt ----
// One panel of one plugin, the status notifier, its icons at 24 px, 64 px wide and
// centred (the pointer on the icon then aims at a middle column of the well); needs no
// window manager.
class LxqtPanel : public X11HostDriver {
public:
    LxqtPanel(const char* rowName, HostSystem programsOn) : X11HostDriver(programsOn), name(rowName) {}
    std::string Name() const override { return name; }
    ScreenRect TrayArea() const override { return BottomStrip(); }

protected:
    std::string Package() const override { return "lxqt-panel"; }
    std::string Launch() override
    {
        if (!WriteConfigFile("lxqt/panel.conf",
                           "[General]\n__userfile__=true\npanels=panel1\n\n"
                           "[panel1]\nplugins=statusnotifier\nposition=Bottom\ndesktop=0\npanelSize=32\niconSize=24\n"
                           "width=64\nwidth-percent=false\nalignment=0\n\n"
                           "[statusnotifier]\ntype=statusnotifier\n"))
            return "cannot write the panel's configuration";
        std::vector<std::string> environment = QT_ON_X;
        environment.push_back("XDG_CURRENT_DESKTOP=LXQt");
        return StartProgram({"lxqt-panel"}, environment);
    }

private:
    const char* name;
};

// GTK panels: the system's data folders for their schemas, GSettings in memory.
const std::vector<std::string> GTK_ON_X = {"XDG_DATA_DIRS=/usr/local/share:/usr/share", "GDK_BACKEND=x11",
                                           "GSETTINGS_BACKEND=memory"};

// ---- MATE ----
// One top panel across the screen with one applet, the notification area, 500 px in (the
// pointer on the icon then aims at a middle column of the well). A panel only as wide as
// its applet would grow with the first item and redraw as a whole, a blank frame first. The
// layout is read from GSettings' key file, since the default layout puts the area at the
// right edge. Its applets are bus-activated, so the bus learns their service.
constexpr char MATE_LAYOUT[] = R"([org/mate/panel/general]
object-id-list=['notification-area']
toplevel-id-list=['top']

[org/mate/panel/toplevels/top]
orientation='top'
size=24
expand=true

[org/mate/panel/objects/notification-area]
object-type='applet'
applet-iid='NotificationAreaAppletFactory::NotificationArea'
toplevel-id='top'
position=500
locked=true
)";

const std::vector<std::string> MATE_ON_X = {"XDG_DATA_DIRS=/usr/local/share:/usr/share", "GDK_BACKEND=x11",
                                            "GSETTINGS_BACKEND=keyfile"};

class MatePanel : public X11HostDriver {
public:
    std::string Name() const override { return "mate-panel"; }
    ScreenRect TrayArea() const override { return ScreenRect{0, 0, SCREEN_WIDTH, 25}; }

protected:
    std::string Package() const override { return "mate-panel"; }
    std::string Launch() override
    {
        if (!WriteConfigFile("glib-2.0/settings/keyfile", MATE_LAYOUT))
            return "cannot write the panel's layout";
        const std::string fault = AddBusServices(
            {"/usr/share/dbus-1/services/org.mate.panel.applet.NotificationAreaAppletFactory.service"}, MATE_ON_X);
        if (!fault.empty())
            return fault;
        return StartProgram({"mate-panel"}, MATE_ON_X);
    }
};

// ---- XFCE ----
// xfconfd holds the settings; one bottom panel across the screen with the status tray
// plugin between two blank separators that share the room, so that it sits in the middle
// (the pointer on the icon then aims at a middle column of the well; a panel that grew
// with its items would redraw as a whole, a blank frame first), and no window manager to
// wait for.
constexpr char XFCE_PANEL_XML[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=8;x=512;y=752"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="32"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
        <value type="int" value="2"/>
        <value type="int" value="3"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="separator">
      <property name="expand" type="bool" value="true"/>
      <property name="style" type="uint" value="0"/>
    </property>
    <property name="plugin-2" type="string" value="systray"/>
    <property name="plugin-3" type="string" value="separator">
      <property name="expand" type="bool" value="true"/>
      <property name="style" type="uint" value="0"/>
    </property>
  </property>
</channel>
)";

class XfcePanel : public X11HostDriver {
public:
    XfcePanel(const char* rowName, HostSystem programsOn) : X11HostDriver(programsOn), name(rowName) {}
    std::string Name() const override { return name; }
    ScreenRect TrayArea() const override { return BottomStrip(); }

protected:
    std::string Package() const override { return "xfce4-panel"; }
    std::string Launch() override
    {
        if (!WriteConfigFile("xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml", XFCE_PANEL_XML))
            return "cannot write the panel's configuration";
        const std::string fault = StartProgram({"/usr/lib/x86_64-linux-gnu/xfce4/xfconf/xfconfd"}, GTK_ON_X);
        if (!fault.empty())
            return fault;
        // The panel asks xfconfd for its settings at once; an empty answer would give it
        // the first-start dialog instead.
        SleepMs(500);
        return StartProgram({"xfce4-panel", "--disable-wm-check"}, GTK_ON_X);
    }

private:
    const char* name;
};

// ---- Cinnamon ----
// The whole shell (its window manager, panel and applets) on the session's display, with
// one bottom panel of one applet in its middle: the status applet, whose icons
// xapp-sn-watcher (which the shell starts) makes of status notifier items, at 24 px as the
// default panel's right end, where the applet sits by default, has them. The layout is read
// from GSettings' key file, since the default panel holds a clock that changes each minute.
constexpr char CINNAMON_LAYOUT[] = R"([org/cinnamon]
panels-enabled=['1:0:bottom']
enabled-applets=['panel1:center:0:xapp-status@cinnamon.org:1']
panel-zone-icon-sizes='[{"panelId": 1, "left": 0, "center": 24, "right": 24}]'
)";

const std::vector<std::string> CINNAMON_ON_X = {"XDG_DATA_DIRS=/usr/local/share:/usr/share", "GDK_BACKEND=x11",
                                                "GSETTINGS_BACKEND=keyfile", "XDG_CURRENT_DESKTOP=X-Cinnamon"};

class CinnamonPanel : public X11HostDriver {
public:
    explicit CinnamonPanel(HostSystem programsOn) : X11HostDriver(programsOn) {}
    std::string Name() const override { return "debian13-cinnamon"; }
    ScreenRect TrayArea() const override { return BottomStrip(); }
    std::string PlaceholderBeforeItem() const override
    {
        return "xapp-sn-watcher 2.8.8 makes each item's icon named \" \" before it reads the item's "
               "properties, and the applet draws the theme's image-missing for it until the image comes";
    }

protected:
    std::string Package() const override { return "cinnamon"; }
    std::string Launch() override
    {
        if (!WriteConfigFile("glib-2.0/settings/keyfile", CINNAMON_LAYOUT))
            return "cannot write the panel's layout";
        return StartProgram({"cinnamon"}, CINNAMON_ON_X);
    }
};

// ---- KDE Plasma ----
// kwin_x11, kded5 (which holds the watcher) and plasmashell, as a Plasma session starts
// them. The layout is written ahead, since the default one fills the panel with a task
// bar and a clock that changes each minute: one bottom panel with the system tray between
// two spacers that share the room, so that it sits in the middle (the pointer on the icon
// then aims at a middle column of the well), and a tray of no items of its own.
constexpr char PLASMA_LAYOUT[] = R"([Containments][1]
activityId=
formfactor=2
immutability=1
lastScreen=0
location=4
plugin=org.kde.panel
wallpaperplugin=org.kde.image

[Containments][1][Applets][2]
immutability=1
plugin=org.kde.plasma.panelspacer

[Containments][1][Applets][3]
immutability=1
plugin=org.kde.plasma.systemtray

[Containments][1][Applets][3][Configuration]
SystrayContainmentId=5

[Containments][1][Applets][4]
immutability=1
plugin=org.kde.plasma.panelspacer

[Containments][1][General]
AppletOrder=2;3;4

[Containments][5]
activityId=
formfactor=2
immutability=1
lastScreen=0
location=4
plugin=org.kde.plasma.private.systemtray
wallpaperplugin=org.kde.image

[Containments][5][General]
extraItems=
knownItems=org.kde.plasma.battery,org.kde.plasma.keyboardlayout,org.kde.plasma.manage-inputmethod,org.kde.plasma.mediacontroller,org.kde.plasma.devicenotifier,org.kde.plasma.clipboard,org.kde.plasma.notifications
)";

// The panel as thick as Plasma's default one.
constexpr char PLASMA_PANEL_VIEW[] = "[PlasmaViews][Panel 1][Defaults]\nthickness=44\n";

// Animations at "instant", a setting of Plasma's own: a new item grows in from a few
// pixels (the game's picture scaled down, seen here on the first frames), and a reading
// mid-growth would measure a smaller icon.
constexpr char PLASMA_GLOBALS[] = "[KDE]\nAnimationDurationFactor=0\n";

// No compositing: on Xvfb it is GL drawn by the processor, which the game and the test
// share with it, and the screen is read straight from the root window.
constexpr char PLASMA_KWIN[] = "[Compositing]\nEnabled=false\n";

// What sets one Plasma apart from another in these tests: where it runs and whose windows.
struct PlasmaRelease {
    const char* name;
    // Debian 13's Plasma 6 inside the Debian 13 root; else this machine's Plasma 5.
    bool debian13;
};

// Plasma 6's daemons a session starts before the shell: plasmashell gives up at once
// without the activity manager; the shortcuts daemon holds the global shortcuts on X11. Started
// here, since the test's bus would activate this machine's older ones.
constexpr char KACTIVITYMANAGERD[] = "/usr/lib/x86_64-linux-gnu/libexec/kactivitymanagerd";
constexpr char KGLOBALACCELD[] = "/usr/lib/x86_64-linux-gnu/libexec/kglobalacceld";

// Plasma 6's Welcome Center opens over the desktop at a session's first start.
constexpr char PLASMA6_KDED[] = "[Module-kded_plasma-welcome]\nautoload=false\n";

class PlasmaX11 : public X11HostDriver {
public:
    explicit PlasmaX11(PlasmaRelease of)
        : X11HostDriver(of.debian13 ? HostSystem::Debian13 : HostSystem::Machine), release(of)
    {
    }
    std::string Name() const override { return release.name; }
    ScreenRect TrayArea() const override { return BottomStrip(); }
    // KWin draws each window's own icon in its title bar; a window without one gets a
    // generic X.
    bool ShowsWindowOwners() const override { return true; }
    std::string CloseQuestionShownAsGame(Millis timeout) override { return TitleBarShowsAppIcon(timeout); }

protected:
    std::string Package() const override { return "plasma-workspace"; }
    std::string Launch() override
    {
        if (!WriteConfigFile("plasma-org.kde.plasma.desktop-appletsrc", PLASMA_LAYOUT) ||
            !WriteConfigFile("plasmashellrc", PLASMA_PANEL_VIEW) || !WriteConfigFile("kwinrc", PLASMA_KWIN) ||
            !WriteConfigFile("kdeglobals", PLASMA_GLOBALS) ||
            (release.debian13 && !WriteConfigFile("kded6rc", PLASMA6_KDED)))
            return "cannot write Plasma's configuration";
        // Started by the bus on first use, they need the display: without it they end at once.
        // Plasma 6 starts them as programs of the session (Programs).
        std::string fault =
            release.debian13 ? ""
                             : AddBusServices({"/usr/share/dbus-1/services/org.kde.ActivityManager.service",
                                               "/usr/share/dbus-1/services/org.kde.kglobalaccel.service"},
                                              SessionChanges());
        // The watcher's daemon before plasmashell: the shell's tray asks for the watcher it holds.
        for (const std::vector<std::string>& program : Programs())
            if (fault.empty())
                fault = StartProgram(program, SessionChanges());
        return fault;
    }

    // What a Plasma session sets for its programs.
    virtual std::vector<std::string> SessionChanges() const
    {
        std::vector<std::string> changes = {"QT_QPA_PLATFORM=xcb", "QT_ACCESSIBILITY=0",
                                            "XDG_DATA_DIRS=/usr/local/share:/usr/share", "XDG_CURRENT_DESKTOP=KDE",
                                            "KDE_FULL_SESSION=true"};
        if (!release.debian13) {
            changes.push_back("KDE_SESSION_VERSION=5");
            return changes;
        }
        // The root has no OpenGL drivers: Qt Quick draws with the processor, else plasmashell
        // draws nothing at all.
        changes.insert(changes.end(), {"KDE_SESSION_VERSION=6", "QT_QUICK_BACKEND=software"});
        return changes;
    }
    // The session's programs, in the order they start.
    virtual std::vector<std::vector<std::string>> Programs()
    {
        if (!release.debian13)
            return {{"kwin_x11"}, {"kded5"}, {"plasmashell"}};
        return {{"kwin_x11"}, {KACTIVITYMANAGERD}, {KGLOBALACCELD}, {"kded6"}, {"plasmashell"}};
    }

private:
    PlasmaRelease release;
};

} // namespace

std::unique_ptr<HostDriver> MakePlasmaX11()
{
    return std::make_unique<PlasmaX11>(PlasmaRelease{"plasma-x11", false});
}

std::unique_ptr<HostDriver> MakeDebian13PlasmaX11()
{
    return std::make_unique<PlasmaX11>(PlasmaRelease{"debian13-plasma-x11", true});
}

namespace {

// ---- KDE Plasma 6 on Wayland ----
// KWin as a nested compositor: its X11 windowed backend draws the Wayland session into one
// window on the Xvfb, whose screen is read as any X11 host's, and XTest input on the Xvfb
// reaches it as a seat's. No program of the session, nor the game, gets the Xvfb's display.
constexpr char KWIN_SOCKET[] = "wayland-quadrune-kwin";
// Started as programs of the session, since the test's bus would activate this machine's.
constexpr char PORTAL_KDE[] = "/usr/lib/x86_64-linux-gnu/libexec/xdg-desktop-portal-kde";
constexpr char PORTAL[] = "/usr/libexec/xdg-desktop-portal";
constexpr Millis COMPOSITOR_WAIT = 20000;
constexpr Millis MENU_WAIT = 5000;
constexpr Millis MENU_SETTLES = 400;
constexpr Millis SCREEN_POLL = 50;
// Smaller than a laid-out question box (its text and a row of buttons); the menu ends where
// the panel begins, the question well above it.
constexpr int MIN_QUESTION_WIDTH = 200;
constexpr int MIN_QUESTION_HEIGHT = 80;
constexpr int MENU_GAP = 40;
// The title bar with the shadow above it.
constexpr int TITLE_BAR_SEARCH = 64;

class PlasmaWayland : public PlasmaX11 {
public:
    PlasmaWayland() : PlasmaX11(PlasmaRelease{"debian13-plasma-wayland", true}) {}

    Environment GameEnvironment() const override { return Session().ProgramEnvironment(SessionChanges()); }
    bool GameHearsPointer() const override { return false; }
    void NudgePointer(int, int) override {}

    // The menu is a popup of the session, drawn above the panel: it shows as a change there.
    std::string ChooseMenuEntry(int x, int y, int position) override
    {
        std::string fault = ReadScreen(&beforeMenu);
        if (!fault.empty())
            return fault;
        Click(HostButton::Right, x, y);
        ScreenRect menu{};
        fault = WaitForChange(MENU_WAIT, &menu);
        if (!fault.empty())
            return Name() + " opened no menu for a right click on the icon: " + fault;
        SleepMs(MENU_SETTLES);
        for (int i = 0; i <= position; i++)
            Input().TapKey(XK_Down);
        Input().TapKey(XK_Return);
        return "";
    }

    // The question takes the keyboard as it opens: Alt+Y, its Yes button's mnemonic.
    std::string AnswerCloseQuestion(Millis timeout) override
    {
        ScreenRect box{};
        std::string fault = WaitForQuestion(timeout, &box);
        if (!fault.empty())
            return fault;
        Input().PressKey(XK_Alt_L);
        Input().TapKey(XK_y);
        Input().ReleaseKey(XK_Alt_L);
        const long long end = NowMs() + timeout;
        ScreenImage now;
        do {
            SleepMs(SCREEN_POLL);
            fault = ReadScreen(&now);
            if (fault.empty() && !AreaChanged(beforeMenu, now, box))
                return "";
        } while (fault.empty() && NowMs() < end);
        return fault.empty() ? "the close question stayed open after Alt+Y" : fault;
    }

    // KWin frames a Wayland window as an X11 one, the icon of the menu entry its app id names
    // at the left of the title bar: the top of the box, whose frame KWin draws within its
    // shadow.
    std::string CloseQuestionShownAsGame(Millis timeout) override
    {
        ScreenRect box{};
        std::string fault = WaitForQuestion(timeout, &box);
        if (!fault.empty())
            return fault;
        const ScreenRect titleBar{box.x, box.y, box.width, std::min(box.height, TITLE_BAR_SEARCH)};
        ScreenImage now;
        fault = ReadScreen(&now);
        if (fault.empty() && !ShowsAppIcon(now, titleBar, &fault) && fault.empty())
            fault = "the top of the close question at (" + std::to_string(box.x) + ", " + std::to_string(box.y) +
                    "), " + std::to_string(box.width) + " px wide, shows no app icon of the game";
        return fault;
    }

    // The portal's KDE backend, then the portal, as programs of the session.
    std::string StartShortcutsPortal(Millis timeout) override
    {
        // The portal asks its backend once, at its start.
        std::string fault = StartProgram({PORTAL_KDE}, SessionChanges());
        if (fault.empty())
            fault = WaitForBusName(BusAddress(), "org.freedesktop.impl.portal.desktop.kde", timeout);
        if (fault.empty())
            fault = StartProgram({PORTAL}, SessionChanges());
        if (fault.empty())
            fault = WaitForShortcutsPortal(BusAddress(), timeout);
        std::string ended;
        return fault.empty() || ProgramsRunning(&ended) ? fault : fault + " (" + ended + ")";
    }

    // KWin keeps them in kglobalshortcutsrc, under the app id the game registered: its
    // section's lines, "id=trigger,default,description", once it has written them.
    std::string HeldShortcuts(Millis timeout, std::string* fault) override
    {
        const std::string header = std::string("[") + APP_ID + "]";
        const long long end = NowMs() + timeout;
        do {
            std::ifstream file(Session().ConfigHome() + "/kglobalshortcutsrc");
            std::string line, section;
            bool inside = false;
            while (std::getline(file, line)) {
                if (!line.empty() && line[0] == '[')
                    inside = line == header;
                else if (inside && !line.empty())
                    section += line + "\n";
            }
            if (!section.empty())
                return section;
            SleepMs(SCREEN_POLL);
        } while (NowMs() < end);
        *fault = "kglobalshortcutsrc has no section " + header;
        return "";
    }

    // XTest on the Xvfb: KWin's window there takes the keys as its seat's keyboard.
    void TypeCombination(const std::vector<unsigned long>& keysyms) override
    {
        for (unsigned long keysym : keysyms)
            Input().PressKey(keysym);
        for (auto it = keysyms.rbegin(); it != keysyms.rend(); ++it)
            Input().ReleaseKey(*it);
    }

protected:
    std::vector<std::string> SessionChanges() const override
    {
        std::vector<std::string> changes = PlasmaX11::SessionChanges();
        changes.insert(changes.end(), {"QT_QPA_PLATFORM=wayland", "XDG_SESSION_TYPE=wayland",
                                       std::string("WAYLAND_DISPLAY=") + KWIN_SOCKET, "DISPLAY",
                                       "GDK_BACKEND=wayland", "QT_QUICK_BACKEND=software",
                                       "KWIN_WAYLAND_NO_PERMISSION_CHECKS=1"});
        return changes;
    }

    // KWin holds the global shortcuts itself on Wayland.
    std::vector<std::vector<std::string>> Programs() override
    {
        return {{KACTIVITYMANAGERD}, {"kded6"}, {"plasmashell"}};
    }

    // The installed kwin_wayland carries a file capability the root's runner refuses; a
    // copy (cp leaves the capability behind) runs.
    std::string Launch() override
    {
        const std::string kwin = Session().Folder() + "/kwin_wayland";
        std::string output, fault;
        if (!RunCommand(Command({"cp", "/usr/bin/kwin_wayland", kwin}), EnvironmentWith({}), &output, &fault))
            return fault;
        fault = StartProgram({kwin, "--x11-display", Session().Display(), "--width", std::to_string(SCREEN_WIDTH),
                              "--height", std::to_string(SCREEN_HEIGHT), "--socket", KWIN_SOCKET},
                             SessionChanges());
        if (!fault.empty())
            return fault;
        const std::string socket = Session().Folder() + "/runtime/" + KWIN_SOCKET;
        const long long end = NowMs() + COMPOSITOR_WAIT;
        while (!std::filesystem::exists(socket)) {
            if (NowMs() > end || !ProgramsRunning(&fault))
                return fault.empty() ? "kwin_wayland made no socket " + socket : fault;
            SleepMs(SCREEN_POLL);
        }
        return PlasmaX11::Launch();
    }

private:
    // What differs from the screen before the menu opened, above the panel, once two
    // readings agree; "" once something does within the wait.
    std::string WaitForChange(Millis timeout, ScreenRect* changed)
    {
        const long long end = NowMs() + timeout;
        ScreenImage last, now;
        do {
            SleepMs(SCREEN_POLL);
            const std::string fault = ReadScreen(&now);
            if (!fault.empty())
                return fault;
            if (now.pixels.size() != beforeMenu.pixels.size())
                return "no screen from before the menu opened";
            std::copy(beforeMenu.pixels.begin() + TrayArea().y * now.width, beforeMenu.pixels.end(),
                      now.pixels.begin() + TrayArea().y * now.width);
            *changed = ChangedArea(beforeMenu, now);
            if (changed->width > 0 && now.pixels == last.pixels)
                return "";
            last = now;
        } while (NowMs() < end);
        return "nothing new on the screen within " + std::to_string(timeout) + " ms";
    }

    // The close question's box with its frame and shadow: once the menu is gone, what the
    // screen shows anew, no smaller than a laid-out question.
    std::string WaitForQuestion(Millis timeout, ScreenRect* box)
    {
        const long long end = NowMs() + timeout;
        do {
            const std::string fault = WaitForChange(static_cast<Millis>(std::max(end - NowMs(), 1LL)), box);
            if (!fault.empty())
                return "no close question appeared: " + fault;
            if (box->width >= MIN_QUESTION_WIDTH && box->height >= MIN_QUESTION_HEIGHT &&
                box->y + box->height < TrayArea().y - MENU_GAP)
                return "";
        } while (NowMs() < end);
        return "no close question appeared (what changed last: " + std::to_string(box->width) + " x " +
               std::to_string(box->height) + " at (" + std::to_string(box->x) + ", " + std::to_string(box->y) + "))";
    }

    // The screen before the last menu opened.
    ScreenImage beforeMenu;
};

} // namespace

std::unique_ptr<HostDriver> MakeDebian13PlasmaWayland()
{
    return std::make_unique<PlasmaWayland>();
}

std::unique_ptr<HostDriver> MakeMatePanel()
{
    return std::make_unique<MatePanel>();
}

std::unique_ptr<HostDriver> MakeXfcePanel()
{
    return std::make_unique<XfcePanel>("xfce4-panel", HostSystem::Machine);
}

std::unique_ptr<HostDriver> MakeLxqtPanel()
{
    return std::make_unique<LxqtPanel>("lxqt-panel", HostSystem::Machine);
}

std::unique_ptr<HostDriver> MakeDebian13Xfce()
{
    return std::make_unique<XfcePanel>("debian13-xfce4-panel", HostSystem::Debian13);
}

std::unique_ptr<HostDriver> MakeDebian13Lxqt()
{
    return std::make_unique<LxqtPanel>("debian13-lxqt-panel", HostSystem::Debian13);
}

std::unique_ptr<HostDriver> MakeDebian13Cinnamon()
{
    return std::make_unique<CinnamonPanel>(HostSystem::Debian13);
}

