// When the hook library renews its hooks: input the system saw and the hooks did not.
#include <gtest/gtest.h>

#include <cstdint>

#include "windows/hook/hook_renewal.h"

namespace {

// Runs a table of tick times through HooksMissedInput: when the system last saw input, when the
// hooks last heard any, and the current time, with the verdict expected for each.
struct RenewalCase {
    const char* name;
    uint32_t lastInput;
    uint32_t lastHeard;
    uint32_t now;
    bool missed;
};

TEST(HookRenewal, OnlyInputTheHooksShouldHaveHeardAndDidNotRenewsThem)
{
    // The margin is 1000 ticks: 6000 - 5000 is still heard, 6001 - 5000 is missed. Differences
    // must be unsigned to survive the wrap: 0x500 - 0xFFFFFF00 gives 0x600, or 1536, so that row
    // counts as missed.
    const RenewalCase cases[] = {
        {"no input since the hooks were set", 1000, 5000, 9000, false},
        {"the hooks heard the latest input", 5000, 5000, 9000, false},
        {"the hooks heard it before the system stamped it", 5016, 5000, 9000, false},
        {"stamped a whole second after the hooks heard it: still theirs", 6000, 5000, 9000, false},
        {"input the hooks missed", 6001, 5000, 9000, true},
        {"input long after the hooks last heard anything", 8900, 2000, 9000, true},
        {"the hooks were set an instant ago", 8990, 9000, 9000, false},
        {"missed across the clock's wrap", 0x00000500u, 0xFFFFFF00u, 0x00001000u, true},
        {"heard across the clock's wrap", 0xFFFFFF00u, 0x00000500u, 0x00001000u, false},
        {"input stamped after now is not taken for missed", 9500, 5000, 9000, false},
    };
    for (const RenewalCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HooksMissedInput(c.lastInput, c.lastHeard, c.now), c.missed);
    }
}

} // namespace
