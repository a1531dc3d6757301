// The slides' zooms in the show file: a block after the last slide that a
// reader of the older format never reaches, read back field by field, and
// ignored whole when it is damaged, the show opening as usual.

#include "export/distribute.h"
#include "platform/msgbox.h"
#include "raster/codec.h"
#include "raster/rasterio.h"
#include "show/picturestore.h"
#include "show/showfile.h"
#include "tests/show/showbytes.h"
#include "tests/testutil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

using namespace show;
using testutil::ShowBytes;
using testutil::SlideFields;

namespace {

QByteArray jpegBytes(uint32_t seed)
{
    raster::DibGuard picture(testutil::patternImage(8, 6, 24, seed));
    raster::EncodeOptions options;
    options.format = raster::FormatJIF;
    options.jpegQuality = 90;
    std::vector<uint8_t> bytes;
    EXPECT_EQ(raster::encodeImage(picture.get(), raster::FormatJIF, bytes, options), raster::ImageError::None);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

struct Zoom {
    uint8_t on = 0, easing = 0;
    TZoomRect start{}, end{};
    bool operator==(const Zoom&) const = default;
};

Zoom zoomOf(const TSlideRecord& s)
{
    return {s.ZoomOn, s.ZoomEasing, s.ZoomStart, s.ZoomEnd};
}

void setZoom(TSlideRecord& s, const Zoom& z)
{
    s.ZoomOn = z.on;
    s.ZoomEasing = z.easing;
    s.ZoomStart = z.start;
    s.ZoomEnd = z.end;
}

// Three slides with their own picture bytes: a zoom at the edges of what
// may be stored, a zoom switched off that keeps its views, none at all.
const Zoom kZooms[3] = {
    {1, zeSmooth, {-1000, 0, 2000, 1000}, {250, 100, 750, 2000}},
    {0, zeSmooth, {100, 100, 900, 900}, {0, 0, 1000, 1000}},
    {0, zeLinear, {}, {}},
};

void buildShow(ShowDocument& show, const QString& folder, bool withZooms)
{
    show.Settings.MusicFile = "/musik/lied.mid";
    for (uint32_t i = 0; i < 3; ++i) {
        TSlideRecord* s = AddBlankSlide(show);
        const QByteArray bytes = jpegBytes(i + 1);
        s->Picture = StoreEncoded(kShowPictureJpeg, std::span(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                                              size_t(bytes.size())));
        SetString(s->FileName, folder + QStringLiteral("bild%1.jpg").arg(i));
        SetNewSlideValues(*s);
        if (withZooms)
            setZoom(*s, kZooms[i]);
    }
}

// The file as a show without zooms has it, assembled field by field.
QByteArray slidesBytes()
{
    ShowBytes b;
    b.header("/musik/lied.mid", 0, 1, 1, 3);
    for (uint32_t i = 0; i < 3; ++i) {
        SlideFields s;
        s.fileName = QStringLiteral("bild%1.jpg").arg(i).toLatin1();
        s.picture = jpegBytes(i + 1);
        slideBlock(b, s);
    }
    return b.bytes();
}

const std::vector<Zoom> kNone(3);
const std::vector<Zoom> kAll(std::begin(kZooms), std::end(kZooms));

// The zoom block of the given zooms, as the file keeps it.
QByteArray zoomBlock(const std::vector<Zoom>& zooms = kAll)
{
    ShowBytes b;
    b.raw("LVZM").i32(1).i32(int32_t(4 + zooms.size() * 34)).i32(int32_t(zooms.size()));
    for (const Zoom& z : zooms) {
        b.u8(z.on).u8(z.easing);
        for (const TZoomRect& r : {z.start, z.end})
            b.i32(r.Left).i32(r.Top).i32(r.Right).i32(r.Bottom);
    }
    return b.bytes();
}

// Opens path, which must open without a word; the slides are the three of
// buildShow with their pictures.
void openIntact(ShowDocument& show, const QString& path)
{
    platform::MessageBoxScript quiet;
    ASSERT_TRUE(OpenFile(show, path));
    EXPECT_EQ(quiet.texts(), QStringList());
    ASSERT_EQ(show.Slides.Count(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(StringText(show.slide(i)->FileName).endsWith(QStringLiteral("bild%1.jpg").arg(i)));
        EXPECT_EQ(SlidePictureSize(*show.slide(i)).Width, 8);
        EXPECT_EQ(show.slide(i)->TransTime, 1000);
    }
}

std::vector<Zoom> zooms(const ShowDocument& show)
{
    std::vector<Zoom> z;
    for (uint32_t i = 0; i < show.Slides.Count(); ++i)
        z.push_back(zoomOf(*show.slide(i)));
    return z;
}

} // namespace

TEST(ZoomBlock, ZoomsFollowTheLastSlideAndReadBackFieldByField)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    ShowDocument show;
    buildShow(show, folder, true);
    platform::MessageBoxScript quiet;
    ASSERT_TRUE(SaveFile(show, folder + "zoom.sli", false));

    // Everything before the block is what a show without zooms is.
    const QByteArray before = slidesBytes();
    EXPECT_EQ(testutil::readFile(folder + "zoom.sli"), before + zoomBlock());

    ShowDocument back;
    openIntact(back, folder + "zoom.sli");
    EXPECT_EQ(zooms(back), kAll);

    // The tool shows them.
    const testutil::ToolRun r = testutil::runTool({"info", folder + "zoom.sli"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QJsonArray slides = QJsonDocument::fromJson(r.out.toUtf8()).object()["Slides"].toArray();
    ASSERT_EQ(slides.size(), 3);
    EXPECT_EQ(slides[0].toObject()["Zoom"].toObject(),
              (QJsonObject{{"On", 1}, {"Easing", 1}, {"Start", QJsonArray{-1000, 0, 2000, 1000}},
                           {"End", QJsonArray{250, 100, 750, 2000}}}));

    // The file cut where the block starts, as a reader of the older format
    // reads it, is the same show without zooms.
    testutil::writeFile(folder + "alt.sli", before);
    ShowDocument old;
    openIntact(old, folder + "alt.sli");
    EXPECT_EQ(zooms(old), kNone);

    // Saved again, the show read back is the same file.
    ASSERT_TRUE(SaveFile(back, folder + "wieder.sli", false));
    EXPECT_EQ(testutil::readFile(folder + "wieder.sli"), before + zoomBlock());
}

// No slide with ZoomOn 1: no block, the file as it always was, however the
// views of a zoom switched off are set.
TEST(ZoomBlock, AShowWithoutAZoomIsWrittenAsBefore)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    ShowDocument show;
    buildShow(show, folder, true);
    show.slide(0)->ZoomOn = 0;
    platform::MessageBoxScript quiet;
    ASSERT_TRUE(SaveFile(show, folder + "ohne.sli", false));
    EXPECT_EQ(testutil::readFile(folder + "ohne.sli"), slidesBytes());

    // A zoom that could not be read back is stored as none rather than
    // costing the other slides theirs.
    show.slide(0)->ZoomOn = 1;
    show.slide(2)->ZoomOn = 1; // views of no size
    ASSERT_TRUE(SaveFile(show, folder + "eine.sli", false));
    ShowDocument back;
    openIntact(back, folder + "eine.sli");
    EXPECT_EQ(zooms(back), (std::vector<Zoom>{kZooms[0], kZooms[1], Zoom()}));
}

// Passing the show on writes its zooms too.
TEST(ZoomBlock, TheDistributedShowKeepsItsZooms)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    ShowDocument show;
    buildShow(show, folder, true);
    platform::MessageBoxScript answers;
    ASSERT_TRUE(exports::DistributeShow(show, folder + "weiter/show.sli"));
    ShowDocument back;
    openIntact(back, folder + "weiter/show.sli");
    EXPECT_EQ(zooms(back), kAll);
}

// Whatever follows the slides, the show opens with its slides and
// pictures; a zoom block is taken whole or not at all, and blocks of other
// kinds or newer versions are passed over by their length.
TEST(ZoomBlock, DamagedOrUnknownBlocksAreIgnoredAndTheShowOpens)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("d.sli");
    const QByteArray slides = slidesBytes();
    const QByteArray block = zoomBlock();
    constexpr qsizetype kHead = 12, kPayload = kHead + 4; // where the first slide's zoom starts

    auto patched = [&block](qsizetype at, int32_t v) {
        QByteArray b = block;
        const uint32_t u = uint32_t(v);
        const char le[4] = {char(u), char(u >> 8), char(u >> 16), char(u >> 24)};
        b.replace(at, 4, QByteArray(le, 4));
        return b;
    };
    auto byteAt = [&block](qsizetype at, uint8_t v) {
        QByteArray b = block;
        b[at] = char(v);
        return b;
    };
    // The views of the first slide start at kPayload + 2, the second's
    // zoom at kPayload + 34.
    const qsizetype startLeft = kPayload + 2, startRight = kPayload + 10, endBottom = kPayload + 30;
    const qsizetype second = kPayload + 34;

    const QByteArray empty = ShowBytes().raw("LVXX").i32(1).i32(0).bytes();

    struct Case {
        std::string what;
        QByteArray after;
        std::vector<Zoom> expected;
    };
    std::vector<Case> cases = {
        {"nothing", {}, kNone},
        {"the whole block", block, kAll},
        {"a few stray bytes", "abc", kNone},
        {"length one short", patched(8, int32_t(block.size() - kHead - 1)), kNone},
        {"length one more", patched(8, int32_t(block.size() - kHead + 1)), kNone},
        {"length of no payload", patched(8, 0), kNone},
        {"length past the end", patched(8, -1), kNone},
        {"count one short", patched(kHead, 2), kNone},
        {"count one more", patched(kHead, 4), kNone},
        {"negative count", patched(kHead, -3), kNone},
        {"ZoomOn 2", byteAt(kPayload, 2), kNone},
        {"easing 2", byteAt(kPayload + 1, 2), kNone},
        {"a view left of -1000", patched(startLeft, -1001), kNone},
        {"a view right of 2000", patched(startRight, 2001), kNone},
        {"a view of no width", patched(startRight, -1000), kNone},
        {"a view upside down", patched(endBottom, 50), kNone},
        {"a zoom switched off with views past the edge", patched(second + 2, -5000), kNone},
        {"a newer version", patched(4, 2), kNone},
        {"version 0", patched(4, 0), kNone},
        {"another kind of block", QByteArray(block).replace(0, 4, "LVXX"), kNone},
        {"another kind, then the zoom", QByteArray(block).replace(0, 4, "LVXX") + block, kAll},
        {"a newer version, then the zoom", patched(4, 7) + block, kAll},
        {"the zoom, then a block cut short", block + block.left(20), kAll},
        {"a damaged zoom, then a good one", patched(kHead, 9) + block, kNone},
        {"many empty blocks, then the zoom", empty.repeated(200) + block, kAll},
        {"endless empty blocks", empty.repeated(5000) + block, kNone},
    };
    // Cut at every position inside the block.
    for (qsizetype n = 1; n < block.size(); ++n)
        cases.push_back({"cut after " + std::to_string(n), block.left(n), kNone});
    // Random bytes in place of the block, and random bytes in its payload.
    std::mt19937 random(20240611);
    for (int k = 0; k < 8; ++k) {
        QByteArray noise(qsizetype(random() % 200), Qt::Uninitialized);
        for (char& c : noise)
            c = char(random());
        cases.push_back({"noise " + std::to_string(k), noise, kNone});
        cases.push_back({"tag and noise " + std::to_string(k), QByteArray("LVZM") + noise, kNone});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testutil::writeFile(path, slides + c.after);
        ShowDocument show;
        openIntact(show, path);
        EXPECT_EQ(zooms(show), c.expected);
    }

    // Bytes of the payload changed at random: the slides are intact, and
    // the zooms are none or exactly what the block holds, never a part.
    for (int k = 0; k < 40; ++k) {
        QByteArray damaged = block;
        for (int flips = 1 + int(random() % 3); flips > 0; --flips)
            damaged[kPayload + qsizetype(random() % uint32_t(block.size() - kPayload))] = char(random());
        SCOPED_TRACE(k);
        testutil::writeFile(path, slides + damaged);
        ShowDocument show;
        openIntact(show, path);
        const std::vector<Zoom> read = zooms(show);
        if (read != kNone) {
            for (uint32_t i = 0; i < 3; ++i) {
                EXPECT_LE(read[i].on, 1);
                EXPECT_LE(read[i].easing, 1);
            }
            EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(&read[0].on), 1), damaged.mid(kPayload, 1));
        }
    }
}
