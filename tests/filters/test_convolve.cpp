/*
 * Checks the 5 x 5 convolution filter against referenceFilter, a slow per-pixel convolution.
 * DibFilter is run with and without a caller's padded work copy, over built-in, retouch and random
 * kernels, many picture sizes and random selection masks, and must match the reference byte for
 * byte. The remaining tests pin down single behaviours with small worked pictures: uniform and
 * edge pictures under the menu filters, edge replication, truncating division and clamping, and
 * selections reading unfiltered neighbours. They also cover palette pictures that are not
 * convolved, refusals and out-of-memory, the padded copy itself, progress reports and mismatched
 * work copies. The first test draws kernels and then selections from one seeded generator, so the
 * order of those draws fixes what is tested.
 */
#include "filters/convolve.h"
#include "filters/messages.h"
#include "platform/msgbox.h"
#include "platform/palette.h"
#include "raster/rasterio.h"
#include "tests/testutil.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

using namespace raster;
using namespace filters;

namespace {

// A grey 24-bit picture from values row by row from the top.
DibGuard grey24(int w, int h, const std::vector<int>& values)
{
    // values must hold at least w * h entries; entry i goes to column i % w and row i / w, so with
    // w = 6 entry 7 lands at (1, 1), and each pixel gets the same value in all three channels.
    DibGuard dib;
    newdib(dib.out(), w, h, 24, nullptr, 0);
    for (int i = 0; i < w * h; ++i)
        setpixel(dib.get(), i % w, i / w, platform::RGB(uint8_t(values[size_t(i)]), uint8_t(values[size_t(i)]),
                                                        uint8_t(values[size_t(i)])));
    return dib;
}

// Takes the first byte of each three-byte pixel from rgbPixels; the pictures read this way are
// grey, so all three bytes agree and which byte is taken does not matter.
std::vector<int> redValues(const TDibRecord& dib)
{
    std::vector<int> out;
    const auto rgb = testutil::rgbPixels(dib);
    for (size_t i = 0; i < rgb.size(); i += 3)
        out.push_back(rgb[i]);
    return out;
}

// Every weight other than (r, c) keeps the value of a fresh TFilterRecord; the shift and division
// tests rely on those weights contributing nothing.
TFilterRecord singleTap(int r, int c, int32_t weight, int32_t divisor, int32_t bias)
{
    TFilterRecord rec;
    rec.Divisor = divisor;
    rec.Bias = bias;
    rec.set(r, c, weight);
    return rec;
}

// The plain per-pixel convolution the fast rows must agree with: pixels
// outside the picture are its nearest edge pixel, sums are exact, division
// truncates toward zero; unselected pixels keep their colour.
std::vector<uint8_t> referenceFilter(const TDibRecord& image, const TFilterRecord& rec, const Selection& selection)
{
    const int w = DibWidth(image), h = DibHeight(image);
    // Starting from the unfiltered pixels means a pixel skipped by the selection simply keeps its
    // own value.
    std::vector<uint8_t> out = testutil::rgbPixels(image);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Only mask pixels equal to 1 are filtered; with HasSelection false every pixel is.
            if (selection.HasSelection && getpixel(selection.SelMask, x, y) != 1)
                continue;
            for (int ch = 0; ch < 3; ++ch) {
                // The sum is 64-bit because 25 weights near 2^30 times 255 reach about 6.8e12, far
                // past 32 bits.
                int64_t sum = 0;
                for (int r = 0; r < 5; ++r) {
                    for (int c = 0; c < 5; ++c) {
                        // Tap (r, c) reads the pixel c - 2 columns and r - 2 rows away, so (2, 2)
                        // is the pixel itself; std::clamp replicates the edge, e.g. x = 0 with c =
                        // 0 reads column 0 instead of -2.
                        const uint32_t v =
                            getpixel(image, std::clamp(x + c - 2, 0, w - 1), std::clamp(y + r - 2, 0, h - 1));
                        // Channel ch is byte ch of the packed value getpixel returns.
                        sum += int64_t(rec.at(r, c)) * int64_t((v >> (8 * ch)) & 0xFF);
                    }
                }
                // Reading only from image and writing only to out keeps every tap on unfiltered
                // values. C++ division truncates toward zero before the bias is added: sum -7,
                // divisor 2 and bias 10 give -3 + 10 = 7, which is then clamped to 0..255.
                out[size_t(y * w + x) * 3 + size_t(ch)] =
                    uint8_t(std::clamp<int64_t>(sum / rec.Divisor + rec.Bias, 0, 255));
            }
        }
    }
    return out;
}

// A random mask with its bounding box; every fourth one selects nothing.
void randomSelection(std::mt19937& rng, int w, int h, DibGuard& mask, Selection& selection)
{
    // The mask is a 1-bit picture of the image's size, and selection.SelMask points at it, so mask
    // must outlive every use of selection.
    newdib(mask.out(), w, h, 1, nullptr, 0);
    // Density d in 0..3 selects each pixel with chance d / 4. At 0 the short-circuit draws no
    // further numbers, which shifts the rest of the random sequence.
    const int density = int(rng() % 4);
    // The box starts inverted, so an empty mask leaves left = w, right = -1, top = h and bottom =
    // -1. HasSelection is still set in that case, so the filter also meets selections that cover
    // nothing.
    int left = w, top = h, right = -1, bottom = -1;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (density == 0 || int(rng() % 4) >= density)
                continue;
            setpixel(mask.get(), x, y, 1);
            left = std::min(left, x);
            top = std::min(top, y);
            right = std::max(right, x);
            bottom = std::max(bottom, y);
        }
    }
    selection.HasSelection = true;
    selection.SelMask = mask.get();
    selection.SelLeft = left;
    selection.SelTop = top;
    selection.SelRight = right;
    selection.SelBottom = bottom;
}

std::vector<TFilterRecord> kernelsToCompare(std::mt19937& rng)
{
    std::vector<TFilterRecord> kernels;
    for (const auto& f : builtInFilters())
        kernels.push_back(f.record);
    for (const auto& e : retouchEffects())
        kernels.push_back(e);
    // Picks from [lo, hi] by modulo. The 64-bit difference matters for the widest range, where hi
    // - lo + 1 = 2^31 + 1 does not fit an int.
    auto pick = [&rng](int lo, int hi) { return int(lo + int64_t(rng() % uint64_t(int64_t(hi) - lo + 1))); };
    // Used for divisors and box weights, so no random kernel is refused for a zero divisor and no
    // box is all zeros.
    auto nonZero = [&pick](int lo, int hi) {
        int v = 0;
        while (v == 0)
            v = pick(lo, hi);
        return v;
    };
    // Weights by range: small ones, ones needing 32-bit sums, ones needing
    // more; boxes of one weight; 3 x 3 centres.
    const int ranges[][2] = {{-3, 3}, {-2000, 2000}, {-(1 << 30), 1 << 30}};
    // Each round adds 3 full kernels, their 3 x 3 centres and 2 boxes, so 6 rounds give 48 random
    // kernels after the built-in and retouch ones.
    for (int round = 0; round < 6; ++round) {
        for (const auto& range : ranges) {
            TFilterRecord rec;
            for (int32_t& v : rec.Matrix)
                v = pick(range[0], range[1]);
            rec.Divisor = nonZero(-300, 300);
            rec.Bias = pick(-300, 300);
            kernels.push_back(rec);
            TFilterRecord centre = rec;
            for (int r = 0; r < 5; ++r) {
                for (int c = 0; c < 5; ++c) {
                    if (r == 0 || r == 4 || c == 0 || c == 4)
                        centre.set(r, c, 0);
                }
            }
            kernels.push_back(centre);
        }
        for (const int size : {3, 5}) {
            TFilterRecord box;
            // In the last round the weight is 2^24: 25 * 2^24 * 255 is about 1.07e11, so even a
            // box of equal weights needs sums beyond 32 bits.
            const int32_t weight = round == 5 ? (1 << 24) : nonZero(-5, 5);
            for (int r = 0; r < 5; ++r) {
                for (int c = 0; c < 5; ++c) {
                    const bool inside = size == 5 || (r >= 1 && r <= 3 && c >= 1 && c <= 3);
                    box.set(r, c, inside ? weight : 0);
                }
            }
            box.Divisor = nonZero(-60, 60);
            box.Bias = pick(-100, 100);
            kernels.push_back(box);
        }
    }
    return kernels;
}

} // namespace

TEST(Convolve, AgreesWithThePlainPerPixelConvolution)
{
    // A fixed seed makes kernels, pictures and selections the same on every run, so a failing
    // kernel index can be reproduced.
    std::mt19937 rng(7);
    const auto kernels = kernelsToCompare(rng);
    // Sizes below 5 in one direction make taps fall off both edges at once; in the 1 x 1 picture
    // all 25 taps read the one pixel.
    const int sizes[][2] = {{1, 1}, {1, 7}, {7, 1}, {2, 3}, {5, 5}, {17, 9}, {33, 4}, {40, 23}};
    int seed = 1;
    for (const auto& size : sizes) {
        for (size_t k = 0; k < kernels.size(); ++k) {
            DibGuard image(testutil::patternImage(size[0], size[1], 24, uint32_t(seed++)));
            DibGuard mask;
            FilterContext context;
            // About half the runs get a selection, drawn from the same generator after the
            // kernels.
            if (rng() % 2)
                randomSelection(rng, size[0], size[1], mask, context.selection);
            // The expectation is computed before DibFilter, which overwrites image in place.
            const auto expected = referenceFilter(image.get(), kernels[k], context.selection);
            // The same from a work copy the caller made and keeps.
            DibGuard second(MakeDIBCopy(image.get()));
            DibGuard work;
            ASSERT_TRUE(makePaddedCopy(second.get(), work));
            ASSERT_EQ(DibFilter(image.get(), kernels[k], context), FilterOutcome::Filtered);
            ASSERT_EQ(testutil::rgbPixels(image.get()), expected)
                << size[0] << "x" << size[1] << ", kernel " << k
                << (context.selection.HasSelection ? ", with selection" : "");
            // The four-argument form uses the padded copy built above instead of making its own,
            // and it must give the same result.
            ASSERT_EQ(DibFilter(second.get(), work.get(), kernels[k], context), FilterOutcome::Filtered);
            ASSERT_EQ(testutil::rgbPixels(second.get()), expected) << "from the caller's work copy, kernel " << k;
        }
    }
}

TEST(Convolve, UniformPicturesUnderEveryMenuCommand)
{
    enum Expect { Unchanged, Black, Grey128, White };
    const std::pair<const char*, Expect> cases[] = {
        {"Eckenhervorheben1", Unchanged}, {"Eckenfinden1", Black},       {"HorizontaleEckenfinden1", Black},
        {"VertikaleEckenfinden1", Black}, {"Konturenzeichnen1", White},  {"SchwachWeichzeichnen1", Unchanged},
        {"Soften1", Unchanged},           {"StarkSoften1", Unchanged},   {"Sharpen1", Unchanged},
        {"StarkSchrfen1", Unchanged},     {"Emboss1", Grey128},          {"EmbossVertikal1", Grey128},
    };
    // The table has to list every built-in filter, so a filter added without an expectation makes
    // this fail.
    ASSERT_EQ(builtInFilters().size(), std::size(cases));
    for (const auto& [item, expect] : cases) {
        const BuiltInFilter* filter = findBuiltInFilter(QString::fromLatin1(item));
        ASSERT_NE(filter, nullptr) << item;
        // The three channels differ, so a filter that mixed channels up would show. On a uniform
        // picture every tap reads the same value v, so each pixel becomes clamp(v * sum of weights
        // / divisor + bias) and the picture stays uniform.
        DibGuard image(testutil::solidImage(9, 7, platform::RGB(37, 128, 250)));
        DibGuard want;
        switch (expect) {
        case Unchanged: want.reset(testutil::solidImage(9, 7, platform::RGB(37, 128, 250))); break;
        case Black: want.reset(testutil::solidImage(9, 7, platform::RGB(0, 0, 0))); break;
        case Grey128: want.reset(testutil::solidImage(9, 7, platform::RGB(128, 128, 128))); break;
        case White: want.reset(testutil::solidImage(9, 7, platform::RGB(255, 255, 255))); break;
        }
        // {} is an empty FilterContext: no selection and no progress callback.
        EXPECT_EQ(applyBuiltInFilter(image.get(), *filter, {}), FilterOutcome::Filtered) << item;
        EXPECT_TRUE(testutil::samePixels(image.get(), want.get())) << item;
    }
}

TEST(Convolve, EdgeCommandsRespondAcrossTheirEdge)
{
    // Dark left / bright right and dark top / bright bottom, 6 x 6: the
    // horizontal command lights the two columns at the edge, the vertical one
    // the two rows, and neither reacts to the other direction.
    std::vector<int> leftRight, topBottom;
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x) {
            leftRight.push_back(x < 3 ? 0 : 200);
            topBottom.push_back(y < 3 ? 0 : 200);
        }
    }
    struct Case {
        const char* item;
        const std::vector<int>* picture;
        bool byColumn; // the lit pixels are columns 2 and 3 (else rows 2 and 3)
        bool lit;
    };
    const Case cases[] = {
        {"HorizontaleEckenfinden1", &leftRight, true, true},
        {"HorizontaleEckenfinden1", &topBottom, false, false},
        {"VertikaleEckenfinden1", &topBottom, false, true},
        {"VertikaleEckenfinden1", &leftRight, true, false},
    };
    for (const auto& c : cases) {
        DibGuard image = grey24(6, 6, *c.picture);
        DibFilter(image.get(), findBuiltInFilter(QString::fromLatin1(c.item))->record, {});
        const auto got = redValues(image.get());
        for (int i = 0; i < 36; ++i) {
            // along is the column index i % 6 for column-lit cases and the row index i / 6
            // otherwise; pixel 15, for example, is column 3 and row 2.
            const int along = c.byColumn ? i % 6 : i / 6;
            const bool edge = c.lit && (along == 2 || along == 3);
            // Lit pixels saturate to 255, and every other pixel, including the flat areas, goes to
            // 0.
            EXPECT_EQ(got[size_t(i)], edge ? 255 : 0) << c.item << " pixel " << i;
        }
    }
}

TEST(Convolve, SingleTapsShiftThePictureWithReplicatedEdges)
{
    // The taps cover corners, edge centres and inner points; (2, 2) is the identity.
    const int taps[][2] = {{0, 0}, {0, 4}, {4, 0}, {4, 4}, {2, 0}, {0, 2}, {2, 2}, {3, 1}};
    DibGuard source(testutil::patternImage(6, 5, 24, 3));
    for (const auto& tap : taps) {
        DibGuard image(MakeDIBCopy(source.get()));
        // Weight 1, divisor 1 and bias 0 turn the kernel into a pure copy of one neighbour.
        DibFilter(image.get(), singleTap(tap[0], tap[1], 1, 1, 0), {});
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 6; ++x) {
                // Tap (0, 0) at pixel (0, 0) reads (-2, -2), clamped to (0, 0), and tap (4, 4) at
                // (5, 4) reads (7, 6), clamped to (5, 4). Whole packed values are compared, so all
                // channels must move together.
                const uint32_t want =
                    getpixel(source.get(), std::clamp(x + tap[1] - 2, 0, 5), std::clamp(y + tap[0] - 2, 0, 4));
                ASSERT_EQ(getpixel(image.get(), x, y), want)
                    << "tap row " << tap[0] << " col " << tap[1] << " at " << x << "," << y;
            }
        }
    }
}

TEST(Convolve, DivisionTruncatesTowardZeroBeforeTheBias)
{
    struct Case {
        int value;
        int32_t weight, divisor, bias;
        int expected;
    };
    const Case cases[] = {
        {1, -7, 2, 10, 7},                 // -7 div 2 = -3, not -4
        {1, 7, -2, 10, 7},                 // 7 div -2 = -3
        {100, 3, 2, 0, 150},
        {3, 1, 1, -1000, 0},               // clamped below
        {3, 1, 1, 1000, 255},              // clamped above
        {0, 1, 1, INT32_MAX, 255},         // the bias cannot overflow
        {255, 1 << 30, 1, 0, 255},         // nor can the sum
        {200, -(1 << 30), -1, -100, 255},
    };
    for (const auto& c : cases) {
        // Only the centre tap is nonzero, so every pixel becomes clamp(value * weight / divisor +
        // bias), e.g. 100 * 3 / 2 = 150. 255 * 2^30 is about 2.7e11, so the last two cases need
        // sums wider than 32 bits.
        DibGuard image(testutil::solidImage(3, 3, platform::RGB(uint8_t(c.value), uint8_t(c.value), uint8_t(c.value))));
        DibFilter(image.get(), singleTap(2, 2, c.weight, c.divisor, c.bias), {});
        EXPECT_EQ(getpixel(image.get(), 1, 1), platform::RGB(uint8_t(c.expected), uint8_t(c.expected),
                                                              uint8_t(c.expected)))
            << c.value << " * " << c.weight << " div " << c.divisor << " + " << c.bias;
    }
}

TEST(Convolve, SelectedPixelsReadUnfilteredNeighbours)
{
    // The tap reads the left neighbour. Pixels 2..4 are selected: each takes
    // its neighbour's old value, pixels 0, 1 and 5 stay.
    DibGuard image = grey24(6, 1, {10, 20, 30, 40, 50, 60});
    DibGuard mask;
    newdib(mask.out(), 6, 1, 1, nullptr, 0);
    for (int x = 2; x <= 4; ++x)
        setpixel(mask.get(), x, 0, 1);
    FilterContext context;
    // The selection's bounds enclose exactly the three mask pixels 2..4 of the one row.
    context.selection = {true, mask.get(), 2, 0, 4, 0};
    DibFilter(image.get(), singleTap(2, 1, 1, 1, 0), context);
    // Pixel 3 gets 30, the old value of pixel 2, not its new 20; working left to right in place
    // would give 20 there.
    EXPECT_EQ(redValues(image.get()), (std::vector<int>{10, 20, 20, 30, 40, 60}));
}

TEST(Convolve, PalettePicturesKeepTheirPixels)
{
    for (const int bits : {1, 4, 8}) {
        for (const auto& filter : builtInFilters()) {
            DibGuard image(testutil::patternImage(7, 5, bits, 4));
            DibGuard before(MakeDIBCopy(image.get()));
            // Palette pictures are not convolved, and the result is NotFiltered.
            EXPECT_EQ(applyBuiltInFilter(image.get(), filter, {}), FilterOutcome::NotFiltered);
            // "&Konturen zeichnen" still inverts: the colours of 4 and 8 bits,
            // the pixel bits of 1 bit.
            const bool flipped = filter.invertAfter && bits == 1;
            // Every byte of the pixel block is compared, at 1 bit against its bitwise complement.
            for (uint32_t i = 0; i < DibSizeImage(image.get()); ++i)
                ASSERT_EQ(image->Bits[i], flipped ? uint8_t(~before->Bits[i]) : before->Bits[i])
                    << filter.item << " " << bits << " byte " << i;
            const int n = DibColorCount(image.get());
            const bool inverted = filter.invertAfter && bits > 1;
            for (int i = 0; i < n; ++i) {
                const RGBQUAD was = before->Info->bmiColors[i], now = image->Info->bmiColors[i];
                // k = 255 gives 255 - was and k = 0 gives was itself, so one formula checks both
                // the inverted table and the untouched one.
                const int k = inverted ? 255 : 0;
                ASSERT_EQ(now.rgbRed, std::abs(k - was.rgbRed)) << filter.item << " " << bits << " entry " << i;
                ASSERT_EQ(now.rgbBlue, std::abs(k - was.rgbBlue));
                // The logical palette has to follow bmiColors entry by entry.
                ASSERT_EQ(image->LogPal.palPalEntry[i].peRed, now.rgbRed);
                ASSERT_EQ(image->LogPal.palPalEntry[i].peGreen, now.rgbGreen);
                // The handle is made from the new colours.
                ASSERT_EQ(image->Palette->entries[size_t(i)].peRed, now.rgbRed);
            }
        }
    }
}

TEST(Convolve, RefusedAndFailedFiltersLeaveThePicture)
{
    platform::MessageBoxScript script;
    DibGuard image(testutil::patternImage(10, 10, 24, 5));
    DibGuard before(MakeDIBCopy(image.get()));

    // A zero divisor is refused before any pixel is touched and without a message box.
    EXPECT_EQ(DibFilter(image.get(), singleTap(2, 2, 1, 0, 0), {}), FilterOutcome::DivisorZero);
    EXPECT_TRUE(testutil::samePixels(image.get(), before.get()));
    EXPECT_TRUE(script.shown().empty());

    // Room for the picture but not for its work copy.
    const FilterOutcome outcome = [&] {
        // The limit allows about the picture's own bytes plus 64, too little for a padded copy
        // that is 4 pixels wider and taller. The limit ends with the lambda, so the calls after it
        // allocate freely.
        const testutil::AllocationLimit limit(DibSizeImage(image.get()) + 64);
        return DibFilter(image.get(), findBuiltInFilter("Soften1")->record, {});
    }();
    EXPECT_EQ(outcome, FilterOutcome::NoMemory);
    EXPECT_TRUE(testutil::samePixels(image.get(), before.get()));
    EXPECT_TRUE(script.shown().empty()); // the caller tells
    // Only the caller turns the outcome into a box, through messagesFor and show.
    show(messagesFor(outcome));
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].text, QStringLiteral("Fehler: Nicht genügent Speicher für diese Aktion!"));
    EXPECT_EQ(script.shown()[0].caption, QStringLiteral("Fehler"));
    EXPECT_EQ(script.shown()[0].icon, platform::MsgIcon::Error);
}

TEST(Convolve, PaddedCopyReplicatesTwoPixelsOnEverySide)
{
    for (const int bits : {1, 4, 8, 24}) {
        DibGuard image(testutil::patternImage(5, 3, bits, 6));
        DibGuard work;
        // A 5 x 3 picture pads to 9 x 7, with two replicated pixels on each side.
        ASSERT_TRUE(makePaddedCopy(image.get(), work));
        ASSERT_EQ(DibWidth(work.get()), 9);
        ASSERT_EQ(DibHeight(work.get()), 7);
        for (int y = 0; y < 7; ++y) {
            for (int x = 0; x < 9; ++x) {
                // Work pixel (x, y) repeats source (x - 2, y - 2) after clamping, so each 2 x 2
                // corner block repeats its corner pixel. This is checked for every depth,
                // including packed 1- and 4-bit rows.
                ASSERT_EQ(getpixel(work.get(), x, y),
                          getpixel(image.get(), std::clamp(x - 2, 0, 4), std::clamp(y - 2, 0, 2)))
                    << bits << " bits at " << x << "," << y;
            }
        }
    }
}

TEST(Convolve, ProgressRunsFromZeroToZero)
{
    std::vector<int> seen;
    FilterContext context;
    // The callback records every percentage DibFilter reports, in order.
    context.progress = [&seen](int p) { seen.push_back(p); };
    // 50 rows give both phases room for intermediate values.
    DibGuard image(testutil::patternImage(8, 50, 24, 2));
    DibFilter(image.get(), findBuiltInFilter("Sharpen1")->record, context);
    // The reports must hold at least the opening 0, a 100 and the closing 0.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.front(), 0);
    EXPECT_EQ(seen.back(), 0);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 100), 2); // rows copied, rows filtered
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int p) { return p >= 0 && p <= 100; }));
}

TEST(Convolve, ACallersWorkCopyOfAnotherSizeIsRefused)
{
    DibGuard image(testutil::patternImage(12, 9, 24, 5));
    // other is one row taller than image, so its padded copy is 16 x 14 where 16 x 13 would fit.
    DibGuard other(testutil::patternImage(12, 10, 24, 5));
    const auto before = testutil::rgbPixels(image.get());
    DibGuard work;
    ASSERT_TRUE(makePaddedCopy(other.get(), work));
    EXPECT_EQ(DibFilter(image.get(), work.get(), findBuiltInFilter("Sharpen1")->record, {}),
              FilterOutcome::NotFiltered);
    // An empty TDibRecord as the work copy is refused the same way.
    EXPECT_EQ(DibFilter(image.get(), TDibRecord{}, findBuiltInFilter("Sharpen1")->record, {}),
              FilterOutcome::NotFiltered);
    // Neither refusal may change a pixel.
    EXPECT_EQ(testutil::rgbPixels(image.get()), before);
}
