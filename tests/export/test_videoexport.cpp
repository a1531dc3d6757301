// The video export: a driven export has exactly the frames its timer rule
// gives and each shows the slide of its time; the real-time recording in
// the show window ends early on Escape with a valid file; the messages of
// failed exports, after which a show plays normally; the editor's page and
// lumivox-tool export-avi.

#include "editor/mainform.h"
#include "platform/avifile.h"
#include "platform/clock.h"
#include "platform/filedialog.h"
#include "platform/msgbox.h"
#include "raster/rasterio.h"
#include "show/showfile.h"
#include "show/showform.h"
#include "export/videoexport.h"
#include "tests/testutil.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

using show::TSlideRecord;

namespace {

struct Show {
    show::ShowDocument doc;
    ~Show() { show::ClearSlides(doc.Slides); }
    // A slide of one colour (0x00BBGGRR) with a fixed effect.
    TSlideRecord* add(uint32_t colour, int trans = 1000, int pause = 3000)
    {
        TSlideRecord* s = show::AddNewSlide(doc, testutil::solidImage(64, 48, colour), QStringLiteral("/b/x.jpg"));
        s->TransTime = trans;
        s->PauseTime = pause;
        s->Effect = 1;
        s->KeepAspect = 0;
        return s;
    }
};

bool haveFfmpeg()
{
    return !QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty();
}

testutil::ToolRun ffmpeg(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000))
        return {-1, {}, {}};
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// What ffprobe says of the video stream: "width,height,pix_fmt,time_base,nb_frames"
// (the time base is the stream's scale over its rate).
QString probeVideo(const QString& file)
{
    return ffmpeg(QStringLiteral("ffprobe"),
                  {"-v", "error", "-select_streams", "v:0", "-show_entries",
                   "stream=width,height,pix_fmt,time_base,nb_frames", "-of", "csv=p=0", file})
        .out.trimmed();
}

// Every frame decoded as RGB.
QByteArray decodedFrames(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), {"-v", "error", "-i", file, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    p.waitForFinished(120000);
    return p.readAllStandardOutput();
}

// The colour of the centre pixel of frame i (0x00BBGGRR).
uint32_t centre(const QByteArray& frames, int width, int height, int i)
{
    const qsizetype at = qsizetype(i) * width * height * 3 + (qsizetype(height / 2) * width + width / 2) * 3;
    if (at + 2 >= frames.size())
        return 0xFFFFFFFFu;
    const auto* p = reinterpret_cast<const uint8_t*>(frames.constData() + at);
    return platform::RGB(p[0], p[1], p[2]);
}

} // namespace

TEST(VideoExport, ADrivenExportHasEveryFrameOfItsTimerRule)
{
    if (!haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is missing";
    QTemporaryDir dir;
    Show s;
    const uint32_t colours[] = {0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF};
    for (uint32_t c : colours)
        s.add(c);
    s.doc.Settings.MusicFile = QStringLiteral("/nirgends/musik.mid"); // an export plays no music

    struct Case {
        int width, height, fps, frames;
    };
    // Four groups of 4000 ms end the show at 16000 ms; a frame is taken
    // every Trunc(1000 / fps) ms before that.
    const Case cases[] = {{80, 60, 5, 79}, {100, 60, 3, 48}, {110, 60, 25, 399}};
    for (const Case& c : cases) {
        const QString file = dir.filePath(QStringLiteral("v%1.avi").arg(c.fps));
        exports::VideoSettings video;
        video.Width = c.width;
        video.Height = c.height;
        video.FramesPerSecond = c.fps;
        video.Driven = true;
        std::vector<int> reported;
        const int frames = exports::ExportVideo(s.doc.Slides, s.doc.Settings, video, file, nullptr, [&](int percent) {
            reported.push_back(percent);
            return true;
        });
        EXPECT_EQ(frames, c.frames) << c.fps;
        ASSERT_FALSE(reported.empty());
        EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
        EXPECT_EQ(reported.back(), 100);
        const QString rate = c.fps == 3 ? QStringLiteral("333/1000") : QStringLiteral("1/%1").arg(c.fps);
        EXPECT_EQ(probeVideo(file), QStringLiteral("%1,%2,bgr24,%3,%4").arg(c.width).arg(c.height).arg(rate).arg(c.frames));
        EXPECT_EQ(ffmpeg(QStringLiteral("ffmpeg"), {"-v", "error", "-i", file, "-f", "null", "-"}).err, "");
    }

    // Each frame shows the slide of its time: frame k (from 1) is the show
    // at k x 200 ms.
    const QByteArray frames = decodedFrames(dir.filePath(QStringLiteral("v5.avi")));
    ASSERT_EQ(frames.size(), 79 * 80 * 60 * 3);
    EXPECT_EQ(centre(frames, 80, 60, 10 - 1), colours[0]);
    EXPECT_EQ(centre(frames, 80, 60, 30 - 1), colours[1]);
    EXPECT_EQ(centre(frames, 80, 60, 50 - 1), colours[2]);
    EXPECT_EQ(centre(frames, 80, 60, 79 - 1), colours[3]);
    // The first frame is 200 ms into the first transition, from black.
    EXPECT_NE(centre(frames, 80, 60, 0), colours[0]);
}

TEST(VideoExport, TheSoundTrackAndTheFailuresOfAnExport)
{
    if (!haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is missing";
    QTemporaryDir dir;
    Show s;
    s.add(0x0000FF, 500, 500);
    exports::VideoSettings video;
    video.Width = 80;
    video.Height = 60;
    video.Driven = true;

    // A 16-bit stereo WAV at 44100 Hz of one second.
    QByteArray wav("RIFF");
    const uint32_t dataSize = 44100 * 4;
    auto le32 = [](QByteArray& b, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.append(char(v >> (8 * i)));
    };
    auto le16 = [](QByteArray& b, uint16_t v) {
        b.append(char(v));
        b.append(char(v >> 8));
    };
    le32(wav, 36 + dataSize);
    wav += "WAVEfmt ";
    le32(wav, 16);
    le16(wav, 1);
    le16(wav, 2);
    le32(wav, 44100);
    le32(wav, 44100 * 4);
    le16(wav, 4);
    le16(wav, 16);
    wav += "data";
    le32(wav, dataSize);
    for (uint32_t i = 0; i < dataSize; ++i)
        wav.append(char(i * 7));
    video.WavFile = dir.filePath(QStringLiteral("ton.wav"));
    testutil::writeFile(video.WavFile, wav);
    const QString withSound = dir.filePath(QStringLiteral("ton.avi"));
    EXPECT_GT(exports::ExportVideo(s.doc.Slides, s.doc.Settings, video, withSound, nullptr), 0);
    EXPECT_EQ(ffmpeg(QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "a:0", "-show_entries",
                                                 "stream=codec_name,sample_rate,channels", "-of", "csv=p=0", withSound})
                  .out.trimmed(),
              "pcm_s16le,44100,2");
    QProcess p;
    p.start(QStringLiteral("ffmpeg"), {"-v", "error", "-i", withSound, "-map", "0:a", "-f", "s16le", "-"});
    p.waitForFinished(60000);
    EXPECT_EQ(p.readAllStandardOutput(), wav.mid(44));

    platform::MessageBoxScript boxes;
    // A sound file that is missing: the video is made without sound.
    video.WavFile = dir.filePath(QStringLiteral("fehlt.wav"));
    const QString noSound = dir.filePath(QStringLiteral("ohne.avi"));
    EXPECT_GT(exports::ExportVideo(s.doc.Slides, s.doc.Settings, video, noSound, nullptr), 0);
    EXPECT_EQ(ffmpeg(QStringLiteral("ffprobe"), {"-v", "error", "-show_entries", "stream=codec_type", "-of",
                                                 "csv=p=0", noSound})
                  .out.trimmed(),
              "video");
    // A file that cannot be made, and a show without a picture to show.
    video.WavFile.clear();
    EXPECT_EQ(exports::ExportVideo(s.doc.Slides, s.doc.Settings, video, dir.filePath(QStringLiteral("no/dir/x.avi")),
                                nullptr),
              -1);
    s.doc.slide(0)->PictureVisible = 0;
    EXPECT_EQ(exports::ExportVideo(s.doc.Slides, s.doc.Settings, video, dir.filePath(QStringLiteral("leer.avi")), nullptr),
              -1);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("leer.avi"))));
    EXPECT_EQ(boxes.texts(), (QStringList{QString::fromUtf8("Fehler: Konnte Sound Datei nicht \u00f6ffnen!"),
                                          QStringLiteral("Fehler: Konnte AVI Datei nicht erzeugen!")}));
    EXPECT_EQ(boxes.shown()[0].icon, platform::MsgIcon::None);
    EXPECT_EQ(boxes.shown()[1].icon, platform::MsgIcon::Error);

    // A full disk ends the recording with a shorter file that still plays.
    s.doc.slide(0)->PictureVisible = 1;
    platform::setAviFileSizeLimitForTest(200 * 1024);
    const QString full = dir.filePath(QStringLiteral("voll.avi"));
    exports::ExportVideo(s.doc.Slides, s.doc.Settings, video, full, nullptr);
    platform::setAviFileSizeLimitForTest(UINT64_MAX);
    EXPECT_LE(QFileInfo(full).size(), 200 * 1024);
    EXPECT_EQ(ffmpeg(QStringLiteral("ffmpeg"), {"-v", "error", "-i", full, "-f", "null", "-"}).err, "");
}

TEST(VideoExport, TheShowWindowRecordsUntilEscapeAndThenPlaysNormally)
{
    if (!haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is missing";
    QTemporaryDir dir;
    Show s;
    s.add(0x0000FF);
    s.add(0x00FF00);
    show::TShowForm window;
    window.resize(400, 300);
    platform::ManualClock clock(5000);

    exports::AviExport avi;
    exports::VideoSettings video;
    video.Width = 80;
    video.Height = 60;
    const QString file = dir.filePath(QStringLiteral("echt.avi"));
    ASSERT_TRUE(avi.Open(file, video));
    raster::DibGuard black(testutil::solidImage(80, 60, 0));
    ASSERT_TRUE(avi.SetFormat(black.get()));
    show::TShowForm::ExportRun run;
    run.width = 80;
    run.height = 60;
    run.interval = 200;
    std::vector<uint32_t> grabbed;
    run.frame = [&](const raster::TDibRecord& frame) {
        grabbed.push_back(raster::getpixel(frame, 40, 30));
        avi.addFrame(frame);
    };
    ASSERT_TRUE(window.BeginExport(s.doc.Slides, s.doc.Settings, run));
    EXPECT_EQ(window.windowTitle(), "Video Export...");
    ASSERT_TRUE(window.playback());
    EXPECT_TRUE(window.playback()->ExportMode);
    EXPECT_EQ(window.Timer2.interval(), 200);
    EXPECT_TRUE(window.Timer2.isActive());
    // The test moves the time itself.
    window.Timer1.stop();
    window.Timer2.stop();
    // A frame before the first tick is black; then the slide comes in.
    window.Timer2Timer();
    for (int t = 0; t < 2000; t += 50) {
        clock.advance(50);
        window.Timer1Timer();
        if ((t + 50) % 200 == 0)
            window.Timer2Timer();
    }
    EXPECT_EQ(window.screenFrame().size(), QSize(80, 60));
    window.FormKeyPress(27);
    QCoreApplication::processEvents();
    window.FinishShow();
    avi.Finish();
    ASSERT_EQ(grabbed.size(), 11u);
    EXPECT_EQ(grabbed.front(), 0u);
    EXPECT_EQ(grabbed.back(), 0x0000FFu);
    EXPECT_EQ(probeVideo(file), "80,60,bgr24,1/5,11");
    EXPECT_EQ(ffmpeg(QStringLiteral("ffmpeg"), {"-v", "error", "-i", file, "-f", "null", "-"}).err, "");

    // The next show is an ordinary one on the whole window.
    s.doc.Settings.FullScreen = false;
    ASSERT_TRUE(window.BeginShow(s.doc.Slides, s.doc.Settings));
    EXPECT_FALSE(window.playback()->ExportMode);
    EXPECT_FALSE(window.Timer2.isActive());
    clock.advance(50);
    window.Timer1Timer();
    EXPECT_GT(window.screenFrame().width(), 80);
    window.FinishShow();
}

TEST(VideoExport, TheEditorPageAndTheToolExport)
{
    if (!haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is missing";
    QTemporaryDir dir;
    {
        Show s;
        s.add(0x0000FF, 1000, 1000);
        s.add(0x00FF00, 1000, 1000);
        platform::MessageBoxScript quiet;
        ASSERT_TRUE(show::SaveFile(s.doc, dir.filePath(QStringLiteral("show.sli")), false));
    }
    {
        editor::TMainForm form(QStringList(), dir.path());
        ASSERT_TRUE(form.OpenFile(dir.filePath(QStringLiteral("show.sli"))));
        form.findChild<QSpinBox*>(QStringLiteral("PPSEd"))->setValue(10);
        form.findChild<QSpinBox*>(QStringLiteral("breited"))->setValue(120);
        form.findChild<QSpinBox*>(QStringLiteral("hoched"))->setValue(80);
        form.findChild<QCheckBox*>(QStringLiteral("DrivenCheck"))->setChecked(true);
        platform::FileDialogScript files;
        files.cancel();
        files.choose(dir.filePath(QStringLiteral("film")));
        auto* button = form.findChild<QToolButton*>(QStringLiteral("VideoExport"));
        button->click(); // cancelled: nothing
        button->click();
        ASSERT_EQ(files.shown().size(), 2u);
        EXPECT_EQ(files.shown()[1].options.filter, "AVI-Dateien (*.AVI)|*.AVI");
        EXPECT_EQ(form.ProStatus(), 0);
        show::ClearSlides(form.document().Slides);
    }
    // Two groups of 2000 ms at 10 frames per second; the name gets the
    // format's extension.
    EXPECT_EQ(probeVideo(dir.filePath(QStringLiteral("film.avi"))), "120,80,bgr24,1/10,39");

    const testutil::ToolRun run = testutil::runTool({"export-avi", dir.filePath(QStringLiteral("show.sli")),
                                                     dir.filePath(QStringLiteral("tool.avi")), "--size", "64x48",
                                                     "--fps", "20"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.trimmed(), "79");
    EXPECT_EQ(probeVideo(dir.filePath(QStringLiteral("tool.avi"))), "64,48,bgr24,1/20,79");
    EXPECT_EQ(testutil::runTool({"export-avi", dir.filePath(QStringLiteral("show.sli")), "x.avi", "--size", "0x9"})
                  .status,
              1);
}
