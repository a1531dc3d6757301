/*
 * Tests the image editor's MDI child view: how it paints the picture at each zoom, how the
 * marching ants step, and how the select, zoom and hand tools respond to the mouse. Each test
 * wraps a picture in the View fixture and drives the view with synthesized mouse events or direct
 * calls such as SetZoom and Timer1Timer. It then compares the grabbed widget image, or the
 * document's SelMask, Outline, UndoCount and Floating state, against values the test computes
 * itself. boxMask builds the expected selection masks from rectangles. The random test runs 400
 * mixed actions per colour depth and checks the document's invariants after every one.
 */
#include "imageeditor/mdichild.h"
#include "imageeditor/viewtools.h"
#include "tests/imageeditor/floatcheck.h"
#include "tests/imageeditor/viewfixture.h"

#include "platform/msgbox.h"
#include "raster/rasterio.h"
#include "tests/testutil.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace imageeditor;
using raster::DibHeight;
using raster::DibWidth;
using raster::getpixel;
using raster::TDibRecord;

namespace {

using testutil::PaintSpy;
using testutil::colourAt;
using testutil::screen;
using testutil::View;

// Builds an expected selection mask, one value per pixel in row-major order. A pixel is 1 when
// some add rect contains it and no remove rect does; removes are applied after adds, so they win.
// Example: add (10,10,10,10) and remove (12,12,3,3) gives 1 at (11,11) and 0 at (13,13). An empty
// add list yields all zeros.
std::vector<uint32_t> boxMask(int width, int height, const std::vector<QRect>& add, const std::vector<QRect>& remove)
{
    std::vector<uint32_t> mask(size_t(width * height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            bool on = false;
            for (const QRect& r : add)
                on = on || r.contains(x, y);
            for (const QRect& r : remove)
                on = on && !r.contains(x, y);
            // The bool is stored as 0 or 1, the values the tests compare against pixelValues of
            // doc.SelMask.
            mask[size_t(y * width + x)] = on;
        }
    return mask;
}

} // namespace

// Every zoom draws each picture pixel as its n x n block (or every d-th
// pixel), whichever part of the view is painted.
TEST(TMDIChildPaint, ShowsThePictureAtEveryZoom)
{
    // bits is the picture depth, num:den the zoom ratio, and part the painted region in view
    // coordinates; a null part means the whole paint box.
    struct Case {
        int bits, num, den;
        QRect part;
    };
    const Case cases[] = {
        {24, 1, 1, {}}, {24, 4, 1, {}}, {24, 3, 1, QRect(13, 7, 31, 20)}, {24, 1, 2, QRect(3, 1, 9, 7)}, {8, 2, 1, QRect(5, 3, 21, 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits " << c.num << ":" << c.den);
        View v(testutil::patternImage(40, 30, c.bits, 4));
        v.view.SetZoom(c.num, c.den);
        // The paint box is the picture scaled by num/den with integer division, e.g. 40 * 1 / 2 =
        // 20 and 30 * 1 / 2 = 15 at 1:2.
        ASSERT_EQ(v.view.PaintBox1->size(), QSize(40 * c.num / c.den, 30 * c.num / c.den));
        const QRect part = c.part.isNull() ? QRect(QPoint(0, 0), v.view.PaintBox1->size()) : c.part;
        // grab(part) returns only that region, so shown is indexed from 0 and part's origin is
        // added back below.
        const QImage shown = v.grab(part);
        int wrong = 0;
        for (int y = 0; y < part.height(); ++y)
            for (int x = 0; x < part.width(); ++x) {
                // Maps each view pixel back to a picture pixel by multiplying by den/num and
                // truncating: at 3:1 view x 13 gives 13 / 3 = 4, and at 1:2 view x 3 gives picture
                // x 6.
                const int ix = (part.x() + x) * c.den / c.num, iy = (part.y() + y) * c.den / c.num;
                // Only the low 24 bits are compared, so the alpha byte of the grabbed pixel plays
                // no part.
                wrong += (shown.pixel(x, y) & 0xFFFFFF) != (screen(colourAt(v.doc().Image, ix, iy)) & 0xFFFFFF);
            }
        EXPECT_EQ(wrong, 0);
    }
}

// The ants: at 1:1 each outline pixel is white or black by its place and
// the phase, which runs 0..9 and round; at 4:1 each is a 4 x 4 square.
TEST(TMDIChildPaint, MarchingAntsPhasesAndSquares)
{
    View v(testutil::solidImage(30, 20, 0x808080));
    Document& doc = v.doc();
    // Selects the inclusive box from (3,2) to (12,9), written straight into the mask;
    // UpdateSelddib follows so the outline read below reflects it.
    raster::recht_filled(doc.SelMask, 3, 2, 12, 9, 1);
    doc.UpdateSelddib();
    const QRgb grey = screen(0x808080);
    for (int zoom : {1, 4}) {
        v.view.SetZoom(zoom, 1);
        for (int step = 0; step < 12; ++step) {
            // The phase is read before the grab; Timer1Timer at the end of the step advances it,
            // so after ten ticks it is back at 0.
            const int phase = doc.AntsPhase;
            EXPECT_EQ(phase, step % 10);
            const QImage shown = v.grab();
            int wrong = 0;
            for (const OutlinePoint& p : doc.Outline) {
                // At 1:1 the pattern is 5-pixel bands whose x position is shifted by the phase; at
                // 4:1 both x and y are shifted. Example at phase 0: point (5,2) gives 1 + 0 = 1,
                // odd, white, and point (3,2) gives 0, black.
                const bool white = zoom == 1 ? ((p.x + phase) / 5 + p.y / 5) % 2 == 1
                                             : ((p.x + phase) / 5 + (p.y + phase) / 5) % 2 == 1;
                // At zoom n each outline pixel covers an n x n block of the view, and every pixel
                // of it must carry the ant colour.
                for (int dy = 0; dy < zoom; ++dy)
                    for (int dx = 0; dx < zoom; ++dx)
                        wrong += shown.pixel(p.x * zoom + dx, p.y * zoom + dy) != (white ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
            }
            EXPECT_EQ(wrong, 0) << "phase " << phase << " at " << zoom << ":1";
            EXPECT_EQ(shown.pixel(5 * zoom, 5 * zoom), grey); // inside the selection
            EXPECT_EQ(shown.pixel(13 * zoom, 5 * zoom), grey); // beside it
            v.view.Timer1Timer();
        }
        // Twelve ticks leave the phase at 2, so it is stepped round to 0; the 4:1 pass then starts
        // where step % 10 expects.
        while (doc.AntsPhase != 0)
            v.view.Timer1Timer();
    }
    // With Tracking set, a timer tick leaves the phase unchanged.
    doc.Tracking = true; // no ants moving during a mouse action
    v.view.Timer1Timer();
    EXPECT_EQ(doc.AntsPhase, 0);
    doc.Tracking = false;
}

TEST(TMDIChildMouse, RectangleSelectionReplacesAddsAndSubtracts)
{
    View v(testutil::solidImage(60, 40, 0x336699));
    Document& doc = v.doc();
    v.view.setTool(&v.select);

    // While the button is down the box shows inverted, and the status tells
    // its size; the release takes it away.
    v.send(QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
    v.send(QEvent::MouseMove, {20, 20}, Qt::LeftButton);
    // Both corners are shown, and the size counts inclusively: 20 - 10 + 1 = 11.
    EXPECT_EQ(v.window.status[0], QStringLiteral("( 10 , 10 ) ->( 20 , 20 ) = ( 11 x 11 )"));
    // 60 x 40 at 24 bits gives 16777216 colours and 60 * 40 * 3 = 7200 bytes of pixels, shown as 7
    // KByte.
    EXPECT_EQ(v.window.status[1], QStringLiteral("Bild: 60 x 40 x 16777216 - 7 KByte   "));
    QImage shown = v.grab();
    // 0x336699 inverted per channel is 0xCC9966 (0xFF - 0x33 = 0xCC). Only the box's border is
    // inverted, and its right edge is column 19.
    EXPECT_EQ(shown.pixel(10, 10), screen(0xCC9966)); // inverted
    EXPECT_EQ(shown.pixel(19, 15), screen(0xCC9966));
    EXPECT_EQ(shown.pixel(20, 15), screen(0x336699)); // the far corner less one
    EXPECT_EQ(shown.pixel(15, 15), screen(0x336699));
    v.send(QEvent::MouseButtonRelease, {20, 20}, Qt::LeftButton);
    EXPECT_FALSE(doc.Tracking);
    // Releasing at (20,20) selects 10..19 on each axis: the far corner is left out, although the
    // status counted 11.
    EXPECT_EQ(testutil::pixelValues(doc.SelMask), boxMask(60, 40, {QRect(10, 10, 10, 10)}, {}));
    shown = v.grab();
    // By the phase 0 rule, (19,10) gives 19/5 + 10/5 = 5, odd, white, and (19,15) gives 3 + 3 = 6,
    // even, black.
    EXPECT_EQ(shown.pixel(19, 10), qRgb(255, 255, 255)); // now the ants of phase 0
    EXPECT_EQ(shown.pixel(19, 15), qRgb(0, 0, 0));
    EXPECT_EQ(shown.pixel(15, 15), screen(0x336699));

    // Shift adds a box to the selection and Control takes one away.
    v.drag({30, 5}, {36, 9}, Qt::LeftButton, Qt::ShiftModifier);
    v.drag({12, 12}, {15, 15}, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(testutil::pixelValues(doc.SelMask),
              boxMask(60, 40, {QRect(10, 10, 10, 10), QRect(30, 5, 6, 4)}, {QRect(12, 12, 3, 3)}));
    // Each of the three finished selection drags left one undo step.
    EXPECT_EQ(doc.UndoCount, 3);

    // At 2:1 the box is taken in picture pixels; a plain drag replaces.
    v.view.SetZoom(2, 1);
    // At 2:1, view points 10 and 20 become picture points 5 and 10, hence the box (5,5,5,5).
    v.drag({10, 10}, {20, 20});
    EXPECT_EQ(testutil::pixelValues(doc.SelMask), boxMask(60, 40, {QRect(5, 5, 5, 5)}, {}));
    // A right click inside the selection clears it.
    v.click({14, 14}, Qt::RightButton);
    // View (14,14) at 2:1 is picture (7,7), inside the 5..9 box.
    EXPECT_FALSE(doc.HasSelection);
    EXPECT_EQ(testutil::pixelValues(doc.SelMask), boxMask(60, 40, {}, {}));
}

TEST(TMDIChildMouse, ZoomToolStepsAboutThePointWithinLimits)
{
    // The second argument sizes the view; being smaller than the 300 x 200 picture, it leaves room
    // to scroll.
    View v(testutil::solidImage(300, 200, 0), {160, 120});
    v.view.setTool(&v.zoom);
    v.view.setScrollPosition({100, 60});
    const QPoint scroll0 = v.view.scrollPosition();
    ASSERT_EQ(scroll0, QPoint(100, 60)) << "the view scrolls at 1:1";

    // At 1:1 with scroll (100,60), viewport offset (30,20) is picture point (130,80).
    v.click(scroll0 + QPoint(30, 20)); // picture point (130, 80)
    Document& doc = v.doc();
    EXPECT_EQ(std::make_pair(doc.ZoomNum, doc.ZoomDen), std::make_pair(2, 1));
    EXPECT_EQ(v.view.PaintBox1->size(), QSize(600, 400));
    const QSize port = v.view.ScrollBox1->viewport()->size();
    // At 2:1 the clicked picture point (130,80) lands at (260,160) and is centred in the viewport.
    EXPECT_EQ(v.view.scrollPosition(), QPoint(260 - port.width() / 2, 160 - port.height() / 2));
    EXPECT_EQ(v.window.zoomEntry, 14);
    EXPECT_EQ(v.window.caption, QStringLiteral("Lumivox: Pictorion - NONAME [2:1]"));

    // Two right clicks step down 2:1, 1:1, 1:2. At 1:2 the 150 x 100 picture fits the view, so the
    // scroll returns to (0,0).
    v.click({0, 0}, Qt::RightButton);
    v.click({0, 0}, Qt::RightButton);
    EXPECT_EQ(std::make_pair(doc.ZoomNum, doc.ZoomDen), std::make_pair(1, 2));
    EXPECT_EQ(v.view.scrollPosition(), QPoint(0, 0));
    EXPECT_EQ(v.window.zoomEntry, 16);

    v.view.SetZoom(16, 1);
    // At 16:1 a left click leaves the zoom unchanged, and at 1:16 a right click does too: these
    // are the ends of the range.
    v.click({10, 10});
    EXPECT_EQ(std::make_pair(doc.ZoomNum, doc.ZoomDen), std::make_pair(16, 1));
    v.view.SetZoom(1, 16);
    v.click({3, 3}, Qt::RightButton);
    EXPECT_EQ(std::make_pair(doc.ZoomNum, doc.ZoomDen), std::make_pair(1, 16));
    // 300 / 16 and 200 / 16 truncate to 18 x 12.
    EXPECT_EQ(v.view.PaintBox1->size(), QSize(300 / 16, 200 / 16));
}

// Zooming keeps the middle of the view, but never right of the picture's
// middle: seen from its right half, a wide picture zooms about its middle.
TEST(TMDIChildMouse, SetZoomCentresAtMostOnThePicturesMiddle)
{
    View v(testutil::solidImage(400, 100, 0), {200, 150});
    // The scroll may stop short of 200 when the viewport is wider than 200; the assert below
    // checks that limit.
    v.view.setScrollPosition({200, 0});
    const int width = v.view.ScrollBox1->viewport()->width();
    ASSERT_EQ(v.view.scrollPosition().x(), std::min(200, 400 - width));
    v.view.SetZoom(4, 1);
    const QSize port = v.view.ScrollBox1->viewport()->size();
    // The view's middle would lie right of the picture's middle x 200, so the zoom centres on 200,
    // which is 800 at 4:1. Vertically the middle 50 becomes 200, and the scroll is clamped at 0.
    EXPECT_EQ(v.view.scrollPosition(), QPoint(200 * 4 - port.width() / 2, std::max(0, 50 * 4 - port.height() / 2)));
    EXPECT_EQ(v.window.zoomEntry, 12);
}

// The hand pressed inside the selection moves it; the view shows the
// picture with the selection at its new place, and only the places the
// float left and reached are painted again.
TEST(TMDIChildMouse, HandMovesTheSelectionAndPansTheView)
{
    TDibRecord image = testutil::patternImage(300, 200, 24, 8);
    // A separate copy of the picture is kept, owned by the guard, to compare against after the
    // move and after undoing everything.
    raster::DibGuard original(raster::MakeDIBCopy(image));
    View v(image, {200, 150});
    Document& doc = v.doc();
    v.view.setTool(&v.hand);
    // Col2 is black; the hole the lifted selection leaves is filled with it, as checked further
    // down.
    doc.setcol2(0x000000);
    // recht_filled takes inclusive corners: this selects x 3..10 and y 3..8, a box 8 x 6.
    raster::recht_filled(doc.SelMask, 3, 3, 10, 8, 1);
    doc.UpdateSelddib();

    PaintSpy spy;
    v.view.PaintBox1->installEventFilter(&spy);
    // Pending paints are flushed and the record is cleared, so the spy holds only the repaints the
    // drag causes.
    QApplication::processEvents();
    spy.painted.clear();
    v.send(QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton);
    QApplication::processEvents();
    spy.painted.clear();
    // The drag totals (+10,+4), moving the float from (3,3) to (13,7).
    v.send(QEvent::MouseMove, {10, 7}, Qt::LeftButton);
    v.send(QEvent::MouseMove, {15, 9}, Qt::LeftButton);
    QApplication::processEvents();
    QRect painted;
    for (const QRect& r : spy.painted)
        painted |= r;
    // The float's old place spans x 3..10, y 3..8 and its new place x 13..20, y 7..12. Together
    // they fit in (3,3,18,10), so nothing outside was repainted.
    EXPECT_TRUE(QRect(3, 3, 18, 10).contains(painted)) << painted.x() << "," << painted.y() << " " << painted.width()
                                                       << "x" << painted.height();
    v.send(QEvent::MouseButtonRelease, {15, 9}, Qt::LeftButton);
    v.view.PaintBox1->removeEventFilter(&spy);

    EXPECT_TRUE(doc.Floating);
    EXPECT_EQ(doc.selectionRect(), QRect(13, 7, 8, 6));
    const QImage shown = v.grab();
    // Rows 8..11 and columns 14..19 lie one pixel inside the moved box, 13..20 by 7..12, away from
    // the outline. They hold the source pixels offset by (10,4).
    for (int y = 8; y <= 11; ++y)
        for (int x = 14; x <= 19; ++x) { // inside, clear of the ants
            ASSERT_EQ(getpixel(doc.Image, x, y), getpixel(original.get(), x - 10, y - 4));
            EXPECT_EQ(shown.pixel(x, y), screen(getpixel(original.get(), x - 10, y - 4)));
        }
    // (4,4) was inside the old box and lies outside the new one.
    EXPECT_EQ(getpixel(doc.Image, 4, 4), 0u); // the hole left behind is Col2

    // Pressed outside, the hand pans: the picture follows the mouse.
    // The mouse goes 20 left and 10 up on the screen; the paint box
    // coordinates it reports move with the scroll.
    v.view.setScrollPosition({50, 40});
    // The view reports press positions in paint box coordinates, which are the screen position
    // plus the scroll.
    auto onBox = [&](QPoint onScreen) { return onScreen + v.view.scrollPosition(); };
    v.send(QEvent::MouseButtonPress, onBox({70, 50}), Qt::LeftButton);
    v.send(QEvent::MouseMove, onBox({60, 45}), Qt::LeftButton);
    v.send(QEvent::MouseMove, onBox({50, 40}), Qt::LeftButton);
    v.send(QEvent::MouseButtonRelease, onBox({50, 40}), Qt::LeftButton);
    // The mouse went 20 left and 10 up on screen; the picture follows it, so the scroll grows from
    // (50,40) by (20,10).
    EXPECT_EQ(v.view.scrollPosition(), QPoint(70, 50));

    // Undoing every step brings back the original picture and drops the float.
    while (doc.UndoCount > 0)
        doc.LoadFromUndo();
    EXPECT_TRUE(testutil::identical(doc.Image, original.get()));
    EXPECT_FALSE(doc.Floating);
}

// A few hundred random selections, floats, drags, drops, pastes, strokes,
// figures, fills, undos and zooms with every tool: after each, the picture
// shows the float at its place over the background, the mask matches the
// picture and the outline the mask.
TEST(TMDIChildMouse, RandomActionsKeepTheFloatRule)
{
    // The script answers the message boxes the clone pen without a source and the retouch pen on
    // palette pictures bring up.
    platform::MessageBoxScript boxes; // the clone pen without a source, the retouch pen on palette pictures
    for (int bits : {24, 8, 4}) {
        SCOPED_TRACE(testing::Message() << bits << " bits");
        View v(testutil::patternImage(48, 36, bits, 21), {120, 90});
        Document& doc = v.doc();
        // Seeding with the depth makes every run of the 400 steps repeat exactly.
        std::mt19937 random{uint32_t(bits)};
        auto pick = [&](int n) { return int(random() % uint32_t(n)); };
        auto viewPoint = [&] {
            const QSize box = v.view.PaintBox1->size();
            // Points range from -5 to the box size plus 4, so some land just outside the paint
            // box.
            return QPoint(pick(box.width() + 10) - 5, pick(box.height() + 10) - 5);
        };
        // Palette depths get an index below 1 << bits, e.g. 0..15 at 4 bits; 24 bits gets a random
        // RGB.
        auto randomColour = [&] { return bits == 24 ? uint32_t(random() & 0xFFFFFF) : uint32_t(pick(1 << bits)); };
        for (int step = 0; step < 400; ++step) {
            // There are 17 actions, 0..16. Cases 0-1, 3-4 and 11-12 share their code, so each of
            // those actions comes twice as often.
            const int action = pick(17);
            switch (action) {
            case 0:
            case 1: {
                v.view.setTool(&v.select);
                const Qt::KeyboardModifiers keys[] = {Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier};
                v.drag(viewPoint(), viewPoint(), Qt::LeftButton, keys[pick(3)]);
                break;
            }
            case 2: doc.DetachSelection(); break;
            case 3:
            case 4:
                if (doc.HasSelection) {
                    v.view.setTool(&v.hand);
                    // The hand is pressed on an outline point so that the press lands in the
                    // selection and moves it instead of panning.
                    const OutlinePoint p = doc.Outline[size_t(pick(int(doc.Outline.size())))];
                    const QPoint at(doc.toView(p.x), doc.toView(p.y));
                    v.drag(at, at + QPoint(pick(21) - 10, pick(21) - 10));
                }
                break;
            case 5: doc.MergeSelection(); break;
            case 6: doc.LoadFromUndo(); break;
            case 7: {
                v.view.setTool(&v.zoom);
                // ZoomNum * 3 > ZoomDen * 9 means above 3:1 (4:1 gives 12 > 9); then the tool only
                // zooms out, which keeps the paint box small.
                if (doc.ZoomNum * 3 > doc.ZoomDen * 9)
                    v.click(viewPoint(), Qt::RightButton);
                else
                    v.click(viewPoint(), pick(2) ? Qt::LeftButton : Qt::RightButton);
                break;
            }
            case 8: {
                const int w = 1 + pick(12), h = 1 + pick(12);
                TDibRecord piece = testutil::patternImage(w, h, bits, random());
                TDibRecord mask;
                const bool withMask = pick(2);
                if (withMask) {
                    // A 1-bit mask with a filled ellipse spanning its box makes the pasted piece
                    // non-rectangular.
                    raster::newdib(&mask, w, h, 1, nullptr, 0);
                    raster::FilledEllipse(mask, 0, 0, w - 1, h - 1, 1);
                }
                // Half the time Col2 takes the piece's first pixel colour, so Col2 matches a
                // colour inside the piece.
                if (pick(2))
                    doc.setcol2(getpixel(piece, 0, 0));
                // The undo step is saved before the piece starts floating, so the paste can be
                // undone.
                ASSERT_TRUE(doc.SaveForUndo());
                ASSERT_TRUE(doc.InitDraging(piece, mask, true, DragPlaceFloat, pick(2), withMask));
                // Moves with no button carry the floating piece; the float rule is checked
                // mid-drag, and the click drops it.
                v.send(QEvent::MouseMove, viewPoint(), Qt::NoButton);
                EXPECT_TRUE(testutil::floatShown(doc));
                v.send(QEvent::MouseMove, viewPoint(), Qt::NoButton);
                v.click(viewPoint());
                break;
            }
            case 9: {
                const int which = pick(3);
                which == 0 ? doc.SelectAll() : which == 1 ? doc.InvertSelection() : doc.SelectNone();
                break;
            }
            case 10:
                // One time in four the picture is replaced by one of 20..59 x 20..49; the mask
                // size checks below must then follow the new size.
                if (pick(4) == 0)
                    doc.SetNewSizedDib(testutil::patternImage(20 + pick(40), 20 + pick(30), bits, random()));
                break;
            case 11:
            case 12: {
                // A stroke with one of the pens, its tip chosen at random.
                Tool* pens[] = {&v.pen, &v.clone, &v.replace, &v.retouch};
                v.view.setTool(pens[pick(4)]);
                BrushOptions& brush = v.options().Brush;
                brush.Size = 1 + pick(12);
                brush.Form = BrushForm(pick(6));
                brush.Hardness = pick(101);
                brush.Density = 1 + pick(100);
                brush.Transparency = pick(101);
                brush.Tolerance = pick(201);
                brush.Aligned = pick(2);
                brush.Retouch = RetouchMode(pick(4));
                doc.setcol1(randomColour());
                // One time in three a shift-click sets the clone source before the stroke.
                if (pick(3) == 0)
                    v.click(viewPoint(), Qt::LeftButton, Qt::ShiftModifier); // the clone source
                const Qt::MouseButton button = pick(2) ? Qt::LeftButton : Qt::RightButton;
                v.send(QEvent::MouseButtonPress, viewPoint(), button);
                for (int k = pick(4); k > 0; --k)
                    v.send(QEvent::MouseMove, viewPoint(), button);
                v.send(QEvent::MouseButtonRelease, viewPoint(), button);
                break;
            }
            case 13: {
                v.view.setTool(pick(2) ? static_cast<Tool*>(&v.line) : &v.shape);
                v.options().LineWidth = 1 + pick(6);
                v.options().Typ = ShapeKind(pick(4));
                v.options().Filled = pick(2);
                doc.setcol2(randomColour());
                v.drag(viewPoint(), viewPoint(), pick(2) ? Qt::LeftButton : Qt::RightButton);
                break;
            }
            case 14: {
                v.view.setTool(&v.fill);
                // FillSolid is taken one time in six; otherwise a second draw gives an index 0..5.
                v.options().FillStyleIndex = pick(6) == 1 ? FillSolid : pick(6);
                v.options().Direction = pick(8);
                v.options().Brush.Tolerance = pick(80);
                doc.setcol1(randomColour());
                v.click(viewPoint(), pick(2) ? Qt::LeftButton : Qt::RightButton);
                break;
            }
            case 15: {
                const Qt::KeyboardModifiers keys[] = {Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier};
                const Qt::KeyboardModifiers held = keys[pick(3)];
                if (pick(2)) {
                    v.view.setTool(&v.wand);
                    v.options().Brush.Tolerance = pick(120);
                    v.click(viewPoint(), pick(2) ? Qt::LeftButton : Qt::RightButton, held);
                } else {
                    v.view.setTool(&v.freeSelect);
                    v.send(QEvent::MouseButtonPress, viewPoint(), Qt::LeftButton, held);
                    for (int k = 1 + pick(5); k > 0; --k)
                        v.send(QEvent::MouseMove, viewPoint(), Qt::LeftButton, held);
                    v.send(QEvent::MouseButtonRelease, viewPoint(), Qt::LeftButton, held);
                }
                break;
            }
            case 16:
                v.view.setTool(&v.pipette);
                v.click(viewPoint(), pick(2) ? Qt::LeftButton : Qt::RightButton);
                break;
            }
            // After each action the invariants hold: no mouse action is left open, and the float
            // is shown. The mask matches the picture's size, and at most 3 undo steps are kept.
            // HasSelection is true exactly when some mask pixel is 1, and every outline point lies
            // on a selected pixel.
            SCOPED_TRACE(testing::Message() << "step " << step << ", action " << action);
            ASSERT_FALSE(doc.Tracking);
            ASSERT_TRUE(testutil::floatShown(doc));
            ASSERT_EQ(DibWidth(doc.SelMask), DibWidth(doc.Image));
            ASSERT_EQ(DibHeight(doc.SelMask), DibHeight(doc.Image));
            ASSERT_LE(doc.UndoCount, 3);
            bool any = false;
            // The scan stops at the first selected pixel found.
            for (int y = 0; y < DibHeight(doc.SelMask) && !any; ++y)
                for (int x = 0; x < DibWidth(doc.SelMask) && !any; ++x)
                    any = getpixel(doc.SelMask, x, y) == 1;
            ASSERT_EQ(doc.HasSelection, any);
            for (const OutlinePoint& p : doc.Outline)
                ASSERT_EQ(getpixel(doc.SelMask, p.x, p.y), 1u);
        }
    }
}
