// The MP4 export, checked from the outside with ffprobe and ffmpeg: its
// streams, frame count and durations; its frames against the AVI export's
// at the same show time; slide sounds that start with their slides, the
// looping background music and a given sound file; failures that leave
// nothing behind; stopping early; MIDI rendered offline.

#include "export/mp4export.h"
#include "export/showsound.h"
#include "export/videoexport.h"
#include "raster/rasterio.h"
#include "show/picturestore.h"
#include "show/showfile.h"
#include "tests/export/mp4probe.h"
#include "tests/testutil.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using show::TSlideRecord;

namespace {

// A picture that runs smoothly from one colour to another, so that what the
// encoder loses stays small.
raster::TDibRecord gradient(int width, int height, uint32_t from, uint32_t to)
{
    raster::TDibRecord dib{};
    raster::newdib(&dib, width, height, 24, nullptr, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int f = x * 256 / width;
            const auto mix = [&](int shift) {
                return uint32_t((int((from >> shift) & 255) * (256 - f) + int((to >> shift) & 255) * f) / 256);
            };
            raster::setpixel(dib, x, y, mix(0) | mix(8) << 8 | mix(16) << 16);
        }
    return dib;
}

struct Show {
    show::ShowDocument doc;
    ~Show() { show::ClearSlides(doc.Slides); }
    TSlideRecord* add(const raster::TDibRecord& picture, int trans, int pause)
    {
        TSlideRecord* s = show::AddNewSlide(doc, picture, QStringLiteral("/b/x.jpg"));
        s->TransTime = trans;
        s->PauseTime = pause;
        s->Effect = 1;
        s->KeepAspect = 0;
        return s;
    }
    TSlideRecord* solid(uint32_t colour, int trans, int pause)
    {
        return add(testutil::solidImage(64, 48, colour), trans, pause);
    }
};

// The centre pixel of frame i (0x00BBGGRR).
uint32_t centre(const QByteArray& frames, int width, int height, int i)
{
    const qsizetype at = qsizetype(i) * width * height * 3 + (qsizetype(height / 2) * width + width / 2) * 3;
    if (at + 2 >= frames.size())
        return 0xFFFFFFFFu;
    const auto* p = reinterpret_cast<const uint8_t*>(frames.constData() + at);
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
}

bool near(uint32_t a, uint32_t b, int tolerance = 12)
{
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)) > tolerance)
            return false;
    return true;
}

// The loudest sample between two times.
int peak(const std::vector<int16_t>& s, double fromMs, double toMs)
{
    int most = 0;
    for (size_t i = size_t(fromMs * 48); i < std::min(s.size(), size_t(toMs * 48)); ++i)
        most = std::max(most, std::abs(int(s[i])));
    return most;
}

// The checks every exported file must pass: an h264 and an aac stream of
// the size and rate asked for, the frames the show's length gives, sound
// as long as the pictures, nothing ffmpeg complains of, and the index in
// front for web players.
void expectSound(const QString& file, int width, int height, int fps, int64_t frames)
{
    using namespace mp4probe;
    EXPECT_EQ(probe(file, "v:0", "codec_name,width,height,pix_fmt,r_frame_rate"),
              QStringList({"codec_name=h264", QStringLiteral("width=%1").arg(width),
                           QStringLiteral("height=%1").arg(height), "pix_fmt=yuv420p",
                           QStringLiteral("r_frame_rate=%1/1").arg(fps)}));
    EXPECT_EQ(probe(file, "a:0", "codec_name,sample_rate,channels"),
              QStringList({"codec_name=aac", "sample_rate=48000", "channels=2"}));
    EXPECT_EQ(probeNumber(file, "v:0", "nb_read_frames", true), double(frames));
    const double video = probeNumber(file, "v:0", "duration");
    EXPECT_NEAR(video, double(frames) / fps, 0.5 / fps);
    EXPECT_NEAR(probeNumber(file, "a:0", "duration"), video, 0.05);
    EXPECT_EQ(decodeComplaints(file), QString());
    const QByteArray bytes = testutil::readFile(file);
    EXPECT_LT(bytes.indexOf("moov"), bytes.indexOf("mdat"));
}

} // namespace

TEST(Mp4Export, StreamsFramesAndDurationsFollowTheShow)
{
    if (!mp4probe::haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is missing";
    QTemporaryDir dir;
    Show s;
    s.solid(0x0000FF, 300, 1000);
    s.solid(0x00FF00, 300, 1000);
    s.solid(0xFF0000, 300, 1000);
    struct Case {
        int width, height, fps;
        int outWidth, outHeight;
        int64_t frames; // three groups of 1300 ms: the show ends at 3900 ms
    };
    const Case cases[] = {
        {320, 240, 25, 320, 240, 98},
        {192, 108, 30, 192, 108, 117},
        {161, 121, 24, 160, 120, 94}, // odd sides lose a pixel
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fps);
        const QString file = dir.filePath(QStringLiteral("v%1.mp4").arg(c.fps));
        exports::Mp4Settings video;
        video.Width = c.width;
        video.Height = c.height;
        video.FramesPerSecond = c.fps;
        std::vector<int64_t> seen;
        const exports::Mp4Result r = exports::ExportMp4(s.doc.Slides, s.doc.Settings, video, file,
                                                        [&](int64_t done, int64_t total) {
                                                            seen.push_back(done * 1000 + total);
                                                            return true;
                                                        });
        EXPECT_EQ(r.Status, exports::Mp4Status::Written) << r.Error.toStdString();
        EXPECT_EQ(r.Frames, c.frames);
        ASSERT_EQ(seen.size(), size_t(c.frames));
        EXPECT_EQ(seen.back(), c.frames * 1000 + c.frames);
        expectSound(file, c.outWidth, c.outHeight, c.fps, c.frames);
    }
    // Only the videos are left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

TEST(Mp4Export, FramesMatchTheAviExportAtTheSameShowTime)
{
    if (!mp4probe::haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is missing";
    QTemporaryDir dir;
    Show s;
    s.add(gradient(64, 48, 0x2040C0, 0xC08020), 1000, 1000);
    s.add(gradient(64, 48, 0x10A010, 0x9020E0), 1000, 1000)->Effect = 7;
    // A wipe: a hard-edged pattern such as the travelling rectangles loses
    // more than this to 4:2:0 colour at any time.
    s.add(gradient(64, 48, 0xE0E0E0, 0x303030), 800, 600)->Effect = 2;
    constexpr int w = 320, h = 240, fps = 25;
    exports::VideoSettings avi;
    avi.Width = w;
    avi.Height = h;
    avi.FramesPerSecond = fps;
    avi.Driven = true;
    ASSERT_GT(exports::ExportVideo(s.doc.Slides, s.doc.Settings, avi, dir.filePath("v.avi"), nullptr, {}, 7, true), 0);
    exports::Mp4Settings mp4;
    mp4.Width = w;
    mp4.Height = h;
    mp4.FramesPerSecond = fps;
    ASSERT_EQ(exports::ExportMp4(s.doc.Slides, s.doc.Settings, mp4, dir.filePath("v.mp4"), {}, 7, true).Status,
              exports::Mp4Status::Written);

    const QByteArray a = mp4probe::rgbFrames(dir.filePath("v.avi"));
    const QByteArray m = mp4probe::rgbFrames(dir.filePath("v.mp4"));
    const qsizetype frameBytes = w * h * 3;
    // The AVI takes frame k at (k + 1) * 40 ms, the MP4 frame n at n * 40
    // ms; every 200 ms both show the paint of the show's own tick.
    int compared = 0;
    for (int t = 200; t < 5400; t += 200) {
        const qsizetype k = t / 40 - 1, n = t / 40;
        ASSERT_LE((k + 1) * frameBytes, a.size()) << t;
        ASSERT_LE((n + 1) * frameBytes, m.size()) << t;
        const double db = mp4probe::psnr(reinterpret_cast<const uint8_t*>(a.constData() + k * frameBytes),
                                         reinterpret_cast<const uint8_t*>(m.constData() + n * frameBytes),
                                         size_t(frameBytes));
        EXPECT_GE(db, 35.0) << "at " << t << " ms";
        ++compared;
    }
    EXPECT_EQ(compared, 26);
}

TEST(Mp4Export, SlideSoundsStartWithTheirSlidesAndStopAsTheShowStopsThem)
{
    if (!mp4probe::haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is missing";
    QTemporaryDir dir;
    ASSERT_TRUE(mp4probe::writeBytes(dir.filePath("long.wav"), mp4probe::wavTone(440, 2500)));
    ASSERT_TRUE(mp4probe::writeBytes(dir.filePath("short.wav"), mp4probe::wavTone(1000, 300, 0, 22050, 2)));
    // SoundMode 0 silences the first slide's long sound when the second
    // slide comes; with 1 it runs on until the third slide starts its own.
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        Show s;
        TSlideRecord* first = s.solid(0x0000FF, 0, 1000);
        show::SetString(first->SoundFile, dir.filePath("long.wav"));
        first->SoundMode = mode;
        s.solid(0x00FF00, 0, 1000);
        show::SetString(s.solid(0xFF0000, 0, 1000)->SoundFile, dir.filePath("short.wav"));
        constexpr int fps = 25;
        exports::Mp4Settings video;
        video.Width = 160;
        video.Height = 120;
        video.FramesPerSecond = fps;
        const QString file = dir.filePath(QStringLiteral("s%1.mp4").arg(mode));
        ASSERT_EQ(exports::ExportMp4(s.doc.Slides, s.doc.Settings, video, file).Status, exports::Mp4Status::Written);
        expectSound(file, 160, 120, fps, 75);

        // The third slide's first frame is frame 50 (2000 ms).
        const QByteArray frames = mp4probe::rgbFrames(file);
        // A transition of no time shows its start picture at its first
        // moment; the next frame is the slide's.
        EXPECT_TRUE(near(centre(frames, 160, 120, 49), 0x00FF00));
        EXPECT_TRUE(near(centre(frames, 160, 120, 51), 0xFF0000));

        const std::vector<int16_t> sound = mp4probe::monoSound(file);
        const std::vector<double> at = mp4probe::onsets(sound);
        ASSERT_FALSE(at.empty());
        EXPECT_NEAR(at.front(), 0, 1000.0 / fps);
        EXPECT_GT(peak(sound, 100, 900), 10000);
        if (mode == 0) {
            EXPECT_LT(peak(sound, 1000 + 1000.0 / fps, 2000 - 1000.0 / fps), 500);
            ASSERT_EQ(at.size(), 2u);
            EXPECT_NEAR(at[1], 2000, 1000.0 / fps);
        } else {
            EXPECT_GT(peak(sound, 1100, 1900), 10000);
        }
        // Whatever sounded before, the short sound is all that is heard
        // after its start, and it ends.
        EXPECT_GT(peak(sound, 2050, 2250), 10000);
        EXPECT_LT(peak(sound, 2400, 3000), 500);
    }
}

TEST(Mp4Export, BackgroundMusicLoopsAsTheShowLoopsIt)
{
    if (!mp4probe::haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is missing";
    QTemporaryDir dir;
    // 700 ms of music that begins with a 20 ms beep.
    ASSERT_TRUE(mp4probe::writeBytes(dir.filePath("musik.wav"), mp4probe::wavTone(800, 20, 700, 48000, 2)));
    Show s;
    s.solid(0x0000FF, 0, 1000);
    s.solid(0x00FF00, 0, 1000);
    s.doc.Settings.MusicFile = dir.filePath("musik.wav");
    s.doc.Settings.EndMode = show::emRepeat; // one pass is recorded all the same
    exports::Mp4Settings video;
    video.Width = 96;
    video.Height = 64;
    video.FramesPerSecond = 50;
    const QString file = dir.filePath("m.mp4");
    ASSERT_EQ(exports::ExportMp4(s.doc.Slides, s.doc.Settings, video, file).Status, exports::Mp4Status::Written);
    expectSound(file, 96, 64, 50, 100);
    // The show window sees at its first tick after the end that the music
    // stopped and starts it again, and once more at the next tick, when its
    // report changes from "stopped" to "playing".
    const std::vector<double> at = mp4probe::onsets(mp4probe::monoSound(file), 3000, 10);
    const std::vector<double> expected = {0, 700, 750, 1450, 1500};
    ASSERT_EQ(at.size(), expected.size());
    for (size_t i = 0; i < at.size(); ++i)
        EXPECT_NEAR(at[i], expected[i], 5) << i;
}

TEST(Mp4Export, AGivenSoundFileIsCutOrPaddedToTheShow)
{
    if (!mp4probe::haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is missing";
    QTemporaryDir dir;
    ASSERT_TRUE(mp4probe::writeBytes(dir.filePath("lang.wav"), mp4probe::wavTone(500, 10000, 0, 44100, 2)));
    ASSERT_TRUE(mp4probe::writeBytes(dir.filePath("kurz.wav"), mp4probe::wavTone(500, 500, 0, 32000, 1)));
    // Any format FFmpeg reads: the short one also as FLAC.
    ASSERT_EQ(mp4probe::run("ffmpeg", {"-v", "error", "-i", dir.filePath("kurz.wav"), dir.filePath("kurz.flac")}).status,
              0);
    Show s;
    TSlideRecord* slide = s.solid(0x0000FF, 0, 2000);
    ASSERT_TRUE(mp4probe::writeBytes(dir.filePath("eigen.wav"), mp4probe::wavTone(2000, 2000)));
    show::SetString(slide->SoundFile, dir.filePath("eigen.wav")); // replaced by the given file
    struct Case {
        const char* file;
        bool loudLate;
    };
    for (const Case& c : {Case{"lang.wav", true}, Case{"kurz.wav", false}, Case{"kurz.flac", false}}) {
        SCOPED_TRACE(c.file);
        exports::Mp4Settings video;
        video.Width = 96;
        video.Height = 64;
        video.FramesPerSecond = 25;
        video.AudioFile = dir.filePath(c.file);
        const QString out = dir.filePath(QStringLiteral("%1.mp4").arg(c.file));
        ASSERT_EQ(exports::ExportMp4(s.doc.Slides, s.doc.Settings, video, out).Status, exports::Mp4Status::Written);
        expectSound(out, 96, 64, 25, 50);
        const std::vector<int16_t> sound = mp4probe::monoSound(out);
        EXPECT_GT(peak(sound, 100, 400), 10000);
        EXPECT_EQ(peak(sound, 1200, 1900) > 10000, c.loudLate);
    }
}

TEST(Mp4Export, FailuresLeaveNoFileAndTheShowAsItWas)
{
    QTemporaryDir dir;
    Show s;
    s.add(testutil::patternImage(64, 48, 24, 3), 500, 1500);
    s.add(testutil::patternImage(64, 48, 24, 4), 500, 1500);
    raster::DibGuard before(raster::MakeDIBCopy(show::FullPicture(*show::ElementAt<TSlideRecord>(s.doc.Slides, 0)).dib()));
    ASSERT_TRUE(mp4probe::writeBytes(dir.filePath("kaputt.mp3"), "kein Ton, nur Text"));
    ASSERT_TRUE(mp4probe::writeBytes(dir.filePath("alt.mp4"), "das alte Video"));
    ASSERT_TRUE(mp4probe::writeBytes(dir.filePath("datei"), "kein Ordner"));

    struct Case {
        const char* name;
        QString target;
        QString audio;
        rlim_t fileLimit; // 0: none
        QString message;
    };
    const QString noFolder = QStringLiteral("Fehler: Konnte MP4 Datei nicht erzeugen!");
    const QString noSound = QStringLiteral("Fehler: Konnte Sound Datei nicht \u00f6ffnen!");
    const Case cases[] = {
        {"folder is a file", dir.filePath("datei/neu.mp4"), {}, 0, noFolder},
        {"folder missing", dir.filePath("fehlt/neu.mp4"), {}, 0, noFolder},
        {"sound is text", dir.filePath("alt.mp4"), dir.filePath("kaputt.mp3"), 0, noSound},
        {"sound missing", dir.filePath("neu.mp4"), dir.filePath("fehlt.wav"), 0, noSound},
        {"disk full", dir.filePath("alt.mp4"), {}, 3000,
         QStringLiteral("Fehler: Nicht genug Platz auf dem Datentr\u00e4ger f\u00fcr die MP4 Datei!")},
    };
    const QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exports::Mp4Settings video;
        video.Width = 320;
        video.Height = 240;
        video.FramesPerSecond = 25;
        video.AudioFile = c.audio;
        exports::Mp4Result r;
        if (c.fileLimit) {
            // A full disk: no file may grow beyond a few kilobytes.
            const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            rlimit old{};
            getrlimit(RLIMIT_FSIZE, &old);
            rlimit limit = old;
            limit.rlim_cur = c.fileLimit;
            setrlimit(RLIMIT_FSIZE, &limit);
            r = exports::ExportMp4(s.doc.Slides, s.doc.Settings, video, c.target);
            setrlimit(RLIMIT_FSIZE, &old);
            std::signal(SIGXFSZ, oldHandler);
        } else {
            r = exports::ExportMp4(s.doc.Slides, s.doc.Settings, video, c.target);
        }
        EXPECT_EQ(r.Status, exports::Mp4Status::Failed);
        EXPECT_EQ(r.Error, c.message);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), files);
        EXPECT_EQ(testutil::readFile(dir.filePath("alt.mp4")), QByteArray("das alte Video"));
    }
    ASSERT_EQ(s.doc.Slides.Count(), 2u);
    EXPECT_TRUE(testutil::identical(show::FullPicture(*show::ElementAt<TSlideRecord>(s.doc.Slides, 0)).dib(), before.get()));

    // Sizes and rates beyond what is offered are refused before anything.
    exports::Mp4Settings tooBig;
    tooBig.Width = 4096;
    tooBig.Height = 2160;
    const exports::Mp4Result r = exports::ExportMp4(s.doc.Slides, s.doc.Settings, tooBig, dir.filePath("x.mp4"));
    EXPECT_EQ(r.Status, exports::Mp4Status::Failed);
    EXPECT_TRUE(r.Error.startsWith(QStringLiteral("Fehler: Die Videogr\u00f6\u00dfe"))) << r.Error.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("x.mp4")));
}

TEST(Mp4Export, StoppingEarlyKeepsAValidShorterVideo)
{
    if (!mp4probe::haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is missing";
    QTemporaryDir dir;
    ASSERT_TRUE(mp4probe::writeBytes(dir.filePath("musik.wav"), mp4probe::wavTone(300, 5000)));
    ASSERT_TRUE(mp4probe::writeBytes(dir.filePath("v.mp4"), "das alte Video"));
    Show s;
    s.solid(0x0000FF, 500, 1500);
    s.solid(0x00FF00, 500, 1500);
    s.doc.Settings.MusicFile = dir.filePath("musik.wav");
    exports::Mp4Settings video;
    video.Width = 160;
    video.Height = 120;
    video.FramesPerSecond = 25;
    const exports::Mp4Result r = exports::ExportMp4(s.doc.Slides, s.doc.Settings, video, dir.filePath("v.mp4"),
                                                    [](int64_t done, int64_t) { return done < 30; });
    EXPECT_EQ(r.Status, exports::Mp4Status::Cancelled);
    EXPECT_EQ(r.Frames, 30);
    expectSound(dir.filePath("v.mp4"), 160, 120, 25, 30);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

TEST(Mp4Sound, MidiIsRenderedToItsLastNoteAndTheRingOut)
{
    // A piano note of half a second (480 ticks at 120 beats a minute).
    const QByteArray track = QByteArray::fromHex("00c000"       // program 0
                                                 "00903c64"     // note on
                                                 "8360803c40"   // 480 ticks later: note off
                                                 "00ff2f00");   // end of track
    QByteArray midi = QByteArray::fromHex("4d546864000000060000000101e0") + QByteArray("MTrk");
    const uint32_t n = uint32_t(track.size());
    midi.append(char(n >> 24)).append(char(n >> 16)).append(char(n >> 8)).append(char(n));
    midi += track;
    QTemporaryDir dir;
    ASSERT_TRUE(mp4probe::writeBytes(dir.filePath("ton.mid"), midi));
    exports::PcmSound sound;
    QString why;
    if (!exports::DecodeSoundFile(dir.filePath("ton.mid"), sound, &why))
        GTEST_SKIP() << "no General MIDI soundfont: " << why.toStdString();
    EXPECT_NEAR(double(sound.frames()), 0.8 * exports::kMixRate, 0.01 * exports::kMixRate);
    int loudest = 0;
    for (int16_t v : sound.samples)
        loudest = std::max(loudest, std::abs(int(v)));
    EXPECT_GT(loudest, 300) << "the MIDI note renders silent";

    // Not a sound at all: the German reason.
    ASSERT_TRUE(mp4probe::writeBytes(dir.filePath("leer.mid"), QByteArray("MThd")));
    EXPECT_FALSE(exports::DecodeSoundFile(dir.filePath("leer.mid"), sound, &why));
    EXPECT_EQ(why, QStringLiteral("Fehler: Konnte Sound Datei nicht \u00f6ffnen!"));
}
