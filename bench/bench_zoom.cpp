// bench_zoom PHOTO.jpg WIDTH HEIGHT
//
// A slide of the photo (KeepAspect, full frame) zooming from the whole
// picture to its centre 60 % over a pause of 5 s, composed as smooth
// playback composes it (exact times, 60 frames a second, the pictures kept
// between frames) onto a WIDTH x HEIGHT surface. Prints the time the first
// frame took (it has the photo decoded to the copy the zoom draws from),
// the mean and the largest time of every later frame in milliseconds, the
// box the picture takes and the process's peak memory; then the mean
// processor time of a later frame over all threads (less at the mercy of
// other programs on the machine than the clock on the wall):
//
//   zoom 1920x1080 box 1620x1080 first 180.2 mean 3.1 max 4.0 peak 120 MB cpu 5.2
//
// With BENCH_ZOOM_TIMES set, every frame's number, time and processor time
// go to stderr.
// scripts/bench-zoom runs ffmpeg's zoompan beside it.

#include "show/compose.h"
#include "show/picturestore.h"

#include <QFile>
#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

long peakKilobytes()
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char line[256];
    long kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmHWM:", 6) == 0)
            kb = std::atol(line + 6);
    std::fclose(f);
    return kb;
}

// The processor time of the whole process so far, in milliseconds.
double cpuMilliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: bench_zoom PHOTO.jpg WIDTH HEIGHT\n");
        return 2;
    }
    const int width = args[1].toInt(), height = args[2].toInt();
    QFile file(args[0]);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray bytes = file.readAll();
    show::StoredPicture* picture = show::StoreEncoded(
        show::kShowPictureJpeg, std::span(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())));
    if (!picture)
        return 1;
    show::PictureStore::instance().setBudget(uint64_t(1) << 30);
    int rc = 0;
    {
        show::ShowDocument show;
        show::TSlideRecord* slide = show::AddBlankSlide(show);
        show::SetSlidePicture(*slide, picture);
        slide->Frame = {0, 0, 1000, 1000};
        slide->PictureVisible = 1;
        slide->KeepAspect = 1;
        slide->TransTime = 0;
        slide->PauseTime = 5000;
        slide->ZoomOn = 1;
        slide->ZoomEasing = show::zeLinear;
        slide->ZoomStart = {0, 0, 1000, 1000};
        slide->ZoomEnd = {200, 200, 800, 800};

        show::ScaledPictures scaled;
        show::ComposeOptions options;
        options.Scaled = &scaled;
        options.SubPixel = true;
        platform::GdiBitmap work;
        const int frames = 5 * 60;
        double first = 0, total = 0, worst = 0, cpu = 0;
        for (int i = 0; i <= frames; ++i) {
            const double at = i * 1000.0 / 60.0;
            options.SubMs = at - int(at);
            const double c0 = cpuMilliseconds();
            const auto t0 = std::chrono::steady_clock::now();
            show::ComposeSlide(show.Slides, 0, width, height, int(at), 1, work, width, options);
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            if (i == 0) {
                first = ms;
                continue;
            }
            total += ms;
            worst = std::max(worst, ms);
            const double frameCpu = cpuMilliseconds() - c0;
            cpu += frameCpu;
            if (qEnvironmentVariableIsSet("BENCH_ZOOM_TIMES"))
                std::fprintf(stderr, "frame %d %.2f ms cpu %.2f\n", i, ms, frameCpu);
        }
        int32_t pw = 0, ph = 0;
        show::PictureSize(show::FrameBox(slide->Frame, width, height), true, show::SlidePictureSize(*slide).Width,
                          show::SlidePictureSize(*slide).Height, pw, ph);
        if (work.isEmpty())
            rc = 1;
        if (qEnvironmentVariableIsSet("BENCH_ZOOM_FRAME"))
            work.image().save(qEnvironmentVariable("BENCH_ZOOM_FRAME"));
        std::printf("zoom %dx%d box %dx%d first %.1f mean %.2f max %.2f peak %ld MB cpu %.2f\n", width, height, pw, ph,
                    first, total / frames, worst, peakKilobytes() / 1024, cpu / frames);
    }
    show::PictureStore::instance().cancelPrefetches();
    return rc;
}
