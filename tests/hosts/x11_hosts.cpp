// The X11 panels of the hosts tests, each with the least configuration that shows a
// status notifier tray at the bottom of the 1024 x 768 screen.
#include <memory>
#include <string>

#include "tests/hosts/x11_host.h"
#include "tests/linux/desktop_session.h"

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
// One panel of one plugin, the status notifier; needs no window manager.
class LxqtPanel : public X11HostDriver {
public:
    std::string Name() const override { return "lxqt-panel"; }
    ScreenRect TrayArea() const override { return BottomStrip(); }

protected:
    std::string Package() const override { return "lxqt-panel"; }
    std::string Launch() override
    {
        if (!WriteConfigFile("lxqt/panel.conf",
                           "[General]\n__userfile__=true\npanels=panel1\n\n"
                           "[panel1]\nplugins=statusnotifier\nposition=Bottom\ndesktop=0\npanelSize=32\niconSize=24\n\n"
                           "[statusnotifier]\ntype=statusnotifier\n"))
            return "cannot write the panel's configuration";
        std::vector<std::string> environment = QT_ON_X;
        environment.push_back("XDG_CURRENT_DESKTOP=LXQt");
        return StartProgram({"lxqt-panel"}, environment);
    }
};

} // namespace

std::unique_ptr<HostDriver> MakeLxqtPanel()
{
    return std::make_unique<LxqtPanel>();
}
