/*
 * Drives a ShowPlayback against a clock set by hand instead of real time. FrameAt moves the clock
 * to each due 50 ms tick in turn, runs the playback's timer step, then sets the clock to the asked
 * time and hands back the export frame. The Relay and both loops share m_closed: the Relay sets it
 * when the show closes, and the loops stop on it. Start must succeed before FrameAt or RunToEnd do
 * anything.
 */
#include "show/drivenshow.h"

#include "raster/rasterio.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace show {

void DrivenShow::Relay::closeShow()
{
    // The flag is set before forwarding, so the tick loops stop right after the tick that closed
    // the show.
    m_closed = true;
    m_target.closeShow();
}

int DrivenShow::Relay::sendMci(const QString& command, char* buffer, int length)
{
    return m_target.sendMci(command, buffer, length);
}

// m_relay binds to m_silent and m_closed, so both must be declared before it in the class.
DrivenShow::DrivenShow(TDynaArray& slides, const TShowSettings& settings, const Options& options, ShowHost* host)
    : m_slides(slides),
      m_options(options),
      m_clock(platform::GetTickCount()),
      m_start(m_clock.now()),
      m_silent(host ? nullptr : std::make_unique<SilentShowHost>(options.ExportSize)),
      m_relay(host ? *host : *m_silent, m_closed),
      m_playback(slides, settings, m_relay)
{
    const QSize size = options.ExportSize;
    if (size.isEmpty())
        return;
    m_playback.ExportMode = true;
    m_playback.ExportWidth = size.width();
    m_playback.ExportHeight = size.height();
    // Black until the first paint: a frame taken before it shows black.
    raster::newdib(&m_playback.ExportFrame, size.width(), size.height(), 24, nullptr, 0);
    // Bits stays null when newdib finds no memory; Start then refuses to run.
    if (m_playback.ExportFrame.Bits)
        std::memset(m_playback.ExportFrame.Bits, 0, raster::DibSizeImage(m_playback.ExportFrame));
}

DrivenShow::~DrivenShow()
{
    End();
}

bool DrivenShow::Start(std::optional<uint32_t> seed)
{
    if (m_started || (m_playback.ExportMode && !m_playback.ExportFrame.Bits))
        return false;
    m_playback.Smooth = m_options.Smooth;
    if (!m_playback.StartShow(seed))
        return false;
    m_started = true;
    return true;
}

void DrivenShow::setClock(int64_t ms)
{
    // The offset wraps with the 32-bit tick count: m_start 4294967000 plus 500 ms gives 204.
    m_clock.set(m_start + uint32_t(ms));
}

DrivenShow::Frame DrivenShow::FrameAt(double ms, const std::function<bool(int64_t)>& afterTick)
{
    Frame frame;
    frame.Ms = ms;
    if (!m_started)
        return frame;
    // At ms = 120 with m_nextTick = 50, the ticks at 50 and 100 run, and the loop stops with
    // m_nextTick at 150.
    while (!m_closed && double(m_nextTick) <= ms) {
        setClock(m_nextTick);
        // A tick that changes no slide would only paint what the frame
        // paints again at its own time.
        const bool slideOver = uint32_t(platform::GetTickCount() - m_playback.SlideStart) >=
                               uint32_t(m_playback.GroupDuration(m_playback.CurrentIndex));
        if (m_options.Steps == Stepping::EveryTick || slideOver) {
            m_playback.Timer1Timer();
            // Played smoothly, a tick paints nothing: every frame is made
            // at its own time.
            if (!m_playback.Smooth)
                m_paintedAt = double(m_nextTick);
        }
        m_nextTick += 50;
        if (afterTick && !afterTick(m_nextTick)) {
            frame.Ended = m_closed;
            return frame;
        }
    }
    frame.Ended = m_closed;
    if (m_closed)
        return frame;
    // For ms = 120.4 the clock shows 120, and PaintCycle gets the 0.4 remainder.
    const double whole = std::floor(ms);
    setClock(int64_t(whole));
    if (m_options.Steps == Stepping::PaintedFrames) {
        // This skips a second paint of a time a non-smooth tick has just painted, such as 100
        // right after the tick at 100.
        if (m_paintedAt != ms)
            m_playback.PaintCycle(ms - whole);
        m_paintedAt = ms;
    }
    frame.Image = &m_playback.ExportFrame;
    frame.Serial = m_playback.ExportSerial;
    return frame;
}

int64_t DrivenShow::RunToEnd()
{
    int64_t last = 0;
    // Every tick runs whatever the Stepping is; this returns 0 if the show never started.
    while (m_started && !m_closed) {
        last = m_nextTick;
        setClock(m_nextTick);
        m_playback.Timer1Timer();
        if (!m_playback.Smooth)
            m_paintedAt = double(m_nextTick);
        m_nextTick += 50;
    }
    return last;
}

void DrivenShow::End()
{
    if (!m_started)
        return;
    m_playback.EndShow();
    m_started = false;
}

int64_t DrivenShow::PassLengthMs() const
{
    int64_t total = 0;
    // Stepping to each group's End counts a collage group once; the result is at least 1, so an
    // empty show is never zero length.
    for (int32_t i = 0; i < int32_t(m_slides.Count()); i = CollageGroup(m_slides, i).End)
        total += m_playback.GroupDuration(i);
    return std::max<int64_t>(total, 1);
}

} // namespace show
