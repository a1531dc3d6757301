// Passing a show on: the show file with bare names and beside it the
// videos, sounds and music it refers to, with their time stamps; two files
// of one name both kept; failures reported without losing the rest.

#include "platform/msgbox.h"
#include "export/distribute.h"
#include "show/picturestore.h"
#include "show/showfile.h"
#include "tests/testutil.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using show::TSlideRecord;

namespace {

// 14 July 2019, 09:30 UTC.
const QDateTime kStamp = QDateTime::fromSecsSinceEpoch(1563096600);

// A file with the given bytes, dated kStamp.
QString file(const QString& path, const QByteArray& bytes)
{
    // mkpath makes every missing parent folder, so nested names such as "filme/hafen.avi" can be
    // written; the file is then reopened only to set its modification time to kStamp, which the
    // tests compare against the copies.
    QDir().mkpath(QFileInfo(path).path());
    testutil::writeFile(path, bytes);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadWrite));
    EXPECT_TRUE(f.setFileTime(kStamp, QFileDevice::FileModificationTime));
    return path;
}

TSlideRecord* pictureSlide(show::ShowDocument& show, const QString& name, const QString& sound = QString())
{
    // The 8x6 picture is held in the show itself, not read from the given name, so picture names
    // need not exist on disk; a sound is set only when one is given.
    TSlideRecord* s = show::AddNewSlide(show, testutil::solidImage(8, 6, 0x405060), name);
    if (!sound.isEmpty())
        show::SetString(s->SoundFile, sound);
    return s;
}

// Owns a document for one test; the destructor clears the slide list so the records added by
// AddNewSlide and AddBlankSlide are released when the test ends.
struct Show {
    show::ShowDocument doc;
    ~Show() { show::ClearSlides(doc.Slides); }
};

QStringList entries(const QString& folder)
{
    // Files only, sorted by name, so the result can be compared with a fixed list whatever order
    // the file system gives.
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

} // namespace

// Slide 0 is a picture with wellen.wav, slide 1 a blank slide carrying the video hafen.avi, slide
// 2 a picture with wind.mp3; the music lies in a third subfolder, so four source folders feed one
// flat target.
TEST(Distribute, GathersVideosSoundsAndMusicBesideAShowOfBareNames)
{
    QTemporaryDir dir;
    const QString src = dir.filePath(QStringLiteral("quelle/"));
    Show s;
    pictureSlide(s.doc, src + "strand.jpg", file(src + "wellen.wav", "RIFF-wellen"));
    TSlideRecord* video = show::AddBlankSlide(s.doc);
    show::SetString(video->FileName, file(src + "filme/hafen.avi", "RIFF-hafen"));
    pictureSlide(s.doc, src + "berg.jpg", file(src + "ton/wind.mp3", "ID3-wind"));
    s.doc.Settings.MusicFile = file(src + "musik/lied.mid", "MThd-lied");
    s.doc.ShowFileName = src + "urlaub.sli";

    // Neither "weiter" nor "neu" exists yet: both levels must be made by the export.
    const QString target = dir.filePath(QStringLiteral("weiter/neu/urlaub.sli"));
    {
        // The script records every box shown while it lives; the block ends it before the files
        // are checked, and exactly one box, the success note, is allowed.
        platform::MessageBoxScript boxes;
        ASSERT_TRUE(exports::DistributeShow(s.doc, target));
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text,
                  QString::fromUtf8("Alle ben\u00f6tigten Dateien wurden nun in das gew\u00fcnchte Verzeichnis kopiert!"));
        EXPECT_EQ(boxes.shown()[0].caption, "Fertig");
        EXPECT_EQ(boxes.shown()[0].icon, platform::MsgIcon::Information);
    }
    const QString out = dir.filePath(QStringLiteral("weiter/neu/"));
    // Four media files plus the show, all flattened into one folder; no .jpg appears because the
    // pictures travel inside the show file.
    EXPECT_EQ(entries(out), (QStringList{"hafen.avi", "lied.mid", "urlaub.sli", "wellen.wav", "wind.mp3"}));
    EXPECT_EQ(testutil::readFile(out + "wind.mp3"), "ID3-wind");
    for (const char* name : {"hafen.avi", "lied.mid", "wellen.wav", "wind.mp3"})
        EXPECT_EQ(QFileInfo(out + name).lastModified().toSecsSinceEpoch(), kStamp.toSecsSinceEpoch()) << name;
    // The show in memory is still the one it was.
    EXPECT_EQ(s.doc.ShowFileName, src + "urlaub.sli");
    EXPECT_EQ(s.doc.Settings.MusicFile, src + "musik/lied.mid");
    EXPECT_EQ(show::StringText(s.doc.slide(2)->SoundFile), src + "ton/wind.mp3");

    // The copy refers to the files beside it.
    const QByteArray bytes = testutil::readFile(target);
    // No trace of the source folder is left in the saved bytes: every reference is a bare name.
    EXPECT_FALSE(bytes.contains("quelle"));
    Show copy;
    ASSERT_TRUE(show::OpenFile(copy.doc, target));
    // Opening the copy resolves each bare name against the folder of the opened show, which is why
    // every path comes back as out plus the name.
    EXPECT_EQ(copy.doc.Settings.MusicFile, out + "lied.mid");
    EXPECT_EQ(show::StringText(copy.doc.slide(0)->SoundFile), out + "wellen.wav");
    EXPECT_EQ(show::StringText(copy.doc.slide(1)->FileName), out + "hafen.avi");
    EXPECT_EQ(show::StringText(copy.doc.slide(2)->SoundFile), out + "wind.mp3");
    // The picture of slide 0 survives the round trip pixel for pixel.
    EXPECT_TRUE(testutil::samePixels(show::FullPicture(*copy.doc.slide(0)).dib(), show::FullPicture(*s.doc.slide(0)).dib()));
}

TEST(Distribute, TwoSoundsOfOneNameAreBothKept)
{
    QTemporaryDir dir;
    Show s;
    // Same name, different folders and contents, so the second must be renamed rather than
    // overwrite the first.
    const QString a = file(dir.filePath("a/meer.wav"), "meer-a");
    const QString b = file(dir.filePath("b/meer.wav"), "meer-b");
    pictureSlide(s.doc, "/bilder/1.jpg", a);
    pictureSlide(s.doc, "/bilder/2.jpg", b);
    pictureSlide(s.doc, "/bilder/3.jpg", a); // the first one again
    const QString target = dir.filePath("aus/show.sli");
    platform::MessageBoxScript boxes;
    ASSERT_TRUE(exports::DistributeShow(s.doc, target));
    // The second meer.wav becomes "meer (2).wav"; the third slide reuses a, so only two sound
    // files appear. It sorts first because a space comes before a dot.
    EXPECT_EQ(entries(dir.filePath("aus")), (QStringList{"meer (2).wav", "meer.wav", "show.sli"}));
    Show copy;
    ASSERT_TRUE(show::OpenFile(copy.doc, target));
    QStringList sounds;
    // Reading each slide's resolved sound checks by content which copy each slide was pointed at:
    // a, b, then a again.
    for (uint32_t i = 0; i < 3; ++i)
        sounds << QString::fromUtf8(testutil::readFile(show::StringText(copy.doc.slide(i)->SoundFile)));
    EXPECT_EQ(sounds, (QStringList{"meer-a", "meer-b", "meer-a"}));
    EXPECT_EQ(show::StringText(s.doc.slide(1)->SoundFile), b);
}

TEST(Distribute, PicturesOnlyAndFilesAlreadyInTheFolder)
{
    QTemporaryDir dir;
    {
        Show s;
        pictureSlide(s.doc, "/bilder/1.jpg");
        platform::MessageBoxScript boxes;
        ASSERT_TRUE(exports::DistributeShow(s.doc, dir.filePath("nur/bilder.sli")));
        // A show with no videos, sounds or music yields the show file alone.
        EXPECT_EQ(entries(dir.filePath("nur")), QStringList{"bilder.sli"});
    }
    // Passing a show on into the folder its sound lies in leaves the sound
    // as it is.
    {
        Show s;
        const QString sound = file(dir.filePath("hier/glocke.wav"), "glocke");
        pictureSlide(s.doc, "/bilder/1.jpg", sound);
        platform::MessageBoxScript boxes;
        // Target and source folder are the same, so the sound is its own destination; its bytes
        // must survive and no error box may appear.
        ASSERT_TRUE(exports::DistributeShow(s.doc, dir.filePath("hier/show.sli")));
        EXPECT_EQ(testutil::readFile(sound), "glocke");
        EXPECT_EQ(boxes.shown().size(), 1u);
    }
}

TEST(Distribute, FailuresAreReportedAndTheRestStillGoes)
{
    QTemporaryDir dir;
    Show s;
    // The first sound does not exist; the second does and must still be copied.
    pictureSlide(s.doc, "/bilder/1.jpg", dir.filePath("fehlt/weg.wav"));
    pictureSlide(s.doc, "/bilder/2.jpg", file(dir.filePath("da/ok.wav"), "ok"));
    {
        platform::MessageBoxScript boxes;
        ASSERT_TRUE(exports::DistributeShow(s.doc, dir.filePath("aus/show.sli")));
        // The error comes first, under "Fehler", and the success note still follows, with true
        // returned.
        EXPECT_EQ(boxes.texts(),
                  (QStringList{"Konnte Datei weg.wav nicht kopieren!",
                               QString::fromUtf8("Alle ben\u00f6tigten Dateien wurden nun in das gew\u00fcnchte "
                                                 "Verzeichnis kopiert!")}));
        EXPECT_EQ(boxes.shown()[0].caption, "Fehler");
    }
    EXPECT_EQ(entries(dir.filePath("aus")), (QStringList{"ok.wav", "show.sli"}));

    // A folder that cannot be made, and a name without a folder: nothing is
    // written and no success is claimed.
    testutil::writeFile(dir.filePath("datei"), "x");
    platform::MessageBoxScript boxes;
    // "datei" is a plain file, so no folder can be made beneath it; each failed call shows one
    // error box and no success note.
    EXPECT_FALSE(exports::DistributeShow(s.doc, dir.filePath("datei/unter/show.sli")));
    // A bare name has no folder to copy into and is refused.
    EXPECT_FALSE(exports::DistributeShow(s.doc, QStringLiteral("show.sli")));
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[0].text, "Konnte das Verzeichnis nicht erstellen!");
    EXPECT_EQ(boxes.shown()[0].icon, platform::MsgIcon::Error);
    EXPECT_TRUE(boxes.shown()[1].text.startsWith("Bitte geben Sie den Dateinamen mit dem Verzeichnis an"));
}

TEST(Distribute, TheToolPassesAShowOn)
{
    QTemporaryDir dir;
    {
        Show s;
        pictureSlide(s.doc, "/bilder/1.jpg", file(dir.filePath("q/ton.wav"), "ton"));
        platform::MessageBoxScript quiet;
        ASSERT_TRUE(show::SaveFile(s.doc, dir.filePath("q/show.sli"), false));
    }
    // The tool takes the show and a target folder it creates; status 0 on success, 1 for a show
    // that does not exist.
    const testutil::ToolRun run =
        testutil::runTool({QStringLiteral("distribute"), dir.filePath("q/show.sli"), dir.filePath("ziel")});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(entries(dir.filePath("ziel")), (QStringList{"show.sli", "ton.wav"}));
    EXPECT_EQ(testutil::runTool({QStringLiteral("distribute"), dir.filePath("q/fehlt.sli"), dir.filePath("z")}).status,
              1);
}
