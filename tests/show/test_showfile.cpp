/*
 * Tests the show file writer and reader by saving shows built in memory to temporary folders,
 * comparing the written bytes with a file assembled field by field through ShowBytes and
 * slideBlock, and opening them back to compare fields and pixels. Each failure path is driven from
 * outside the code under test: bytes damaged or cut at known offsets, a per-process file size
 * limit standing in for a full disk, TMPDIR pointed at a prepared folder, and a folder that
 * forbids new files. Failure tests check three things: the show passed in is left as it was, any
 * previous file on disk keeps its bytes, and the only box recorded by MessageBoxScript is the
 * expected one. The separate tool binary is run for its info and resave commands to check that it
 * reads and writes the same format.
 */
#include "platform/messages.h"
#include "platform/msgbox.h"
#include "platform/textcodec.h"
#include "raster/codec.h"
#include "raster/rasterio.h"
#include "show/picturestore.h"
#include "show/showfile.h"
#include "tests/show/showbytes.h"
#include "tests/keptbytes.h"
#include "tests/testutil.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace show;
using testutil::ShowBytes;
using testutil::SlideFields;

namespace {

// Encodes a picture with the same quality setting the writer takes from JPEGQual(), so the result
// can be compared byte for byte with what SaveFile writes; a failed encode fails the test, and the
// buffer is returned anyway.
QByteArray encoded(const raster::TDibRecord& dib, int format)
{
    raster::EncodeOptions options;
    options.format = format;
    options.jpegQuality = raster::JPEGQual();
    std::vector<uint8_t> bytes;
    EXPECT_EQ(raster::encodeImage(dib, format, bytes, options), raster::ImageError::None);
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// A show with one slide of every kind the file distinguishes.
void buildShow(ShowDocument& show, const QString& folder)
{
    // Every setting is moved away from its default so the header can show each one: expectedBytes
    // writes emQuit as 2, FullScreen false as 0 and PlayBar true as 1.
    show.Settings.MusicFile = "/musik/lied.mid";
    show.Settings.EndMode = emQuit;
    show.Settings.FullScreen = false;
    show.Settings.PlayBar = true;

    // An 8-bit picture, which expectedBytes stores as format 1 with GIF bytes; the comment's CR LF
    // and umlaut test the text encoding, the ü becoming the single byte 0xFC in the file.
    TSlideRecord* a = AddNewSlide(show, testutil::patternImage(9, 7, 8, 3), folder + "Hafen.gif");
    SetString(a->Comment, QString::fromUtf8("Zeile 1\r\nBr\u00fccke"));
    SetString(a->SoundFile, folder + "wellen.wav");
    a->Effect = 33;
    a->SizeMode = 2;
    a->TransTime = 1500;
    a->PauseTime = 600000;
    a->TextPosition = 18;
    a->Placement = 9;
    a->BackColor = 0x00112233;
    a->BorderColor = 0x00ABCDEF;
    a->KeepAspect = 0;
    a->TextBorder = 0;
    a->SoundMode = 0;
    // Left above right and top above bottom: expectSameSlide compares Frame as raw bytes, so these
    // values must come back exactly as given, in their order.
    a->Frame = {900, 800, 100, 50};
    a->UserSize = 50;
    a->UserPicX = 5;
    a->UserPicY = 6;
    a->UserTextX = 95;
    a->UserTextY = 7;
    *static_cast<TNodePoint*>(a->Nodes->Add()) = {100, 100};
    *static_cast<TNodePoint*>(a->Nodes->Add()) = {-50, 20};
    *a->Font = TSlideFont{"Liberation Serif", 14, 120, TSlideFont::Italic | TSlideFont::Underline, 0x0000FF, 1, 2};

    // Made without SetNewSlideValues, so its other fields stay zero, which is why expectedBytes
    // zeroes them for this block.
    TSlideRecord* b = AddBlankSlide(show); // no picture at all
    b->FileName = NewString("/anderswo/film.avi");
    b->CollageMember = 1;

    // A 24-bit picture left at every new-slide value; it is written as JPEG and only its name and
    // picture differ from SlideFields' defaults.
    AddNewSlide(show, testutil::patternImage(6, 5, 24, 4), "/anderswo/Foto.jpg");
}

// Builds the file independently of SaveFile, slide block by slide block; fields left unset keep
// SlideFields' defaults, so those defaults must equal what AddNewSlide gives a slide.
QByteArray expectedBytes(const ShowDocument& show)
{
    ShowBytes b;
    b.header("/musik/lied.mid", 2, 0, 1, 3);
    SlideFields a;
    // Only the bare name: the picture lies in the show's own folder, and the reader joins the name
    // with the folder again.
    a.fileName = "Hafen.gif";
    a.comment = "Zeile 1\r\nBr\xfc" "cke";
    // The sound file keeps its full path in an ordinary save; encodeFileText gives the bytes the
    // writer uses for names.
    a.soundFile = platform::encodeFileText(StringText(show.slide(0)->SoundFile));
    a.effect = 33;
    a.sizeMode = 2;
    a.transTime = 1500;
    a.pauseTime = 600000;
    a.textPosition = 18;
    a.placement = 9;
    a.backColor = 0x00112233;
    a.borderColor = 0x00ABCDEF;
    a.keepAspect = 0;
    a.textBorder = 0;
    a.soundMode = 0;
    a.frame[0] = 900, a.frame[1] = 800, a.frame[2] = 100, a.frame[3] = 50;
    a.userSize = 50, a.userPicX = 5, a.userPicY = 6, a.userTextX = 95, a.userTextY = 7;
    a.nodes = {{100, 100}, {-50, 20}};
    a.pictureFormat = 1;
    // Encoded from the slide's current pixels, as the writer does for a picture without kept
    // bytes.
    a.picture = encoded(show::FullPicture(*show.slide(0)).dib(), raster::FormatGIF);
    a.charset = 1, a.color = 0x0000FF, a.fontName = "Liberation Serif", a.pitch = 2, a.pixelsPerInch = 120;
    a.size = 14, a.style = 6;
    slideBlock(b, a);

    SlideFields none;
    none.fileName = "/anderswo/film.avi";
    // A blank slide has these flags and times at zero, where SlideFields' defaults hold a new
    // slide's values.
    none.commentVisible = none.pictureVisible = none.keepAspect = none.textBorder = 0;
    none.transTime = none.pauseTime = none.textPosition = none.soundMode = none.userSize = 0;
    none.collageMember = 1;
    // Only the last two frame values are zero here; the first two keep SlideFields' defaults.
    none.frame[2] = none.frame[3] = 0;
    none.pictureFormat = 1; // no picture is no 24-bit picture
    slideBlock(b, none);

    SlideFields photo;
    photo.fileName = "/anderswo/Foto.jpg";
    photo.picture = encoded(show::FullPicture(*show.slide(2)).dib(), raster::FormatJIF);
    slideBlock(b, photo);
    return b.bytes();
}

// Compares every field the file stores except the file name, which the reader rewrites against the
// show's folder, and the picture, which each test checks in its own way.
void expectSameSlide(const TSlideRecord& s, const TSlideRecord& t)
{
    EXPECT_EQ(StringText(s.Comment), StringText(t.Comment));
    EXPECT_EQ(StringText(s.SoundFile), StringText(t.SoundFile));
    EXPECT_EQ(s.CommentVisible, t.CommentVisible);
    EXPECT_EQ(s.PictureVisible, t.PictureVisible);
    EXPECT_EQ(s.Effect, t.Effect);
    EXPECT_EQ(s.SizeMode, t.SizeMode);
    EXPECT_EQ(s.TransTime, t.TransTime);
    EXPECT_EQ(s.PauseTime, t.PauseTime);
    EXPECT_EQ(s.TextPosition, t.TextPosition);
    EXPECT_EQ(s.Placement, t.Placement);
    EXPECT_EQ(s.BackColor, t.BackColor);
    EXPECT_EQ(s.BorderColor, t.BorderColor);
    EXPECT_EQ(s.KeepAspect, t.KeepAspect);
    EXPECT_EQ(s.TextBorder, t.TextBorder);
    EXPECT_EQ(s.SoundMode, t.SoundMode);
    EXPECT_EQ(s.CollageMember, t.CollageMember);
    // Frame is compared as raw bytes, so all four coordinates must match in their order, whatever
    // their signs.
    EXPECT_EQ(std::memcmp(&s.Frame, &t.Frame, sizeof s.Frame), 0);
    EXPECT_EQ(s.UserSize, t.UserSize);
    EXPECT_EQ(s.UserPicX, t.UserPicX);
    EXPECT_EQ(s.UserPicY, t.UserPicY);
    EXPECT_EQ(s.UserTextX, t.UserTextX);
    EXPECT_EQ(s.UserTextY, t.UserTextY);
    // ASSERT stops here on differing counts so the loop never reads past the shorter node list.
    ASSERT_EQ(s.Nodes->Count(), t.Nodes->Count());
    for (uint32_t k = 0; k < s.Nodes->Count(); ++k) {
        EXPECT_EQ(ElementAt<TNodePoint>(*s.Nodes, k)->X, ElementAt<TNodePoint>(*t.Nodes, k)->X);
        EXPECT_EQ(ElementAt<TNodePoint>(*s.Nodes, k)->Y, ElementAt<TNodePoint>(*t.Nodes, k)->Y);
    }
    EXPECT_TRUE(*s.Font == *t.Font);
}

// A show of one slide that must survive every failed open.
void oneSlideShow(ShowDocument& show)
{
    // Settings, picture name and ShowFileName all hold distinct values, so a failed open that
    // changed any of them is caught by expectOneSlideShow.
    AddNewSlide(show, testutil::patternImage(3, 3, 24), "/vorher/bild.jpg");
    show.Settings.MusicFile = "/vorher/musik.mid";
    show.Settings.EndMode = emWaitKey;
    show.ShowFileName = "/vorher/show.sli";
}

void expectOneSlideShow(const ShowDocument& show)
{
    // ASSERT, so slide(0) is never read on a show that was emptied.
    ASSERT_EQ(show.Slides.Count(), 1u);
    EXPECT_EQ(StringText(show.slide(0)->FileName), "/vorher/bild.jpg");
    EXPECT_EQ(show.Settings.MusicFile, "/vorher/musik.mid");
    EXPECT_EQ(show.Settings.EndMode, emWaitKey);
    EXPECT_EQ(show.ShowFileName, "/vorher/show.sli");
}

// The one text every damaged or cut file must give, whatever part of it is wrong.
const QString kInvalid = QString::fromUtf8("Die Datei ist keine g\u00fcltige \"Lumivox 3\"-Datei!");


} // namespace

// Writes the built show, matches it against expectedBytes, and reads it back with no box shown.
TEST(ShowFile, WritesTheFieldsInTheirOrderAndReadsThemBack)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    ShowDocument show;
    buildShow(show, folder);
    ASSERT_TRUE(SaveFile(show, folder + "reise.sli", false));
    // A successful save makes the written path the show's file name.
    EXPECT_EQ(show.ShowFileName, folder + "reise.sli");

    const QByteArray written = testutil::readFile(folder + "reise.sli");
    EXPECT_EQ(written, expectedBytes(show));

    ShowDocument back;
    // Any box raised while opening would appear in quiet.shown() and fail the check below.
    platform::MessageBoxScript quiet;
    ASSERT_TRUE(OpenFile(back, folder + "reise.sli"));
    EXPECT_TRUE(quiet.shown().empty());
    EXPECT_EQ(back.ShowFileName, folder + "reise.sli");
    EXPECT_EQ(back.Settings.MusicFile, "/musik/lied.mid");
    EXPECT_EQ(back.Settings.EndMode, emQuit);
    EXPECT_FALSE(back.Settings.FullScreen);
    EXPECT_TRUE(back.Settings.PlayBar);
    ASSERT_EQ(back.Slides.Count(), 3u);
    // The bare name in the file comes back joined with the folder the show was opened from.
    EXPECT_EQ(StringText(back.slide(0)->FileName), folder + "Hafen.gif");
    for (uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        expectSameSlide(*show.slide(i), *back.slide(i));
    }
    // The palette picture comes back exactly; the photo as its JPEG.
    EXPECT_TRUE(testutil::samePixels(show::FullPicture(*show.slide(0)).dib(), show::FullPicture(*back.slide(0)).dib()));
    // The blank slide was written with no picture, and none is made on reading.
    EXPECT_EQ(show::FullPicture(*back.slide(1)).dib().Bits, nullptr);
    // The photo is only checked for size and depth, since a JPEG does not give back the pixels it
    // was made from.
    EXPECT_EQ(raster::DibWidth(show::FullPicture(*back.slide(2)).dib()), 6);
    EXPECT_EQ(raster::DibBitCount(show::FullPicture(*back.slide(2)).dib()), 24);
    // EffectInUse is 0 after opening, even on a slide whose Effect is 33.
    EXPECT_EQ(back.slide(0)->EffectInUse, 0);
}

TEST(ShowFile, OpeningReportsProgressWhileThePicturesLoad)
{
    // Records the wParam of each WindowMessageEvent sent to it, the percent of pictures loaded;
    // every other event goes to QObject.
    struct Window : QObject {
        std::vector<int> percents;
        bool event(QEvent* e) override
        {
            if (e->type() != platform::WindowMessageEvent::eventType())
                return QObject::event(e);
            percents.push_back(int(static_cast<platform::WindowMessageEvent*>(e)->wParam()));
            return true;
        }
    };
    // 0, then k * 100 div n for every one of the n pictures, whichever
    // thread decoded it and however they were scheduled: many tiny
    // pictures finish in bursts.
    for (const int n : {0, 5, 40}) {
        SCOPED_TRACE(n);
        QTemporaryDir dir;
        ShowDocument show;
        // Forty 2 by 2 pictures decode fast enough to finish in bursts, which tests that no
        // percent is lost or sent out of order; the smaller cases use 30 by 30.
        const int side = n > 5 ? 2 : 30;
        for (int i = 0; i < n; ++i)
            AddNewSlide(show, testutil::patternImage(side, side, i % 2 ? 8 : 24, uint32_t(i)),
                        QStringLiteral("/b/%1").arg(i));
        ASSERT_TRUE(SaveFile(show, dir.filePath("p.sli"), false));
        Window window;
        ShowDocument back;
        ASSERT_TRUE(OpenFile(back, dir.filePath("p.sli"), &window));
        std::vector<int> expected{0};
        // For n = 40 this gives 0, 2, 5, 7, 10 and so on up to 100, by integer division; for n = 0
        // only the starting 0 is expected.
        for (int k = 1; k <= n; ++k)
            expected.push_back(k * 100 / n);
        EXPECT_EQ(window.percents, expected);
        // Odd slides are 8-bit and even ones 24-bit, so a picture decoded on another thread and
        // stored on the wrong slide would show the wrong depth.
        for (uint32_t i = 0; i < uint32_t(n); ++i) // every picture where it belongs
            ASSERT_EQ(raster::DibBitCount(show::FullPicture(*back.slide(i)).dib()), i % 2 ? 8 : 24);
        // Slide 3 is an 8-bit picture, which comes back as exact pixels, so it can be compared
        // with the original.
        if (n > 3) {
            EXPECT_TRUE(testutil::samePixels(show::FullPicture(*back.slide(3)).dib(), show::FullPicture(*show.slide(3)).dib()));
        }
    }
}

// Saving encodes the pictures on every core while this thread writes them
// in slide order: the file is byte for byte the one the show gives (each
// picture encoded alone), progress comes once per slide up to 100, and
// what was posted to the thread is delivered while the show is saved.
TEST(ShowFile, SavingEncodesOnEveryCoreWritesInOrderAndLetsTheThreadRun)
{
    // Counts progress the same way as in the opening test.
    struct Window : QObject {
        std::vector<int> percents;
        bool event(QEvent* e) override
        {
            if (e->type() != platform::WindowMessageEvent::eventType())
                return QObject::event(e);
            percents.push_back(int(static_cast<platform::WindowMessageEvent*>(e)->wParam()));
            return true;
        }
    };
    // Big pictures first, so that later ones are done before earlier ones;
    // between them a palette picture, kept bytes and no picture at all.
    struct Case {
        // A side of 0 means a blank slide and a negative side a picture with kept bytes; any other
        // side is a pattern picture of that width.
        int side, bitCount;
    } cases[] = {{400, 24}, {300, 24}, {40, 8}, {0, 0}, {20, 24}, {-1, 24}, {200, 4}, {90, 24}, {10, 1}, {150, 24}};
    QTemporaryDir dir;
    ShowDocument show;
    ShowBytes expected;
    // Default settings with no music, then the ten slide blocks added below.
    expected.header("", 0, 1, 1, int32_t(std::size(cases)));
    const QByteArray kept = "von der Kamera, wie sie war";
    for (const Case& c : cases) {
        SlideFields fields;
        // The slide's index followed by ".bild", so each block has its own name.
        fields.fileName = QByteArray::number(show.Slides.Count()) + ".bild";
        TSlideRecord* slide = nullptr;
        if (c.side == 0) {
            slide = AddBlankSlide(show);
            SetNewSlideValues(*slide);
            fields.pictureFormat = 1; // no picture is no 24-bit picture
        } else if (c.side < 0) {
            slide = AddNewSlide(show, testutil::patternImage(30, 20, c.bitCount, 9), "");
            // The kept bytes must reach the file as they are instead of a fresh encode, so the
            // expected picture field is that text itself.
            testutil::keepBytes(*slide, 0, std::vector<uint8_t>(kept.begin(), kept.end()));
            fields.picture = kept;
        } else {
            // The height is side * 3 / 4 + 1, for example 301 for a side of 400 and 8 for a side
            // of 10, and the side also seeds the pattern.
            slide = AddNewSlide(show, testutil::patternImage(c.side, c.side * 3 / 4 + 1, c.bitCount, uint32_t(c.side)),
                                "");
            // Pictures of 24 bits are written as format 0 with JPEG bytes, and those of 8, 4 or 1
            // bit as format 1 with GIF bytes.
            fields.pictureFormat = c.bitCount == 24 ? 0 : 1;
            fields.picture = encoded(show::FullPicture(*slide).dib(), c.bitCount == 24 ? raster::FormatJIF : raster::FormatGIF);
        }
        SetString(slide->FileName, QString::fromLatin1(fields.fileName));
        slideBlock(expected, fields);
    }

    Window window;
    bool saving = true;
    int idles = 0;
    bool deliveredWhileSaving = false;
    // Queued before the save starts, this call runs only when events are processed, and it records
    // whether that happened while saving was still true.
    QMetaObject::invokeMethod(&window, [&] { deliveredWhileSaving = saving; }, Qt::QueuedConnection);
    // The last argument is run while the writer waits for encoded pictures; here it counts its
    // calls and processes pending events.
    const bool saved = SaveFile(show, dir.filePath("show.sli"), false, &window, [&] {
        ++idles;
        QCoreApplication::processEvents();
    });
    // Cleared before the remaining events are processed, so a call first delivered after SaveFile
    // returns records false.
    saving = false;
    QCoreApplication::processEvents();
    ASSERT_TRUE(saved);
    EXPECT_EQ(testutil::readFile(dir.filePath("show.sli")), expected.bytes());
    std::vector<int> percents{0};
    // With ten slides the expected percents are 0, 10, 20 and so on up to 100.
    for (int k = 1; k <= int(std::size(cases)); ++k)
        percents.push_back(k * 100 / int(std::size(cases)));
    EXPECT_EQ(window.percents, percents);
    // At least one idle call per slide is expected.
    EXPECT_GE(idles, int(std::size(cases)));
    EXPECT_TRUE(deliveredWhileSaving);
}

// A save that fails while later pictures are still being encoded stops
// them, keeps the previous file and leaves no temporary picture behind.
TEST(ShowFile, AFailureWhilePicturesAreEncodedKeepsThePreviousFile)
{
    // Receives the temporary pictures through TMPDIR, so it can be checked as empty afterwards.
    QTemporaryDir temp;
    QTemporaryDir dir;
    const QString path = dir.filePath("alt.sli");
    testutil::writeFile(path, "die alte Show");
    ShowDocument show;
    for (int i = 0; i < 12; ++i)
        AddNewSlide(show, testutil::patternImage(160, 120, 24, uint32_t(i)), QStringLiteral("/b/%1.png").arg(i));

    // A disk that fills up after a few pictures: no file may grow beyond
    // three of them.
    const qsizetype picture = encoded(show::FullPicture(*show.slide(0)).dib(), raster::FormatJIF).size();
    // TMPDIR is saved and restored around the save so later tests use the usual temporary folder.
    const QByteArray wasTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.path().toUtf8());
    // Without this, going over the file size limit would raise SIGXFSZ and end the test process;
    // ignored, the write fails instead.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit was{};
    getrlimit(RLIMIT_FSIZE, &was);
    rlimit small = was;
    // Only the soft limit is lowered, so the saved limit can be set back afterwards.
    small.rlim_cur = rlim_t(picture * 3);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    platform::MessageBoxScript script;
    const bool saved = SaveFile(show, path, false);
    // The limit and TMPDIR are restored before any check, so neither reaches the rest of the test
    // run.
    setrlimit(RLIMIT_FSIZE, &was);
    qputenv("TMPDIR", wasTmp);

    EXPECT_FALSE(saved);
    // The message names the target file by its name alone.
    EXPECT_EQ(script.texts(), QStringList{"Lumivox speichern: Konnte die Datei alt.sli nicht erstellen!"});
    EXPECT_EQ(testutil::readFile(path), "die alte Show");
    // No half-written or temporary show file is left beside the old one.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"alt.sli"});
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::Files), QStringList());
}

// With no slides the file is the header alone, its size depending only on the music name.
TEST(ShowFile, AnEmptyShowIsTheHeaderAlone)
{
    QTemporaryDir dir;
    ShowDocument show;
    show.Settings.MusicFile = "/x/y.mp3";
    ASSERT_TRUE(SaveFile(show, dir.filePath("leer.sli"), false));
    EXPECT_EQ(testutil::readFile(dir.filePath("leer.sli")),
              ShowBytes().header("/x/y.mp3", 0, 1, 1, 0).bytes());
    // 43 fixed header bytes (19, then 4, then the 4-byte music length, then the 16 bytes laid out
    // in slideAt further down) plus the 8 bytes of "/x/y.mp3".
    EXPECT_EQ(testutil::readFile(dir.filePath("leer.sli")).size(), 43 + 8);
}

TEST(ShowFile, PathsFollowTheShowsFolder)
{
    QTemporaryDir dir;
    const QString original = dir.path() + "/original/";
    const QString copy = dir.path() + "/kopie/";
    QDir().mkpath(original);
    QDir().mkpath(copy);

    ShowDocument show;
    AddNewSlide(show, testutil::patternImage(4, 4, 24), original + "a.jpg");
    TSlideRecord* b = AddNewSlide(show, testutil::patternImage(4, 4, 8), original + "b.gif");
    SetString(b->SoundFile, original + "ton.wav");
    TSlideRecord* c = AddNewSlide(show, testutil::patternImage(4, 4, 8), "/woanders/c.gif");
    SetString(c->SoundFile, QString()); // empty, not null
    show.Settings.MusicFile = QString();
    // Slides a and b lie in the show's folder, c lies elsewhere, and c's sound is empty and the
    // music is unset.
    ASSERT_TRUE(SaveFile(show, original + "show.sli", false));

    // Bare picture names; the sound keeps its full path in an ordinary save.
    const QByteArray bytes = testutil::readFile(original + "show.sli");
    // A 4-byte little-endian length of 5 followed by the bare name, so the folder is not stored.
    EXPECT_TRUE(bytes.contains(QByteArray("\x05\0\0\0a.jpg", 9)));
    EXPECT_TRUE(bytes.contains((original + "ton.wav").toUtf8()));

    // Opened from another folder, the bare names resolve against the copy's folder, while the full
    // sound path still points at the original.
    QFile::copy(original + "show.sli", copy + "show.sli");
    ShowDocument back;
    ASSERT_TRUE(OpenFile(back, copy + "show.sli"));
    EXPECT_EQ(StringText(back.slide(0)->FileName), copy + "a.jpg");
    EXPECT_EQ(StringText(back.slide(1)->FileName), copy + "b.gif");
    EXPECT_EQ(StringText(back.slide(1)->SoundFile), original + "ton.wav");
    EXPECT_EQ(StringText(back.slide(2)->FileName), "/woanders/c.gif");
    EXPECT_EQ(StringText(back.slide(2)->SoundFile), "");
    EXPECT_EQ(StringText(back.slide(0)->SoundFile), "");
    // An empty sound name is read back as an empty string, not a null one.
    EXPECT_NE(back.slide(2)->SoundFile, nullptr);
    EXPECT_EQ(back.Settings.MusicFile, "");

    // Passing the show on stores bare names only.
    show.Settings.MusicFile = "/musik/x.mid";
    // Passing the show on stores bare names only, so music and sound resolve against the folder
    // the copy is opened from even though the music was elsewhere.
    ASSERT_TRUE(SaveFile(show, copy + "weiter.sli", true));
    ShowDocument passed;
    ASSERT_TRUE(OpenFile(passed, copy + "weiter.sli"));
    EXPECT_EQ(passed.Settings.MusicFile, copy + "x.mid");
    EXPECT_EQ(StringText(passed.slide(1)->SoundFile), copy + "ton.wav");
    EXPECT_EQ(StringText(passed.slide(2)->FileName), copy + "c.gif");
}

// Builds a file with code page 1252 bytes and Windows paths: full paths are read as given with
// their backslashes, and bare names are joined with the show's folder.
TEST(ShowFile, OpensAShowWrittenOnWindows)
{
    QTemporaryDir dir;
    ShowBytes b;
    // Header values 1, 1, 0 read as emWaitKey, a full screen and no play bar, as the checks below
    // show.
    b.header("C:\\Musik\\Fr\xfchling.mid", 1, 1, 0, 2);
    SlideFields a;
    a.fileName = "C:\\Bilder\\M\xfcnchen.jpg";
    a.soundFile = "D:\\T\xf6ne\\glocke.wav";
    a.comment = "Gr\xfc\xdf" "e\r\naus M\xfcnchen";
    a.fontName = "Times New Roman";
    slideBlock(b, a);
    SlideFields bare;
    bare.fileName = "Strand.jpg";
    bare.soundFile = "wind.wav";
    slideBlock(b, bare);
    testutil::writeFile(dir.filePath("win.sli"), b.bytes());

    ShowDocument show;
    ASSERT_TRUE(OpenFile(show, dir.filePath("win.sli")));
    EXPECT_EQ(show.Settings.MusicFile, QString::fromUtf8("C:\\Musik\\Fr\u00fchling.mid"));
    EXPECT_EQ(show.Settings.EndMode, emWaitKey);
    EXPECT_FALSE(show.Settings.PlayBar);
    EXPECT_EQ(StringText(show.slide(0)->FileName), QString::fromUtf8("C:\\Bilder\\M\u00fcnchen.jpg"));
    EXPECT_EQ(StringText(show.slide(0)->SoundFile), QString::fromUtf8("D:\\T\u00f6ne\\glocke.wav"));
    EXPECT_EQ(StringText(show.slide(0)->Comment), QString::fromUtf8("Gr\u00fc\u00dfe\r\naus M\u00fcnchen"));
    EXPECT_EQ(show.slide(0)->Font->Name, "Times New Roman");
    EXPECT_EQ(StringText(show.slide(1)->FileName), dir.filePath("Strand.jpg"));
    EXPECT_EQ(StringText(show.slide(1)->SoundFile), dir.filePath("wind.wav"));
    // With no picture bytes given, slide 0 comes back without a picture.
    EXPECT_EQ(show::FullPicture(*show.slide(0)).dib().Bits, nullptr);

    // Written here again, the names go back in code page 1252.
    ASSERT_TRUE(SaveFile(show, dir.filePath("wieder.sli"), false));
    const QByteArray again = testutil::readFile(dir.filePath("wieder.sli"));
    EXPECT_TRUE(again.contains("C:\\Bilder\\M\xfcnchen.jpg"));
    // 0x0A is 10, the length of "Strand.jpg", still stored bare because it lies in the show's
    // folder.
    EXPECT_TRUE(again.contains(QByteArray("\x0a\0\0\0Strand.jpg", 14)));
}

// A file may hold an effect number the effect list has no entry for
// (another program wrote it, or it was damaged). It still opens, and such a
// slide runs a random transition, which is what the editor shows for it.
TEST(ShowFile, AnEffectWithoutAnEntryInTheListReadsAsRandom)
{
    QTemporaryDir dir;
    struct Case {
        int32_t stored, read;
    };
    // Values 0 to 36 read as stored; 37 and above, and any negative value, read as 0, the random
    // transition.
    const Case cases[] = {{0, 0},  {1, 1},        {35, 35}, {36, 36}, {37, 0},
                          {38, 0}, {1000, 0},     {INT32_MAX, 0},     {-1, 0}, {INT32_MIN, 0}};
    ShowBytes b;
    b.header("", 0, 1, 1, int32_t(std::size(cases)));
    for (const Case& c : cases) {
        SlideFields s;
        s.fileName = "bild.jpg";
        s.effect = c.stored;
        slideBlock(b, s);
    }
    testutil::writeFile(dir.filePath("effekte.sli"), b.bytes());

    ShowDocument show;
    platform::MessageBoxScript quiet;
    ASSERT_TRUE(OpenFile(show, dir.filePath("effekte.sli")));
    // Out-of-range values are changed silently, with no box shown.
    EXPECT_TRUE(quiet.shown().empty());
    ASSERT_EQ(show.Slides.Count(), std::size(cases));
    for (uint32_t i = 0; i < show.Slides.Count(); ++i)
        EXPECT_EQ(show.slide(i)->Effect, cases[i].read) << "stored " << cases[i].stored;
}

// The same for the placement and the comment's position: a value their
// lists do not have reads as the new slide's, the one the editor then
// shows and the show draws.
TEST(ShowFile, PlacementsAndTextPositionsWithoutAnEntryReadAsTheDefaults)
{
    QTemporaryDir dir;
    struct Case {
        int32_t storedPlacement, placement, storedText, text;
    };
    // Placements 0 to 9 and text positions 0 to 18 read as stored; anything else reads as
    // placement 0 and text position 1, negatives and both int32 limits included.
    const Case cases[] = {{0, 0, 0, 0},         {9, 9, 18, 18},   {10, 0, 19, 1},
                          {-1, 0, -1, 1},       {5, 5, 7, 7},     {INT32_MAX, 0, INT32_MIN, 1}};
    ShowBytes b;
    b.header("", 0, 1, 1, int32_t(std::size(cases)));
    for (const Case& c : cases) {
        SlideFields s;
        s.fileName = "bild.jpg";
        s.placement = c.storedPlacement;
        s.textPosition = c.storedText;
        slideBlock(b, s);
    }
    testutil::writeFile(dir.filePath("lagen.sli"), b.bytes());

    ShowDocument show;
    platform::MessageBoxScript quiet;
    ASSERT_TRUE(OpenFile(show, dir.filePath("lagen.sli")));
    EXPECT_TRUE(quiet.shown().empty());
    ASSERT_EQ(show.Slides.Count(), std::size(cases));
    for (uint32_t i = 0; i < show.Slides.Count(); ++i) {
        EXPECT_EQ(show.slide(i)->Placement, cases[i].placement) << "stored " << cases[i].storedPlacement;
        EXPECT_EQ(show.slide(i)->TextPosition, cases[i].text) << "stored " << cases[i].storedText;
    }
}

// Three bad pictures each give a slide without a picture and no message, and the good one after
// them checks that the reader stayed aligned with the blocks.
TEST(ShowFile, UnreadablePicturesGiveSlidesWithoutPictures)
{
    QTemporaryDir dir;
    raster::DibGuard gif(testutil::patternImage(4, 4, 8));
    ShowBytes b;
    b.header("", 0, 1, 1, 4);
    SlideFields s;
    // The bytes of an unknown format are skipped by their size, so the next block is still read
    // from the right place.
    s.pictureFormat = 7; // unknown format byte: its bytes are skipped
    s.picture = encoded(gif.get(), raster::FormatGIF);
    s.fileName = "unbekannt.jpg";
    slideBlock(b, s);
    s.pictureFormat = 1; // size 0: the picture could not be written
    s.picture.clear();
    s.fileName = "leer.gif";
    slideBlock(b, s);
    s.pictureFormat = 0; // bytes that do not decode
    s.picture = "kein Bild";
    s.fileName = "kaputt.jpg";
    slideBlock(b, s);
    s.pictureFormat = 1;
    s.picture = encoded(gif.get(), raster::FormatGIF);
    s.fileName = "gut.gif";
    slideBlock(b, s);
    testutil::writeFile(dir.filePath("s.sli"), b.bytes());

    platform::MessageBoxScript script;
    ShowDocument show;
    ASSERT_TRUE(OpenFile(show, dir.filePath("s.sli")));
    EXPECT_TRUE(script.shown().empty());
    ASSERT_EQ(show.Slides.Count(), 4u);
    EXPECT_EQ(show::FullPicture(*show.slide(0)).dib().Bits, nullptr);
    EXPECT_EQ(show::FullPicture(*show.slide(1)).dib().Bits, nullptr);
    EXPECT_EQ(show::FullPicture(*show.slide(2)).dib().Bits, nullptr);
    EXPECT_TRUE(testutil::samePixels(show::FullPicture(*show.slide(3)).dib(), gif.get()));
    EXPECT_EQ(StringText(show.slide(3)->FileName), dir.filePath("gut.gif"));
}

// Every damaged variant of a good one-slide file must be refused with one error box and must leave
// a prepared show exactly as it was.
TEST(ShowFile, DamagedFilesAreRejectedAndTheShowStays)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("d.sli");
    const QString name = "d.sli";
    SlideFields s;
    s.fileName = "a.gif";
    s.nodes = {{1, 2}};
    raster::DibGuard gif(testutil::patternImage(4, 4, 8));
    s.picture = encoded(gif.get(), raster::FormatGIF);
    s.pictureFormat = 1;
    ShowBytes good;
    good.header("m.mid", 0, 1, 1, 1);
    slideBlock(good, s);
    const QByteArray whole = good.bytes();

    struct Case {
        const char* what;
        QByteArray bytes;
        QString message;
    };
    std::vector<Case> cases;
    // The first seven bytes are replaced by the same letters in another case, so the magic is
    // compared case-sensitively.
    cases.push_back({"magic in another case", QByteArray(whole).replace(0, 7, "kor-van"), kInvalid});
    cases.push_back({"shorter than the magic", whole.left(10), kInvalid});
    // Every cut after the magic.
    for (qsizetype n = 19; n < whole.size(); ++n)
        cases.push_back({"cut", whole.left(n), kInvalid});
    // Counts and lengths that the file cannot hold.
    auto patched = [&whole](qsizetype at, int32_t v) {
        QByteArray b = whole;
        const uint32_t u = uint32_t(v);
        const char le[4] = {char(u), char(u >> 8), char(u >> 16), char(u >> 24)};
        b.replace(at, 4, QByteArray(le, 4));
        return b;
    };
    // The offset of the first slide block: 19 bytes, then 4, the 4-byte music length at 23, the 5
    // bytes of "m.mid" and 16 more bytes, of which the last 4 are the slide count patched at
    // slideAt - 4.
    const qsizetype slideAt = 19 + 4 + 4 + 5 + 16;
    cases.push_back({"negative music length", patched(23, -1), kInvalid});
    cases.push_back({"music longer than the file", patched(23, 1 << 30), kInvalid});
    cases.push_back({"two slides, one there", patched(slideAt - 4, 2), kInvalid});
    // The offset of the node count, summed from the sizes of the fields before it; the ASSERT
    // checks that it lands on the count of 1, so a change in layout fails here and not in the
    // cases built from it.
    const qsizetype nodesAt = slideAt + (4 + 5) + 4 + 4 + 2 + 6 * 4 + 8 + 2 + 4 + 1 + 16 + 5 * 4;
    ASSERT_EQ(whole.mid(nodesAt, 4), QByteArray("\x01\0\0\0", 4));
    cases.push_back({"millions of nodes", patched(nodesAt, 5000000), kInvalid});
    cases.push_back({"negative node count", patched(nodesAt, -3), kInvalid});
    // The picture size follows the node count (4), the one node of two int32 values (8) and the
    // format byte (1).
    cases.push_back({"negative picture size", patched(nodesAt + 4 + 8 + 1, -100), kInvalid});
    // A size equal to the whole file's length cannot fit in what remains after this field.
    cases.push_back({"picture beyond the end", patched(nodesAt + 4 + 8 + 1, int32_t(whole.size())), kInvalid});

    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " (" + std::to_string(c.bytes.size()) + " bytes)");
        testutil::writeFile(path, c.bytes);
        ShowDocument show;
        oneSlideShow(show);
        platform::MessageBoxScript script;
        EXPECT_FALSE(OpenFile(show, path));
        // Exactly one box per refused file, with the caption "Fehler" and the error icon.
        ASSERT_EQ(script.shown().size(), 1u);
        EXPECT_EQ(script.shown()[0].text, c.message);
        EXPECT_EQ(script.shown()[0].caption, "Fehler");
        EXPECT_EQ(script.shown()[0].icon, platform::MsgIcon::Error);
        expectOneSlideShow(show);
    }

    // The whole file reads; a missing one gives the open message.
    testutil::writeFile(path, whole);
    ShowDocument show;
    ASSERT_TRUE(OpenFile(show, path));
    EXPECT_EQ(show.Slides.Count(), 1u);
    ShowDocument other;
    oneSlideShow(other);
    platform::MessageBoxScript script;
    // A file that does not exist gives the open message naming it, not the invalid-file text.
    EXPECT_FALSE(OpenFile(other, dir.filePath("fehlt.sli")));
    EXPECT_EQ(script.texts(), QStringList{QString::fromUtf8("Lumivox \u00f6ffnen: Konnte die Datei fehlt.sli nicht \u00f6ffnen!")});
    expectOneSlideShow(other);
    (void)name;
}

// A save that fails on a full disk, or in a folder that does not exist, keeps the old file and the
// show's file name.
TEST(ShowFile, AFailedSaveKeepsThePreviousFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("alt.sli");
    testutil::writeFile(path, "die alte Show");

    ShowDocument show;
    for (int i = 0; i < 4; ++i)
        AddNewSlide(show, testutil::patternImage(64, 64, 24, uint32_t(i)), QStringLiteral("/b/%1.jpg").arg(i));
    show.ShowFileName = "/vorher.sli";

    // A disk that fills up: no file may grow beyond 300 bytes.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit was{};
    getrlimit(RLIMIT_FSIZE, &was);
    rlimit small = was;
    // 300 bytes cannot hold four encoded 64 by 64 pictures.
    small.rlim_cur = 300;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    platform::MessageBoxScript script;
    const bool saved = SaveFile(show, path, false);
    setrlimit(RLIMIT_FSIZE, &was);

    EXPECT_FALSE(saved) << testutil::readFile(path).size();
    EXPECT_EQ(script.texts(), QStringList{"Lumivox speichern: Konnte die Datei alt.sli nicht erstellen!"});
    EXPECT_EQ(testutil::readFile(path), "die alte Show");
    // A failed save leaves the show's file name as it was.
    EXPECT_EQ(show.ShowFileName, "/vorher.sli");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"alt.sli"});

    script.clear();
    // A target folder that does not exist gives the same message as a full disk, again naming only
    // the file.
    EXPECT_FALSE(SaveFile(show, dir.filePath("gibtsnicht/neu.sli"), false));
    EXPECT_EQ(script.texts(), QStringList{"Lumivox speichern: Konnte die Datei neu.sli nicht erstellen!"});
    EXPECT_EQ(show.ShowFileName, "/vorher.sli");
}

// Checks both ways a save replaces a show: a new file moved over the old one, or the old file
// written in place, each keeping the old permissions.
TEST(ShowFile, SavingOverAShowKeepsItsPermissionsAlsoInAFolderThatIsNotWritable)
{
    QTemporaryDir dir;
    ShowDocument show;
    AddNewSlide(show, testutil::patternImage(24, 16, 24, 3), QStringLiteral("/b/eins.jpg"));
    ASSERT_TRUE(SaveFile(show, dir.filePath("neu.sli"), false));
    const QByteArray saved = testutil::readFile(dir.filePath("neu.sli"));
    auto status = [](const QString& path) {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
        return st;
    };

    // A writable folder: the new file replaces the old one whole, with the
    // old one's permissions.
    const QString atomic = dir.filePath("alt.sli");
    testutil::writeFile(atomic, "die alte Show");
    ASSERT_EQ(::chmod(QFile::encodeName(atomic).constData(), 0640), 0);
    // The inode tells the two ways apart: a new inode means a new file replaced the old one.
    const ino_t before = status(atomic).st_ino;
    ASSERT_TRUE(SaveFile(show, atomic, false));
    EXPECT_EQ(testutil::readFile(atomic), saved);
    EXPECT_EQ(status(atomic).st_mode & 07777, 0640u);
    EXPECT_NE(status(atomic).st_ino, before);

    // A folder that forbids new files, holding a show its user may write:
    // the save writes the file in place. The tool does the saving, as a
    // user the folder's permissions hold for (root is not one).
    const bool root = ::geteuid() == 0;
    // As root, permissions do not hold back writes, so the tool is run as another, unprivileged
    // id; any other user runs it as itself.
    const uid_t user = root ? 65534 : ::geteuid();
    const gid_t group = root ? 65534 : ::getegid();
    const QString folder = dir.filePath("nurlesen");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString target = folder + "/show.sli";
    testutil::writeFile(target, "die alte Show");
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0604), 0);
    if (root) {
        ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), user, group), 0);
        ASSERT_EQ(::chown(QFile::encodeName(target).constData(), user, group), 0);
        // Lets the other user reach the folder inside the temporary directory.
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    }
    // Read and enter only, so no new file can be made in the folder, while the show itself (0604)
    // can still be written by others.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    const ino_t inPlace = status(target).st_ino;

    QProcess tool;
    // Runs in the child before the tool starts; if the ids cannot be dropped, it exits with 99 so
    // the failure shows in the exit code.
    tool.setChildProcessModifier([root, user, group] {
        if (root && (::setgid(group) != 0 || ::setuid(user) != 0))
            ::_exit(99);
    });
    tool.start(QStringLiteral(LUMIVOX_TOOL), {QStringLiteral("resave"), dir.filePath("neu.sli"), target});
    ASSERT_TRUE(tool.waitForFinished(60000));
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    EXPECT_EQ(testutil::readFile(target), saved);
    EXPECT_EQ(status(target).st_mode & 07777, 0604u);
    // The same inode and no other file in the folder prove that the show was written in place.
    EXPECT_EQ(status(target).st_ino, inPlace);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"show.sli"});
}

// Checks that pictures read from a file are written back with the bytes they were read with, until
// they are replaced.
TEST(ShowFile, UnchangedPicturesAreSavedWithTheirOwnBytes)
{
    QTemporaryDir dir;
    ShowDocument show;
    AddNewSlide(show, testutil::patternImage(40, 30, 24, 5), dir.filePath("foto.jpg"));
    AddNewSlide(show, testutil::patternImage(20, 10, 8, 6), dir.filePath("bild.gif"));
    ASSERT_TRUE(SaveFile(show, dir.filePath("eins.sli"), false));
    const QByteArray first = testutil::readFile(dir.filePath("eins.sli"));

    // Saved again and again, the photo is never encoded anew.
    ShowDocument back;
    ASSERT_TRUE(OpenFile(back, dir.filePath("eins.sli")));
    ASSERT_TRUE(SaveFile(back, dir.filePath("zwei.sli"), false));
    // Two rounds of open and save give the first file's bytes, so the JPEG is never encoded again.
    EXPECT_EQ(testutil::readFile(dir.filePath("zwei.sli")), first);
    ShowDocument again;
    ASSERT_TRUE(OpenFile(again, dir.filePath("zwei.sli")));
    ASSERT_TRUE(SaveFile(again, dir.filePath("drei.sli"), false));
    EXPECT_EQ(testutil::readFile(dir.filePath("drei.sli")), first);

    // A changed picture is encoded from its pixels.
    SetSlidePicture(*again.slide(0), raster::MakeDIBCopy(show::FullPicture(*again.slide(0)).dib()));
    ASSERT_TRUE(SaveFile(again, dir.filePath("vier.sli"), false));
    const QByteArray fourth = testutil::readFile(dir.filePath("vier.sli"));
    EXPECT_NE(fourth, first);
    EXPECT_TRUE(fourth.contains(encoded(show::FullPicture(*again.slide(0)).dib(), raster::FormatJIF)));
}

// Checks each edit that keeps the picture's size and depth (and, for the last, its block) as they
// were, so none can be missed by comparing those alone.
TEST(ShowFile, EditedPicturesAreEncodedAnewWhateverTheEdit)
{
    // Kept bytes serve a picture only while it shows what they were kept
    // for: an edit that leaves the picture's block, size and depth as they
    // were must still reach the file.
    struct Case {
        const char* name;
        int bitCount;
        void (*edit)(raster::TDibRecord& dib);
    };
    const Case cases[] = {
        {"pixels changed in place", 24,
         [](raster::TDibRecord& dib) {
             raster::recht_filled(dib, 0, 0, raster::DibWidth(dib) - 1, raster::DibHeight(dib) - 1, 0x0000FF);
         }},
        {"only the colour table changed", 8,
         [](raster::TDibRecord& dib) {
             for (int i = 0; i < 256; ++i)
                 raster::setPaletteEntry(dib, i, uint8_t(255 - i), uint8_t(i), 7);
             raster::refreshPalette(dib);
         }},
        {"released and made anew at the same size", 8,
         [](raster::TDibRecord& dib) {
             const int w = raster::DibWidth(dib), h = raster::DibHeight(dib);
             raster::deldib(dib);
             raster::newdib(&dib, w, h, 8, nullptr, 0);
             raster::recht_filled(dib, 0, 0, w - 1, h - 1, 3);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ShowDocument show;
        AddNewSlide(show, testutil::patternImage(40, 30, c.bitCount, 5), dir.filePath("foto.jpg"));
        AddNewSlide(show, testutil::patternImage(20, 10, 24, 6), dir.filePath("bleibt.jpg"));
        ASSERT_TRUE(SaveFile(show, dir.filePath("eins.sli"), false));

        ShowDocument back;
        ASSERT_TRUE(OpenFile(back, dir.filePath("eins.sli")));
        // The bytes slide 1 was read with, later looked for in the second file.
        const auto kept = testutil::unchangedBytes(*back.slide(1));
        ASSERT_NE(kept, nullptr);
        const QByteArray untouched(reinterpret_cast<const char*>(kept->Bytes.data()), qsizetype(kept->Bytes.size()));
        c.edit(show::FullPicture(*back.slide(0)).editable());
        raster::TDibRecord edited = raster::MakeDIBCopy(show::FullPicture(*back.slide(0)).dib());
        ASSERT_TRUE(SaveFile(back, dir.filePath("zwei.sli"), false));

        ShowDocument again;
        ASSERT_TRUE(OpenFile(again, dir.filePath("zwei.sli")));
        // An 8-bit picture is stored as GIF and comes back exactly; a 24-bit one is a JPEG, so
        // only its centre pixel is checked for roughly pure red.
        if (c.bitCount == 8) {
            EXPECT_TRUE(testutil::samePixels(show::FullPicture(*again.slide(0)).dib(), edited));
        } else {
            const uint32_t centre = raster::getpixel(show::FullPicture(*again.slide(0)).dib(), 20, 15);
            EXPECT_GE(centre & 0xFF, 0xF0u);          // red, as painted
            EXPECT_LE((centre >> 8) & 0xFFFF, 0x1010u); // no green, no blue
        }
        raster::deldib(edited);
        // The untouched slide is written with the bytes it was read with.
        EXPECT_TRUE(testutil::readFile(dir.filePath("zwei.sli")).contains(untouched));
    }
}

// The save and open must never write through names already present in the temporary folder, and
// must remove their own temporary pictures.
TEST(ShowFile, TemporaryPicturesNeverGoThroughExistingFilesAndAreRemoved)
{
    QTemporaryDir temp;
    QTemporaryDir dir;
    const QString victim = dir.filePath("opfer.txt");
    testutil::writeFile(victim, "bleibt");
    // A link from a name a temporary picture might take to a file outside the folder, which must
    // keep its bytes.
    ASSERT_TRUE(QFile::link(victim, temp.filePath("tempimg0.dat")));
    testutil::writeFile(temp.filePath("tempimg1.dat"), "auch");

    const QByteArray wasTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.path().toUtf8());
    ShowDocument show;
    AddNewSlide(show, testutil::patternImage(8, 8, 24), "/a.jpg");
    AddNewSlide(show, testutil::patternImage(8, 8, 4), "/b.gif");
    const bool saved = SaveFile(show, dir.filePath("t.sli"), false);
    ShowDocument back;
    const bool opened = OpenFile(back, dir.filePath("t.sli"));
    qputenv("TMPDIR", wasTmp);

    ASSERT_TRUE(saved);
    ASSERT_TRUE(opened);
    ASSERT_EQ(back.Slides.Count(), 2u);
    EXPECT_NE(show::FullPicture(*back.slide(0)).dib().Bits, nullptr);
    EXPECT_TRUE(testutil::samePixels(show::FullPicture(*back.slide(1)).dib(), show::FullPicture(*show.slide(1)).dib()));
    EXPECT_EQ(testutil::readFile(victim), "bleibt");
    EXPECT_EQ(testutil::readFile(temp.filePath("tempimg1.dat")), "auch");
    // System is included so the link is listed too; only the two prepared entries may remain.
    QStringList left = QDir(temp.path()).entryList(QDir::Files | QDir::System);
    left.sort();
    EXPECT_EQ(left, (QStringList{"tempimg0.dat", "tempimg1.dat"}));
}

// The tool's info command prints the show as JSON, resave writes it back byte for byte, and a
// missing file gives exit status 1.
TEST(ShowFile, ToolPrintsTheShowAndResavesItUnchanged)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    ShowDocument show;
    buildShow(show, folder);
    ASSERT_TRUE(SaveFile(show, folder + "reise.sli", false));

    testutil::ToolRun r = testutil::runTool({"info", folder + "reise.sli"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QJsonDocument json = QJsonDocument::fromJson(r.out.toUtf8());
    ASSERT_TRUE(json.isObject());
    const QJsonObject o = json.object();
    EXPECT_EQ(o["MusicFile"].toString(), "/musik/lied.mid");
    EXPECT_EQ(o["EndMode"].toInt(), 2);
    EXPECT_EQ(o["FullScreen"].toInt(), 0);
    EXPECT_EQ(o["PlayBar"].toInt(), 1);
    const QJsonArray slides = o["Slides"].toArray();
    ASSERT_EQ(slides.size(), 3);
    const QJsonObject a = slides[0].toObject();
    EXPECT_EQ(a["FileName"].toString(), folder + "Hafen.gif");
    EXPECT_EQ(a["Comment"].toString(), QString::fromUtf8("Zeile 1\r\nBr\u00fccke"));
    EXPECT_EQ(a["Effect"].toInt(), 33);
    EXPECT_EQ(a["PauseTime"].toInt(), 600000);
    EXPECT_EQ(a["BorderColor"].toInteger(), 0xABCDEF);
    EXPECT_EQ(a["Frame"].toArray(), (QJsonArray{900, 800, 100, 50}));
    EXPECT_EQ(a["Nodes"].toArray(), (QJsonArray{QJsonArray{100, 100}, QJsonArray{-50, 20}}));
    // The palette picture is listed by format, size and depth; the blank slide has a null Picture
    // and the JPEG slide format 0.
    EXPECT_EQ(a["Picture"].toObject(),
              (QJsonObject{{"Format", 1}, {"Width", 9}, {"Height", 7}, {"BitCount", 8}}));
    EXPECT_EQ(a["Font"].toObject(), (QJsonObject{{"Charset", 1}, {"Color", 255}, {"Name", "Liberation Serif"},
                                                 {"Pitch", 2}, {"PixelsPerInch", 120}, {"Size", 14}, {"Style", 6}}));
    EXPECT_TRUE(slides[1].toObject()["Picture"].isNull());
    EXPECT_EQ(slides[2].toObject()["Picture"].toObject()["Format"].toInt(), 0);

    r = testutil::runTool({"resave", folder + "reise.sli", folder + "kopie.sli"});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(testutil::readFile(folder + "kopie.sli"), testutil::readFile(folder + "reise.sli"));

    r = testutil::runTool({"info", folder + "fehlt.sli"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains("Konnte die Datei fehlt.sli nicht"));
}

// Each file of the fuzz corpus either opens or is refused with one box and the prepared show left
// as it was.
TEST(ShowFile, FuzzCorpusOpensOrFailsCleanly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("fuzz.sli");
    int replayed = 0;
    QDirIterator files(testutil::sourcePath("tests/fuzz/corpus/show"), QDir::Files);
    while (files.hasNext()) {
        const QString file = files.next();
        SCOPED_TRACE(file.toStdString());
        testutil::writeFile(path, testutil::readFile(file));
        platform::MessageBoxScript quiet;
        ShowDocument show;
        oneSlideShow(show);
        if (!OpenFile(show, path)) {
            expectOneSlideShow(show);
            EXPECT_EQ(quiet.shown().size(), 1u);
        }
        ++replayed;
    }
    // At least one file must have been replayed, so a missing or empty corpus folder fails the
    // test.
    EXPECT_GT(replayed, 0);
}
