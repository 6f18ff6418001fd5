// What each measured panel does differently, and where it was measured: the sign of its
// wheel and the pixmaps it should be offered. A new panel's quirks are a row here. No X,
// GTK or GLib types, so tests run it as is.
//
// A host is named by its program: the executable's file name of the process behind the
// bus name that calls the item. A host no table names follows most measured hosts.
#pragma once

#include <string>
#include <vector>

// ---- the wheel ----
// Hosts disagree on the sign of Scroll's delta, and one host may differ between its two
// orientations: whether a host's positive delta means up, and whether its positive
// horizontal delta means left.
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
    {"xapp-sn-watcher", false, false,
     "Cinnamon 6.4, whose panel's items are called by xapp-sn-watcher 2.8.8 (-1 up and left)"},
};
// Whether `program`'s positive delta means up; a host not in the table (or null) follows
// most measured hosts: positive is up.
bool PositiveScrollIsUp(const char* program);
// Whether `program`'s positive horizontal delta means left; likewise positive is left for
// a host not in the table.
bool PositiveScrollIsLeft(const char* program);
// Columns to move for one Scroll call from `program`: left negative, right positive.
int HostScrollColumns(const char* program, int delta, const char* orientation);
// A host the table does not name may be one whose wheel goes the other way: its first
// Scroll names its program once, so that a player's report says which row to add. The
// line to tell (without the program's own prefix) for a Scroll from `program`, "" for
// none: a host in the table, a program already in `told`, an unknown caller (null or ""),
// or `told` full. `told` keeps what was told; it holds at most UNKNOWN_HOSTS_TOLD names,
// since any client may call and programs can take any name.
constexpr size_t UNKNOWN_HOSTS_TOLD = 4;
std::string UnknownHostNotice(const char* program, std::vector<std::string>* told);

// ---- the pixmaps ----
// A change of picture makes the host fetch every pixmap it is offered, through the bus
// daemon, and decode them all: a measured host is offered the sizes it draws its icons at
// (two where the panel's own setting chooses between them) and twice each, for a screen
// scaled by 2; a host no table here names, every size.
constexpr int MAX_DRAWN_SIZES = 2;
struct DrawnSizeHost {
    const char* program;
    int drawnSizes[MAX_DRAWN_SIZES];   // 0: no further size
    const char* measuredOn;
};
constexpr DrawnSizeHost DRAWN_SIZE_HOSTS[] = {
    {"plasmashell", {22, 0}, "KDE Plasma 5.27 and 6.3 system tray, X11 and Wayland (22 px)"},
    {"lxqt-panel", {16, 24}, "LXQt panel 1.2.1 and 2.1 (16 px; 24 with its icon size set to 24)"},
    {"notification-area-applet",
     {16, 24},
     "MATE panel 1.27 notification area (16 px; 24 on a 24 px panel)"},
    {"mate-panel", {16, 24}, "MATE panel 1.27, the applet in process (16 px; 24 on a 24 px panel)"},
    {"gnome-shell", {16, 0}, "GNOME Shell 43 and 48 with the AppIndicator extension (16 px)"},
    {"waybar", {16, 0}, "Waybar 0.9.17 on sway 1.7 (16 px; 32 at scale 2)"},
};
// Hosts that take the largest pixmap offered whatever their slot, and scale it down to
// the slot bilinearly, blending the cells: each with the size it draws its icons at, the
// one size it is offered.
struct LargestPixmapHost {
    const char* program;
    int drawnSize;
    const char* measuredOn;
};
constexpr LargestPixmapHost LARGEST_PIXMAP_HOSTS[] = {
    {"wrapper-2.0", 22,
     "XFCE panel 4.18.2 status tray, an external plugin run by the panel's wrapper (22 px)"},
    {"xapp-sn-watcher", 24,
     "Cinnamon 6.4's status applet (24 px, its panel's default), fed by xapp-sn-watcher 2.8.8: "
     "the image it hands the applet is the largest pixmap offered (64 px of them all)"},
};
// Whether `program` (null or "" when unknown) gets the pixmap of `size`, as the tables
// above say.
bool OffersPixmapTo(const char* program, int size);
