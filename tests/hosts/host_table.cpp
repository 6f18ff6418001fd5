// The hosts the tests play in: one row per host, in the order they run, with what each
// offers the game. The ctest entries are made from this table (one per host, as the test
// program lists its cases), so it is the one list of hosts.
#include <cctype>

#include "tests/hosts/gnome_host.h"
#include "tests/hosts/host_driver.h"
#include "tests/hosts/sway_host.h"
#include "tests/hosts/x11_host.h"
#include "tests/hosts/xembed_trays.h"

namespace {

struct HostRow {
    const char* name;
    std::unique_ptr<HostDriver> (*make)();
    unsigned offers;
};

// Status notifier hosts show the item and give it a menu of their own; X11 system trays
// embed the icon's window and have no menu of their own (a right click on the icon is the
// game's).
constexpr unsigned ITEM_HOST = STATUS_NOTIFIER_ITEM | ITEM_MENU;

const HostRow HOSTS[] = {
    {"lxqt-panel", MakeLxqtPanel, ITEM_HOST},
    {"mate-panel", MakeMatePanel, ITEM_HOST},
    {"xfce4-panel", MakeXfcePanel, ITEM_HOST},
    {"plasma-x11", MakePlasmaX11, ITEM_HOST},
    {"waybar", MakeWaybarOnSway, ITEM_HOST},
    {"gnome-shell", MakeGnomeShell, ITEM_HOST},
    {"debian13-plasma-x11", MakeDebian13PlasmaX11, ITEM_HOST},
    {"debian13-plasma-wayland", MakeDebian13PlasmaWayland, ITEM_HOST | GLOBAL_SHORTCUTS | SCREEN_LOCK},
    // GNOME locks only through its display manager, which a headless shell has not.
    {"debian13-gnome-shell", MakeDebian13GnomeShell, ITEM_HOST | GLOBAL_SHORTCUTS},
    {"trayer", MakeTrayer, XEMBED_ICON},
    {"i3bar", MakeI3bar, XEMBED_ICON},
    {"polybar", MakePolybar, XEMBED_ICON},
    {"tint2", MakeTint2, XEMBED_ICON},
    // Debian 13's desktops, inside its root: their rows' names start with "debian13-", which
    // gives their ctest entries the root's fixture.
    {"debian13-xfce4-panel", MakeDebian13Xfce, ITEM_HOST},
    {"debian13-lxqt-panel", MakeDebian13Lxqt, ITEM_HOST},
    {"debian13-cinnamon", MakeDebian13Cinnamon, ITEM_HOST},
};

} // namespace

std::vector<std::string> HostNames(unsigned offers)
{
    std::vector<std::string> names;
    for (const HostRow& row : HOSTS)
        if ((row.offers & offers) == offers)
            names.emplace_back(row.name);
    return names;
}

bool HostOffers(const std::string& name, unsigned offers)
{
    for (const HostRow& row : HOSTS)
        if (name == row.name)
            return (row.offers & offers) == offers;
    return false;
}

std::string HostIdentifier(const std::string& name)
{
    std::string identifier = name;
    for (char& c : identifier)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return identifier;
}

std::unique_ptr<HostDriver> MakeHostDriver(const std::string& name)
{
    for (const HostRow& row : HOSTS)
        if (name == row.name)
            return row.make();
    return nullptr;
}
