// The monitor under a point and the point's place across it.
#include "core/monitors.h"

#include <cstdint>
#include <limits>

namespace {

// How far `v` lies outside [low, high), 0 when inside.
int64_t Outside(int v, int low, int high)
{
    if (v < low)
        return static_cast<int64_t>(low) - v;
    if (v >= high)
        return static_cast<int64_t>(v) - high + 1;
    return 0;
}

// Squared distance from the point to the rectangle; 0 when the rectangle holds it.
int64_t Distance(int x, int y, const MonitorRect& r)
{
    const int64_t dx = Outside(x, r.left, r.right);
    const int64_t dy = Outside(y, r.top, r.bottom);
    return dx * dx + dy * dy;
}

int ClampToInt(int64_t v)
{
    if (v < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    if (v > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return static_cast<int>(v);
}

}   // namespace

// The first monitor in the list wins a tie, so overlapping (mirrored) monitors answer
// for the one listed first.
PointerOnMonitor LocatePointer(int x, int y, const MonitorRect* monitors, int count)
{
    if (monitors == nullptr || count <= 0)
        return PointerOnMonitor{x, 0};
    int best = 0;
    for (int i = 1; i < count; i++)
        if (Distance(x, y, monitors[i]) < Distance(x, y, monitors[best]))
            best = i;
    const MonitorRect& m = monitors[best];
    const int64_t relative = static_cast<int64_t>(x) - m.left;
    const int64_t width = static_cast<int64_t>(m.right) - m.left;
    return PointerOnMonitor{ClampToInt(relative), width > 0 ? ClampToInt(width) : 0};
}
