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

} // namespace show::fields
