// Where the Linux program keeps the player's files: the score file and the login entry.
#include "linux/user_files.h"

// Relative paths in XDG variables are to be ignored, as the XDG base directory rules say.
std::string ScoreFolder(const char* xdgDataHome, const char* home)
{
    if (xdgDataHome != nullptr && xdgDataHome[0] == '/')
        return std::string(xdgDataHome) + "/quadrune";
    return std::string(home != nullptr ? home : "") + "/.local/share/quadrune";
}

std::string AutostartFolder(const char* xdgConfigHome, const char* home)
{
    if (xdgConfigHome != nullptr && xdgConfigHome[0] == '/')
        return std::string(xdgConfigHome) + "/autostart";
    return std::string(home != nullptr ? home : "") + "/.config/autostart";
}

// The game opens no window, so a launch cursor would only spin: StartupNotify=false, as in
// the menu entry.
std::string AutostartEntryText()
{
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Quadrune\n"
           "Comment=Falling-block puzzle game played in a notification-area icon\n"
           "Exec=quadrune\n"
           "Icon=quadrune\n"
           "Terminal=false\n"
           "StartupNotify=false\n";
}
