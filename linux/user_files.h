// Where the Linux program keeps the player's files: the score file and the login entry. No
// X, GTK or GLib types, so tests run it as is.
#pragma once

#include <string>

// The folder of the score file: $XDG_DATA_HOME/quadrune when that is an absolute path,
// else <home>/.local/share/quadrune. Null or empty arguments count as unset.
std::string ScoreFolder(const char* xdgDataHome, const char* home);

// ---- starting at login ----
// The folder of the player's own XDG autostart entries: $XDG_CONFIG_HOME/autostart when
// that is an absolute path, else <home>/.config/autostart. Null or empty arguments count
// as unset. The game's entry there is named AUTOSTART_ENTRY.
constexpr char AUTOSTART_ENTRY[] = "io.github.quadrune.Quadrune.desktop";
std::string AutostartFolder(const char* xdgConfigHome, const char* home);
// The entry's whole text: the program by its name on PATH, with the menu entry's name and
// icon.
std::string AutostartEntryText();
