#pragma once
// The sound track of a video export read from a WAV file's bytes: its
// format as the 18-byte WAVEFORMATEX the sound stream is given, and where
// its sound bytes are. A file laid out as the canonical 44-byte header
// (format chunk of 16 bytes right after "WAVE", the data chunk right after
// it) is read at those fixed offsets; any other layout (a longer format
// chunk, LIST or other chunks before the data) is read chunk by chunk, so
// it gives its real sound too.

#include <cstddef>
#include <cstdint>

namespace platform {

#pragma pack(push, 1)
struct WAVEFORMATEX {
    uint16_t wFormatTag;
    uint16_t nChannels;
    uint32_t nSamplesPerSec;
    uint32_t nAvgBytesPerSec;
    uint16_t nBlockAlign;
    uint16_t wBitsPerSample;
    uint16_t cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);

struct WavSound {
    WAVEFORMATEX format{}; // cbSize is always 0
    size_t dataOffset = 0; // the sound bytes within the file's bytes
    size_t dataSize = 0;   // never beyond the end of the file
    uint16_t blockSize = 0; // bytes per sample frame (format.nBlockAlign)
    bool canonical = false; // read at the fixed offsets of the 44-byte header
};

// Reads the format and the place of the sound. False when the bytes are no
// WAV file (no RIFF "WAVE" form, no format chunk of at least 16 bytes, no
// data chunk) or one that cannot be timed (block size or sample rate 0).
// A data size beyond the end of the file is cut to what is there. For an
// extensible format the tag of its sub-format is given (PCM, float).
bool readWavSound(const uint8_t* bytes, size_t size, WavSound& out);

} // namespace platform
