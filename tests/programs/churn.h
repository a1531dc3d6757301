#pragma once
// The changes the autosave churn program makes to its show, numbered from
// 1: the kill test reads back which of them a show holds.
//
// Change k gives slide churnSlide(k) the comment "Änderung k"; every
// fourth change also paints the upper half of that slide's picture in
// churnColour(k), in place.

#include <QString>

#include <cstdint>

namespace churn {

inline int churnSlide(int k, int slides)
{
    return int((int64_t(k) * 7) % slides);
}

inline bool paintsPicture(int k)
{
    return k % 4 == 0;
}

inline QString comment(int k)
{
    return QString::fromUtf8("\u00c4nderung %1").arg(k);
}

// Colours far apart, as 0x00BBGGRR.
inline uint32_t churnColour(int k)
{
    static const uint32_t colours[] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00, 0x000000, 0xFFFFFF};
    return colours[(k / 4) % 8];
}

} // namespace churn
