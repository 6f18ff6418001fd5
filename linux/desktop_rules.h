// Pure decisions of the Linux front end: keys, scroll notches, the pointer's monitor,
// icon pixmaps, the score file's place and the login entry. No X, GTK or GLib types, so
// tests run them as is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/player_keys.h"
#include "picture/picture.h"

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

// Hosts disagree on the sign of Scroll's delta. Each measured host's program (the
// executable's file name of the process that sends Scroll) with whether its positive delta
// means up and left, and where that was measured.
struct ScrollConvention {
    const char* program;
    bool positiveIsUp;
    const char* measuredOn;
};
constexpr ScrollConvention SCROLL_CONVENTIONS[] = {
    {"plasmashell", true, "KDE Plasma 5.27 (X11: +120 per notch up; Wayland: +180)"},
    {"lxqt-panel", true, "LXQt panel 1.2.1 (+120 up)"},
    {"notification-area-applet", true, "MATE panel 1.27 notification area (+1 up)"},
    {"mate-panel", true, "MATE panel 1.27, the applet in process (+1 up)"},
    {"gnome-shell", false, "GNOME Shell 43 with the AppIndicator extension 46 (-1 up)"},
    {"waybar", false, "Waybar 0.9.17 on sway 1.7 (positive down)"},
};
// Whether `program`'s positive delta means up; a host not in the table (or null) follows
// most measured hosts: positive is up.
bool PositiveScrollIsUp(const char* program);
// Columns to move for one Scroll call from `program`: left negative, right positive.
int HostScrollColumns(const char* program, int delta, const char* orientation);

// ---- the pointer's monitor ----
struct MonitorRect {
    int x;
    int y;
    int width;
    int height;
};
// Where the pointer's monitor begins and how wide it is.
struct MonitorSpan {
    int left;
    int width;
};
// The monitor that holds (x, y); the first one when monitors overlap (mirrored outputs).
// Outside every monitor, or with none known, the whole screen.
MonitorSpan SpanUnderPointer(int x, int y, const std::vector<MonitorRect>& monitors,
                             int screenWidth);

// ---- icon pixmaps ----
// One pixmap of the tray item: ARGB32, each pixel four bytes alpha, red, green, blue
// (network order). Alpha is 0 or 255 only, and a transparent pixel is 0 all through, so
// hosts that take the pixels as premultiplied and those that do not show the same.
struct IconPixmap {
    int size;
    std::vector<uint8_t> argb;
};
// Every size a panel commonly draws its icons at, so that none has to scale the picture
// and blur its cells: one NewIcon costs the host about 50 KB.
constexpr int ICON_SIZES[] = {16, 20, 22, 24, 32, 40, 44, 48, 64};
IconPixmap PixmapOfPicture(const ScaledPicture& picture);
// `art` holds size x size pixels as 0xAARRGGBB words, alpha 0 or 255; `factor` enlarges
// every pixel to a factor x factor block.
IconPixmap PixmapOfArt(const uint32_t* art, int size, int factor);
// The same, centred on a transparent square of `outSize` pixels (at least size x factor).
IconPixmap PixmapOfArtIn(const uint32_t* art, int size, int factor, int outSize);

// ---- the X11 system tray's icon window ----
// Where the picture goes in an icon window of `width` x `height`: the largest multiple of
// 16 that fits both sides, so that every cell is a whole square block, centred (an odd
// spare pixel goes right or below). Below 16 pixels the smaller side, with cells of unequal
// size; nothing (size 0) for an empty window.
struct IconBox {
    int x;
    int y;
    int size;
};
IconBox PictureBoxIn(int width, int height);

// What a button pressed on the icon asks for, as the tray item's clicks and scrolls do:
// left pauses or resumes, right asks to close, middle turns, and the wheel (4 up, 5 down,
// 6 left, 7 right) moves one column, up and left to the left.
enum class IconClick { Nothing, Activate, ContextMenu, SecondaryActivate, Scroll };
struct IconButtonAction {
    IconClick click;
    int columns;
};
IconButtonAction ActionOfIconButton(unsigned button);

// ---- files ----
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
