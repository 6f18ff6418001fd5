// The X11 panels of the hosts tests, each with the least configuration that shows a
// status notifier tray at the bottom of the 1024 x 768 screen.
#include <memory>
#include <string>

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

const std::vector<std::string> PLASMA_ON_X = {"QT_QPA_PLATFORM=xcb", "QT_ACCESSIBILITY=0",
                                              "XDG_DATA_DIRS=/usr/local/share:/usr/share",
                                              "XDG_CURRENT_DESKTOP=KDE", "KDE_FULL_SESSION=true",
                                              "KDE_SESSION_VERSION=5"};

class PlasmaX11 : public X11HostDriver {
public:
    std::string Name() const override { return "plasma-x11"; }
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
            !WriteConfigFile("kdeglobals", PLASMA_GLOBALS))
            return "cannot write Plasma's configuration";
        // Started by the bus on first use, they need the display: without it they end at once.
        std::string fault = AddBusServices({"/usr/share/dbus-1/services/org.kde.ActivityManager.service",
                                            "/usr/share/dbus-1/services/org.kde.kglobalaccel.service"},
                                           PLASMA_ON_X);
        // kded5 before plasmashell: the shell's tray asks for the watcher kded5 holds.
        for (const char* program : {"kwin_x11", "kded5", "plasmashell"})
            if (fault.empty())
                fault = StartProgram({program}, PLASMA_ON_X);
        return fault;
    }
};

} // namespace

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

std::unique_ptr<HostDriver> MakePlasmaX11()
{
    return std::make_unique<PlasmaX11>();
}
