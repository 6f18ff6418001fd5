// When the falling piece may follow the pointer again; portable, so tests run it natively.
#pragma once

#include <cstdint>

constexpr uint32_t FOLLOW_INTERVAL_MS = 50;

// `now` and `last` are readings of the platform's millisecond counter, which wraps after
// about 49.7 days; the unsigned difference still measures the time between them.
inline bool FollowDue(uint32_t now, uint32_t last)
{
    return now - last > FOLLOW_INTERVAL_MS;
}

// Milliseconds from `now` until a follow is due again; 0 when it is due now.
inline uint32_t FollowWaitMs(uint32_t now, uint32_t last)
{
    return FollowDue(now, last) ? 0 : FOLLOW_INTERVAL_MS + 1 - (now - last);
}
