/*
 * Implements the fixed linear congruential generator over one global seed, scaling each new 32-bit
 * seed to 0..n-1 by taking the high word of seed*n.
 */
#include "platform/random.h"

#include <QDateTime>
#include <QTime>

namespace platform {

uint32_t RandSeed = 0;

int32_t Random(uint32_t& seed, int32_t n)
{
    seed = seed * 134775813u + 1u;
    return int32_t((uint64_t(seed) * uint64_t(uint32_t(n))) >> 32);
}

int32_t Random(int32_t n)
{
    return Random(RandSeed, n);
}

double RandomFloat()
{
    Random(RandSeed, 0);
    // The new seed divided by 2^32 always stays below 1.
    return double(RandSeed) / 4294967296.0;
}

uint32_t ClockSeed()
{
    const QTime t = QDateTime::currentDateTimeUtc().time();
    return uint32_t(((t.hour() * 60 + t.minute()) * 60 + t.second()) * 1000 + t.msec());
}

void Randomize()
{
    RandSeed = ClockSeed();
}

} // namespace platform
