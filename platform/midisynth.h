#pragma once
// One MIDI piece played by FluidSynth into memory, without an audio driver
// or a MIDI input: the synthesizer only computes. The slide sound decoder
// and the MP4 export's sound mix render MIDI with it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class MidiSynth {
public:
    // A synthesizer at rate samples per second with every soundfont of
    // soundFonts (';'-separated paths) that loads, playing the piece from
    // its start. ready() is false when no soundfont loads or the piece is
    // refused.
    MidiSynth(const void* piece, size_t size, double rate, const std::string& soundFonts);
    ~MidiSynth();
    MidiSynth(const MidiSynth&) = delete;
    MidiSynth& operator=(const MidiSynth&) = delete;

    bool ready() const { return m_ready; }
    // The rate the synthesizer took (it keeps rates within its limits).
    double rate() const;
    // Whether the piece still plays.
    bool playing() const;
    // The next frames stereo frames as interleaved 16-bit samples; false
    // when the synthesizer fails.
    bool write(int16_t* out, int frames);

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
    bool m_ready = false;
};

} // namespace platform
