// The pointer-follow throttle: strictly more than 50 ms, measured across the counter's wrap.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <vector>

#include "core/follow_throttle.h"

namespace {

struct ThrottleCase {
    const char* name;
    uint32_t last;
    uint32_t now;
    bool due;
};

TEST(FollowThrottle, UpdatesOnlyWhenMoreThanFiftyMillisecondsHavePassed)
{
    const ThrottleCase cases[] = {
        {"same tick", 1000, 1000, false},
        {"30 ms", 1000, 1030, false},
        {"exactly 50 ms", 1000, 1050, false},
        {"51 ms", 1000, 1051, true},
        {"60 ms", 1000, 1060, true},
        {"first event after start, last 0", 0, 123456, true},
        {"first event within 50 ms of boot", 0, 50, false},
        {"wrapped: 0xFFFFFFF0 to 0x10 is 32 ms", 0xFFFFFFF0u, 0x10u, false},
        {"wrapped: 0xFFFFFFCE to 0 is exactly 50 ms", 0xFFFFFFCEu, 0u, false},
        {"wrapped: 0xFFFFFFCE to 1 is 51 ms", 0xFFFFFFCEu, 1u, true},
        {"wrapped: 0xFFFFFFF0 to 0x40 is 80 ms", 0xFFFFFFF0u, 0x40u, true},
        {"last update 49.7 days ago, one tick short of a full wrap", 1000, 999, true},
    };
    for (const ThrottleCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FollowDue(c.now, c.last), c.due);
    }
}

// The wait until the next follow is due: a motion in it would be refused, the first after
// it not, across the counter's wrap too.
TEST(FollowThrottle, TheWaitEndsAtTheFirstTickThatIsDue)
{
    const ThrottleCase cases[] = {
        {"same tick", 1000, 1000, false},
        {"exactly 50 ms", 1000, 1050, false},
        {"51 ms", 1000, 1051, true},
        {"first event after start, last 0", 0, 123456, true},
        {"wrapped: 0xFFFFFFF0 to 0x10 is 32 ms", 0xFFFFFFF0u, 0x10u, false},
        {"wrapped: 0xFFFFFFCE to 1 is 51 ms", 0xFFFFFFCEu, 1u, true},
    };
    const uint32_t waits[] = {51, 1, 0, 0, 19, 0};
    for (size_t i = 0; i < std::size(cases); i++) {
        const ThrottleCase& c = cases[i];
        SCOPED_TRACE(c.name);
        const uint32_t wait = FollowWaitMs(c.now, c.last);
        EXPECT_EQ(wait, waits[i]);
        EXPECT_EQ(wait == 0, c.due);
        EXPECT_TRUE(FollowDue(c.now + wait, c.last));
        if (wait > 0) {
            EXPECT_FALSE(FollowDue(c.now + wait - 1, c.last));
        }
    }
}

// The handler's use of the throttle: an update moves the reference time, a refused one
// does not, so 30 ms and 60 ms after an update only the second one runs.
TEST(FollowThrottle, MessagesThirtyMillisecondsApartUpdateEveryOtherTime)
{
    uint32_t last = 0xFFFFFFE0u;   // also crosses the wrap on the way
    std::vector<uint32_t> updates;
    for (uint32_t offset = 0; offset <= 300; offset += 30) {
        const uint32_t now = 0xFFFFFFF0u + offset;
        if (FollowDue(now, last)) {
            last = now;
            updates.push_back(offset);
        }
    }
    EXPECT_EQ(updates, (std::vector<uint32_t>{60, 120, 180, 240, 300}));
}

} // namespace
