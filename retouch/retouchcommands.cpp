/*
 * Carries out the retouch commands on TDibRecord pictures; each checks its inputs first and leaves
 * the picture as it is when they do not fit. The brightness and contrast preview always starts
 * again from the saved copy, so previews never stack; on 24-bit pictures both steps are folded
 * into one 256-entry table got by running them on a grey ramp. Raising a one-bit picture swaps the
 * record only once the new image exists, and the save target uses one extension table in the save
 * filter's order.
 */
#include "retouch/retouchcommands.h"

#include "filters/colour.h"
#include "filters/depth.h"
#include "filters/geometry.h"
#include "filters/progress.h"
#include "platform/paths.h"
#include "raster/dibguard.h"
#include "raster/rasterio.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace retouch {

using raster::DibBitCount;
using raster::DibHeight;
using raster::DibRow;
using raster::DibWidth;
using raster::TDibRecord;

namespace {

// True only when both have pixels and agree in width, height, depth and row stride, so one block
// copy between them fits exactly.
bool sameShape(const TDibRecord& a, const TDibRecord& b)
{
    return a.Bits && b.Bits && DibWidth(a) == DibWidth(b) && DibHeight(a) == DibHeight(b) &&
           DibBitCount(a) == DibBitCount(b) && a.BytesPerRow == b.BytesPerRow;
}

// The saved pixels, and for a palette picture the saved logical palette
// with the colour table rebuilt from it and a new palette handle.
void copyBack(TDibRecord& picture, const TDibRecord& saved)
{
    // Callers check sameShape first; the block includes each row's padding.
    std::memcpy(picture.Bits, saved.Bits, size_t(picture.BytesPerRow) * size_t(DibHeight(picture)));
    if (DibBitCount(picture) <= 8) {
        // Every one of the 1 << depth entries is written back (256 for 8 bits) before
        // refreshPalette.
        const int n = 1 << DibBitCount(picture);
        for (int i = 0; i < n; ++i) {
            const platform::PALETTEENTRY& e = saved.LogPal.palPalEntry[i];
            raster::setPaletteEntry(picture, i, e.peRed, e.peGreen, e.peBlue);
        }
        raster::refreshPalette(picture);
    }
}

// What brightness and contrast do to one channel value of a 24-bit
// picture: the two operations run on a picture of the 256 grey values, so
// the table is theirs, not a second reading of their rules.
std::array<uint8_t, 256> channelMap(int32_t brightness, int32_t contrast)
{
    std::array<uint8_t, 256> map{};
    raster::DibGuard probe;
    // Without a probe the table stays the identity, and the preview shows the saved pixels
    // unchanged.
    raster::newdib(probe.out(), 256, 1, 24, nullptr, 0);
    if (!probe) {
        for (int c = 0; c < 256; ++c)
            map[size_t(c)] = uint8_t(c);
        return map;
    }
    uint8_t* row = DibRow(probe.get(), 0);
    // Pixel c is grey (c, c, c); after both steps its blue byte is taken as the image of c for all
    // three channels.
    for (int c = 0; c < 256; ++c)
        row[3 * c] = row[3 * c + 1] = row[3 * c + 2] = uint8_t(c);
    const filters::FilterContext quiet;
    filters::Helligkeit(probe.get(), brightness, quiet);
    RetouchKontrast(probe.get(), contrast, quiet);
    for (int c = 0; c < 256; ++c)
        map[size_t(c)] = row[3 * c];
    return map;
}

// Entry k of the save filter (1-based) is kSaveExtensions[k - 1] and format k + 2: ".bmp" is 3,
// ".tif" 13.
constexpr const char* kSaveExtensions[] = {".bmp", ".dib", ".gif", ".iff", ".jif", ".jpg",
                                           ".lbm", ".pcx", ".rle", ".tga", ".tif"};
constexpr int kSaveEntries = int(std::size(kSaveExtensions));

} // namespace

TDibRecord CropPicture(const TDibRecord& picture, const TMarkRect& rect, const filters::Progress& progress)
{
    if (!picture.Bits)
        return {};
    const int32_t w = DibWidth(picture);
    const int32_t h = DibHeight(picture);
    // Corners are ordered and clamped to the picture, Right and Bottom exclusive: Left 30, Right
    // 10 gives columns 10..29, a width of 20.
    const int32_t left = std::clamp(std::min(rect.Left, rect.Right), 0, w);
    const int32_t right = std::clamp(std::max(rect.Left, rect.Right), 0, w);
    const int32_t top = std::clamp(std::min(rect.Top, rect.Bottom), 0, h);
    const int32_t bottom = std::clamp(std::max(rect.Top, rect.Bottom), 0, h);
    if (left == right || top == bottom)
        return {};
    return filters::NewCanvas(picture, right - left, bottom - top, -left, -top, 0, progress);
}

void RetouchKontrast(TDibRecord& picture, int32_t k, const filters::FilterContext& context)
{
    if (!picture.Bits)
        return;
    if (DibBitCount(picture) != 24) {
        filters::Kontrast(picture, k, context);
        return;
    }
    std::array<uint8_t, 256> map{};
    // Division truncates toward zero: k 150, c 100 gives -4050 / 100 = -40, so 87; k 200 sends 0
    // to -127 and 255 to 383, clamped to 0 and 255.
    for (int64_t c = 0; c < 256; ++c)
        map[size_t(c)] = uint8_t(std::clamp<int64_t>(k * (c - 127) / 100 + 127, 0, 255));
    context.report(0);
    const int32_t h = DibHeight(picture);
    const size_t bytes = size_t(DibWidth(picture)) * 3;
    filters::RowPercent percent(context.progress, h);
    for (int32_t t = 0; t < h; ++t) {
        uint8_t* row = DibRow(picture, t);
        for (size_t i = 0; i < bytes; ++i)
            row[i] = map[row[i]];
        percent.done(t + 1);
    }
    context.report(0);
}

void ApplyBrightnessContrastPlain(TDibRecord& picture, const TDibRecord& saved, int32_t brightness,
                                  int32_t contrast, const filters::FilterContext& context)
{
    if (!sameShape(picture, saved))
        return;
    copyBack(picture, saved);
    filters::Helligkeit(picture, brightness, context);
    RetouchKontrast(picture, contrast, context);
}

void ApplyBrightnessContrast(TDibRecord& picture, const TDibRecord& saved, int32_t brightness, int32_t contrast,
                             const filters::FilterContext& context)
{
    if (!sameShape(picture, saved))
        return;
    if (DibBitCount(picture) != 24) {
        // Only the palette changes: a few hundred values.
        ApplyBrightnessContrastPlain(picture, saved, brightness, contrast, context);
        return;
    }
    // Each output byte is looked up straight from the saved byte, so copyBack and the two passes
    // become one pass.
    const std::array<uint8_t, 256> map = channelMap(brightness, contrast);
    context.report(0);
    const int32_t h = DibHeight(picture);
    const size_t bytes = size_t(DibWidth(picture)) * 3;
    const size_t stride = size_t(picture.BytesPerRow);
    filters::RowPercent percent(context.progress, h);
    for (int32_t t = 0; t < h; ++t) {
        const uint8_t* from = DibRow(saved, t);
        uint8_t* to = DibRow(picture, t);
        for (size_t i = 0; i < bytes; ++i)
            to[i] = map[from[i]];
        // The row's padding as it was.
        std::memcpy(to + bytes, from + bytes, stride - bytes);
        percent.done(t + 1);
    }
    context.report(0);
}

bool RaiseToTrueColour(TDibRecord& picture, const filters::FilterContext& context)
{
    if (!picture.Bits || DibBitCount(picture) > 8)
        return false;
    if (DibBitCount(picture) != 1) {
        filters::FilterContext depth = context;
        return filters::DepthUpTo(picture, 24, depth);
    }
    // Two colours: each pixel takes the colour of its index, whatever the
    // two are.
    const int32_t w = DibWidth(picture);
    const int32_t h = DibHeight(picture);
    raster::DibGuard raised;
    raster::newdib(raised.out(), w, h, 24, nullptr, 0);
    // A failed newdib leaves the picture intact; the old image is released only after the new one
    // is filled.
    if (!raised)
        return false;
    const raster::RGBQUAD* colours = raster::DibColors(picture);
    context.report(0);
    filters::RowPercent percent(context.progress, h);
    for (int32_t t = 0; t < h; ++t) {
        const uint8_t* from = DibRow(picture, t);
        uint8_t* to = DibRow(raised.get(), t);
        for (int32_t x = 0; x < w; ++x) {
            // Bit 7 is the leftmost pixel of a byte: x 10 reads byte 1 shifted right by 5.
            const raster::RGBQUAD& c = colours[(from[x >> 3] >> (7 - (x & 7))) & 1];
            to[3 * x] = c.rgbBlue;
            to[3 * x + 1] = c.rgbGreen;
            to[3 * x + 2] = c.rgbRed;
        }
        percent.done(t + 1);
    }
    raster::deldib(picture);
    picture = raised.release();
    context.report(0);
    return true;
}

void RestoreFromWork(TDibRecord& picture, const TDibRecord& work, const filters::FilterContext& context)
{
    if (!picture.Bits || !work.Bits || DibBitCount(picture) != DibBitCount(work) || DibBitCount(picture) != 24)
        return;
    const int32_t w = DibWidth(picture);
    const int32_t h = DibHeight(picture);
    if (DibWidth(work) != w + 4 || DibHeight(work) != h + 4)
        return;
    filters::RowPercent percent(context.progress, h);
    for (int32_t t = 0; t < h; ++t) {
        // Picture row t is work row t + 2 from byte 6, two pixels of 3 bytes in.
        std::memcpy(DibRow(picture, t), DibRow(work, t + 2) + 2 * 3, size_t(w) * 3);
        percent.done(t + 1);
    }
}

PictureSaveTarget SaveTargetFor(const QString& chosen, int filterIndex)
{
    // An index out of range falls to the first or last entry: 0 becomes BMP, 20 becomes TIF.
    const int entry = std::clamp(filterIndex, 1, kSaveEntries);
    PictureSaveTarget target{chosen, entry + 2};
    // For example "bild" with entry 6 becomes "bild.jpg", format 8.
    if (platform::ExtractFileExt(chosen).isEmpty()) {
        target.fileName += QLatin1String(kSaveExtensions[entry - 1]);
        return target;
    }
    const int typed = raster::FormatFromExtension(chosen);
    // Only an extension of the formats 3..13 overrides the entry's format; any other stays on the
    // name with the entry's format.
    if (typed >= raster::FormatBMP && typed <= raster::FormatTIF)
        target.format = typed;
    return target;
}

} // namespace retouch
