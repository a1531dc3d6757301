/*
 * Turns the texts of the brush boxes into their enum values and builds a pen tip from the brush
 * options. MakeBrushTip clamps the options, draws the shape into a temporary 1-bit image and reads
 * it back into the tip's byte mask. For 24-bit pictures it also fills the soft map, which grows
 * from the middle outwards. matches repeats the same clamping and soft rule, so a kept tip can be
 * compared with the options of the next stroke without building it again.
 */
#include "imageeditor/brush.h"

#include "raster/dibguard.h"
#include "raster/rasterio.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace imageeditor {

BrushForm brushFormFromText(const QString& text)
{
    // The names are in the enum's order, so the index of the matching name is also the enum value.
    static const char* const names[] = {"Quadrat", "Kreis", "Quer1", "Quer2", "Horizontal", "Vertikal"};
    for (int k = 0; k < 6; ++k) {
        if (text == QLatin1String(names[k]))
            return BrushForm(k);
    }
    return BrushForm::Kreis;
}

RetouchMode retouchModeFromText(const QString& text)
{
    static const char* const names[] = {"Aufhellen", "Abdunkeln", "Mixen", "Verschmieren"};
    for (int k = 0; k < 4; ++k) {
        if (text == QLatin1String(names[k]))
            return RetouchMode(k);
    }
    return RetouchMode::Aufhellen;
}

// Ties go to the even neighbour: 2.5 gives floor 2, rest 0.5, and 2 is even, so 2. For -0.5, floor
// is -1, which is odd, so the result is 0.
int32_t roundHalfEven(double value)
{
    const double down = std::floor(value);
    const double rest = value - down;
    double result = down;
    if (rest > 0.5 || (rest == 0.5 && std::fmod(down, 2.0) != 0.0))
        result = down + 1.0;
    return int32_t(result);
}

BrushOptions clampedOptions(const BrushOptions& options)
{
    BrushOptions o = options;
    o.Size = std::clamp(o.Size, 1, 200);
    o.Hardness = std::clamp(o.Hardness, 0, 100);
    o.Density = std::clamp(o.Density, 1, 100);
    o.Transparency = std::clamp(o.Transparency, 0, 100);
    o.Tolerance = std::clamp(o.Tolerance, 0, 200);
    return o;
}

bool BrushTip::matches(const BrushOptions& options, int32_t bitCount) const
{
    // The options are clamped the same way as in MakeBrushTip, so out-of-range values still match
    // the tip they produced.
    const BrushOptions o = clampedOptions(options);
    const bool soft = bitCount == 24 && o.Size > 3;
    // Hardness only shapes the soft map, so a hard tip matches whatever the hardness is.
    return valid() && Size == o.Size && Form == o.Form && Soft == soft && (!soft || Hardness == o.Hardness);
}

BrushTip MakeBrushTip(const BrushOptions& options, int32_t bitCount)
{
    const BrushOptions o = clampedOptions(options);
    const int32_t s = o.Size;
    BrushTip tip;
    tip.Hi = s / 2;
    tip.Lo = -(s / 2);
    // Even sizes would span one offset too many. Size 4 gives -2..2, five offsets, so lo becomes
    // -1. Odd size 5 already spans -2..2.
    if (s < tip.Hi - tip.Lo + 1)
        tip.Lo += 1;
    tip.Form = o.Form;
    tip.Hardness = o.Hardness;

    // The shape is drawn with value 0 into a 1-bit image of ones.
    raster::DibGuard mask;
    raster::newdib(mask.out(), s, s, 1, nullptr, 0);
    if (!mask)
        return BrushTip{};
    // Every bit starts at 1, and the shape is drawn with 0, so only the drawn pixels read as
    // covered below.
    std::memset(mask->Bits, 0xFF, raster::DibSizeImage(mask.get()));
    const raster::TDibRecord& m = mask.get();
    switch (o.Form) {
    case BrushForm::Quadrat:
        raster::recht_filled(m, 0, 0, s, s, 0);
        break;
    case BrushForm::Kreis:
        raster::FilledEllipse(m, 0, 0, s - 1, s - 1, 0);
        break;
    case BrushForm::Quer1:
        raster::line(m, 0, 0, s, s, 0);
        raster::line(m, 0, 1, s, s + 1, 0);
        break;
    case BrushForm::Quer2:
        raster::line(m, 0, s, s, 0, 0);
        raster::line(m, 1, s, s + 1, 0, 0);
        break;
    case BrushForm::Horizontal:
        raster::recht_filled(m, 0, s / 3, s, 2 * s / 3, 0);
        break;
    case BrushForm::Vertikal:
        raster::recht_filled(m, s / 3, 0, 2 * s / 3, s, 0);
        break;
    }
    tip.Mask.resize(size_t(s) * size_t(s));
    for (int32_t y = 0; y < s; ++y) {
        for (int32_t x = 0; x < s; ++x)
            tip.Mask[size_t(y * s + x)] = raster::getpixel(m, x, y) == 0 ? 1 : 0;
    }

    tip.Soft = bitCount == 24 && s > 3;
    if (tip.Soft) {
        tip.SoftMap.resize(size_t(s) * size_t(s));
        const int32_t hi = tip.Hi;
        for (int32_t j = tip.Lo; j <= tip.Hi; ++j) {
            for (int32_t i = tip.Lo; i <= tip.Hi; ++i) {
                int32_t share = 0;
                // Guards the division; size 1 has hi 0 and gets share 0.
                if (hi != 0) {
                    // The circle uses the rounded distance from the middle, and the other shapes
                    // use the sum of both offsets over 2*hi. Size 7 (hi 3) at the corner (3,3):
                    // sqrt(18)=4.24 rounds to 4, 400/3=133, clamped to 100. The sum rule gives
                    // 6*100/6=100.
                    if (o.Form == BrushForm::Kreis)
                        share = roundHalfEven(std::sqrt(double(i * i + j * j))) * 100 / hi;
                    else
                        share = (std::abs(i) + std::abs(j)) * 100 / (2 * hi);
                }
                share = std::min(share, 100);
                // The rim share is scaled by softness. Hardness 50 turns 100 into 50, and hardness
                // 100 makes the whole map 0.
                tip.SoftMap[size_t((j - tip.Lo) * s + (i - tip.Lo))] = uint8_t(share * (100 - o.Hardness) / 100);
            }
        }
    }
    tip.Size = s;
    return tip;
}

} // namespace imageeditor
