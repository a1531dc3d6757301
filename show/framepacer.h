#pragma once
// When the show window makes its next frame: one for every refresh of the
// screen, each due at a refresh, from the first frame's moment on. A frame
// that took longer than its refresh does not delay the ones after it: the
// refreshes that passed meanwhile get no frame of their own (they are
// skipped) and the next frame is due at the first refresh still ahead, so
// the show's time never stretches.

#include <cstdint>

namespace show {

class FramePacer {
public:
    // refreshHz: the screen's refresh rate; 60 when it is not known (0 or
    // less).
    explicit FramePacer(double refreshHz = 60.0);

    // A frame was begun at now (ms); answers when the next one is due.
    double frameDone(double begunAt, double now);
    // The refreshes that got no frame, since the start.
    uint64_t skipped() const { return m_skipped; }

private:
    double m_interval;
    double m_due = 0.0;
    bool m_started = false;
    uint64_t m_skipped = 0;
};

} // namespace show
