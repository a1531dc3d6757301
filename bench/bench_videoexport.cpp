// bench_videoexport SHOW.sli OUT.avi WIDTH HEIGHT FPS
//
// Records the show in real time through the show window, as the editor's
// "Video-Export..." does by default, and prints the frames written against
// the frames the show's length gives at that rate:
//
//   real-time export 640x480 at 25 fps: 1412 of 1499 frames (94.2 %) in 60.1 s

#include "show/showfile.h"
#include "show/showform.h"
#include "export/videoexport.h"

#include <QApplication>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: bench_videoexport SHOW.sli OUT.avi WIDTH HEIGHT FPS\n");
        return 2;
    }
    show::ShowDocument doc;
    if (!show::OpenFile(doc, args[0]))
        return 1;
    exports::VideoSettings video;
    video.Width = args[2].toInt();
    video.Height = args[3].toInt();
    video.FramesPerSecond = args[4].toInt();
    doc.Settings.FullScreen = false;

    // The frames a run without losses has: one every frame interval before
    // the show's end, each group ending at the first tick after its time.
    int64_t length = 0;
    for (int32_t i = 0; i < int32_t(doc.Slides.Count()); i = show::CollageGroup(doc.Slides, i).End) {
        int64_t longest = 0;
        const show::SlideGroup g = show::CollageGroup(doc.Slides, i);
        for (int32_t k = g.First; k < g.End; ++k)
            longest = std::max<int64_t>(longest, int64_t(doc.slide(uint32_t(k))->TransTime) + doc.slide(uint32_t(k))->PauseTime);
        length += (longest + 49) / 50 * 50;
    }
    const int64_t interval = exports::FrameInterval(video.FramesPerSecond);
    const int64_t expected = (length - 1) / interval;

    show::TShowForm window;
    const auto t0 = std::chrono::steady_clock::now();
    const int32_t frames = exports::ExportVideo(doc.Slides, doc.Settings, video, args[1], &window);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("real-time export %dx%d at %d fps: %d of %lld frames (%.1f %%) in %.1f s\n", video.Width, video.Height,
                video.FramesPerSecond, frames, static_cast<long long>(expected), 100.0 * frames / double(expected),
                seconds);
    show::ClearSlides(doc.Slides);
    return frames > 0 ? 0 : 1;
}
