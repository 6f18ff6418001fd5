// The hosts the tests play in: one row per host, in the order they run.
#include "tests/hosts/gnome_host.h"
#include "tests/hosts/host_driver.h"
#include "tests/hosts/sway_host.h"
#include "tests/hosts/x11_host.h"

namespace {

struct HostRow {
    const char* name;
    std::unique_ptr<HostDriver> (*make)();
};

const HostRow HOSTS[] = {
    {"lxqt-panel", MakeLxqtPanel},
    {"mate-panel", MakeMatePanel},
    {"xfce4-panel", MakeXfcePanel},
    {"plasma-x11", MakePlasmaX11},
    {"waybar", MakeWaybarOnSway},
    {"gnome-shell", MakeGnomeShell},
};

} // namespace

std::vector<std::string> HostNames()
{
    std::vector<std::string> names;
    for (const HostRow& row : HOSTS)
        names.emplace_back(row.name);
    return names;
}

std::unique_ptr<HostDriver> MakeHostDriver(const std::string& name)
{
    for (const HostRow& row : HOSTS)
        if (name == row.name)
            return row.make();
    return nullptr;
}
