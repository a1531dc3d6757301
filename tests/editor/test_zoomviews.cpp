/*
 * Tests the zoom views editor on one fixed geometry: a ZoomViews built over a picture box maps
 * zoom rectangles, given in thousandths of the picture, to preview pixels, tells which corner or
 * body of the start or end view lies under the mouse, and turns a mouse drag into a new rectangle.
 * ChooseZoom, tested last, picks both views from the picture itself. Results are compared through
 * text(), so a failing case prints all four edges at once.
 */
#include "editor/zoomviews.h"
#include "raster/dibguard.h"
#include "raster/rasterio.h"
#include "tests/testutil.h"

#include <gtest/gtest.h>

using editor::ZoomGrip;
using editor::ZoomViews;
using show::TZoomRect;

namespace {

// Left, Top, Right, Bottom joined by commas, matching the expected strings below.
std::string text(const TZoomRect& r)
{
    return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
           std::to_string(r.Bottom);
}

} // namespace

// The views over a picture box of 200 x 100 preview pixels at (10, 20): a
// thousandth of the picture is 0.2 pixels across and 0.1 down.
TEST(ZoomViews, ViewsSitOverThePictureAndTheMouseFindsTheirCorners)
{
    // false: no aspect kept. A view from 250 to 750 maps to 10 + 250 * 0.2 = 60 across and 20 +
    // 250 * 0.1 = 45 down, 100 by 50 pixels.
    const ZoomViews views(QRectF(10, 20, 200, 100), false);
    EXPECT_EQ(views.toBox({0, 0, 1000, 1000}), QRectF(10, 20, 200, 100));
    EXPECT_EQ(views.toBox({250, 250, 750, 750}), QRectF(60, 45, 100, 50));
    EXPECT_EQ(views.toBox({750, 750, 250, 250}), QRectF(60, 45, 100, 50)); // corners in either order

    const TZoomRect start{0, 0, 1000, 1000}, end{250, 250, 750, 750};
    struct Case {
        QPointF at;
        ZoomGrip grip;
    };
    // Grip {view, corner}: view 0 is start, 1 end; corners 0 top left, 1 top right, 2 bottom left,
    // 3 bottom right, -1 the body. (60, 45) lies in both views yet gives the end view's corner.
    // (163, 93) is 3 pixels right and 2 up from the end view's bottom right (160, 95) and still
    // catches it. (300, 30) is outside both and gives an empty grip.
    for (const Case& c : {Case{{60, 45}, {1, 0}}, Case{{163, 93}, {1, 3}}, Case{{160, 45}, {1, 1}},
                          Case{{100, 70}, {1, -1}}, Case{{12, 118}, {0, 2}}, Case{{30, 30}, {0, -1}},
                          Case{{300, 30}, {}}}) {
        EXPECT_EQ(views.grip(c.at, start, end), c.grip) << c.at.x() << "," << c.at.y();
    }
}

TEST(ZoomViews, DraggingMovesAndSizesTheViews)
{
    struct Case {
        const char* what;
        bool keepAspect;
        TZoomRect view;
        int corner;
        QPointF by; // preview pixels
        const char* expected;
    };
    // A move of (20, 10) pixels is 20 / 0.2 = 100 thousandths across and 10 / 0.1 = 100 down.
    // Against the edge, a move of +1000 and -500 is stopped at the picture and the view keeps its
    // 400 size. Crossing the held corner swaps the edges. A drag of (-39, -19), that is -195 and
    // -190, is stopped at 50 thousandths.
    const Case cases[] = {
        {"moved", false, {100, 100, 500, 500}, -1, {20, 10}, "200,200,600,600"},
        {"moved against the edge", false, {100, 100, 500, 500}, -1, {200, -50}, "600,0,1000,400"},
        {"bottom right wider", false, {100, 100, 500, 500}, 3, {20, 0}, "100,100,600,500"},
        {"bottom right wider, square", true, {100, 100, 500, 500}, 3, {20, 0}, "100,100,600,600"},
        {"top left smaller, square", true, {100, 100, 500, 500}, 0, {40, 10}, "200,200,500,500"},
        {"across the held corner", false, {400, 400, 600, 600}, 3, {-60, -30}, "300,300,400,400"},
        {"across in x only, square", true, {400, 400, 600, 600}, 3, {-60, -10}, "300,400,400,500"},
        {"no smaller than the least", false, {400, 400, 600, 600}, 3, {-39, -19}, "400,400,450,450"},
        {"square up to the picture's edge", true, {600, 600, 800, 800}, 3, {100, 20}, "600,600,1000,1000"},
        {"corner off the picture", false, {100, 100, 500, 500}, 0, {-100, -100}, "0,0,500,500"},
    };
    for (const Case& c : cases) {
        const ZoomViews views(QRectF(10, 20, 200, 100), c.keepAspect);
        const QPointF from(50, 50);
        // The same starting point for each case; only the move by differs.
        const TZoomRect got = views.drag(c.view, {1, c.corner}, from, from + c.by);
        EXPECT_EQ(text(got), c.expected) << c.what;
    }
}

// The automatic zoom goes towards the picture's detail: in on an even
// turn, out on an odd one; a picture without detail zooms on its middle.
TEST(ZoomViews, TheAutomaticZoomGoesTowardsTheDetail)
{
    const raster::DibGuard flat(testutil::solidImage(400, 300, 0x808080));
    raster::DibGuard busy(testutil::solidImage(400, 300, 0x808080));
    // Noise in the top-left quarter only (rows count from the bottom).
    uint32_t s = 7;
    // Rows 150 to 299 are the top half, as rows count from the bottom; 200 * 3 bytes cover the
    // left 200 pixels at three bytes each.
    for (int y = 150; y < 300; ++y)
        for (int x = 0; x < 200 * 3; ++x)
            busy.get().Bits[size_t(y) * size_t(busy.get().BytesPerRow) + size_t(x)] =
                uint8_t((s = s * 1664525u + 1013904223u) >> 24);
    TZoomRect start{}, end{};
    // Turn 0 zooms in from the whole picture to an 800 square in the top-left corner, where the
    // noise is; turn 1 goes the other way.
    editor::ChooseZoom(busy.get(), 0, start, end);
    EXPECT_EQ(text(start), "0,0,1000,1000");
    EXPECT_EQ(text(end), "0,0,800,800");
    editor::ChooseZoom(busy.get(), 1, start, end);
    EXPECT_EQ(text(start), "0,0,800,800");
    EXPECT_EQ(text(end), "0,0,1000,1000");
    editor::ChooseZoom(flat.get(), 0, start, end);
    // Without detail the 800 square is centred: 100 on each side.
    EXPECT_EQ(text(end), "100,100,900,900");
}
