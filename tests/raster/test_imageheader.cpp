// Reading a picture's size and depth from its headers: for every JPEG, GIF
// and BMP fixture and for files written here, the header read says what
// decoding the same bytes gives; cut and corrupted files never make it
// claim a picture the decoder would not make.

#include "raster/codec.h"
#include "raster/codecs/jpegupright.h"
#include "raster/exiforientation.h"
#include "raster/imageheader.h"
#include "raster/rasterio.h"
#include "raster/testhooks.h"
#include "tests/testutil.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <tuple>

using namespace raster;

namespace {

struct File {
    std::string name;
    std::vector<uint8_t> bytes;
};

std::vector<uint8_t> toVector(const QByteArray& bytes)
{
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Every fixture of the given folders whose name ends in one of suffixes.
std::vector<File> fixtures(const QStringList& folders, const QStringList& patterns)
{
    std::vector<File> files;
    for (const QString& folder : folders) {
        const QDir dir(testutil::sourcePath(QStringLiteral("tests/fixtures/") + folder));
        for (const QString& name : dir.entryList(patterns, QDir::Files, QDir::Name))
            files.push_back({(folder + QLatin1Char('/') + name).toStdString(), toVector(testutil::readFile(dir.filePath(name)))});
    }
    return files;
}

std::vector<uint8_t> encoded(const TDibRecord& dib, int format)
{
    std::vector<uint8_t> bytes;
    EXPECT_EQ(encodeImage(dib, format, bytes, EncodeOptions{}), ImageError::None);
    return bytes;
}

// A smooth picture (JPEG keeps it closely); 8 bits get newdib's grey ramp.
TDibRecord smooth(int width, int height, int bitCount)
{
    TDibRecord dib;
    newdib(&dib, width, height, bitCount, nullptr, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const auto r = uint32_t(120 + 100 * std::sin(x / 7.0)), g = uint32_t(40 + y * 150 / height);
            setpixel(dib, x, y, bitCount == 24 ? r | g << 8 | uint32_t(x * 200 / width) << 16 : (r + g) / 2);
        }
    }
    return dib;
}

// A minimal little-endian EXIF payload whose only entry is the orientation.
std::vector<uint8_t> exifWithOrientation(int orientation)
{
    return {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0,
            0x12, 0x01, 3, 0, 1, 0, 0, 0, uint8_t(orientation), 0, 0, 0, 0, 0, 0, 0};
}

std::vector<uint8_t> jpegWithOrientation(const TDibRecord& dib, int orientation)
{
    std::vector<uint8_t> bytes;
    const std::vector<uint8_t> exif = exifWithOrientation(orientation);
    EXPECT_EQ(encodeJpegWithExif(dib, 90, exif, bytes), ImageError::None);
    EXPECT_EQ(jpegOrientation(bytes), orientation);
    return bytes;
}

// GIF offsets of a file we wrote: the screen's flags and the size of the
// global colour table.
constexpr size_t kScreenFlags = 10;
size_t gifDescriptorAt(const std::vector<uint8_t>& f)
{
    return 13 + ((f[kScreenFlags] & 0x80) ? 3 * (size_t(2) << (f[kScreenFlags] & 7)) : 0);
}

// The file with its global colour table cut to 2^bits entries; the LZW
// data still holds the pixels' own indices.
std::vector<uint8_t> gifWithTable(std::vector<uint8_t> f, int bits)
{
    const size_t end = gifDescriptorAt(f);
    f[kScreenFlags] = uint8_t((f[kScreenFlags] & ~7) | (bits - 1));
    f.erase(f.begin() + long(gifDescriptorAt(f)), f.begin() + long(end));
    return f;
}

// Everything the tests compare: the fixtures of the three formats and
// files written here in the variants the store keeps.
std::vector<File> allFiles()
{
    std::vector<File> files = fixtures({QStringLiteral("jpeg"), QStringLiteral("orientation"), QStringLiteral("icc")},
                                       {QStringLiteral("*.jpg")});
    for (File& f : fixtures({QStringLiteral("gif")}, {QStringLiteral("*.gif")}))
        files.push_back(std::move(f));
    for (File& f : fixtures({QStringLiteral("bmp")}, {QStringLiteral("*.bmp"), QStringLiteral("*.dib"), QStringLiteral("*.rle")}))
        files.push_back(std::move(f));

    DibGuard colour(smooth(45, 29, 24)), grey(smooth(45, 29, 8));
    files.push_back({"colour.jpg", encoded(colour.get(), FormatJPG)});
    files.push_back({"grey.jpg", encoded(grey.get(), FormatJPG)});
    files.push_back({"colour-o1.jpg", jpegWithOrientation(colour.get(), 1)});
    files.push_back({"colour-o6.jpg", jpegWithOrientation(colour.get(), 6)});
    files.push_back({"grey-o6.jpg", jpegWithOrientation(grey.get(), 6)});
    files.push_back({"grey-o8.jpg", jpegWithOrientation(grey.get(), 8)});
    for (const int bits : {1, 4, 8}) {
        DibGuard palette(testutil::patternImage(21, 13, bits, uint32_t(bits)));
        files.push_back({"pattern" + std::to_string(bits) + ".gif", encoded(palette.get(), FormatGIF)});
        files.push_back({"pattern" + std::to_string(bits) + ".bmp", encoded(palette.get(), FormatBMP)});
    }
    // LZW data with indices beyond the colour table: the decoder makes the
    // picture deep enough to hold them (4 and 8 bits behind 2 entries), or
    // keeps the table's depth when the indices fit after all.
    DibGuard four(testutil::patternImage(19, 11, 4, 3)), eight(testutil::patternImage(19, 11, 8, 5));
    files.push_back({"indices16-table2.gif", gifWithTable(encoded(four.get(), FormatGIF), 1)});
    files.push_back({"indices256-table2.gif", gifWithTable(encoded(eight.get(), FormatGIF), 1)});
    files.push_back({"indices256-table16.gif", gifWithTable(encoded(eight.get(), FormatGIF), 4)});
    DibGuard fewIndices(testutil::patternImage(19, 11, 8, 5));
    for (int y = 0; y < 11; ++y) {
        for (int x = 0; x < 19; ++x)
            setpixel(fewIndices.get(), x, y, uint32_t(x + y) % 2);
    }
    files.push_back({"indices2-table2.gif", gifWithTable(encoded(fewIndices.get(), FormatGIF), 1)});
    DibGuard photo(smooth(33, 21, 24));
    files.push_back({"colour24.bmp", encoded(photo.get(), FormatBMP)});
    files.push_back({"colour8.rle", encoded(grey.get(), FormatRLE)});
    return files;
}

testing::AssertionResult sameFacts(const ImageHeader& header, const TDibRecord& dib)
{
    if (header.Width == DibWidth(dib) && header.Height == DibHeight(dib) && header.BitCount == DibBitCount(dib))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "header " << header.Width << "x" << header.Height << "x" << header.BitCount
                                       << ", decoded " << DibWidth(dib) << "x" << DibHeight(dib) << "x"
                                       << DibBitCount(dib);
}

// The format number a file of that name is read as.
int formatOf(const std::string& name)
{
    return FormatFromExtension(QString::fromStdString(name));
}

// The header read and the decode of the bytes must agree: both fail with
// the same error, or both succeed with the same facts, or (for damage
// beyond the headers) the header reads and the decode fails.
void expectConsistent(Bytes bytes, int format, bool mustMatchErrors)
{
    ImageHeader header;
    const ImageError headerError = readImageHeader(bytes, format, header);
    DibGuard dib;
    const ImageError decodeError = decodeImage(bytes, format, dib);
    if (headerError != ImageError::None) {
        EXPECT_EQ(header.Width, 0);
        EXPECT_EQ(headerError, decodeError) << "the header read fails where the decode does not, or otherwise";
        return;
    }
    if (decodeError == ImageError::None)
        EXPECT_TRUE(sameFacts(header, dib.get()));
    else if (mustMatchErrors)
        ADD_FAILURE() << "the header reads, the decode gives " << int(decodeError);
}

} // namespace

TEST(ImageHeader, SaysWhatTheDecodeGivesForEveryFileAndFormatNumber)
{
    const std::vector<File> files = allFiles();
    ASSERT_GT(files.size(), 80u);
    for (const File& f : files) {
        SCOPED_TRACE(f.name);
        const Bytes bytes(f.bytes.data(), f.bytes.size());
        DibGuard dib;
        ASSERT_EQ(decodeImage(bytes, FormatAuto, dib), ImageError::None);
        for (const int format : {int(FormatAuto), formatOf(f.name)}) {
            ImageHeader header;
            ASSERT_EQ(readImageHeader(bytes, format, header), ImageError::None) << format;
            EXPECT_TRUE(sameFacts(header, dib.get())) << format;
        }
    }
    // What the table above must have covered: turned sides, deepened GIFs.
    DibGuard dib;
    for (const auto& [name, width, height, bitCount] : std::vector<std::tuple<std::string, int, int, int>>{
             {"colour-o6.jpg", 29, 45, 24}, {"grey-o6.jpg", 29, 45, 8}, {"colour-o1.jpg", 45, 29, 24},
             {"indices16-table2.gif", 19, 11, 4}, {"indices256-table2.gif", 19, 11, 8},
             {"indices256-table16.gif", 19, 11, 8}, {"indices2-table2.gif", 19, 11, 1}}) {
        const auto f = std::find_if(files.begin(), files.end(), [&](const File& file) { return file.name == name; });
        ASSERT_NE(f, files.end());
        ImageHeader header;
        ASSERT_EQ(readImageHeader(f->bytes, FormatAuto, header), ImageError::None);
        EXPECT_EQ(header.Width, width) << name;
        EXPECT_EQ(header.Height, height) << name;
        EXPECT_EQ(header.BitCount, bitCount) << name;
    }
}

TEST(ImageHeader, OtherFormatsAndUnknownBytesAreNotGuessed)
{
    DibGuard colour(smooth(12, 8, 24));
    const std::vector<uint8_t> png = encoded(colour.get(), FormatPNG);
    const std::vector<uint8_t> jpeg = encoded(colour.get(), FormatJPG);
    const uint8_t noise[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    struct Case {
        Bytes bytes;
        int format;
        ImageError expected;
    } cases[] = {
        {png, FormatAuto, ImageError::Unsupported},
        {png, FormatPNG, ImageError::Unsupported},
        {jpeg, 99, ImageError::UnknownFormat},
        {jpeg, FormatGIF, ImageError::Damaged},   // what decoding it as a GIF says
        {png, FormatJPG, ImageError::UnknownFormat},
        {Bytes(noise, sizeof noise), FormatAuto, ImageError::UnknownFormat},
        {Bytes(), FormatAuto, ImageError::UnknownFormat},
    };
    for (const Case& c : cases) {
        ImageHeader header{1, 2, 3};
        EXPECT_EQ(readImageHeader(c.bytes, c.format, header), c.expected) << c.format;
        EXPECT_EQ(header.Width, 0);
        EXPECT_EQ(header.BitCount, 0);
    }
}

TEST(ImageHeader, CutFilesNeverClaimAPictureTheDecodeWouldNotGive)
{
    // Cut at every byte of the headers and at spread points in the data.
    // Uncompressed BMPs and the GIFs whose rows the header read walks fail
    // exactly as their decodes do; the others may read where only the pixel
    // data is missing.
    for (const File& f : allFiles()) {
        SCOPED_TRACE(f.name);
        const int format = formatOf(f.name);
        const bool bmp = format == FormatBMP || format == FormatDIB;
        const bool walkedGif = f.name.starts_with("indices") || f.name == "pattern1.gif" || f.name == "gif/two.gif" ||
                               f.name == "gif/codesize8.gif";
        for (size_t cut = 0; cut < f.bytes.size(); cut += cut < 700 ? 1 : f.bytes.size() / 37 + 1)
            expectConsistent(Bytes(f.bytes.data(), cut), format, bmp || walkedGif);
    }
}

TEST(ImageHeader, CutBeforeTheFirstScanIsDamaged)
{
    DibGuard colour(smooth(45, 29, 24));
    const std::vector<uint8_t> jpeg = jpegWithOrientation(colour.get(), 6);
    size_t scan = 0;
    for (size_t i = 2; i + 3 < jpeg.size() && !scan; ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA)
            scan = i + 2 + (size_t(jpeg[i + 2]) << 8 | jpeg[i + 3]);
    }
    ASSERT_GT(scan, 100u);
    for (size_t cut = 0; cut < scan; ++cut) {
        ImageHeader header;
        EXPECT_EQ(readImageHeader(Bytes(jpeg.data(), cut), FormatJPG, header), ImageError::Damaged) << cut;
    }
    ImageHeader header;
    EXPECT_EQ(readImageHeader(Bytes(jpeg.data(), scan), FormatJPG, header), ImageError::None);
}

TEST(ImageHeader, CorruptedHeadersNeverDisagreeWithTheDecode)
{
    // Random bytes changed among the first ones of each file; whenever
    // both the header read and the decode succeed they agree, and a failing
    // header read fails as the decode does.
    uint32_t seed = 20240601;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (const File& f : allFiles()) {
        SCOPED_TRACE(f.name);
        const int format = formatOf(f.name);
        for (int trial = 0; trial < 40; ++trial) {
            std::vector<uint8_t> bytes = f.bytes;
            const size_t span = std::min<size_t>(bytes.size(), 400);
            for (int k = 0; k < 1 + trial % 3; ++k)
                bytes[next() % span] = uint8_t(next());
            expectConsistent(Bytes(bytes.data(), bytes.size()), format, false);
        }
    }
}

TEST(ImageHeader, SizesBeyondTheLimitsAreRefusedAsTheDecodeRefusesThem)
{
    DibGuard colour(smooth(45, 29, 24));
    std::vector<uint8_t> jpeg = encoded(colour.get(), FormatJPG);
    std::vector<uint8_t> gif = encoded(DibGuard(testutil::patternImage(9, 7, 8, 2)).get(), FormatGIF);
    std::vector<uint8_t> bmp = encoded(colour.get(), FormatBMP);
    size_t frame = 0;
    for (size_t i = 2; i + 1 < jpeg.size() && !frame; ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0)
            frame = i;
    }
    ASSERT_NE(frame, 0u);
    auto setJpegSize = [&](int width, int height) {
        jpeg[frame + 5] = uint8_t(height >> 8);
        jpeg[frame + 6] = uint8_t(height);
        jpeg[frame + 7] = uint8_t(width >> 8);
        jpeg[frame + 8] = uint8_t(width);
    };
    auto setGifScreen = [&](int width, int height) {
        gif[6] = uint8_t(width);
        gif[7] = uint8_t(width >> 8);
        gif[8] = uint8_t(height);
        gif[9] = uint8_t(height >> 8);
    };
    auto setBmpSize = [&](int32_t width, int32_t height) {
        for (int i = 0; i < 4; ++i) {
            bmp[18 + size_t(i)] = uint8_t(uint32_t(width) >> (8 * i));
            bmp[22 + size_t(i)] = uint8_t(uint32_t(height) >> (8 * i));
        }
    };
    struct Case {
        std::function<void()> change;
        std::vector<uint8_t>* bytes;
        ImageError expected;
    } cases[] = {
        {[&] { setJpegSize(20000, 20000); }, &jpeg, ImageError::TooLarge},  // 400 megapixels
        {[&] { setJpegSize(60000, 3000); }, &jpeg, ImageError::Damaged},    // within limits, far more blocks than bits
        {[&] { setGifScreen(65535, 65535); }, &gif, ImageError::TooLarge},
        {[&] { setBmpSize(70000, 2); }, &bmp, ImageError::TooLarge},
        {[&] { setBmpSize(0, 2); }, &bmp, ImageError::Damaged},
    };
    for (const Case& c : cases) {
        c.change();
        ImageHeader header;
        const Bytes bytes(c.bytes->data(), c.bytes->size());
        EXPECT_EQ(readImageHeader(bytes, FormatAuto, header), c.expected);
        DibGuard dib;
        EXPECT_EQ(decodeImage(bytes, FormatAuto, dib), c.expected);
    }
}

TEST(ImageHeader, MakesNoPicture)
{
    // A 3-megapixel photo's header reads where its picture could not even
    // be made.
    DibGuard big(smooth(2000, 1500, 24));
    const std::vector<uint8_t> jpeg = jpegWithOrientation(big.get(), 6);
    big.reset();
    resetPeakPixelBytesForTest();
    ImageHeader header;
    {
        const testutil::AllocationLimit limit(1 << 20);
        ASSERT_EQ(readImageHeader(jpeg, FormatAuto, header), ImageError::None);
        DibGuard dib;
        EXPECT_EQ(decodeImage(jpeg, FormatAuto, dib), ImageError::OutOfMemory);
    }
    EXPECT_EQ(header.Width, 1500);
    EXPECT_EQ(header.Height, 2000);
    EXPECT_EQ(peakPixelBytesForTest(), 0u);
}

TEST(ImageHeader, FuzzCorporaReadAsTheyDecode)
{
    // The fuzzers' hostile files, crashes they once found included: the
    // header read agrees with the decode, and a reduced decode of a JPEG
    // has the header's size divided.
    const std::pair<const char*, int> folders[] = {{"jpeg", FormatJPG}, {"gif", FormatGIF}, {"bmp", FormatBMP}};
    int replayed = 0;
    for (const auto& [folder, format] : folders) {
        for (const File& f : fixtures({QStringLiteral("../fuzz/corpus/") + QLatin1String(folder)}, {QStringLiteral("*")})) {
            SCOPED_TRACE(f.name);
            const Bytes bytes(f.bytes.data(), f.bytes.size());
            expectConsistent(bytes, format, false);
            ++replayed;
            if (format != FormatJPG)
                continue;
            ImageHeader header;
            const ImageError headerError = readImageHeader(bytes, format, header);
            for (const int denominator : {2, 8}) {
                DibGuard reduced;
                if (decodeJpegReduced(bytes, denominator, reduced) != ImageError::None)
                    continue;
                ASSERT_EQ(headerError, ImageError::None);
                EXPECT_EQ(DibWidth(reduced.get()), (header.Width + denominator - 1) / denominator);
                EXPECT_EQ(DibHeight(reduced.get()), (header.Height + denominator - 1) / denominator);
                EXPECT_EQ(DibBitCount(reduced.get()), header.BitCount);
            }
        }
    }
    EXPECT_GT(replayed, 40);
}
