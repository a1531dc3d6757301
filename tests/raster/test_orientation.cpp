// Photos shown upright by their EXIF orientation: the decoded picture, the
// upright file kept for the show, hostile EXIF, and a photo going through a
// saved and reopened show.
//
// The fixtures (tests/fixtures/orientation/make.sh) hold one upright
// picture and the same coded blocks stored as a camera held at each of the
// eight orientations stores them; every one must decode to exactly the
// upright picture.

#include "raster/codec.h"
#include "raster/codecs/jpegupright.h"
#include "raster/exiforientation.h"
#include "raster/rasterio.h"
#include "show/picturestore.h"
#include "show/intake.h"
#include "show/showfile.h"
#include "tests/keptbytes.h"
#include "tests/testutil.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

using namespace raster;

namespace {

std::vector<uint8_t> fixture(const QString& name)
{
    const QByteArray bytes = testutil::readFile(testutil::sourcePath(QStringLiteral("tests/fixtures/orientation/") + name));
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

QByteArray asBytes(const std::vector<uint8_t>& v)
{
    return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
}

DibGuard decoded(const std::vector<uint8_t>& bytes, ImageError expected = ImageError::None)
{
    DibGuard dib;
    EXPECT_EQ(decodeImage(Bytes(bytes.data(), bytes.size()), FormatJPG, dib), expected);
    return dib;
}

// What djpeg (which knows nothing of EXIF) reads from the bytes.
testutil::Rgb djpeg(const std::vector<uint8_t>& bytes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bild.jpg"));
    testutil::writeFile(path, asBytes(bytes));
    testutil::Rgb rgb;
    EXPECT_TRUE(testutil::readWith(QStringLiteral("djpeg"), {path}, rgb));
    return rgb;
}

// The stored picture as it shows once turned for the orientation: the
// stored pixel (x, y) of a w x h picture lands where the EXIF rules put it.
testutil::Rgb turned(const testutil::Rgb& stored, int orientation)
{
    const int w = stored.width, h = stored.height;
    const bool swaps = orientation >= 5;
    testutil::Rgb out;
    out.width = swaps ? h : w;
    out.height = swaps ? w : h;
    out.pixels.resize(stored.pixels.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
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
            std::memcpy(&out.pixels[(size_t(Y) * out.width + X) * 3], &stored.pixels[(size_t(y) * w + x) * 3], 3);
        }
    }
    return out;
}

// The EXIF payload of a JPEG file (empty without one).
std::vector<uint8_t> exifOf(const std::vector<uint8_t>& jpeg)
{
    const ExifSegment s = findExifSegment(jpeg);
    return std::vector<uint8_t>(jpeg.begin() + ptrdiff_t(s.Offset), jpeg.begin() + ptrdiff_t(s.Offset + s.Size));
}

// What exiftool reads as the numeric orientation of each file, in order.
QStringList exiftoolOrientations(const QStringList& paths)
{
    QProcess p;
    p.start(QStringLiteral("exiftool"), QStringList{QStringLiteral("-q"), QStringLiteral("-s3"), QStringLiteral("-Orientation#")} + paths);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    QStringList values;
    for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
        if (!line.trimmed().isEmpty() && !line.startsWith("===="))
            values << QString::fromLatin1(line.trimmed());
    }
    return values;
}

// A minimal EXIF payload: one directory with the given entries (tag, type,
// count, value) in the given byte order.
struct Entry {
    uint16_t tag, type;
    uint32_t count, value;
};
std::vector<uint8_t> exifPayload(bool bigEndian, const std::vector<Entry>& entries, uint32_t ifdOffset = 8,
                                 uint16_t magic = 42)
{
    std::vector<uint8_t> p = {'E', 'x', 'i', 'f', 0, 0};
    auto put16 = [&](uint16_t v) {
        p.push_back(uint8_t(bigEndian ? v >> 8 : v));
        p.push_back(uint8_t(bigEndian ? v : v >> 8));
    };
    auto put32 = [&](uint32_t v) {
        if (bigEndian) {
            put16(uint16_t(v >> 16));
            put16(uint16_t(v));
        } else {
            put16(uint16_t(v));
            put16(uint16_t(v >> 16));
        }
    };
    p.push_back(bigEndian ? 'M' : 'I');
    p.push_back(bigEndian ? 'M' : 'I');
    put16(magic);
    put32(ifdOffset);
    put16(uint16_t(entries.size()));
    for (const Entry& e : entries) {
        put16(e.tag);
        put16(e.type);
        put32(e.count);
        if (e.type == 3 && e.count == 1) {
            put16(uint16_t(e.value));
            put16(0);
        } else {
            put32(e.value);
        }
    }
    put32(0); // no next directory
    return p;
}

// The JPEG with an APP1 segment of that payload right after SOI; the
// segment's length field says declared bytes when given.
std::vector<uint8_t> withApp1(const std::vector<uint8_t>& jpeg, const std::vector<uint8_t>& payload,
                              size_t declared = 0)
{
    const size_t length = declared ? declared : payload.size() + 2;
    std::vector<uint8_t> out;
    out.reserve(jpeg.size() + payload.size() + 4);
    for (uint8_t b : {jpeg[0], jpeg[1], uint8_t(0xFF), uint8_t(0xE1), uint8_t(length >> 8), uint8_t(length)})
        out.push_back(b);
    out.insert(out.end(), payload.begin(), payload.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

} // namespace

TEST(Orientation, EveryOrientationDecodesToTheUprightPictureAndKeepsAnUprightFile)
{
    const std::vector<uint8_t> uprightFile = fixture(QStringLiteral("upright.jpg"));
    DibGuard upright = decoded(uprightFile);
    ASSERT_TRUE(upright);
    ASSERT_EQ(DibWidth(upright.get()), 64);
    ASSERT_EQ(testutil::maxDifference(upright.get(), djpeg(uprightFile)), 0);

    QTemporaryDir dir;
    QStringList keptPaths;
    const QStringList names = {"o1.jpg", "o2.jpg", "o3.jpg", "o4.jpg", "o5.jpg", "o6.jpg", "o7.jpg", "o8.jpg", "o6ii.jpg"};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const std::vector<uint8_t> file = fixture(name);
        ASSERT_FALSE(file.empty());
        const int orientation = name.mid(1, 1).toInt();
        EXPECT_EQ(jpegOrientation(file), orientation);

        DibGuard picture = decoded(file);
        EXPECT_TRUE(testutil::identical(picture.get(), upright.get()));

        // OpenDib hands the upright file over for keeping.
        const QString path = dir.filePath(name);
        testutil::writeFile(path, asBytes(file));
        OpenedFile opened;
        DibGuard read;
        OpenDib(read.out(), path, FormatAuto, nullptr, opened);
        EXPECT_TRUE(testutil::identical(read.get(), upright.get()));
        EXPECT_EQ(opened.Format, FormatJIF);
        if (orientation == 1) {
            EXPECT_EQ(opened.Bytes, file);
            continue;
        }
        ASSERT_FALSE(opened.Bytes.empty());
        EXPECT_EQ(jpegOrientation(opened.Bytes), 1);
        // A reader that ignores EXIF sees the upright picture in them.
        EXPECT_EQ(testutil::maxDifference(upright.get(), djpeg(opened.Bytes)), 0);
        // The EXIF block stays whole; only the orientation's value changed.
        const std::vector<uint8_t> before = exifOf(file), after = exifOf(opened.Bytes);
        ASSERT_EQ(before.size(), after.size());
        const std::optional<size_t> at = orientationValueOffset(before);
        ASSERT_TRUE(at.has_value());
        size_t differing = 0;
        for (size_t i = 0; i < before.size(); ++i)
            differing += before[i] != after[i];
        EXPECT_EQ(differing, 1u); // the low byte of the value: 0x0001 was 0x000K
        EXPECT_EQ(after[*at] + after[*at + 1], 1);

        keptPaths << dir.filePath(QStringLiteral("kept-") + name);
        testutil::writeFile(keptPaths.back(), asBytes(opened.Bytes));
    }
    // Another EXIF reader agrees that the kept files need no turning.
    EXPECT_EQ(exiftoolOrientations(keptPaths), QStringList(keptPaths.size(), QStringLiteral("1")));
}

TEST(Orientation, OddSizesTurnTheDecodedPictureOrTransposeWithoutLoss)
{
    struct Case {
        const char* name;
        int orientation;
        bool lossless; // the transpose needs no whole blocks
    };
    const Case cases[] = {{"odd6.jpg", 6, false}, {"odd5.jpg", 5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> file = fixture(QString::fromLatin1(c.name));
        const testutil::Rgb expected = turned(djpeg(file), c.orientation);
        ASSERT_EQ(expected.width, 67);
        ASSERT_EQ(expected.height, 101);

        DibGuard picture;
        UprightJpeg upright;
        ASSERT_EQ(decodeJpegUpright(file, picture, &upright, {}), ImageError::None);
        EXPECT_EQ(upright.Orientation, c.orientation);
        EXPECT_EQ(upright.Lossless, c.lossless);
        ASSERT_FALSE(upright.Bytes.empty());
        EXPECT_EQ(jpegOrientation(upright.Bytes), 1);
        EXPECT_EQ(exifOf(upright.Bytes).size(), exifOf(file).size()); // the EXIF came along
        const testutil::Rgb kept = djpeg(upright.Bytes);
        if (c.lossless) {
            // The picture is what the turned file holds; turning pixels
            // instead differs only by the rounding of the colour planes.
            EXPECT_EQ(testutil::maxDifference(picture.get(), kept), 0);
            EXPECT_LE(testutil::maxDifference(picture.get(), expected), 4);
        } else {
            // The stored picture turned pixel for pixel; the kept file is
            // that picture encoded again at high quality.
            EXPECT_EQ(testutil::maxDifference(picture.get(), expected), 0);
            const int worst = testutil::maxDifference(picture.get(), kept);
            EXPECT_GE(worst, 0);
            EXPECT_LE(worst, 24);
            int64_t total = 0;
            const std::vector<uint8_t> mine = testutil::rgbPixels(picture.get());
            for (size_t i = 0; i < mine.size(); ++i)
                total += std::abs(int(mine[i]) - int(kept.pixels[i]));
            EXPECT_LT(double(total) / double(mine.size()), 3.0);
        }
    }
}

TEST(Orientation, HostileExifIsReadAsUprightAndNeverCrashes)
{
    const std::vector<uint8_t> file = fixture(QStringLiteral("upright.jpg"));
    DibGuard upright = decoded(file);
    ASSERT_TRUE(upright);
    const testutil::Rgb stored = djpeg(file);

    std::vector<uint8_t> big = exifPayload(true, {{0x0112, 3, 1, 3}});
    big.resize(65533, 0xAB); // the largest segment there can be, noise after the directory
    std::vector<uint8_t> cutDirectory = exifPayload(true, {{0x010F, 2, 4, 0}, {0x0112, 3, 1, 6}});
    cutDirectory.resize(cutDirectory.size() - 10);

    struct Case {
        const char* what;
        std::vector<uint8_t> payload;
        int orientation; // what must be honoured
    };
    const std::vector<Case> cases = {
        {"big-endian 6", exifPayload(true, {{0x0112, 3, 1, 6}}), 6},
        {"little-endian 8", exifPayload(false, {{0x0112, 3, 1, 8}}), 8},
        {"after other tags", exifPayload(false, {{0x010F, 2, 4, 0}, {0x0110, 2, 4, 0}, {0x0112, 3, 1, 2}}), 2},
        {"largest segment", big, 3},
        {"value 0", exifPayload(true, {{0x0112, 3, 1, 0}}), 1},
        {"value 9", exifPayload(true, {{0x0112, 3, 1, 9}}), 1},
        {"value 65535", exifPayload(false, {{0x0112, 3, 1, 65535}}), 1},
        {"type long", exifPayload(true, {{0x0112, 4, 1, 6}}), 1},
        {"two values", exifPayload(true, {{0x0112, 3, 2, 6}}), 1},
        {"directory outside", exifPayload(true, {{0x0112, 3, 1, 6}}, 0x7FFFFFF0), 1},
        {"directory before the header", exifPayload(true, {{0x0112, 3, 1, 6}}, 2), 1},
        {"directory cut short", cutDirectory, 1},
        {"not TIFF", exifPayload(true, {{0x0112, 3, 1, 6}}, 8, 43), 1},
        {"header alone", {'E', 'x', 'i', 'f', 0, 0}, 1},
        {"not Exif", {'X', 'M', 'P', 0, 0, 0, 'M', 'M', 0, 42}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> jpeg = withApp1(file, c.payload);
        EXPECT_EQ(jpegOrientation(jpeg), c.orientation);
        DibGuard picture;
        UprightJpeg kept;
        ASSERT_EQ(decodeJpegUpright(jpeg, picture, &kept, {}), ImageError::None);
        if (c.orientation != 1) {
            // Turned without loss: what the turned file holds, which is the
            // stored picture turned up to the rounding of the colour planes.
            EXPECT_TRUE(kept.Lossless);
            EXPECT_EQ(jpegOrientation(kept.Bytes), 1);
            EXPECT_EQ(testutil::maxDifference(picture.get(), djpeg(kept.Bytes)), 0);
            EXPECT_LE(testutil::maxDifference(picture.get(), turned(stored, c.orientation)), 4);
        } else {
            EXPECT_TRUE(kept.Bytes.empty());
            EXPECT_EQ(testutil::maxDifference(picture.get(), stored), 0);
        }
    }

    // A segment running past the end of a cut file: damaged, and said so.
    const std::vector<uint8_t> valid = exifPayload(true, {{0x0112, 3, 1, 6}});
    std::vector<uint8_t> cut = withApp1(file, valid, 65535);
    cut.resize(40 + valid.size());
    EXPECT_EQ(jpegOrientation(cut), 1);
    decoded(cut, ImageError::Damaged);
    // A length field shorter than itself: libjpeg skips the stray bytes and
    // reads the picture; the EXIF in them counts for nothing.
    const std::vector<uint8_t> stray = withApp1(file, valid, 1);
    EXPECT_EQ(jpegOrientation(stray), 1);
    DibGuard picture = decoded(stray);
    EXPECT_TRUE(testutil::identical(picture.get(), upright.get()));
}

TEST(Orientation, ACutOrientedFileStaysDamaged)
{
    // The lossless turn must not hide a file that breaks off: it would
    // otherwise write the missing part as grey into a whole new file.
    for (const char* name : {"o6.jpg", "odd6.jpg"}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> file = fixture(QString::fromLatin1(name));
        file.resize(file.size() * 2 / 3);
        decoded(file, ImageError::Damaged);
    }
}

TEST(Orientation, AnAddedPhotoIsSavedUprightInTheShowAndReopensUpright)
{
    DibGuard upright = decoded(fixture(QStringLiteral("upright.jpg")));
    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("hochkant.jpg"));
    testutil::writeFile(photo, asBytes(fixture(QStringLiteral("o6.jpg"))));

    show::ShowDocument document;
    show::LoadedPicture loaded = show::LoadPicture(photo);
    ASSERT_TRUE(loaded.ok()) << loaded.ErrorText.toStdString();
    ASSERT_TRUE(loaded.KeepBytes);
    ASSERT_NE(show::AddPictureSlide(document, loaded, photo), nullptr);
    const QString showPath = dir.filePath(QStringLiteral("urlaub.sli"));
    ASSERT_TRUE(show::SaveFile(document, showPath, false));

    show::ShowDocument reopened;
    ASSERT_TRUE(show::OpenFile(reopened, showPath));
    ASSERT_EQ(reopened.Slides.Count(), 1u);
    const show::TSlideRecord& slide = *show::ElementAt<show::TSlideRecord>(reopened.Slides, 0);
    EXPECT_TRUE(testutil::identical(show::FullPicture(slide).dib(), upright.get()));
    // The picture block is a JPEG that needs no turning, in any program.
    const auto block = testutil::unchangedBytes(slide);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->Format, 0);
    EXPECT_EQ(jpegOrientation(block->Bytes), 1);
    EXPECT_EQ(testutil::maxDifference(upright.get(), djpeg(block->Bytes)), 0);
}
