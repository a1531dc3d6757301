// bench_mp4 SHOW.sli OUT.mp4 WIDTH HEIGHT FPS [CRF [moving]]
//
// Exports the show as an MP4 (H.264/AAC) and prints the frames written and
// the time taken against the show's length. With "moving" every slide gets
// a movement path first, so that no frame of a pause repeats the one
// before:
//
//   mp4 export 1920x1080 at 30 fps: 1800 frames (60.0 s of show) in 41.2 s (processor 75.3 s), 0.69 x real time

#include "export/mp4export.h"
#include "show/showfile.h"

#include <QGuiApplication>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 5 || args.size() > 7 || (args.size() == 7 && args[6] != QLatin1String("moving"))) {
        std::fprintf(stderr, "usage: bench_mp4 SHOW.sli OUT.mp4 WIDTH HEIGHT FPS [CRF [moving]]\n");
        return 2;
    }
    show::ShowDocument doc;
    if (!show::OpenFile(doc, args[0]))
        return 1;
    exports::Mp4Settings video;
    video.Width = args[2].toInt();
    video.Height = args[3].toInt();
    video.FramesPerSecond = args[4].toInt();
    if (args.size() >= 6)
        video.Crf = args[5].toInt();
    if (args.size() == 7) {
        // The picture drifts right and down and back during its pause.
        for (uint32_t i = 0; i < doc.Slides.Count(); ++i) {
            show::TSlideRecord* slide = show::ElementAt<show::TSlideRecord>(doc.Slides, i);
            *static_cast<show::TNodePoint*>(slide->Nodes->Add()) = {60, 40};
            *static_cast<show::TNodePoint*>(slide->Nodes->Add()) = {0, 0};
        }
    }
    // The processor time of every thread of the process, the encoder's
    // included.
    auto processor = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    };
    const double p0 = processor();
    const auto t0 = std::chrono::steady_clock::now();
    const exports::Mp4Result result = exports::ExportMp4(doc.Slides, doc.Settings, video, args[1]);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double processorSeconds = processor() - p0;
    show::ClearSlides(doc.Slides);
    if (result.Status != exports::Mp4Status::Written) {
        std::fprintf(stderr, "%s\n", result.Error.toUtf8().constData());
        return 1;
    }
    const double showSeconds = double(result.Frames) / video.FramesPerSecond;
    std::printf("mp4 export %dx%d at %d fps: %lld frames (%.1f s of show) in %.1f s (processor %.1f s), %.2f x real "
                "time\n",
                video.Width, video.Height, video.FramesPerSecond, static_cast<long long>(result.Frames),
                showSeconds, seconds, processorSeconds, seconds / showSeconds);
    return 0;
}
