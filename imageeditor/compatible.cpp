/*
 * Converts a picture to the bit count and colour table of a reference picture. CompatibleCopy
 * allocates a new picture from like's header and table, then fills it pixel by pixel. For a 24-bit
 * target, palette pixels expand to their RGB; otherwise every pixel goes through one NearestEntry
 * lookup over the target's colours. MakeCompatibleDib puts the result in place of the source only
 * after the copy succeeded.
 */
#include "imageeditor/compatible.h"

#include "filters/depth.h"
#include "raster/rasterio.h"

#include <span>

namespace imageeditor {

using raster::DibBitCount;
using raster::DibHeight;
using raster::DibWidth;

raster::TDibRecord CompatibleCopy(const raster::TDibRecord& like, const raster::TDibRecord& image)
{
    if (!like.Bits || !image.Bits)
        return {};
    const int32_t toBits = DibBitCount(like), fromBits = DibBitCount(image);
    if (toBits == 24 && fromBits == 24)
        return raster::MakeDIBCopy(image);
    const int32_t colours = raster::DibColorCount(like);
    raster::TDibRecord out;
    raster::newdib(&out, DibWidth(image), DibHeight(image), toBits, like.Info, colours > 256 ? 0 : colours);
    if (!out.Bits)
        return out;
    const int32_t width = DibWidth(image), height = DibHeight(image);
    const auto& from = image.LogPal.palPalEntry;
    if (toBits == 24) {
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                // Palette pixels find their entry by the low byte and are packed as 0x00BBGGRR:
                // entry (10, 20, 30) becomes 0x1E140A.
                const auto& e = from[raster::getpixel(image, x, y) & 0xFF];
                raster::setpixel(out, x, y, uint32_t(e.peRed) | uint32_t(e.peGreen) << 8 | uint32_t(e.peBlue) << 16);
            }
        return out;
    }
    // Built once over the new picture's own table and reused for every pixel.
    filters::NearestEntry nearest(std::span<const platform::PALETTEENTRY>(out.LogPal.palPalEntry, size_t(colours)));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t v = raster::getpixel(image, x, y);
            int r, g, b;
            if (fromBits == 24) {
                r = int(v & 0xFF), g = int((v >> 8) & 0xFF), b = int((v >> 16) & 0xFF);
            } else {
                const auto& e = from[v & 0xFF];
                r = e.peRed, g = e.peGreen, b = e.peBlue;
            }
            raster::setpixel(out, x, y, nearest(r, g, b));
        }
    return out;
}

bool MakeCompatibleDib(const raster::TDibRecord& like, raster::TDibRecord& image)
{
    raster::TDibRecord copy = CompatibleCopy(like, image);
    if (!copy.Bits)
        return false;
    // The old picture is released only after the copy exists, so a failure leaves image as it was.
    raster::deldib(image);
    image = copy;
    return true;
}

} // namespace imageeditor
