#pragma once
// How the show file stores values, strings and a slide's fields: shared by
// the show file and the editor's recovery data, so that both keep a slide
// exactly alike.
//
// Numbers are little-endian 32-bit; strings are a 32-bit byte count and
// the text in code page 1252 when every character fits, UTF-8 otherwise.

#include "show/slide.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace show::fields {

// Collects values in memory; flushTo moves them into a file.
class Writer {
public:
    void i32(int32_t v);
    void i64(int64_t v);
    void u8(uint8_t v) { m_buffer.append(char(v)); }
    void bytes(const QByteArray& b) { m_buffer.append(b); }
    void string(const QString& text);
    // Moves what was collected into file.
    bool flushTo(QIODevice& file);
    // What was collected, and nothing collected any more.
    QByteArray take();
    // Bytes flushed so far, plus those written past the buffer.
    int64_t written() const { return m_written; }
    void wrote(int64_t size) { m_written += size; }

private:
    QByteArray m_buffer;
    int64_t m_written = 0;
};

// Reads a file within its length: every read that would go past the end
// fails, and so does every read after it.
class Reader {
public:
    explicit Reader(QIODevice& file) : m_file(file), m_left(file.size() - file.pos()) {}

    bool ok() const { return m_ok; }
    qint64 left() const { return m_left; }

    bool raw(char* data, qint64 size);
    int32_t i32();
    int64_t i64();
    uint8_t u8();
    QByteArray block(qint64 size);
    QString string();
    // Where the next read starts in the file.
    qint64 pos() const { return m_file.pos(); }
    // Reads up to size bytes from here without moving on (fewer at the
    // end of the file's length).
    std::vector<uint8_t> peek(qint64 size);
    bool skip(qint64 size);

private:
    QIODevice& m_file;
    qint64 m_left;
    bool m_ok = true;
};

// A slide's fields from its file name to its movement path, with the file
// name and sound file given as they are to be stored.
void writeSlideFields(Writer& out, const TSlideRecord& slide, const QString& fileName, const QString& soundFile);
void writeFont(Writer& out, const TSlideFont& font);

// Reads what writeSlideFields wrote into slide (a blank slide with its
// node list); path turns the stored file and sound names into the slide's.
// Values the lists have no entry for read as the show file reads them.
bool readSlideFields(Reader& in, TSlideRecord& slide, const std::function<QString(const QString&)>& path);
void readFont(Reader& in, TSlideFont& font);

// Extension blocks: what a file keeps after everything that a reader of
// the first format reads (the show file: after the last slide's font; the
// recovery data: before its end mark), so that such a reader never reaches
// them. Each block is
//
//   tag      4 bytes, ASCII: the kind of block
//   version  32-bit, unsigned: the layout of its payload
//   length   32-bit, unsigned: the payload's bytes that follow
//   payload  length bytes
//
// A reader skips, by their length, blocks whose tag it does not know and
// blocks of a version newer than it reads.
//
// The zoom block, tag "LVZM", version 1: a 32-bit slide count, then per
// slide in list order 34 bytes: ZoomOn (1 byte), ZoomEasing (1 byte),
// ZoomStart Left, Top, Right, Bottom and ZoomEnd Left, Top, Right, Bottom
// (32-bit signed each). It is written only when a slide has ZoomOn 1, so
// a show without a zoom is stored exactly as before there were zooms.
inline constexpr char kZoomBlockTag[4] = {'L', 'V', 'Z', 'M'};
inline constexpr uint32_t kZoomBlockVersion = 1;
inline constexpr int kZoomRecordSize = 2 + 8 * 4;
inline constexpr int kBlockHeadSize = 4 + 4 + 4;
// How far a zoom's view may lie beyond its picture, in thousandths.
inline constexpr int32_t kZoomMin = -1000;
inline constexpr int32_t kZoomMax = 2000;

// A slide's zoom as a block stores it: its own when those can be read
// back (ZoomOn and ZoomEasing 0 or 1; each view within kZoomMin..kZoomMax
// and of a positive size, or, without a zoom, all zero), no zoom at all
// otherwise.
struct ZoomFields {
    uint8_t On = 0;
    uint8_t Easing = 0;
    TZoomRect Start{};
    TZoomRect End{};
};
bool validZoom(const ZoomFields& zoom);
ZoomFields storedZoom(const TSlideRecord& slide);

// The blocks count slides need (slide(i) gives the i-th): none when no
// slide has a zoom.
void writeExtensions(Writer& out, uint32_t count, const std::function<const TSlideRecord&(uint32_t)>& slide);

// Reads the length bytes of blocks at the reader's position into slides
// (blank slides, as many as the file has), and ends after them. What it
// cannot read leaves the slides as they are: a damaged zoom block gives no
// slide a zoom, a block running past the end ends the reading of blocks,
// and so does the 256th block. Never fails the file.
void readExtensions(Reader& in, qint64 length, TDynaArray& slides);

} // namespace show::fields
