// lumivox-tool export-avi and export-video: a show recorded as an AVI or an
// MP4 video with the clock driven, so that every frame is there however
// long the computing takes.

#include "tools/commands.h"

#include "show/showfile.h"
#include "export/mp4export.h"
#include "export/videoexport.h"

#include <cstdio>

namespace tool {

// Takes the show file in args[0] and the AVI path in args[1], and reads options from index 2 on.
// It returns 0 after printing the frame count on stdout, or 1 through usage or fail.
int exportAvi(const QStringList& args)
{
    if (args.size() < 2)
        return usage();
    exports::VideoSettings video;
    video.Driven = true;
    uint32_t seed = 0;
    bool useSeed = false;
    // Any unknown option, or an option that lacks its value, ends the command with the usage text.
    // The options can come in any order after the two paths.
    for (int i = 2; i < args.size(); ++i) {
        const QString& a = args[i];
        bool ok = true;
        if (a == QLatin1String("--size") && i + 1 < args.size()) {
            // "640x480" splits into "640" and "480". "640" gives one part and "640x" gives an
            // empty second part, so okW or okH stays false and the size is rejected.
            const QStringList parts = args[++i].split(QChar('x'));
            bool okW = false, okH = false;
            if (parts.size() == 2) {
                video.Width = parts[0].toInt(&okW);
                video.Height = parts[1].toInt(&okH);
            }
            // Width and height must each lie in 1..8192, bounds included.
            ok = okW && okH && video.Width > 0 && video.Height > 0 && video.Width <= 8192 && video.Height <= 8192;
        } else if (a == QLatin1String("--fps")) {
            // Frames per second must lie in 1..1000. intOption has already moved i onto the value.
            ok = intOption(args, i, video.FramesPerSecond) && video.FramesPerSecond >= 1 &&
                 video.FramesPerSecond <= 1000;
        } else if (a == QLatin1String("--wav") && i + 1 < args.size()) {
            video.WavFile = fromCommandLine(args[++i]);
        } else if (a == QLatin1String("--seed")) {
            int value = 0;
            ok = intOption(args, i, value);
            // A negative seed wraps into the unsigned range, so -1 becomes 4294967295. useSeed
            // keeps "--seed 0" apart from giving no seed at all.
            seed = uint32_t(value);
            useSeed = true;
        } else {
            ok = false;
        }
        if (!ok)
            return usage();
    }
    // The show is opened only after every option has been checked, so a bad option fails without
    // reading the file.
    show::ShowDocument document;
    if (!show::OpenFile(document, fromCommandLine(args[0])))
        return 1;
    const int32_t frames =
        exports::ExportVideo(document.Slides, document.Settings, video, fromCommandLine(args[1]), nullptr, {}, seed,
                          useSeed);
    // The slides are cleared before the result is checked, so this happens on both the failing and
    // the succeeding path.
    show::ClearSlides(document.Slides);
    // A negative frame count means the show has no picture that gets shown, and no video is
    // written.
    if (frames < 0)
        return fail(QStringLiteral("Die Show hat kein Bild, das gezeigt wird: kein Video geschrieben."));
    std::printf("%d\n", frames);
    return 0;
}

namespace {

// "WxH" into width and height; false when it is no size.
bool sizeOption(const QString& text, int32_t& width, int32_t& height)
{
    const QStringList parts = text.split(QChar('x'));
    bool okW = false, okH = false;
    if (parts.size() == 2) {
        width = parts[0].toInt(&okW);
        height = parts[1].toInt(&okH);
    }
    // Only checks that both parts are integers. Sizes such as 0x0 or -5x10 pass here, and the
    // settings check after the loop judges their range.
    return okW && okH;
}

} // namespace

// lumivox-tool export-video SHOW.sli OUT.mp4 [--size WxH] [--fps N] [--crf Q] [--audio FILE] [--seed S] [--smooth]
int exportVideo(const QStringList& args)
{
    if (args.size() < 2)
        return usage();
    // The defaults of Mp4Settings stand until an option overwrites its own field.
    exports::Mp4Settings video;
    uint32_t seed = 0;
    bool useSeed = false;
    for (int i = 2; i < args.size(); ++i) {
        const QString& a = args[i];
        bool ok = true;
        if (a == QLatin1String("--size") && i + 1 < args.size()) {
            // The ++i consumes the size text, so the loop goes on after it.
            ok = sizeOption(args[++i], video.Width, video.Height);
        } else if (a == QLatin1String("--fps")) {
            ok = intOption(args, i, video.FramesPerSecond);
        } else if (a == QLatin1String("--crf")) {
            ok = intOption(args, i, video.Crf);
        } else if (a == QLatin1String("--audio") && i + 1 < args.size()) {
            video.AudioFile = fromCommandLine(args[++i]);
        } else if (a == QLatin1String("--seed")) {
            int value = 0;
            ok = intOption(args, i, value);
            seed = uint32_t(value);
            useSeed = true;
        } else if (a == QLatin1String("--smooth")) {
            video.Smooth = true;
        } else {
            ok = false;
        }
        if (!ok)
            return usage();
    }
    // CheckMp4Settings leaves its reason in why, which fail prints to stderr.
    QString why;
    if (!exports::CheckMp4Settings(video, &why))
        return fail(why);
    show::ShowDocument document;
    if (!show::OpenFile(document, fromCommandLine(args[0])))
        return 1;
    const exports::Mp4Result result =
        exports::ExportMp4(document.Slides, document.Settings, video, fromCommandLine(args[1]), {}, seed, useSeed);
    show::ClearSlides(document.Slides);
    // NothingToShow and Failed are told apart, so only a real failure prints the export's own
    // error text. Any other status counts as success.
    if (result.Status == exports::Mp4Status::NothingToShow)
        return fail(QStringLiteral("Die Show hat kein Bild, das gezeigt wird: kein Video geschrieben."));
    if (result.Status == exports::Mp4Status::Failed)
        return fail(result.Error);
    // Frames is cast to long long so that it matches %lld whatever its own width is.
    std::printf("%lld\n", static_cast<long long>(result.Frames));
    return 0;
}

} // namespace tool
