#include "imageeditor/brush.h"
#include "imageeditor/strokes.h"
#include "imageeditor/textrender.h"
#include "platform/random.h"
#include "platform/wintypes.h"
#include "raster/rasterio.h"
#include "tests/testutil.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QRect>

#include <set>
#include <utility>

using namespace imageeditor;
using raster::DibGuard;
using raster::getpixel;

namespace {

using Pixels = std::set<std::pair<int, int>>;

// The pixels whose values differ between two pictures of one size.
Pixels changedPixels(const raster::TDibRecord& before, const raster::TDibRecord& after)
{
    Pixels out;
    for (int y = 0; y < raster::DibHeight(after); ++y)
        for (int x = 0; x < raster::DibWidth(after); ++x)
            if (getpixel(before, x, y) != getpixel(after, x, y))
                out.insert({x, y});
    return out;
}

QRect boundingBox(const Pixels& pixels)
{
    QRect box;
    for (const auto& [x, y] : pixels)
        box |= QRect(x, y, 1, 1);
    return box;
}

Pixels boxPixels(int x0, int y0, int x1, int y1)
{
    Pixels out;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            out.insert({x, y});
    return out;
}

// The plain pen: every pixel drawn, nothing of the old pixel kept.
BrushOptions plainPen(BrushForm form, int size)
{
    BrushOptions o;
    o.Form = form;
    o.Size = size;
    o.Hardness = 100;
    o.Density = 100;
    o.Transparency = 0;
    return o;
}

std::array<int, 3> rgb(const raster::TDibRecord& dib, int x, int y)
{
    const uint32_t v = getpixel(dib, x, y);
    return {int(v & 255), int((v >> 8) & 255), int((v >> 16) & 255)};
}

constexpr uint32_t White = 0xFFFFFF;

} // namespace

// The line tool: width 1 is one line, width 2 adds the line one pixel
// further on, width 3 one on either side; a diagonal gets the gaps between
// its offsets closed. Each case names the moves of the one-pixel line that
// together give the expected pixels.
TEST(Strokes, ThickLineCoversItsWidthsOffsets)
{
    struct Case {
        const char* name;
        int x0, y0, x1, y1, width;
        std::vector<std::pair<int, int>> moves;
    };
    const Case cases[] = {
        {"horizontal 1", 5, 10, 15, 10, 1, {{0, 0}}},
        {"horizontal 2", 5, 10, 15, 10, 2, {{0, 0}, {0, 1}}},
        {"horizontal 3", 5, 10, 15, 10, 3, {{0, -1}, {0, 0}, {0, 1}}},
        {"horizontal 4, leftwards", 15, 10, 5, 10, 4, {{0, -1}, {0, 0}, {0, 1}, {0, 2}}},
        {"vertical 2", 10, 5, 10, 15, 2, {{0, 0}, {-1, 0}}},
        {"vertical 3", 10, 5, 10, 15, 3, {{1, 0}, {0, 0}, {-1, 0}}},
        // 45 degrees: offsets (+1, -1), (0, 0), (-1, +1) and the pixels
        // between them.
        {"diagonal 3", 8, 8, 16, 16, 3, {{1, -1}, {0, 0}, {-1, 1}, {1, 0}, {0, -1}, {0, 1}, {-1, 0}}},
    };
    for (const Case& c : cases) {
        DibGuard image(testutil::solidImage(30, 30, 0));
        DibGuard before(raster::MakeDIBCopy(image.get()));
        const QRect rect = ThickLine(image.get(), c.x0, c.y0, c.x1, c.y1, c.width, White);

        // The base line runs straight (horizontal, vertical or diagonal).
        const int n = std::max(std::abs(c.x1 - c.x0), std::abs(c.y1 - c.y0));
        const int sx = (c.x1 > c.x0) - (c.x1 < c.x0), sy = (c.y1 > c.y0) - (c.y1 < c.y0);
        Pixels expected;
        for (int t = 0; t <= n; ++t)
            for (const auto& [mx, my] : c.moves)
                expected.insert({c.x0 + sx * t + mx, c.y0 + sy * t + my});
        const Pixels changed = changedPixels(before.get(), image.get());
        EXPECT_EQ(changed, expected) << c.name;
        EXPECT_EQ(rect, boundingBox(expected)) << c.name;
    }
}

// A drag's box at a zoom, and the square constraint of "Quadrat"/"Kreis".
TEST(Strokes, DragBoxesAndSquares)
{
    struct Corners {
        int sx, sy, cx, cy, num, den;
        CommitBox expected;
    };
    const Corners corners[] = {
        {10, 10, 20, 20, 1, 1, {10, 10, 19, 19}},
        {10, 10, 20, 20, 2, 1, {5, 5, 9, 9}},    // zoomed in 2:1
        {10, 10, 20, 20, 1, 2, {20, 20, 38, 38}}, // zoomed out 1:2
        {20, 20, 10, 10, 1, 1, {20, 20, 9, 9}},   // dragged up and left
    };
    for (const Corners& c : corners) {
        const CommitBox box = CommitCorners(c.sx, c.sy, c.cx, c.cy, c.num, c.den);
        EXPECT_EQ(std::tuple(box.X0, box.Y0, box.X1, box.Y1),
                  std::tuple(c.expected.X0, c.expected.Y0, c.expected.X1, c.expected.Y1))
            << c.cx << " " << c.num << ":" << c.den;
    }

    // The selection rectangle from (10, 10) to (20, 20) at 1:1 fills 10 x 10
    // mask pixels.
    DibGuard mask;
    raster::newdib(mask.out(), 40, 40, 1, nullptr, 0);
    DibGuard empty(raster::MakeDIBCopy(mask.get()));
    const CommitBox box = CommitCorners(10, 10, 20, 20, 1, 1);
    const QRect rect = DrawShape(mask.get(), box.X0, box.Y0, box.X1, box.Y1, ShapeKind::Rechteck, true, 1);
    EXPECT_EQ(changedPixels(empty.get(), mask.get()), boxPixels(10, 10, 19, 19));
    EXPECT_EQ(rect, QRect(10, 10, 10, 10));

    struct Square {
        int cx, cy, ex, ey;
    };
    // From (50, 50): the longer side is cut to the shorter, towards the mouse.
    const Square squares[] = {
        {60, 80, 60, 60}, {60, 20, 60, 40}, {90, 55, 55, 55}, {10, 45, 45, 45}, {70, 70, 70, 70}, {50, 50, 50, 50},
    };
    for (const Square& s : squares) {
        int x = s.cx, y = s.cy;
        MakeSquare(50, 50, x, y);
        EXPECT_EQ(std::pair(x, y), std::pair(s.ex, s.ey)) << s.cx << ", " << s.cy;
    }
}

// The shape tool: outline or filled, rectangle or ellipse, by TypBox and StilBox.
TEST(Strokes, ShapesByTypeAndStyle)
{
    EXPECT_EQ(shapeKindFromText(QStringLiteral("Kreis")), ShapeKind::Kreis);
    EXPECT_EQ(shapeKindFromText(QStringLiteral("Ellipse")), ShapeKind::Ellipse);
    EXPECT_TRUE(shapeFilledFromText(QStringLiteral("Gef\u00fcllt")));
    EXPECT_FALSE(shapeFilledFromText(QStringLiteral("Umrissen")));

    struct Case {
        ShapeKind kind;
        bool filled;
        bool corner, centre, edgeMiddle;
        int count; // changed pixels, -1: not checked
    };
    const Case cases[] = {
        {ShapeKind::Rechteck, false, true, false, true, 36},
        {ShapeKind::Quadrat, true, true, true, true, 100},
        {ShapeKind::Ellipse, false, false, false, true, -1},
        {ShapeKind::Kreis, true, false, true, true, -1},
    };
    for (const Case& c : cases) {
        DibGuard image(testutil::solidImage(30, 30, 0));
        DibGuard before(raster::MakeDIBCopy(image.get()));
        const QRect rect = DrawShape(image.get(), 19, 19, 10, 10, c.kind, c.filled, White);
        const Pixels changed = changedPixels(before.get(), image.get());
        EXPECT_EQ(changed.count({10, 10}) == 1, c.corner) << int(c.kind);
        EXPECT_EQ(changed.count({14, 14}) == 1, c.centre) << int(c.kind);
        EXPECT_EQ(changed.count({10, 14}) == 1, c.edgeMiddle) << int(c.kind);
        if (c.count >= 0) {
            EXPECT_EQ(int(changed.size()), c.count) << int(c.kind);
        }
        EXPECT_EQ(boundingBox(changed), QRect(10, 10, 10, 10)) << int(c.kind);
        EXPECT_EQ(rect, QRect(10, 10, 10, 10)) << int(c.kind);
    }
}

// One dab of the plain pen puts the plain colour on exactly the tip's
// pixels: an s x s stamp whose offsets run lo..hi (size 4: -1..2).
TEST(Strokes, PlainPenDabCoversTheTip)
{
    struct Case {
        BrushForm form;
        int size;
        Pixels expected; // around the dab at (10, 10)
    };
    // A 4x4 "Kreis" has no corners; the library's filled ellipse gives it.
    DibGuard circle(testutil::solidImage(30, 30, 0));
    raster::FilledEllipse(circle.get(), 7, 7, 13, 13, 1);
    Pixels circle7;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            if (getpixel(circle.get(), x, y) == 1)
                circle7.insert({x, y});

    const Case cases[] = {
        {BrushForm::Quadrat, 1, boxPixels(10, 10, 10, 10)},
        {BrushForm::Quadrat, 4, boxPixels(9, 9, 12, 12)},
        {BrushForm::Quadrat, 5, boxPixels(8, 8, 12, 12)},
        {BrushForm::Kreis, 7, circle7},
        {BrushForm::Horizontal, 6, boxPixels(8, 10, 13, 12)},
        {BrushForm::Vertikal, 6, boxPixels(10, 8, 12, 13)},
        {BrushForm::Quer1, 3, {{9, 9}, {10, 10}, {11, 11}, {9, 10}, {10, 11}}},
        // Its lines start one row below the tip, so one of them is cut short.
        {BrushForm::Quer2, 3, {{10, 11}, {11, 10}, {11, 11}}},
    };
    for (const Case& c : cases) {
        for (int depth : {24, 8}) {
            DibGuard image(testutil::solidImage(30, 30, depth == 24 ? 0x000080 : 3, depth));
            DibGuard before(raster::MakeDIBCopy(image.get()));
            PenState state;
            const uint32_t colour = depth == 24 ? 0x123456 : 200;
            const QRect rect = BrushLine(image.get(), 10, 10, colour, 10, 10, plainPen(c.form, c.size), state);
            const Pixels changed = changedPixels(before.get(), image.get());
            EXPECT_EQ(changed, c.expected) << int(c.form) << " size " << c.size << " depth " << depth;
            for (const auto& [x, y] : changed)
                EXPECT_EQ(getpixel(image.get(), x, y), colour) << x << ", " << y;
            EXPECT_EQ(rect, boundingBox(changed)) << int(c.form) << " size " << c.size;
        }
    }
}

// A stroke stamps at every point of the integer line, both ends included,
// one per step of the longer axis, and reports the box of what changed.
TEST(Strokes, StrokeWalksTheLongerAxisBothEndsIncluded)
{
    DibGuard image(testutil::solidImage(40, 40, 0));
    DibGuard before(raster::MakeDIBCopy(image.get()));
    PenState state;
    const QRect rect = BrushLine(image.get(), 10, 5, White, 13, 30, plainPen(BrushForm::Quadrat, 1), state);
    const Pixels changed = changedPixels(before.get(), image.get());
    EXPECT_EQ(changed.size(), 26u);
    for (int y = 5; y <= 30; ++y) {
        int inRow = 0;
        for (int x = 0; x < 40; ++x)
            inRow += changed.count({x, y});
        EXPECT_EQ(inRow, 1) << "row " << y;
    }
    EXPECT_TRUE(changed.count({10, 5}) && changed.count({13, 30}));
    EXPECT_EQ(rect, QRect(QPoint(10, 5), QPoint(13, 30)));

    // A horizontal stroke of a size-3 square, reaching past the picture's
    // edge: only the pixels inside change, and the box says so.
    DibGuard wide(testutil::solidImage(40, 40, 0));
    DibGuard wideBefore(raster::MakeDIBCopy(wide.get()));
    const QRect wideRect = BrushLine(wide.get(), -5, 20, White, 25, 20, plainPen(BrushForm::Quadrat, 3), state);
    EXPECT_EQ(changedPixels(wideBefore.get(), wide.get()), boxPixels(0, 19, 26, 21));
    EXPECT_EQ(wideRect, QRect(QPoint(0, 19), QPoint(26, 21)));

    // A stroke wholly outside changes nothing and reports an empty box.
    EXPECT_TRUE(BrushLine(wide.get(), 100, 100, 0, 200, 120, plainPen(BrushForm::Kreis, 20), state).isEmpty());
}

// The soft edge: the share of the old pixel kept grows from the middle of
// the tip to its rim, by the hardness; only 24-bit pictures and sizes above
// 3 have one.
TEST(Strokes, SoftMapOfTheTip)
{
    BrushOptions o = plainPen(BrushForm::Kreis, 9);
    o.Hardness = 50;
    const BrushTip tip = MakeBrushTip(o, 24);
    ASSERT_TRUE(tip.Soft);
    // Round(distance) * 100 div 4, at most 100, times (100 - 50) div 100.
    const int expected[9][9] = {
        {50, 50, 50, 50, 50, 50, 50, 50, 50}, {50, 50, 50, 37, 37, 37, 50, 50, 50},
        {50, 50, 37, 25, 25, 25, 37, 50, 50}, {50, 37, 25, 12, 12, 12, 25, 37, 50},
        {50, 37, 25, 12, 0, 12, 25, 37, 50},  {50, 37, 25, 12, 12, 12, 25, 37, 50},
        {50, 50, 37, 25, 25, 25, 37, 50, 50}, {50, 50, 50, 37, 37, 37, 50, 50, 50},
        {50, 50, 50, 50, 50, 50, 50, 50, 50},
    };
    for (int j = -4; j <= 4; ++j)
        for (int i = -4; i <= 4; ++i)
            EXPECT_EQ(tip.softAt(i, j), expected[j + 4][i + 4]) << i << ", " << j;

    // Other shapes count |i| + |j| against twice hi: a size-5 square with
    // hardness 0 keeps 0, 25, 50 along its middle row, 100 in its corners.
    BrushOptions square = plainPen(BrushForm::Quadrat, 5);
    square.Hardness = 0;
    const BrushTip squareTip = MakeBrushTip(square, 24);
    EXPECT_EQ(std::vector<int>({squareTip.softAt(0, 0), squareTip.softAt(1, 0), squareTip.softAt(-2, 0),
                                squareTip.softAt(2, 2), squareTip.softAt(-2, 1)}),
              std::vector<int>({0, 25, 50, 100, 75}));

    // No soft map for size 3 or on palette pictures.
    BrushOptions small = plainPen(BrushForm::Kreis, 3);
    small.Hardness = 0;
    EXPECT_FALSE(MakeBrushTip(small, 24).Soft);
    EXPECT_FALSE(MakeBrushTip(square, 8).Soft);
}

// What the pen leaves on a 24-bit picture: the soft map and the
// transparency keep a share of the old pixel.
TEST(Strokes, PenBlendsBySoftEdgeAndTransparency)
{
    struct Case {
        const char* name;
        BrushForm form;
        int size, hardness, transparency;
        std::vector<std::pair<int, int>> at; // offsets from the dab
        std::vector<int> red;                // the red channel there (was 0, pen 255)
    };
    const Case cases[] = {
        {"plain", BrushForm::Kreis, 9, 100, 0, {{0, 0}, {4, 0}, {3, 2}}, {255, 255, 255}},
        {"transparent", BrushForm::Kreis, 9, 100, 50, {{0, 0}, {4, 0}}, {127, 127}},
        // Size 5, hardness 0: kept share 0 in the middle, 50 one pixel out,
        // 100 (nothing changes) at the rim.
        {"soft", BrushForm::Kreis, 5, 0, 0, {{0, 0}, {1, 0}, {2, 0}}, {255, 127, 0}},
        {"soft and transparent", BrushForm::Kreis, 5, 0, 50, {{0, 0}, {1, 0}}, {127, 63}},
        // Size 3 has no soft edge whatever the hardness.
        {"small circle", BrushForm::Kreis, 3, 0, 0, {{0, 0}, {1, 0}, {0, -1}}, {255, 255, 255}},
    };
    for (const Case& c : cases) {
        DibGuard image(testutil::solidImage(30, 30, 0));
        BrushOptions o = plainPen(c.form, c.size);
        o.Hardness = c.hardness;
        o.Transparency = c.transparency;
        PenState state;
        BrushLine(image.get(), 15, 15, 0x0000FF, 15, 15, o, state);
        for (size_t k = 0; k < c.at.size(); ++k)
            EXPECT_EQ(rgb(image.get(), 15 + c.at[k].first, 15 + c.at[k].second), (std::array<int, 3>{c.red[k], 0, 0}))
                << c.name << " at " << c.at[k].first << ", " << c.at[k].second;
    }

    // PutBrushPixel alone: the kept share q mixes old and new channel by channel.
    struct Put {
        int soft, transparency;
        std::array<int, 3> result; // new (200, 100, 0) over old (0, 100, 200)
    };
    const Put puts[] = {{0, 0, {200, 100, 0}}, {0, 25, {150, 100, 50}}, {40, 0, {120, 100, 80}}, {40, 50, {60, 100, 140}}};
    for (const Put& p : puts) {
        DibGuard image(testutil::solidImage(2, 2, platform::RGB(0, 100, 200)));
        EXPECT_TRUE(PutBrushPixel(image.get(), 1, 1, platform::RGB(200, 100, 0), p.soft, p.transparency));
        EXPECT_EQ(rgb(image.get(), 1, 1), p.result) << p.soft << " " << p.transparency;
        EXPECT_EQ(rgb(image.get(), 0, 0), (std::array<int, 3>{0, 100, 200}));
    }
    DibGuard image(testutil::solidImage(2, 2, 5, 8));
    EXPECT_FALSE(PutBrushPixel(image.get(), 2, 0, 7, 0, 0));
    EXPECT_TRUE(PutBrushPixel(image.get(), 0, 0, 7, 50, 90)); // palette pictures take the index as it is
    EXPECT_EQ(getpixel(image.get(), 0, 0), 7u);
}

// Dichte below 100 lets only some pixels through, drawn from the one
// generator; the reported box still holds exactly the changed pixels.
TEST(Strokes, DensityThinsTheStrokeAndTheBoxFollowsIt)
{
    for (int density : {1, 30, 90}) {
        platform::RandSeed = 12345;
        DibGuard image(testutil::solidImage(60, 60, 0));
        DibGuard before(raster::MakeDIBCopy(image.get()));
        BrushOptions o = plainPen(BrushForm::Quadrat, 20);
        o.Density = density;
        PenState state;
        const QRect rect = BrushLine(image.get(), 30, 30, White, 30, 30, o, state);
        const Pixels changed = changedPixels(before.get(), image.get());
        // 400 pixels, each with the chance density / 100.
        const double mean = 4.0 * density;
        EXPECT_NEAR(double(changed.size()), mean, 4.0 * std::sqrt(mean) + 2) << density;
        EXPECT_EQ(rect, boundingBox(changed)) << density;
        for (const auto& [x, y] : changed) {
            EXPECT_GE(x, 21); // offsets -9..10
            EXPECT_LE(x, 40);
        }
    }
    // The same seed paints the same pixels.
    auto paint = [] {
        platform::RandSeed = 99;
        DibGuard image(testutil::solidImage(30, 30, 0));
        BrushOptions o = plainPen(BrushForm::Kreis, 15);
        o.Density = 50;
        PenState state;
        BrushLine(image.get(), 10, 10, White, 20, 14, o, state);
        return testutil::pixelValues(image.get());
    };
    EXPECT_EQ(paint(), paint());
}

// The clone pen copies from the source: aligned strokes all continue one
// copy, not aligned strokes each start again at the source. Sources
// outside the picture copy nothing.
TEST(Strokes, CloneAlignedAndNotAligned)
{
    DibGuard original(testutil::patternImage(60, 60, 24, 7));
    struct Case {
        bool aligned;
        int secondSourceX; // where the second stroke's (40, 30) copies from
    };
    for (const Case& c : {Case{true, 15}, Case{false, 5}}) {
        DibGuard image(raster::MakeDIBCopy(original.get()));
        BrushOptions o = plainPen(BrushForm::Quadrat, 3);
        o.Aligned = c.aligned;
        PenState state;
        state.Variant = PenVariant::Clone;
        state.CloneSourceX = 5;
        state.CloneSourceY = 5;
        state.CloneDestX = 30; // the first stroke since the source was set
        state.CloneDestY = 30;
        state.CloneStrokeX = 30;
        state.CloneStrokeY = 30;
        state.startStroke();
        BrushLine(image.get(), 30, 30, 0, 30, 30, o, state);
        // The second stroke starts at (40, 30).
        state.CloneStrokeX = 40;
        state.CloneStrokeY = 30;
        state.startStroke();
        const QRect rect = BrushLine(image.get(), 40, 30, 0, 40, 30, o, state);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                EXPECT_EQ(getpixel(image.get(), 30 + dx, 30 + dy), getpixel(original.get(), 5 + dx, 5 + dy))
                    << c.aligned;
                EXPECT_EQ(getpixel(image.get(), 40 + dx, 30 + dy),
                          getpixel(original.get(), c.secondSourceX + dx, 5 + dy))
                    << c.aligned << " " << dx << ", " << dy;
            }
        EXPECT_EQ(rect, QRect(39, 29, 3, 3));
        EXPECT_EQ(changedPixels(original.get(), image.get()).size(), 18u);
    }

    // The source 3 pixels left of the point, a dab at x = 3: column 2 would
    // come from x = -1 and stays, columns 3 and 4 come from 0 and 1.
    DibGuard image(raster::MakeDIBCopy(original.get()));
    PenState state;
    state.Variant = PenVariant::Clone;
    state.CloneSourceX = 0;
    state.CloneSourceY = 10;
    state.CloneDestX = 3;
    state.CloneDestY = 10;
    BrushLine(image.get(), 3, 10, 0, 3, 10, plainPen(BrushForm::Quadrat, 3), state);
    for (int dy = -1; dy <= 1; ++dy) {
        EXPECT_EQ(getpixel(image.get(), 2, 10 + dy), getpixel(original.get(), 2, 10 + dy));
        EXPECT_EQ(getpixel(image.get(), 3, 10 + dy), getpixel(original.get(), 0, 10 + dy));
        EXPECT_EQ(getpixel(image.get(), 4, 10 + dy), getpixel(original.get(), 1, 10 + dy));
    }
}

// The colour replacer paints only over pixels whose red, green and blue
// each lie within TolEdit of the replaced colour's, in palette pictures by
// the palette's colours.
TEST(Strokes, ReplacerWithinTolerance)
{
    // Columns of red 100, 110, 120, 130, 140 (green and blue 50).
    const int reds[] = {100, 110, 120, 130, 140};
    struct Case {
        int depth, tolerance;
        std::vector<bool> replaced; // per column
    };
    const Case cases[] = {
        {24, 0, {true, false, false, false, false}}, {24, 10, {true, true, false, false, false}},
        {24, 29, {true, true, true, false, false}},  {8, 10, {true, true, false, false, false}},
        {8, 40, {true, true, true, true, true}},
    };
    for (const Case& c : cases) {
        DibGuard image;
        raster::newdib(image.out(), 5, 3, c.depth, nullptr, 0);
        for (int x = 0; x < 5; ++x) {
            if (c.depth == 8) // entry 10 + x holds the column's colour
                raster::setPaletteEntry(image.get(), 10 + x, uint8_t(reds[x]), 50, 50);
            for (int y = 0; y < 3; ++y)
                raster::setpixel(image.get(), x, y,
                                 c.depth == 24 ? platform::RGB(uint8_t(reds[x]), 50, 50) : uint32_t(10 + x));
        }
        DibGuard before(raster::MakeDIBCopy(image.get()));
        BrushOptions o = plainPen(BrushForm::Quadrat, 9);
        o.Tolerance = c.tolerance;
        PenState state;
        state.Variant = PenVariant::Replace;
        // The replaced colour: red 100, green 50 +- 0, blue 50; in the
        // palette picture entry 10.
        state.ReplaceColor = c.depth == 24 ? platform::RGB(100, 50, 50) : 10;
        const uint32_t pen = c.depth == 24 ? 0x00FF00 : 200;
        const QRect rect = BrushLine(image.get(), 2, 1, pen, 2, 1, o, state);
        for (int x = 0; x < 5; ++x)
            for (int y = 0; y < 3; ++y)
                EXPECT_EQ(getpixel(image.get(), x, y), c.replaced[size_t(x)] ? pen : getpixel(before.get(), x, y))
                    << "depth " << c.depth << " tolerance " << c.tolerance << " column " << x;
        EXPECT_EQ(rect, boundingBox(changedPixels(before.get(), image.get())));
    }

    // A green channel one past the tolerance keeps the pixel.
    DibGuard image(testutil::solidImage(5, 5, platform::RGB(100, 61, 50)));
    BrushOptions o = plainPen(BrushForm::Quadrat, 5);
    o.Tolerance = 10;
    PenState state;
    state.Variant = PenVariant::Replace;
    state.ReplaceColor = platform::RGB(100, 50, 50);
    EXPECT_TRUE(BrushLine(image.get(), 2, 2, 0, 2, 2, o, state).isEmpty());
    EXPECT_EQ(getpixel(image.get(), 2, 2), platform::RGB(100, 61, 50));
}

// An existing selection keeps every pen off the pixels outside it.
TEST(Strokes, PixelsOutsideTheSelectionStay)
{
    for (PenVariant variant : {PenVariant::Pen, PenVariant::Clone, PenVariant::Replace, PenVariant::Retouch}) {
        DibGuard image(testutil::solidImage(40, 40, platform::RGB(100, 100, 100)));
        DibGuard before(raster::MakeDIBCopy(image.get()));
        DibGuard mask;
        raster::newdib(mask.out(), 40, 40, 1, nullptr, 0);
        raster::recht_filled(mask.get(), 0, 0, 19, 39, 1); // the left half
        PenState state;
        state.Variant = variant;
        state.Selection = {true, mask.get(), 0, 0, 19, 39};
        state.ReplaceColor = platform::RGB(100, 100, 100);
        state.CloneSourceX = 20; // copies from a painted band further down
        state.CloneSourceY = 35;
        state.CloneDestX = 20;
        state.CloneDestY = 10;
        raster::recht_filled(image.get(), 0, 33, 39, 37, White);
        raster::recht_filled(before.get(), 0, 33, 39, 37, White);
        const QRect rect = BrushLine(image.get(), 5, 10, White, 35, 10, plainPen(BrushForm::Kreis, 7), state);
        const Pixels changed = changedPixels(before.get(), image.get());
        EXPECT_FALSE(changed.empty()) << int(variant);
        for (const auto& [x, y] : changed)
            EXPECT_LT(x, 20) << int(variant);
        EXPECT_EQ(rect, boundingBox(changed)) << int(variant);
        EXPECT_EQ(rect.right(), 19) << int(variant);
    }
    // No selection: the whole stroke.
    DibGuard image(testutil::solidImage(40, 40, 0));
    PenState state;
    state.Selection.HasSelection = false;
    EXPECT_EQ(BrushLine(image.get(), 5, 10, White, 35, 10, plainPen(BrushForm::Quadrat, 3), state),
              QRect(QPoint(4, 9), QPoint(36, 11)));
}

// The retouch pen works on 24-bit pictures only: lighter or darker by 8 per
// stamp within 0..255, or mixing the picture's own pixels.
TEST(Strokes, RetouchPen)
{
    struct Case {
        RetouchMode mode;
        uint32_t from, to;
    };
    const Case cases[] = {
        {RetouchMode::Aufhellen, platform::RGB(100, 250, 0), platform::RGB(108, 255, 8)},
        {RetouchMode::Abdunkeln, platform::RGB(100, 250, 5), platform::RGB(92, 242, 0)},
    };
    for (const Case& c : cases) {
        DibGuard image(testutil::solidImage(20, 20, c.from));
        BrushOptions o = plainPen(BrushForm::Quadrat, 3);
        o.Retouch = c.mode;
        PenState state;
        state.Variant = PenVariant::Retouch;
        EXPECT_EQ(BrushLine(image.get(), 10, 10, 0, 10, 10, o, state), QRect(9, 9, 3, 3));
        EXPECT_EQ(getpixel(image.get(), 9, 11), c.to);
        EXPECT_EQ(getpixel(image.get(), 12, 10), c.from);
    }

    // Palette pictures are left alone.
    DibGuard palette(testutil::solidImage(20, 20, 100, 8));
    DibGuard paletteBefore(raster::MakeDIBCopy(palette.get()));
    PenState state;
    state.Variant = PenVariant::Retouch;
    EXPECT_TRUE(BrushLine(palette.get(), 10, 10, 0, 10, 10, plainPen(BrushForm::Quadrat, 5), state).isEmpty());
    EXPECT_TRUE(testutil::identical(palette.get(), paletteBefore.get()));

    // Mixing and smearing take colours of the picture within the tip's
    // reach: across a black-white border only the pixels near it change,
    // only to black or white; and at the picture's corner nothing from
    // beyond the edge (no black) comes in.
    for (RetouchMode mode : {RetouchMode::Mixen, RetouchMode::Verschmieren}) {
        platform::RandSeed = 4;
        DibGuard image(testutil::solidImage(40, 20, White));
        raster::recht_filled(image.get(), 20, 0, 39, 19, 0);
        DibGuard before(raster::MakeDIBCopy(image.get()));
        BrushOptions o = plainPen(BrushForm::Quadrat, 5);
        o.Retouch = mode;
        PenState pen;
        pen.Variant = PenVariant::Retouch;
        pen.startStroke();
        const QRect rect = BrushLine(image.get(), 10, 10, 0, 30, 10, o, pen);
        const Pixels changed = changedPixels(before.get(), image.get());
        EXPECT_FALSE(changed.empty()) << int(mode);
        // A pixel may change and change back within the stroke.
        EXPECT_TRUE(rect.contains(boundingBox(changed))) << int(mode);
        int darkened = 0, lightened = 0, smearedFar = 0;
        for (const auto& [x, y] : changed) {
            // Inside the stroke's reach, black or white only.
            EXPECT_TRUE(x >= 8 && x <= 32 && y >= 8 && y <= 12) << int(mode) << " " << x << ", " << y;
            const uint32_t v = getpixel(image.get(), x, y);
            EXPECT_TRUE(v == 0 || v == White) << int(mode) << " " << x << ", " << y << ": " << v;
            darkened += x < 20 && v == 0;
            lightened += x >= 20 && v == White;
            smearedFar += x >= 24 && v == White;
        }
        // Mixing moves colours both ways across the border; smearing drags
        // the white along the stroke, further than a mix reaches.
        EXPECT_GT(lightened, 0) << int(mode);
        if (mode == RetouchMode::Mixen)
            EXPECT_GT(darkened, 0);
        else
            EXPECT_GT(smearedFar, 0);

        DibGuard white(testutil::solidImage(10, 10, White));
        pen.startStroke();
        BrushLine(white.get(), 0, 0, 0, 0, 3, o, pen);
        EXPECT_TRUE(testutil::identical(white.get(), DibGuard(testutil::solidImage(10, 10, White)).get()))
            << int(mode);
    }
}

// The text tool's piece: the text's block, the letters' mask, the piece in
// the picture's depth and colours with the colour under the mask, and the
// lines placed by the alignment.
TEST(Strokes, TextPieceInThePicturesDepth)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(20);
    const QString text = QStringLiteral("I\nIIIIIIII\n");

    struct Ink {
        int left = INT32_MAX, right = -1;
    };
    // Where the first line's letter lies, per alignment.
    auto firstLineInk = [](const raster::TDibRecord& mask, int lineHeight) {
        Ink ink;
        for (int y = 0; y < lineHeight; ++y)
            for (int x = 0; x < raster::DibWidth(mask); ++x)
                if (getpixel(mask, x, y) == 1) {
                    ink.left = std::min(ink.left, x);
                    ink.right = std::max(ink.right, x);
                }
        return ink;
    };

    for (TextAlign align : {TextAlign::Left, TextAlign::Center, TextAlign::Right}) {
        for (int depth : {24, 8, 1}) {
            DibGuard like(testutil::patternImage(4, 4, depth, 3));
            raster::TDibRecord piece, mask;
            const uint32_t colour = depth == 24 ? 0x3060C0 : 1;
            ASSERT_EQ(RenderText(text, font, align, like.get(), colour, &piece, &mask), TextOutcome::Done);
            DibGuard pieceGuard(piece), maskGuard(mask);
            const int w = raster::DibWidth(mask), h = raster::DibHeight(mask);
            EXPECT_EQ(raster::DibBitCount(mask), 1);
            EXPECT_EQ(raster::DibBitCount(piece), depth);
            EXPECT_EQ(std::pair(raster::DibWidth(piece), raster::DibHeight(piece)), std::pair(w, h));
            if (depth <= 8) {
                EXPECT_EQ(std::memcmp(piece.Info->bmiColors, like->Info->bmiColors,
                                      sizeof(platform::RGBQUAD) << depth),
                          0);
            }
            // Two lines (the closing line break adds none), the second wider.
            const int lineHeight = h / 2;
            EXPECT_EQ(h % 2, 0);
            int inked = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const bool letter = getpixel(mask, x, y) == 1;
                    inked += letter;
                    if (letter) {
                        EXPECT_EQ(getpixel(piece, x, y), colour);
                    }
                }
            EXPECT_GT(inked, 50);
            const Ink ink = firstLineInk(mask, lineHeight);
            ASSERT_GE(ink.right, 0);
            const int middle = (ink.left + ink.right) / 2;
            if (align == TextAlign::Left)
                EXPECT_LT(ink.right, w / 4) << w;
            else if (align == TextAlign::Right)
                EXPECT_GT(ink.left, w * 3 / 4) << w;
            else
                EXPECT_NEAR(middle, w / 2, 3) << w;
        }
    }

    // Nothing to set: no piece.
    DibGuard like(testutil::solidImage(4, 4, 0));
    raster::TDibRecord piece, mask;
    EXPECT_EQ(RenderText(QString(), font, TextAlign::Left, like.get(), 0, &piece, &mask), TextOutcome::Empty);
    EXPECT_EQ(piece.Bits, nullptr);
    EXPECT_EQ(mask.Bits, nullptr);
    // No memory for the piece: both released.
    {
        testutil::AllocationLimit limit(64);
        EXPECT_EQ(RenderText(QStringLiteral("Test"), font, TextAlign::Left, like.get(), 0, &piece, &mask),
                  TextOutcome::NoMemory);
    }
    EXPECT_EQ(piece.Bits, nullptr);
    EXPECT_EQ(mask.Bits, nullptr);
}
