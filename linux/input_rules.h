// The player's input on Linux: X keys to the game's key codes, and scroll notches on the
// icon to columns. No X, GTK or GLib types, so tests run it as is.
#pragma once

#include <string>

#include "core/player_keys.h"

// ---- keys ----
// The game's key code (core/player_keys.h) a key stands for, 0 for a key the game ignores.
// Each keypad key acts the same with NumLock on or off (KP_4 and KP_Left are both keypad 4).
int VirtualKeyOf(unsigned long keysym);

// A desktop's description of a shortcut's trigger as a player reads it: GNOME's "Press
// <Control><Alt><Super>p" becomes "Ctrl+Alt+Super+P"; a description already in that form
// (Plasma's "Meta+Ctrl+Alt+Left") stays as it is.
std::string ReadableTrigger(const std::string& description);

// ---- scrolling on the icon ----
// Which way each host's notches go is the host's quirk (linux/host_quirks.h).
// Notches of one Scroll call: hosts that send 120 per notch (Plasma) give delta / 120
// notches, the others one notch per call, with the delta's sign. An orientation other than
// vertical or horizontal (any case) moves nothing.
constexpr int SCROLL_NOTCH = 120;
constexpr int MAX_SCROLL_COLUMNS = 10;   // the well's width: more could not move further
int ScrollColumns(int delta, const char* orientation);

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
