#pragma once
// Writing AVI files through the calls the video export makes: a file is
// opened for creation, streams are created in it, each gets its format and
// then its samples, and the file is complete once the streams and the file
// are released. The writer is our own: plain RIFF AVI up to 1 GiB, going on
// as OpenDML (further "AVIX" parts with their own indexes) beyond that, so
// long exports stay playable to their last frame.
//
// What the writer promises:
// - Samples go to disk as they are written; only the index is kept in
//   memory. Small chunks are gathered and written in large blocks.
// - Whatever happens, the file left behind plays: when a write fails (the
//   disk is full) that call and every later one return AVIERR_FILEWRITE,
//   and on release the file is closed as a shorter valid file holding the
//   samples written before the failure (the last few are given up when the
//   index needs their room). A file that cannot be completed at all, or
//   that holds no stream with a format, is removed on release.
// - A file cut off at any moment (the program killed) plays as well: the
//   header is on disk from the first format on, and after every second of
//   samples and every 4 MiB the counts in it (lengths, frame counts) and
//   the sizes of the open RIFF part follow what is on disk, a further
//   part getting indexes over its chunks so far. Players read such a file
//   at least to that point, and the header never names more than is there.
// - Positions: a stream may start at a later position than 0 (the export's
//   first frame goes to position 1). The header then names that position
//   as the stream's start (the stream header's start field), so players
//   show the first frame one frame time after the sound starts, as it was
//   recorded, and no made-up frame is added. A gap further on in a stream
//   without a fixed sample size is written as empty chunks (frames that
//   repeat the previous one); a position already written cannot be
//   written again.
// Results follow the familiar shapes: 0 for success, an AVIERR_ code
// otherwise; the release calls return the handle's remaining references.

#include <QString>

#include <cstdint>

namespace platform {

using HRESULT = int32_t;

constexpr HRESULT AVIERR_OK = 0;
constexpr HRESULT AVIERR_UNSUPPORTED = HRESULT(0x80044065);
constexpr HRESULT AVIERR_BADFORMAT = HRESULT(0x80044066);
constexpr HRESULT AVIERR_MEMORY = HRESULT(0x80044067);
constexpr HRESULT AVIERR_BADFLAGS = HRESULT(0x80044069);
constexpr HRESULT AVIERR_BADPARAM = HRESULT(0x8004406A);
constexpr HRESULT AVIERR_BADSIZE = HRESULT(0x8004406B);
constexpr HRESULT AVIERR_BADHANDLE = HRESULT(0x8004406C);
constexpr HRESULT AVIERR_FILEWRITE = HRESULT(0x8004406E);
constexpr HRESULT AVIERR_FILEOPEN = HRESULT(0x8004406F);

// Open modes. The export opens with 0x1011 (create, write, exclusive);
// either sharing flag is accepted, and files are always written, never read.
constexpr uint32_t OF_WRITE = 0x0001;
constexpr uint32_t OF_READWRITE = 0x0002;
constexpr uint32_t OF_SHARE_EXCLUSIVE = 0x0010;
constexpr uint32_t OF_SHARE_DENY_WRITE = 0x0020;
constexpr uint32_t OF_CREATE = 0x1000;

constexpr uint32_t mmioFOURCC(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | (uint32_t(uint8_t(b)) << 8) | (uint32_t(uint8_t(c)) << 16)
        | (uint32_t(uint8_t(d)) << 24);
}
constexpr uint32_t streamtypeVIDEO = mmioFOURCC('v', 'i', 'd', 's');
constexpr uint32_t streamtypeAUDIO = mmioFOURCC('a', 'u', 'd', 's');

// Flags of a written sample.
constexpr uint32_t AVIIF_KEYFRAME = 0x10;

struct RECT {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// The description of a new stream. The writer keeps every field as given
// except dwStart (the first position written), dwLength (the samples
// written) and dwSuggestedBufferSize (at least the largest chunk).
struct AVISTREAMINFO {
    uint32_t fccType;
    uint32_t fccHandler;
    uint32_t dwFlags;
    uint32_t dwCaps;
    uint16_t wPriority;
    uint16_t wLanguage;
    uint32_t dwScale;
    uint32_t dwRate; // dwRate / dwScale samples per second
    uint32_t dwStart;
    uint32_t dwLength;
    uint32_t dwInitialFrames;
    uint32_t dwSuggestedBufferSize;
    uint32_t dwQuality;
    uint32_t dwSampleSize; // bytes per sample; 0: one chunk per sample (video)
    RECT rcFrame;
    uint32_t dwEditCount;
    uint32_t dwFormatChangeCount;
    char szName[64]; // written into the file when not empty
};

struct AviFileObject;
struct AviStreamObject;
using PAVIFILE = AviFileObject*;
using PAVISTREAM = AviStreamObject*;

// Kept for the familiar call sequence; the writer needs no set-up.
void AVIFileInit();
void AVIFileExit();

// Creates (or empties) the file at path for writing. AVIERR_FILEOPEN when
// it cannot be created, AVIERR_UNSUPPORTED for a mode that does not create
// and write.
HRESULT AVIFileOpen(PAVIFILE* file, const QString& path, uint32_t mode, const void* handler = nullptr);

// A new stream described by info. Streams are numbered in the order they
// get their format. AVIERR_BADPARAM for a zero scale or rate,
// AVIERR_UNSUPPORTED when the file's header has no room for another stream.
HRESULT AVIFileCreateStream(PAVIFILE file, PAVISTREAM* stream, const AVISTREAMINFO* info);

// The stream's format block (BITMAPINFOHEADER, WAVEFORMATEX), up to 1024
// bytes, written as given. It may be replaced until the first sample is
// written; afterwards only the same bytes are accepted.
HRESULT AVIStreamSetFormat(PAVISTREAM stream, int32_t pos, const void* format, int32_t size);

// Writes samples from position start on. A stream without a sample size
// takes one sample (one chunk of bytes) per call; a stream with one takes
// as many whole samples as bytes hold, up to samples. samplesWritten and
// bytesWritten (either may be null) say what was written.
HRESULT AVIStreamWrite(PAVISTREAM stream, int32_t start, int32_t samples, const void* buffer, int32_t bytes,
                       uint32_t flags, int32_t* samplesWritten, int32_t* bytesWritten);

// A second handle that writes to the same stream; it is released on its own.
HRESULT CreateEditableStream(PAVISTREAM* editable, PAVISTREAM source);

// Each stream handle holds its file; the file is completed and closed when
// the last handle of it is released.
uint32_t AVIStreamRelease(PAVISTREAM stream);
uint32_t AVIFileRelease(PAVIFILE file);

// Test hooks. The first makes every AVI file behave as if the disk were
// full once the file would grow beyond bytes (UINT64_MAX: no limit); the
// second sets the size at which a file goes on with a new RIFF part
// (normally 1 GiB), taken when a file is opened.
void setAviFileSizeLimitForTest(uint64_t bytes);
void setAviPartSizeForTest(uint64_t bytes);

} // namespace platform
