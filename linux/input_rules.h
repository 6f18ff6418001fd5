// The player's input on Linux: X keys to the game's key codes, and scroll notches on the
// icon to columns. No X, GTK or GLib types, so tests run it as is.
#pragma once

#include "core/player_keys.h"

// ---- keys ----
// The game's key code (core/player_keys.h) a key stands for, 0 for a key the game ignores.
// Each keypad key acts the same with NumLock on or off (KP_4 and KP_Left are both keypad 4).
int VirtualKeyOf(unsigned long keysym);

// ---- scrolling on the icon ----
// Notches of one Scroll call: hosts that send 120 per notch (Plasma) give delta / 120
// notches, the others one notch per call, with the delta's sign. An orientation other than
// vertical or horizontal (any case) moves nothing.
constexpr int SCROLL_NOTCH = 120;
constexpr int MAX_SCROLL_COLUMNS = 10;   // the well's width: more could not move further
int ScrollColumns(int delta, const char* orientation);

// Hosts disagree on the sign of Scroll's delta, and one host may differ between its two
// orientations. Each measured host's program (the executable's file name of the process
// that sends Scroll) with whether its positive delta means up, and whether its positive
// horizontal delta means left, and where that was measured.
struct ScrollConvention {
    const char* program;
    bool positiveIsUp;
    bool positiveIsLeft;
    const char* measuredOn;
};
constexpr ScrollConvention SCROLL_CONVENTIONS[] = {
    {"plasmashell", true, true, "KDE Plasma 5.27 (X11: +120 per notch up and left; Wayland: +180)"},
    {"lxqt-panel", true, true, "LXQt panel 1.2.1 (+120 up and left)"},
    {"notification-area-applet", true, true, "MATE panel 1.27 notification area (+1 up and left)"},
    {"mate-panel", true, true, "MATE panel 1.27, the applet in process (+1 up and left)"},
    {"gnome-shell", false, false,
     "GNOME Shell 43 with the AppIndicator extension 46 (-1 up and left)"},
    {"waybar", false, false, "Waybar 0.9.17 on sway 1.7 (positive down and right)"},
    {"wrapper-2.0", false, true,
     "XFCE panel 4.18.2 status tray, in the panel's plugin wrapper (-1 up, +1 left)"},
};
// Whether `program`'s positive delta means up; a host not in the table (or null) follows
// most measured hosts: positive is up.
bool PositiveScrollIsUp(const char* program);
// Whether `program`'s positive horizontal delta means left; likewise positive is left for
// a host not in the table.
bool PositiveScrollIsLeft(const char* program);
// Columns to move for one Scroll call from `program`: left negative, right positive.
int HostScrollColumns(const char* program, int delta, const char* orientation);

// ---- buttons on the X11 system tray's icon window ----
// What a button pressed on the icon asks for, as the tray item's clicks and scrolls do:
// left pauses or resumes, right asks to close, middle turns, and the wheel (4 up, 5 down,
// 6 left, 7 right) moves one column, up and left to the left.
enum class IconClick { Nothing, Activate, ContextMenu, SecondaryActivate, Scroll };
struct IconButtonAction {
    IconClick click;
    int columns;
};
IconButtonAction ActionOfIconButton(unsigned button);
