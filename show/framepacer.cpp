#include "show/framepacer.h"

#include <cmath>

namespace show {

FramePacer::FramePacer(double refreshHz) : m_interval(1000.0 / (refreshHz > 1.0 ? refreshHz : 60.0)) {}

double FramePacer::frameDone(double begunAt, double now)
{
    // The first frame sets the refreshes' phase; a frame begun late (the
    // window was busy) belongs to the refresh it was due at.
    if (!m_started) {
        m_started = true;
        m_due = begunAt;
    }
    double next = m_due + m_interval;
    if (now >= next) {
        const double passed = std::floor((now - next) / m_interval) + 1.0;
        m_skipped += uint64_t(passed);
        next += passed * m_interval;
    }
    m_due = next;
    return next;
}

} // namespace show
