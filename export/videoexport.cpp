#include "export/videoexport.h"

#include "platform/clock.h"
#include "platform/msgbox.h"
#include "platform/wavfile.h"
#include "raster/rasterio.h"
#include "show/playback.h"
#include "show/showform.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace exports {

namespace {

using namespace platform;
using namespace show;

void fail(const QString& text)
{
    MessageBox(text, QStringLiteral("Fehler"), MsgIcon::Error);
}

// One pass of the show in milliseconds, group by group (at least 1).
int64_t showLength(const ShowPlayback& playback, const TDynaArray& slides)
{
    int64_t total = 0;
    for (int32_t i = 0; i < int32_t(slides.Count()); i = CollageGroup(slides, i).End)
        total += playback.GroupDuration(i);
    return std::max<int64_t>(total, 1);
}

// The show played with the clock driven: ticks every 50 ms and frames every
// interval, in time order, a tick first when both are due.
int32_t recordDriven(TDynaArray& slides, const TShowSettings& settings, const VideoSettings& video, AviExport& avi,
                     const std::function<bool(int)>& progress, uint32_t seed, bool useSeed)
{
    // The show window of a driven export: nothing is shown and nothing
    // sounds; the show only says when it is over.
    SilentShowHost host(QSize(video.Width, video.Height));
    ShowPlayback playback(slides, settings, host);
    playback.ExportMode = true;
    playback.ExportWidth = video.Width;
    playback.ExportHeight = video.Height;
    raster::newdib(&playback.ExportFrame, video.Width, video.Height, 24, nullptr, 0);
    if (!playback.ExportFrame.Bits)
        return 0;
    std::memset(playback.ExportFrame.Bits, 0, raster::DibSizeImage(playback.ExportFrame));
    if (!avi.SetFormat(playback.ExportFrame))
        return 0;

    ManualClock clock(GetTickCount());
    const uint32_t start = clock.now();
    if (!playback.StartShow(useSeed ? std::optional<uint32_t>(seed) : std::nullopt))
        return 0;
    const int64_t length = showLength(playback, slides);
    const int64_t interval = FrameInterval(video.FramesPerSecond);
    int64_t nextTick = 50, nextFrame = interval;
    while (!host.closed) {
        if (nextTick <= nextFrame) {
            clock.set(start + uint32_t(nextTick));
            playback.Timer1Timer();
            nextTick += 50;
        } else {
            clock.set(start + uint32_t(nextFrame));
            avi.addFrame(playback.ExportFrame);
            nextFrame += interval;
        }
        // After every step, so that a caller can keep its window drawing
        // and stop the export between any two frames.
        if (progress && !progress(int(std::min<int64_t>(100, std::min(nextTick, nextFrame) * 100 / length))))
            break;
    }
    playback.EndShow();
    return avi.FramesWritten();
}

} // namespace

using show::TDynaArray;
using show::TShowForm;
using show::TShowSettings;

int32_t FrameInterval(int32_t framesPerSecond)
{
    return framesPerSecond > 0 ? 1000 / framesPerSecond : 1000;
}

AviExport::~AviExport()
{
    Finish();
}

bool AviExport::Open(const QString& path, const VideoSettings& video)
{
    Finish();
    if (QFile::exists(path))
        QFile::remove(path);
    AVIFileInit();
    m_open = true;
    if (AVIFileOpen(&m_file, path, OF_CREATE | OF_WRITE | OF_SHARE_DENY_WRITE) != AVIERR_OK) {
        m_file = nullptr;
        fail(QStringLiteral("Fehler: Konnte AVI Datei nicht erzeugen!"));
        Finish();
        return false;
    }
    if (!video.WavFile.isEmpty())
        AddWavStream(video.WavFile);

    AVISTREAMINFO info{};
    info.fccType = streamtypeVIDEO;
    info.fccHandler = 0;
    info.dwFlags = 0;
    info.dwScale = uint32_t(FrameInterval(video.FramesPerSecond));
    info.dwRate = 1000;
    info.dwSuggestedBufferSize = 0;
    info.rcFrame = {0, 0, video.Width, video.Height};
    if (AVIFileCreateStream(m_file, &AviStream, &info) != AVIERR_OK) {
        AviStream = nullptr;
        fail(QStringLiteral("Fehler: Konnte AVI Video Stream nicht erzeugen!"));
        Finish();
        return false;
    }
    AviFramePos = 1;
    return true;
}

void AviExport::AddWavStream(const QString& wavFile)
{
    QFile file(wavFile);
    if (!file.open(QIODevice::ReadOnly)) {
        MessageBox(QStringLiteral("Fehler: Konnte Sound Datei nicht \u00f6ffnen!"), QStringLiteral("Fehler"),
                   MsgIcon::None);
        return;
    }
    const QByteArray bytes = file.readAll();
    WavSound sound;
    if (!readWavSound(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()), sound)) {
        // Not a sound that can be timed: a video without it, as for a
        // file that cannot be opened.
        MessageBox(QStringLiteral("Fehler: Konnte Sound Datei nicht \u00f6ffnen!"), QStringLiteral("Fehler"),
                   MsgIcon::None);
        return;
    }
    AVISTREAMINFO info{};
    info.fccType = streamtypeAUDIO;
    info.fccHandler = 0;
    info.dwScale = sound.blockSize;
    info.dwRate = uint32_t(sound.blockSize) * sound.format.nSamplesPerSec;
    info.dwQuality = 0xFFFFFFFFu;
    info.dwSampleSize = sound.blockSize;
    PAVISTREAM stream = nullptr;
    if (AVIFileCreateStream(m_file, &stream, &info) != AVIERR_OK) {
        fail(QStringLiteral("Fehler: Konnte AVI Sound Stream nicht erzeugen!"));
        return;
    }
    WAVEFORMATEX format = sound.format;
    format.cbSize = 0;
    if (AVIStreamSetFormat(stream, 0, &format, int32_t(sizeof format)) != AVIERR_OK) {
        fail(QStringLiteral("Fehler: Konnte AVI Sound Stream Format nicht setzen!"));
        AVIStreamRelease(stream);
        return;
    }
    PAVISTREAM editable = nullptr;
    if (CreateEditableStream(&editable, stream) != AVIERR_OK) {
        fail(QStringLiteral("Fehler: Konnte AVI Sound Stream nicht erzeugen!"));
    } else {
        const int32_t size = int32_t(std::min<size_t>(sound.dataSize, INT32_MAX));
        AVIStreamWrite(stream, 0, size / sound.blockSize, bytes.constData() + sound.dataOffset, size, 0, nullptr,
                       nullptr);
        AVIStreamRelease(editable);
    }
    AVIStreamRelease(stream);
}

bool AviExport::SetFormat(const raster::TDibRecord& frame)
{
    if (!AviStream || !frame.Info ||
        AVIStreamSetFormat(AviStream, 0, frame.Info, 40) != AVIERR_OK) {
        fail(QStringLiteral("Fehler: Konnte AVI Video Stream Format nicht setzen!"));
        return false;
    }
    return true;
}

void AviExport::addFrame(const raster::TDibRecord& frame)
{
    if (!AviStream || !frame.Bits)
        return;
    const int32_t bytes = int32_t(raster::DibSizeImage(frame));
    AVIStreamWrite(AviStream, AviFramePos, 1, frame.Bits, bytes, AVIIF_KEYFRAME, nullptr, nullptr);
    ++AviFramePos;
}

void AviExport::Finish()
{
    if (!m_open)
        return;
    if (AviStream) {
        AVIStreamRelease(AviStream);
        AviStream = nullptr;
    }
    if (m_file) {
        AVIFileRelease(m_file);
        m_file = nullptr;
    }
    AVIFileExit();
    m_open = false;
}

int32_t ExportVideo(show::TDynaArray& slides, const TShowSettings& settings, const VideoSettings& video,
                    const QString& path, TShowForm* window, const std::function<bool(int)>& progress, uint32_t seed,
                    bool useSeed)
{
    if (!HasVisiblePicture(slides))
        return -1;
    AviExport avi;
    if (!avi.Open(path, video))
        return -1;

    int32_t frames = 0;
    if (video.Driven || !window) {
        frames = recordDriven(slides, settings, video, avi, progress, seed, useSeed);
    } else {
        // The format comes from a black frame of the video's size, before
        // anything plays.
        raster::TDibRecord black{};
        raster::newdib(&black, video.Width, video.Height, 24, nullptr, 0);
        const bool formatSet = black.Bits && avi.SetFormat(black);
        if (black.Bits || black.Info)
            raster::deldib(black);
        if (formatSet) {
            TShowForm::ExportRun run;
            run.width = video.Width;
            run.height = video.Height;
            run.interval = FrameInterval(video.FramesPerSecond);
            run.frame = [&avi](const raster::TDibRecord& frame) { avi.addFrame(frame); };
            window->RunExport(slides, settings, run);
        }
        frames = avi.FramesWritten();
    }
    avi.Finish();
    return frames;
}

} // namespace exports
