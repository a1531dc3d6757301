/*
 * Geometric operations that each return a new image at the source's depth: horizontal and vertical
 * mirroring, placing the picture on a canvas of another size (to crop or extend it), and adding
 * borders. Two size helpers for centring and keeping aspect come with them. The rows helpers are
 * shared: newLike allocates the result, topRows lists row pointers from the top, fillRaw paints a
 * background as a raw pixel value, and rowsProgress silences progress for one-row pictures. A
 * missing source or failed allocation gives an empty record.
 */
#include "filters/geometry.h"

#include "filters/geometryrows.h"
#include "filters/progress.h"
#include "raster/codec.h"
#include "raster/rasterio.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace filters {

namespace rows {

std::vector<uint8_t*> topRows(const raster::TDibRecord& dib)
{
    const int32_t h = raster::DibHeight(dib);
    // Entry t is picture row t counted from the top. A non-positive height gives an empty table.
    std::vector<uint8_t*> table(size_t(std::max(h, 0)));
    for (int32_t t = 0; t < h; ++t)
        table[size_t(t)] = raster::DibRow(dib, t);
    return table;
}

uint32_t rawValue(int32_t bitCount, uint32_t value)
{
    // Palette depths keep only the index bits. Other depths rebuild the colour with blue in the
    // low byte, green in bits 8..15 and red in bits 16..23.
    switch (bitCount) {
    case 1: return value & 1u;
    case 4: return value & 0x0Fu;
    case 8: return value & 0xFFu;
    default:
        return platform::GetBValue(value) | uint32_t(platform::GetGValue(value)) << 8 |
               uint32_t(platform::GetRValue(value)) << 16;
    }
}

raster::TDibRecord newLike(const raster::TDibRecord& source, int64_t width, int64_t height)
{
    raster::TDibRecord dib;
    // An empty record comes back for a missing source or a size outside 1..kMaxDimension. Palette
    // depths copy the source's palette with 1 << bitCount entries: 2 for 1-bit and 256 for 8-bit.
    if (!source.Bits || width < 1 || height < 1 || width > raster::kMaxDimension || height > raster::kMaxDimension)
        return dib;
    const int32_t bitCount = raster::DibBitCount(source);
    const bool palette = bitCount <= 8;
    raster::newdib(&dib, int32_t(width), int32_t(height), bitCount, palette ? source.Info : nullptr,
                   palette ? (1 << bitCount) : 0);
    return dib;
}

void fillRaw(const raster::TDibRecord& dib, uint32_t raw)
{
    const int32_t w = raster::DibWidth(dib);
    const int32_t h = raster::DibHeight(dib);
    if (!dib.Bits || h < 1)
        return;
    // Every row is the same: fill the top one, then copy it.
    uint8_t* first = raster::DibRow(dib, 0);
    withDepth(raster::DibBitCount(dib), [&](auto depth) {
        constexpr int Bits = decltype(depth)::value;
        // 8-bit rows hold one byte per pixel, so memset fills them. Other depths go through
        // fillSpan.
        if constexpr (Bits == 8)
            std::memset(first, int(raw), size_t(w));
        else
            fillSpan<Bits>(first, 0, w, raw);
    });
    // Whole strides are copied, including padding.
    for (int32_t t = 1; t < h; ++t)
        std::memcpy(raster::DibRow(dib, t), first, size_t(dib.BytesPerRow));
}

const Progress& rowsProgress(const raster::TDibRecord& source, const Progress& progress)
{
    static const Progress none;
    // A one-row picture reports no rows through this. The callers still pass the original to
    // progressDone.
    return raster::DibHeight(source) > 1 ? progress : none;
}

} // namespace rows

using namespace rows;

namespace {

// A new image of the same size whose pixel (x, y) is source(x', y) with x'
// from the mirror.
raster::TDibRecord mirrored(const raster::TDibRecord& image, const Progress& progress)
{
    const int32_t w = raster::DibWidth(image);
    const int32_t h = raster::DibHeight(image);
    raster::TDibRecord dib = newLike(image, w, h);
    if (!dib.Bits)
        return dib;
    const auto src = topRows(image);
    const auto dst = topRows(dib);
    RowPercent percent(rowsProgress(image, progress), h);
    withDepth(raster::DibBitCount(image), [&](auto depth) {
        using P = Pixel<decltype(depth)::value>;
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t* s = src[size_t(y)];
            uint8_t* d = dst[size_t(y)];
            // Column x takes source column w - 1 - x, so ABCD becomes DCBA.
            for (int32_t x = 0; x < w; ++x)
                P::set(d, x, P::get(s, w - 1 - x));
            percent.done(y + 1);
        }
    });
    progressDone(progress);
    return dib;
}

} // namespace

raster::TDibRecord FlipH(const raster::TDibRecord& image)
{
    return mirrored(image, {});
}

raster::TDibRecord FlipHWithProgress(const raster::TDibRecord& image, const Progress& progress)
{
    return mirrored(image, progress);
}

raster::TDibRecord FlipV(const raster::TDibRecord& image)
{
    return FlipVWithProgress(image, {});
}

raster::TDibRecord FlipVWithProgress(const raster::TDibRecord& image, const Progress& progress)
{
    const int32_t w = raster::DibWidth(image);
    const int32_t h = raster::DibHeight(image);
    raster::TDibRecord dib = newLike(image, w, h);
    if (!dib.Bits)
        return dib;
    RowPercent percent(rowsProgress(image, progress), h);
    for (int32_t t = 0; t < h; ++t) {
        // Same width and depth, so the source stride matches the copy's rows.
        std::memcpy(raster::DibRow(dib, t), raster::DibRow(image, h - 1 - t), size_t(image.BytesPerRow));
        percent.done(t + 1);
    }
    progressDone(progress);
    return dib;
}

raster::TDibRecord NewCanvas(const raster::TDibRecord& source, int32_t width, int32_t height, int32_t left,
                             int32_t top, uint32_t background, const Progress& progress)
{
    if (!source.Bits)
        return {};
    raster::TDibRecord dib = newLike(source, width, height);
    if (!dib.Bits)
        return dib;
    const int32_t bitCount = raster::DibBitCount(source);

    // The part of the picture that lands on the canvas: destination columns
    // x0..x1-1 and rows y0..y1-1 (64-bit, so far offsets cannot overflow).
    const int64_t w = raster::DibWidth(source);
    const int64_t h = raster::DibHeight(source);
    // With a source 100 wide, a canvas 80 wide and left -10: x0 = 0 and x1 = min(80, 90) = 80, so
    // destination columns 0..79 take source columns 10..89. With left 30, columns 30..79 take
    // source 0..49.
    const int64_t x0 = std::max<int64_t>(0, left);
    const int64_t x1 = std::min<int64_t>(width, w + left);
    const int64_t y0 = std::max<int64_t>(0, top);
    const int64_t y1 = std::min<int64_t>(height, h + top);
    // A canvas the picture covers whole (a crop) needs no background: every
    // pixel is copied, and the rows' padding stays zero either way.
    if (x0 > 0 || y0 > 0 || x1 < width || y1 < height)
        fillRaw(dib, rawValue(bitCount, background));
    // A picture wholly off the canvas leaves only the background.
    if (x0 >= x1 || y0 >= y1) {
        progressDone(progress);
        return dib;
    }
    const auto from = int32_t(x0 - left);
    const auto count = int32_t(x1 - x0);
    RowPercent percent(rowsProgress(source, progress), int32_t(y1 - y0));
    withDepth(bitCount, [&](auto depth) {
        constexpr int Bits = decltype(depth)::value;
        for (int64_t y = y0; y < y1; ++y) {
            const uint8_t* s = raster::DibRow(source, int32_t(y - top));
            uint8_t* d = raster::DibRow(dib, int32_t(y));
            // Byte-aligned depths copy the span with one memcpy. Sub-byte pixels go one at a time
            // because the span need not start on a byte boundary.
            if constexpr (Bits >= 8) {
                constexpr int bytes = Bits / 8;
                std::memcpy(d + x0 * bytes, s + int64_t(from) * bytes, size_t(count) * bytes);
            } else {
                for (int32_t i = 0; i < count; ++i)
                    Pixel<Bits>::set(d, int32_t(x0) + i, Pixel<Bits>::get(s, from + i));
            }
            percent.done(int32_t(y - y0 + 1));
        }
    });
    progressDone(progress);
    return dib;
}

raster::TDibRecord AddBorders(const raster::TDibRecord& image, int32_t top, int32_t bottom, int32_t left,
                              int32_t right, const FilterContext& context)
{
    if (!image.Bits)
        return {};
    // Negative borders crop: 100 wide with left -10 and right -10 gives 80, with the picture
    // shifted left by 10. The background is context.Col2.
    const int64_t width = int64_t(raster::DibWidth(image)) + left + right;
    const int64_t height = int64_t(raster::DibHeight(image)) + top + bottom;
    if (width < 1 || height < 1 || width > raster::kMaxDimension || height > raster::kMaxDimension)
        return {};
    return NewCanvas(image, int32_t(width), int32_t(height), left, top, context.Col2);
}

int32_t centredOffset(int32_t newSize, int32_t oldSize)
{
    // Half the difference, rounded in the current rounding mode. Under the default, 101 in 100
    // gives 0.5, which rounds to 0, and 90 in 100 gives -5.
    return int32_t(std::nearbyint((double(newSize) - double(oldSize)) / 2.0));
}

int32_t keptAspect(int32_t changed, int32_t side, int32_t other)
{
    // A zero side returns other unchanged. Otherwise the result is changed x other / side,
    // truncated: side 200 changed to 100 with other 75 gives 37.
    if (side == 0)
        return other;
    return int32_t(std::trunc(double(changed) * double(other) / double(side)));
}

} // namespace filters
