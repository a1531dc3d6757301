#include "show/screenframe.h"

#include "platform/gdi.h"

#include <QColor>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using show::ScreenFrame;

namespace {

QImage noise(QSize size, QImage::Format format, quint32 seed)
{
    QImage image(size, format);
    QRandomGenerator random(seed);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, random.generate() | 0xFF000000u);
    return image;
}

} // namespace

// A composed frame lands in a window's image converted, only in the parts
// asked for, at the offset, cut at the window's edges; once written into
// as the screen image, that image is what is copied.
TEST(ScreenFrame, CopiesThePartsAskedForConvertedAtTheOffset)
{
    const QImage composed = noise(QSize(150, 90), QImage::Format_BGR888, 7);
    const QImage converted = composed.convertToFormat(QImage::Format_RGB32);
    struct Case {
        const char* name;
        QPoint offset;
        QRegion region;
    };
    const Case cases[] = {
        {"whole", {0, 0}, QRegion(0, 0, 150, 90)},
        {"two parts, moved", {13, 4}, QRegion(5, 7, 20, 11) + QRegion(100, 60, 50, 30)},
        {"beyond the window's right and bottom", {120, 70}, QRegion(0, 0, 150, 90)},
        {"left of and above the window", {-30, -20}, QRegion(0, 0, 150, 90)},
        {"beyond the frame", {0, 0}, QRegion(140, 80, 40, 40)},
    };
    for (const bool asImage : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (asImage ? ", screen image" : ", composed"));
            ScreenFrame frame;
            frame.setComposed(composed);
            EXPECT_EQ(frame.size(), composed.size());
            if (asImage) {
                frame.image().invertPixels();
                frame.imageWritten();
            }
            const QImage source = asImage ? converted.copy() : converted;
            QImage expectedSource = source;
            if (asImage)
                expectedSource.invertPixels();
            QImage window(200, 160, QImage::Format_ARGB32_Premultiplied);
            window.fill(0xFF102030u);
            QImage expected = window.copy();
            for (const QRect& r : c.region)
                for (int y = r.top(); y <= r.bottom(); ++y)
                    for (int x = r.left(); x <= r.right(); ++x) {
                        const QPoint at = QPoint(x, y) + c.offset;
                        if (expectedSource.rect().contains(x, y) && expected.rect().contains(at))
                            expected.setPixel(at, expectedSource.pixel(x, y));
                    }
            frame.copyTo(window, c.offset, c.region);
            ASSERT_EQ(window, expected);
        }
    }
}

// The screen image holds the composed frame converted, and the frame is
// kept when the composed picture it came from goes.
TEST(ScreenFrame, TheScreenImageIsTheComposedFrameConverted)
{
    ScreenFrame frame;
    EXPECT_TRUE(frame.isNull());
    QImage composed = noise(QSize(64, 40), QImage::Format_BGR888, 3);
    const QImage converted = composed.convertToFormat(QImage::Format_RGB32);
    frame.setComposed(composed);
    frame.setDevicePixelRatio(2.0);
    EXPECT_EQ(frame.logicalSize(), QSize(32, 20));
    composed = QImage();
    const QImage& image = frame.image();
    EXPECT_EQ(image.format(), QImage::Format_RGB32);
    EXPECT_EQ(image.devicePixelRatio(), 2.0);
    EXPECT_EQ(image.convertToFormat(QImage::Format_RGB32).copy(), converted.copy());
    frame.clear();
    EXPECT_TRUE(frame.isNull());
}

// The screen image is made at the window's size ahead of the first
// transition frame while a composed frame (the black one a show starts
// with) is shown, and left alone while it is itself the frame shown.
TEST(ScreenFrame, TheScreenImageIsMadeAheadUnlessItIsShown)
{
    ScreenFrame frame;
    QImage black(100, 30, QImage::Format_BGR888);
    black.fill(Qt::black);
    frame.setComposed(black);
    frame.prepare(QSize(400, 300));
    EXPECT_EQ(frame.size(), QSize(100, 30)); // still the composed frame
    const QImage& made = frame.imageToWrite();
    ASSERT_EQ(made.size(), QSize(400, 300));
    EXPECT_EQ(made.format(), QImage::Format_RGB32);
    EXPECT_EQ(made.pixel(0, 0), 0xFF000000u);
    EXPECT_EQ(made.pixel(399, 299), 0xFF000000u);

    frame.imageToWrite().fill(0xFF123456u); // a transition frame
    frame.imageWritten();
    const uchar* shown = frame.imageToWrite().constBits();
    frame.prepare(QSize(500, 400));
    EXPECT_EQ(frame.size(), QSize(400, 300));
    EXPECT_EQ(frame.imageToWrite().constBits(), shown);
    EXPECT_EQ(frame.image().pixel(10, 10), 0xFF123456u);
    frame.clear();
}
