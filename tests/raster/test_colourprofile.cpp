// Pictures with an embedded ICC profile come out in sRGB: the JPEG and PNG
// decoders against lcms2's tificc on the same stored pixels
// (tests/fixtures/icc/make.sh), and pictures whose profile is sRGB itself
// or cannot be read come out exactly as without one.

#include "raster/codec.h"
#include "raster/colourprofile.h"
#include "raster/rasterio.h"
#include "tests/testutil.h"

#include <gtest/gtest.h>

using namespace raster;

namespace {

QByteArray fixture(const char* name)
{
    return testutil::readFile(testutil::sourcePath(QStringLiteral("tests/fixtures/icc/") + QString::fromLatin1(name)));
}

DibGuard decoded(const char* name)
{
    const QByteArray bytes = fixture(name);
    DibGuard dib;
    EXPECT_EQ(decodeImage(Bytes(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())),
                          FormatAuto, dib),
              ImageError::None)
        << name;
    return dib;
}

} // namespace

TEST(ColourProfile, DisplayP3PicturesDecodeToWhatLcmsMakesOfThem)
{
    struct Case {
        const char* file;
        const char* expected; // tificc's sRGB reading of the stored pixels
        const char* plain;    // the same pixels without a profile
        int bitCount;
    };
    const Case cases[] = {
        {"p3.jpg", "p3.jpg.ppm", "plain.jpg", 24},
        {"p3.png", "p3.png.ppm", "plain.png", 24},
        {"p3palette.png", "p3palette.png.ppm", nullptr, 4}, // the colour table is converted
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        testutil::Rgb expected;
        ASSERT_TRUE(testutil::readPnm(fixture(c.expected), expected));
        DibGuard picture = decoded(c.file);
        ASSERT_TRUE(picture);
        EXPECT_EQ(DibBitCount(picture.get()), c.bitCount);
        EXPECT_LE(testutil::maxDifference(picture.get(), expected), 1);
        // The conversion shows: without it the colours are far off.
        if (c.plain) {
            DibGuard plain = decoded(c.plain);
            EXPECT_GT(testutil::maxDifference(plain.get(), expected), 20);
        }
    }
}

TEST(ColourProfile, SrgbAndUnreadableProfilesLeaveThePixelsAsTheyAre)
{
    const char* const pairs[][2] = {
        {"srgb.jpg", "plain.jpg"},
        {"damaged.jpg", "plain.jpg"},
        {"srgb.png", "plain.png"},
        {"damaged.png", "plain.png"},
    };
    for (const auto& [tagged, plain] : pairs) {
        SCOPED_TRACE(tagged);
        DibGuard picture = decoded(tagged);
        DibGuard reference = decoded(plain);
        EXPECT_TRUE(testutil::identical(picture.get(), reference.get()));
    }

    const QByteArray srgb = fixture("srgb.icc"), damaged = fixture("damaged.icc"), p3 = fixture("p3.icc");
    auto bytes = [](const QByteArray& b) { return Bytes(reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size())); };
    EXPECT_TRUE(IsSrgbProfile(bytes(srgb)));
    EXPECT_FALSE(IsSrgbProfile(bytes(p3)));
    EXPECT_FALSE(IsSrgbProfile(bytes(damaged)));
}
