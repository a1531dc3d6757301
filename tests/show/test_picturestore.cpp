#include "platform/gdi.h"
#include "raster/codec.h"
#include "raster/drawdib.h"
#include "raster/rasterio.h"
#include "raster/shrink.h"
#include "show/intake.h"
#include "show/picturestore.h"
#include "show/showfile.h"
#include "tests/keptbytes.h"
#include "tests/testutil.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace show;

namespace {

std::vector<uint8_t> jpegOf(const raster::TDibRecord& dib, int quality = 90)
{
    raster::EncodeOptions options;
    options.format = raster::FormatJIF;
    options.jpegQuality = quality;
    std::vector<uint8_t> bytes;
    EXPECT_EQ(raster::encodeImage(dib, raster::FormatJIF, bytes, options), raster::ImageError::None);
    return bytes;
}

// A photo-like picture: smooth gradients with detail, different per seed.
raster::TDibRecord photo(int width, int height, uint32_t seed)
{
    raster::TDibRecord dib;
    raster::newdib(&dib, width, height, 24, nullptr, 0);
    for (int y = 0; y < height; ++y) {
        uint8_t* row = raster::DibRow(dib, y);
        for (int x = 0; x < width; ++x) {
            const double v = std::sin((x + seed * 37) * 0.05) * std::cos((y + seed * 11) * 0.03);
            row[3 * x] = uint8_t(128 + 100 * v);
            row[3 * x + 1] = uint8_t((x * 255 / width + seed * 40) & 0xFF);
            row[3 * x + 2] = uint8_t(((x ^ y) & 0x1F) * 4 + (y * 127 / height));
        }
    }
    return dib;
}

// Sets the store's budget for one test and puts the old one back.
class Budget {
public:
    explicit Budget(uint64_t bytes) : m_old(PictureStore::instance().budget())
    {
        PictureStore::instance().setBudget(bytes);
        PictureStore::instance().resetPeak();
    }
    ~Budget() { PictureStore::instance().setBudget(m_old); }

private:
    uint64_t m_old;
};

double psnr(const raster::TDibRecord& a, const raster::TDibRecord& b)
{
    const std::vector<uint8_t> pa = testutil::rgbPixels(a);
    const std::vector<uint8_t> pb = testutil::rgbPixels(b);
    EXPECT_EQ(pa.size(), pb.size());
    double sum = 0;
    for (size_t i = 0; i < std::min(pa.size(), pb.size()); ++i)
        sum += double(int(pa[i]) - int(pb[i])) * double(int(pa[i]) - int(pb[i]));
    const double mse = sum / double(std::max<size_t>(pa.size(), 1));
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

} // namespace

// Twelve pictures through a budget of about three: whatever is asked for,
// the decoded bytes never pass the budget plus the one picture in use, and
// each picture comes back as its bytes decode.
TEST(PictureStore, DecodedCopiesStayWithinTheBudget)
{
    constexpr int kW = 320, kH = 240;
    const uint64_t one = raster::dibStride(kW, 24) * kH;
    Budget budget(3 * one + one / 2);
    std::vector<StoredPicture*> pictures;
    std::vector<raster::DibGuard> expected;
    for (uint32_t i = 0; i < 12; ++i) {
        raster::DibGuard original(photo(kW, kH, i));
        const std::vector<uint8_t> bytes = jpegOf(original.get());
        pictures.push_back(StoreEncoded(kShowPictureJpeg, bytes));
        ASSERT_NE(pictures.back(), nullptr);
        EXPECT_EQ(SizeOf(pictures.back()).Width, kW);
        EXPECT_EQ(SizeOf(pictures.back()).BitCount, 24);
        raster::DibGuard decoded;
        ASSERT_EQ(raster::decodeImage(bytes, raster::FormatJIF, decoded), raster::ImageError::None);
        expected.push_back(std::move(decoded));
    }
    EXPECT_EQ(PictureStore::instance().decodedBytes(), 0u); // nothing decoded before it is asked for
    for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < pictures.size(); ++i) {
            const PictureHold hold = FullPicture(pictures[i]);
            ASSERT_TRUE(hold);
            EXPECT_TRUE(testutil::identical(hold.dib(), expected[i].get()));
            EXPECT_LE(PictureStore::instance().decodedBytes(), 4 * one + one / 2);
        }
    }
    EXPECT_LE(PictureStore::instance().peakDecodedBytes(), 4 * one + one / 2);
    // Held pictures stay, even beyond the budget.
    {
        std::vector<PictureHold> holds;
        for (StoredPicture* p : pictures)
            holds.push_back(FullPicture(p));
        for (size_t i = 0; i < holds.size(); ++i)
            EXPECT_TRUE(testutil::identical(holds[i].dib(), expected[i].get()));
    }
    EXPECT_LE(PictureStore::instance().decodedBytes(), 3 * one + one / 2);
    for (StoredPicture* p : pictures)
        ReleasePicture(p);
    EXPECT_EQ(PictureStore::instance().decodedBytes(), 0u);
}

// A changed picture has no bytes but its pixels: let go under the budget,
// it is written to the store first and comes back exactly; changed in
// place, it no longer counts as its old bytes.
TEST(PictureStore, AnEditIsNeverLostToTheBudget)
{
    const uint64_t one = raster::dibStride(64, 24) * 48;
    Budget budget(one);
    raster::DibGuard edited(testutil::patternImage(64, 48, 24, 7));
    StoredPicture* changed = StorePicture(raster::MakeDIBCopy(edited.get()));
    raster::DibGuard palette(testutil::patternImage(33, 17, 8, 3));
    StoredPicture* eight = StorePicture(raster::MakeDIBCopy(palette.get()));
    ASSERT_TRUE(changed && eight);
    EXPECT_EQ(PictureStore::instance().liveFileCount(), 1); // the first went to the store's folder
    PictureStore::instance().releaseUnheld();
    EXPECT_EQ(PictureStore::instance().decodedBytes(), 0u);
    EXPECT_EQ(PictureStore::instance().liveFileCount(), 2);
    EXPECT_TRUE(testutil::identical(FullPicture(changed).dib(), edited.get()));
    EXPECT_TRUE(testutil::identical(FullPicture(eight).dib(), palette.get()));
    uint8_t format = 9;
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(ReadShowBytes(changed, format, bytes)); // a lossless copy is not what a show stores
    EXPECT_EQ(ShowFormatOf(changed), kShowPictureJpeg);
    EXPECT_EQ(ShowFormatOf(eight), kShowPictureGif);

    // Bytes of a show picture, then the picture changed in place.
    const std::vector<uint8_t> jpeg = jpegOf(edited.get());
    StoredPicture* shown = StoreEncoded(kShowPictureJpeg, jpeg);
    ASSERT_TRUE(ReadShowBytes(shown, format, bytes));
    EXPECT_EQ(bytes, jpeg);
    const uint64_t before = IdentityOf(shown);
    {
        PictureHold hold = FullPicture(shown);
        raster::recht_filled(hold.editable(), 0, 0, 9, 9, 0x0000FF);
        // Unannounced, the fingerprint tells the change...
        EXPECT_FALSE(ReadShowBytes(shown, format, bytes));
        // ...announced, the picture is the changed one from now on.
        PictureChanged(shown);
    }
    EXPECT_NE(IdentityOf(shown), before);
    PictureStore::instance().releaseUnheld();
    EXPECT_EQ(raster::getpixel(FullPicture(shown).dib(), 5, 5), 0x0000FFu);
    EXPECT_FALSE(ReadShowBytes(shown, format, bytes));
    for (StoredPicture* p : {changed, eight, shown})
        ReleasePicture(p);
    EXPECT_EQ(PictureStore::instance().liveFileCount(), 0);
}

// A screen copy of a big JPEG is decoded reduced and averaged down to the
// size asked for: closer to the exact area average of the whole picture
// than drawing the whole picture at that size.
TEST(PictureStore, ScreenCopiesAreAreaAveragesAtTheSizeDrawn)
{
    raster::DibGuard original(photo(1600, 1200, 3));
    const std::vector<uint8_t> jpeg = jpegOf(original.get(), 95);
    StoredPicture* p = StoreEncoded(kShowPictureJpeg, jpeg);
    ASSERT_NE(p, nullptr);
    raster::DibGuard whole;
    ASSERT_EQ(raster::decodeImage(jpeg, raster::FormatJIF, whole), raster::ImageError::None);
    struct Case {
        int w, h;
    } cases[] = {{400, 300}, {333, 250}, {160, 120}, {700, 525}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w);
        const PictureHold screen = ScreenPicture(p, c.w, c.h);
        ASSERT_TRUE(screen);
        EXPECT_EQ(raster::DibWidth(screen.dib()), c.w);
        EXPECT_EQ(raster::DibHeight(screen.dib()), c.h);
        raster::DibGuard exact;
        ASSERT_EQ(raster::shrinkToArea(whole.get(), c.w, c.h, exact), raster::ImageError::None);
        platform::GdiBitmap drawn;
        ASSERT_TRUE(drawn.resize(c.w, c.h));
        {
            platform::BitmapDC dc(&drawn);
            raster::DrawDib(&dc, 0, 0, c.w, c.h, whole.get(), 0, 0, 1600, 1200, true, platform::SRCCOPY, true,
                            nullptr);
        }
        raster::DibGuard drawnDib;
        ASSERT_EQ(raster::makeImage(drawnDib, c.w, c.h, 24), raster::ImageError::None);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                const QRgb rgb = drawn.image().pixel(x, y);
                raster::setpixel(drawnDib.get(), x, y, uint32_t(qRed(rgb)) | uint32_t(qGreen(rgb)) << 8 |
                                                           uint32_t(qBlue(rgb)) << 16);
            }
        EXPECT_GE(psnr(screen.dib(), exact.get()), psnr(drawnDib.get(), exact.get()));
        EXPECT_GE(psnr(screen.dib(), exact.get()), 30.0);
    }
    // Drawn bigger than half the picture, the full picture serves.
    EXPECT_EQ(raster::DibWidth(ScreenPicture(p, 1000, 750).dib()), 1600);
    ReleasePicture(p);
}

// A picture file changed or deleted after it was added still gives the
// picture as it was added.
TEST(PictureStore, AnAddedPictureDoesNotDependOnItsFile)
{
    QTemporaryDir dir;
    raster::DibGuard original(photo(120, 90, 5));
    const std::vector<uint8_t> jpeg = jpegOf(original.get());
    raster::DibGuard decoded;
    ASSERT_EQ(raster::decodeImage(jpeg, raster::FormatJIF, decoded), raster::ImageError::None);
    for (bool deleteIt : {false, true}) {
        const QString path = dir.filePath("foto.jpg");
        testutil::writeFile(path, QByteArray(reinterpret_cast<const char*>(jpeg.data()), qsizetype(jpeg.size())));
        ShowDocument show;
        LoadedPicture loaded = LoadPicture(path);
        ASSERT_TRUE(loaded.ok());
        ASSERT_NE(AddPictureSlide(show, loaded, path), nullptr);
        if (deleteIt)
            QFile::remove(path);
        else
            testutil::writeFile(path, "jetzt etwas anderes");
        PictureStore::instance().releaseUnheld();
        EXPECT_TRUE(testutil::identical(FullPicture(*show.slide(0)).dib(), decoded.get()));
        ASSERT_TRUE(SaveFile(show, dir.filePath("show.sli"), false));
        ShowDocument back;
        ASSERT_TRUE(OpenFile(back, dir.filePath("show.sli")));
        EXPECT_TRUE(testutil::identical(FullPicture(*back.slide(0)).dib(), decoded.get()));
    }
}

// Opening reads the headers only; saving copies the pictures' bytes, and
// from then on they are read from the new file. A show file deleted or
// replaced while it is open takes none of its pictures along, and one
// written over in place moves them out of the way first.
TEST(PictureStore, OpeningDecodesNothingAndSavingMovesThePicturesAlong)
{
    QTemporaryDir dir;
    std::vector<raster::DibGuard> decoded;
    {
        ShowDocument show;
        for (uint32_t i = 0; i < 5; ++i) {
            raster::DibGuard original(photo(200 + int(i) * 10, 150, i));
            const std::vector<uint8_t> jpeg = jpegOf(original.get());
            TSlideRecord* slide = AddBlankSlide(show);
            SetNewSlideValues(*slide);
            SetSlidePicture(*slide, StoreEncoded(kShowPictureJpeg, jpeg));
            raster::DibGuard d;
            ASSERT_EQ(raster::decodeImage(jpeg, raster::FormatJIF, d), raster::ImageError::None);
            decoded.push_back(std::move(d));
        }
        ASSERT_TRUE(SaveFile(show, dir.filePath("eins.sli"), false));
        EXPECT_EQ(PictureStore::instance().liveFileCount(), 0); // the pictures now read from the show file
    }
    const QByteArray first = testutil::readFile(dir.filePath("eins.sli"));

    ShowDocument show;
    ASSERT_TRUE(OpenFile(show, dir.filePath("eins.sli")));
    EXPECT_EQ(PictureStore::instance().decodedBytes(), 0u);
    EXPECT_EQ(SlidePictureSize(*show.slide(2)).Width, 220);
    EXPECT_EQ(SlidePictureSize(*show.slide(2)).Height, 150);

    // The opened file deleted (or replaced) meanwhile: its pictures are
    // still there.
    QFile::remove(dir.filePath("eins.sli"));
    ASSERT_TRUE(SaveFile(show, dir.filePath("zwei.sli"), false));
    EXPECT_EQ(testutil::readFile(dir.filePath("zwei.sli")), first);
    EXPECT_EQ(PictureStore::instance().decodedBytes(), 0u); // copied without decoding
    QFile::remove(dir.filePath("zwei.sli"));
    testutil::writeFile(dir.filePath("zwei.sli"), "ersetzt");
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_TRUE(testutil::identical(FullPicture(*show.slide(i)).dib(), decoded[i].get()));
    ASSERT_TRUE(SaveFile(show, dir.filePath("zwei.sli"), false));

    // Saved over itself, in place: the pictures move out of the way first.
    PictureStore::instance().releaseUnheld();
    SetSaveInPlaceForTest(true);
    const bool saved = SaveFile(show, dir.filePath("zwei.sli"), false);
    SetSaveInPlaceForTest(false);
    ASSERT_TRUE(saved);
    EXPECT_EQ(testutil::readFile(dir.filePath("zwei.sli")), first);
    QFile::remove(dir.filePath("zwei.sli"));
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_TRUE(testutil::identical(FullPicture(*show.slide(i)).dib(), decoded[i].get()));
}

// A picture block whose header reads but whose data is damaged: the slide
// has a picture that cannot be decoded, drawn as nothing, and saved as the
// bytes it came with.
TEST(PictureStore, ADamagedPictureIsNotDecodedButKept)
{
    QTemporaryDir dir;
    raster::DibGuard original(photo(64, 48, 1));
    std::vector<uint8_t> jpeg = jpegOf(original.get());
    jpeg.resize(jpeg.size() / 2);
    StoredPicture* p = StoreEncoded(kShowPictureJpeg, jpeg);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(SizeOf(p).Width, 64);
    const PictureHold full = FullPicture(p);
    const PictureHold screen = ScreenPicture(p, 16, 12);
    EXPECT_FALSE(full);
    EXPECT_FALSE(screen);
    uint8_t format = 9;
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(ReadShowBytes(p, format, bytes));
    EXPECT_EQ(bytes, jpeg);
    ReleasePicture(p);
}
