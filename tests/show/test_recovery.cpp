// The editor's recovery data: written while the show is edited, found after
// an editor ended without closing, loaded into the show it was.

#include "platform/msgbox.h"
#include "raster/codec.h"
#include "raster/rasterio.h"
#include "show/picturestore.h"
#include "show/recovery.h"
#include "show/showfile.h"
#include "show/showsnapshot.h"
#include "tests/statehome.h"
#include "tests/testutil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace show;

namespace {

std::vector<uint8_t> jpegBytes(uint32_t seed)
{
    raster::DibGuard picture(testutil::patternImage(64, 48, 24, seed));
    raster::EncodeOptions options;
    options.format = raster::FormatJIF;
    options.jpegQuality = 90;
    std::vector<uint8_t> bytes;
    EXPECT_EQ(raster::encodeImage(picture.get(), raster::FormatJIF, bytes, options), raster::ImageError::None);
    return bytes;
}

QByteArray savedBytes(ShowDocument& show, const QString& path)
{
    const QString name = show.ShowFileName;
    platform::MessageBoxScript boxes;
    EXPECT_TRUE(SaveFile(show, path, false)) << boxes.texts().join(" ").toStdString();
    show.ShowFileName = name;
    return testutil::readFile(path);
}

// A show as the editor has it after some work: three photos opened from
// its file (one changed in place since, so it exists only as pixels), a
// photo added with its bytes, a picture added without any (as a PNG is),
// and settings and fields of every kind.
void editedShow(ShowDocument& show, const QString& dir)
{
    const QString path = dir + QStringLiteral("/urlaub.sli");
    {
        ShowDocument made;
        for (uint32_t i = 1; i <= 3; ++i) {
            TSlideRecord* s = AddBlankSlide(made);
            const std::vector<uint8_t> bytes = jpegBytes(i);
            s->Picture = StoreEncoded(kShowPictureJpeg, bytes);
            SetString(s->FileName, dir + QStringLiteral("/foto%1.jpg").arg(i));
            SetNewSlideValues(*s);
        }
        ASSERT_TRUE(SaveFile(made, path, false));
    }
    platform::MessageBoxScript quiet;
    ASSERT_TRUE(OpenFile(show, path));
    show.Settings.MusicFile = QStringLiteral("/musik/lied.mid");
    show.Settings.EndMode = emWaitKey;
    SetString(show.slide(0)->Comment, QString::fromUtf8("Br\u00fccke \u2013 \u00fcber den Fluss\r\nZeile 2"));
    show.slide(0)->Effect = 17;
    *static_cast<TNodePoint*>(show.slide(0)->Nodes->Add()) = {120, -40};
    show.slide(2)->Font->Name = QStringLiteral("Liberation Serif");
    show.slide(2)->Frame = {100, 200, 900, 800};
    show.slide(2)->ZoomOn = 1;
    show.slide(2)->ZoomEasing = zeSmooth;
    show.slide(2)->ZoomStart = {0, 0, 1000, 1000};
    show.slide(2)->ZoomEnd = {-200, 300, 500, 1700};
    {
        PictureHold hold = FullPicture(*show.slide(1));
        raster::TDibRecord& dib = hold.editable();
        for (int x = 0; x < 20; ++x)
            raster::DibRow(dib, 3)[x] = 0x7F;
    }
    PictureChanged(*show.slide(1));

    TSlideRecord* added = AddBlankSlide(show);
    added->Picture = StoreEncoded(kShowPictureJpeg, jpegBytes(9));
    SetString(added->FileName, QStringLiteral("/anderswo/neu.jpg"));
    SetNewSlideValues(*added);
    AddNewSlide(show, testutil::patternImage(30, 20, 8, 5), QStringLiteral("/anderswo/grafik.png"));
    show.slide(4)->CollageMember = 1;
}

// The autosave of show, left behind as by an editor that was killed.
RecoveryCandidate crashedWith(const ShowDocument& show, const QString& caption)
{
    auto slot = RecoverySlot::open();
    EXPECT_TRUE(slot);
    if (!slot)
        return {};
    const ShowSnapshot snapshot(show);
    SnapshotPictures pictures(snapshot);
    QString error;
    EXPECT_TRUE(slot->write(snapshot, caption, &error, &pictures)) << error.toStdString();
    slot.reset();
    const std::vector<RecoveryCandidate> found = FindRecoveries();
    EXPECT_EQ(found.size(), 1u);
    return found.empty() ? RecoveryCandidate() : found.front();
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

} // namespace

// The recovered show saves to the very bytes the show it was saved to,
// although its show file was replaced by a save and the picture store's
// files were cleared away after the autosave.
TEST(Recovery, BringsBackTheShowAsItWasAutosaved)
{
    testutil::PrivateStateHome state;
    QTemporaryDir dir;
    ShowDocument show;
    editedShow(show, dir.path());
    // The caption's name and the show's file name go with the data.
    const RecoveryCandidate c = crashedWith(show, QStringLiteral("urlaub.sli"));
    const QByteArray expected = savedBytes(show, dir.filePath("erwartet.sli"));
    EXPECT_EQ(c.showName, QStringLiteral("urlaub.sli"));
    EXPECT_EQ(c.showFileName, dir.filePath("urlaub.sli"));
    EXPECT_LE(std::abs(c.savedAt.secsTo(QDateTime::currentDateTimeUtc())), 60);

    // After the autosave: the show file is replaced by another save, and
    // the editor ends, its store files going with it.
    ShowDocument other;
    AddNewSlide(other, testutil::patternImage(8, 8, 24, 77), QStringLiteral("x.jpg"));
    {
        platform::MessageBoxScript quiet;
        ASSERT_TRUE(SaveFile(other, dir.filePath("urlaub.sli"), false));
    }
    ClearSlides(other.Slides);
    ClearSlides(show.Slides);
    EXPECT_EQ(PictureStore::instance().liveFileCount(), 0);

    ShowDocument restored;
    QString error, missing = QStringLiteral("vorher");
    ASSERT_TRUE(LoadRecovery(c, restored, &error, &missing)) << error.toStdString();
    EXPECT_EQ(missing, QString());
    EXPECT_EQ(restored.ShowFileName, dir.filePath("urlaub.sli"));
    EXPECT_EQ(restored.slide(2)->ZoomOn, 1);
    EXPECT_EQ(restored.slide(2)->ZoomEasing, zeSmooth);
    EXPECT_EQ(restored.slide(2)->ZoomEnd, (TZoomRect{-200, 300, 500, 1700}));
    EXPECT_EQ(savedBytes(restored, dir.filePath("wieder.sli")), expected);

    // Taken over: the data can go, the show keeps its pictures.
    DiscardRecovery(c);
    EXPECT_EQ(entries(RecoveryBaseFolder()), QStringList());
    PictureStore::instance().releaseUnheld();
    EXPECT_EQ(savedBytes(restored, dir.filePath("wieder.sli")), expected);
    ClearSlides(restored.Slides);
}

// A picture whose file is gone or was changed after the autosave is not
// given wrong: its slide keeps its fields, and the caller is told.
TEST(Recovery, PicturesWhoseFilesChangedAreLeftOutAndNamed)
{
    testutil::PrivateStateHome state;
    QTemporaryDir dir;
    ShowDocument show;
    editedShow(show, dir.path());
    const RecoveryCandidate c = crashedWith(show, QStringLiteral("urlaub.sli"));
    ClearSlides(show.Slides);

    // The show file is written over in place (as a save does in a folder
    // that forbids new files), and the file of the added photo is lost.
    {
        QFile file(dir.filePath("urlaub.sli"));
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("mehr");
    }
    bool removedOne = false;
    for (const QString& name : entries(c.folder)) {
        if (!name.startsWith(QStringLiteral("f-")) || removedOne)
            continue;
        if (QFileInfo(c.folder + "/" + name).size() != QFileInfo(dir.filePath("urlaub.sli")).size()) {
            // Not the show file: a store file (the added photo's or one of the
            // two pictures written from pixels).
            ASSERT_TRUE(QFile::remove(c.folder + "/" + name));
            removedOne = true;
        }
    }
    ASSERT_TRUE(removedOne);

    ShowDocument restored;
    QString error, missing;
    ASSERT_TRUE(LoadRecovery(c, restored, &error, &missing)) << error.toStdString();
    ASSERT_EQ(restored.Slides.Count(), 5u);
    int without = 0;
    for (uint32_t i = 0; i < 5; ++i)
        without += restored.slide(i)->Picture ? 0 : 1;
    // The two photos still read from the show file, and one of the store's.
    EXPECT_EQ(without, 3);
    EXPECT_TRUE(missing.startsWith(
        QStringLiteral("Diese Bilder konnten nicht wiederhergestellt werden, ihre Dias sind ohne Bild:\n")))
        << missing.toStdString();
    EXPECT_TRUE(missing.contains(QStringLiteral("foto1.jpg")));
    EXPECT_TRUE(missing.contains(QStringLiteral("foto3.jpg")));
    EXPECT_EQ(StringText(restored.slide(0)->Comment),
              QString::fromUtf8("Br\u00fccke \u2013 \u00fcber den Fluss\r\nZeile 2"));
    EXPECT_EQ(restored.slide(0)->Effect, 17);
    EXPECT_EQ(restored.slide(2)->Frame.Right, 900);
    EXPECT_EQ(restored.Settings.MusicFile, QStringLiteral("/musik/lied.mid"));
    ClearSlides(restored.Slides);
    DiscardRecovery(c);
}

// Damaged data is refused with a German text and leaves the show as it was.
TEST(Recovery, DamagedDataLeavesTheShowAlone)
{
    testutil::PrivateStateHome state;
    QTemporaryDir dir;
    ShowDocument show;
    editedShow(show, dir.path());
    const RecoveryCandidate c = crashedWith(show, QStringLiteral("urlaub.sli"));
    ClearSlides(show.Slides);
    const QString data = c.folder + QStringLiteral("/recovery.dat");
    const QByteArray whole = testutil::readFile(data);
    ASSERT_GT(whole.size(), 100);

    ShowDocument before;
    AddNewSlide(before, testutil::patternImage(4, 4, 24), QStringLiteral("/vorher/bild.jpg"));
    before.ShowFileName = QStringLiteral("/vorher/show.sli");
    QByteArray longer = whole + "x";
    const std::vector<std::pair<const char*, QByteArray>> damages = {
        {"empty", QByteArray()},
        {"magic", QByteArray("X") + whole.mid(1)},
        {"cut in the head", whole.left(30)},
        {"cut in the slides", whole.left(whole.size() / 2)},
        {"cut before the end mark", whole.left(whole.size() - 1)},
        {"more after the end", longer},
    };
    for (const auto& [what, bytes] : damages) {
        SCOPED_TRACE(what);
        testutil::writeFile(data, bytes);
        QString error, missing;
        EXPECT_FALSE(LoadRecovery(c, before, &error, &missing));
        EXPECT_EQ(error, QStringLiteral("Die gesicherte SlideShow konnte nicht gelesen werden."));
        ASSERT_EQ(before.Slides.Count(), 1u);
        EXPECT_EQ(StringText(before.slide(0)->FileName), QStringLiteral("/vorher/bild.jpg"));
        EXPECT_EQ(before.ShowFileName, QStringLiteral("/vorher/show.sli"));
    }
    ClearSlides(before.Slides);
    DiscardRecovery(c);
}

// Each running editor keeps its own data; only an editor that ended
// without clearing its data leaves a candidate, and one that ended without
// data leaves nothing.
TEST(Recovery, EachEditorHasItsOwnLockedFolder)
{
    testutil::PrivateStateHome state;
    ShowDocument a, b;
    AddNewSlide(a, testutil::patternImage(8, 8, 24, 1), QStringLiteral("/a/eins.jpg"));
    AddNewSlide(b, testutil::patternImage(8, 8, 24, 2), QStringLiteral("/b/zwei.jpg"));
    AddNewSlide(b, testutil::patternImage(8, 8, 24, 3), QStringLiteral("/b/drei.jpg"));
    auto first = RecoverySlot::open();
    auto second = RecoverySlot::open();
    auto third = RecoverySlot::open();
    ASSERT_TRUE(first && second && third);
    EXPECT_NE(first->folder(), second->folder());
    ASSERT_TRUE(first->write(ShowSnapshot(a), QStringLiteral("a.sli")));
    ASSERT_TRUE(second->write(ShowSnapshot(b), QStringLiteral("b.sli")));
    ASSERT_TRUE(third->write(ShowSnapshot(b), QStringLiteral("c.sli")));
    third->clear();
    EXPECT_TRUE(FindRecoveries().empty()); // all three run

    second.reset(); // ended with its data
    third.reset();  // ended with none
    const std::vector<RecoveryCandidate> found = FindRecoveries();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].showName, QStringLiteral("b.sli"));
    EXPECT_EQ(entries(RecoveryBaseFolder()).size(), 2u); // the first's and the second's

    ShowDocument restored;
    QString error, missing;
    ASSERT_TRUE(LoadRecovery(found[0], restored, &error, &missing));
    ASSERT_EQ(restored.Slides.Count(), 2u);
    EXPECT_EQ(StringText(restored.slide(1)->FileName), QStringLiteral("/b/drei.jpg"));
    EXPECT_TRUE(testutil::samePixels(FullPicture(*restored.slide(1)).dib(), FullPicture(*b.slide(1)).dib()));
    ClearSlides(restored.Slides);
    DiscardRecovery(found[0]);

    first.reset();
    EXPECT_EQ(FindRecoveries().size(), 1u);
    ClearSlides(a.Slides);
    ClearSlides(b.Slides);
}

// "Nein" sets the data aside: no longer offered, removed after 7 days.
TEST(Recovery, DataSetAsideGoesAfterSevenDays)
{
    testutil::PrivateStateHome state;
    QTemporaryDir dir;
    ShowDocument show;
    editedShow(show, dir.path());
    const RecoveryCandidate c = crashedWith(show, QStringLiteral("urlaub.sli"));
    ClearSlides(show.Slides);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    SetRecoveryAside(c, now);
    EXPECT_TRUE(FindRecoveries(now).empty());
    EXPECT_EQ(entries(RecoveryBaseFolder()).size(), 1u);
    EXPECT_TRUE(FindRecoveries(now.addDays(6)).empty());
    EXPECT_EQ(entries(RecoveryBaseFolder()).size(), 1u);
    EXPECT_TRUE(FindRecoveries(now.addDays(7).addSecs(60)).empty());
    EXPECT_EQ(entries(RecoveryBaseFolder()), QStringList());
}

TEST(Recovery, AsksWithTheShowsNameAndTheTimeOfTheAutosave)
{
    RecoveryCandidate c;
    c.showName = QStringLiteral("urlaub.sli");
    c.savedAt = QDateTime(QDate(2024, 5, 17), QTime(9, 5, 33)).toUTC();
    EXPECT_EQ(RecoveryQuestion(c), QString::fromUtf8("Lumivox wurde nicht ordnungsgem\u00e4\u00df beendet. Soll die "
                                                     "SlideShow urlaub.sli (gesichert um 09:05) wiederhergestellt "
                                                     "werden?"));
}
