// Pictorion's document view drawn for a screen with a pixel ratio of 2: the
// picture from its own pixels, the selection outline covering whole view
// pixels (2 x 2 device pixels), not single device pixels.

#include "tests/imageeditor/viewfixture.h"
#include "tests/testutil.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

TEST(ViewHiDpi, TheSelectionOutlineCoversWholeViewPixels)
{
    testutil::View v(testutil::solidImage(40, 30, 0x00336699));
    ASSERT_TRUE(v.doc().SelectAll());
    QWidget* box = v.view.PaintBox1;
    ASSERT_EQ(box->size(), QSize(40, 30));

    QImage device(box->size() * 2, QImage::Format_RGB32);
    device.setDevicePixelRatio(2);
    device.fill(Qt::magenta);
    box->render(&device);
    auto at = [&](int x, int y) { return device.pixel(x, y) & 0xffffff; };

    // Inside: the picture, every device pixel.
    for (const QPoint p : {QPoint(20, 20), QPoint(21, 21), QPoint(41, 31)})
        EXPECT_EQ(at(p.x(), p.y()), 0x996633u) << p.x() << "," << p.y();
    // Along the top edge each view pixel of the outline is one colour,
    // black or white, in all four of its device pixels.
    for (int x = 0; x < 40; ++x) {
        const QRgb c = at(2 * x, 0);
        EXPECT_TRUE(c == 0xffffffu || c == 0u) << x;
        EXPECT_EQ(at(2 * x + 1, 0), c) << x;
        EXPECT_EQ(at(2 * x, 1), c) << x;
        EXPECT_EQ(at(2 * x + 1, 1), c) << x;
    }
    // And the outline still marches: both colours are there.
    bool white = false, black = false;
    for (int x = 0; x < 40; ++x)
        (at(2 * x, 0) == 0xffffffu ? white : black) = true;
    EXPECT_TRUE(white && black);
}
