// The TIFF codec: round trips through our encoder, what the written files
// hold, ImageMagick reading them back, the variants other programs write
// (fixtures in tests/fixtures/tiff, made by make.sh there), small files
// built here byte by byte for exact blend values, and damaged or hostile
// files.

#include "raster/codec.h"
#include "raster/codecs/codecs.h"
#include "raster/rasterio.h"
#include "raster/testhooks.h"
#include "tests/testutil.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include <tiffio.h>

using namespace raster;

namespace {

// Both overloads hand the decoder, sniffer and codec lookup a Bytes built from a buffer's start
// and length, so encoder output and Qt file contents can be passed alike.
Bytes bytesOf(const std::vector<uint8_t>& v)
{
    return Bytes(v.data(), v.size());
}

Bytes bytesOf(const QByteArray& a)
{
    // QByteArray holds char, so its data is reinterpreted as unsigned bytes; a QByteArray size is
    // never negative, so the cast to size_t keeps its value.
    return Bytes(reinterpret_cast<const uint8_t*>(a.constData()), size_t(a.size()));
}

QByteArray fixture(const QString& name)
{
    // The name carries its own extension, since callers add ".tif" or ".ppm" themselves.
    return testutil::readFile(testutil::sourcePath("tests/fixtures/tiff/" + name));
}

testutil::Rgb reference(const QString& name)
{
    testutil::Rgb rgb;
    // A PPM that cannot be parsed fails the test through a non-fatal expectation naming the file,
    // and the default-constructed Rgb is still returned to the caller.
    EXPECT_TRUE(testutil::readPnm(fixture(name), rgb)) << name.toStdString();
    return rgb;
}

std::vector<uint8_t> encodeTiff(const TDibRecord& dib)
{
    std::vector<uint8_t> bytes;
    // Default options throughout; a failing encode is recorded without ending the test, and
    // whatever the encoder left in the vector is returned.
    EXPECT_EQ(encodeImage(dib, FormatTIF, bytes, EncodeOptions{}), ImageError::None);
    return bytes;
}

// The colour of pixel (x, y) as R, G, B.
std::array<int, 3> colourAt(const TDibRecord& dib, int x, int y)
{
    // At 24 bits getpixel gives the colour packed with red in the lowest byte, so 0x1E140A is red
    // 10, green 20, blue 30; at 8 bits or fewer it gives a palette index that is looked up in the
    // colour table.
    const uint32_t v = getpixel(dib, x, y);
    if (DibBitCount(dib) == 24)
        return {int(v & 0xFF), int((v >> 8) & 0xFF), int(v >> 16)};
    const RGBQUAD q = DibColors(dib)[v];
    return {q.rgbRed, q.rgbGreen, q.rgbBlue};
}

// A little-endian TIFF of one strip, built here so every tag and byte is
// known. The strip follows the header; StripOffsets and StripByteCounts
// are added unless given.
struct Field {
    // buildTiff sorts the entries by this number before writing them.
    uint16_t tag;
    uint16_t type; // 3 SHORT, 4 LONG
    // The number of values becomes the entry's count; for SHORT each value is cut to its low 16
    // bits when written.
    std::vector<uint32_t> values;
};

// The fields come by value, so the strip tags added by default never reach the caller's vector.
std::vector<uint8_t> buildTiff(std::vector<Field> fields, const std::vector<uint8_t>& strip)
{
    auto has = [&fields](uint16_t tag) {
        return std::any_of(fields.begin(), fields.end(), [tag](const Field& f) { return f.tag == tag; });
    };
    if (!has(TIFFTAG_STRIPOFFSETS))
        fields.push_back({TIFFTAG_STRIPOFFSETS, 4, {8}});
    if (!has(TIFFTAG_STRIPBYTECOUNTS))
        fields.push_back({TIFFTAG_STRIPBYTECOUNTS, 4, {uint32_t(strip.size())}});
    // TIFF readers expect IFD entries in ascending tag order, and callers push extra fields after
    // the header ones in any order.
    std::sort(fields.begin(), fields.end(), [](const Field& a, const Field& b) { return a.tag < b.tag; });

    // The 8-byte header (its IFD offset filled in below), then the strip.
    std::vector<uint8_t> out(8 + strip.size(), 0);
    // "II" marks little-endian order and 42 is the classic TIFF magic; bytes 4 to 7 get the IFD
    // offset once it is known.
    out[0] = 'I';
    out[1] = 'I';
    out[2] = 42;
    std::copy(strip.begin(), strip.end(), out.begin() + 8);
    auto put16 = [&out](size_t at, uint32_t v) {
        out[at] = uint8_t(v);
        out[at + 1] = uint8_t(v >> 8);
    };
    auto put32 = [&out](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    // The IFD must begin on an even offset: a 3-byte strip makes 11 bytes, padded to 12, and the
    // IFD starts at 12.
    if (out.size() % 2)
        out.push_back(0);
    const size_t ifd = out.size();
    put32(4, uint32_t(ifd));
    // Two bytes of entry count, twelve bytes per entry, then a zero next-IFD offset, so the file
    // has exactly one page.
    out.resize(ifd + 2 + 12 * fields.size() + 4, 0);
    put16(ifd, uint32_t(fields.size()));
    for (size_t i = 0; i < fields.size(); ++i) {
        const Field& f = fields[i];
        const size_t entry = ifd + 2 + 12 * i;
        const size_t width = f.type == 3 ? 2 : 4;
        put16(entry, f.tag);
        put16(entry + 2, f.type);
        put32(entry + 4, uint32_t(f.values.size()));
        size_t at = entry + 8;
        // Values that fit the entry's 4-byte field stay inline; larger ones, such as four 8-bit
        // BitsPerSample SHORTs (8 bytes), are appended after the IFD and the field holds their
        // offset.
        if (f.values.size() * width > 4) {
            at = out.size();
            put32(entry + 8, uint32_t(at));
            out.resize(at + f.values.size() * width + 1, 0);
        }
        for (size_t k = 0; k < f.values.size(); ++k) {
            if (width == 2)
                put16(at + 2 * k, f.values[k]);
            else
                put32(at + 4 * k, f.values[k]);
        }
    }
    return out;
}

std::vector<Field> header(uint32_t width, uint32_t height, uint16_t bits, uint16_t samples, uint16_t photometric)
{
    // One strip holds every row, and no Compression tag is written, so readers apply the TIFF
    // default of no compression; BitsPerSample repeats the depth once per sample, four 8s for
    // RGBA.
    return {
        {TIFFTAG_IMAGEWIDTH, 4, {width}},
        {TIFFTAG_IMAGELENGTH, 4, {height}},
        {TIFFTAG_BITSPERSAMPLE, 3, std::vector<uint32_t>(samples, bits)},
        {TIFFTAG_SAMPLESPERPIXEL, 3, {samples}},
        {TIFFTAG_PHOTOMETRIC, 3, {photometric}},
        {TIFFTAG_ROWSPERSTRIP, 4, {height}},
    };
}

std::vector<uint8_t> little16(std::initializer_list<uint16_t> values)
{
    std::vector<uint8_t> out;
    for (const uint16_t v : values) {
        // Low byte first, matching the little-endian "II" files buildTiff writes.
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    }
    return out;
}

// Tags of a file as libtiff reads them.
struct Written {
    // photometric is read with plain TIFFGetField and stays 0 when the tag is absent, while the
    // other three take libtiff's defaults for missing tags.
    uint16_t photometric = 0, bits = 0, samples = 0, compression = 0;
    int pages = 0;
};

Written inspect(const std::vector<uint8_t>& bytes)
{
    Written w;
    // libtiff is opened on a path, so the bytes go through a file in a temporary directory; if
    // libtiff cannot open it every field stays 0.
    QTemporaryDir dir;
    const QString path = dir.filePath("t.tif");
    testutil::writeFile(path, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
    TIFF* tif = TIFFOpen(path.toLocal8Bit().constData(), "r");
    if (!tif)
        return w;
    TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &w.photometric);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &w.bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &w.samples);
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &w.compression);
    // The directory count is the page count, which the encoder should keep at one.
    w.pages = TIFFNumberOfDirectories(tif);
    TIFFClose(tif);
    return w;
}

// BlackWhite and GreyRamp both give an ascending grey palette and WhiteBlack the same one
// reversed; Pattern keeps the palette patternImage made.
enum class Colours { Pattern, GreyRamp, BlackWhite, WhiteBlack };

// A picture with pattern pixels and the colours asked for.
TDibRecord roundTripImage(int width, int height, int bitCount, Colours colours)
{
    TDibRecord dib = testutil::patternImage(width, height, bitCount, uint32_t(width + bitCount));
    // A 24-bit picture has no palette, so its pattern pixels are used as they are.
    if (bitCount > 8 || colours == Colours::Pattern)
        return dib;
    const int n = 1 << bitCount;
    for (int i = 0; i < n; ++i) {
        // Evenly spaced greys from 0 to 255: with 4 bits n is 16 and the step 255 / 15 = 17, so
        // entry 1 is 17; with 1 bit the two entries are 0 and 255.
        auto g = uint8_t(i * 255 / (n - 1));
        if (colours == Colours::WhiteBlack)
            g = uint8_t(255 - g);
        setPaletteEntry(dib, i, g, g, g);
    }
    refreshPalette(dib);
    return dib;
}

} // namespace

TEST(TiffRoundTrip, EveryDepthKeepsEveryPixelAndColour)
{
    struct Case {
        int bitCount;
        Colours colours;
        uint16_t photometric; // what the file says
    };
    // A two-entry black then white palette must give MinIsBlack and white then black MinIsWhite;
    // an 8-bit grey ramp gives MinIsBlack, while other palettes, a 4-bit grey ramp among them,
    // stay Palette.
    const Case cases[] = {
        {1, Colours::BlackWhite, PHOTOMETRIC_MINISBLACK}, {1, Colours::WhiteBlack, PHOTOMETRIC_MINISWHITE},
        {1, Colours::Pattern, PHOTOMETRIC_PALETTE},       {4, Colours::Pattern, PHOTOMETRIC_PALETTE},
        {4, Colours::GreyRamp, PHOTOMETRIC_PALETTE},      {8, Colours::Pattern, PHOTOMETRIC_PALETTE},
        {8, Colours::GreyRamp, PHOTOMETRIC_MINISBLACK},   {24, Colours::Pattern, PHOTOMETRIC_RGB},
    };
    for (const Case& c : cases) {
        // At 1 and 4 bits these widths end rows inside a byte; 33 pixels at 1 bit fill four bytes
        // and one bit of a fifth.
        for (const int width : {1, 3, 33}) {
            SCOPED_TRACE(testing::Message() << c.bitCount << " bits, colours " << int(c.colours) << ", width " << width);
            DibGuard original(roundTripImage(width, 7, c.bitCount, c.colours));
            const std::vector<uint8_t> bytes = encodeTiff(original.get());
            const Written w = inspect(bytes);
            EXPECT_EQ(w.photometric, c.photometric);
            // Every depth is expected to be written LZW-compressed.
            EXPECT_EQ(w.compression, COMPRESSION_LZW);
            EXPECT_EQ(w.pages, 1);

            DibGuard back;
            ASSERT_EQ(decodeImage(bytesOf(bytes), FormatTIF, back), ImageError::None);
            // The decoder must return the depth it was given, not widen palettes or bilevel
            // pictures to 24 bits.
            EXPECT_EQ(DibBitCount(back.get()), c.bitCount);
            EXPECT_TRUE(testutil::samePixels(back.get(), original.get()));
            if (c.bitCount <= 8) {
                // All 2, 16 or 256 entries of the depth are compared, so entries no pixel uses
                // must survive as well.
                for (int i = 0; i < (1 << c.bitCount); ++i) {
                    const RGBQUAD a = DibColors(original.get())[i], b = DibColors(back.get())[i];
                    EXPECT_TRUE(a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue)
                        << "colour " << i;
                }
            }
        }
    }
}

TEST(TiffRoundTrip, PicturesOfManyStripsAndTheirProgress)
{
    // 24-bit 301 x 257 rows fill several strips of about 64 KB.
    for (const int bitCount : {1, 8, 24}) {
        SCOPED_TRACE(bitCount);
        // 301 pixels at 24 bits is 903 bytes a row, and 257 rows make about 232,000 bytes, at
        // least four strips of 64 KB.
        DibGuard original(testutil::patternImage(301, 257, bitCount, 3));
        std::vector<int> encoded, decoded;
        std::vector<uint8_t> bytes;
        ASSERT_EQ(encodeImage(original.get(), FormatTIF, bytes, EncodeOptions{},
                              [&encoded](int p) { encoded.push_back(p); }),
                  ImageError::None);
        DibGuard back;
        ASSERT_EQ(decodeImage(bytesOf(bytes), FormatTIF, back, [&decoded](int p) { decoded.push_back(p); }),
                  ImageError::None);
        EXPECT_TRUE(testutil::samePixels(back.get(), original.get()));
        // Both callbacks must report at least once, never go backwards, and run from 0 to 100.
        for (const auto* progress : {&encoded, &decoded}) {
            ASSERT_FALSE(progress->empty());
            EXPECT_TRUE(std::is_sorted(progress->begin(), progress->end()));
            EXPECT_EQ(progress->front(), 0);
            EXPECT_EQ(progress->back(), 100);
        }
        if (bitCount == 24) {
            EXPECT_GT(decoded.size(), 3u); // reported strip by strip
        }
    }
}

TEST(TiffImageMagick, ReadsOurFilesBackToTheSamePixels)
{
    // convert is looked up on PATH; without it the test is skipped rather than failed.
    const QString convert = QStandardPaths::findExecutable("convert");
    if (convert.isEmpty())
        GTEST_SKIP() << "ImageMagick is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        int bitCount;
        Colours colours;
    } cases[] = {
        {1, Colours::BlackWhite}, {1, Colours::WhiteBlack}, {1, Colours::Pattern}, {4, Colours::Pattern},
        {8, Colours::Pattern},    {8, Colours::GreyRamp},   {24, Colours::Pattern},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bitCount << " bits, colours " << int(c.colours));
        DibGuard original(roundTripImage(33, 9, c.bitCount, c.colours));
        const QString path = dir.filePath(QString("out%1-%2.tif").arg(c.bitCount).arg(int(c.colours)));
        // SaveDib returns 1 on success; the file lands in the temporary directory for convert to
        // read.
        ASSERT_EQ(SaveDib(original.get(), path, FormatTIF, nullptr), 1);
        QProcess process;
        // "-depth 8" with "ppm:-" makes convert print an 8-bit PPM on standard output, comparable
        // pixel by pixel with the original.
        process.start(convert, {path, "-depth", "8", "ppm:-"});
        // A convert that hangs fails the case after 30 seconds instead of blocking the run.
        ASSERT_TRUE(process.waitForFinished(30000));
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        testutil::Rgb seen;
        ASSERT_TRUE(testutil::readPnm(process.readAllStandardOutput(), seen));
        // Any difference at all, such as MinIsWhite read the wrong way round, fails the case.
        EXPECT_EQ(testutil::maxDifference(original.get(), seen), 0);
    }
}

TEST(TiffDecode, VariantsOfOtherWritersGiveTheirPixelsAndDepth)
{
    const struct {
        const char* name;
        int bitCount;
    } cases[] = {
        {"bilevel-black-none", 1}, {"bilevel-white-g4", 1},    {"bilevel-white-packbits", 1},
        {"bilevel-g3-lsbfirst", 1}, {"palette1-lzw", 1},       {"palette2-zip", 4},
        {"palette2-oldflate", 4},  {"palette4-lzw", 4},        {"palette4-tiled-zip", 4},
        {"palette8-packbits", 8},  {"grey4-zip", 4},           {"grey8-lzw", 8},
        {"grey8-white-none", 8},   {"grey16-none", 8},         {"grey16-msb-tiled", 8},
        {"rgb-none", 24},          {"rgb-lzw-predictor", 24},  {"rgb-oldflate-strips", 24},
        {"rgb-msb", 24},           {"rgb-bigtiff", 24},        {"rgb16-zip", 24},
        {"rgb16-msb-planes", 24},  {"rgb-tiled-packbits", 24}, {"rgb-planes-lzw", 24},
        {"rgb-planes-tiled", 24},  {"cmyk-lzw", 24},           {"cmyk16-none", 24},
        {"rgba-lzw", 24},          {"rgba-associated", 24},    {"rgba16-planes", 24},
        {"greyalpha-zip", 24},     {"jpeg-rgb", 24},           {"jpeg-ycbcr", 24},
        {"jpeg-ycbcr-tiled", 24},  {"jpeg-grey", 8},           {"jpeg-planes", 24},
    };
    // Each fixture is decoded from memory and compared exactly with its PPM; 16-bit samples are
    // expected at 8 bits, so grey16 gives an 8-bit and rgb16 a 24-bit picture, while CMYK, alpha
    // and grey-with-alpha files all come out as 24-bit colour.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        DibGuard dib;
        ASSERT_EQ(decodeImage(bytesOf(fixture(name + ".tif")), FormatTIF, dib), ImageError::None);
        EXPECT_EQ(DibBitCount(dib.get()), c.bitCount);
        EXPECT_EQ(testutil::maxDifference(dib.get(), reference(name + ".ppm")), 0);
    }
}

TEST(TiffDecode, TakesTheFirstPageOfMany)
{
    DibGuard dib;
    // FormatAuto makes the decoder recognise the file by content; an exact match with the first
    // page and a difference over 50 from the second page's PPM show the first page was taken.
    ASSERT_EQ(decodeImage(bytesOf(fixture("multipage.tif")), FormatAuto, dib), ImageError::None);
    EXPECT_EQ(testutil::maxDifference(dib.get(), reference("multipage.ppm")), 0);
    EXPECT_GT(testutil::maxDifference(dib.get(), reference("multipage-2.ppm")), 50);
}

TEST(TiffDecode, ExactColoursOfHandMadeFiles)
{
    // Three pixels each: the middle one half transparent (alpha 128) over
    // red 200, green 100, blue 0, which onto white gives 227, 177, 127.
    using C = std::array<int, 3>;
    // Red 200 × 128/255 ≈ 100.4 plus white 255 × 127/255 = 127 gives 227; green 100 gives 50.2 +
    // 127 = 177; blue 0 gives 127.
    const C blended{227, 177, 127};
    const struct {
        const char* what;
        std::vector<uint8_t> file;
        C first, middle, last;
    } cases[] = {
        {"RGBA unassociated",
         [] {
             auto f = header(3, 1, 8, 4, PHOTOMETRIC_RGB);
             f.push_back({TIFFTAG_EXTRASAMPLES, 3, {EXTRASAMPLE_UNASSALPHA}});
             // The first pixel has alpha 0 and comes out white whatever its colour; the last has
             // alpha 255 and keeps its own colour.
             return buildTiff(f, {10, 20, 30, 0, 200, 100, 0, 128, 10, 20, 30, 255});
         }(),
         {255, 255, 255}, blended, {10, 20, 30}},
        {"RGBA associated",
         [] {
             auto f = header(3, 1, 8, 4, PHOTOMETRIC_RGB);
             f.push_back({TIFFTAG_EXTRASAMPLES, 3, {EXTRASAMPLE_ASSOCALPHA}});
             // Associated alpha stores colours already multiplied by alpha, 200 × 128/255 ≈ 100
             // and 100 × 128/255 ≈ 50, so this file must blend to the same values as the
             // unassociated one.
             return buildTiff(f, {0, 0, 0, 0, 100, 50, 0, 128, 10, 20, 30, 255});
         }(),
         {255, 255, 255}, blended, {10, 20, 30}},
        {"RGBA 16 bits",
         [] {
             auto f = header(3, 1, 16, 4, PHOTOMETRIC_RGB);
             f.push_back({TIFFTAG_EXTRASAMPLES, 3, {EXTRASAMPLE_UNASSALPHA}});
             // Sixteen-bit samples are 8-bit ones times 257, so 200 × 257 is 200; the last pixel's
             // 0x8000 is 32768 / 257 ≈ 127.5 and gives 127, and 0x00FF is below 257 and gives 0.
             return buildTiff(f, little16({1, 2, 3, 0, 200 * 257, 100 * 257, 0, 128 * 257, 0xFFFF, 0x8000,
                                           0x00FF, 0xFFFF}));
         }(),
         {255, 255, 255}, blended, {255, 127, 0}},
        {"RGBA separate planes",
         [] {
             auto f = header(3, 1, 8, 4, PHOTOMETRIC_RGB);
             f.push_back({TIFFTAG_EXTRASAMPLES, 3, {EXTRASAMPLE_UNASSALPHA}});
             f.push_back({TIFFTAG_PLANARCONFIG, 3, {PLANARCONFIG_SEPARATE}});
             // Four planes of 3 bytes follow the header at 8, 11, 14 and 17: all reds, all greens,
             // all blues, then the alphas 0, 128 and 255.
             f.push_back({TIFFTAG_STRIPOFFSETS, 4, {8, 11, 14, 17}});
             f.push_back({TIFFTAG_STRIPBYTECOUNTS, 4, {3, 3, 3, 3}});
             return buildTiff(f, {10, 200, 10, 20, 100, 20, 30, 0, 30, 0, 128, 255});
         }(),
         {255, 255, 255}, blended, {10, 20, 30}},
        {"grey and alpha",
         [] {
             auto f = header(3, 1, 8, 2, PHOTOMETRIC_MINISBLACK);
             f.push_back({TIFFTAG_EXTRASAMPLES, 3, {EXTRASAMPLE_UNASSALPHA}});
             // Samples alternate grey and alpha: 0 at alpha 0 turns white, 200 at alpha 128 blends
             // to about 227, and 60 at alpha 255 stays 60.
             return buildTiff(f, {0, 0, 200, 128, 60, 255});
         }(),
         {255, 255, 255}, {227, 227, 227}, {60, 60, 60}},
        {"CMYK",
         [] {
             auto f = header(3, 1, 8, 4, PHOTOMETRIC_SEPARATED);
             // Samples are C, M, Y, K with no extra sample, each channel (255 − ink) × (255 − K) /
             // 255: 0, 255, 255, 0 is pure red; K 128 alone gives 127; 51, 102, 153, 51 gives 204
             // × 204/255 ≈ 163, 153 × 204/255 ≈ 122 and 102 × 204/255 ≈ 82.
             return buildTiff(f, {0, 255, 255, 0, 0, 0, 0, 128, 51, 102, 153, 51});
         }(),
         {255, 0, 0}, {127, 127, 127}, {163, 122, 82}},
        {"grey 8 bits, white is zero",
         [] { return buildTiff(header(3, 1, 8, 1, PHOTOMETRIC_MINISWHITE), {0, 128, 255}); }(),
         {255, 255, 255}, {127, 127, 127}, {0, 0, 0}},
        {"grey 16 bits, big steps",
         [] { return buildTiff(header(3, 1, 16, 1, PHOTOMETRIC_MINISBLACK), little16({0, 0x8080, 0xFFFF})); }(),
         {0, 0, 0}, {128, 128, 128}, {255, 255, 255}},
        {"grey 2 bits",
         [] { return buildTiff(header(3, 1, 2, 1, PHOTOMETRIC_MINISBLACK), {0b00101100}); }(),
         {0, 0, 0}, {170, 170, 170}, {255, 255, 255}},
        {"palette with 8-bit colour table values",
         [] {
             auto f = header(3, 1, 2, 1, PHOTOMETRIC_PALETTE);
             // The colour map lists four reds, then four greens, then four blues for 2 bits; the
             // expected colours 1 to 11 show values this small are used as they are rather than
             // scaled down from 16 bits.
             f.push_back({TIFFTAG_COLORMAP, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}});
             // From the high bits down the byte holds indices 0, 1, 2 and a padding 0.
             return buildTiff(f, {0b00011000});
         }(),
         {1, 5, 9}, {2, 6, 10}, {3, 7, 11}},
        {"YCbCr, subsampled 2 x 1, through libtiff's RGB conversion",
         [] {
             auto f = header(3, 1, 8, 3, PHOTOMETRIC_YCBCR);
             // With 2 × 1 subsampling each block is two Y samples, then Cb and Cr; width 3 needs
             // two blocks, the second with a padding luma, and neutral chroma 128 turns Y 0, 255
             // and 128 into black, white and grey 128.
             f.push_back({TIFFTAG_YCBCRSUBSAMPLING, 3, {2, 1}});
             // Two blocks of two luma samples and one pair of chroma samples.
             return buildTiff(f, {0, 255, 128, 128, 128, 0, 128, 128});
         }(),
         {0, 0, 0}, {255, 255, 255}, {128, 128, 128}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DibGuard dib;
        // FormatAuto, so each hand-made file must also be recognised by its content.
        ASSERT_EQ(decodeImage(bytesOf(c.file), FormatAuto, dib), ImageError::None);
        EXPECT_EQ(colourAt(dib.get(), 0, 0), c.first);
        EXPECT_EQ(colourAt(dib.get(), 1, 0), c.middle);
        EXPECT_EQ(colourAt(dib.get(), 2, 0), c.last);
    }
}

TEST(TiffDecode, RowsComeInTheOrderTheyAreStored)
{
    // Top row dark, bottom row light, in grey and through the RGB conversion.
    for (const uint16_t photometric : {uint16_t(PHOTOMETRIC_MINISBLACK), uint16_t(PHOTOMETRIC_YCBCR)}) {
        SCOPED_TRACE(photometric);
        std::vector<Field> f;
        std::vector<uint8_t> pixels;
        if (photometric == PHOTOMETRIC_YCBCR) {
            f = header(2, 2, 8, 3, PHOTOMETRIC_YCBCR);
            f.push_back({TIFFTAG_YCBCRSUBSAMPLING, 3, {1, 1}});
            // With 1 × 1 subsampling every pixel is Y, Cb, Cr, and neutral chroma keeps Y as the
            // grey: 20 on the top row, 230 on the bottom.
            pixels = {20, 128, 128, 20, 128, 128, 230, 128, 128, 230, 128, 128};
        } else {
            f = header(2, 2, 8, 1, PHOTOMETRIC_MINISBLACK);
            pixels = {20, 20, 230, 230};
        }
        // TopLeft says the first stored row is the top of the picture.
        f.push_back({TIFFTAG_ORIENTATION, 3, {ORIENTATION_TOPLEFT}});
        DibGuard dib;
        ASSERT_EQ(decodeImage(bytesOf(buildTiff(f, pixels)), FormatTIF, dib), ImageError::None);
        // Row 0 as getpixel sees it is the top, so the dark row must be there.
        EXPECT_EQ(colourAt(dib.get(), 1, 0)[0], 20);
        EXPECT_EQ(colourAt(dib.get(), 1, 1)[0], 230);
        // The record keeps the bottom row first.
        const uint8_t* firstStored = dib->Bits;
        // The first byte of Bits is a colour byte at 24 bits and a palette index otherwise; either
        // way it belongs to the light bottom row.
        EXPECT_EQ(DibBitCount(dib.get()) == 24 ? firstStored[0] : DibColors(dib.get())[firstStored[0]].rgbRed, 230);
    }
}

TEST(TiffDecode, DamagedAndHostileFilesFail)
{
    // Eight grey samples, exactly a 4 × 2 picture at 8 bits.
    const std::vector<uint8_t> grey4x2 = {1, 2, 3, 4, 5, 6, 7, 8};
    // Any field with the same tag is dropped before the new one is added, so a case can override
    // what header or buildTiff's strip defaults would give.
    auto withField = [](std::vector<Field> f, Field extra) {
        f.erase(std::remove_if(f.begin(), f.end(), [&extra](const Field& x) { return x.tag == extra.tag; }), f.end());
        f.push_back(extra);
        return f;
    };
    // Cut in half for the first case, and decoded whole under the allocation limit at the end.
    const QByteArray rgb = fixture("rgb-lzw-predictor.tif");
    const struct {
        const char* what;
        std::vector<uint8_t> file;
        ImageError error;
    } cases[] = {
        {"cut in half", std::vector<uint8_t>(rgb.begin(), rgb.begin() + rgb.size() / 2), ImageError::Damaged},
        {"header only", {'I', 'I', 42, 0, 8, 0, 0, 0}, ImageError::Damaged},
        {"not a TIFF", {'I', 'I', 0, 42, 8, 0, 0, 0}, ImageError::UnknownFormat},
        {"strip shorter than its rows",
         buildTiff(withField(header(4, 2, 8, 1, PHOTOMETRIC_MINISBLACK),
                             {TIFFTAG_COMPRESSION, 3, {COMPRESSION_PACKBITS}}),
                   {7, 1, 2}),
         ImageError::Damaged},
        {"strip beyond the end",
         buildTiff(withField(header(4, 2, 8, 1, PHOTOMETRIC_MINISBLACK), {TIFFTAG_STRIPOFFSETS, 4, {5000}}), grey4x2),
         ImageError::Damaged},
        {"strip missing",
         buildTiff(withField(withField(withField(header(4, 2, 8, 1, PHOTOMETRIC_MINISBLACK),
                                                 {TIFFTAG_ROWSPERSTRIP, 4, {1}}),
                                       {TIFFTAG_STRIPOFFSETS, 4, {8, 0}}),
                             {TIFFTAG_STRIPBYTECOUNTS, 4, {4, 4}}),
                   grey4x2),
         ImageError::Damaged},
        {"LZW data that is noise",
         buildTiff(withField(header(4, 2, 8, 1, PHOTOMETRIC_MINISBLACK), {TIFFTAG_COMPRESSION, 3, {COMPRESSION_LZW}}),
                   {0xFF, 0xFF, 0xFF, 0x00, 0x12, 0x34, 0x56, 0x78}),
         ImageError::Damaged},
        {"60000 x 60000 grey in eight bytes", buildTiff(header(60000, 60000, 8, 1, PHOTOMETRIC_MINISBLACK), grey4x2),
         ImageError::TooLarge},
        {"14000 x 14000 bilevel in eight bytes",
         buildTiff(header(14000, 14000, 1, 1, PHOTOMETRIC_MINISBLACK), grey4x2), ImageError::Damaged},
        {"14000 x 14000 bilevel in one strip of each row",
         buildTiff(withField(header(14000, 14000, 1, 1, PHOTOMETRIC_MINISBLACK), {TIFFTAG_ROWSPERSTRIP, 4, {1}}),
                   grey4x2),
         ImageError::Damaged},
        {"14000 x 14000 bilevel, deflated",
         buildTiff(withField(header(14000, 14000, 1, 1, PHOTOMETRIC_MINISBLACK),
                             {TIFFTAG_COMPRESSION, 3, {COMPRESSION_ADOBE_DEFLATE}}),
                   {0x78, 0x9C, 0x63, 0x60, 0x00, 0x00, 0x00, 0x02}),
         ImageError::Damaged},
        {"wider than the limit", buildTiff(header(70000, 1, 8, 1, PHOTOMETRIC_MINISBLACK), grey4x2),
         ImageError::TooLarge},
        {"floating-point samples",
         buildTiff(withField(header(2, 1, 32, 1, PHOTOMETRIC_MINISBLACK), {TIFFTAG_SAMPLEFORMAT, 3, {3}}), grey4x2),
         ImageError::Unsupported},
    };
    // Each case must fail with its error: the PackBits byte 7 asks for 8 literal bytes where 2
    // follow; 60000 × 60000 grey would need 3.6 GB and is refused as too large; 14000 × 14000 at 1
    // bit is 1750 bytes a row, about 24.5 MB, and fails for its missing data; SampleFormat 3 is
    // floating point.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DibGuard dib;
        EXPECT_EQ(decodeImage(bytesOf(c.file), FormatTIF, dib), c.error);
        // A failed decode must leave no picture behind.
        EXPECT_FALSE(dib);
    }

    // Without memory for the picture the decoder says so.
    setAllocationLimitForTest(1000);
    DibGuard dib;
    EXPECT_EQ(decodeImage(bytesOf(rgb), FormatTIF, dib), ImageError::OutOfMemory);
    // Restored to no limit so later tests are unaffected; the check before it is non-fatal, so
    // this line always runs.
    setAllocationLimitForTest(UINT64_MAX);
}

TEST(TiffSniff, KnowsBothByteOrdersAndBigTiff)
{
    const struct {
        std::vector<uint8_t> start;
        bool tiff;
    } cases[] = {
        {{'I', 'I', 42, 0}, true},  {{'M', 'M', 0, 42}, true}, {{'I', 'I', 43, 0}, true},
        {{'M', 'M', 0, 43}, true},  {{'I', 'I', 0, 42}, false}, {{'M', 'M', 42, 0}, false},
        {{'I', 'M', 42, 0}, false}, {{'I', 'I', 42}, false},
    };
    // 42 marks classic TIFF and 43 BigTIFF, each in the byte order its two letters name (after II
    // the low byte comes first, after MM last); a swapped magic, mixed letters or only three bytes
    // are refused.
    for (const auto& c : cases) {
        EXPECT_EQ(kTiffCodec.sniff(bytesOf(c.start)), c.tiff)
            << int(c.start[0]) << " " << int(c.start[1]) << " " << int(c.start[2]);
    }
    // Whole big-endian and BigTIFF files must also lead codecForContent to the TIFF codec.
    EXPECT_EQ(codecForContent(bytesOf(fixture("rgb-msb.tif"))), &kTiffCodec);
    EXPECT_EQ(codecForContent(bytesOf(fixture("rgb-bigtiff.tif"))), &kTiffCodec);
}
