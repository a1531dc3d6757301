#pragma once
// A show played with the clock moved by hand, for whoever records it: the
// video exports and the sound pass. It owns the clock, the host and the
// playback; it runs the show's own 50 ms ticks at 50, 100, ... ms after
// the start, in order, each finished before the clock moves on, and takes
// frames in between at the show times its caller asks for. Nothing waits
// for real time, so no frame is lost, and a run given a seed repeats
// exactly.

#include "platform/clock.h"
#include "raster/dibrecord.h"
#include "show/playback.h"
#include "show/slide.h"

#include <QSize>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace show {

class DrivenShow {
public:
    // How ticks run and what taking a frame does.
    enum class Stepping {
        // Every tick runs, and paints; a frame is the picture the ticks
        // before it left. A tick due at a frame's time runs first.
        EveryTick,
        // A tick runs only when the slide's time is over, to change the
        // slide (it paints then); every frame is painted at its own time,
        // unless a tick has just painted that very time.
        PaintedFrames,
    };

    struct Options {
        Stepping Steps = Stepping::EveryTick;
        // Plays in export mode on a surface of this size, its frame black
        // until the first paint. Empty: not in export mode, on the host's
        // surface (a pass that only listens).
        QSize ExportSize;
        // Smooth playback: a frame between two of the clock's milliseconds
        // is painted at its exact time. Only painted frames use it.
        bool Smooth = false;
    };

    // A frame taken at a show time.
    struct Frame {
        // Milliseconds since the start.
        double Ms = 0;
        // The picture (the playback's export frame) and the count of its
        // changes; null when there is no frame: the show ended before this
        // time, or the caller stopped it between two ticks.
        const raster::TDibRecord* Image = nullptr;
        uint64_t Serial = 0;
        // The show has closed.
        bool Ended = false;
    };

    // slides and settings belong to the caller, as for ShowPlayback. host:
    // the show's host, whose sounds the caller listens to; null for a
    // silent one of the export size. The clock is taken over from here
    // until the driven show is gone.
    DrivenShow(TDynaArray& slides, const TShowSettings& settings, const Options& options,
               ShowHost* host = nullptr);
    ~DrivenShow();
    DrivenShow(const DrivenShow&) = delete;
    DrivenShow& operator=(const DrivenShow&) = delete;

    // Starts the show at show time 0 (ShowPlayback::StartShow); false when
    // it has no picture to show, or no memory for its frame.
    bool Start(std::optional<uint32_t> seed = std::nullopt);

    // Runs the ticks due at or before ms, then takes the frame at ms.
    // afterTick (optional) is told after every tick the time of the next
    // one; returning false stops there, without a frame.
    Frame FrameAt(double ms, const std::function<bool(int64_t nextTickMs)>& afterTick = {});

    // Runs every tick until the show closes; the time of the tick that
    // closed it.
    int64_t RunToEnd();

    // What follows the show's closing (ShowPlayback::EndShow). The frame
    // stays readable.
    void End();

    bool Ended() const { return m_closed; }
    // The time of the next tick, in milliseconds since the start.
    int64_t NextTickMs() const { return m_nextTick; }
    // The clock's value at show time 0.
    uint32_t StartTick() const { return m_start; }
    // One pass's length as its groups' durations add up (at least 1 ms).
    int64_t PassLengthMs() const;
    // The most recent frame and the count of its changes.
    const raster::TDibRecord& frame() const { return m_playback.ExportFrame; }
    uint64_t serial() const { return m_playback.ExportSerial; }
    ShowPlayback& playback() { return m_playback; }

private:
    // Passes everything on to the show's host and notes when the show
    // closes.
    class Relay : public ShowHost {
    public:
        explicit Relay(ShowHost& target, bool& closed) : m_target(target), m_closed(closed) {}
        void closeShow() override;
        QSize surfaceSize() const override { return m_target.surfaceSize(); }
        void present(const platform::GdiBitmap& frame) override { m_target.present(frame); }
        int sendMci(const QString& command, char* buffer, int length) override;
        bool soundPlaying() override { return m_target.soundPlaying(); }
        void stopSound() override { m_target.stopSound(); }
        void playSound(const QString& file) override { m_target.playSound(file); }
        void prepareSound(const QString& file) override { m_target.prepareSound(file); }
        void setCursorHidden(bool hidden) override { m_target.setCursorHidden(hidden); }

    private:
        ShowHost& m_target;
        bool& m_closed;
    };

    void setClock(int64_t ms);

    TDynaArray& m_slides;
    Options m_options;
    platform::ManualClock m_clock;
    uint32_t m_start;
    bool m_closed = false;
    std::unique_ptr<SilentShowHost> m_silent;
    Relay m_relay;
    ShowPlayback m_playback;
    bool m_started = false;
    int64_t m_nextTick = 50;
    // The show time last painted (by a tick or a frame); -1 before any.
    double m_paintedAt = -1;
};

} // namespace show
