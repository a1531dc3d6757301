// Shrinking by area averaging, against a reference written straight from
// the definition in floating point: the average of the source over the
// rectangle each result pixel covers, fractions of pixels weighted.

#include "raster/codec.h"
#include "raster/rasterio.h"
#include "raster/shrink.h"
#include "tests/testutil.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace raster;

namespace {

// The result pixel (i, j) of a w x h shrink, channel c (0 blue, 1 green,
// 2 red), as the exact area average, unrounded.
double referenceChannel(const std::vector<uint8_t>& rgb, int sw, int sh, int w, int h, int i, int j, int c)
{
    const double x0 = double(i) * sw / w, x1 = double(i + 1) * sw / w;
    const double y0 = double(j) * sh / h, y1 = double(j + 1) * sh / h;
    double sum = 0;
    for (int y = int(std::floor(y0)); y < int(std::ceil(y1)); ++y) {
        const double wy = std::min<double>(y + 1, y1) - std::max<double>(y, y0);
        for (int x = int(std::floor(x0)); x < int(std::ceil(x1)); ++x) {
            const double wx = std::min<double>(x + 1, x1) - std::max<double>(x, x0);
            sum += wx * wy * rgb[(size_t(y) * sw + x) * 3 + size_t(2 - c)];
        }
    }
    return sum / ((x1 - x0) * (y1 - y0));
}

// The largest difference between the result and the rounded reference.
int worstDifference(const TDibRecord& source, const TDibRecord& result)
{
    const int sw = DibWidth(source), sh = DibHeight(source), w = DibWidth(result), h = DibHeight(result);
    const std::vector<uint8_t> rgb = testutil::rgbPixels(source);
    int worst = 0;
    for (int j = 0; j < h; ++j) {
        const uint8_t* row = DibRow(result, j);
        for (int i = 0; i < w; ++i) {
            for (int c = 0; c < 3; ++c) {
                const long expected = std::lround(referenceChannel(rgb, sw, sh, w, h, i, j, c));
                worst = std::max(worst, int(std::abs(expected - long(row[3 * i + c]))));
            }
        }
    }
    return worst;
}

// Random pixels: the hardest case for an average, every neighbour differs.
TDibRecord noise(int width, int height, uint32_t seed)
{
    return testutil::patternImage(width, height, 24, seed);
}

} // namespace

TEST(ShrinkToArea, MatchesTheAreaAverageForWholeAndFractionalRatios)
{
    struct Case {
        int sw, sh, w, h;
    } cases[] = {
        {8, 6, 4, 3},     // whole ratio 2
        {9, 9, 3, 3},     // whole ratio 3
        {10, 7, 3, 2},    // fractional both ways
        {7, 11, 6, 10},   // barely smaller: most pixels cut in two
        {13, 5, 13, 2},   // only the height shrinks
        {5, 13, 2, 13},   // only the width shrinks
        {17, 19, 1, 1},   // everything into one pixel
        {101, 67, 37, 23},
        {64, 48, 64, 48}, // same size: the picture itself
        {1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " to " << c.w << "x" << c.h);
        DibGuard source(noise(c.sw, c.sh, uint32_t(c.sw * 31 + c.w)));
        DibGuard result;
        ASSERT_EQ(shrinkToArea(source.get(), c.w, c.h, result), ImageError::None);
        ASSERT_EQ(DibBitCount(result.get()), 24);
        ASSERT_EQ(DibWidth(result.get()), c.w);
        ASSERT_EQ(DibHeight(result.get()), c.h);
        EXPECT_LE(worstDifference(source.get(), result.get()), 1);
        if (c.w == c.sw && c.h == c.sh) {
            EXPECT_TRUE(testutil::identical(source.get(), result.get()));
        }
    }
}

TEST(ShrinkToArea, KnownAverages)
{
    // 3 pixels into 2: the middle one counts half for each.
    //   (0 + 0.5 * 90) / 1.5 = 30, (0.5 * 90 + 255) / 1.5 = 200
    // and 2 x 2 into 1 x 1: the plain mean, 0.5 rounded up.
    DibGuard row(testutil::solidImage(3, 1, 0));
    setpixel(row.get(), 1, 0, 0x5A5A5A);
    setpixel(row.get(), 2, 0, 0xFFFFFF);
    DibGuard result;
    ASSERT_EQ(shrinkToArea(row.get(), 2, 1, result), ImageError::None);
    EXPECT_EQ(getpixel(result.get(), 0, 0), 0x1E1E1Eu);
    EXPECT_EQ(getpixel(result.get(), 1, 0), 0xC8C8C8u);

    DibGuard square(testutil::solidImage(2, 2, 0));
    setpixel(square.get(), 0, 0, 0x000001);
    ASSERT_EQ(shrinkToArea(square.get(), 1, 1, result), ImageError::None);
    EXPECT_EQ(getpixel(result.get(), 0, 0), 0u); // 0.25 rounds down
    setpixel(square.get(), 1, 1, 0x000001);
    ASSERT_EQ(shrinkToArea(square.get(), 1, 1, result), ImageError::None);
    EXPECT_EQ(getpixel(result.get(), 0, 0), 1u); // 0.5 rounds up
}

TEST(ShrinkToArea, PalettePicturesAreAveragedInTheirColours)
{
    for (const int bits : {1, 4, 8}) {
        SCOPED_TRACE(bits);
        DibGuard palette(testutil::patternImage(29, 17, bits, uint32_t(bits + 3)));
        DibGuard colour;
        ASSERT_EQ(convertTo24(palette.get(), colour), ImageError::None);
        DibGuard fromPalette, fromColour;
        ASSERT_EQ(shrinkToArea(palette.get(), 11, 7, fromPalette), ImageError::None);
        ASSERT_EQ(shrinkToArea(colour.get(), 11, 7, fromColour), ImageError::None);
        EXPECT_TRUE(testutil::identical(fromPalette.get(), fromColour.get()));
        EXPECT_LE(worstDifference(colour.get(), fromPalette.get()), 1);
    }
}

TEST(ShrinkToArea, ABigPictureSharedAmongThreadsGivesTheAverageToo)
{
    // Above the size at which rows are shared among threads; the rows on
    // the borders between their parts count in both.
    DibGuard source(noise(1700, 1200, 9));
    DibGuard result;
    ASSERT_EQ(shrinkToArea(source.get(), 301, 157, result), ImageError::None);
    EXPECT_LE(worstDifference(source.get(), result.get()), 1);
    // A ratio barely below 1 makes nearly every source row a border row.
    DibGuard near(noise(1500, 1400, 10));
    ASSERT_EQ(shrinkToArea(near.get(), 1499, 1399, result), ImageError::None);
    EXPECT_LE(worstDifference(near.get(), result.get()), 1);
}

TEST(ShrinkToArea, RefusesWhatItDoesNotMake)
{
    DibGuard source(noise(10, 8, 1));
    DibGuard result(noise(2, 2, 2));
    EXPECT_EQ(shrinkToArea(source.get(), 11, 8, result), ImageError::Unsupported);
    EXPECT_FALSE(result);
    EXPECT_EQ(shrinkToArea(source.get(), 10, 9, result), ImageError::Unsupported);
    EXPECT_EQ(shrinkToArea(source.get(), 0, 4, result), ImageError::Unsupported);
    EXPECT_EQ(shrinkToArea(source.get(), 4, -1, result), ImageError::Unsupported);
    EXPECT_EQ(shrinkToArea(TDibRecord{}, 1, 1, result), ImageError::Damaged);
    EXPECT_FALSE(result);
}
