#pragma once
// The MP4 export: one pass of the show as an H.264 video (yuv420p, quality
// by CRF, laid out for fast start) with an AAC stereo sound track at 48 kHz.
//
// The show is played with the clock driven, as the driven AVI export plays
// it: the show's 50 ms ticks move the slides on, and frame n is painted at
// show time n * 1000 / fps ms, so no frame is ever lost and every frame
// shows its own moment. The sound comes from the same show time (sample s
// at s / 48000 s), so pictures and sound cannot drift apart: the show's own
// music and slide sounds as a viewer hears them, or a sound file the user
// gives, cut or padded to the show's length.
//
// The file is written beside the target under a temporary name and put in
// its place at the end; a failed export leaves no file behind and whatever
// had the target's name before untouched. Stopping early still finishes a
// valid, shorter video.

#include "show/slide.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace exports {

// The largest video: 4K UHD, either way round.
constexpr int32_t kMp4MaxSide = 3840;
constexpr int64_t kMp4MaxPixels = int64_t(3840) * 2160;
constexpr int32_t kMp4MinSide = 16;

// The default quality: visually clean photos at a modest size.
constexpr int32_t kMp4DefaultCrf = 20;

struct Mp4Settings {
    int32_t Width = 1920;
    int32_t Height = 1080;
    int32_t FramesPerSecond = 30;
    // x264's constant rate factor: 0 lossless .. 51 worst.
    int32_t Crf = kMp4DefaultCrf;
    // The sound track instead of the show's own sound ("" for the show's).
    QString AudioFile;
    // Smooth playback: frame n at exactly n * 1000 / fps ms, pictures on a
    // path placed to the sub-pixel; otherwise at Mp4FrameMs(n, fps).
    bool Smooth = false;
};

enum class Mp4Status {
    Written,       // the whole show
    Cancelled,     // stopped early: a valid video of the frames so far
    NothingToShow, // no slide with a visible picture: nothing written
    Failed,        // nothing written; Error says why
};

struct Mp4Result {
    Mp4Status Status = Mp4Status::Failed;
    int64_t Frames = 0;
    // The German message for the user when the export failed.
    QString Error;
};

// Whether the size and rate can be exported; when not, the German reason.
// Odd sides are accepted and made even (one pixel less) by the export.
bool CheckMp4Settings(const Mp4Settings& video, QString* why = nullptr);

// The show time of frame n, in milliseconds.
inline int64_t Mp4FrameMs(int64_t n, int32_t fps)
{
    return n * 1000 / fps;
}
// The frames a show of lengthMs gives: every frame whose time is before the
// show's end.
inline int64_t Mp4FrameCount(int64_t lengthMs, int32_t fps)
{
    return (lengthMs * fps + 999) / 1000;
}

// Called after every frame with the frames done and the frames the whole
// show gives; returning false stops the export (the video so far is kept).
using Mp4Progress = std::function<bool(int64_t done, int64_t total)>;

// Exports one pass of the show into path. The slides are read (and their
// EffectInUse set, as a show does), never changed otherwise. With useSeed
// the show's random placements and random transitions follow from seed
// (StartShow), so the same seed writes the same file byte for byte;
// without it they come from the clock.
Mp4Result ExportMp4(show::TDynaArray& slides, const show::TShowSettings& settings, const Mp4Settings& video,
                    const QString& path, const Mp4Progress& progress = {}, uint32_t seed = 0, bool useSeed = false);

} // namespace exports
