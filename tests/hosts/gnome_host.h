// GNOME Shell with the AppIndicator extension, headless: a Wayland host of the hosts tests.
#pragma once

#include <memory>

#include "tests/hosts/host_driver.h"

std::unique_ptr<HostDriver> MakeGnomeShell();
