// The pointer's monitor and its band: one monitor, a second one left (negative X) or
// right of the main one, different widths, band edges, and points between monitors.
#include <gtest/gtest.h>

#include <vector>

#include "core/board.h"
#include "core/monitors.h"
#include "core/shapes.h"
#include "tests/support/fake_platform.h"

namespace {

const MonitorRect MAIN{0, 0, 1920, 1080};
const MonitorRect LEFT_OF_MAIN{-1280, 56, 0, 1080};     // 1280 wide, lower top edge
const MonitorRect RIGHT_OF_MAIN{1920, 0, 4480, 1440};   // 2560 wide, taller

struct MonitorCase {
    const char* name;
    std::vector<MonitorRect> monitors;
    int x, y;
    int expectedX, expectedWidth;
    int column;   // where an upright I bar goes for that reading
};

class MonitorTest : public ::testing::Test {
protected:
    void SetUp() override { ResetFakeAndGame(); }
};

TEST_F(MonitorTest, ThePointerIsMeasuredAcrossTheMonitorItIsOn)
{
    const MonitorCase cases[] = {
        {"one monitor, left edge", {MAIN}, 0, 500, 0, 1920, 0},
        {"one monitor, last pixel of band 0", {MAIN}, 191, 500, 191, 1920, 0},
        {"one monitor, first pixel of band 1", {MAIN}, 192, 500, 192, 1920, 1},
        {"one monitor, right edge", {MAIN}, 1919, 500, 1919, 1920, 9},
        {"left monitor, its left edge", {MAIN, LEFT_OF_MAIN}, -1280, 500, 0, 1280, 0},
        {"left monitor, last pixel of band 0", {MAIN, LEFT_OF_MAIN}, -1153, 500, 127, 1280, 0},
        {"left monitor, first pixel of band 1", {MAIN, LEFT_OF_MAIN}, -1152, 500, 128, 1280, 1},
        {"left monitor, middle", {MAIN, LEFT_OF_MAIN}, -640, 500, 640, 1280, 5},
        {"left monitor, its last pixel", {MAIN, LEFT_OF_MAIN}, -1, 500, 1279, 1280, 9},
        {"main beside a left monitor, first pixel", {MAIN, LEFT_OF_MAIN}, 0, 500, 0, 1920, 0},
        {"right monitor, its left edge", {MAIN, RIGHT_OF_MAIN}, 1920, 500, 0, 2560, 0},
        {"right monitor, first pixel of band 3", {MAIN, RIGHT_OF_MAIN}, 1920 + 768, 1300, 768, 2560, 3},
        {"right monitor, last pixel of band 2", {MAIN, RIGHT_OF_MAIN}, 1920 + 767, 1300, 767, 2560, 2},
        {"right monitor, right edge", {MAIN, RIGHT_OF_MAIN}, 4479, 10, 2559, 2560, 9},
        {"three monitors, the right one listed first", {RIGHT_OF_MAIN, MAIN, LEFT_OF_MAIN}, 100, 100, 100, 1920,
         0},
        {"below the short main monitor: the taller right one is nearer", {MAIN, RIGHT_OF_MAIN}, 1900, 1300, -20,
         2560, 0},
        {"above the lowered left monitor: still the left one", {MAIN, LEFT_OF_MAIN}, -700, 20, 580, 1280, 4},
        {"off every monitor to the left: the left wall", {MAIN, LEFT_OF_MAIN}, -5000, 500, -3720, 1280, 0},
        {"off every monitor to the right: the right wall", {MAIN, RIGHT_OF_MAIN}, 9000, 500, 7080, 2560, 9},
        {"mirrored outputs: the one listed first", {MAIN, {0, 0, 1024, 768}}, 1000, 100, 1000, 1920, 5},
        {"mirrored outputs, other order", {{0, 0, 1024, 768}, MAIN}, 1000, 100, 1000, 1024, 9},
        {"an empty monitor listed first loses to one that holds the point", {{0, 0, 0, 0}, {0, 0, 800, 600}}, 0,
         0, 0, 800, 0},
    };
    for (const MonitorCase& c : cases) {
        SCOPED_TRACE(c.name);
        const PointerOnMonitor reading =
            LocatePointer(c.x, c.y, c.monitors.data(), static_cast<int>(c.monitors.size()));
        EXPECT_EQ(reading.x, c.expectedX);
        EXPECT_EQ(reading.width, c.expectedWidth);

        ResetBoard();
        shape = SHAPE_I;
        rotation = 1;   // upright: only the anchor's column, so every column is reachable
        pieceX = 5;
        pieceY = 5;
        fake.pointerX = reading.x;
        fake.screenWidth = reading.width;
        FollowPointer();
        EXPECT_EQ(pieceX, c.column);
    }
}

TEST_F(MonitorTest, WithoutMonitorsThereIsNoWidth)
{
    EXPECT_EQ(LocatePointer(300, 40, nullptr, 0).width, 0);
    EXPECT_EQ(LocatePointer(300, 40, &MAIN, 0).width, 0);
    const MonitorRect empty{50, 50, 50, 90};
    EXPECT_EQ(LocatePointer(50, 60, &empty, 1).width, 0);
}

TEST_F(MonitorTest, FarCoordinatesDoNotOverflow)
{
    const MonitorRect far{-2147483647, 0, 0, 100};
    const PointerOnMonitor reading = LocatePointer(2147483647, 50, &far, 1);
    EXPECT_EQ(reading.x, 2147483647);
    EXPECT_EQ(reading.width, 2147483647);
}

// The width belongs to the monitor of the same reading: a follow that asked for the
// width before reading the pointer would measure against the monitor of an older one.
TEST_F(MonitorTest, OneFollowReadsThePointerOnceAndUsesItsMonitorsWidth)
{
    shape = SHAPE_I;
    rotation = 1;
    pieceX = 2;
    pieceY = 5;
    fake.pointerX = 100;
    fake.screenWidth = 200;   // a narrow monitor: band 5
    FollowPointer();
    EXPECT_EQ(pieceX, 5);
    EXPECT_EQ(fake.pointerReadings, 1);

    fake.pointerX = 100;
    fake.screenWidth = 2000;   // moved to a wide monitor: band 0
    FollowPointer();
    EXPECT_EQ(pieceX, 0);
    EXPECT_EQ(fake.pointerReadings, 2);
}

} // namespace
