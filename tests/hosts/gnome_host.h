// GNOME Shell with the AppIndicator extension, headless: Wayland hosts of the hosts tests.
#pragma once

#include <memory>

#include "tests/hosts/host_driver.h"

std::unique_ptr<HostDriver> MakeGnomeShell();
// Debian 13's GNOME 48 inside the Debian 13 root.
std::unique_ptr<HostDriver> MakeDebian13GnomeShell();
