/*
 * Writes AVI files with OpenDML extensions behind AVIFile-style C functions that can only create
 * and write. AviWriter lays out a fixed header room of about 64 KiB, followed by one or more RIFF
 * parts of at most the part size. Each part holds a "movi" list of chunks and is closed by
 * standard indexes, and the first part also gets idx1; the super indexes in the header point at
 * those standard indexes. Sink buffers the bytes and can patch offsets that are already on disk,
 * and checkpoints rewrite the header counts and the open part's sizes as data arrives. After a
 * failed write, recover trims the file to its last whole chunk and refuses everything after, while
 * finish, run when the file object's last reference goes, closes the open part and writes the
 * final header or deletes the file.
 */
#include "platform/avifile.h"

#include <QFile>

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace platform {

namespace {

// The file begins with the RIFF header and a fixed room for the header list
// (stream headers, formats, super indexes, padded with JUNK); the "movi"
// list starts at 64 KiB. The room is fixed because streams may be created
// after other streams' samples are on disk.
constexpr uint64_t kHeaderRoom = 65536 - 12;
// Super index entries per stream: one per RIFF part, so up to 1024 parts
// of 1 GiB each.
constexpr uint32_t kSuperIndexEntries = 1024;
// setFormat refuses any larger format with AVIERR_BADSIZE.
constexpr int32_t kMaxFormatSize = 1024;
// This is Sink's buffer size; it is also the upper clamp on the bytes of one fixed-size-sample
// chunk.
constexpr size_t kBufferSize = size_t(1) << 20;
// appendChunk opens a new part when the next chunk plus the part's index room would go past this
// size.
constexpr uint64_t kPartSize = uint64_t(1) << 30;
// Longest gap (in samples) that is filled with empty chunks.
constexpr uint32_t kMaxGap = 1u << 20;
// The header's counts and the open part's sizes are brought up to date
// on disk after every second of samples or every few MB, whichever comes
// first, so a file cut off there (the program killed) still plays.
constexpr uint64_t kCheckpointBytes = uint64_t(4) << 20;
// Timing is counted from each chunk's samples together with its stream's scale and rate, not from
// wall time.
constexpr uint64_t kCheckpointMicroseconds = 1000000;

// This avih flag tells readers that the file carries an index.
constexpr uint32_t AVIF_HASINDEX = 0x10;

// writeOut reads the limit on every write, while the part size is read once, when the file is
// opened.
uint64_t g_fileSizeLimit = UINT64_MAX;
uint64_t g_partSize = kPartSize;

// The put helpers append little-endian values, low byte first, so put16 of 0x1234 adds the bytes
// 0x34 then 0x12.
void put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}
void put64(std::vector<uint8_t>& out, uint64_t v)
{
    put32(out, uint32_t(v));
    put32(out, uint32_t(v >> 32));
}
// putId copies exactly four characters and writes no terminator.
void putId(std::vector<uint8_t>& out, const char* id) { out.insert(out.end(), id, id + 4); }
// set32 overwrites four bytes that are already there; the builders use it to fill in a size or
// count once the content behind it is known.
void set32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// RIFF chunk data is padded to an even length, so 5 becomes 6 while 6 stays 6.
uint64_t padded(uint64_t size) { return size + (size & 1); }

// Bytes to the file at known offsets, gathered in a buffer so that small
// chunks go out in large blocks. After a failed write the bytes on disk are
// what durableSize() says; the buffer is then empty.
class Sink {
public:
    ~Sink()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool open(const QByteArray& path)
    {
        // O_TRUNC replaces any existing file. The reserve lets the buffer reach its full size
        // without growing again.
        m_fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        m_buffer.reserve(kBufferSize);
        return m_fd >= 0;
    }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    // size() is the logical end of the file, buffered bytes included; each new chunk's offset is
    // taken from it.
    uint64_t size() const { return m_flushed + m_buffer.size(); }
    uint64_t durableSize() const { return m_flushed; }

    // Appends the pieces at the end of the file.
    bool append(std::initializer_list<std::pair<const void*, size_t>> pieces)
    {
        size_t total = 0;
        for (const auto& piece : pieces)
            total += piece.second;
        // Worked example with a 1 MiB buffer holding 900 KiB: a 200 KiB chunk doesn't fit, so the
        // 900 KiB is flushed and the chunk is buffered because it is under half the buffer. A 700
        // KiB chunk is written straight from the caller's memory.
        if (m_buffer.size() + total <= kBufferSize) {
            for (const auto& [data, n] : pieces) {
                const auto* bytes = static_cast<const uint8_t*>(data);
                m_buffer.insert(m_buffer.end(), bytes, bytes + n);
            }
            return true;
        }
        if (!flush())
            return false;
        if (total < kBufferSize / 2) {
            for (const auto& [data, n] : pieces) {
                const auto* bytes = static_cast<const uint8_t*>(data);
                m_buffer.insert(m_buffer.end(), bytes, bytes + n);
            }
            return true;
        }
        std::vector<iovec> iov;
        for (const auto& [data, n] : pieces)
            iov.push_back({const_cast<void*>(data), n});
        return writeOut(iov);
    }

    // The buffer is emptied even when the write fails; writeOut has already counted whatever did
    // reach the disk in m_flushed.
    bool flush()
    {
        if (m_buffer.empty())
            return true;
        std::vector<iovec> iov{{m_buffer.data(), m_buffer.size()}};
        const bool ok = writeOut(iov);
        m_buffer.clear();
        return ok;
    }

    // Overwrites bytes already in the file.
    bool patch(uint64_t offset, const void* data, size_t n)
    {
        // Flushing first makes every buffered byte durable, so any offset the caller knows lies
        // below m_flushed; a range past the durable end is refused.
        if (!flush() || offset + n > m_flushed)
            return false;
        const auto* bytes = static_cast<const uint8_t*>(data);
        while (n > 0) {
            // pwrite writes at a fixed offset and does not move the append position. The loop
            // resumes after partial writes and retries on EINTR.
            const ssize_t done = ::pwrite(m_fd, bytes, n, off_t(offset));
            if (done < 0 && errno == EINTR)
                continue;
            if (done <= 0)
                return false;
            bytes += done;
            offset += uint64_t(done);
            n -= size_t(done);
        }
        return true;
    }

    // Cuts the file back to size bytes (never grows it).
    bool truncate(uint64_t size)
    {
        // Cutting inside the buffered tail only shortens the buffer. With m_flushed 100 and 50
        // bytes buffered, a size of 120 keeps 20 buffered bytes, and a size of 200 keeps all 50.
        if (size >= m_flushed) {
            m_buffer.resize(size_t(std::min<uint64_t>(size - m_flushed, m_buffer.size())));
            return true;
        }
        m_buffer.clear();
        m_flushed = size;
        return ::ftruncate(m_fd, off_t(size)) == 0;
    }

private:
    // Writes the pieces at the end of what is on disk; a write that would
    // take the file beyond the test limit stops there, as on a full disk.
    bool writeOut(std::vector<iovec> iov)
    {
        // first is the index of the first piece that still has bytes to write.
        size_t first = 0;
        while (first < iov.size()) {
            if (iov[first].iov_len == 0) {
                ++first;
                continue;
            }
            if (m_flushed >= g_fileSizeLimit)
                return false;
            // The working copy is shortened so the write stops at the limit: with a limit of 1000,
            // 900 bytes flushed and pieces of 60 and 80 bytes, the pieces become 60 and 40.
            std::vector<iovec> part(iov.begin() + ptrdiff_t(first), iov.end());
            uint64_t room = g_fileSizeLimit - m_flushed;
            for (iovec& v : part) {
                v.iov_len = size_t(std::min<uint64_t>(v.iov_len, room));
                room -= v.iov_len;
            }
            // At most IOV_MAX pieces go in one call; any pieces left over go out in the following
            // rounds.
            const int pieces = int(std::min<size_t>(part.size(), IOV_MAX));
            const ssize_t done = ::pwritev(m_fd, part.data(), pieces, off_t(m_flushed));
            if (done < 0 && errno == EINTR)
                continue;
            if (done <= 0)
                return false;
            m_flushed += uint64_t(done);
            size_t left = size_t(done);
            // The caller's pieces are advanced by the bytes done, across piece boundaries, so
            // after a partial write the next round starts at the exact byte that is missing.
            while (left > 0) {
                const size_t step = std::min(left, iov[first].iov_len);
                iov[first].iov_base = static_cast<uint8_t*>(iov[first].iov_base) + step;
                iov[first].iov_len -= step;
                left -= step;
                if (iov[first].iov_len == 0)
                    ++first;
            }
        }
        return true;
    }

    int m_fd = -1;
    uint64_t m_flushed = 0;
    std::vector<uint8_t> m_buffer;
};

// State kept for each created stream; number, chunkId and the counts stay unset until the stream
// gets a format and chunks.
struct Stream {
    AVISTREAMINFO info{};
    std::vector<uint8_t> format;
    int number = -1; // position in the header once it has a format
    // chunkId is the four-character chunk id that chunkIdFor derives from number and the format.
    uint32_t chunkId = 0;
    bool started = false; // has chunks; start is then fixed
    // start is the sample position of the first chunk; length, bytes and largestChunk are summed
    // by count.
    uint32_t start = 0;
    uint64_t length = 0;
    uint64_t bytes = 0;
    uint32_t largestChunk = 0;
};

// One Entry is kept per chunk written, in file order, so an Entry's index tells which part holds
// it.
struct Entry {
    uint64_t offset; // of the chunk header
    uint32_t size;
    uint32_t flags;
    // samples is the number of samples the chunk counts: 1 for a chunk-per-sample stream, n for a
    // chunk of n fixed-size samples.
    uint32_t samples;
    uint16_t stream; // number
    // end() is the offset just past the chunk: offset 1000 with size 5 gives 1000 + 8 + 6 = 1014.
    uint64_t end() const { return offset + 8 + padded(size); }
};

// One standard index chunk, as listed in the stream's super index: its file offset, its byte size
// and the samples it covers.
struct IndexRef {
    int stream;
    uint64_t offset;
    uint32_t size;
    uint32_t duration;
};

// One RIFF part: "RIFF AVI " first, "RIFF AVIX" after it, each with its
// own "movi" list and standard indexes; the first also carries idx1.
struct Part {
    // Parts are laid out one after another; the first part starts at offset 0.
    uint64_t riffStart = 0;
    uint64_t moviStart = 0; // offset of the "movi" form type
    // firstEntry is the index in m_entries of the part's first chunk; an equal value at the end of
    // m_entries means the part has no chunks.
    size_t firstEntry = 0;
    // dataEnd is the end of the last chunk, or of the indexes a checkpoint wrote after it; fits
    // measures the part from riffStart to dataEnd.
    uint64_t dataEnd = 0;
    bool closed = false;
    // riffEnd is the end of the part once closed; recover cuts the file back to it.
    uint64_t riffEnd = 0;
    std::vector<IndexRef> indexes;
};

// Derives the four-character chunk id from the stream number and the stream type. Stream 3 of
// audio gives "03wb". A video stream gets "db" when its format's compression field is 0 and "dc"
// otherwise, and any other type gets "dc".
uint32_t chunkIdFor(int number, const Stream& s)
{
    const char* suffix = "dc";
    if (s.info.fccType == streamtypeAUDIO) {
        suffix = "wb";
    } else if (s.info.fccType == streamtypeVIDEO) {
        uint32_t compression = 0;
        // A format shorter than 20 bytes leaves compression at 0.
        if (s.format.size() >= 20)
            std::memcpy(&compression, s.format.data() + 16, 4);
        suffix = compression == 0 ? "db" : "dc";
    }
    return mmioFOURCC(char('0' + number / 10), char('0' + number % 10), suffix[0], suffix[1]);
}

class AviWriter {
public:
    HRESULT open(const QString& path)
    {
        m_path = QFile::encodeName(path);
        m_partSize = g_partSize;
        if (!m_sink.open(m_path))
            return AVIERR_FILEOPEN;
        // RIFF header, the header room (JUNK for now), the "movi" list.
        std::vector<uint8_t> head;
        // The bytes written here are 12 bytes of RIFF header, a JUNK chunk filling the header room
        // up to offset 65536, and the 12-byte "movi" list header.
        putId(head, "RIFF");
        put32(head, 0);
        putId(head, "AVI ");
        putId(head, "JUNK");
        put32(head, uint32_t(kHeaderRoom - 8));
        head.resize(12 + kHeaderRoom, 0);
        putId(head, "LIST");
        put32(head, 4);
        putId(head, "movi");
        Part first;
        // moviStart is 65544, the offset of the "movi" id, and the first chunk starts at 65548.
        first.moviStart = head.size() - 4;
        first.dataEnd = head.size();
        // The flush puts the header room on disk, which patch needs before it can write the header
        // at offset 12.
        if (!m_sink.append({{head.data(), head.size()}}) || !m_sink.flush()) {
            m_sink.close();
            ::unlink(m_path.constData());
            return AVIERR_FILEWRITE;
        }
        m_parts.push_back(first);
        return AVIERR_OK;
    }

    HRESULT createStream(const AVISTREAMINFO& info, int& index)
    {
        // A zero scale or rate is refused because later timing sums divide by the rate or by the
        // scale.
        if (info.dwScale == 0 || info.dwRate == 0)
            return AVIERR_BADPARAM;
        Stream s;
        s.info = info;
        // The name's last byte is forced to zero so strnlen and the "strn" chunk stay inside the
        // array.
        s.info.szName[sizeof s.info.szName - 1] = 0;
        m_streams.push_back(s);
        // The stream is added before the check so that headerFits counts it; if the header no
        // longer fits, the stream is taken off again.
        if (!headerFits()) {
            m_streams.pop_back();
            return AVIERR_UNSUPPORTED;
        }
        index = int(m_streams.size()) - 1;
        return AVIERR_OK;
    }

    HRESULT setFormat(int index, const void* format, int32_t size)
    {
        if (!format || size <= 0)
            return AVIERR_BADPARAM;
        if (size > kMaxFormatSize)
            return AVIERR_BADSIZE;
        Stream& s = m_streams[size_t(index)];
        const auto* bytes = static_cast<const uint8_t*>(format);
        std::vector<uint8_t> wanted(bytes, bytes + size);
        // Once the stream has samples, a format call succeeds only if it repeats the same bytes.
        if (s.started || s.length > 0)
            return wanted == s.format ? AVIERR_OK : AVIERR_UNSUPPORTED;
        std::vector<uint8_t> before = std::move(s.format);
        s.format = std::move(wanted);
        if (!headerFits()) {
            s.format = std::move(before);
            return AVIERR_UNSUPPORTED;
        }
        // Numbers are given in the order formats are first set, not in creation order; both chunk
        // ids and the header's strl order follow these numbers. A stream with no format never
        // appears in the header.
        if (s.number < 0)
            s.number = m_numbered++;
        // The checkpoint that puts this stream's strl on disk is skipped once a write has failed.
        s.chunkId = chunkIdFor(s.number, s);
        // The header goes to disk before the stream's first sample.
        if (!m_failed && !checkpoint()) {
            recover();
            return AVIERR_FILEWRITE;
        }
        return AVIERR_OK;
    }

    HRESULT write(int index, int32_t start, int32_t samples, const uint8_t* buffer, int32_t bytes, uint32_t flags,
                  int32_t& samplesWritten, int32_t& bytesWritten)
    {
        Stream& s = m_streams[size_t(index)];
        if (s.number < 0)
            return AVIERR_BADFORMAT;
        // A non-empty write needs a buffer; a zero-byte write may pass a null one.
        if (start < 0 || samples < 0 || bytes < 0 || (bytes > 0 && !buffer))
            return AVIERR_BADPARAM;
        if (m_failed)
            return AVIERR_FILEWRITE;
        const uint32_t sampleSize = s.info.dwSampleSize;
        // A stream whose sample size is 0 stores one sample per chunk, so each call must carry
        // exactly one sample.
        if (sampleSize == 0 && samples != 1)
            return AVIERR_BADPARAM;
        // Positions must continue from the end of the stream. An earlier start is refused, and a
        // later one is accepted only for chunk-per-sample streams, with each missing sample filled
        // by an empty chunk. With next 10 and start 13, empty chunks go in at 10, 11 and 12; a gap
        // over kMaxGap is refused.
        if (s.started) {
            const uint64_t next = uint64_t(s.start) + s.length;
            if (uint64_t(start) < next)
                return AVIERR_BADPARAM;
            if (uint64_t(start) > next) {
                if (sampleSize != 0)
                    return AVIERR_UNSUPPORTED;
                if (uint64_t(start) - next > kMaxGap)
                    return AVIERR_BADPARAM;
                for (uint64_t gap = uint64_t(start) - next; gap > 0; --gap)
                    if (const HRESULT r = appendChunk(s, nullptr, 0, 0, 1); r != AVIERR_OK)
                        return r;
            }
        }
        // firstPosition matters only for the stream's first chunk, where it becomes start.
        const uint32_t firstPosition = uint32_t(start);
        if (sampleSize == 0) {
            if (const HRESULT r = appendChunk(s, buffer, uint32_t(bytes), flags, 1, firstPosition); r != AVIERR_OK)
                return r;
            samplesWritten = 1;
            bytesWritten = bytes;
            return AVIERR_OK;
        }
        // Whole samples only, in chunks of about a second of sound.
        const uint64_t count = std::min<uint64_t>(uint64_t(samples), uint64_t(bytes) / sampleSize);
        // For 44100 Hz with 4-byte samples, perSecond is 176400 bytes, giving 44100 samples per
        // chunk. For 1000 Hz with 1-byte samples, the clamp raises it to 4096 bytes, or 4096
        // samples.
        const uint64_t perSecond = uint64_t(s.info.dwRate) * sampleSize / s.info.dwScale;
        const uint64_t perChunk
            = std::max<uint64_t>(1, std::clamp<uint64_t>(perSecond, 4096, kBufferSize) / sampleSize);
        uint64_t done = 0;
        while (done < count) {
            const uint64_t n = std::min(perChunk, count - done);
            // Every chunk of a fixed-size-sample stream is marked a key frame.
            const HRESULT r = appendChunk(s, buffer + done * sampleSize, uint32_t(n * sampleSize),
                                          flags | AVIIF_KEYFRAME, uint32_t(n), firstPosition);
            if (r != AVIERR_OK)
                return r;
            done += n;
            // The counts grow chunk by chunk, so a failure partway through still reports what was
            // written.
            samplesWritten = int32_t(done);
            bytesWritten = int32_t(done * sampleSize);
        }
        return AVIERR_OK;
    }

    // Completes the file on disk, or removes it when no playable file can
    // be made of it.
    void finish()
    {
        // When no stream got a format, nothing playable exists and the file is removed.
        if (m_numbered == 0) {
            discard();
            return;
        }
        if (!m_failed && !m_sink.flush())
            recover();
        while (!m_parts.back().closed) {
            Part& p = m_parts.back();
            // A further part that holds no chunk is cut off and dropped, and the previous part is
            // closed in its place.
            if (p.firstEntry == m_entries.size() && m_parts.size() > 1) {
                m_sink.truncate(p.riffStart);
                m_parts.pop_back();
                continue;
            }
            // When closing succeeds, the loop ends. When the indexes could not be written, recover
            // cuts the file back and the part is retried with fewer chunks.
            if (closePart(p))
                break;
            recover();
            // The index did not fit: give up the last chunks until their
            // room is at least what the index needs.
            Part& q = m_parts.back();
            if (q.closed)
                break;
            if (q.firstEntry == m_entries.size() && m_parts.size() == 1) {
                discard();
                return;
            }
            // Whole last chunks are dropped until their bytes, headers and padding included, reach
            // the index size: with 48 bytes needed and chunks taking 20 bytes each, three chunks
            // go.
            const uint64_t needed = indexBytes(q, -1);
            uint64_t freed = 0;
            while (m_entries.size() > q.firstEntry && freed < needed) {
                freed += m_entries.back().end() - m_entries.back().offset;
                m_entries.pop_back();
            }
            recount();
            q.dataEnd = m_entries.size() > q.firstEntry ? m_entries.back().end() : q.moviStart + 4;
            m_sink.truncate(q.dataEnd);
        }
        // Clearing the last header makes writeHeader see a size change and write the whole header,
        // not just the changed runs.
        m_header.clear();
        if (!writeHeader()) {
            discard();
            return;
        }
        // Closing here is explicit; the Sink destructor would otherwise close the descriptor.
        m_sink.close();
    }

private:
    HRESULT appendChunk(Stream& s, const uint8_t* data, uint32_t size, uint32_t flags, uint32_t samples,
                        uint32_t position = 0)
    {
        if (m_failed)
            return AVIERR_FILEWRITE;
        // The cap keeps sizes clear of the top bit, which the standard index entries use to mark a
        // chunk that is not a key frame.
        if (size > 0x7FFFFFF0u)
            return AVIERR_BADSIZE;
        const uint64_t chunk = 8 + padded(size);
        // The fit test runs only when the part already has chunks, so each part takes at least one
        // chunk, however large.
        if (m_parts.back().firstEntry < m_entries.size() && !fits(m_parts.back(), s.number, chunk)) {
            // Each super index has kSuperIndexEntries slots, one per part, so that is the most
            // parts a file can have.
            if (m_parts.size() >= kSuperIndexEntries) {
                m_failed = true;
                return AVIERR_FILEWRITE;
            }
            if (!closePart(m_parts.back()) || !openPart()) {
                recover();
                return AVIERR_FILEWRITE;
            }
        }
        // The offset is the logical end before the append, so it counts buffered bytes too.
        Entry e{m_sink.size(), size, flags, samples, uint16_t(s.number)};
        uint8_t head[8];
        std::memcpy(head, &s.chunkId, 4);
        std::memcpy(head + 4, &size, 4);
        // The pad piece is 0 or 1 bytes long, keeping the next chunk at an even offset.
        static const uint8_t pad = 0;
        if (!m_sink.append({{head, 8}, {data, size}, {&pad, size & 1}})) {
            recover();
            return AVIERR_FILEWRITE;
        }
        // Gap chunks pass position 0, but they come only after the stream has started, so they
        // never set start.
        if (!s.started) {
            s.started = true;
            s.start = position;
        }
        m_entries.push_back(e);
        m_parts.back().dataEnd = e.end();
        count(e);
        m_pendingBytes += e.end() - e.offset;
        // At 25 frames per second (scale 1, rate 25) each frame adds 40000 microseconds, so a
        // checkpoint follows every 25 frames unless 4 MiB comes first. The 1e18 cap keeps the
        // conversion to an integer in range.
        m_pendingMicroseconds += uint64_t(std::min(1e18, 1e6 * samples * s.info.dwScale / s.info.dwRate));
        if (m_pendingBytes >= kCheckpointBytes || m_pendingMicroseconds >= kCheckpointMicroseconds) {
            if (!checkpoint()) {
                recover();
                return AVIERR_FILEWRITE;
            }
        }
        return AVIERR_OK;
    }

    // Puts every chunk written so far on disk and then the counts that
    // name them: the header (lengths, frame counts, super indexes) and the
    // sizes of the open part's RIFF and "movi" lists. The counts never
    // name more than is on disk.
    bool checkpoint()
    {
        m_pendingBytes = 0;
        m_pendingMicroseconds = 0;
        // Only the last part can be open; earlier parts are already closed with their final sizes.
        Part& p = m_parts.back();
        // In a further part players go by the super indexes, which name
        // only closed parts: this one gets indexes over its chunks so far,
        // left in the "movi" list when newer ones follow.
        if (m_parts.size() > 1 && !p.closed && p.firstEntry < m_entries.size()) {
            if (!appendStandardIndexes(p))
                return false;
            // dataEnd is moved past these indexes, so later chunks follow them and fits counts
            // their room.
            p.dataEnd = m_sink.size();
        }
        if (!m_sink.flush())
            return false;
        if (!p.closed) {
            const uint64_t end = m_sink.durableSize();
            // The sizes are taken from the durable end. With the first part durable to 1000000
            // bytes, the RIFF size is 999992 and the "movi" size is 1000000 minus 65544, or
            // 934456.
            const uint32_t riffSize = uint32_t(end - p.riffStart - 8);
            const uint32_t moviSize = uint32_t(end - p.moviStart);
            if (!m_sink.patch(p.riffStart + 4, &riffSize, 4) || !m_sink.patch(p.moviStart - 4, &moviSize, 4))
                return false;
        }
        return writeHeader();
    }

    // The header as it stands now; only the bytes that changed since the
    // last time are written.
    bool writeHeader()
    {
        std::vector<uint8_t> header = buildHeader();
        // A size change happens on the first write and after finish clears m_header, and then the
        // whole header is written; otherwise only the runs that differ are written.
        if (m_header.size() != header.size()) {
            if (!m_sink.patch(12, header.data(), header.size()))
                return false;
        } else {
            size_t i = 0;
            while (i < header.size()) {
                if (header[i] == m_header[i]) {
                    ++i;
                    continue;
                }
                // A run of changed bytes, taking in short stretches of
                // unchanged ones.
                size_t end = i + 1;
                // A run ends only after 64 unchanged bytes in a row, so nearby changes share one
                // write. With changes at bytes 100 and 130, one patch covers bytes 100 to 194.
                for (size_t same = 0; end < header.size() && same < 64; ++end)
                    same = header[end] == m_header[end] ? same + 1 : 0;
                if (!m_sink.patch(12 + i, header.data() + i, end - i))
                    return false;
                i = end;
            }
        }
        m_header = std::move(header);
        return true;
    }

    void count(const Entry& e)
    {
        // Entries hold stream numbers, not indexes into m_streams, so the stream is found by
        // number.
        for (Stream& s : m_streams) {
            if (s.number != e.stream)
                continue;
            s.length += e.samples;
            s.bytes += e.size;
            s.largestChunk = std::max(s.largestChunk, e.size);
        }
    }

    // The stream figures again from the entries that are left.
    void recount()
    {
        for (Stream& s : m_streams) {
            s.length = 0;
            s.bytes = 0;
        }
        for (const Entry& e : m_entries)
            count(e);
        // A stream left with no chunks is marked not started, so start would be taken again from
        // its next first chunk.
        for (Stream& s : m_streams)
            if (s.length == 0)
                s.started = false;
    }

    // Bytes of the indexes that close part p, with one more chunk of
    // stream extra (-1: none).
    uint64_t indexBytes(const Part& p, int extra) const
    {
        // Stream numbers are two decimal digits in chunk ids, so 100 counters cover every number.
        std::array<uint64_t, 100> perStream{};
        uint64_t total = 0;
        for (size_t i = p.firstEntry; i < m_entries.size(); ++i) {
            ++perStream[m_entries[i].stream];
            ++total;
        }
        if (extra >= 0) {
            ++perStream[size_t(extra)];
            ++total;
        }
        // In the first part, two streams with 10 and 5 chunks need 8 + 16 * 15 = 248 bytes of idx1
        // plus 32 + 80 and 32 + 40 bytes of standard indexes, 432 bytes in all.
        uint64_t bytes = &p == &m_parts.front() ? 8 + 16 * total : 0;
        for (const uint64_t n : perStream)
            if (n > 0)
                bytes += 32 + 8 * n;
        return bytes;
    }

    // A further part keeps room for its indexes twice: once for the
    // indexes an update writes over its chunks so far, once for the
    // indexes that close it.
    bool fits(const Part& p, int stream, uint64_t chunk) const
    {
        // The first part never gets checkpoint indexes, so its index room is counted once.
        const uint64_t room = indexBytes(p, stream) * (&p == &m_parts.front() ? 1 : 2);
        return p.dataEnd - p.riffStart + chunk + room <= m_partSize;
    }

    // Writes the standard indexes (and for the first part idx1) after the
    // part's last chunk and fills in its sizes.
    bool closePart(Part& p)
    {
        if (!appendStandardIndexes(p))
            return false;
        // The standard indexes lie inside the "movi" list, which ends here; idx1 follows outside
        // it.
        const uint64_t moviEnd = m_sink.size();
        if (&p == &m_parts.front()) {
            std::vector<uint8_t> idx1;
            putId(idx1, "idx1");
            put32(idx1, 0);
            for (size_t i = p.firstEntry; i < m_entries.size(); ++i) {
                const Entry& e = m_entries[i];
                for (const Stream& s : m_streams)
                    if (s.number == e.stream)
                        put32(idx1, s.chunkId);
                put32(idx1, e.flags & AVIIF_KEYFRAME);
                // idx1 offsets are counted from the "movi" id and point at the chunk header.
                put32(idx1, uint32_t(e.offset - p.moviStart));
                put32(idx1, e.size);
            }
            set32(idx1, 4, uint32_t(idx1.size() - 8));
            if (!m_sink.append({{idx1.data(), idx1.size()}}))
                return false;
        }
        const uint64_t riffEnd = m_sink.size();
        // The RIFF size leaves out the RIFF id and size fields, 8 bytes; the "movi" size counts
        // from the "movi" id, which lies inside the list.
        const uint32_t riffSize = uint32_t(riffEnd - p.riffStart - 8);
        const uint32_t moviSize = uint32_t(moviEnd - p.moviStart);
        if (!m_sink.patch(p.riffStart + 4, &riffSize, 4) || !m_sink.patch(p.moviStart - 4, &moviSize, 4))
            return false;
        p.closed = true;
        p.riffEnd = riffEnd;
        return true;
    }

    // Appends one standard index per stream over the part's chunks so far
    // and makes them the part's entries in the super indexes.
    bool appendStandardIndexes(Part& p)
    {
        p.indexes.clear();
        for (int n = 0; n < m_numbered; ++n) {
            std::vector<uint8_t> ix;
            uint32_t chunkId = 0;
            uint32_t duration = 0;
            uint32_t entries = 0;
            for (const Stream& s : m_streams)
                if (s.number == n)
                    chunkId = s.chunkId;
            putId(ix, "ix00");
            // The stream's digits replace "00", so stream 3 gets "ix03".
            ix[2] = uint8_t('0' + n / 10);
            ix[3] = uint8_t('0' + n % 10);
            put32(ix, 0);
            put16(ix, 2); // longs per entry
            ix.push_back(0); // sub type
            ix.push_back(1); // index of chunks
            put32(ix, 0);
            put32(ix, chunkId);
            // The base offset is the part's riffStart. Each entry below is relative to it and
            // points past the 8-byte chunk header, at the data.
            put64(ix, p.riffStart);
            put32(ix, 0);
            for (size_t i = p.firstEntry; i < m_entries.size(); ++i) {
                const Entry& e = m_entries[i];
                if (e.stream != n)
                    continue;
                put32(ix, uint32_t(e.offset + 8 - p.riffStart));
                // A set top bit marks a chunk that is not a key frame.
                put32(ix, e.size | ((e.flags & AVIIF_KEYFRAME) ? 0u : 0x80000000u));
                duration += e.samples;
                ++entries;
            }
            // A stream with no chunk in this part gets no index here and no super index entry for
            // the part.
            if (entries == 0)
                continue;
            set32(ix, 4, uint32_t(ix.size() - 8));
            set32(ix, 12, entries);
            // The offset is taken before the append, so it names where the index starts.
            p.indexes.push_back({n, m_sink.size(), uint32_t(ix.size()), duration});
            if (!m_sink.append({{ix.data(), ix.size()}}))
                return false;
        }
        return true;
    }

    bool openPart()
    {
        Part q;
        q.riffStart = m_sink.size();
        std::vector<uint8_t> head;
        putId(head, "RIFF");
        put32(head, 0);
        putId(head, "AVIX");
        putId(head, "LIST");
        put32(head, 4);
        putId(head, "movi");
        if (!m_sink.append({{head.data(), head.size()}}))
            return false;
        // moviStart is the "movi" id at riffStart + 20, and the first chunk starts at riffStart +
        // 24.
        q.moviStart = q.riffStart + 20;
        q.dataEnd = q.riffStart + 24;
        q.firstEntry = m_entries.size();
        m_parts.push_back(q);
        return true;
    }

    // After a failed write: forget what did not reach the disk whole and
    // cut the file back to the end of the last complete chunk (or closed
    // part). Every later write is refused.
    void recover()
    {
        m_failed = true;
        m_sink.flush();
        const uint64_t durable = m_sink.durableSize();
        // Chunks that did not reach the disk whole are forgotten.
        while (!m_entries.empty() && m_entries.back().end() > durable)
            m_entries.pop_back();
        // Further parts left open without chunks are dropped, stopping at a closed part.
        while (m_parts.size() > 1 && !m_parts.back().closed && m_parts.back().firstEntry >= m_entries.size()) {
            m_parts.pop_back();
            if (m_parts.back().closed)
                break;
        }
        Part& p = m_parts.back();
        // A closed part whose indexes are all on disk stays closed, and the file is cut right
        // after it. Otherwise the last part is reopened without its indexes and cut back to its
        // last whole chunk.
        if (p.closed && p.riffEnd <= durable) {
            m_sink.truncate(p.riffEnd);
        } else {
            p.closed = false;
            p.indexes.clear();
            p.dataEnd = m_entries.size() > p.firstEntry ? m_entries.back().end() : p.moviStart + 4;
            m_sink.truncate(p.dataEnd);
        }
        recount();
    }

    void discard()
    {
        m_sink.close();
        ::unlink(m_path.constData());
    }

    static uint64_t strlSize(const Stream& s)
    {
        // A stream not yet formatted is counted with a 40-byte format.
        const uint64_t format = s.format.empty() ? 40 : s.format.size();
        const size_t name = strnlen(s.info.szName, sizeof s.info.szName);
        // With a 40-byte format and no name, a stream takes 12 + 64 + 8 + 40 + 32 + 16384 = 16540
        // bytes.
        return 12 + 64 + 8 + padded(format) + (name ? 8 + padded(name + 1) : 0) + 32 + 16 * kSuperIndexEntries;
    }

    bool headerFits() const
    {
        // The fixed part is the hdrl list header (12 bytes), avih (64) and the odml list (268),
        // plus 8 bytes for the JUNK header. With 16540-byte streams, three fit (49972 bytes) in
        // the 65524-byte room and a fourth does not (66512).
        uint64_t size = 12 + 64 + 268;
        for (const Stream& s : m_streams)
            size += strlSize(s);
        return size + 8 <= kHeaderRoom;
    }

    // The lowest-numbered video stream supplies the frame rate, size and frame counts.
    const Stream* videoStream() const
    {
        for (int n = 0; n < m_numbered; ++n)
            for (const Stream& s : m_streams)
                if (s.number == n && s.info.fccType == streamtypeVIDEO)
                    return &s;
        return nullptr;
    }

    std::vector<uint8_t> buildHeader() const
    {
        const Stream* video = videoStream();
        uint32_t width = 0;
        uint32_t height = 0;
        uint32_t firstPartFrames = 0;
        if (video) {
            width = uint32_t(video->info.rcFrame.right - video->info.rcFrame.left);
            height = uint32_t(video->info.rcFrame.bottom - video->info.rcFrame.top);
            // When rcFrame gives no size, width and height come from bytes 4 and 8 of the format,
            // taken as absolute values.
            if ((width == 0 || height == 0) && video->format.size() >= 12) {
                int32_t w = 0;
                int32_t h = 0;
                std::memcpy(&w, video->format.data() + 4, 4);
                std::memcpy(&h, video->format.data() + 8, 4);
                width = uint32_t(std::abs(w));
                height = uint32_t(std::abs(h));
            }
            // The avih frame count covers only the first part; the total for all parts goes into
            // dmlh.
            const size_t end = m_parts.size() > 1 ? m_parts[1].firstEntry : m_entries.size();
            for (size_t i = 0; i < end; ++i)
                if (m_entries[i].stream == video->number)
                    firstPartFrames += m_entries[i].samples;
        }
        double bytesPerSecond = 0;
        uint32_t largest = 0;
        for (const Stream& s : m_streams) {
            if (s.number < 0)
                continue;
            largest = std::max(largest, s.largestChunk);
            if (s.length > 0)
                bytesPerSecond += double(s.bytes) * s.info.dwRate / (double(s.length) * s.info.dwScale);
        }

        std::vector<uint8_t> h;
        putId(h, "LIST");
        put32(h, 0);
        putId(h, "hdrl");
        putId(h, "avih");
        put32(h, 56);
        // This is microseconds per frame: 40000 at 25 frames per second.
        put32(h, video ? uint32_t(std::llround(1e6 * video->info.dwScale / video->info.dwRate)) : 0);
        put32(h, uint32_t(std::min(bytesPerSecond, 4e9)));
        put32(h, 0); // padding granularity
        put32(h, AVIF_HASINDEX);
        put32(h, firstPartFrames);
        put32(h, 0); // initial frames
        put32(h, uint32_t(m_numbered));
        put32(h, largest);
        put32(h, width);
        put32(h, height);
        for (int i = 0; i < 4; ++i)
            put32(h, 0);

        for (int n = 0; n < m_numbered; ++n) {
            const Stream* found = nullptr;
            for (const Stream& s : m_streams)
                if (s.number == n)
                    found = &s;
            // Every number below m_numbered was given to one stream, so found is set.
            const Stream& s = *found;
            const AVISTREAMINFO& i = s.info;
            const size_t listAt = h.size();
            putId(h, "LIST");
            put32(h, 0);
            putId(h, "strl");
            putId(h, "strh");
            put32(h, 56);
            put32(h, i.fccType);
            put32(h, i.fccHandler);
            put32(h, i.dwFlags);
            put16(h, i.wPriority);
            put16(h, i.wLanguage);
            put32(h, i.dwInitialFrames);
            put32(h, i.dwScale);
            put32(h, i.dwRate);
            put32(h, s.start);
            put32(h, uint32_t(std::min<uint64_t>(s.length, UINT32_MAX)));
            // The suggested buffer size is never smaller than the largest chunk written.
            put32(h, std::max(i.dwSuggestedBufferSize, s.largestChunk));
            put32(h, i.dwQuality);
            put32(h, i.dwSampleSize);
            put16(h, uint16_t(i.rcFrame.left));
            put16(h, uint16_t(i.rcFrame.top));
            put16(h, uint16_t(i.rcFrame.right));
            put16(h, uint16_t(i.rcFrame.bottom));
            putId(h, "strf");
            put32(h, uint32_t(s.format.size()));
            h.insert(h.end(), s.format.begin(), s.format.end());
            if (s.format.size() & 1)
                h.push_back(0);
            const size_t name = strnlen(i.szName, sizeof i.szName);
            if (name > 0) {
                putId(h, "strn");
                put32(h, uint32_t(name + 1));
                h.insert(h.end(), i.szName, i.szName + name);
                h.push_back(0);
                if ((name + 1) & 1)
                    h.push_back(0);
            }
            // The super index: one entry per part holding this stream.
            putId(h, "indx");
            // The super index keeps a fixed size whatever number of entries are in use, so the
            // header never changes size; headerFits relies on that, and so does the byte
            // comparison in writeHeader.
            put32(h, 24 + 16 * kSuperIndexEntries);
            put16(h, 4);
            h.push_back(0);
            h.push_back(0); // index of indexes
            const size_t inUseAt = h.size();
            put32(h, 0);
            put32(h, s.chunkId);
            for (int k = 0; k < 3; ++k)
                put32(h, 0);
            uint32_t inUse = 0;
            for (const Part& p : m_parts)
                for (const IndexRef& r : p.indexes)
                    if (r.stream == n) {
                        put64(h, r.offset);
                        put32(h, r.size);
                        put32(h, r.duration);
                        ++inUse;
                    }
            set32(h, inUseAt, inUse);
            // Entry slots not in use stay zero.
            h.resize(h.size() + 16 * (kSuperIndexEntries - inUse), 0);
            set32(h, listAt + 4, uint32_t(h.size() - listAt - 8));
        }

        const size_t odmlAt = h.size();
        putId(h, "LIST");
        put32(h, 0);
        putId(h, "odml");
        putId(h, "dmlh");
        // dmlh holds the total video frame count for all parts, followed by 244 zero bytes.
        put32(h, 248);
        put32(h, video ? uint32_t(std::min<uint64_t>(video->length, UINT32_MAX)) : 0);
        h.resize(h.size() + 244, 0);
        set32(h, odmlAt + 4, uint32_t(h.size() - odmlAt - 8));
        set32(h, 4, uint32_t(h.size() - 8));

        // JUNK fills the header to exactly kHeaderRoom bytes, so the first chunk stays at the same
        // offset.
        putId(h, "JUNK");
        put32(h, uint32_t(kHeaderRoom - h.size() - 4));
        h.resize(kHeaderRoom, 0);
        return h;
    }

    QByteArray m_path;
    Sink m_sink;
    uint64_t m_partSize = kPartSize;
    std::vector<Stream> m_streams;
    int m_numbered = 0;
    std::vector<Entry> m_entries;
    std::vector<Part> m_parts;
    bool m_failed = false;
    // What the last checkpoint put on disk, and what came since.
    std::vector<uint8_t> m_header;
    uint64_t m_pendingBytes = 0;
    uint64_t m_pendingMicroseconds = 0;
};

} // namespace

// refs counts the caller's file handle and one reference per stream handle; the writer finishes
// when the count reaches 0.
struct AviFileObject {
    uint32_t refs = 1;
    AviWriter writer;
};

struct AviStreamObject {
    uint32_t refs = 1;
    AviFileObject* file;
    int stream;
};

// There is nothing to set up or tear down.
void AVIFileInit() {}
void AVIFileExit() {}

HRESULT AVIFileOpen(PAVIFILE* file, const QString& path, uint32_t mode, const void* /*handler*/)
{
    if (!file)
        return AVIERR_BADPARAM;
    *file = nullptr;
    // Only creating a new file for writing is supported.
    if (!(mode & OF_CREATE) || !(mode & (OF_WRITE | OF_READWRITE)))
        return AVIERR_UNSUPPORTED;
    auto object = std::make_unique<AviFileObject>();
    if (const HRESULT r = object->writer.open(path); r != AVIERR_OK)
        return r;
    *file = object.release();
    return AVIERR_OK;
}

HRESULT AVIFileCreateStream(PAVIFILE file, PAVISTREAM* stream, const AVISTREAMINFO* info)
{
    if (!stream)
        return AVIERR_BADPARAM;
    *stream = nullptr;
    if (!file)
        return AVIERR_BADHANDLE;
    if (!info)
        return AVIERR_BADPARAM;
    int index = -1;
    if (const HRESULT r = file->writer.createStream(*info, index); r != AVIERR_OK)
        return r;
    // Each stream handle holds a reference to its file, so the file cannot finish while a stream
    // is still open.
    ++file->refs;
    *stream = new AviStreamObject{1, file, index};
    return AVIERR_OK;
}

HRESULT AVIStreamSetFormat(PAVISTREAM stream, int32_t /*pos*/, const void* format, int32_t size)
{
    if (!stream)
        return AVIERR_BADHANDLE;
    return stream->file->writer.setFormat(stream->stream, format, size);
}

HRESULT AVIStreamWrite(PAVISTREAM stream, int32_t start, int32_t samples, const void* buffer, int32_t bytes,
                       uint32_t flags, int32_t* samplesWritten, int32_t* bytesWritten)
{
    int32_t sw = 0;
    int32_t bw = 0;
    const HRESULT r = stream ? stream->file->writer.write(stream->stream, start, samples,
                                                          static_cast<const uint8_t*>(buffer), bytes, flags, sw, bw)
                             : AVIERR_BADHANDLE;
    // The outputs are set even on failure, to 0 or to the partial counts.
    if (samplesWritten)
        *samplesWritten = sw;
    if (bytesWritten)
        *bytesWritten = bw;
    return r;
}

HRESULT CreateEditableStream(PAVISTREAM* editable, PAVISTREAM source)
{
    if (!editable)
        return AVIERR_BADPARAM;
    *editable = nullptr;
    if (!source)
        return AVIERR_BADHANDLE;
    // The editable stream is another handle to the same stream; its writes go to the same chunks,
    // and it holds its own file reference.
    ++source->file->refs;
    *editable = new AviStreamObject{1, source->file, source->stream};
    return AVIERR_OK;
}

uint32_t AVIStreamRelease(PAVISTREAM stream)
{
    if (!stream)
        return 0;
    if (--stream->refs > 0)
        return stream->refs;
    // Releasing a stream's last reference drops its file reference, which may finish the file.
    AVIFileRelease(stream->file);
    delete stream;
    return 0;
}

uint32_t AVIFileRelease(PAVIFILE file)
{
    if (!file)
        return 0;
    if (--file->refs > 0)
        return file->refs;
    // The file is completed only when every holder has released it: the caller's file handle and
    // every stream handle.
    file->writer.finish();
    delete file;
    return 0;
}

void setAviFileSizeLimitForTest(uint64_t bytes) { g_fileSizeLimit = bytes; }

// A size of 0 restores the default part size; files opened after this call use the new size.
void setAviPartSizeForTest(uint64_t bytes) { g_partSize = bytes ? bytes : kPartSize; }

} // namespace platform
