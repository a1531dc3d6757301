/*
 * Parses WAV bytes held in memory into a WavSound. readWavSound first tries the fixed 44-byte
 * layout. Otherwise it walks the RIFF or RF64 chunks from offset 12 until it has both a format
 * chunk and a data chunk. Both paths end by requiring a non-zero block size and sample rate. Every
 * multi-byte field is read little-endian byte by byte, so the result does not depend on the host's
 * byte order or alignment.
 */
#include "platform/wavfile.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

uint16_t le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t le32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
bool isId(const uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

constexpr uint16_t WAVE_FORMAT_EXTENSIBLE = 0xFFFE;

// The format fields of a format chunk's first 16 bytes.
void takeFormat(const uint8_t* fmt, WAVEFORMATEX& f)
{
    // Reads bytes 0..15 of the chunk body; cbSize is set to zero because no extension bytes are
    // copied.
    f.wFormatTag = le16(fmt);
    f.nChannels = le16(fmt + 2);
    f.nSamplesPerSec = le32(fmt + 4);
    f.nAvgBytesPerSec = le32(fmt + 8);
    f.nBlockAlign = le16(fmt + 12);
    f.wBitsPerSample = le16(fmt + 14);
    f.cbSize = 0;
}

bool isCanonical(const uint8_t* b, size_t size)
{
    // The format chunk's declared length must be exactly 16, so that the data header sits at
    // offset 36.
    return size >= 44 && isId(b, "RIFF") && isId(b + 8, "WAVE") && isId(b + 12, "fmt ") && le32(b + 16) == 16
        && isId(b + 36, "data");
}

} // namespace

bool readWavSound(const uint8_t* b, size_t size, WavSound& out)
{
    out = WavSound{};
    if (!b)
        return false;
    if (isCanonical(b, size)) {
        takeFormat(b + 20, out.format);
        out.dataOffset = 44;
        // The declared data size is cut to the bytes actually present after offset 44.
        out.dataSize = std::min<size_t>(le32(b + 40), size - 44);
        out.canonical = true;
    } else {
        if (size < 12 || !(isId(b, "RIFF") || isId(b, "RF64")) || !isId(b + 8, "WAVE"))
            return false;
        bool haveFormat = false;
        bool haveData = false;
        size_t pos = 12;
        while (pos + 8 <= size && !(haveFormat && haveData)) {
            // Held as 64-bit, so that body + len + padding below cannot overflow.
            const uint64_t len = le32(b + pos + 4);
            const size_t body = pos + 8;
            const size_t avail = size - body;
            if (isId(b + pos, "fmt ") && !haveFormat) {
                if (len < 16 || avail < 16)
                    return false;
                takeFormat(b + body, out.format);
                // For the extensible format, the sub-format's first two bytes at body+24 replace
                // the tag, provided 40 bytes are both declared and present.
                if (out.format.wFormatTag == WAVE_FORMAT_EXTENSIBLE && len >= 40 && avail >= 40)
                    out.format.wFormatTag = le16(b + body + 24);
                haveFormat = true;
            } else if (isId(b + pos, "data") && !haveData) {
                out.dataOffset = body;
                out.dataSize = size_t(std::min<uint64_t>(len, avail));
                haveData = true;
            }
            // Chunks are padded to an even length, e.g. a 9-byte chunk at 12 puts the next chunk
            // at 12+8+9+1 = 30.
            const uint64_t next = uint64_t(body) + len + (len & 1);
            // A chunk that claims to run past the end stops the walk; a format or data chunk found
            // before that still counts.
            if (next > size)
                break;
            pos = size_t(next);
        }
        if (!haveFormat || !haveData)
            return false;
    }
    out.blockSize = out.format.nBlockAlign;
    return out.blockSize != 0 && out.format.nSamplesPerSec != 0;
}

} // namespace platform
