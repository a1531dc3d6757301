// The flood fill against a plain per-pixel reference written from the rules
// in raster/filldib.h (a queue of pixels, getpixel and setpixel, no spans),
// and hand-computed pictures for the rules themselves.

#include "raster/dibguard.h"
#include "raster/filldib.h"
#include "raster/rasterio.h"
#include "tests/testutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <numbers>
#include <string>
#include <vector>

using namespace raster;

namespace {

// Checks filldib against referenceFill, a flood fill that queues each 4-neighbour once, tests it
// by its largest channel difference from the start colour and by the optional mask, and paints
// only after the whole region is found. The reference paints a solid colour, a tiled pattern, or
// one of four gradient styles: referenceLevel gives each pixel a level over the region's bounding
// box, and referenceLevelValue turns that level into a colour. patchPicture and randomBits build
// pictures and masks from a seed, so every case repeats the same way. The other tests pin the
// rules to hand-computed numbers: gradient levels, tolerance, pixels already at the fill value,
// inputs that fill nothing, and borders.
struct Colour {
    int r, g, b;
};

// At 8 bits or fewer the value is a palette index and its entry's colour is read, so two indices
// with one entry colour compare equal. Deeper values hold red in the low byte, green in the next
// and blue in the third.
Colour colourOf(const TDibRecord& dib, uint32_t value)
{
    if (DibBitCount(dib) <= 8) {
        const RGBQUAD q = DibColors(dib)[value];
        return {q.rgbRed, q.rgbGreen, q.rgbBlue};
    }
    return {int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF)};
}

// The colour, region and style arguments of one filldib call. colour2 and direction matter only to
// the gradient styles 2 to 5. With limit set, the mask decides which pixels may join.
struct Fill {
    uint32_t colour1 = 0, colour2 = 0;
    int tolerance = 0;
    bool limit = false;
    int style = 0, direction = 0;
};

// The level of (x, y) in the box left..right, top..bottom.
int referenceLevel(int style, int direction, int left, int top, int right, int bottom, int x, int y)
{
    // Unit steps of the eight directions, in the cases' own lettering: 0 NW-SO, 1 N-S, 2 NO-SW, 3
    // O-W, 4 SO-NW, 5 S-N, 6 SW-NO and 7 W-O.
    static const int hx[8] = {1, 0, -1, -1, -1, 0, 1, 1};
    static const int hy[8] = {1, 1, 1, 0, -1, -1, -1, 0};
    const int64_t sx = hx[direction], sy = hy[direction];
    const int64_t w = right - left, h = bottom - top;
    // Doubled offsets keep the arithmetic integral. With step 1 the origin is the box's low edge
    // (dx = 2(x - left)), with step -1 the high edge (dx = 2(x - right), never positive), and with
    // step 0 the centre. Example: x = 100 in a 256-wide O-W box gives dx = 200 - 510 = -310.
    const int64_t dx = 2 * int64_t(x) - (2 * int64_t(left) + w * (1 - sx));
    const int64_t dy = 2 * int64_t(y) - (2 * int64_t(top) + h * (1 - sy));
    // ex and ey are the doubled distances from the origin to the far side: 2w from an edge, w from
    // the centre. A box one pixel wide or high makes them 0, and every style checks for that
    // before dividing.
    const int64_t ex = w * (1 + std::abs(sx)), ey = h * (1 + std::abs(sy));
    // Gives n/d rounded half up, for the non-negative n each use passes. Example: round(255 * 4,
    // 8) is 127.5 and rounds to 128.
    const auto round = [](int64_t n, int64_t d) { return (2 * n + d) / (2 * d); };
    switch (style) {
    // Linear: the fraction a/ex along x or b/ey along y, and for diagonals the mean of both.
    // Example: NW-SO at (10, 0) of an 11 x 21 box has a = ex = 20 and b = 0, so round(255 * 800,
    // 1600) = 128.
    case 2: {
        const bool useA = sx != 0 && ex > 0, useB = sy != 0 && ey > 0;
        const int64_t a = dx * sx, b = dy * sy;
        if (useA && useB)
            return int(round(255 * (a * ey + b * ex), 2 * ex * ey));
        if (useA)
            return int(round(255 * a, ex));
        if (useB)
            return int(round(255 * b, ey));
        return 0;
    }
    // Rectangular: the larger of the two axis fractions, so equal levels form nested boxes around
    // the origin. Example: W-O in a 5 x 5 box gives ky = round(255 * 4, 4) = 255 at (0, 0) and kx
    // = round(255 * 4, 8) = 128 at (2, 2).
    case 3: {
        const int64_t kx = ex > 0 ? round(255 * std::abs(dx), ex) : 0;
        const int64_t ky = ey > 0 ? round(255 * std::abs(dy), ey) : 0;
        return int(std::max(kx, ky));
    }
    // Circles: the distance from the origin over the corner distance sqrt(ex^2 + ey^2), scaled to
    // 255 and rounded half up in integers. The loop finds the largest k with k - 1/2 <= 255 *
    // sqrt((dx^2 + dy^2) / d), and anything at or past the corner gives 255. Example: NW-SO at
    // (10, 0) of 11 x 11 is 255 / sqrt(2) = 180.3, giving 180.
    case 4: {
        const int64_t d = ex * ex + ey * ey;
        if (d == 0)
            return 0;
        for (int64_t k = 255; k >= 1; --k)
            if ((2 * k - 1) * (2 * k - 1) * d <= 4 * 255 * 255 * (dx * dx + dy * dy))
                return int(k);
        return 0;
    }
    // Rays: the angle of the pixel seen from the origin, with rx along the direction and ry across
    // it. Diagonals sweep a quarter turn from a corner; the others sweep a half turn from the
    // centre of an edge. Example: N-S at the east end of the top row gives atan2(-10, 0) = -pi/2,
    // so t = 0. The origin itself gives atan2(0, 0) = 0 and level 128. lround rounds halves away
    // from zero.
    default: {
        const int64_t rx = dx * sx + dy * sy, ry = dy * sx - dx * sy;
        const double span = (sx != 0 && sy != 0) ? std::numbers::pi / 2 : std::numbers::pi;
        const double t = std::atan2(double(ry), double(rx)) / span + 0.5;
        return int(std::clamp<long>(std::lround(255.0 * t), 0, 255));
    }
    }
}

// Blends colour1 towards colour2 with weight k / 255, rounding each channel, so black to white
// gives grey k exactly: (255k + 127) / 255 = k. Palette pictures take the entry nearest to the
// blend by squared RGB distance. On a tie the lowest index wins, since only a strictly smaller
// distance replaces the best.
uint32_t referenceLevelValue(const TDibRecord& dib, const Fill& f, int k)
{
    const Colour a = colourOf(dib, f.colour1), b = colourOf(dib, f.colour2);
    const int r = (a.r * (255 - k) + b.r * k + 127) / 255;
    const int g = (a.g * (255 - k) + b.g * k + 127) / 255;
    const int bl = (a.b * (255 - k) + b.b * k + 127) / 255;
    if (DibBitCount(dib) == 24)
        return uint32_t(r + 256 * g + 65536 * bl);
    // The two ends return the given indices rather than a search result, because the search would
    // pick the lowest index of a shared colour instead.
    if (k == 0)
        return f.colour1;
    if (k == 255)
        return f.colour2;
    uint32_t best = 0;
    long bestD = -1;
    for (uint32_t i = 0; i < uint32_t(DibColorCount(dib)); ++i) {
        const Colour c = colourOf(dib, i);
        const long d = long(c.r - r) * (c.r - r) + long(c.g - g) * (c.g - g) + long(c.b - bl) * (c.b - bl);
        if (bestD < 0 || d < bestD) {
            bestD = d;
            best = i;
        }
    }
    return best;
}

// The plain flood fill: a queue of pixels, each tested once when first seen.
int32_t referenceFill(const TDibRecord& dib, int x0, int y0, const Fill& f, const TDibRecord& mask,
                      const TDibRecord& fillMap, const TDibRecord& pattern)
{
    const int w = DibWidth(dib), h = DibHeight(dib);
    // A start outside the picture fills nothing and returns 0 before any pixel is read.
    if (x0 < 0 || y0 < 0 || x0 >= w || y0 >= h)
        return 0;
    const Colour start = colourOf(dib, getpixel(dib, x0, y0));
    // The start pixel goes through this test too, so with limit set and the mask at 0 there, the
    // region is empty and the count is 0.
    const auto matches = [&](int x, int y) {
        const Colour c = colourOf(dib, getpixel(dib, x, y));
        const int d = std::max({std::abs(c.r - start.r), std::abs(c.g - start.g), std::abs(c.b - start.b)});
        return d <= f.tolerance && (!f.limit || getpixel(mask, x, y) == 1);
    };
    // seen marks every pixel ever queued, so each pixel is tested at most once. in marks the
    // region, which the paint pass reads.
    std::vector<char> seen(size_t(w) * h, 0), in(size_t(w) * h, 0);
    std::deque<std::pair<int, int>> queue{{x0, y0}};
    seen[size_t(y0) * w + x0] = 1;
    int left = x0, right = x0, top = y0, bottom = y0, count = 0;
    while (!queue.empty()) {
        const auto [x, y] = queue.front();
        queue.pop_front();
        if (!matches(x, y))
            continue;
        in[size_t(y) * w + x] = 1;
        ++count;
        // This bounding box is the box the gradient levels are measured in. It starts at the start
        // pixel, which belongs to any region that is not empty.
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
        // Only the four side neighbours are queued, so pixels that touch only at a corner do not
        // join.
        const int nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
        for (int i = 0; i < 4; ++i) {
            if (nx[i] < 0 || ny[i] < 0 || nx[i] >= w || ny[i] >= h || seen[size_t(ny[i]) * w + nx[i]])
                continue;
            seen[size_t(ny[i]) * w + nx[i]] = 1;
            queue.push_back({nx[i], ny[i]});
        }
    }
    // Paint after finding, so the picture's old colours decide the region.
    // Each level's value is looked up once.
    std::vector<int64_t> levelValue(256, -1);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (!in[size_t(y) * w + x])
                continue;
            // Style 0 is solid colour1. Style 1 tiles the pattern from the picture's origin: pixel
            // (7, 4) reads (2, 1) of a 5 x 3 pattern. Any higher style is a gradient.
            uint32_t v = f.colour1;
            if (f.style == 1)
                v = getpixel(pattern, x % DibWidth(pattern), y % DibHeight(pattern));
            else if (f.style >= 2) {
                const int k = referenceLevel(f.style, f.direction, left, top, right, bottom, x, y);
                // The cache holds -1 for levels not yet looked up, which is why it stores int64_t
                // and not uint32_t.
                if (levelValue[size_t(k)] < 0)
                    levelValue[size_t(k)] = referenceLevelValue(dib, f, k);
                v = uint32_t(levelValue[size_t(k)]);
            }
            setpixel(dib, x, y, v);
            // Only region pixels are set in the fill map; every other map pixel keeps what it
            // held.
            setpixel(fillMap, x, y, 1);
        }
    }
    // The count is of pixels found, not of pixels whose value changed.
    return count;
}

// Pictures with regions worth filling: patches of a few close colours with
// noise between them. Palette pictures have colours 4 apart, and beyond
// 1 bit the last two entries share one colour.
TDibRecord patchPicture(int w, int h, int bits, uint32_t seed)
{
    TDibRecord dib;
    newdib(&dib, w, h, bits, nullptr, 0);
    // An xorshift generator seeded from seed by a multiply, so the same seed always gives the same
    // picture.
    uint32_t s = seed * 2654435761u + 1;
    const auto next = [&s] {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    };
    // n is the palette size, and 0 at 24 bits, where no palette is set.
    const int n = bits <= 8 ? 1 << bits : 0;
    for (int i = 0; i < n; ++i) {
        // Entry i gets level 4i, except that with more than 4 entries the last entry repeats entry
        // n - 2. Example: at 4 bits, entries 14 and 15 both get (56, 199, 28).
        const int c = (i == n - 1 && n > 4) ? (n - 2) * 4 : i * 4;
        setPaletteEntry(dib, i, uint8_t(c), uint8_t(255 - c), uint8_t(c / 2));
    }
    if (n)
        refreshPalette(dib);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Each cell of 6 x 4 pixels takes one of five base values, chosen by a hash of its
            // position and the seed.
            const uint32_t cell = (uint32_t(x / 6) * 7919u + uint32_t(y / 4) * 104729u + seed) % 5;
            const bool noise = next() % 9 == 0;
            uint32_t v;
            if (bits == 24) {
                // At 24 bits red is 40 + 30 * cell plus jitter below 8, or plus noise up to 59.
                // Green is half the red and blue is 200 minus half, so all three stay within
                // 0..255.
                const uint32_t base = 40 + cell * 30 + (noise ? next() % 60 : next() % 8);
                v = base | ((base / 2) << 8) | ((200 - base / 2) << 16);
            } else {
                // Palette pixels use the cell number as the index, clamped to n - 1 (1 at 1 bit);
                // noise picks any index. Beyond 4 entries, a third of the other pixels switch to
                // one of the last two entries, which share a colour. A tolerance-0 fill must then
                // cross between different indices.
                v = noise ? next() % uint32_t(n) : std::min<uint32_t>(cell, uint32_t(n) - 1);
                if (!noise && n > 4 && next() % 3 == 0)
                    v = uint32_t(n) - 1 - v % 2; // the entries of one colour
            }
            setpixel(dib, x, y, v);
        }
    }
    return dib;
}

TDibRecord randomBits(int w, int h, int bits, uint32_t seed, int onePercent)
{
    TDibRecord dib;
    newdib(&dib, w, h, bits, nullptr, 0);
    // A linear congruential step per pixel, of which only bits 16 and up are used.
    uint32_t s = seed * 747796405u + 7;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            s = s * 1103515245u + 12345u;
            // Blocks, so a mask has areas as well as holes.
            const bool one = ((x / 3 + y / 2 * 5 + seed) % 100) < uint32_t(onePercent) || (s >> 16) % 17 == 0;
            setpixel(dib, x, y, one ? 1 : 0);
        }
    return dib;
}

} // namespace

// Every depth and three sizes, a one-pixel column among them, run 80 fills from three start points
// each. Each fill compares the count, the painted picture and the fill map with referenceFill run
// on an identical copy.
TEST(FillDib, MatchesThePlainFloodFillAtEveryDepthStyleAndDirection)
{
    struct Size {
        int w, h;
    };
    const Size sizes[] = {{37, 23}, {1, 9}, {64, 40}};
    for (const int bits : {1, 4, 8, 24}) {
        for (const Size size : sizes) {
            const uint32_t seed = uint32_t(bits * 31 + size.w);
            DibGuard picture(patchPicture(size.w, size.h, bits, seed));
            DibGuard mask(randomBits(size.w, size.h, 1, seed, 70));
            DibGuard smallMask(randomBits(size.w - size.w / 3, size.h - size.h / 4, 1, seed + 1, 80));
            DibGuard pattern(testutil::patternImage(5, 3, bits, seed));
            std::vector<Fill> fills;
            // c2 is the last palette index or white; at 1 bit it equals c1.
            const uint32_t top = bits == 24 ? 0xFFFFFFu : uint32_t(DibColorCount(picture.get()) - 1);
            const uint32_t c1 = bits == 24 ? 0x2080F0u : 1u, c2 = bits == 24 ? 0x10FF05u : top;
            // The region's rules with the plain styles, the gradients' rules on
            // the regions of one tolerance.
            for (const int tolerance : {0, 9, 70, 300})
                for (const bool limit : {false, true})
                    for (int style = 0; style <= 1; ++style)
                        fills.push_back({c1, c2, tolerance, limit, style, 0});
            for (const bool limit : {false, true})
                for (int style = 2; style <= 5; ++style)
                    for (int direction = 0; direction < 8; ++direction)
                        fills.push_back({c1, c2, 40, limit, style, direction});
            // caseNo sends every third case to the smaller mask and moves the start points from
            // case to case.
            int caseNo = 0;
            for (const Fill& f : fills) {
                ++caseNo;
                const TDibRecord& m = caseNo % 3 == 0 ? smallMask.get() : mask.get();
                for (int p = 0; p < 3; ++p) {
                    const int x = (p * 13 + caseNo * 7) % size.w;
                    const int y = (p * 5 + caseNo * 3) % size.h;
                    // Both fills start from copies of one picture and of one fill map that already
                    // has bits set. This shows that neither fill clears map pixels outside the
                    // region.
                    DibGuard ours(MakeDIBCopy(picture.get())), theirs(MakeDIBCopy(picture.get()));
                    DibGuard ourMap(randomBits(size.w, size.h, 1, seed + 9, 10));
                    DibGuard theirMap(MakeDIBCopy(ourMap.get()));
                    const int32_t n = filldib(ours.get(), x, y, f.colour1, f.colour2, f.tolerance, m, f.limit,
                                              ourMap.get(), f.style, f.direction, pattern.get());
                    Fill rf = f;
                    // No channel differs by more than 255, so a tolerance of 300 and one of 255
                    // match the same pixels.
                    rf.tolerance = std::min(f.tolerance, 255);
                    const int32_t expected = referenceFill(theirs.get(), x, y, rf, m, theirMap.get(), pattern.get());
                    const std::string what = "bits " + std::to_string(bits) + " size " + std::to_string(size.w) +
                                             "x" + std::to_string(size.h) + " tol " + std::to_string(f.tolerance) +
                                             " limit " + std::to_string(f.limit) + " style " +
                                             std::to_string(f.style) + " dir " + std::to_string(f.direction) +
                                             " at " + std::to_string(x) + "," + std::to_string(y);
                    ASSERT_EQ(n, expected) << what;
                    ASSERT_TRUE(testutil::identical(ours.get(), theirs.get())) << what;
                    ASSERT_TRUE(testutil::identical(ourMap.get(), theirMap.get())) << what;
                }
            }
        }
    }
}

// Hand-computed levels: a grey ramp from black (colour 1) to white
// (colour 2) shows each pixel's level as its red value.
TEST(FillDib, GradientLevelsFollowTheirDefinitions)
{
    struct Case {
        const char* name;
        int w, h, style, direction;
        int x, y, level;
    };
    const Case cases[] = {
        {"linear W-O, left end", 256, 1, 2, 7, 0, 0, 0},
        {"linear W-O, one step a column", 256, 1, 2, 7, 100, 0, 100},
        {"linear O-W runs back", 256, 1, 2, 3, 100, 0, 155},
        {"linear N-S", 3, 256, 2, 1, 2, 17, 17},
        {"linear S-N", 3, 256, 2, 5, 0, 255, 0},
        {"linear NW-SO, far corner", 11, 21, 2, 0, 10, 20, 255},
        {"linear NW-SO, the mean of both", 11, 21, 2, 0, 10, 0, 128},
        {"linear SW-NO, start corner", 11, 21, 2, 6, 0, 20, 0},
        {"rectangular W-O, origin", 5, 5, 3, 7, 0, 2, 0},
        {"rectangular W-O, far side", 5, 5, 3, 7, 4, 2, 255},
        {"rectangular W-O, corner of the origin's side", 5, 5, 3, 7, 0, 0, 255},
        {"rectangular W-O, halfway rounds up", 5, 5, 3, 7, 2, 2, 128},
        {"circles NW-SO, origin", 11, 11, 4, 0, 0, 0, 0},
        {"circles NW-SO, far corner", 11, 11, 4, 0, 10, 10, 255},
        {"circles NW-SO, other corner", 11, 11, 4, 0, 10, 0, 180},
        {"circles N-S, bottom corner", 11, 6, 4, 1, 0, 5, 255},
        {"rays N-S, east", 11, 6, 5, 1, 10, 0, 0},
        {"rays N-S, west", 11, 6, 5, 1, 0, 0, 255},
        {"rays N-S, straight down", 11, 6, 5, 1, 5, 5, 128},
        {"rays N-S, origin", 11, 6, 5, 1, 5, 0, 128},
        {"rays NW-SO, along the top", 9, 9, 5, 0, 8, 0, 0},
        {"rays NW-SO, along the left", 9, 9, 5, 0, 0, 8, 255},
        {"rays NW-SO, diagonal", 9, 9, 5, 0, 4, 4, 128},
    };
    for (const Case& c : cases) {
        // A solid picture filled from (0, 0) at tolerance 0 is one region covering the whole
        // picture. The box is then the picture itself, and every pixel shows its own level.
        DibGuard dib(testutil::solidImage(c.w, c.h, 0x336699));
        const TDibRecord none{};
        ASSERT_EQ(filldib(dib.get(), 0, 0, 0x000000, 0xFFFFFF, 0, none, 0, none, c.style, c.direction, none),
                  c.w * c.h)
            << c.name;
        const uint32_t v = getpixel(dib.get(), c.x, c.y);
        EXPECT_EQ(int(v & 0xFF), c.level) << c.name;
        // The black-to-white blend gives grey k exactly, so all three channels must equal the
        // level.
        EXPECT_EQ(v, uint32_t(c.level) * 0x010101u) << c.name;
    }
}

TEST(FillDib, ToleranceIsTheLargestChannelDifferenceFromTheStartColour)
{
    const TDibRecord none{};
    // A row: start (100, 100, 100), then red 130, green 131, and a pixel
    // beyond the one that does not match.
    DibGuard row(testutil::solidImage(4, 1, platform::RGB(100, 100, 100)));
    // Red 130 and blue 70 are both 30 from 100, within tolerance 30. Green 131 is 31 away, so the
    // fill stops before x = 2 and never reaches the matching pixel at x = 3.
    setpixel(row.get(), 1, 0, platform::RGB(130, 100, 70));
    setpixel(row.get(), 2, 0, platform::RGB(100, 131, 100));
    EXPECT_EQ(filldib(row.get(), 0, 0, 0xFF, 0, 30, none, 0, none, 0, 0, none), 2);
    EXPECT_EQ(testutil::pixelValues(row.get()),
              (std::vector<uint32_t>{0xFF, 0xFF, platform::RGB(100, 131, 100), platform::RGB(100, 100, 100)}));

    // Palette pictures compare the entries' colours: two indices of one
    // colour match at tolerance 0, a neighbouring colour only within reach.
    DibGuard pal;
    newdib(pal.out(), 4, 1, 8, nullptr, 0);
    setPaletteEntry(pal.get(), 7, 10, 20, 30);
    setPaletteEntry(pal.get(), 8, 10, 20, 30);
    setPaletteEntry(pal.get(), 9, 10, 25, 30);
    refreshPalette(pal.get());
    for (int x = 0; x < 4; ++x)
        setpixel(pal.get(), x, 0, std::vector<uint32_t>{7, 8, 9, 7}[size_t(x)]);
    DibGuard copy(MakeDIBCopy(pal.get()));
    // Indices 7 and 8 share a colour and join at tolerance 0. Index 9 is 5 off in green and blocks
    // the way, so only tolerance 5 reaches the last pixel.
    EXPECT_EQ(filldib(pal.get(), 0, 0, 200, 0, 0, none, 0, none, 0, 0, none), 2);
    EXPECT_EQ(testutil::pixelValues(pal.get()), (std::vector<uint32_t>{200, 200, 9, 7}));
    EXPECT_EQ(filldib(copy.get(), 0, 0, 200, 0, 5, none, 0, none, 0, 0, none), 4);
    EXPECT_EQ(testutil::pixelValues(copy.get()), (std::vector<uint32_t>{200, 200, 200, 200}));
}

// The magic wand fills a copy with 0 (or the last index when the clicked
// pixel is 0) and selects what changed. Pixels already at the fill value
// belong to the region and lead on to the pixels beyond them; they are not
// changed, so the wand does not select them.
TEST(FillDib, PixelsAlreadyAtTheFillValueJoinTheRegionAndLeadOn)
{
    DibGuard image;
    newdib(image.out(), 5, 1, 4, nullptr, 0);
    setPaletteEntry(image.get(), 0, 50, 50, 50);
    setPaletteEntry(image.get(), 1, 54, 50, 50);
    setPaletteEntry(image.get(), 2, 200, 50, 50);
    refreshPalette(image.get());
    const std::vector<uint32_t> pixels{1, 0, 1, 2, 1};
    for (int x = 0; x < 5; ++x)
        setpixel(image.get(), x, 0, pixels[size_t(x)]);
    DibGuard copy(MakeDIBCopy(image.get()));
    DibGuard selMask, fillMap;
    newdib(selMask.out(), 5, 1, 1, nullptr, 0);
    newdib(fillMap.out(), 5, 1, 1, nullptr, 0);
    // The start pixel is index 1, so the fill value here is 0.
    const uint32_t fillValue = getpixel(copy.get(), 0, 0) != 0 ? 0 : 15;
    // As the wand calls it: the selection as mask and as pattern, no limit.
    EXPECT_EQ(filldib(copy.get(), 0, 0, fillValue, 0, 10, selMask.get(), 0, fillMap.get(), 0, 0, selMask.get()), 3);
    // Entry 1 is 4 from entry 0 in red, within tolerance 10, while entry 2 is 146 off. The region
    // is therefore the first three pixels, and the last 1 is never reached.
    EXPECT_EQ(testutil::pixelValues(copy.get()), (std::vector<uint32_t>{0, 0, 0, 2, 1}));
    EXPECT_EQ(testutil::pixelValues(fillMap.get()), (std::vector<uint32_t>{1, 1, 1, 0, 0}));
    std::vector<int> changed;
    for (int x = 0; x < 5; ++x)
        changed.push_back(getpixel(copy.get(), x, 0) != getpixel(image.get(), x, 0));
    // Pixel 1 already held 0: it is in the region and in the fill map, yet unchanged, and it
    // carries the fill on to pixel 2.
    EXPECT_EQ(changed, (std::vector<int>{1, 0, 1, 0, 0}));
    EXPECT_EQ(testutil::pixelValues(selMask.get()), (std::vector<uint32_t>{0, 0, 0, 0, 0}));
}

TEST(FillDib, FillsNothingWhereThereIsNothingToFill)
{
    const TDibRecord none{};
    DibGuard dib(testutil::patternImage(6, 4, 8, 3));
    DibGuard before(MakeDIBCopy(dib.get()));
    DibGuard map;
    newdib(map.out(), 6, 4, 1, nullptr, 0);
    DibGuard mask;
    newdib(mask.out(), 6, 4, 1, nullptr, 0);
    setpixel(mask.get(), 5, 3, 1);
    DibGuard pattern24(testutil::solidImage(2, 2, 0x123456, 24));
    struct Case {
        const char* name;
        int x, y;
        const TDibRecord* mask;
        int limit, style, direction;
        const TDibRecord* pattern;
    };
    // Tolerance 255 would otherwise take every pixel, so each 0 comes from the case's own rule.
    // The rules are a start outside, a start the mask leaves out, a missing mask or pattern, a
    // pattern of another depth, style 6, or direction 8.
    const Case cases[] = {
        {"left of the picture", -1, 0, &none, 0, 0, 0, &none},
        {"right of the picture", 6, 0, &none, 0, 0, 0, &none},
        {"above the picture", 0, -1, &none, 0, 0, 0, &none},
        {"below the picture", 0, 4, &none, 0, 0, 0, &none},
        {"start not selected", 0, 0, &mask.get(), 1, 0, 0, &none},
        {"limit with a mask without image", 5, 3, &none, 1, 0, 0, &none},
        {"pattern without image", 0, 0, &none, 0, 1, 0, &none},
        {"pattern of another depth", 0, 0, &none, 0, 1, 0, &pattern24.get()},
        {"unknown style", 0, 0, &none, 0, 6, 0, &none},
        {"gradient in an unknown direction", 0, 0, &none, 0, 2, 8, &none},
    };
    // All cases share one picture and one map, so each case must leave both untouched before the
    // next one runs.
    for (const Case& c : cases) {
        EXPECT_EQ(filldib(dib.get(), c.x, c.y, 77, 78, 255, *c.mask, c.limit, map.get(), c.style, c.direction,
                          *c.pattern),
                  0)
            << c.name;
        EXPECT_TRUE(testutil::identical(dib.get(), before.get())) << c.name;
        EXPECT_EQ(testutil::pixelValues(map.get()), std::vector<uint32_t>(24, 0)) << c.name;
    }
    // An empty picture fills nothing.
    EXPECT_EQ(filldib(none, 0, 0, 1, 1, 0, none, 0, none, 0, 0, none), 0);
}

TEST(FillDib, FillsOnePixelPicturesAndRegionsTouchingEveryBorder)
{
    const TDibRecord none{};
    for (const int bits : {1, 4, 8, 24}) {
        const uint32_t colour = bits == 24 ? 0xA0B0C0u : 1u;
        DibGuard one(testutil::solidImage(1, 1, 0, bits));
        DibGuard map;
        newdib(map.out(), 1, 1, 1, nullptr, 0);
        EXPECT_EQ(filldib(one.get(), 0, 0, colour, 0, 0, none, 0, map.get(), 0, 0, none), 1) << bits;
        EXPECT_EQ(getpixel(one.get(), 0, 0), colour) << bits;
        EXPECT_EQ(getpixel(map.get(), 0, 0), 1u) << bits;

        // A frame around an island of another colour: the whole frame from
        // any border, the island untouched.
        DibGuard framed(testutil::solidImage(9, 7, 0, bits));
        // The island covers x 3..5 and y 2..4, nine pixels, so the frame holds 63 - 9.
        recht_filled(framed.get(), 3, 2, 5, 4, bits == 24 ? 0xFFFFFFu : 1u);
        // At 1 bit the fill value 1 equals the island's value, so there the check rests on the
        // count and on the frame turning 1.
        const uint32_t fill = bits == 24 ? 0x0000FFu : (bits == 1 ? 1u : 2u);
        // Starting at the far corner (8, 6), the fill still reaches every frame pixel around the
        // island.
        EXPECT_EQ(filldib(framed.get(), 8, 6, fill, 0, 0, none, 0, none, 0, 0, none), 63 - 9) << bits;
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 9; ++x) {
                const bool island = x >= 3 && x <= 5 && y >= 2 && y <= 4;
                const uint32_t expected = island ? (bits == 24 ? 0xFFFFFFu : 1u) : fill;
                ASSERT_EQ(getpixel(framed.get(), x, y), expected) << bits << " at " << x << "," << y;
            }
    }
}

// Every pixel of a larger box against the level rules, so that many pixels
// lie close to where a level changes.
TEST(FillDib, GradientLevelsMatchTheRulesAcrossALargerBox)
{
    // Filling from the centre covers a 300 x 202 span, where many pixels lie near a level change.
    // Each style's rounding must match referenceLevel at every one of them.
    const int w = 301, h = 203;
    const TDibRecord none{};
    for (int style = 2; style <= 5; ++style) {
        for (int direction = 0; direction < 8; ++direction) {
            DibGuard dib(testutil::solidImage(w, h, 0x808080));
            ASSERT_EQ(filldib(dib.get(), w / 2, h / 2, 0x000000, 0xFFFFFF, 0, none, 0, none, style, direction, none),
                      w * h);
            int wrong = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    wrong += getpixel(dib.get(), x, y) !=
                             uint32_t(referenceLevel(style, direction, 0, 0, w - 1, h - 1, x, y)) * 0x010101u;
            EXPECT_EQ(wrong, 0) << "style " << style << " direction " << direction;
        }
    }
}
