// When the hook library renews its hooks: input the system saw and the hooks did not.
#include <gtest/gtest.h>

#include <cstdint>

#include "windows/hook/hook_renewal.h"

namespace {

// Runs HooksMissedInput over a table of millisecond tick values and compares each answer with the
// expected one. A row expects true when the system's last input is later than the last one heard
// and at least 250 ms old.
struct RenewalCase {
    const char* name;
    uint32_t lastInput;
    uint32_t lastHeard;
    uint32_t now;
    bool missed;
};

TEST(HookRenewal, OnlyInputTheHooksShouldHaveHeardAndDidNotRenewsThem)
{
    // Order has to hold across the 32-bit wrap: input at 0x100 comes 512 ms after 0xFFFFFF00,
    // though it is the smaller number. Input at 9500 with now at 9000 would look ancient to a
    // plain unsigned subtraction.
    const RenewalCase cases[] = {
        {"no input since the hooks were set", 1000, 5000, 9000, false},
        {"the hooks heard the latest input", 5000, 5000, 9000, false},
        {"the hooks heard it a little after the system", 5000, 5016, 9000, false},
        {"input the hooks missed", 5001, 5000, 9000, true},
        {"a second after the last event heard", 6000, 5000, 9000, true},
        {"missed, but only just now: the hook may still be called", 8800, 5000, 9000, false},
        {"missed 249 ms ago", 8751, 5000, 9000, false},
        {"missed 250 ms ago", 8750, 5000, 9000, true},
        {"the hooks were set an instant ago", 8990, 9000, 9000, false},
        {"missed across the clock's wrap", 0x00000100u, 0xFFFFFF00u, 0x00001000u, true},
        {"heard across the clock's wrap", 0xFFFFFF00u, 0x00000100u, 0x00001000u, false},
        {"input stamped after now is not taken for missed", 9500, 5000, 9000, false},
    };
    for (const RenewalCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HooksMissedInput(c.lastInput, c.lastHeard, c.now), c.missed);
    }
}

} // namespace
