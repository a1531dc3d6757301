// The image editor's tools driven by the mouse as a user drives them, on
// the document view: the pixels, masks, colours, messages and undo states
// they leave.

#include "imageeditor/compatible.h"
#include "imageeditor/selectiontools.h"
#include "platform/msgbox.h"
#include "raster/dibguard.h"
#include "raster/rasterio.h"
#include "tests/imageeditor/floatcheck.h"
#include "tests/imageeditor/viewfixture.h"
#include "tests/testutil.h"

#include <gtest/gtest.h>

#include <vector>

using namespace imageeditor;
using raster::DibGuard;
using raster::getpixel;
using raster::TDibRecord;
using testutil::screen;
using testutil::View;

namespace {

// The picture's pixel values with every pixel of rects set to value.
std::vector<uint32_t> withBoxes(const TDibRecord& image, const std::vector<std::pair<QRect, uint32_t>>& boxes)
{
    std::vector<uint32_t> values = testutil::pixelValues(image);
    const int w = raster::DibWidth(image);
    for (const auto& [rect, value] : boxes)
        for (int y = rect.top(); y <= rect.bottom(); ++y)
            for (int x = rect.left(); x <= rect.right(); ++x)
                values[size_t(y * w + x)] = value;
    return values;
}

// An 8-bit picture whose colour table is a grey ramp, entry i = (i, i, i).
TDibRecord greyPicture(int width, int height, uint32_t index)
{
    TDibRecord image = testutil::solidImage(width, height, index, 8);
    for (int i = 0; i < 256; ++i)
        raster::setPaletteEntry(image, i, uint8_t(i), uint8_t(i), uint8_t(i));
    raster::refreshPalette(image);
    return image;
}

// Moves through every point with the button held.
void stroke(View& v, const std::vector<QPoint>& points, Qt::MouseButton button = Qt::LeftButton,
            Qt::KeyboardModifiers keys = Qt::NoModifier)
{
    v.send(QEvent::MouseButtonPress, points.front(), button, keys);
    for (size_t i = 1; i < points.size(); ++i)
        v.send(QEvent::MouseMove, points[i], button, keys);
    v.send(QEvent::MouseButtonRelease, points.back(), button, keys);
}

} // namespace

// The line goes from the start to the last pixel before the mouse, as wide
// as asked, in the button's colour; with a float placed it goes behind the
// float and shows where the float moves away.
TEST(PictorionTools, LineDrawsItsWidthInTheButtonsColourBehindAFloat)
{
    View v(testutil::solidImage(60, 40, 0));
    Document& doc = v.doc();
    doc.setcol1(0x0000FF);
    doc.setcol2(0x00FF00);
    v.view.setTool(&v.line);
    v.options().LineWidth = 3;

    v.drag({10, 20}, {31, 21});
    DibGuard black(testutil::solidImage(60, 40, 0));
    EXPECT_EQ(testutil::pixelValues(doc.Image), withBoxes(black.get(), {{QRect(QPoint(10, 19), QPoint(30, 21)), 0x0000FF}}));
    doc.LoadFromUndo();
    EXPECT_TRUE(testutil::identical(doc.Image, black.get()));

    v.options().LineWidth = 1;
    v.drag({40, 5}, {41, 16}, Qt::RightButton);
    EXPECT_EQ(testutil::pixelValues(doc.Image), withBoxes(black.get(), {{QRect(QPoint(40, 5), QPoint(40, 15)), 0x00FF00}}));

    // A white 10 x 10 float placed with its corner at (25, 15).
    ASSERT_TRUE(doc.SaveForUndo());
    ASSERT_TRUE(doc.InitDraging(testutil::solidImage(10, 10, 0xFFFFFF), TDibRecord{}, true, DragPlaceFloat, false, false));
    v.send(QEvent::MouseMove, {25, 15}, Qt::NoButton);
    v.click({25, 15});
    ASSERT_TRUE(doc.Floating);
    v.drag({0, 20}, {60, 21});
    EXPECT_TRUE(testutil::floatShown(doc));
    EXPECT_EQ(getpixel(doc.Image, 24, 20), 0x0000FFu);
    EXPECT_EQ(getpixel(doc.Image, 30, 20), 0xFFFFFFu); // the float lies over the line
    EXPECT_EQ(getpixel(doc.Image, 35, 20), 0x0000FFu);
    EXPECT_EQ(v.grab().pixel(30, 20), screen(0xFFFFFF));

    v.view.setTool(&v.hand);
    v.drag({30, 18}, {30, 28}); // the float moves 10 down
    EXPECT_TRUE(testutil::floatShown(doc));
    for (int x = 0; x < 60; ++x)
        ASSERT_EQ(getpixel(doc.Image, x, 20), 0x0000FFu) << x;
    EXPECT_EQ(getpixel(doc.Image, 30, 30), 0xFFFFFFu);
}

// Rectangles and ellipses, outlined or filled, in the box from the start
// to the last pixel before the mouse; "Quadrat" and "Kreis" square it
// toward the mouse.
TEST(PictorionTools, ShapesFillTheirDraggedBox)
{
    struct Case {
        ShapeKind kind;
        bool filled;
        QPoint from, to;
        QRect box;
        int count; // pixels drawn; 0: not counted
    };
    const Case cases[] = {
        {ShapeKind::Rechteck, true, {10, 10}, {20, 20}, QRect(10, 10, 10, 10), 100},
        {ShapeKind::Rechteck, false, {10, 10}, {20, 20}, QRect(10, 10, 10, 10), 36},
        {ShapeKind::Quadrat, false, {10, 10}, {30, 16}, QRect(10, 10, 6, 6), 20},
        {ShapeKind::Kreis, true, {30, 30}, {10, 20}, QRect(QPoint(19, 19), QPoint(30, 30)), 0},
        {ShapeKind::Ellipse, false, {5, 8}, {45, 28}, QRect(QPoint(5, 8), QPoint(44, 27)), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.kind) << (c.filled ? " filled" : " outlined"));
        View v(testutil::solidImage(60, 40, 0));
        Document& doc = v.doc();
        doc.setcol1(0xFFFFFF);
        v.view.setTool(&v.shape);
        v.options().Typ = c.kind;
        v.options().Filled = c.filled;
        v.drag(c.from, c.to);
        QRect drawn;
        int count = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 60; ++x)
                if (getpixel(doc.Image, x, y) == 0xFFFFFF) {
                    drawn |= QRect(x, y, 1, 1);
                    ++count;
                }
        EXPECT_EQ(drawn, c.box);
        if (c.count) {
            EXPECT_EQ(count, c.count);
        }
        const QPoint middle = c.box.center();
        EXPECT_EQ(getpixel(doc.Image, middle.x(), middle.y()), c.filled ? 0xFFFFFFu : 0u);
    }
}

// The polygon fill against the plain rule: a pixel is in when its middle
// is inside by the crossing count, or when a line between the points
// passes it.
TEST(PictorionTools, PolygonFillMatchesTheCrossingRule)
{
    const std::vector<std::vector<QPoint>> polygons = {
        {{2, 2}, {20, 2}, {20, 15}, {2, 15}},
        {{5, 1}, {28, 9}, {3, 18}},
        {{1, 1}, {25, 18}, {25, 1}, {1, 18}},                       // a bow tie
        {{2, 2}, {28, 2}, {28, 18}, {15, 6}, {2, 18}},              // concave
        {{10, 2}, {14, 17}, {3, 7}, {20, 7}, {6, 17}},              // a star
        {{-5, -4}, {40, 3}, {12, 30}},                              // beyond the edges
        {{4, 4}, {20, 10}},                                          // two points: a line
    };
    for (size_t i = 0; i < polygons.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "polygon " << i);
        const std::vector<QPoint>& p = polygons[i];
        DibGuard mask;
        raster::newdib(mask.out(), 30, 20, 1, nullptr, 0);
        FillPolygon(mask.get(), p, 1);
        DibGuard expected;
        raster::newdib(expected.out(), 30, 20, 1, nullptr, 0);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x) {
                const double px = x + 0.5, py = y + 0.5;
                bool in = false;
                for (size_t k = 0, j = p.size() - 1; k < p.size() && p.size() >= 3; j = k++) {
                    if ((p[k].y() > py) != (p[j].y() > py) &&
                        px < (p[j].x() - p[k].x()) * (py - p[k].y()) / double(p[j].y() - p[k].y()) + p[k].x())
                        in = !in;
                }
                if (in)
                    raster::setpixel(expected.get(), x, y, 1);
            }
        for (size_t k = 0; k < p.size(); ++k)
            raster::line(expected.get(), p[k].x(), p[k].y(), p[(k + 1) % p.size()].x(), p[(k + 1) % p.size()].y(), 1);
        EXPECT_TRUE(testutil::identical(mask.get(), expected.get()));
    }
}

// The lasso: its line shows inverted while drawn; at the release the
// polygon closed back to the press becomes the selection, is added with
// Shift and taken away with Ctrl; at 2:1 it is taken in picture pixels.
TEST(PictorionTools, FreeSelectionReplacesAddsAndSubtracts)
{
    View v(testutil::solidImage(60, 40, 0x336699));
    Document& doc = v.doc();
    v.view.setTool(&v.freeSelect);

    v.send(QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
    for (QPoint p : {QPoint(30, 10), QPoint(30, 30), QPoint(10, 30)})
        v.send(QEvent::MouseMove, p, Qt::LeftButton);
    EXPECT_EQ(v.grab().pixel(30, 20), screen(0xCC9966)); // inverted
    EXPECT_EQ(v.grab().pixel(20, 20), screen(0x336699));
    v.send(QEvent::MouseButtonRelease, {10, 30}, Qt::LeftButton);
    EXPECT_FALSE(doc.Tracking);
    DibGuard expected;
    raster::newdib(expected.out(), 60, 40, 1, nullptr, 0);
    raster::recht_filled(expected.get(), 10, 10, 30, 30, 1);
    EXPECT_TRUE(testutil::identical(doc.SelMask, expected.get()));
    EXPECT_EQ(doc.selectionRect(), QRect(QPoint(10, 10), QPoint(30, 30)));

    stroke(v, {{40, 5}, {50, 5}, {50, 15}, {40, 15}}, Qt::LeftButton, Qt::ShiftModifier);
    raster::recht_filled(expected.get(), 40, 5, 50, 15, 1);
    stroke(v, {{15, 15}, {20, 15}, {20, 20}, {15, 20}}, Qt::LeftButton, Qt::ControlModifier);
    raster::recht_filled(expected.get(), 15, 15, 20, 20, 0);
    EXPECT_TRUE(testutil::identical(doc.SelMask, expected.get()));
    EXPECT_EQ(doc.UndoCount, 3);

    // Pressed inside without keys, the right button clears the selection.
    v.click({12, 12}, Qt::RightButton);
    EXPECT_FALSE(doc.HasSelection);

    v.view.SetZoom(2, 1);
    stroke(v, {{20, 20}, {60, 20}, {60, 60}, {20, 60}});
    raster::recht_filled(expected.get(), 0, 0, 59, 39, 0);
    raster::recht_filled(expected.get(), 10, 10, 30, 30, 1);
    EXPECT_TRUE(testutil::identical(doc.SelMask, expected.get()));
}

// The wand selects the pixels a flood fill from the point changes: pixels
// of the region already at the fill value stay out. Shift adds, Ctrl takes
// away, a right click inside clears.
TEST(PictorionTools, MagicWandSelectsWhatItsFillChanges)
{
    // Grey 200 around two squares of grey 1; the left one holds a 2 x 2
    // block of grey 0, within the tolerance of grey 1.
    TDibRecord image = greyPicture(40, 30, 200);
    raster::recht_filled(image, 5, 5, 14, 14, 1);
    raster::recht_filled(image, 8, 8, 9, 9, 0);
    raster::recht_filled(image, 20, 5, 29, 14, 1);
    DibGuard original(raster::MakeDIBCopy(image));
    View v(image);
    Document& doc = v.doc();
    v.view.setTool(&v.wand);
    v.options().Brush.Tolerance = 5;

    auto maskOf = [](const std::vector<QRect>& on, const std::vector<QRect>& off) {
        DibGuard mask;
        raster::newdib(mask.out(), 40, 30, 1, nullptr, 0);
        for (const QRect& r : on)
            raster::recht_filled(mask.get(), r.left(), r.top(), r.right(), r.bottom(), 1);
        for (const QRect& r : off)
            raster::recht_filled(mask.get(), r.left(), r.top(), r.right(), r.bottom(), 0);
        return mask;
    };
    const QRect left(QPoint(5, 5), QPoint(14, 14)), right(QPoint(20, 5), QPoint(29, 14)), block(8, 8, 2, 2);

    v.click({6, 6});
    DibGuard expected = maskOf({left}, {block});
    EXPECT_TRUE(testutil::identical(doc.SelMask, expected.get()));
    EXPECT_TRUE(testutil::identical(doc.Image, original.get()));
    v.click({21, 6}, Qt::LeftButton, Qt::ShiftModifier);
    expected = maskOf({left, right}, {block});
    EXPECT_TRUE(testutil::identical(doc.SelMask, expected.get()));
    v.click({6, 6}, Qt::LeftButton, Qt::ControlModifier);
    expected = maskOf({right}, {});
    EXPECT_TRUE(testutil::identical(doc.SelMask, expected.get()));
    // A click outside without keys replaces; on grey 0 the fill value is
    // the last colour, so the whole square changes.
    v.click({8, 8});
    expected = maskOf({left}, {});
    EXPECT_TRUE(testutil::identical(doc.SelMask, expected.get()));
    EXPECT_EQ(doc.UndoCount, 3);
    v.click({8, 8}, Qt::RightButton);
    EXPECT_FALSE(doc.HasSelection);
}

// The pipette takes the pixel under the point as the first or second
// colour, and as the mouse moves shows the colour under it: palette
// pictures with their index, 24-bit pictures without.
TEST(PictorionTools, PipetteTakesAndShowsTheColourUnderThePoint)
{
    for (int bits : {24, 8}) {
        SCOPED_TRACE(testing::Message() << bits << " bits");
        TDibRecord image = testutil::patternImage(30, 20, bits, 7);
        View v(image);
        Document& doc = v.doc();
        v.view.setTool(&v.pipette);
        v.view.SetZoom(2, 1);
        const uint32_t a = getpixel(doc.Image, 5, 6), b = getpixel(doc.Image, 12, 3);
        v.send(QEvent::MouseMove, {11, 13}, Qt::NoButton);
        EXPECT_EQ(v.window.colourIndex, bits == 24 ? -1 : int(a));
        EXPECT_EQ(v.window.colour, testutil::colourAt(doc.Image, 5, 6));
        v.click({11, 13});
        v.click({25, 7}, Qt::RightButton);
        EXPECT_EQ(doc.Col1, a);
        EXPECT_EQ(doc.Col2, b);
        EXPECT_EQ(v.window.swatch[1], testutil::colourAt(doc.Image, 5, 6));
        EXPECT_EQ(v.window.swatch[2], testutil::colourAt(doc.Image, 12, 3));
        EXPECT_EQ(doc.UndoCount, 0);
    }
}

// With Dichte 100, Transparenz 0 and Härte 100 the pen paints the plain
// colour under its tip all along the mouse's way; each move repaints only
// the stretch it painted; one undo takes the stroke back.
TEST(PictorionTools, PenPaintsAlongTheMouseAndRepaintsOnlyTheStroke)
{
    View v(testutil::solidImage(200, 150, 0));
    Document& doc = v.doc();
    doc.setcol1(0x0000FF);
    v.view.setTool(&v.pen);
    BrushOptions& brush = v.options().Brush;
    brush.Size = 5;
    brush.Form = BrushForm::Quadrat;
    brush.Hardness = 100;
    brush.Density = 100;
    brush.Transparency = 0;

    testutil::PaintSpy spy;
    v.view.PaintBox1->installEventFilter(&spy);
    QApplication::processEvents();
    v.send(QEvent::MouseButtonPress, {20, 20}, Qt::LeftButton);
    QApplication::processEvents();
    spy.painted.clear();
    v.send(QEvent::MouseMove, {40, 20}, Qt::LeftButton);
    QApplication::processEvents();
    QRect painted;
    for (const QRect& r : spy.painted)
        painted |= r;
    EXPECT_TRUE(QRect(QPoint(17, 17), QPoint(43, 23)).contains(painted))
        << painted.x() << "," << painted.y() << " " << painted.width() << "x" << painted.height();
    v.send(QEvent::MouseMove, {60, 20}, Qt::LeftButton);
    v.send(QEvent::MouseButtonRelease, {60, 20}, Qt::LeftButton);
    v.view.PaintBox1->removeEventFilter(&spy);

    DibGuard black(testutil::solidImage(200, 150, 0));
    EXPECT_EQ(testutil::pixelValues(doc.Image), withBoxes(black.get(), {{QRect(QPoint(18, 18), QPoint(62, 22)), 0x0000FF}}));
    EXPECT_EQ(v.grab().pixel(40, 22), screen(0x0000FF));
    EXPECT_EQ(doc.UndoCount, 1);
    doc.LoadFromUndo();
    EXPECT_TRUE(testutil::identical(doc.Image, black.get()));
}

// The clone pen: without a source it tells how to set one and changes
// nothing; after a Shift-click it copies from the source with the offset of
// the stroke's first point, showing an X where it copies from.
TEST(PictorionTools, CloneNeedsASourceThenCopiesFromIt)
{
    TDibRecord image = testutil::patternImage(100, 80, 24, 3);
    DibGuard original(raster::MakeDIBCopy(image));
    View v(image);
    Document& doc = v.doc();
    v.view.setTool(&v.clone);
    BrushOptions& brush = v.options().Brush;
    brush.Size = 3;
    brush.Form = BrushForm::Quadrat;
    brush.Hardness = 100;

    platform::MessageBoxScript boxes;
    v.click({50, 40});
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("Sie müssen zuerst einen Startpunkt wählen, indem Sie mit "
                                                    "gedrückter Shift-Taste auf das Bild klicken!"));
    EXPECT_EQ(boxes.shown()[0].caption, QStringLiteral("Fehler: kein Startpunkt!"));
    EXPECT_EQ(boxes.shown()[0].icon, platform::MsgIcon::Error);
    EXPECT_EQ(doc.UndoCount, 0);
    EXPECT_TRUE(testutil::identical(doc.Image, original.get()));

    v.click({10, 10}, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_EQ(doc.UndoCount, 0);
    v.send(QEvent::MouseButtonPress, {50, 40}, Qt::LeftButton);
    v.send(QEvent::MouseMove, {60, 40}, Qt::LeftButton);
    // The X stands on (20, 10), where the mouse's pixel comes from.
    const uint32_t under = getpixel(doc.Image, 23, 13);
    EXPECT_EQ(v.grab().pixel(23, 13), screen(~under & 0xFFFFFF));
    v.send(QEvent::MouseButtonRelease, {60, 40}, Qt::LeftButton);
    EXPECT_EQ(v.grab().pixel(23, 13), screen(under));
    EXPECT_TRUE(boxes.shown().size() == 1);

    std::vector<uint32_t> expected = testutil::pixelValues(original.get());
    for (int y = 39; y <= 41; ++y)
        for (int x = 49; x <= 61; ++x)
            expected[size_t(y * 100 + x)] = getpixel(original.get(), x - 40, y - 30);
    EXPECT_EQ(testutil::pixelValues(doc.Image), expected);
}

// The colour replacer paints the button's colour over pixels near the
// other button's colour only; the retouch pen works on 24-bit pictures
// only and says so elsewhere.
TEST(PictorionTools, ReplacerAndRetouchPen)
{
    struct Case {
        Qt::MouseButton button;
        uint32_t painted; // the colour the stroke leaves on the near half
    };
    for (const Case c : {Case{Qt::LeftButton, 0xFF0000}, Case{Qt::RightButton, 0x0000F8}}) {
        // The left half is near Col2, the right half near Col1.
        TDibRecord image = testutil::solidImage(40, 20, 0x0000F0);
        raster::recht_filled(image, 20, 0, 39, 19, 0xF80000);
        View v(image);
        Document& doc = v.doc();
        doc.setcol1(0xFF0000);
        doc.setcol2(0x0000F8);
        v.view.setTool(&v.replace);
        v.options().Brush.Size = 1;
        v.options().Brush.Tolerance = 20;
        stroke(v, {{5, 10}, {35, 10}}, c.button);
        const bool left = c.button == Qt::LeftButton;
        for (int x = 0; x < 40; ++x) {
            const bool nearHalf = left ? x < 20 : x >= 20;
            const uint32_t before = x < 20 ? 0x0000F0 : 0xF80000;
            const uint32_t want = x >= 5 && x <= 35 && nearHalf ? c.painted : before;
            ASSERT_EQ(getpixel(doc.Image, x, 10), want) << x << (left ? " left" : " right");
        }
    }

    platform::MessageBoxScript boxes;
    {
        View v(testutil::solidImage(20, 20, 3, 8));
        v.view.setTool(&v.retouch);
        v.click({5, 5});
        ASSERT_EQ(boxes.texts(), QStringList{QStringLiteral(
                                     "Sie können dieses Werkzeug nur bei Truecolor Bildern mit 24 Bits pro Pixel einsetzen!")});
        EXPECT_EQ(boxes.shown()[0].caption, QStringLiteral("Achtung!"));
        EXPECT_EQ(boxes.shown()[0].icon, platform::MsgIcon::Information);
        EXPECT_EQ(v.doc().UndoCount, 0);
        EXPECT_EQ(getpixel(v.doc().Image, 5, 5), 3u);
    }
    View v(testutil::solidImage(20, 20, 0x404040));
    v.view.setTool(&v.retouch);
    v.options().Brush.Size = 1;
    v.options().Brush.Retouch = RetouchMode::Aufhellen;
    v.click({5, 5});
    // The press and the release each stamp once.
    EXPECT_EQ(getpixel(v.doc().Image, 5, 5), 0x505050u);
    EXPECT_EQ(getpixel(v.doc().Image, 6, 5), 0x404040u);
    EXPECT_EQ(boxes.shown().size(), 1u);
}

// The bucket: "Muster" without a pattern is refused with its message; a
// fill stays inside the selection; a pattern comes in the picture's own
// colours.
TEST(PictorionTools, BucketFillsTheRegionWithinTheSelection)
{
    TDibRecord image = greyPicture(30, 20, 200);
    raster::rechteck(image, 4, 4, 25, 15, 0); // a frame of grey 0
    DibGuard original(raster::MakeDIBCopy(image));
    View v(image);
    Document& doc = v.doc();
    v.view.setTool(&v.fill);
    doc.setcol1(50);
    doc.setcol2(60);

    platform::MessageBoxScript boxes;
    v.options().FillStyleIndex = FillPattern;
    v.click({10, 10});
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Sie müssen zuerst ein Muster auswählen!")});
    EXPECT_EQ(doc.UndoCount, 0);
    EXPECT_TRUE(testutil::identical(doc.Image, original.get()));

    v.options().FillStyleIndex = FillSolid;
    v.click({10, 10}, Qt::RightButton);
    EXPECT_EQ(testutil::pixelValues(doc.Image), withBoxes(original.get(), {{QRect(QPoint(5, 5), QPoint(24, 14)), 60}}));
    doc.LoadFromUndo();

    raster::recht_filled(doc.SelMask, 0, 0, 14, 19, 1);
    doc.UpdateSelddib();
    v.click({10, 10});
    EXPECT_EQ(testutil::pixelValues(doc.Image), withBoxes(original.get(), {{QRect(QPoint(5, 5), QPoint(14, 14)), 50}}));
    doc.LoadFromUndo();
    doc.ClearSelection();

    // A 24-bit pattern of two greys, tiled from the corner in the nearest
    // entries of the picture's ramp.
    DibGuard pattern(testutil::solidImage(2, 1, 0x0A0A0A));
    raster::setpixel(pattern.get(), 1, 0, 0x7F7F7F);
    v.options().Pattern = pattern.get();
    v.options().FillStyleIndex = FillPattern;
    v.click({10, 10});
    for (int x = 5; x <= 24; ++x)
        ASSERT_EQ(getpixel(doc.Image, x, 9), x % 2 ? 127u : 10u) << x;
    EXPECT_EQ(getpixel(doc.Image, 4, 9), 0u);
    v.options().Pattern = TDibRecord{};
}

// Pictures brought to another picture's depth and colours: palette to
// 24 bits by their colours, to a palette by the nearest entry.
TEST(PictorionTools, CompatibleCopyKeepsTheColours)
{
    DibGuard grey(greyPicture(4, 1, 0));
    DibGuard truecolour(testutil::solidImage(4, 1, 0));
    const uint32_t colours[4] = {0x000000, 0x101010, 0x0F0E0D, 0xFFFFFF};
    for (int x = 0; x < 4; ++x)
        raster::setpixel(truecolour.get(), x, 0, colours[x]);

    DibGuard toPalette(CompatibleCopy(grey.get(), truecolour.get()));
    ASSERT_TRUE(toPalette);
    EXPECT_EQ(raster::DibBitCount(toPalette.get()), 8);
    EXPECT_EQ(testutil::pixelValues(toPalette.get()), (std::vector<uint32_t>{0, 16, 14, 255}));

    DibGuard back(CompatibleCopy(truecolour.get(), toPalette.get()));
    EXPECT_EQ(testutil::pixelValues(back.get()), (std::vector<uint32_t>{0x000000, 0x101010, 0x0E0E0E, 0xFFFFFF}));

    // Four bits to eight: each index by its colour.
    DibGuard four(testutil::patternImage(4, 1, 4, 2));
    DibGuard eight(CompatibleCopy(grey.get(), four.get()));
    for (int x = 0; x < 4; ++x) {
        const uint32_t c = testutil::colourAt(four.get(), x, 0);
        const int r = int(c & 0xFF), g = int((c >> 8) & 0xFF), b = int((c >> 16) & 0xFF);
        const uint32_t v = getpixel(eight.get(), x, 0);
        const int off = (r - int(v)) * (r - int(v)) + (g - int(v)) * (g - int(v)) + (b - int(v)) * (b - int(v));
        for (int other = 0; other < 256; ++other)
            ASSERT_LE(off, (r - other) * (r - other) + (g - other) * (g - other) + (b - other) * (b - other));
    }

    TDibRecord replaced = raster::MakeDIBCopy(truecolour.get());
    ASSERT_TRUE(MakeCompatibleDib(grey.get(), replaced));
    EXPECT_EQ(raster::DibBitCount(replaced), 8);
    raster::deldib(replaced);
}
