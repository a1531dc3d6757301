#include "imageeditor/document.h"
#include "tests/imageeditor/floatcheck.h"

#include "platform/msgbox.h"
#include "raster/rasterio.h"
#include "tests/testutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <utility>
#include <vector>

using namespace imageeditor;
using raster::DibHeight;
using raster::DibWidth;
using raster::getpixel;
using raster::setpixel;
using raster::TDibRecord;

namespace {

const QString kNoMemory = QStringLiteral("Fehler: nicht genug Speicher f\u00fcr diese Operation!");

// Records what the document asks of its windows.
struct RecordingHost : DocumentHost {
    std::vector<std::pair<int, platform::COLORREF>> swatches;
    QString caption;
    std::vector<QRect> repaints;
    int zoomApplied = 0;
    void paintSwatch(int which, platform::COLORREF colour) override { swatches.emplace_back(which, colour); }
    void setCaption(const QString& text) override { caption = text; }
    void repaintImage(const QRect& rect) override { repaints.push_back(rect); }
    void SetZoom(int, int) override { ++zoomApplied; }
};

// A document holding a picture; the caller's copy of the record is not
// released by the test.
struct Doc {
    RecordingHost host;
    Document doc{&host};
    explicit Doc(const TDibRecord& image) { EXPECT_TRUE(doc.TakeImage(image, QStringLiteral("NONAME"))); }
};

void selectBox(Document& doc, int x1, int y1, int x2, int y2)
{
    raster::recht_filled(doc.SelMask, x1, y1, x2, y2, 1);
    doc.UpdateSelddib();
}

std::set<std::pair<int, int>> pointSet(const Document& doc)
{
    std::set<std::pair<int, int>> out;
    for (const OutlinePoint& p : doc.Outline)
        out.insert({p.x, p.y});
    return out;
}

} // namespace

// The outline holds the selected pixels on the picture's border and those
// with an unselected neighbour left, right, above or below.
TEST(ImageDocumentOutline, TracesTheSelectedBoundaryPixels)
{
    Doc d(testutil::solidImage(10, 10, 0));
    Document& doc = d.doc;

    std::memset(doc.SelMask.Bits, 0xFF, raster::DibSizeImage(doc.SelMask));
    doc.UpdateSelddib();
    EXPECT_TRUE(doc.HasSelection);
    EXPECT_EQ(doc.Outline.size(), 36u);
    EXPECT_EQ(pointSet(doc).size(), 36u);
    for (const OutlinePoint& p : doc.Outline)
        EXPECT_TRUE(p.x == 0 || p.y == 0 || p.x == 9 || p.y == 9) << p.x << ", " << p.y;
    EXPECT_EQ(doc.selectionRect(), QRect(0, 0, 10, 10));

    std::memset(doc.SelMask.Bits, 0, raster::DibSizeImage(doc.SelMask));
    setpixel(doc.SelMask, 5, 5, 1);
    doc.AntsPhase = 7;
    doc.UpdateSelddib();
    EXPECT_EQ(doc.Outline, std::vector<OutlinePoint>(4, OutlinePoint{5, 5}));
    EXPECT_EQ(QRect(QPoint(doc.SelLeft, doc.SelTop), QPoint(doc.SelRight, doc.SelBottom)), QRect(5, 5, 1, 1));
    EXPECT_EQ(doc.AntsPhase, 0);

    setpixel(doc.SelMask, 5, 5, 0);
    doc.UpdateSelddib();
    EXPECT_FALSE(doc.HasSelection);
    EXPECT_TRUE(doc.Outline.empty());

    // Random masks: the selected pixels on the border and those with an
    // unselected neighbour.
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                setpixel(doc.SelMask, x, y, random() % 3 != 0);
        doc.UpdateSelddib();
        std::set<std::pair<int, int>> expected;
        auto sel = [&](int x, int y) { return getpixel(doc.SelMask, x, y) == 1; };
        auto border = [](int x, int y) { return x == 0 || y == 0 || x == 9 || y == 9; };
        // Pixels on the border compare with no neighbour, so they do not
        // put the pixel beside them into the outline.
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                if (sel(x, y) && (border(x, y) || !sel(x + 1, y) || !sel(x, y + 1) ||
                                  (!sel(x - 1, y) && !border(x - 1, y)) || (!sel(x, y - 1) && !border(x, y - 1))))
                    expected.insert({x, y});
        EXPECT_EQ(pointSet(doc), expected) << "round " << round;
    }
}

TEST(ImageDocumentZoom, StepsListEntriesAndLimits)
{
    struct Case {
        int num, den;
        int inNum, inDen;
        int outNum, outDen;
        int entry;
    };
    const Case cases[] = {
        {1, 1, 2, 1, 1, 2, 15}, {16, 1, 16, 1, 15, 1, 0}, {1, 16, 1, 15, 1, 16, 30},
        {1, 3, 1, 2, 1, 4, 17}, {2, 1, 3, 1, 1, 1, 14},   {1, 2, 1, 1, 1, 3, 16},
    };
    for (const Case& c : cases) {
        int n = c.num, d = c.den;
        ZoomStepIn(n, d);
        EXPECT_EQ(std::make_pair(n, d), std::make_pair(c.inNum, c.inDen)) << c.num << ":" << c.den;
        n = c.num, d = c.den;
        ZoomStepOut(n, d);
        EXPECT_EQ(std::make_pair(n, d), std::make_pair(c.outNum, c.outDen)) << c.num << ":" << c.den;
        EXPECT_EQ(ZoomBoxIndex(c.num, c.den), c.entry);
        ZoomFromBoxIndex(c.entry, n, d);
        EXPECT_EQ(std::make_pair(n, d), std::make_pair(c.num, c.den));
    }
}

TEST(ImageDocumentTexts, CaptionStatusAndSwatches)
{
    Doc d(testutil::patternImage(40, 30, 8));
    Document& doc = d.doc;
    EXPECT_EQ(d.host.caption, QStringLiteral("Lumivox: Pictorion - NONAME [1:1]"));
    // Taking the picture set Col1 0 and Col2 255 and painted both swatches
    // with their palette colours.
    ASSERT_EQ(d.host.swatches.size(), 2u);
    const auto& last = doc.Image.LogPal.palPalEntry[255];
    EXPECT_EQ(d.host.swatches[1], std::make_pair(2, platform::RGB(last.peRed, last.peGreen, last.peBlue)));
    EXPECT_EQ(doc.Col2, 255u);

    doc.ZoomNum = 1;
    doc.ZoomDen = 3;
    ASSERT_TRUE(doc.SaveForUndo());
    EXPECT_EQ(d.host.caption, QStringLiteral("Lumivox: Pictorion - NONAME* [1:3]"));
    EXPECT_EQ(doc.SizeStatusText(false), QStringLiteral("Bild: 40 x 30 x 256 - 1 KByte"));
    EXPECT_EQ(doc.SizeStatusText(true), QStringLiteral("Bild: 40 x 30 x 256 - 1 KByte   "));

    doc.ZoomNum = 2;
    doc.ZoomDen = 1;
    EXPECT_EQ(doc.PositionText(21, 9), QStringLiteral("( 10 , 4 )"));
    doc.DragMode = DragSelectRect;
    doc.StartTracking(4, 30);
    EXPECT_EQ(doc.PositionText(21, 9), QStringLiteral("( 2 , 15 ) ->( 10 , 4 ) = ( 9 x 11 )"));
    doc.EndTracking();

    Doc t(testutil::solidImage(8, 8, 0));
    t.doc.setcol1(0x123456);
    EXPECT_EQ(t.host.swatches.back(), std::make_pair(1, platform::COLORREF(0x123456)));
    EXPECT_EQ(t.doc.Col2, 0xFFFFFFu);
}

TEST(ImageDocumentUndo, FourthSnapshotDropsTheOldestAndUndoWalksBack)
{
    Doc d(testutil::solidImage(6, 4, 0, 8));
    Document& doc = d.doc;
    for (uint32_t step = 1; step <= 4; ++step) {
        ASSERT_TRUE(doc.SaveForUndo());
        raster::recht_filled(doc.Image, 0, 0, 5, 3, step);
    }
    EXPECT_EQ(doc.UndoCount, 3);
    EXPECT_TRUE(doc.Modified);
    for (uint32_t expected : {3u, 2u, 1u}) {
        doc.LoadFromUndo();
        EXPECT_EQ(getpixel(doc.Image, 3, 2), expected);
    }
    EXPECT_EQ(doc.UndoCount, 0);
    doc.LoadFromUndo(); // nothing left: the picture stays
    EXPECT_EQ(getpixel(doc.Image, 3, 2), 1u);
}

// A snapshot of a floating selection brings back the picture, the mask and
// the float byte for byte, and the float can be moved on afterwards.
TEST(ImageDocumentUndo, RestoresPictureMaskAndFloatExactly)
{
    Doc d(testutil::patternImage(30, 20, 24, 3));
    Document& doc = d.doc;
    selectBox(doc, 4, 5, 12, 10);
    ASSERT_TRUE(doc.MakeSelectionDragable());
    ASSERT_TRUE(doc.SaveForUndo());
    raster::DibGuard image(raster::MakeDIBCopy(doc.Image)), mask(raster::MakeDIBCopy(doc.SelMask)),
        background(raster::MakeDIBCopy(doc.Background)), floatImage(raster::MakeDIBCopy(doc.FloatImage)),
        floatMask(raster::MakeDIBCopy(doc.FloatMask));

    ASSERT_TRUE(doc.StartSelectionDrag(6, 6));
    doc.DragMove(15, 12);
    doc.DragEnd(15, 12);
    doc.FinishDraging();
    ASSERT_TRUE(doc.SelectNone());
    doc.LoadFromUndo(); // before Nicht auswählen
    doc.LoadFromUndo(); // before the drag

    EXPECT_TRUE(testutil::identical(doc.Image, image.get()));
    EXPECT_TRUE(testutil::identical(doc.SelMask, mask.get()));
    ASSERT_TRUE(doc.Floating);
    EXPECT_TRUE(testutil::identical(doc.Background, background.get()));
    EXPECT_TRUE(testutil::identical(doc.FloatImage, floatImage.get()));
    EXPECT_TRUE(testutil::identical(doc.FloatMask, floatMask.get()));
    EXPECT_TRUE(doc.HasSelection);
    EXPECT_EQ(doc.selectionRect(), QRect(QPoint(4, 5), QPoint(12, 10)));
    ASSERT_TRUE(doc.StartSelectionDrag(4, 5));
    doc.DragEnd(0, 0);
    EXPECT_TRUE(testutil::floatShown(doc));
    EXPECT_EQ(doc.selectionRect(), QRect(QPoint(0, 0), QPoint(8, 5)));
}

// A snapshot that cannot be made is refused: the message is shown, nothing
// in the document changes and the edit that needed it is not made.
TEST(ImageDocumentUndo, RefusedSnapshotLeavesTheDocumentUnchanged)
{
    Doc d(testutil::patternImage(100, 100, 24, 5));
    Document& doc = d.doc;
    selectBox(doc, 10, 10, 19, 19);
    raster::DibGuard before(raster::MakeDIBCopy(doc.Image)), mask(raster::MakeDIBCopy(doc.SelMask));
    raster::DibGuard bigger;
    raster::newdib(bigger.out(), 120, 80, 24, nullptr, 0);

    platform::MessageBoxScript boxes;
    {
        testutil::AllocationLimit limit(20000); // the mask copies, not the picture's
        EXPECT_FALSE(doc.SaveForUndo());
        EXPECT_FALSE(doc.SelectAll());
        EXPECT_FALSE(doc.InvertSelection());
        EXPECT_FALSE(doc.SelectNone());
        EXPECT_FALSE(doc.SetNewSizedDib(bigger.release()));
    }
    EXPECT_EQ(boxes.texts(), QStringList(5, kNoMemory));
    EXPECT_EQ(doc.UndoCount, 0);
    EXPECT_FALSE(doc.Modified);
    EXPECT_EQ(d.host.caption, QStringLiteral("Lumivox: Pictorion - NONAME [1:1]"));
    EXPECT_TRUE(testutil::identical(doc.Image, before.get()));
    EXPECT_TRUE(testutil::identical(doc.SelMask, mask.get()));
    EXPECT_EQ(doc.selectionRect(), QRect(10, 10, 10, 10));

    // A float whose copy fails is refused as well; with memory it works.
    ASSERT_TRUE(doc.MakeSelectionDragable());
    {
        testutil::AllocationLimit limit(20000);
        EXPECT_FALSE(doc.SaveForUndo());
    }
    EXPECT_EQ(doc.UndoCount, 0);
    EXPECT_TRUE(doc.SaveForUndo());
    EXPECT_EQ(doc.UndoCount, 1);
}

TEST(ImageDocumentFloat, TransparentFloatLosesItsCol2PixelsAtTheFirstDrop)
{
    for (bool withMask : {false, true}) {
        SCOPED_TRACE(withMask ? "with mask" : "without mask");
        Doc d(testutil::solidImage(20, 20, 0x0000FF));
        Document& doc = d.doc;
        doc.setcol2(0xFFFFFF);
        // A 4 x 4 float: green, with a white column (Col2) at fx = 1.
        TDibRecord piece = testutil::solidImage(4, 4, 0x00FF00);
        raster::recht_filled(piece, 1, 0, 1, 3, 0xFFFFFF);
        TDibRecord mask;
        if (withMask) {
            raster::newdib(&mask, 4, 4, 1, nullptr, 0);
            raster::recht_filled(mask, 0, 0, 3, 3, 1);
        }
        ASSERT_TRUE(doc.InitDraging(piece, mask, true, DragPlaceFloat, true, withMask));
        EXPECT_TRUE(doc.Tracking);
        doc.DragMove(2, 2);
        EXPECT_TRUE(testutil::floatShown(doc));
        doc.DragEnd(2, 2);
        EXPECT_TRUE(doc.Floating);
        EXPECT_FALSE(doc.FloatTransparent);
        EXPECT_EQ(getpixel(doc.Image, 3, 3), 0x0000FFu); // the white column was left out
        EXPECT_EQ(getpixel(doc.Image, 2, 3), 0x00FF00u);
        EXPECT_EQ(getpixel(doc.SelMask, 3, 3), 0u);
        EXPECT_EQ(getpixel(doc.SelMask, 2, 3), 1u);

        // Moved again, the dropped pixels stay out of the float.
        ASSERT_TRUE(doc.StartSelectionDrag(2, 2));
        doc.DragMove(12, 10);
        doc.DragEnd(12, 10);
        EXPECT_TRUE(testutil::floatShown(doc));
        EXPECT_EQ(getpixel(doc.Image, 13, 11), 0x0000FFu);
        EXPECT_EQ(getpixel(doc.Image, 12, 11), 0x00FF00u);
        EXPECT_EQ(getpixel(doc.Image, 3, 3), 0x0000FFu);
    }
}

// Cutting the selection out leaves Col2 behind; dropped half outside the
// picture and picked up again, the float keeps every one of its pixels.
TEST(ImageDocumentFloat, DraggedSelectionMovesItsPixelsAndSurvivesTheEdge)
{
    TDibRecord image = testutil::patternImage(24, 16, 24, 11);
    raster::DibGuard original(raster::MakeDIBCopy(image));
    Doc d(image);
    Document& doc = d.doc;
    doc.setcol2(0x010203);
    selectBox(doc, 8, 4, 13, 9);
    ASSERT_TRUE(doc.SaveForUndo());
    ASSERT_TRUE(doc.StartSelectionDrag(10, 6));
    EXPECT_EQ(doc.DragMode, DragMoveFloat);
    EXPECT_FALSE(doc.HasSelection);
    d.host.repaints.clear();
    doc.DragMove(7, 6); // three to the left
    // Only the float's old and new places are shown anew.
    EXPECT_EQ(d.host.repaints, (std::vector<QRect>{QRect(8, 4, 6, 6), QRect(5, 4, 6, 6)}));
    doc.DragEnd(7, 6);
    EXPECT_EQ(doc.selectionRect(), QRect(5, 4, 6, 6));
    for (int y = 4; y <= 9; ++y) {
        for (int x = 5; x <= 10; ++x)
            EXPECT_EQ(getpixel(doc.Image, x, y), getpixel(original.get(), x + 3, y));
        for (int x = 11; x <= 13; ++x)
            EXPECT_EQ(getpixel(doc.Image, x, y), 0x010203u);
    }

    // Half off the left edge and back.
    ASSERT_TRUE(doc.StartSelectionDrag(5, 4));
    doc.DragEnd(-3, 4);
    EXPECT_EQ(doc.FloatLeft, -3);
    EXPECT_EQ(doc.selectionRect(), QRect(0, 4, 3, 6));
    ASSERT_TRUE(doc.StartSelectionDrag(0, 4)); // the float's left edge lies at -3
    doc.DragEnd(10, 4);
    EXPECT_EQ(doc.FloatLeft, 7);
    for (int y = 4; y <= 9; ++y)
        for (int x = 7; x <= 12; ++x)
            EXPECT_EQ(getpixel(doc.Image, x, y), getpixel(original.get(), x + 1, y)) << x << ", " << y;

    doc.LoadFromUndo();
    EXPECT_TRUE(testutil::identical(doc.Image, original.get()));
    EXPECT_FALSE(doc.Floating);
}

TEST(ImageDocumentFloat, RowRoutinesAgreeWithThePixelRules)
{
    std::mt19937 random(99);
    for (int bits : {8, 24}) {
        for (int round = 0; round < 60; ++round) {
            const int fw = 1 + int(random() % 23), fh = 1 + int(random() % 9);
            const uint32_t seed = random();
            TDibRecord piece = testutil::patternImage(fw, fh, bits, seed);
            TDibRecord mask;
            raster::newdib(&mask, fw, fh, 1, nullptr, 0);
            for (int y = 0; y < fh; ++y)
                for (int x = 0; x < fw; ++x)
                    setpixel(mask, x, y, random() % 4 != 0);
            const bool hasMask = random() % 2, transparent = random() % 3 == 0, draw = random() % 4 != 0,
                       update = random() % 2;
            const uint32_t col2 = getpixel(piece, int(random() % uint32_t(fw)), 0);
            const int ox = int(random() % 40) - 20, oy = int(random() % 20) - 10;
            raster::DibGuard a(testutil::patternImage(30, 12, bits, 1)), b(testutil::patternImage(30, 12, bits, 1));
            // The document keeps no float mask when the float has none.
            raster::DibGuard selA, selB, maskA, maskB;
            if (hasMask) {
                maskA.reset(raster::MakeDIBCopy(mask));
                maskB.reset(raster::MakeDIBCopy(mask));
            }
            raster::newdib(selA.out(), 30, 12, 1, nullptr, 0);
            raster::newdib(selB.out(), 30, 12, 1, nullptr, 0);
            DrawFloat(a.get(), selA.get(), piece, maskA.get(), hasMask, transparent, col2, ox, oy, draw, update);
            DrawFloatReference(b.get(), selB.get(), piece, maskB.get(), hasMask, transparent, col2, ox, oy, draw,
                               update);
            SCOPED_TRACE(testing::Message() << bits << " bits, round " << round);
            EXPECT_TRUE(testutil::identical(a.get(), b.get()));
            EXPECT_TRUE(testutil::identical(selA.get(), selB.get()));
            if (hasMask) {
                EXPECT_TRUE(testutil::identical(maskA.get(), maskB.get()));
            }

            // Lifting a box of a random selection out of a, with or without
            // cutting, and taking the picture back into a float.
            const QRect box(int(random() % 20), int(random() % 8), 1 + int(random() % 10), 1 + int(random() % 4));
            const bool cut = random() % 2;
            for (int y = 0; y < 12; ++y)
                for (int x = 0; x < 30; ++x)
                    setpixel(selA.get(), x, y, random() % 3 != 0);
            raster::DibGuard backA(raster::MakeDIBCopy(a.get())), backB(raster::MakeDIBCopy(a.get()));
            raster::DibGuard imageB(raster::MakeDIBCopy(a.get()));
            raster::DibGuard liftA(testutil::patternImage(box.width(), box.height(), bits, 5)),
                liftB(testutil::patternImage(box.width(), box.height(), bits, 5));
            raster::DibGuard liftMaskA, liftMaskB;
            raster::newdib(liftMaskA.out(), box.width(), box.height(), 1, nullptr, 0);
            raster::newdib(liftMaskB.out(), box.width(), box.height(), 1, nullptr, 0);
            LiftSelection(a.get(), selA.get(), box, liftA.get(), liftMaskA.get(), cut, col2, backA.get());
            LiftSelectionReference(imageB.get(), selA.get(), box, liftB.get(), liftMaskB.get(), cut, col2,
                                   backB.get());
            EXPECT_TRUE(testutil::identical(a.get(), imageB.get()));
            EXPECT_TRUE(testutil::identical(backA.get(), backB.get()));
            EXPECT_TRUE(testutil::identical(liftA.get(), liftB.get()));
            EXPECT_TRUE(testutil::identical(liftMaskA.get(), liftMaskB.get()));
            RefreshFloat(backA.get(), selA.get(), liftA.get(), ox, oy);
            RefreshFloatReference(backA.get(), selA.get(), liftB.get(), ox, oy);
            EXPECT_TRUE(testutil::identical(liftA.get(), liftB.get()));
            raster::deldib(piece);
            raster::deldib(mask);
        }
    }
}

TEST(ImageDocumentPicture, NewSizedPictureTakeAndReset)
{
    Doc d(testutil::patternImage(20, 10, 24, 2));
    Document& doc = d.doc;
    selectBox(doc, 2, 2, 6, 6);
    ASSERT_TRUE(doc.MakeSelectionDragable());
    raster::DibGuard before(raster::MakeDIBCopy(doc.Image));

    // A new size ends the float and drops the selection; undo brings both
    // back with the old size.
    ASSERT_TRUE(doc.SetNewSizedDib(testutil::solidImage(7, 5, 0x445566)));
    EXPECT_FALSE(doc.Floating);
    EXPECT_FALSE(doc.FloatImage.Bits);
    EXPECT_FALSE(doc.HasSelection);
    EXPECT_EQ(DibWidth(doc.SelMask), 7);
    EXPECT_EQ(DibHeight(doc.SelMask), 5);
    EXPECT_GE(d.host.zoomApplied, 2);
    doc.LoadFromUndo();
    EXPECT_TRUE(testutil::identical(doc.Image, before.get()));
    EXPECT_TRUE(doc.Floating);
    EXPECT_EQ(DibWidth(doc.SelMask), 20);

    // Without a selection in the snapshot, the mask follows the size back.
    doc.FinishDraging();
    ASSERT_TRUE(doc.SelectNone());
    ASSERT_TRUE(doc.SetNewSizedDib(testutil::solidImage(9, 3, 0)));
    ASSERT_TRUE(doc.SetNewSizedDib(testutil::solidImage(4, 4, 0)));
    doc.LoadFromUndo();
    EXPECT_EQ(DibWidth(doc.Image), 9);
    EXPECT_EQ(DibWidth(doc.SelMask), 9);
    EXPECT_EQ(DibHeight(doc.SelMask), 3);

    // A picture whose mask cannot be made stays the caller's.
    TDibRecord large = testutil::solidImage(1000, 1000, 3, 8);
    {
        platform::MessageBoxScript boxes;
        testutil::AllocationLimit limit(100000);
        EXPECT_FALSE(doc.TakeImage(large, QStringLiteral("X")));
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("Konnte Bitmap nicht erstellen."));
        EXPECT_EQ(boxes.shown()[0].caption, QStringLiteral("Nicht genug freier Speicher(?)!"));
    }
    EXPECT_EQ(DibWidth(doc.Image), 9);
    EXPECT_GT(doc.UndoCount, 0);
    ASSERT_TRUE(doc.TakeImage(large, QStringLiteral("X")));
    EXPECT_EQ(doc.UndoCount, 0);
    EXPECT_EQ(doc.DocName, QStringLiteral("X"));

    // After the caller took the picture out, the document starts afresh.
    TDibRecord taken = doc.Image;
    ASSERT_TRUE(doc.SaveForUndo());
    doc.ResetDocument();
    EXPECT_EQ(getpixel(taken, 999, 999), 3u); // still the caller's, not released
    raster::deldib(taken);
    EXPECT_EQ(DibWidth(doc.Image), 320);
    EXPECT_EQ(raster::DibBitCount(doc.Image), 24);
    EXPECT_EQ(getpixel(doc.Image, 100, 100), 0u);
    EXPECT_EQ(DibWidth(doc.SelMask), 320);
    EXPECT_EQ(doc.UndoCount, 0);
    EXPECT_FALSE(doc.Modified);
}

TEST(ImageDocumentSelection, CommandsOnTheMask)
{
    Doc d(testutil::solidImage(13, 7, 0));
    Document& doc = d.doc;
    ASSERT_TRUE(doc.SelectAll());
    EXPECT_EQ(doc.selectionRect(), QRect(0, 0, 13, 7));
    selectBox(doc, 0, 0, 12, 6);
    raster::recht_filled(doc.SelMask, 3, 2, 5, 4, 0);
    ASSERT_TRUE(doc.InvertSelection());
    EXPECT_EQ(doc.selectionRect(), QRect(3, 2, 3, 3));
    EXPECT_EQ(getpixel(doc.SelMask, 4, 3), 1u);
    EXPECT_EQ(getpixel(doc.SelMask, 6, 3), 0u);
    EXPECT_TRUE(doc.DetachSelection());
    EXPECT_FALSE(doc.DetachSelection()); // already floating
    EXPECT_TRUE(doc.MergeSelection());
    EXPECT_FALSE(doc.Floating);
    EXPECT_FALSE(doc.FloatImage.Bits);
    EXPECT_TRUE(doc.HasSelection); // the mask keeps its bits
    ASSERT_TRUE(doc.SelectNone());
    EXPECT_FALSE(doc.HasSelection);
    EXPECT_EQ(testutil::pixelValues(doc.SelMask), std::vector<uint32_t>(13 * 7, 0));
    EXPECT_EQ(doc.UndoCount, 3);
}
