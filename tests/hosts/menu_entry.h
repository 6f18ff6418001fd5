// The game's menu entry and icon, installed for the player the way a user install puts
// them, so that a host can tie the game's windows to the entry.
#pragma once

#include <string>

#include "tests/hosts/host_driver.h"

// The menu entry's name, and the name it gives the game.
constexpr char MENU_ENTRY_ID[] = "io.github.quadrune.Quadrune.desktop";
constexpr char MENU_ENTRY_NAME[] = "Quadrune";
// The game's app id, the entry's name without ".desktop": desktops keep its shortcuts under it.
constexpr char APP_ID[] = "io.github.quadrune.Quadrune";

// Copies the menu entry to <dataHome>/applications and the built icons to
// <dataHome>/icons/hicolor; "" or why not.
std::string InstallMenuEntry(const std::string& dataHome);

// Whether `area` of `image` shows the 16 px app icon: window managers scale it a little
// and soften its edges, so it is known by its main colours (each of at least a quarter of
// its opaque pixels), each found exactly at least half as often as the icon has it.
bool ShowsAppIcon(const ScreenImage& image, const ScreenRect& area, std::string* error);
