// WebP and HEIF pictures (phone photos, pictures from the web): what the
// fixtures cannot show by a plain comparison with their maker's reading
// (tests/raster/test_fixtures.cpp does that for every fixture): colours
// brought to sRGB from an embedded profile, 10-bit samples, rotation,
// damaged files, and the way such a picture becomes a slide.

#include "platform/msgbox.h"
#include "raster/codec.h"
#include "raster/colourprofile.h"
#include "raster/rasterio.h"
#include "show/picturestore.h"
#include "show/showfile.h"
#include "show/slide.h"
#include "tests/keptbytes.h"
#include "tests/testutil.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using namespace raster;

namespace {

QString fixture(const char* name)
{
    return testutil::sourcePath(QStringLiteral("tests/fixtures/") + QString::fromLatin1(name));
}

// A 24-bit picture holding a reference PPM's pixels.
DibGuard pictureOf(const testutil::Rgb& rgb)
{
    DibGuard dib;
    EXPECT_EQ(makeImage(dib, rgb.width, rgb.height, 24), ImageError::None);
    for (int y = 0; dib && y < rgb.height; ++y) {
        for (int x = 0; x < rgb.width; ++x) {
            const uint8_t* p = &rgb.pixels[(size_t(y) * size_t(rgb.width) + size_t(x)) * 3];
            setpixel(dib.get(), x, y, p[0] | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16);
        }
    }
    return dib;
}

DibGuard open(const QString& path, int format = FormatAuto)
{
    DibGuard dib;
    OpenDib(dib.out(), path, format, nullptr);
    EXPECT_TRUE(dib) << path.toStdString() << ": " << DibErrorText(dib.get()).toStdString();
    return dib;
}

// Mean difference per channel of two pictures of one size (1000 when the
// sizes differ).
double meanDifference(const TDibRecord& a, const TDibRecord& b)
{
    if (DibWidth(a) != DibWidth(b) || DibHeight(a) != DibHeight(b))
        return 1000;
    const std::vector<uint8_t> pa = testutil::rgbPixels(a), pb = testutil::rgbPixels(b);
    double sum = 0;
    for (size_t i = 0; i < pa.size(); ++i)
        sum += std::abs(int(pa[i]) - int(pb[i]));
    return sum / double(pa.size());
}

} // namespace

TEST(WebpHeif, AnEmbeddedProfileBringsTheColoursToSrgb)
{
    const QByteArray profile = testutil::readFile(fixture("webp/wide.icc"));
    ASSERT_FALSE(profile.isEmpty());
    const Bytes icc(reinterpret_cast<const uint8_t*>(profile.constData()), size_t(profile.size()));
    ASSERT_FALSE(IsSrgbProfile(icc));
    for (const char* name : {"webp/icc.webp", "heif/icc.heic"}) {
        SCOPED_TRACE(name);
        // The pixels as stored (the reference decoders ignore the profile),
        // then the same pixels brought to sRGB.
        testutil::Rgb stored;
        ASSERT_TRUE(testutil::readPnm(
            testutil::readFile(QString(fixture(name)).replace(QRegularExpression("\\.[a-z]+$"), "-stored.ppm")),
            stored));
        DibGuard expected = pictureOf(stored);
        ASSERT_TRUE(ConvertToSrgb(expected.get(), icc));
        DibGuard got = open(fixture(name));
        ASSERT_TRUE(got);
        EXPECT_TRUE(testutil::identical(got.get(), expected.get()));
        // Wide-gamut colours shown as sRGB are plainly paler or stronger.
        EXPECT_GT(testutil::maxDifference(got.get(), stored), 10);
    }
}

TEST(WebpHeif, TenBitHeicComesAsEightBitColour)
{
    DibGuard got = open(fixture("heif/ten.heic"));
    ASSERT_TRUE(got);
    EXPECT_EQ(DibBitCount(got.get()), 24);
    testutil::Rgb reference; // heif-convert's 16 bits rounded to 8
    ASSERT_TRUE(testutil::readPnm(testutil::readFile(fixture("heif/ten-16bit.ppm")), reference));
    const int difference = testutil::maxDifference(got.get(), reference);
    EXPECT_GE(difference, 0);
    EXPECT_LE(difference, 1);
}

TEST(WebpHeif, APictureStoredOnItsSideComesUpright)
{
    // Coded 30 x 40, turned a quarter anti-clockwise by its irot property.
    DibGuard got = open(fixture("heif/rotated.heic"));
    ASSERT_TRUE(got);
    testutil::Rgb source;
    ASSERT_TRUE(testutil::readPnm(testutil::readFile(fixture("heif/rotated-source.ppm")), source));
    DibGuard upright = pictureOf(source);
    ASSERT_EQ(DibWidth(got.get()), 40);
    ASSERT_EQ(DibHeight(got.get()), 30);
    // Lossy, so not equal; but turned the wrong way round it would stand
    // on its head, and be far nearer to the source turned half round.
    DibGuard headfirst = pictureOf(source);
    for (int y = 0; y < source.height; ++y)
        for (int x = 0; x < source.width; ++x)
            setpixel(headfirst.get(), source.width - 1 - x, source.height - 1 - y, getpixel(upright.get(), x, y));
    const double right = meanDifference(got.get(), upright.get());
    EXPECT_LT(right, 10.0);
    EXPECT_LT(right * 3, meanDifference(got.get(), headfirst.get()));
}

TEST(WebpHeif, DamagedFilesGiveTheGermanErrorAndNoPicture)
{
    struct Case {
        const char* file;
        int offset;       // where the bytes go, or where the file is cut when bytes is null
        const char* bytes;
        int length;
        ImageError error;
    };
    const Case cases[] = {
        // Cut short: in the header, in the middle, just before the end.
        {"webp/lossless.webp", 30, nullptr, 0, ImageError::Damaged},
        {"webp/lossless.webp", 1400, nullptr, 0, ImageError::Damaged},
        {"webp/animated.webp", 2300, nullptr, 0, ImageError::Damaged},
        {"webp/lossyalpha.webp", 200, nullptr, 0, ImageError::Damaged},
        {"heif/photo.heic", 200, nullptr, 0, ImageError::Damaged},
        {"heif/photo.heic", 1000, nullptr, 0, ImageError::Damaged},
        {"heif/photo.heic", 1990, nullptr, 0, ImageError::Damaged},
        {"heif/av1.avif", 800, nullptr, 0, ImageError::Damaged},
        // A RIFF size beyond the end of the file.
        {"webp/lossless.webp", 5, "\x7f", 1, ImageError::Damaged},
        // A lossless bitstream without its signature byte.
        {"webp/lossless.webp", 20, "\x00", 1, ImageError::Damaged},
        // A broken lossless bitstream.
        {"webp/lossless.webp", 40, "\xff\xff\xff\xff\xff\xff\xff\xff", 8, ImageError::Damaged},
        // An animation canvas far wider than any picture.
        {"webp/offset.webp", 24, "\xff\xff\xff", 3, ImageError::TooLarge},
        // A meta box that claims more than the file holds.
        {"heif/photo.heic", 28, "\x7f", 1, ImageError::Damaged},
        // The coded size beyond libheif's limits, and beyond ours.
        {"heif/photo.heic", 361, "\x00\x00\x9c\x40\x00\x00\x9c\x40", 8, ImageError::TooLarge},
        {"heif/photo.heic", 381, "\x00\x00\x4e\x20\x00\x00\x4e\x20", 8, ImageError::TooLarge},
        // A grid whose canvas is far larger than its size property says.
        {"heif/photo.heic", 99, "\x60\x00\x1e\x14", 4, ImageError::Damaged},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " at " + std::to_string(c.offset));
        QByteArray bytes = testutil::readFile(fixture(c.file));
        ASSERT_GT(bytes.size(), c.offset + c.length);
        if (c.bytes)
            bytes.replace(c.offset, c.length, QByteArray(c.bytes, c.length));
        else
            bytes.truncate(c.offset);
        const QString path = dir.filePath(QFileInfo(c.file).fileName());
        testutil::writeFile(path, bytes);
        DibGuard dib;
        OpenDib(dib.out(), path, FormatAuto, nullptr);
        EXPECT_FALSE(dib);
        EXPECT_EQ(DibErrorText(dib.get()), imageErrorText(c.error));
    }
}

TEST(WebpHeif, ContentDecidesTheFormat)
{
    struct Case {
        QByteArray head;
        const Codec* codec;
    };
    // An ftyp box: main brand, minor version 0, compatible brands.
    auto ftyp = [](const char* main, const char* compatible) {
        QByteArray box("\0\0\0\0ftyp", 8);
        box += QByteArray(main) + QByteArray(4, '\0') + QByteArray(compatible);
        box[3] = char(box.size());
        return box + QByteArray(32, '\0');
    };
    const Case cases[] = {
        {QByteArray("RIFF\x10\0\0\0WEBPVP8L", 16), codecForFormat(FormatWEBP)},
        {QByteArray("RIFF\x10\0\0\0WAVEfmt ", 16), nullptr},
        {ftyp("heic", "mif1heic"), codecForFormat(FormatHEIC)},
        {ftyp("avif", "avifmif1"), codecForFormat(FormatHEIC)},
        // An unknown main brand that names a still-image brand among its
        // compatible ones (as some cameras write).
        {ftyp("xyzw", "abcdmif1"), codecForFormat(FormatHEIC)},
        // MP4 and QuickTime films are no pictures.
        {ftyp("isom", "isomiso2avc1mp41"), nullptr},
        {ftyp("qt  ", "qt  "), nullptr},
    };
    ASSERT_NE(codecForFormat(FormatWEBP), nullptr);
    ASSERT_NE(codecForFormat(FormatHEIC), nullptr);
    for (const Case& c : cases) {
        const Bytes head(reinterpret_cast<const uint8_t*>(c.head.constData()), size_t(c.head.size()));
        EXPECT_EQ(codecForContent(head), c.codec) << c.head.toStdString();
    }
    // Neither format is written.
    DibGuard picture(testutil::patternImage(4, 4, 24));
    std::vector<uint8_t> out;
    EXPECT_EQ(encodeImage(picture.get(), FormatWEBP, out, {}), ImageError::UnknownFormat);
    EXPECT_EQ(encodeImage(picture.get(), FormatHEIC, out, {}), ImageError::UnknownFormat);
    EXPECT_TRUE(out.empty());
}

TEST(WebpHeif, OpenFilterListsThemAndTheSaveFilterStaysAsItWas)
{
    const QStringList entries = GetDIBOpenFilter().split(";;");
    ASSERT_FALSE(entries.isEmpty());
    for (const char* pattern : {"*.webp", "*.heic", "*.heif", "*.hif", "*.avif"}) {
        EXPECT_TRUE(entries.first().contains(pattern)) << pattern;
        EXPECT_FALSE(GetDIBSaveFilter().contains(pattern)) << pattern;
    }
    EXPECT_TRUE(entries.contains("WebP-Bild (*.webp)"));
    EXPECT_TRUE(entries.contains("HEIC/HEIF-Bild (*.heic *.heif *.hif)"));
    EXPECT_EQ(entries.last(), "Alle Dateien (*)");
    const std::pair<const char*, int> names[] = {
        {"/a/b.webp", FormatWEBP}, {"IMG_0001.HEIC", FormatHEIC}, {"x.heif", FormatHEIC},
        {"DSCF0001.HIF", FormatHEIC}, {"x.avif", FormatHEIC}, {"x.png", FormatPNG},
    };
    for (const auto& [name, format] : names)
        EXPECT_EQ(FormatFromExtension(name), format) << name;
}

TEST(WebpHeif, AddedAsSlidesTheyAreStoredInTheShowAsJpeg)
{
    QTemporaryDir dir;
    const QString heic = dir.filePath("IMG_0001.HEIC");
    const QString webp = dir.filePath("web.webp");
    ASSERT_TRUE(QFile::copy(fixture("heif/photo.heic"), heic));
    ASSERT_TRUE(QFile::copy(fixture("webp/lossless.webp"), webp));
    const QString showPath = dir.filePath("handy.sli");

    testutil::ToolRun r = testutil::runTool({"add", showPath, heic, webp});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    r = testutil::runTool({"info", heic});
    EXPECT_EQ(r.out, "{\"Width\": 40, \"Height\": 30, \"BitCount\": 24}\n");
    // They are read but not written.
    r = testutil::runTool({"convert", webp, dir.filePath("kopie.webp")});
    EXPECT_NE(r.status, 0);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Fehler: Unbekanntes Zielformat"))) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("kopie.webp")));

    const QByteArray file = testutil::readFile(showPath);
    platform::MessageBoxScript quiet;
    show::ShowDocument document;
    ASSERT_TRUE(show::OpenFile(document, showPath));
    ASSERT_EQ(document.Slides.Count(), 2u);
    const QString sources[] = {heic, webp};
    for (uint32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(sources[i].toStdString());
        const show::TSlideRecord& slide = *document.slide(i);
        EXPECT_EQ(show::StringText(slide.FileName), sources[i]);
        // The show holds a JPEG of the picture, not the original file.
        const auto kept = testutil::unchangedBytes(slide);
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->Format, 0);
        ASSERT_GT(kept->Bytes.size(), 2u);
        EXPECT_EQ(kept->Bytes[0], 0xFF);
        EXPECT_EQ(kept->Bytes[1], 0xD8);
        EXPECT_FALSE(file.contains(testutil::readFile(sources[i]).mid(0, 64)));
        // Exactly the JPEG of the decoded picture at the default quality.
        DibGuard original = open(sources[i]);
        ASSERT_TRUE(original);
        EncodeOptions options;
        options.jpegQuality = 75;
        std::vector<uint8_t> jpeg;
        ASSERT_EQ(encodeImage(original.get(), FormatJIF, jpeg, options), ImageError::None);
        EXPECT_TRUE(kept->Bytes == jpeg);
    }
}
