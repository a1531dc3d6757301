#pragma once
// The sound track of an exported video: the show's own sound as a viewer of
// the show hears it, or a sound file the user gives instead.
//
// The show's sound is found by playing the show once with the clock driven
// and nothing drawn, the way the show window plays it: its background music
// opened, started and restarted by the window's own 50 ms rule, each
// slide's sound started as its slide comes and stopped as the window stops
// it. What was played when is noted in milliseconds of show time and mixed
// afterwards, sample by sample (sample s is at s / 48000 s of show time),
// so the sound keeps its place against the pictures however long the show.
//
// Sounds are decoded whole: WAV, MP3, Ogg and whatever else FFmpeg reads,
// and MIDI rendered with FluidSynth and the General MIDI soundfont the
// sound layer uses, to its last note and the same short ring-out.

#include "show/slide.h"

#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace exports {

// The rate and the channels of every mixed track.
constexpr int kMixRate = 48000;
constexpr int kMixChannels = 2;

// A decoded sound: interleaved stereo samples at kMixRate.
struct PcmSound {
    std::vector<int16_t> samples;
    int64_t frames() const { return int64_t(samples.size()) / kMixChannels; }
    // Its playing time in whole milliseconds, rounded up.
    int64_t lengthMs() const { return (frames() * 1000 + kMixRate - 1) / kMixRate; }
};

// Decodes a whole sound file. False, with a German reason in why, when the
// file cannot be read or holds no sound.
bool DecodeSoundFile(const QString& path, PcmSound& out, QString* why = nullptr);

// Decoded sounds by file name, each decoded once; a file that does not
// decode is remembered as null.
class SoundLibrary {
public:
    const PcmSound* get(const QString& file);

private:
    std::map<QString, std::unique_ptr<PcmSound>> m_sounds;
};

// A sound heard from its beginning at StartFrame, up to EndFrame (cut
// there, or its own end, whichever comes first).
struct SoundSpan {
    const PcmSound* Sound = nullptr;
    int64_t StartFrame = 0;
    int64_t EndFrame = 0;
};

// One pass of the show as a viewer hears it.
struct ShowSoundPass {
    // When the show ends: the tick at which its last group is over.
    int64_t LengthMs = 0;
    // Every piece of sound heard, music and slide sounds, in the order
    // they began.
    std::vector<SoundSpan> Spans;
};

// Plays the show once with the clock driven and nothing drawn (one pass,
// however the show's end mode says to go on) and notes its sounds; with
// sounds null, only its length. The slides are read, their EffectInUse
// set, as a show does.
ShowSoundPass PlayShowSound(show::TDynaArray& slides, const show::TShowSettings& settings, SoundLibrary* sounds);

// The sample position of a time in show milliseconds.
inline int64_t FrameAtMs(int64_t ms)
{
    return ms * kMixRate / 1000;
}

// Mixes frames sample frames of the spans, from sample frame first on,
// into out (interleaved stereo, frames * 2 values). Sounds add up and are
// clipped; where nothing sounds, out is silent.
void MixSpans(const std::vector<SoundSpan>& spans, int64_t first, int64_t frames, int16_t* out);

} // namespace exports
