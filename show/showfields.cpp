/*
 * Serializes slide records, fonts and per-slide zoom settings in a little-endian binary layout,
 * and reads them back. Writer appends to a byte buffer handed over by flushTo or take. Reader
 * reads from a device within a byte budget and, once a read fails, stays failed, so later reads
 * return zeros or empty data and callers can check ok() after a group of fields. The read
 * functions must take fields in exactly the order the write functions put them. Zoom settings
 * travel in a tagged extension block that readers skip when its tag or version is not theirs.
 */
#include "show/showfields.h"

#include "platform/textcodec.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace show::fields {

void Writer::i32(int32_t v)
{
    const uint32_t u = uint32_t(v);
    // Least significant byte first: 0x01020304 is stored as 04 03 02 01.
    const char b[4] = {char(u), char(u >> 8), char(u >> 16), char(u >> 24)};
    m_buffer.append(b, 4);
}

void Writer::i64(int64_t v)
{
    // The low 32 bits go first, then the high, as Reader::i64 expects.
    i32(int32_t(uint32_t(uint64_t(v))));
    i32(int32_t(uint32_t(uint64_t(v) >> 32)));
}

void Writer::string(const QString& text)
{
    const QByteArray b = platform::encodeFileText(text);
    // The length counts encoded bytes, not characters.
    i32(int32_t(b.size()));
    m_buffer.append(b);
}

bool Writer::flushTo(QIODevice& file)
{
    const bool ok = file.write(m_buffer) == m_buffer.size();
    // The buffer counts as written and is emptied even when the device took fewer bytes; only the
    // result tells of the short write.
    m_written += m_buffer.size();
    m_buffer.clear();
    return ok;
}

QByteArray Writer::take()
{
    m_written += m_buffer.size();
    return std::exchange(m_buffer, QByteArray());
}

bool Reader::raw(char* data, qint64 size)
{
    // Any failure, earlier or now, leaves m_ok false and returns false; m_left bounds reads to the
    // bytes still allowed and shrinks only on a full read.
    if (!m_ok || size < 0 || size > m_left || m_file.read(data, size) != size)
        return m_ok = false;
    m_left -= size;
    return true;
}

int32_t Reader::i32()
{
    // Zeroed so that a failed read yields 0.
    uint8_t b[4] = {};
    raw(reinterpret_cast<char*>(b), 4);
    return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

int64_t Reader::i64()
{
    const uint32_t low = uint32_t(i32());
    const uint32_t high = uint32_t(i32());
    // Low word first: bytes 01 00 00 00 02 00 00 00 give 0x0000000200000001.
    return int64_t(uint64_t(high) << 32 | low);
}

uint8_t Reader::u8()
{
    char b = 0;
    raw(&b, 1);
    return uint8_t(b);
}

QByteArray Reader::block(qint64 size)
{
    // The size is checked against what is left before allocating, so a damaged length cannot ask
    // for more memory than the remaining data.
    if (!m_ok || size < 0 || size > m_left)
        return m_ok = false, QByteArray();
    QByteArray b(size, Qt::Uninitialized);
    raw(b.data(), size);
    return b;
}

QString Reader::string()
{
    const int32_t n = i32();
    // A negative or oversized length fails in block and gives the string of an empty block.
    return platform::decodeFileText(block(n));
}

std::vector<uint8_t> Reader::peek(qint64 size)
{
    // Clamped to what is left, negative to nothing; the device seeks back afterwards and m_left
    // stays, so the next read sees the same bytes again.
    size = std::clamp<qint64>(size, 0, m_left);
    std::vector<uint8_t> b;
    if (!m_ok)
        return b;
    const qint64 at = m_file.pos();
    b.resize(size_t(size));
    if (m_file.read(reinterpret_cast<char*>(b.data()), size) != size || !m_file.seek(at))
        m_ok = false;
    return b;
}

bool Reader::skip(qint64 size)
{
    // A negative size or one beyond what is left fails without moving.
    if (!m_ok || size < 0 || size > m_left || !m_file.seek(m_file.pos() + size))
        return m_ok = false;
    m_left -= size;
    return true;
}

void writeSlideFields(Writer& out, const TSlideRecord& slide, const QString& fileName, const QString& soundFile)
{
    out.string(fileName);
    out.string(StringText(slide.Comment));
    out.string(soundFile);
    out.u8(slide.CommentVisible);
    out.u8(slide.PictureVisible);
    out.i32(slide.Effect);
    out.i32(slide.SizeMode);
    out.i32(slide.TransTime);
    out.i32(slide.PauseTime);
    out.i32(slide.TextPosition);
    out.i32(slide.Placement);
    out.i32(int32_t(slide.BackColor));
    out.i32(int32_t(slide.BorderColor));
    out.u8(slide.KeepAspect);
    out.u8(slide.TextBorder);
    out.i32(slide.SoundMode);
    out.u8(slide.CollageMember);
    out.i32(slide.Frame.Left);
    out.i32(slide.Frame.Top);
    out.i32(slide.Frame.Right);
    out.i32(slide.Frame.Bottom);
    out.i32(slide.UserSize);
    out.i32(slide.UserPicX);
    out.i32(slide.UserPicY);
    out.i32(slide.UserTextX);
    out.i32(slide.UserTextY);
    // A slide without a node list writes a count of 0; each node then takes 8 bytes, X before Y.
    const uint32_t nodes = slide.Nodes ? slide.Nodes->Count() : 0;
    out.i32(int32_t(nodes));
    for (uint32_t k = 0; k < nodes; ++k) {
        const TNodePoint& node = *ElementAt<TNodePoint>(*slide.Nodes, k);
        out.i32(node.X);
        out.i32(node.Y);
    }
}

void writeFont(Writer& out, const TSlideFont& font)
{
    out.u8(font.Charset);
    out.i32(int32_t(font.Color));
    QByteArray name = platform::encodeFileText(font.Name);
    // The length is stored in a single byte, so names are cut to 255 bytes.
    if (name.size() > 255)
        name.truncate(255);
    out.u8(uint8_t(name.size()));
    out.bytes(name);
    out.u8(font.Pitch);
    out.i32(font.PixelsPerInch);
    out.i32(font.Size);
    out.u8(font.Style);
}

bool readSlideFields(Reader& in, TSlideRecord& slide, const std::function<QString(const QString&)>& path)
{
    // path is applied to the file name and the sound file, not to the comment; fields read after a
    // failure come out as zeros and are caught at the node count check.
    slide.FileName = NewString(path(in.string()));
    slide.Comment = NewString(in.string());
    slide.SoundFile = NewString(path(in.string()));
    slide.CommentVisible = in.u8();
    slide.PictureVisible = in.u8();
    slide.Effect = EffectFromFile(in.i32());
    slide.SizeMode = in.i32();
    slide.TransTime = in.i32();
    slide.PauseTime = in.i32();
    slide.TextPosition = TextPositionFromFile(in.i32());
    slide.Placement = PlacementFromFile(in.i32());
    slide.BackColor = COLORREF(in.i32());
    slide.BorderColor = COLORREF(in.i32());
    slide.KeepAspect = in.u8();
    slide.TextBorder = in.u8();
    slide.SoundMode = in.i32();
    slide.CollageMember = in.u8();
    slide.Frame.Left = in.i32();
    slide.Frame.Top = in.i32();
    slide.Frame.Right = in.i32();
    slide.Frame.Bottom = in.i32();
    slide.UserSize = in.i32();
    slide.UserPicX = in.i32();
    slide.UserPicY = in.i32();
    slide.UserTextX = in.i32();
    slide.UserTextY = in.i32();

    const int32_t nodes = in.i32();
    // Checked against the bytes left, 8 per node, before any node is added: 1000 nodes need 8000
    // bytes, so a damaged count cannot grow the list beyond the data.
    if (!in.ok() || nodes < 0 || qint64(nodes) * 8 > in.left())
        return false;
    for (int32_t k = 0; k < nodes; ++k) {
        auto* node = static_cast<TNodePoint*>(slide.Nodes->Add());
        if (!node)
            return false;
        node->X = in.i32();
        node->Y = in.i32();
    }
    return in.ok();
}

void readFont(Reader& in, TSlideFont& font)
{
    font.Charset = in.u8();
    font.Color = COLORREF(in.i32());
    // The name length is the single byte writeFont put before it.
    font.Name = platform::decodeFileText(in.block(in.u8()));
    font.Pitch = in.u8();
    font.PixelsPerInch = in.i32();
    font.Size = in.i32();
    font.Style = in.u8();
}

namespace {

bool validView(const TZoomRect& r)
{
    const auto within = [](int32_t v) { return v >= kZoomMin && v <= kZoomMax; };
    return within(r.Left) && within(r.Top) && within(r.Right) && within(r.Bottom) && r.Right > r.Left &&
           r.Bottom > r.Top;
}

bool noView(const TZoomRect& r)
{
    // Equal to a value-initialized rectangle.
    return r == TZoomRect{};
}

int32_t i32At(const char* p)
{
    const auto* b = reinterpret_cast<const uint8_t*>(p);
    return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

// The zoom block's payload as the zooms of count slides, or nothing when
// any part of it is not what a writer makes.
std::optional<std::vector<ZoomFields>> parseZooms(const QByteArray& payload, uint32_t count)
{
    // The payload must be exactly the count word plus one record per slide, and the count it
    // carries must match the slides'.
    if (payload.size() != 4 + int64_t(count) * kZoomRecordSize || i32At(payload.constData()) != int64_t(count))
        return std::nullopt;
    std::vector<ZoomFields> zooms(count);
    const char* p = payload.constData() + 4;
    for (ZoomFields& z : zooms) {
        z.On = uint8_t(p[0]);
        z.Easing = uint8_t(p[1]);
        // A record is the On byte, the Easing byte, then Start and End as four i32 each in Left,
        // Top, Right, Bottom order; records step by kZoomRecordSize.
        z.Start = {i32At(p + 2), i32At(p + 6), i32At(p + 10), i32At(p + 14)};
        z.End = {i32At(p + 18), i32At(p + 22), i32At(p + 26), i32At(p + 30)};
        // One invalid record rejects the whole block.
        if (!validZoom(z))
            return std::nullopt;
        p += kZoomRecordSize;
    }
    return zooms;
}

} // namespace

bool validZoom(const ZoomFields& zoom)
{
    if (zoom.On > 1 || zoom.Easing > zeSmooth)
        return false;
    // A zoom that is off may carry value-initialized rectangles instead of valid ones; a zoom that
    // is on needs both valid.
    const auto fits = [&zoom](const TZoomRect& r) { return validView(r) || (zoom.On == 0 && noView(r)); };
    return fits(zoom.Start) && fits(zoom.End);
}

ZoomFields storedZoom(const TSlideRecord& slide)
{
    const ZoomFields zoom{slide.ZoomOn, slide.ZoomEasing, slide.ZoomStart, slide.ZoomEnd};
    // Invalid settings are stored as default ZoomFields, since parseZooms would reject the whole
    // block over one bad record.
    return validZoom(zoom) ? zoom : ZoomFields();
}

void writeExtensions(Writer& out, uint32_t count, const std::function<const TSlideRecord&(uint32_t)>& slide)
{
    std::vector<ZoomFields> zooms(count);
    bool any = false;
    for (uint32_t i = 0; i < count; ++i) {
        zooms[i] = storedZoom(slide(i));
        any = any || zooms[i].On == 1;
    }
    // With no zoom on in any slide, no block is written.
    if (!any)
        return;
    out.bytes(QByteArray(kZoomBlockTag, 4));
    out.i32(int32_t(kZoomBlockVersion));
    // The size counts the payload after the head: the count word plus one record for every slide,
    // those without zoom included, so records line up with slide indices.
    out.i32(int32_t(4 + int64_t(count) * kZoomRecordSize));
    out.i32(int32_t(count));
    for (const ZoomFields& z : zooms) {
        out.u8(z.On);
        out.u8(z.Easing);
        for (const TZoomRect& r : {z.Start, z.End}) {
            out.i32(r.Left);
            out.i32(r.Top);
            out.i32(r.Right);
            out.i32(r.Bottom);
        }
    }
}

void readExtensions(Reader& in, qint64 length, TDynaArray& slides)
{
    // Bounded by what the reader has left; a negative length becomes 0.
    length = std::clamp<qint64>(length, 0, in.left());
    bool zoomRead = false;
    // A file of endless empty blocks is not walked to its end.
    constexpr int kMostBlocks = 256;
    for (int blocks = 0; in.ok() && length >= kBlockHeadSize && blocks < kMostBlocks; ++blocks) {
        char tag[4] = {};
        in.raw(tag, 4);
        const uint32_t version = uint32_t(in.i32());
        const uint32_t size = uint32_t(in.i32());
        length -= kBlockHeadSize;
        // A size larger than the rest stops the walk; the remaining length is skipped after the
        // loop.
        if (!in.ok() || size > length)
            break;
        length -= size;
        // The first zoom block decides: applied whole, or not at all.
        if (!zoomRead && std::memcmp(tag, kZoomBlockTag, 4) == 0 && version == kZoomBlockVersion) {
            zoomRead = true;
            // A length that cannot hold these slides' zooms is not read.
            std::optional<std::vector<ZoomFields>> zooms;
            // Computed in 64 bits, so a large slide count cannot overflow the comparison.
            if (size == 4 + uint64_t(slides.Count()) * kZoomRecordSize)
                zooms = parseZooms(in.block(size), slides.Count());
            else
                in.skip(size);
            if (zooms) {
                for (uint32_t i = 0; i < slides.Count(); ++i) {
                    TSlideRecord& s = *ElementAt<TSlideRecord>(slides, i);
                    s.ZoomOn = (*zooms)[i].On;
                    s.ZoomEasing = (*zooms)[i].Easing;
                    s.ZoomStart = (*zooms)[i].Start;
                    s.ZoomEnd = (*zooms)[i].End;
                }
            }
        } else {
            // Blocks of other tags or versions, and zoom blocks after the first, are skipped by
            // their size.
            in.skip(size);
        }
    }
    // What is left is too short for a block, or past a damaged one.
    in.skip(length);
}

} // namespace show::fields
