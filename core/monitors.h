// Which monitor a point of the desktop is on, and where across it: the pointer's band
// rule on several monitors, shared by every platform's pointer reading.
#pragma once

// A monitor's rectangle in desktop coordinates; right and bottom lie just outside it.
// Monitors left of or above the main one have negative coordinates.
struct MonitorRect {
    int left;
    int top;
    int right;
    int bottom;
};

// The pointer's horizontal distance from the left edge of its monitor, and that monitor's
// width. A width of 0 means there was no monitor to measure against.
struct PointerOnMonitor {
    int x;
    int width;
};

// The monitor that holds (x, y); for a point on none of them, the nearest one, as the
// platform's own monitor lookup does, and then x may lie left of 0 or beyond the width.
PointerOnMonitor LocatePointer(int x, int y, const MonitorRect* monitors, int count);
