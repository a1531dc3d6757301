/*
 * Tests how pictures enter a show: LoadPicture reads a file into a LoadedPicture, AddPictureSlide
 * turns a good one into a slide (or refuses a failed one), and ShowLoadFailure shows the one
 * message for a failed one. JPEG and GIF files keep their own bytes, while other formats are
 * encoded once on adding, and either way the saved show file is checked byte for byte against one
 * built with ShowBytes. PictureIntake reads a list of files ahead of the take calls and hands each
 * picture out once. An inotify watch bounds how far ahead it opens files, and the raster library's
 * live image count shows that untaken pictures are released.
 */
#include "platform/msgbox.h"
#include "raster/codec.h"
#include "raster/fingerprint.h"
#include "raster/rasterio.h"
#include "show/picturestore.h"
#include "show/intake.h"
#include "show/showfile.h"
#include "tests/show/showbytes.h"
#include "tests/keptbytes.h"
#include "tests/testutil.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

using namespace show;
using testutil::ShowBytes;
using testutil::SlideFields;

namespace {

QByteArray asBytes(const std::vector<uint8_t>& v)
{
    // Copies the bytes so they can be compared with file contents and the show file's expected
    // bytes.
    return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
}

QByteArray encoded(const raster::TDibRecord& dib, int format)
{
    // Encodes with the JPEG quality setting the raster library reports, so the result matches what
    // a save would produce; an encoder error fails the calling test.
    raster::EncodeOptions options;
    options.format = format;
    options.jpegQuality = raster::JPEGQual();
    std::vector<uint8_t> bytes;
    EXPECT_EQ(raster::encodeImage(dib, format, bytes, options), raster::ImageError::None);
    return asBytes(bytes);
}

// The show file a show of one new slide named name makes, its picture block
// holding picture in the given format.
QByteArray oneSlideShow(const QByteArray& name, uint8_t format, const QByteArray& picture)
{
    // Builds the expected file for a show of one slide, so a saved show can be compared with it as
    // a whole.
    ShowBytes b;
    b.header("", 0, 1, 1, 1);
    SlideFields slide;
    slide.fileName = name;
    slide.pictureFormat = format;
    slide.picture = picture;
    testutil::slideBlock(b, slide);
    return b.bytes();
}

// The picture the raster library reads from path, as the reference.
raster::TDibRecord opened(const QString& path)
{
    raster::TDibRecord dib;
    // The result is not checked here; callers assert on it, and a failed open leaves a record that
    // tests false and carries the reason DibErrorText reads.
    raster::OpenDib(&dib, path, raster::FormatAuto, nullptr);
    return dib;
}

// What AddFile does with one path: a slide, or the message.
void addFile(ShowDocument& show, const QString& path)
{
    // A good load must become a slide; any failure goes to the message instead, so no slide is
    // ever added for it.
    LoadedPicture loaded = LoadPicture(path);
    if (loaded.ok())
        ASSERT_NE(AddPictureSlide(show, loaded, path), nullptr);
    else
        ShowLoadFailure(loaded, path);
}

} // namespace

TEST(Intake, JpegAndGifFilesAreSavedWithTheirOwnBytes)
{
    struct Case {
        const char* fixture;
        const char* name; // the added file's name: the content decides, not the name
        uint8_t format;
    };
    // The names do not match the content in two cases, so the stored format must come from the
    // bytes: 0 for both JPEG fixtures and 1 for both GIF fixtures.
    const Case cases[] = {
        {"jpeg/baseline.jpg", "foto.jpg", 0},
        {"jpeg/progressive.jpg", "foto.bild", 0},
        {"gif/rose.gif", "rose.gif", 1},
        {"gif/twoframes.gif", "trick.png", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        QTemporaryDir dir;
        const QByteArray file = testutil::readFile(testutil::sourcePath(QStringLiteral("tests/fixtures/") + c.fixture));
        ASSERT_FALSE(file.isEmpty());
        const QString path = dir.filePath(c.name);
        testutil::writeFile(path, file);

        LoadedPicture loaded = LoadPicture(path);
        ASSERT_TRUE(loaded.ok()) << loaded.ErrorText.toStdString();
        EXPECT_TRUE(loaded.ErrorText.isEmpty());
        // For these formats the original file bytes are kept to be saved unchanged.
        EXPECT_TRUE(loaded.KeepBytes);
        raster::DibGuard reference(opened(path));
        EXPECT_TRUE(testutil::identical(show::FullPicture(loaded.Picture).dib(), reference.get()));

        ShowDocument show;
        TSlideRecord* slide = AddPictureSlide(show, loaded, path);
        ASSERT_NE(slide, nullptr);
        EXPECT_FALSE(loaded.ok()); // the slide took the picture over
        EXPECT_EQ(StringText(slide->FileName), path);
        EXPECT_TRUE(testutil::identical(show::FullPicture(*slide).dib(), reference.get()));
        const auto kept = testutil::unchangedBytes(*slide);
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->Format, c.format);
        // The kept bytes are the whole file as read from disk, not a re-encoding of its pixels.
        EXPECT_EQ(asBytes(kept->Bytes), file);
        ASSERT_TRUE(SaveFile(show, dir.filePath("show.sli"), false));
        // The picture block is the file as it came, byte for byte.
        EXPECT_EQ(testutil::readFile(dir.filePath("show.sli")), oneSlideShow(c.name, c.format, file));
    }
}

TEST(Intake, OtherFormatsAreEncodedOnceWhenAddedAsASaveEncodesThem)
{
    struct Case {
        const char* name;
        int format;
        int bitCount;
        uint8_t stored;    // the show file's picture format
        int storedAs;      // the raster format it is encoded with
    };
    // A 24-bit PNG is stored as format 0 through a JIF encoding; an 8-bit BMP and a 4-bit TIF are
    // stored as format 1 through a GIF encoding.
    const Case cases[] = {
        {"bild.png", raster::FormatPNG, 24, 0, raster::FormatJIF},
        {"bild.bmp", raster::FormatBMP, 8, 1, raster::FormatGIF},
        {"bild.tif", raster::FormatTIF, 4, 1, raster::FormatGIF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(c.name);
        raster::DibGuard picture(testutil::patternImage(37, 23, c.bitCount, 9));
        ASSERT_EQ(raster::SaveDib(picture.get(), path, c.format, nullptr), 1);

        LoadedPicture loaded = LoadPicture(path);
        ASSERT_TRUE(loaded.ok()) << loaded.ErrorText.toStdString();
        // No original bytes are kept for these formats, unlike the JPEG and GIF cases above.
        EXPECT_FALSE(loaded.KeepBytes);
        raster::DibGuard reference(opened(path));
        // The one encoding a slide is expected to hold, made from the picture the raster library
        // reads.
        const QByteArray once = encoded(reference.get(), c.storedAs);
        // The raster library names the format that read it and hands over
        // no bytes.
        raster::OpenedFile file;
        raster::DibGuard again;
        // Opening with an OpenedFile reports the format that read the file and any bytes it handed
        // over.
        raster::OpenDib(again.out(), path, raster::FormatAuto, nullptr, file);
        EXPECT_EQ(file.Format, c.format);
        EXPECT_TRUE(file.Bytes.empty());

        // The slide shows what the show will show once saved and opened.
        ShowDocument show;
        TSlideRecord* slide = AddPictureSlide(show, loaded, path);
        ASSERT_NE(slide, nullptr);
        const auto kept = testutil::unchangedBytes(*slide);
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->Format, c.stored);
        EXPECT_EQ(asBytes(kept->Bytes), once);
        raster::DibGuard decoded;
        const std::span<const uint8_t> onceBytes(reinterpret_cast<const uint8_t*>(once.constData()), size_t(once.size()));
        // The slide must show the decoded encoding rather than the file's own pixels, so a save
        // and reopen changes nothing on screen.
        ASSERT_EQ(raster::decodeImage(onceBytes, c.storedAs, decoded), raster::ImageError::None);
        EXPECT_TRUE(testutil::identical(show::FullPicture(*slide).dib(), decoded.get()));
        ASSERT_TRUE(SaveFile(show, dir.filePath("show.sli"), false));
        EXPECT_EQ(testutil::readFile(dir.filePath("show.sli")), oneSlideShow(c.name, c.stored, once));
    }
}

TEST(Intake, AnUnreadableFileAddsNoSlideAndShowsOneMessage)
{
    QTemporaryDir dir;
    // Besides these two written files, the loop also tries a missing file and the folder itself.
    testutil::writeFile(dir.filePath("kaputt.jpg"), "kein Bild");
    QByteArray cut = testutil::readFile(testutil::sourcePath("tests/fixtures/jpeg/baseline.jpg"));
    // Forty bytes keep the JPEG start but cut off the picture.
    cut.truncate(40);
    testutil::writeFile(dir.filePath("halb.jpg"), cut);
    // Missing, no picture, cut short, a folder.
    for (const QString& path : {dir.filePath("fehlt.jpg"), dir.filePath("kaputt.jpg"), dir.filePath("halb.jpg"), dir.path()}) {
        SCOPED_TRACE(path.toStdString());
        raster::DibGuard reference(opened(path));
        ASSERT_FALSE(reference);
        const QString reason = raster::DibErrorText(reference.get());
        // The reason must be longer than five characters, so the message uses it as its text (the
        // rule the next test checks).
        ASSERT_GT(reason.size(), 5);

        // Records the messages shown, so the test can check that exactly one was shown.
        platform::MessageBoxScript script;
        ShowDocument show;
        addFile(show, path);
        EXPECT_EQ(show.Slides.Count(), 0u);
        ASSERT_EQ(script.shown().size(), 1u);
        const platform::ShownMessage& m = script.shown()[0];
        // A reason of more than five characters is the text, the sentence
        // naming the file the caption.
        EXPECT_EQ(m.text, reason);
        EXPECT_EQ(m.caption, QStringLiteral("Fehler: Die Datei ") + path + QStringLiteral(" konnte nicht geladen werden!"));
        EXPECT_EQ(m.icon, platform::MsgIcon::None);
        EXPECT_EQ(m.buttons, platform::MsgButtons::Ok);

        // A direct load gives the same reason, keeps no bytes, and AddPictureSlide refuses it.
        LoadedPicture loaded = LoadPicture(path);
        EXPECT_EQ(loaded.ErrorText, reason);
        EXPECT_FALSE(loaded.KeepBytes);
        EXPECT_EQ(AddPictureSlide(show, loaded, path), nullptr);
        EXPECT_EQ(show.Slides.Count(), 0u);
    }
}

TEST(Intake, AShortOrMissingReasonMakesTheSentenceTheText)
{
    struct Case {
        QString reason;
        bool reasonIsText;
    };
    // The cases straddle the limit: up to five characters the reason is dropped, giving the
    // sentence as text and "Fehler" as caption; at six it becomes the text and the sentence moves
    // to the caption.
    const Case cases[] = {
        {QString(), false},
        {QStringLiteral("E"), false},
        {QStringLiteral("12345"), false},
        {QStringLiteral("123456"), true},
    };
    const QString name = QStringLiteral("/bilder/urlaub.jpg");
    const QString sentence = QStringLiteral("Fehler: Die Datei /bilder/urlaub.jpg konnte nicht geladen werden!");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason.toStdString());
        // Only the reason is set; no file is read.
        LoadedPicture loaded;
        loaded.ErrorText = c.reason;
        platform::MessageBoxScript script;
        ShowLoadFailure(loaded, name);
        ASSERT_EQ(script.shown().size(), 1u);
        EXPECT_EQ(script.shown()[0].text, c.reasonIsText ? c.reason : sentence);
        EXPECT_EQ(script.shown()[0].caption, c.reasonIsText ? sentence : QStringLiteral("Fehler"));
        EXPECT_EQ(script.shown()[0].icon, platform::MsgIcon::None);
        EXPECT_EQ(script.shown()[0].buttons, platform::MsgButtons::Ok);
    }
}

namespace {

// Pictures of every kind in a folder, each different, with unreadable
// files among them.
QStringList mixedFiles(const QTemporaryDir& dir, int count)
{
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        QString path;
        // By i % 5: 0 and 3 give JPEG, 1 GIF, 2 PNG, and 4 an unreadable file. Sizes grow with i
        // and seeds differ, so no two pictures are the same.
        switch (i % 5) {
        case 0:
        case 3: {
            path = dir.filePath(QStringLiteral("foto%1.jpg").arg(i));
            raster::DibGuard picture(testutil::patternImage(30 + i, 20, 24, uint32_t(i + 1)));
            EXPECT_EQ(raster::SaveDib(picture.get(), path, raster::FormatJPG, nullptr), 1);
            break;
        }
        case 1: {
            path = dir.filePath(QStringLiteral("bild%1.gif").arg(i));
            raster::DibGuard picture(testutil::patternImage(20, 10 + i, 8, uint32_t(i + 1)));
            EXPECT_EQ(raster::SaveDib(picture.get(), path, raster::FormatGIF, nullptr), 1);
            break;
        }
        case 2: {
            path = dir.filePath(QStringLiteral("bild%1.png").arg(i));
            raster::DibGuard picture(testutil::patternImage(12, 12 + i, 24, uint32_t(i + 1)));
            EXPECT_EQ(raster::SaveDib(picture.get(), path, raster::FormatPNG, nullptr), 1);
            break;
        }
        default:
            path = dir.filePath(QStringLiteral("kaputt%1.jpg").arg(i));
            // Odd i (9, 19, ...) gets a JPEG signature followed by text; even i (4, 14, ...) is
            // never written.
            if (i % 2)
                testutil::writeFile(path, "\xFF\xD8\xFF kein JPEG");
            break; // an even one is missing altogether
        }
        paths << path;
    }
    return paths;
}

// The files of a folder opened since the last look, as the kernel saw each
// open (inotify): what a reader has started on, whatever else the process's
// threads do meanwhile.
class OpenWatch {
public:
    // Non-blocking, so a read with no queued events returns at once instead of waiting.
    explicit OpenWatch(const QString& folder)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        EXPECT_GE(m_fd, 0);
        // IN_OPEN on a folder reports each open of a file inside it, with the file's name relative
        // to the folder.
        EXPECT_GE(inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_OPEN), 0);
    }
    ~OpenWatch() { ::close(m_fd); }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    QStringList opened()
    {
        QStringList names;
        // Aligned for the inotify_event casts below.
        alignas(inotify_event) char buffer[8192];
        // Drains every queued event; the loop ends when read finds none and returns -1.
        for (ssize_t n; (n = ::read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (const char* p = buffer; p < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                // Events with no name are for the folder itself, not a file in it.
                if (event->len > 0)
                    names << QFile::decodeName(event->name);
                // Each event is its header followed by len bytes of name.
                p += sizeof(inotify_event) + event->len;
            }
        }
        return names;
    }

private:
    int m_fd;
};

// The same as LoadPicture gives for the same file.
testing::AssertionResult sameAsLoaded(const LoadedPicture& got, const QString& path)
{
    // Compares against a fresh LoadPicture of the same path: success, pixels, the bytes a save
    // would write, the reason and KeepBytes.
    const LoadedPicture want = LoadPicture(path);
    if (got.ok() != want.ok())
        return testing::AssertionFailure() << (got.ok() ? "read" : "not read") << ", LoadPicture says otherwise";
    if (got.ok()) {
        if (testing::AssertionResult r = testutil::identical(show::FullPicture(got.Picture).dib(),
                                                             show::FullPicture(want.Picture).dib());
            !r)
            return r;
        uint8_t gotFormat = 0, wantFormat = 0;
        std::vector<uint8_t> gotBytes, wantBytes;
        // The return values are compared too, so both must succeed or fail alike.
        if (show::ReadShowBytes(got.Picture, gotFormat, gotBytes) != show::ReadShowBytes(want.Picture, wantFormat, wantBytes) ||
            gotFormat != wantFormat || gotBytes != wantBytes)
            return testing::AssertionFailure() << "other bytes to save";
    }
    if (got.ErrorText != want.ErrorText)
        return testing::AssertionFailure() << "reason \"" << got.ErrorText.toStdString() << "\"";
    if (got.KeepBytes != want.KeepBytes)
        return testing::AssertionFailure() << "kept bytes differ";
    return testing::AssertionSuccess();
}

} // namespace

TEST(Intake, ReadsEveryPictureInOrderAsLoadPictureDoes)
{
    QTemporaryDir dir;
    // More files than could ever be read ahead at once.
    const int readAhead = PictureIntake(QStringList()).readAhead();
    // For example, a read-ahead of 4 gives 14 files.
    const QStringList paths = mixedFiles(dir, 3 * readAhead + 2);
    OpenWatch watch(dir.path());
    PictureIntake intake(paths);
    ASSERT_EQ(intake.count(), paths.size());
    // However slow this thread, no file is opened further ahead than the
    // intake says: while picture i is awaited, none beyond i + readAhead - 1.
    int furthest = -1;
    // opened() drains its events, so the maximum index is kept across calls; a name not in the
    // list gives index -1 and never raises it.
    auto furthestOpened = [&] {
        for (const QString& name : watch.opened())
            furthest = std::max(furthest, int(paths.indexOf(dir.filePath(name))));
        return furthest;
    };
    for (int i = 0; i < intake.count(); ++i) {
        SCOPED_TRACE(paths[i].toStdString());
        int furthestWhileWaiting = -1;
        // The callback runs while take waits, so it sees opens made before picture i is ready,
        // which must stay below i + readAhead. Once take returns, one more file may be open.
        LoadedPicture loaded = intake.take(i, [&] { furthestWhileWaiting = std::max(furthestWhileWaiting, furthestOpened()); });
        EXPECT_LE(furthestWhileWaiting, i + readAhead - 1);
        EXPECT_LE(furthestOpened(), i + readAhead);
        EXPECT_TRUE(sameAsLoaded(loaded, paths[i]));
    }
    // Each picture once: taken ones and those outside the list give nothing.
    for (int i : {0, intake.count() - 1, intake.count(), -1}) {
        const LoadedPicture again = intake.take(i);
        EXPECT_FALSE(again.ok());
        EXPECT_TRUE(again.ErrorText.isEmpty());
    }
}

TEST(Intake, PassedOverAndUntakenPicturesAreReleased)
{
    QTemporaryDir dir;
    const QStringList paths = mixedFiles(dir, 20);
    // Destroyed at once, half way through, and after skipping ahead.
    {
        PictureIntake intake(paths);
    }
    // Destroying the intake with nothing taken must leave no image alive.
    EXPECT_EQ(raster::liveImageCount(), 0);
    {
        PictureIntake intake(paths);
        for (int i = 0; i < 10; ++i)
            EXPECT_TRUE(sameAsLoaded(intake.take(i), paths[i]));
    }
    EXPECT_EQ(raster::liveImageCount(), 0);
    {
        PictureIntake intake(paths);
        // Taking 13 passes over 10 to 12, so taking 12 or 0 afterwards gives nothing; at most
        // readAhead pictures stay alive at once.
        EXPECT_TRUE(sameAsLoaded(intake.take(13), paths[13]));
        // The ones passed over are gone.
        EXPECT_FALSE(intake.take(12).ok());
        EXPECT_FALSE(intake.take(0).ok());
        EXPECT_TRUE(sameAsLoaded(intake.take(15), paths[15]));
        EXPECT_LE(raster::liveImageCount(), intake.readAhead());
    }
    EXPECT_EQ(raster::liveImageCount(), 0);
}

TEST(Intake, AnEmptyListReadsNothing)
{
    // With no files there is nothing to read ahead or take.
    PictureIntake intake({});
    EXPECT_EQ(intake.count(), 0);
    EXPECT_FALSE(intake.take(0).ok());
}
