/*
 * Fills a frame's output rows from the two pictures. copyRows clips to the call's rows and copies
 * whole rows, emitRow splits one row at its spans, and emitRowSpans, emitRows and emitSeparable
 * choose between them so that uniform rows become block copies. markRange and spansOfFlags turn
 * per-pixel flags into spans.
 */
#include "show/transitionrows.h"

#include "platform/gdi.h"

namespace show::transition {

void pixelsToRgb32(const uint8_t* src, uint8_t* dst, size_t n)
{
    // A single pixel is packed here, with 0xFF above red, green and blue, rather than through the
    // row call.
    if (n == 1) {
        const uint32_t word = 0xFF000000u | uint32_t(src[2]) << 16 | uint32_t(src[1]) << 8 | src[0];
        std::memcpy(dst, &word, 4);
        return;
    }
    platform::BgrRowToRgb32(src, reinterpret_cast<uint32_t*>(dst), int(n));
}

void copyRows(const Frame& f, const uint8_t* src, int32_t y0, int32_t y1)
{
    y0 = std::max(y0, f.y0);
    y1 = std::min(y1, f.y1);
    if (y1 <= y0)
        return;
    // One memcpy covers the whole block only when the output is 3 bytes a pixel with the pictures'
    // stride, so its rows lie exactly as the source's do.
    if (f.oBytes == 3 && f.oStride == ptrdiff_t(f.stride)) {
        std::memcpy(f.outRow(y0), src + f.rowOffset(y0), size_t(y1 - y0) * f.stride);
        return;
    }
    for (int32_t y = y0; y < y1; ++y)
        putPixels(f, f.outRow(y), src + f.rowOffset(y), size_t(f.W));
}

void emitRow(const Frame& f, int32_t y, const SpanList& list)
{
    const size_t off = f.rowOffset(y);
    const uint8_t* a = f.a + off;
    const uint8_t* b = f.b + off;
    int32_t x = 0;
    // Because the spans are sorted and disjoint, x is the end of the last span, and each gap
    // before a span comes from A.
    for (const Span& sp : list.spans()) {
        if (sp.x0 > x)
            putPixels(f, f.outAt(y, x), a + size_t(x) * 3, size_t(sp.x0 - x));
        putPixels(f, f.outAt(y, sp.x0), b + size_t(sp.x0) * 3, size_t(sp.x1 - sp.x0));
        x = sp.x1;
    }
    if (x < f.W)
        putPixels(f, f.outAt(y, x), a + size_t(x) * 3, size_t(f.W - x));
}

void emitRowSpans(const Frame& f, int32_t y, const SpanList& spans)
{
    if (spans.empty())
        copyRows(f, f.a, y, y + 1);
    else if (spans.full())
        copyRows(f, f.b, y, y + 1);
    else
        emitRow(f, y, spans);
}

void emitRows(const Frame& f, const std::vector<uint8_t>& take)
{
    int32_t y = f.y0;
    while (y < f.y1) {
        int32_t end = y + 1;
        // Equal neighbouring rows are joined into one copy: take 0,0,1,1,1 gives two copyRows
        // calls.
        while (end < f.y1 && take[size_t(end)] == take[size_t(y)])
            ++end;
        copyRows(f, take[size_t(y)] ? f.b : f.a, y, end);
        y = end;
    }
}

void emitSeparable(const Frame& f, const std::vector<uint8_t>& rowTake, const SpanList& columns)
{
    if (columns.empty()) {
        // Rows outside this call's band are dropped by copyRows.
        copyRows(f, f.a, 0, f.H);
        return;
    }
    if (columns.full()) {
        emitRows(f, rowTake);
        return;
    }
    int32_t y = f.y0;
    while (y < f.y1) {
        // A new row needs its columns split, so it is filled alone; runs of old rows are copied
        // whole from A.
        if (rowTake[size_t(y)]) {
            emitRow(f, y, columns);
            ++y;
            continue;
        }
        int32_t end = y + 1;
        while (end < f.y1 && !rowTake[size_t(end)])
            ++end;
        copyRows(f, f.a, y, end);
        y = end;
    }
}

void markRange(std::vector<uint8_t>& flags, int64_t lo, int64_t hi)
{
    lo = std::max<int64_t>(lo, 0);
    // hi is inclusive, so it is clipped to the last index; when lo > hi, nothing is marked.
    hi = std::min<int64_t>(hi, int64_t(flags.size()) - 1);
    for (int64_t i = lo; i <= hi; ++i)
        flags[size_t(i)] = 1;
}

void spansOfFlags(const std::vector<uint8_t>& flags, SpanList& out)
{
    out.clear();
    const int32_t n = int32_t(flags.size());
    int32_t x = 0;
    while (x < n) {
        if (!flags[size_t(x)]) {
            ++x;
            continue;
        }
        int32_t end = x + 1;
        while (end < n && flags[size_t(end)])
            ++end;
        out.add(x, end);
        x = end;
    }
}

} // namespace show::transition
