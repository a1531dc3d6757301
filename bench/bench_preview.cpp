// bench_preview WIDTH RUNS [PHOTO.jpg]
//
// One tick of the editor's slide preview: a collage of three 12-megapixel
// photos (4000 x 3000, made here, or the given photo three times), each
// with a path and an outlined comment, composed with frames and handles
// onto a preview WIDTH pixels wide on a 1920 x 1080 desktop. RUNS ticks
// with the picture standing still, then RUNS ticks during a transition
// ("Alphableding" and "Spirale"), each line with the mean and the largest
// time of one tick in milliseconds (and the time the start of each effect
// preview takes, which is where the spiral's table is made):
//
//   preview still 640x360 mean 2.10 max 2.60
//
// No peer program previews slides; the target is an absolute one.

#include "editor/previewpane.h"
#include "platform/clock.h"
#include "raster/rasterio.h"
#include "show/slide.h"

#include <QApplication>
#include <QScrollArea>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

// A 24-bit picture with smooth colour ramps, so no two rows are alike.
raster::TDibRecord makePhoto(int width, int height, int seed)
{
    raster::TDibRecord dib{};
    raster::newdib(&dib, width, height, 24, nullptr, 0);
    if (!dib.Bits)
        return dib;
    for (int t = 0; t < height; ++t) {
        uint8_t* row = raster::DibRow(dib, t);
        for (int x = 0; x < width; ++x) {
            row[3 * x] = uint8_t(x / 16 + seed * 40);
            row[3 * x + 1] = uint8_t(t / 12 + seed * 70);
            row[3 * x + 2] = uint8_t((x + t) / 28);
        }
    }
    return dib;
}

struct Result {
    double mean, worst;
};

template <typename Tick>
Result measure(int runs, Tick tick)
{
    tick(0); // warm up: fonts, glyphs, the transition's pictures
    double total = 0, worst = 0;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        tick(i);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        total += ms;
        worst = std::max(worst, ms);
    }
    return {total / runs, worst};
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2 || args.size() > 3) {
        std::fprintf(stderr, "usage: bench_preview WIDTH RUNS [PHOTO.jpg]\n");
        return 2;
    }
    const int width = std::max(20, args[0].toInt()), runs = std::max(1, args[1].toInt());

    show::ShowDocument show;
    const show::TFrameRect frames[3] = {{0, 0, 600, 600}, {400, 0, 1000, 600}, {200, 400, 800, 1000}};
    for (int i = 0; i < 3; ++i) {
        raster::TDibRecord photo{};
        if (args.size() == 3)
            raster::OpenDib(&photo, args[2], raster::FormatAuto, nullptr);
        else
            photo = makePhoto(4000, 3000, i);
        if (!photo.Bits)
            return 1;
        show::TSlideRecord* slide = show::AddNewSlide(show, photo, QStringLiteral("foto%1.jpg").arg(i));
        slide->CollageMember = i > 0 ? 1 : 0;
        slide->Frame = frames[i];
        slide->TransTime = 5000;
        show::SetString(slide->Comment, QStringLiteral("Sonnenuntergang am Hafen\r\nSommer 2026"));
        *static_cast<show::TNodePoint*>(slide->Nodes->Add()) = {100, 50};
        *static_cast<show::TNodePoint*>(slide->Nodes->Add()) = {-80, 120};
    }

    platform::ManualClock clock(1000000);
    editor::SlidePreviewPane pane(show, [] { return 0; }, [] { return true; }, nullptr);
    pane.setDesktopSize({1920, 1080});
    pane.findChild<QScrollArea*>(QStringLiteral("ScrollBox1"))->setFixedSize(width + 10, width + 10);
    pane.resize(width + 40, width + 80);
    pane.show();
    app.processEvents();

    auto report = [&](const char* what, Result r) {
        pane.Repaint();
        std::printf("preview %s %dx%d mean %.2f max %.2f\n", what, pane.shownFrame().width(),
                    pane.shownFrame().height(), r.mean, r.worst);
    };

    // Standing still: the effect preview ran long ago.
    report("still", measure(runs, [&](int) { pane.Timer1Timer(); }));

    for (int effect : {1, 35}) {
        show.slide(0)->Effect = effect;
        clock.set(1000000);
        const auto t0 = std::chrono::steady_clock::now();
        pane.StartPreView();
        const double start = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        std::printf("preview start of effect %d %.2f ms\n", effect, start);
        // Ticks 50 ms apart, all inside the 5000 ms transition.
        const Result r = measure(runs, [&](int i) {
            clock.set(1000000 + 50 + uint32_t(i % 90) * 50);
            pane.Timer1Timer();
        });
        report(effect == 1 ? "transition(alpha)" : "transition(spiral)", r);
    }
    return 0;
}
