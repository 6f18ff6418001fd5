// What every X11 panel of the hosts tests shares: its own Xvfb, session bus and folders,
// the screen read with XGetImage, input by XTest, the host's menu found as a new popup.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/hosts/debian13_root.h"
#include "tests/hosts/host_driver.h"
#include "tests/desktop/desktop_session.h"
#include "tests/desktop/x_desktop.h"

struct _XDisplay;

class X11HostDriver : public HostDriver {
public:
    // A host of `system`: its programs run there, the Xvfb, bus and folders on this machine.
    explicit X11HostDriver(HostSystem programsOn = HostSystem::Machine) : system(programsOn) {}
    ~X11HostDriver() override;

    HostSystem System() const override { return system; }
    std::string Version() override;
    std::string Start(Millis timeout) override;
    void Stop() override;
    std::string BusAddress() const override { return session.BusAddress(); }
    Environment GameEnvironment() const override;
    std::string ReadScreen(ScreenImage* image) override;
    void Click(HostButton button, int x, int y) override;
    void Wheel(WheelTurn turn, int x, int y) override;
    void PointerAway() override;
    void NudgePointer(int x, int y) override;
    bool GameHearsPointer() const override { return true; }
    std::string ChooseMenuEntry(int x, int y, int position) override;
    std::string AnswerCloseQuestion(Millis timeout) override;

protected:
    // The Debian package whose version the host reports.
    virtual std::string Package() const = 0;
    // `argv` as it runs where the host's programs are.
    std::vector<std::string> Command(const std::vector<std::string>& argv) const { return OnSystem(system, argv); }
    // Starts the host's programs in the session (StartProgram); "" or why not.
    virtual std::string Launch() = 0;
    // Ready once the watcher says a host is registered; a host may ask for more.
    virtual bool Ready();

    // A program of the host on this session's display and bus, with `changes` on top of
    // the session's environment; kept until Stop. "" or why not.
    std::string StartProgram(const std::vector<std::string>& argv, const std::vector<std::string>& changes = {});
    // A file under the session's own XDG_CONFIG_HOME (e.g. "lxqt/panel.conf"), written whole.
    bool WriteConfigFile(const std::string& relativePath, const std::string& text);
    // Makes the D-Bus services of these files activatable on the session's bus, started
    // with the session's environment and `changes` (the bus has none of its own).
    std::string AddBusServices(const std::vector<std::string>& serviceFiles,
                               const std::vector<std::string>& changes);
    // Whether the host's programs still run; `why` names the first that ended.
    bool ProgramsRunning(std::string* why);
    const DesktopSession& Session() const { return session; }
    XDesktop& Input() { return input; }
    // Puts the pointer at (x, y) by a relative step (heard as raw motion), unless it is there.
    void PointTo(int x, int y);
    // "" once the window manager draws the game's app icon in the close question's title
    // bar, else what is wrong.
    std::string TitleBarShowsAppIcon(Millis timeout);

private:
    const HostSystem system;
    DesktopSession session;
    XDesktop input;
    _XDisplay* screen = nullptr;
    // Where the pointer was put last: a move there again would be heard as motion too.
    int pointerX = -1;
    int pointerY = -1;
    std::vector<std::unique_ptr<ChildProcess>> programs;
    std::vector<std::string> programNames;
};

// Whether the session bus at `address` has a StatusNotifierWatcher that says a host is
// registered with it.
bool WatcherHasHost(const std::string& address);
// The version of a Debian package installed on `system`, "" when it is not installed.
std::string PackageVersion(const std::string& package, HostSystem system = HostSystem::Machine);

// The X11 hosts (x11_hosts.cpp).
std::unique_ptr<HostDriver> MakeLxqtPanel();
std::unique_ptr<HostDriver> MakeMatePanel();
std::unique_ptr<HostDriver> MakeXfcePanel();
std::unique_ptr<HostDriver> MakePlasmaX11();
std::unique_ptr<HostDriver> MakeDebian13Xfce();
std::unique_ptr<HostDriver> MakeDebian13Lxqt();
std::unique_ptr<HostDriver> MakeDebian13Cinnamon();
// Debian 13's Plasma 6 inside the Debian 13 root, on X11 and on Wayland.
std::unique_ptr<HostDriver> MakeDebian13PlasmaX11();
std::unique_ptr<HostDriver> MakeDebian13PlasmaWayland();
