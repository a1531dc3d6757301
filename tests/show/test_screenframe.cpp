#include "show/screenframe.h"

#include "platform/gdi.h"

#include <QColor>
#include <QRandomGenerator>

#include <cstring>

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

// A frame lands in a window's image converted, only in the parts asked
// for, at the offset, cut at the window's edges: a composed frame, the
// screen image once written into, and a transition frame not made yet,
// which is made straight in the window when the whole of it lands there.
TEST(ScreenFrame, CopiesThePartsAskedForConvertedAtTheOffset)
{
    const QImage composed = noise(QSize(150, 90), QImage::Format_BGR888, 7);
    const QImage converted = composed.convertToFormat(QImage::Format_RGB32);
    struct Case {
        const char* name;
        QPoint offset;
        QRegion region;
        bool inPlace; // a writer writes right in the window
    };
    const Case cases[] = {
        {"whole", {0, 0}, QRegion(0, 0, 150, 90), true},
        {"whole, moved", {13, 4}, QRegion(0, 0, 150, 90), true},
        {"two parts, moved", {13, 4}, QRegion(5, 7, 20, 11) + QRegion(100, 60, 50, 30), false},
        {"beyond the window's right and bottom", {120, 70}, QRegion(0, 0, 150, 90), false},
        {"left of and above the window", {-30, -20}, QRegion(0, 0, 150, 90), false},
        {"beyond the frame", {0, 0}, QRegion(140, 80, 40, 40), false},
    };
    enum Kind { Composed, ScreenImage, Writer };
    for (const Kind kind : {Composed, ScreenImage, Writer}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (kind == Composed      ? ", composed"
                                                : kind == ScreenImage ? ", screen image"
                                                                      : ", writer"));
            QImage window(200, 160, QImage::Format_ARGB32_Premultiplied);
            window.fill(0xFF102030u);
            ScreenFrame frame;
            int writes = 0;
            const uchar* writtenAt = nullptr;
            if (kind == Writer) {
                frame.setWriter(converted.size(), [&](QImage& out) {
                    ++writes;
                    writtenAt = out.constBits();
                    for (int y = 0; y < converted.height(); ++y)
                        std::memcpy(out.scanLine(y), converted.constScanLine(y), size_t(converted.width()) * 4);
                });
            } else {
                frame.setComposed(composed);
                if (kind == ScreenImage)
                    frame.image().invertPixels();
            }
            EXPECT_EQ(frame.size(), composed.size());
            QImage expectedSource = converted.copy();
            if (kind == ScreenImage)
                expectedSource.invertPixels();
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
            if (kind == Writer) {
                EXPECT_EQ(writes, 1);
                const uchar* corner = window.constBits() + c.offset.y() * window.bytesPerLine() + 4 * c.offset.x();
                EXPECT_EQ(writtenAt == corner, c.inPlace);
                // Made once: painted again, or asked for, it is not made anew
                // unless it was made in the window only.
                frame.copyTo(window, c.offset, c.region);
                EXPECT_EQ(frame.image(), converted);
                EXPECT_EQ(writes, c.inPlace ? 3 : 1);
            }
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

// A transition frame not made yet is made before the window's size
// changes (what it is made from changes with it), and its writer is
// dropped with the next frame.
TEST(ScreenFrame, AFrameNotMadeYetIsMadeBeforeTheSizeChanges)
{
    ScreenFrame frame;
    QImage black(100, 30, QImage::Format_BGR888);
    black.fill(Qt::black);
    frame.setComposed(black);
    frame.sizeChanging();
    EXPECT_EQ(frame.size(), QSize(100, 30)); // still the composed frame

    QRgb colour = 0xFF123456u;
    int writes = 0;
    frame.setWriter(QSize(400, 300), [&](QImage& out) {
        ++writes;
        ASSERT_EQ(out.size(), QSize(400, 300));
        out.fill(colour);
    });
    EXPECT_EQ(frame.size(), QSize(400, 300));
    EXPECT_EQ(writes, 0);
    frame.sizeChanging();
    EXPECT_EQ(writes, 1);
    colour = 0xFF654321u; // the surface changed
    EXPECT_EQ(frame.size(), QSize(400, 300));
    EXPECT_EQ(frame.image().pixel(399, 299), 0xFF123456u);
    EXPECT_EQ(writes, 1);

    frame.setWriter(QSize(400, 300), [&](QImage& out) {
        ++writes;
        out.fill(colour);
    });
    frame.setComposed(black);
    QImage window(100, 30, QImage::Format_RGB32);
    frame.copyTo(window, QPoint(0, 0), QRegion(0, 0, 100, 30));
    EXPECT_EQ(frame.image().pixel(5, 5), 0xFF000000u);
    EXPECT_EQ(writes, 1);
    frame.clear();
}
