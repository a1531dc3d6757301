// The driven show against the playback driven by hand with the rules the
// exports follow: the same frames at the same show times, whether every
// tick paints or the frames are painted at their own times, and the same
// sounds at the same times for a pass that only listens.

#include "platform/clock.h"
#include "raster/rasterio.h"
#include "show/drivenshow.h"
#include "show/playback.h"
#include "show/showfile.h"
#include "tests/testutil.h"

#include <gtest/gtest.h>

using namespace show;

namespace {

// A fade, a random transition with a picture on a path and a collage
// member that outlasts its head, and a last slide with a sound; the
// sounds of the heads stop with their slides.
struct SmallShow {
    ShowDocument doc;
    SmallShow()
    {
        TSlideRecord* a = add(1, 300, 200);
        a->Effect = 1;
        SetString(a->SoundFile, QStringLiteral("/s/lang.wav"));
        a->SoundMode = 0;
        TSlideRecord* b = add(2, 400, 300);
        b->Effect = 0;
        *static_cast<TNodePoint*>(b->Nodes->Add()) = {60, 40};
        *static_cast<TNodePoint*>(b->Nodes->Add()) = {0, 0};
        TSlideRecord* c = add(3, 300, 500);
        c->CollageMember = 1;
        c->Frame = {600, 600, 950, 950};
        SetString(c->SoundFile, QStringLiteral("/s/nie.wav"));
        TSlideRecord* d = add(4, 250, 150);
        d->Effect = 7;
        SetString(d->SoundFile, QStringLiteral("/s/kurz.wav"));
        d->SoundMode = 0;
        doc.Settings.MusicFile = QStringLiteral("/s/musik.mid");
    }
    ~SmallShow() { ClearSlides(doc.Slides); }
    TSlideRecord* add(uint32_t seed, int trans, int pause)
    {
        TSlideRecord* s = AddNewSlide(doc, testutil::patternImage(64, 48, 24, seed), QStringLiteral("/b/x.jpg"));
        s->TransTime = trans;
        s->PauseTime = pause;
        s->KeepAspect = 0;
        return s;
    }
};

// A frame as the caller sees it: its time, a digest of its pixels and its
// serial.
struct Seen {
    double ms;
    QByteArray pixels;
    uint64_t serial;
    bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& s, std::ostream* os)
{
    *os << s.ms << " ms, serial " << s.serial << ", pixels " << qHash(s.pixels);
}

Seen seen(double ms, const raster::TDibRecord& frame, uint64_t serial)
{
    return {ms, QByteArray(reinterpret_cast<const char*>(frame.Bits), qsizetype(raster::DibSizeImage(frame))),
            serial};
}

constexpr QSize kSize(96, 64);

// The exports' loops written out by hand over a ShowPlayback: ticks at
// every 50 ms, a tick first when a frame falls on it. everyTick: every tick
// runs and the frame is what it left (frame k at k * interval); otherwise
// only ticks that end a slide run and every frame paints at its time
// (frame n at n * 1000 / fps), unless a tick painted that time.
std::vector<Seen> byHand(SmallShow& s, bool everyTick, int fps)
{
    SilentShowHost host(kSize);
    ShowPlayback playback(s.doc.Slides, s.doc.Settings, host);
    playback.ExportMode = true;
    playback.ExportWidth = kSize.width();
    playback.ExportHeight = kSize.height();
    raster::newdib(&playback.ExportFrame, kSize.width(), kSize.height(), 24, nullptr, 0);
    std::memset(playback.ExportFrame.Bits, 0, raster::DibSizeImage(playback.ExportFrame));
    platform::ManualClock clock(1000);
    EXPECT_TRUE(playback.StartShow(5));
    std::vector<Seen> out;
    int64_t nextTick = 50, paintedAt = -1;
    for (int64_t n = everyTick ? 1 : 0; !host.closed; ++n) {
        const int64_t frameMs = everyTick ? n * (1000 / fps) : n * 1000 / fps;
        while (!host.closed && nextTick <= frameMs) {
            clock.set(1000 + uint32_t(nextTick));
            if (everyTick ||
                clock.now() - playback.SlideStart >= uint32_t(playback.GroupDuration(playback.CurrentIndex))) {
                playback.Timer1Timer();
                paintedAt = nextTick;
            }
            nextTick += 50;
        }
        if (host.closed)
            break;
        clock.set(1000 + uint32_t(frameMs));
        if (!everyTick && paintedAt != frameMs)
            playback.PaintCycle();
        paintedAt = frameMs;
        out.push_back(seen(double(frameMs), playback.ExportFrame, playback.ExportSerial));
    }
    playback.EndShow();
    return out;
}

std::vector<Seen> driven(SmallShow& s, DrivenShow::Stepping steps, int fps)
{
    platform::ManualClock outer(1000);
    DrivenShow show(s.doc.Slides, s.doc.Settings, {steps, kSize, false});
    EXPECT_TRUE(show.Start(5));
    const bool everyTick = steps == DrivenShow::Stepping::EveryTick;
    std::vector<Seen> out;
    for (int64_t n = everyTick ? 1 : 0;; ++n) {
        const DrivenShow::Frame f = show.FrameAt(everyTick ? double(n * (1000 / fps)) : double(n * 1000 / fps));
        if (!f.Image) {
            EXPECT_TRUE(f.Ended);
            break;
        }
        out.push_back(seen(f.Ms, *f.Image, f.Serial));
    }
    return out;
}

// Records what the show asks of its sound, with the show time: music that
// plays for 330 ms after each start, slide sounds of 600 ms.
class SoundLogHost : public ShowHost {
public:
    explicit SoundLogHost(uint32_t at) : start(at) {}
    QStringList log;
    bool closed = false;

    void closeShow() override
    {
        closed = true;
        note("close");
    }
    QSize surfaceSize() const override { return {}; }
    void present(const platform::GdiBitmap&) override {}
    int sendMci(const QString& command, char* buffer, int length) override
    {
        note(command);
        if (command == QLatin1String("play musik from 0"))
            m_musicFrom = now();
        if (buffer && length > 0) {
            const char* mode = now() - m_musicFrom < 330 ? "playing" : "stopped";
            std::strncpy(buffer, mode, size_t(length - 1));
            buffer[length - 1] = '\0';
        }
        return 0;
    }
    bool soundPlaying() override { return now() - m_soundFrom < 600; }
    void stopSound() override
    {
        note("stop");
        m_soundFrom = -1000;
    }
    void playSound(const QString& file) override
    {
        note("play " + file);
        m_soundFrom = now();
    }
    void setCursorHidden(bool) override {}
    // The clock's value at show time 0.
    uint32_t start;

private:
    int64_t now() const { return int64_t(platform::GetTickCount() - start); }
    void note(const QString& what) { log << QStringLiteral("%1 %2").arg(now()).arg(what); }
    int64_t m_musicFrom = -1000, m_soundFrom = -1000;
};

} // namespace

TEST(DrivenShow, GivesTheFramesOfTheHandDrivenPlayback)
{
    struct Case {
        const char* label;
        DrivenShow::Stepping steps;
        int fps;
        size_t frames; // 500 + 800 + 400 ms: frames before the closing tick
    };
    const Case cases[] = {
        {"painted, 30 fps", DrivenShow::Stepping::PaintedFrames, 30, 51},
        {"painted, 24 fps", DrivenShow::Stepping::PaintedFrames, 24, 41},
        {"every tick, 30 fps", DrivenShow::Stepping::EveryTick, 30, 51},
        {"every tick, 20 fps", DrivenShow::Stepping::EveryTick, 20, 33}, // every frame on a tick
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SmallShow s;
        s.doc.Settings.MusicFile.clear();
        const std::vector<Seen> expected = byHand(s, c.steps == DrivenShow::Stepping::EveryTick, c.fps);
        ASSERT_EQ(expected.size(), c.frames);
        // The show moves: not every frame is the same.
        EXPECT_NE(expected.front().pixels, expected.back().pixels);
        const std::vector<Seen> got = driven(s, c.steps, c.fps);
        ASSERT_EQ(got.size(), expected.size());
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(got[i], expected[i]) << "frame " << i;
    }
}

TEST(DrivenShow, AListeningPassHearsWhatTheHandDrivenShowHears)
{
    SmallShow s;
    s.doc.Settings.EndMode = emQuit;
    QStringList expected;
    int64_t lastTick = 0;
    {
        platform::ManualClock clock(7000);
        SoundLogHost host(clock.now());
        ShowPlayback playback(s.doc.Slides, s.doc.Settings, host);
        ASSERT_TRUE(playback.StartShow());
        while (!host.closed) {
            lastTick += 50;
            clock.set(7000 + uint32_t(lastTick));
            playback.Timer1Timer();
        }
        playback.EndShow();
        expected = host.log;
    }
    // The music was restarted, the sounds of the heads played and the
    // first one stopped as its slide ended.
    EXPECT_TRUE(expected.contains("400 play musik from 0"));
    EXPECT_TRUE(expected.contains("500 stop"));
    EXPECT_TRUE(expected.contains("1300 play /s/kurz.wav"));
    EXPECT_FALSE(expected.join(' ').contains("nie.wav"));

    SoundLogHost host(0);
    DrivenShow show(s.doc.Slides, s.doc.Settings, {}, &host);
    host.start = show.StartTick();
    ASSERT_TRUE(show.Start());
    EXPECT_EQ(show.RunToEnd(), lastTick);
    EXPECT_TRUE(show.Ended());
    show.End();
    EXPECT_EQ(host.log, expected);
}

TEST(DrivenShow, StoppingBetweenTicksTakesNoFrame)
{
    SmallShow s;
    DrivenShow show(s.doc.Slides, s.doc.Settings, {DrivenShow::Stepping::EveryTick, kSize, false});
    ASSERT_TRUE(show.Start(5));
    std::vector<int64_t> told;
    const DrivenShow::Frame f = show.FrameAt(180, [&](int64_t next) {
        told.push_back(next);
        return next < 150;
    });
    EXPECT_EQ(told, std::vector<int64_t>({100, 150}));
    EXPECT_EQ(f.Image, nullptr);
    EXPECT_FALSE(f.Ended);
    // The tick at 150 comes with the next frame.
    EXPECT_NE(show.FrameAt(150).Image, nullptr);
    EXPECT_EQ(show.NextTickMs(), 200);
}

TEST(DrivenShow, SmoothFramesArePaintedAtTheClocksWholeMillisecondsBeforeThem)
{
    // Notes the show time of every paint.
    class PaintClock : public SilentShowHost {
    public:
        using SilentShowHost::SilentShowHost;
        uint32_t start = 0;
        std::vector<uint32_t> paints;
        void present(const platform::GdiBitmap&) override { paints.push_back(platform::GetTickCount() - start); }
    };
    SmallShow s;
    for (bool smooth : {false, true}) {
        SCOPED_TRACE(smooth);
        PaintClock host(kSize);
        DrivenShow show(s.doc.Slides, s.doc.Settings, {DrivenShow::Stepping::PaintedFrames, kSize, smooth}, &host);
        host.start = show.StartTick();
        ASSERT_TRUE(show.Start(5));
        EXPECT_EQ(show.playback().Smooth, smooth);
        host.paints.clear();
        // Frames 1 and 2 at 30 frames per second, and one on the tick at
        // 100 ms.
        for (double at : {1000.0 / 30, 2000.0 / 30, 100.0}) {
            const DrivenShow::Frame f = show.FrameAt(at);
            EXPECT_EQ(f.Ms, at);
            ASSERT_NE(f.Image, nullptr);
        }
        // The ticks at 50 and 100 ms change no slide and do not run; each
        // frame paints with the clock at its whole milliseconds.
        EXPECT_EQ(host.paints, std::vector<uint32_t>({33, 66, 100}));
    }
}
