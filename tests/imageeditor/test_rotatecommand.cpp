// Pictorion's rotate command: which turn each choice makes, the whole
// picture, and a selection turned in place as a float.

#include "filters/geometry.h"
#include "imageeditor/document.h"
#include "imageeditor/rotatecommand.h"
#include "raster/dibguard.h"
#include "raster/rasterio.h"
#include "tests/imageeditor/floatcheck.h"
#include "tests/testutil.h"

#include <gtest/gtest.h>

using namespace imageeditor;
using raster::DibGuard;
using raster::getpixel;

TEST(PictorionRotate, EachChoiceMakesItsTurn)
{
    DibGuard source(testutil::patternImage(13, 7, 24, 4));
    struct Case {
        RotateChoice choice;
        raster::TDibRecord (*expected)(const raster::TDibRecord&);
    };
    const Case cases[] = {
        {{true, 90, 0}, filters::RotRight}, {{false, 90, 0}, filters::RotLeft}, {{true, 270, 0}, filters::RotLeft},
        {{false, 270, 0}, filters::RotRight}, {{true, 180, 0}, filters::Rot180}, {{false, 180, 0}, filters::Rot180},
    };
    for (const Case& c : cases) {
        DibGuard got(RotatedCopy(source.get(), c.choice, 0));
        DibGuard want(c.expected(source.get()));
        EXPECT_TRUE(testutil::identical(got.get(), want.get())) << c.choice.right << " " << c.choice.degrees;
    }
    DibGuard free(RotatedCopy(source.get(), {true, 0, 30}, 0x123456));
    DibGuard want(filters::DibRotxxx(source.get(), true, 30, 0x123456));
    EXPECT_TRUE(testutil::identical(free.get(), want.get()));
}

// Without a selection the picture is replaced by its turn; one undo
// brings it back.
TEST(PictorionRotate, TheWholePicture)
{
    Document doc;
    ASSERT_TRUE(doc.TakeImage(testutil::patternImage(30, 20, 8, 6), QStringLiteral("NONAME")));
    DibGuard original(raster::MakeDIBCopy(doc.Image));
    ASSERT_TRUE(RotateCommand(doc, {true, 90, 0}));
    DibGuard want(filters::RotRight(original.get()));
    EXPECT_TRUE(testutil::identical(doc.Image, want.get()));
    EXPECT_EQ(raster::DibWidth(doc.SelMask), 20);
    EXPECT_EQ(doc.UndoCount, 1);
    doc.LoadFromUndo();
    EXPECT_TRUE(testutil::identical(doc.Image, original.get()));
}

// A selection is lifted, turned and drawn with its top-left where the
// selection's was, over the picture as it was; a free turn trims the float
// to its pixels. Undo puts back picture and selection.
TEST(PictorionRotate, ASelectionTurnsInPlace)
{
    for (const RotateChoice choice : {RotateChoice{true, 90, 0}, RotateChoice{false, 0, 30}}) {
        SCOPED_TRACE(choice.degrees);
        Document doc;
        ASSERT_TRUE(doc.TakeImage(testutil::patternImage(40, 30, 24, 8), QStringLiteral("NONAME")));
        doc.setcol2(0x000000);
        DibGuard original(raster::MakeDIBCopy(doc.Image));
        raster::recht_filled(doc.SelMask, 6, 5, 15, 9, 1); // 10 x 5
        doc.UpdateSelddib();
        ASSERT_TRUE(RotateCommand(doc, choice));
        EXPECT_TRUE(doc.Floating);
        EXPECT_TRUE(testutil::floatShown(doc));
        EXPECT_TRUE(testutil::identical(doc.Background, original.get()));
        if (choice.degrees == 90) {
            EXPECT_EQ(doc.selectionRect(), QRect(6, 5, 5, 10));
            DibGuard piece(filters::NewCanvas(original.get(), 10, 5, -6, -5, 0));
            DibGuard turned(filters::RotRight(piece.get()));
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 5; ++x)
                    ASSERT_EQ(getpixel(doc.Image, 6 + x, 5 + y), getpixel(turned.get(), x, y)) << x << "," << y;
            EXPECT_EQ(getpixel(doc.Image, 14, 6), getpixel(original.get(), 14, 6)); // left as it was
        } else {
            // The turned box is taller than the selection; the float is cut
            // at the top and left to where its pixels start.
            EXPECT_GT(doc.selectionRect().height(), 5);
            EXPECT_EQ(doc.floatRect().topLeft(), doc.selectionRect().topLeft());
            EXPECT_TRUE(doc.floatRect().contains(doc.selectionRect()));
        }
        doc.LoadFromUndo();
        EXPECT_TRUE(testutil::identical(doc.Image, original.get()));
    }
}
