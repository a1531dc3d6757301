// Which transition a slide's Effect gives, as each part that runs one reads
// it: the show (from the clock, and with a seed as an export asks for), the
// editor's slide preview and the video export. They agree on every value: an
// entry 1..36 is that effect; "Zufällig" and any number the effect list has
// no entry for is a random one of the 36, so the slide always comes in with
// a transition and never cuts in.

#include "editor/previewpane.h"
#include "export/videoexport.h"
#include "platform/clock.h"
#include "show/playback.h"
#include "show/slide.h"
#include "tests/testutil.h"

#include <QFile>
#include <QScrollArea>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

constexpr int W = 160, H = 120;

int nonBlack(const uint8_t* bgr, size_t bytes)
{
    int n = 0;
    for (size_t i = 0; i + 2 < bytes; i += 3)
        n += (bgr[i] | bgr[i + 1] | bgr[i + 2]) != 0;
    return n;
}

int nonBlack(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) != 0;
    return n;
}

// What a reader made of the slide: the transition it ran and how much of
// the slide was in, 500 ms into its 1000 ms transition from black.
struct Reading {
    int32_t effectInUse = -1;
    int shownPixels = 0;
};

class FrameHost : public show::SilentShowHost {
public:
    FrameHost() : SilentShowHost(QSize(W, H)) {}
    QImage last;
    void present(const platform::GdiBitmap& frame) override { last = frame.image().copy(); }
};

Reading showReading(show::ShowDocument& doc, std::optional<uint32_t> seed)
{
    platform::ManualClock clock(1000);
    FrameHost host;
    show::ShowPlayback playback(doc.Slides, doc.Settings, host);
    EXPECT_TRUE(playback.StartShow(seed));
    if (seed)
        EXPECT_EQ(playback.ShowSeed, *seed);
    else
        EXPECT_LT(playback.ShowSeed, 1000000u);
    clock.advance(500);
    playback.Timer1Timer();
    playback.EndShow();
    return {doc.slide(0)->EffectInUse, nonBlack(host.last)};
}

Reading previewReading(show::ShowDocument& doc)
{
    platform::ManualClock clock(100000);
    editor::SlidePreviewPane pane(doc, [] { return 0; }, [] { return true; }, nullptr);
    pane.setDesktopSize({1024, 768});
    pane.findChild<QScrollArea*>(QStringLiteral("ScrollBox1"))->setFixedSize(W + 10, H + 10);
    pane.resize(W + 100, H + 100);
    pane.show();
    pane.StartPreView();
    clock.advance(500);
    pane.Timer1Timer();
    return {doc.slide(0)->EffectInUse, nonBlack(pane.shownFrame())};
}

// The driven AVI export at 10 frames per second: its fifth frame is the
// one at 500 ms.
Reading exportReading(show::ShowDocument& doc, uint32_t seed, const QString& path)
{
    exports::VideoSettings video;
    video.Width = W;
    video.Height = H;
    video.FramesPerSecond = 10;
    video.Driven = true;
    // The transition the first slide runs, as the export's first progress
    // report finds it (after the last slide the show goes back to the
    // first and chooses again).
    int32_t effect = -1;
    const auto progress = [&](int) {
        if (effect < 0)
            effect = doc.slide(0)->EffectInUse;
        return true;
    };
    if (exports::ExportVideo(doc.Slides, doc.Settings, video, path, nullptr, progress, seed, true) < 5)
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray avi = file.readAll();
    // The frames are the file's "00db" chunks of W x H x 3 bytes.
    const char tag[8] = {'0', '0', 'd', 'b', char((W * H * 3) & 0xFF), char((W * H * 3) >> 8), 0, 0};
    qsizetype at = -1;
    for (int frame = 0; frame < 5; ++frame)
        if ((at = avi.indexOf(QByteArray(tag, 8), at + 1)) < 0)
            return {};
    const auto* pixels = reinterpret_cast<const uint8_t*>(avi.constData() + at + 8);
    return {effect, nonBlack(pixels, size_t(W) * H * 3)};
}

} // namespace

TEST(EffectChoice, ShowPreviewAndExportAgreeOnEveryEffectValue)
{
    QTemporaryDir dir;
    show::ShowDocument doc;
    show::TSlideRecord* slide =
        show::AddNewSlide(doc, testutil::solidImage(16, 12, 0x0000C8), QStringLiteral("bild.jpg"));
    slide->TransTime = 1000;
    slide->PauseTime = 1000;

    std::vector<int32_t> values;
    for (int32_t k = 0; k <= 36; ++k)
        values.push_back(k);
    for (int32_t k : {37, 38, 1000, INT32_MAX, -1, INT32_MIN})
        values.push_back(k);

    constexpr uint32_t Seed = 5;
    for (int32_t value : values) {
        SCOPED_TRACE("Effect " + std::to_string(value));
        slide->Effect = value;
        const Reading seeded = showReading(doc, Seed);
        const Reading clocked = showReading(doc, std::nullopt);
        const Reading preview = previewReading(doc);
        const Reading exported = exportReading(doc, Seed, dir.filePath(QStringLiteral("film.avi")));

        for (const Reading& r : {seeded, clocked, preview, exported}) {
            if (value >= 1 && value <= 36) {
                EXPECT_EQ(r.effectInUse, value);
            } else {
                EXPECT_GE(r.effectInUse, 1);
                EXPECT_LE(r.effectInUse, 36);
            }
            // Halfway through, part of the slide is in: no cut after the
            // transition time.
            EXPECT_GT(r.shownPixels, 0);
        }
        // The same seed, the same choice: the export is the show played.
        EXPECT_EQ(exported.effectInUse, seeded.effectInUse);
        EXPECT_EQ(exported.shownPixels, seeded.shownPixels);
    }
}
