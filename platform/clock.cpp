/*
 * Supplies the 32-bit millisecond counter, either from the monotonic clock or from a value kept in
 * file-level state. A ManualClock switches the counter to that value when it is built and puts
 * back the previous switch when it is destroyed.
 */
#include "platform/clock.h"

#include <chrono>
#include <ctime>

namespace platform {

namespace {
bool g_manual = false;
uint32_t g_manualTicks = 0;

uint32_t systemTicks()
{
    // Milliseconds since boot, as the system counts them.
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint32_t(uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u);
}
} // namespace

uint32_t GetTickCount()
{
    return g_manual ? g_manualTicks : systemTicks();
}

uint32_t GetTickCountFine(double& fraction)
{
    if (g_manual) {
        fraction = 0.0;
        return g_manualTicks;
    }
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // The nanoseconds beyond whole milliseconds become the fraction, and both come from one
    // reading: tv_nsec 2345678 adds 2 to the tick and gives a fraction of 0.345678.
    fraction = double(uint64_t(ts.tv_nsec) % 1000000u) / 1e6;
    return uint32_t(uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u);
}

ManualClock::ManualClock(uint32_t start) : m_outer(g_manual)
{
    g_manual = true;
    g_manualTicks = start;
}

ManualClock::~ManualClock()
{
    g_manual = m_outer;
}

void ManualClock::set(uint32_t ticks)
{
    g_manualTicks = ticks;
}

void ManualClock::advance(uint32_t ms)
{
    g_manualTicks += ms; // wraps modulo 2^32 like the real counter
}

uint32_t ManualClock::now() const
{
    return g_manualTicks;
}

} // namespace platform
