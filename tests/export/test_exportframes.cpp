// Both video exports and the sound pass of one small show, held against
// what they gave when they were recorded: every frame of a driven AVI
// export and of a lossless MP4 export (decoded to its YUV planes, which
// lossless coding keeps exactly) by its hash, and every span of the sound
// pass. A change in when the show ticks or when a frame is taken shows here
// as the first frame that differs.

#include "export/mp4export.h"
#include "export/showsound.h"
#include "export/videoexport.h"
#include "show/showfile.h"
#include "tests/export/mp4probe.h"
#include "tests/testutil.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using show::TSlideRecord;

namespace {

constexpr int kWidth = 96, kHeight = 64, kFps = 30;

// Three groups: a fade, a slide with a random transition whose picture
// moves along a path and a collage member that outlasts it, and a last
// slide with a fixed pattern. 500 + 800 + 400 ms.
struct Show {
    show::ShowDocument doc;
    Show()
    {
        TSlideRecord* a = add(1, 300, 200);
        a->Effect = 1;
        TSlideRecord* b = add(2, 400, 300);
        b->Effect = 0;
        *static_cast<show::TNodePoint*>(b->Nodes->Add()) = {60, 40};
        *static_cast<show::TNodePoint*>(b->Nodes->Add()) = {0, 0};
        TSlideRecord* c = add(3, 300, 500);
        c->CollageMember = 1;
        c->Frame = {600, 600, 950, 950};
        TSlideRecord* d = add(4, 250, 150);
        d->Effect = 7;
    }
    ~Show() { show::ClearSlides(doc.Slides); }
    TSlideRecord* add(uint32_t seed, int trans, int pause)
    {
        TSlideRecord* s =
            show::AddNewSlide(doc, testutil::patternImage(64, 48, 24, seed), QStringLiteral("/b/x.jpg"));
        s->TransTime = trans;
        s->PauseTime = pause;
        s->KeepAspect = 0;
        return s;
    }
};

// FNV-1a, 64 bits, as 16 hex digits.
std::string hashOf(const char* data, qsizetype size)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (qsizetype i = 0; i < size; ++i) {
        h ^= uint8_t(data[i]);
        h *= 0x100000001b3ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

uint32_t le32(const QByteArray& b, qsizetype at)
{
    const auto* p = reinterpret_cast<const uint8_t*>(b.constData() + at);
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The "00db" chunks of a RIFF file, in file order, walked chunk by chunk.
void aviFrames(const QByteArray& file, qsizetype from, qsizetype to, std::vector<QByteArray>& out)
{
    while (from + 8 <= to) {
        const QByteArray id = file.mid(from, 4);
        const qsizetype size = le32(file, from + 4);
        if (id == "RIFF" || id == "LIST")
            aviFrames(file, from + 12, std::min(to, from + 8 + size), out);
        else if (id == "00db")
            out.push_back(file.mid(from + 8, size));
        from += 8 + size + (size & 1);
    }
}

void expectHashes(const std::vector<QByteArray>& frames, const std::vector<const char*>& expected)
{
    std::vector<std::string> got;
    for (const QByteArray& f : frames)
        got.push_back(hashOf(f.constData(), f.size()));
    for (size_t i = 0; i < std::min(got.size(), expected.size()); ++i)
        ASSERT_EQ(got[i], expected[i]) << "first differing frame: " << i;
    ASSERT_EQ(got.size(), expected.size());
}

} // namespace

TEST(ExportFrames, TheDrivenAviExportKeepsItsFrames)
{
    QTemporaryDir dir;
    Show s;
    exports::VideoSettings video;
    video.Width = kWidth;
    video.Height = kHeight;
    // A frame every 50 ms: each falls on a tick of the show, which runs first.
    video.FramesPerSecond = 20;
    video.Driven = true;
    const QString file = dir.filePath("v.avi");
    // The progress after every tick and every frame.
    QStringList percents;
    const auto told = [&](int percent) {
        percents << QString::number(percent);
        return true;
    };
    ASSERT_EQ(exports::ExportVideo(s.doc.Slides, s.doc.Settings, video, file, nullptr, told, 11, true), 33);
    EXPECT_EQ(percents.join(' '), "2 5 5 8 8 11 11 14 14 17 17 20 20 23 23 26 26 29 29 32 32 35 35 38 38 41 41 44 44 "
                                  "47 47 50 50 52 52 55 55 58 58 61 61 64 64 67 67 70 70 73 73 76 76 79 79 82 82 85 "
                                  "85 88 88 91 91 94 94 97 97 100 100");
    // Stopped once half the show is done: the frames up to there.
    int calls = 0;
    const auto half = [&](int percent) {
        ++calls;
        return percent < 50;
    };
    EXPECT_EQ(exports::ExportVideo(s.doc.Slides, s.doc.Settings, video, dir.filePath("h.avi"), nullptr, half, 11, true),
              16);
    EXPECT_EQ(calls, 32);
    std::vector<QByteArray> frames;
    const QByteArray bytes = testutil::readFile(file);
    aviFrames(bytes, 0, bytes.size(), frames);
    expectHashes(frames, {
        "b240b4d90ebfd154", "2d4f7a4d2b5379ad", "0f069aafc3b69f5a", "befe5eb4c64617f4",
        "8c067b5022586615", "c7e35306a90addce", "c7e35306a90addce", "c7e35306a90addce",
        "c7e35306a90addce", "ca916fe6fa75e187", "ca916fe6fa75e187", "ca916fe6fa75e187",
        "44c0f822ed1853a1", "44c0f822ed1853a1", "44c0f822ed1853a1", "839651241a32b9d6",
        "839651241a32b9d6", "63a1f46c6dd1bab2", "e170d08639fbcf91", "724ae96d84eb578f",
        "47fc63c74aec0885", "724ae96d84eb578f", "e170d08639fbcf91", "2316f4edb5f20ed4",
        "2316f4edb5f20ed4", "2316f4edb5f20ed4", "ca10fa86de0d6111", "ca10fa86de0d6111",
        "ca10fa86de0d6111", "ca10fa86de0d6111", "ca10fa86de0d6111", "ca10fa86de0d6111",
        "ca10fa86de0d6111",
    });
}

TEST(ExportFrames, TheMp4ExportKeepsItsFrames)
{
    if (!mp4probe::haveFfmpeg())
        GTEST_SKIP() << "ffmpeg is missing";
    QTemporaryDir dir;
    Show s;
    exports::Mp4Settings video;
    video.Width = kWidth;
    video.Height = kHeight;
    video.FramesPerSecond = kFps;
    video.Crf = 0; // lossless: the decoded planes are the ones the export made
    const QString file = dir.filePath("v.mp4");
    const exports::Mp4Result r = exports::ExportMp4(s.doc.Slides, s.doc.Settings, video, file, {}, 11, true);
    ASSERT_EQ(r.Status, exports::Mp4Status::Written) << r.Error.toStdString();
    EXPECT_EQ(r.Frames, 51);
    const QByteArray yuv =
        mp4probe::run("ffmpeg", {"-v", "error", "-i", file, "-f", "rawvideo", "-pix_fmt", "yuv420p", "-"}).out;
    const qsizetype frameBytes = kWidth * kHeight * 3 / 2;
    std::vector<QByteArray> frames;
    for (qsizetype at = 0; at + frameBytes <= yuv.size(); at += frameBytes)
        frames.push_back(yuv.mid(at, frameBytes));
    expectHashes(frames, {
        "45d9200e21e2f325", "374b1873ff055299", "c6f3ebad6ba37ec1", "b3351be7d96f0f22",
        "17d30bb48b76db5e", "b0c8be1cf07a3faf", "7d4facd81aaf1aec", "2699b9240cad319b",
        "5a598aff141d2132", "25119152fe2f1fbb", "25119152fe2f1fbb", "25119152fe2f1fbb",
        "25119152fe2f1fbb", "25119152fe2f1fbb", "25119152fe2f1fbb", "2a967f0b3183a4cb",
        "2a967f0b3183a4cb", "2a967f0b3183a4cb", "2a967f0b3183a4cb", "2a967f0b3183a4cb",
        "95620554632f04df", "95620554632f04df", "95620554632f04df", "95620554632f04df",
        "b06708cf9c960b0e", "b06708cf9c960b0e", "b06708cf9c960b0e", "0d98d4da8ede7b5f",
        "3e3d3753ad8075f3", "cac3d35b117385f7", "685bca52f9e9dd30", "f75977ef56ea4d3f",
        "f75977ef56ea4d3f", "685bca52f9e9dd30", "cac3d35b117385f7", "3e3d3753ad8075f3",
        "6aaede83fdeefd95", "6aaede83fdeefd95", "6aaede83fdeefd95", "6aaede83fdeefd95",
        "f8d68457475ae2a7", "f8d68457475ae2a7", "f8d68457475ae2a7", "f8d68457475ae2a7",
        "f8d68457475ae2a7", "f8d68457475ae2a7", "f8d68457475ae2a7", "f8d68457475ae2a7",
        "f8d68457475ae2a7", "f8d68457475ae2a7", "f8d68457475ae2a7",
    });
}

TEST(ExportFrames, TheSoundPassKeepsItsSpans)
{
    QTemporaryDir dir;
    ASSERT_TRUE(mp4probe::writeBytes(dir.filePath("musik.wav"), mp4probe::wavTone(800, 20, 330, 48000, 2)));
    ASSERT_TRUE(mp4probe::writeBytes(dir.filePath("lang.wav"), mp4probe::wavTone(440, 900)));
    ASSERT_TRUE(mp4probe::writeBytes(dir.filePath("kurz.wav"), mp4probe::wavTone(1000, 120, 0, 22050, 2)));
    ASSERT_TRUE(mp4probe::writeBytes(dir.filePath("nie.wav"), mp4probe::wavTone(300, 200)));
    Show s;
    s.doc.Settings.MusicFile = dir.filePath("musik.wav");
    s.doc.Settings.EndMode = show::emRepeat; // one pass all the same
    auto slide = [&](int i) { return show::ElementAt<TSlideRecord>(s.doc.Slides, uint32_t(i)); };
    show::SetString(slide(0)->SoundFile, dir.filePath("lang.wav"));
    slide(0)->SoundMode = 0;
    show::SetString(slide(1)->SoundFile, dir.filePath("kurz.wav"));
    slide(1)->SoundMode = 1;
    show::SetString(slide(2)->SoundFile, dir.filePath("nie.wav")); // a collage member: never played
    show::SetString(slide(3)->SoundFile, dir.filePath("lang.wav"));
    slide(3)->SoundMode = 1;

    exports::SoundLibrary sounds;
    const exports::ShowSoundPass pass = exports::PlayShowSound(s.doc.Slides, s.doc.Settings, &sounds);
    QStringList got;
    got << QStringLiteral("length %1").arg(pass.LengthMs);
    for (const exports::SoundSpan& span : pass.Spans) {
        QString name;
        for (const char* file : {"musik.wav", "lang.wav", "kurz.wav", "nie.wav"})
            if (span.Sound == sounds.get(dir.filePath(QLatin1String(file))))
                name = QLatin1String(file);
        got << QStringLiteral("%1 %2 %3").arg(name).arg(span.StartFrame).arg(span.EndFrame);
    }
    EXPECT_EQ(got, QStringList({"length 1700",
                 "musik.wav 0 15840",
                 "lang.wav 0 24000",
                 "musik.wav 16800 19200",
                 "musik.wav 19200 35040",
                 "kurz.wav 24000 29760",
                 "musik.wav 36000 38400",
                 "musik.wav 38400 54240",
                 "musik.wav 55200 57600",
                 "musik.wav 57600 73440",
                 "lang.wav 62400 81600",
                 "musik.wav 74400 76800",
                 "musik.wav 76800 81600",
                 "lang.wav 81600 81600"}));
}
