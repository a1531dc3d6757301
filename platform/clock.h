#pragma once
// The millisecond tick counter that playback, previews and exports measure
// time with. It is 32 bits wide and wraps like the system's, about every
// 49.7 days, so callers compare ticks by unsigned difference.
//
// Tests take the counter over with ManualClock and move it by hand.

#include <cstdint>

namespace platform {

uint32_t GetTickCount();
// The same counter with the fraction of its current millisecond (0 <= fraction
// < 1; always 0 while a ManualClock runs), read at one moment.
uint32_t GetTickCountFine(double& fraction);

// While one exists, GetTickCount returns its value instead of real time.
class ManualClock {
public:
    explicit ManualClock(uint32_t start = 0);
    ~ManualClock();
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    void set(uint32_t ticks);
    void advance(uint32_t ms);
    uint32_t now() const;

private:
    // Clocks nest: an inner one hands the counter back to the outer one,
    // at the time it reached.
    bool m_outer = false;
};

} // namespace platform
