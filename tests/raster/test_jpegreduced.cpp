// JPEG pictures decoded at 1/2, 1/4 and 1/8 of their size: against djpeg
// -scale on the same bytes (the same library scaling the same coded
// blocks), turned for the EXIF orientation and brought to sRGB for an ICC
// profile, exactly; at 1/1 exactly the full decode.

#include "raster/codec.h"
#include "raster/codecs/jpegupright.h"
#include "raster/colourprofile.h"
#include "raster/exiforientation.h"
#include "raster/rasterio.h"
#include "raster/testhooks.h"
#include "tests/testutil.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace raster;

namespace {

std::vector<uint8_t> fixture(const QString& name)
{
    const QByteArray bytes = testutil::readFile(testutil::sourcePath(QStringLiteral("tests/fixtures/") + name));
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// What djpeg makes of the bytes at 1 / denominator, as the rows are stored.
testutil::Rgb djpegScaled(const std::vector<uint8_t>& bytes, int denominator)
{
    QTemporaryDir dir;
    // QTemporaryDir deletes its directory when it goes out of scope, so djpeg must run and finish
    // before this function returns.
    const QString path = dir.filePath(QStringLiteral("bild.jpg"));
    testutil::writeFile(path, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
    testutil::Rgb rgb;
    // A djpeg that fails or is missing is reported as a test failure, but the function still
    // returns whatever rgb holds.
    EXPECT_TRUE(testutil::readWith(QStringLiteral("djpeg"),
                                   {QStringLiteral("-scale"), QStringLiteral("1/%1").arg(denominator), path}, rgb));
    return rgb;
}

// The stored picture as it shows once turned for the orientation.
testutil::Rgb turned(const testutil::Rgb& stored, int orientation)
{
    const int w = stored.width, h = stored.height;
    testutil::Rgb out;
    // Orientations 5 to 8 swap the sides: a picture stored as 203 x 131 at orientation 6 shows as
    // 131 x 203.
    out.width = orientation >= 5 ? h : w;
    out.height = orientation >= 5 ? w : h;
    out.pixels.resize(stored.pixels.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Each stored pixel (x, y) is sent to its shown place (X, Y). For example, at 6 in a 3
            // x 2 picture, stored (0, 0) lands at X = 1, Y = 0, the top right of the 2-wide
            // result. Values outside 2 to 8 fall to the default case and copy the pixel straight
            // across.
            int X = x, Y = y;
            switch (orientation) {
            case 2: X = w - 1 - x; break;
            case 3: X = w - 1 - x; Y = h - 1 - y; break;
            case 4: Y = h - 1 - y; break;
            case 5: X = y; Y = x; break;
            case 6: X = h - 1 - y; Y = x; break;
            case 7: X = h - 1 - y; Y = w - 1 - x; break;
            case 8: X = y; Y = w - 1 - x; break;
            default: break;
            }
            // Pixels are packed 3 bytes each with no row padding, so the target row uses out.width
            // and the source row uses w.
            std::memcpy(&out.pixels[(size_t(Y) * out.width + X) * 3], &stored.pixels[(size_t(y) * w + x) * 3], 3);
        }
    }
    return out;
}

// The colours converted from the profile to sRGB as the decoder converts
// a decoded picture's.
testutil::Rgb toSrgb(const testutil::Rgb& rgb, const std::vector<uint8_t>& profile)
{
    DibGuard dib;
    newdib(dib.out(), rgb.width, rgb.height, 24, nullptr, 0);
    for (int y = 0; y < rgb.height; ++y) {
        for (int x = 0; x < rgb.width; ++x) {
            const uint8_t* p = &rgb.pixels[(size_t(y) * rgb.width + x) * 3];
            // The first stored byte goes into the low byte of the DIB value and the third into
            // bits 16 to 23, the same packing that photo() uses.
            setpixel(dib.get(), x, y, uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16);
        }
    }
    // The expected picture goes through the same ConvertToSrgb as the decoder's output; the exact
    // comparison further down depends on that.
    EXPECT_TRUE(ConvertToSrgb(dib.get(), profile));
    return testutil::Rgb{rgb.width, rgb.height, testutil::rgbPixels(dib.get())};
}

// A smooth colour picture of that size, encoded with the orientation.
std::vector<uint8_t> photo(int width, int height, int orientation)
{
    DibGuard dib;
    newdib(dib.out(), width, height, 24, nullptr, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Red swings between 20 and 220 with sin(x / 9), green climbs from 30 to under 220
            // down the rows, and blue rises along the diagonal. No channel reaches 0 or 255.
            const auto r = uint32_t(120 + 100 * std::sin(x / 9.0)), g = uint32_t(30 + y * 190 / height);
            setpixel(dib.get(), x, y, r | g << 8 | uint32_t((x + y) * 255 / (width + height)) << 16);
        }
    }
    // This is a little-endian TIFF block with one directory entry for tag 0x0112 (type 3, count
    // 1), whose value is the requested orientation.
    const std::vector<uint8_t> exif = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0,
                                       0x12, 0x01, 3, 0, 1, 0, 0, 0, uint8_t(orientation), 0, 0, 0, 0, 0, 0, 0};
    std::vector<uint8_t> bytes;
    EXPECT_EQ(encodeJpegWithExif(dib.get(), 90, exif, bytes), ImageError::None);
    return bytes;
}

int64_t reducedSide(int64_t side, int denominator)
{
    // This is a ceiling division: 203 at 1/8 gives (203 + 7) / 8 = 26, so a partial block still
    // yields a pixel.
    return (side + denominator - 1) / denominator;
}

} // namespace

TEST(JpegReduced, EqualsDjpegScaledTurnedAndInSrgb)
{
    struct Case {
        QString name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    for (const char* name : {"jpeg/baseline.jpg", "jpeg/progressive.jpg", "jpeg/odd420.jpg", "jpeg/odd444.jpg",
                             "jpeg/progressive422.jpg", "jpeg/grey.jpg", "jpeg/greyprogressive.jpg", "jpeg/cmyk.jpg",
                             "jpeg/cmykprogressive.jpg", "jpeg/one.jpg", "jpeg/onegrey.jpg", "orientation/o2.jpg",
                             "orientation/o3.jpg", "orientation/o5.jpg", "orientation/o6.jpg", "orientation/o7.jpg",
                             "orientation/o8.jpg", "orientation/odd5.jpg", "orientation/odd6.jpg", "icc/p3.jpg"})
        cases.push_back({QString::fromLatin1(name), fixture(QString::fromLatin1(name))});
    // 203 x 131 is not a multiple of 8 on either side, so the edge blocks are partial at every
    // scale.
    cases.push_back({QStringLiteral("photo o1"), photo(203, 131, 1)});
    cases.push_back({QStringLiteral("photo o6"), photo(203, 131, 6)});
    const std::vector<uint8_t> p3 = fixture(QStringLiteral("icc/p3.icc"));

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const Bytes bytes(c.bytes.data(), c.bytes.size());
        // djpeg ignores EXIF, so its output has to be turned here by the orientation read from the
        // same bytes.
        const int orientation = jpegOrientation(bytes);
        DibGuard full;
        ASSERT_EQ(decodeImage(bytes, FormatJPG, full), ImageError::None);
        DibGuard reduced;
        // A denominator of 1 must give exactly the full decode.
        ASSERT_EQ(decodeJpegReduced(bytes, 1, reduced), ImageError::None);
        EXPECT_TRUE(testutil::identical(reduced.get(), full.get()));
        for (const int denominator : {2, 4, 8}) {
            SCOPED_TRACE(denominator);
            ASSERT_EQ(decodeJpegReduced(bytes, denominator, reduced), ImageError::None);
            EXPECT_EQ(DibBitCount(reduced.get()), DibBitCount(full.get()));
            // The full decode's sides are already turned, so comparing them to the reduced sides
            // stays valid when orientation swaps width and height.
            EXPECT_EQ(DibWidth(reduced.get()), reducedSide(DibWidth(full.get()), denominator));
            EXPECT_EQ(DibHeight(reduced.get()), reducedSide(DibHeight(full.get()), denominator));
            testutil::Rgb expected = turned(djpegScaled(c.bytes, denominator), orientation);
            // Only the icc fixtures carry the P3 profile; all other cases compare djpeg's colours
            // unchanged.
            if (c.name.startsWith(QLatin1String("icc/")))
                expected = toSrgb(expected, p3);
            EXPECT_EQ(testutil::maxDifference(reduced.get(), expected), 0);
        }
    }
}

TEST(JpegReduced, MakesOnlyTheSmallPicture)
{
    // A 3-megapixel photo stored on its side: at 1/8 nothing but the reduced
    // picture as stored and then turned is ever made.
    const std::vector<uint8_t> bytes = photo(2000, 1500, 6);
    // The peak is reset first so that it measures only this decode.
    resetPeakPixelBytesForTest();
    std::vector<int> reports;
    DibGuard reduced;
    ASSERT_EQ(decodeJpegReduced(bytes, 8, reduced, [&](int percent) { reports.push_back(percent); }),
              ImageError::None);
    // Stored at 2000 x 1500, the picture reduces to 250 x 188 at 1/8, and orientation 6 then shows
    // it as 188 wide and 250 high.
    EXPECT_EQ(DibWidth(reduced.get()), 188);
    EXPECT_EQ(DibHeight(reduced.get()), 250);
    // The bound allows one 24-bit stored picture 250 wide and 188 rows high plus the turned
    // result. A full-size buffer would not fit under it.
    EXPECT_LE(peakPixelBytesForTest(), dibStride(250, 24) * 188 + DibSizeImage(reduced.get()));
    ASSERT_FALSE(reports.empty());
    // Progress must begin at 0, end at 100 and never go backwards.
    EXPECT_EQ(reports.front(), 0);
    EXPECT_EQ(reports.back(), 100);
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
}

TEST(JpegReduced, DamagedHugeAndOddRequestsFailAsTheFullDecodeDoes)
{
    const std::vector<uint8_t> good = photo(203, 131, 6);
    std::vector<uint8_t> huge = photo(203, 131, 1);
    // The loop starts at 2 to skip SOI and finds the first SOF0 marker. After the marker come two
    // length bytes and one precision byte, then height and width as big-endian pairs.
    for (size_t i = 2; i + 8 < huge.size(); ++i) {
        if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {
            huge[i + 5] = huge[i + 6] = 0x4E; // 20046 x 20046: above the pixel limit
            huge[i + 7] = huge[i + 8] = 0x4E;
            break;
        }
    }
    // dib starts out holding a picture, so the check after the first failing call shows that
    // failure empties it.
    DibGuard dib(testutil::solidImage(2, 2, 0));
    for (const int denominator : {1, 2, 4, 8}) {
        SCOPED_TRACE(denominator);
        // Half the file and a 40-byte head must both be reported as Damaged at every scale.
        EXPECT_EQ(decodeJpegReduced(Bytes(good.data(), good.size() / 2), denominator, dib), ImageError::Damaged);
        EXPECT_FALSE(dib);
        EXPECT_EQ(decodeJpegReduced(Bytes(good.data(), 40), denominator, dib), ImageError::Damaged);
        // The oversized file is TooLarge even at 1/8, where the reduced picture would be small.
        EXPECT_EQ(decodeJpegReduced(huge, denominator, dib), ImageError::TooLarge);
    }
    // Only 1, 2, 4 and 8 are accepted; zero, negative and other values are Unsupported.
    for (const int denominator : {0, 3, 16, -2})
        EXPECT_EQ(decodeJpegReduced(good, denominator, dib), ImageError::Unsupported) << denominator;
    const uint8_t gif[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0};
    // Bytes that are not a JPEG give UnknownFormat rather than Damaged.
    EXPECT_EQ(decodeJpegReduced(Bytes(gif, sizeof gif), 2, dib), ImageError::UnknownFormat);
}

TEST(JpegReduced, ReductionForAWantedSize)
{
    struct Case {
        // The expected value is the largest denominator whose rounded-up sides still cover both
        // wanted sides. For example, 3000 x 4000 for 1000 x 1000 at 1/4 gives 750 x 1000, one side
        // too narrow, so 2 is chosen.
        int32_t width, height, wantW, wantH;
        int expected;
    } cases[] = {
        {4000, 3000, 1920, 1080, 2},
        {4000, 3000, 1000, 750, 4},
        {4000, 3000, 500, 375, 8},
        {4000, 3000, 501, 375, 4},  // 1/8 would be a pixel short
        {4001, 3000, 501, 375, 8},  // 4001 / 8 rounds up to 501
        {3000, 4000, 1000, 1000, 2},
        {4000, 3000, 4000, 3000, 1},
        {100, 100, 200, 200, 1},    // nothing is big enough: the whole picture
        {4000, 3000, 0, 0, 8},
    };
    for (const Case& c : cases) {
        // Each case prints its sizes on failure, so a wrong pick can be traced back to its row.
        EXPECT_EQ(jpegReductionFor(c.width, c.height, c.wantW, c.wantH), c.expected)
            << c.width << "x" << c.height << " for " << c.wantW << "x" << c.wantH;
    }
}
