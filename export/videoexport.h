#pragma once
// The video export: one pass of the show recorded as an uncompressed AVI
// video, with a WAV file as its sound track when one is given.
//
// Recorded in real time, the show plays in its window and a frame is taken
// at every frame time, as the viewer would have seen it; when the machine
// cannot keep up, frames are lost. Recorded without time pressure
// ("driven"), the clock is moved by hand: every 50 ms tick of the show and
// every frame time comes in its turn, each finished before the clock moves
// on, so no frame is lost and the run takes as long as the computing.

#include "platform/avifile.h"
#include "raster/dibrecord.h"
#include "show/slide.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace show {
class TShowForm;
}

namespace exports {

struct VideoSettings {
    int32_t Width = 320;
    int32_t Height = 240;
    int32_t FramesPerSecond = 5;
    QString WavFile;   // "" for a video without sound
    bool Driven = false;
};

// The milliseconds between two frames: Trunc(1000 / frames per second).
int32_t FrameInterval(int32_t framesPerSecond);

// The AVI file of an export: its sound stream and its video stream.
class AviExport {
public:
    AviExport() = default;
    ~AviExport();
    AviExport(const AviExport&) = delete;
    AviExport& operator=(const AviExport&) = delete;

    // Replaces the file at path with a new one holding the sound (when
    // video names one) and a video stream of video's size and rate. False,
    // the user told, when the file or the video stream could not be made;
    // a sound that cannot be added is reported and left out.
    bool Open(const QString& path, const VideoSettings& video);
    // The video's format: frame's 40-byte header. False, the user told,
    // when it was refused.
    bool SetFormat(const raster::TDibRecord& frame);
    // Writes frame's pixels as the next frame (nothing for an empty one).
    void addFrame(const raster::TDibRecord& frame);
    // Closes the streams and the file; the file is complete then.
    void Finish();

    int32_t FramesWritten() const { return AviFramePos - 1; }
    // Where the next frame goes; the first goes to 1.
    int32_t AviFramePos = 1;

private:
    void AddWavStream(const QString& wavFile);

    platform::PAVIFILE m_file = nullptr;
    platform::PAVISTREAM AviStream = nullptr;
    bool m_open = false;
};

// Exports one pass of the show into path. window: the show window that
// plays the real-time recording (ignored for a driven one, which needs
// none). progress (optional) is told the percent of the show done after
// every tick and every frame of a driven export; returning false ends it
// there with the frames so far in a complete file, as Escape ends a
// real-time one. With useSeed a driven export takes its random placements
// and random transitions from seed, so the same seed writes the same file
// byte for byte; otherwise they come from the clock. Returns the frames
// written, -1 when nothing was exported (no picture to show, or the file
// could not be made).
int32_t ExportVideo(show::TDynaArray& slides, const show::TShowSettings& settings, const VideoSettings& video,
                    const QString& path, show::TShowForm* window,
                    const std::function<bool(int percent)>& progress = {}, uint32_t seed = 0, bool useSeed = false);

} // namespace exports
