// Real X11 system trays (XEmbed) as hosts: trayer, i3bar under i3, polybar and tint2, each
// on a display and bus of its own with no status notifier watcher, so that the game docks
// its icon window; the tray alone can be ended and started again on the same display.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/desktop/system_tray.h"
#include "tests/hosts/x11_host.h"

class XEmbedTrayDriver : public X11HostDriver {
public:
    explicit XEmbedTrayDriver(std::string trayKind) : kind(std::move(trayKind)) {}
    ~XEmbedTrayDriver() override;

    std::string Name() const override { return kind; }
    // Every tray here sits along the top edge.
    ScreenRect TrayArea() const override;
    void Stop() override;

    // Ends the tray alone: its selection and the windows it embedded go with it.
    void StopTray();
    // Starts the tray again on the same display and bus; "" once it owns the system tray
    // selection, else why not.
    std::string StartTray();
    // The tray's standard error, for failure messages.
    std::vector<std::string> TrayLines() { return tray.Lines(); }
    // The docked icon as the X server shows it.
    TrayScreen& Screen() { return *trayScreen; }
    // The display's input by XTest, as a person gives it.
    XDesktop& Desktop() { return Input(); }

protected:
    std::string Package() const override;
    std::string Launch() override;
    // Ready once the tray owns the system tray selection.
    bool Ready() override;

private:
    std::vector<std::string> Command(const std::string& folder);

    std::string kind;
    ChildProcess tray;
    std::unique_ptr<TrayScreen> trayScreen;
};

// The XEmbed trays of the host table (xembed_trays.cpp).
std::unique_ptr<HostDriver> MakeTrayer();
std::unique_ptr<HostDriver> MakeI3bar();
std::unique_ptr<HostDriver> MakePolybar();
std::unique_ptr<HostDriver> MakeTint2();
