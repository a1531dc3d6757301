// lumivox-tool export-video: a saved show becomes an MP4 of the asked size
// and rate with its frames counted on stdout; bad options print the usage,
// a failure its German text, and nothing is left behind.

#include "show/showfile.h"
#include "tests/export/mp4probe.h"
#include "tests/testutil.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(ExportVideoTool, WritesTheShowAsMp4AndRefusesWhatItCannotDo)
{
    if (!mp4probe::haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is missing";
    QTemporaryDir dir;
    const QString showFile = dir.filePath(QStringLiteral("show.sli"));
    {
        show::ShowDocument doc;
        for (uint32_t colour : {0x0000FFu, 0x00FF00u}) {
            show::TSlideRecord* s = show::AddNewSlide(doc, testutil::solidImage(64, 48, colour), "/b/x.jpg");
            s->TransTime = 500;
            s->PauseTime = 1000;
        }
        show::SetString(show::ElementAt<show::TSlideRecord>(doc.Slides, 0)->SoundFile, dir.filePath("ton.wav"));
        ASSERT_TRUE(show::SaveFile(doc, showFile, false));
        show::ClearSlides(doc.Slides);
    }
    ASSERT_TRUE(mp4probe::writeBytes(dir.filePath("ton.wav"), mp4probe::wavTone(660, 400)));

    // Two groups of 1500 ms at 30 frames per second.
    const testutil::ToolRun run = testutil::runTool(
        {"export-video", showFile, dir.filePath("film.mp4"), "--size", "320x180", "--fps", "30", "--crf", "23",
         "--seed", "5"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.trimmed(), "90");
    EXPECT_EQ(mp4probe::probe(dir.filePath("film.mp4"), "v:0", "codec_name,width,height,r_frame_rate"),
              QStringList({"codec_name=h264", "width=320", "height=180", "r_frame_rate=30/1"}));
    EXPECT_EQ(mp4probe::decodeComplaints(dir.filePath("film.mp4")), QString());
    // The first slide's sound is in the track.
    const std::vector<double> at = mp4probe::onsets(mp4probe::monoSound(dir.filePath("film.mp4")));
    ASSERT_FALSE(at.empty());
    EXPECT_LT(at.front(), 34);

    ASSERT_TRUE(mp4probe::writeBytes(dir.filePath("kaputt.ogg"), "kein Ton"));
    const testutil::ToolRun failed =
        testutil::runTool({"export-video", showFile, dir.filePath("neu.mp4"), "--audio", dir.filePath("kaputt.ogg")});
    EXPECT_EQ(failed.status, 1);
    EXPECT_TRUE(failed.err.contains(QStringLiteral("Fehler: Konnte Sound Datei nicht \u00f6ffnen!"))) << failed.err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("neu.mp4")));

    struct Bad {
        QStringList args;
        const char* says;
    };
    const Bad bad[] = {
        {{"--size", "0x9"}, "Fehler: Die Videogr"},
        {{"--size", "3840x2400"}, "Fehler: Die Videogr"},
        {{"--fps", "61"}, "Fehler: Die Bildrate"},
        {{"--crf", "52"}, "Fehler: Die Qualit"},
        {{"--size", "zwei"}, "Aufruf:"},
        {{"--wav", "x.wav"}, "Aufruf:"},
    };
    for (const Bad& b : bad) {
        const testutil::ToolRun r = testutil::runTool(QStringList{"export-video", showFile, dir.filePath("x.mp4")} + b.args);
        EXPECT_EQ(r.status, 1) << b.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(b.says))) << r.err.toStdString();
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({"film.mp4", "kaputt.ogg", "show.sli", "ton.wav"}));
}

// Asked for the same seed, both exports write the same file byte for byte,
// random transitions and placements included; another seed another video.
TEST(ExportVideoTool, TheSameSeedGivesTheSameVideoByteForByte)
{
    QTemporaryDir dir;
    const QString showFile = dir.filePath(QStringLiteral("show.sli"));
    {
        show::ShowDocument doc;
        for (uint32_t colour : {0x0000FFu, 0x00FF00u, 0xFF0000u, 0x00FFFFu, 0xFF00FFu, 0xFFFF00u}) {
            // Upright pictures on a wide screen: a random placement shows.
            show::TSlideRecord* s = show::AddNewSlide(doc, testutil::solidImage(24, 48, colour), "/b/x.jpg");
            s->Effect = 0;
            s->Placement = 9;
            s->TransTime = 400;
            s->PauseTime = 200;
        }
        ASSERT_TRUE(show::SaveFile(doc, showFile, false));
        show::ClearSlides(doc.Slides);
    }
    const struct {
        const char* command;
        const char* extension;
    } exports[] = {{"export-avi", "avi"}, {"export-video", "mp4"}};
    for (const auto& e : exports) {
        SCOPED_TRACE(e.command);
        QByteArray made[3];
        const char* seeds[3] = {"5", "5", "6"};
        for (int i = 0; i < 3; ++i) {
            const QString out = dir.filePath(QStringLiteral("film%1.%2").arg(i).arg(QLatin1String(e.extension)));
            const testutil::ToolRun run = testutil::runTool(
                {e.command, showFile, out, "--size", "160x120", "--fps", "10", "--seed", seeds[i]});
            ASSERT_EQ(run.status, 0) << run.err.toStdString();
            made[i] = testutil::readFile(out);
            ASSERT_GT(made[i].size(), 1000);
        }
        EXPECT_TRUE(made[0] == made[1]);
        EXPECT_FALSE(made[0] == made[2]);
    }
}

// A zoom in the exported video: a red mark at (300, 300) thousandths of
// the picture, zoomed from the whole picture to its top-left quarter over
// a pause of 2000 ms, lands where the view puts it in the decoded frames.
TEST(ExportVideoTool, TheVideoShowsTheZoom)
{
    if (!mp4probe::haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is missing";
    QTemporaryDir dir;
    const QString showFile = dir.filePath(QStringLiteral("zoom.sli"));
    {
        raster::TDibRecord picture = testutil::solidImage(400, 300, 0x808080);
        for (int y = 82; y < 98; ++y) // rows from the top; the picture keeps them from the bottom
            for (int x = 110; x < 130; ++x) {
                uint8_t* px = picture.Bits + size_t(299 - y) * size_t(picture.BytesPerRow) + size_t(3 * x);
                px[0] = 0;
                px[1] = 0;
                px[2] = 255;
            }
        show::ShowDocument doc;
        show::TSlideRecord* s = show::AddNewSlide(doc, picture, QStringLiteral("/b/marke.png"));
        s->KeepAspect = 0;
        s->Frame = {0, 0, 1000, 1000};
        s->Effect = 2;
        s->TransTime = 100;
        s->PauseTime = 2000;
        s->ZoomOn = 1;
        s->ZoomEasing = show::zeLinear;
        s->ZoomStart = {0, 0, 1000, 1000};
        s->ZoomEnd = {0, 0, 500, 500};
        ASSERT_TRUE(show::SaveFile(doc, showFile, false));
        show::ClearSlides(doc.Slides);
    }
    const testutil::ToolRun run = testutil::runTool({"export-video", showFile, dir.filePath("zoom.mp4"), "--size",
                                                     "320x240", "--fps", "10", "--crf", "10", "--seed", "1"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QByteArray frames = mp4probe::rgbFrames(dir.filePath("zoom.mp4"));
    const qsizetype frameBytes = 320 * 240 * 3;
    ASSERT_GE(frames.size(), 20 * frameBytes);
    for (const int n : {1, 6, 11, 16, 20}) { // 100, 600, ... ms: 0, 1/4, 1/2, 3/4, 19/20 of the pause
        const double u = (n * 100 - 100) / 2000.0;
        const double right = 1000 - 500 * u; // the view: (0, 0) to (right, right)
        const double wantX = 300 / right * 320, wantY = 300 / right * 240;
        double sx = 0, sy = 0, count = 0;
        const auto* p = reinterpret_cast<const uint8_t*>(frames.constData() + n * frameBytes);
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                const uint8_t* px = p + (y * 320 + x) * 3;
                if (px[0] > 190 && px[1] < 90 && px[2] < 90) {
                    sx += x + 0.5;
                    sy += y + 0.5;
                    ++count;
                }
            }
        ASSERT_GT(count, 0) << "frame " << n;
        EXPECT_NEAR(sx / count, wantX, 2.0) << "frame " << n;
        EXPECT_NEAR(sy / count, wantY, 2.0) << "frame " << n;
    }
}
