/*
 * Records one pass of the show into an AVI file. AviExport opens the file with an optional WAV
 * sound stream and a video stream, takes the video format from a frame's header, and appends each
 * frame as a keyframe. ExportVideo picks the recording: driven, where recordDriven steps a
 * DrivenShow tick by tick and takes a frame every interval, or real-time, run by the show window
 * with a frame callback. The calls go in the order Open, SetFormat, addFrame for each frame,
 * Finish; Finish also runs in the destructor and after a failed Open.
 */
#include "export/videoexport.h"

#include "platform/msgbox.h"
#include "platform/wavfile.h"
#include "raster/rasterio.h"
#include "show/drivenshow.h"
#include "show/showform.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace exports {

namespace {

using namespace platform;
using namespace show;

// The export's errors go to a message box captioned Fehler.
void fail(const QString& text)
{
    MessageBox(text, QStringLiteral("Fehler"), MsgIcon::Error);
}

// The show played with the clock driven: every 50 ms tick runs, and a frame
// is taken every interval, a tick first when both are due.
int32_t recordDriven(TDynaArray& slides, const TShowSettings& settings, const VideoSettings& video, AviExport& avi,
                     const std::function<bool(int)>& progress, uint32_t seed, bool useSeed)
{
    // The show window of a driven export: nothing is shown and nothing
    // sounds; the show only says when it is over.
    DrivenShow driven(slides, settings, {DrivenShow::Stepping::EveryTick, QSize(video.Width, video.Height), false});
    // The video's format comes from the driven show's own frame; without pixels, or with the
    // format refused, nothing is recorded and 0 is returned.
    if (!driven.frame().Bits || !avi.SetFormat(driven.frame()))
        return 0;
    // seed is passed only with useSeed; otherwise the show chooses for itself.
    if (!driven.Start(useSeed ? std::optional<uint32_t>(seed) : std::nullopt))
        return 0;
    const int64_t length = driven.PassLengthMs();
    // Percent of the pass done, capped at 100: e.g. 2500 ms of a 10 000 ms pass gives 25. With no
    // callback it is always true.
    const auto told = [&](int64_t ms) { return !progress || progress(int(std::min<int64_t>(100, ms * 100 / length))); };
    const int64_t interval = FrameInterval(video.FramesPerSecond);
    // After every tick and every frame, so that a caller can keep its
    // window drawing and stop the export between any two of them.
    for (int64_t at = interval;; at += interval) {
        const DrivenShow::Frame frame =
            driven.FrameAt(double(at), [&](int64_t nextTick) { return told(std::min(nextTick, at)); });
        // No image means the pass is over.
        if (!frame.Image)
            break;
        avi.addFrame(*frame.Image);
        if (!told(std::min(driven.NextTickMs(), at + interval)))
            break;
    }
    driven.End();
    // Fewer frames than the pass holds when progress stopped it.
    return avi.FramesWritten();
}

} // namespace

using show::TDynaArray;
using show::TShowForm;
using show::TShowSettings;

// E.g. 5 fps gives 200 ms and 3 fps gives 333; zero or negative fps falls back to one frame a
// second.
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
    // Any earlier file is closed first, so the same AviExport can be opened again.
    Finish();
    if (QFile::exists(path))
        QFile::remove(path);
    AVIFileInit();
    // Set right after AVIFileInit so that Finish pairs it with AVIFileExit, even when creating the
    // file fails.
    m_open = true;
    if (AVIFileOpen(&m_file, path, OF_CREATE | OF_WRITE | OF_SHARE_DENY_WRITE) != AVIERR_OK) {
        m_file = nullptr;
        fail(QStringLiteral("Fehler: Konnte AVI Datei nicht erzeugen!"));
        Finish();
        return false;
    }
    // The sound stream is made before the video stream; its failure is reported but does not stop
    // Open.
    if (!video.WavFile.isEmpty())
        AddWavStream(video.WavFile);

    AVISTREAMINFO info{};
    info.fccType = streamtypeVIDEO;
    info.fccHandler = 0;
    info.dwFlags = 0;
    // Rate 1000 over scale interval gives frames per second: e.g. scale 200 means 5 frames a
    // second.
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
    // Scale and sample size are one block and rate is blocks times sample rate, so the stream runs
    // at the sound's sample rate: e.g. 4-byte blocks at 44 100 Hz give 176 400 over 4.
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
    // cbSize 0: only the plain WAVEFORMATEX is handed over.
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
        // The data size is capped at INT32_MAX for the write; the sample count is that size in
        // whole blocks.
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
    // Each frame is written whole as a keyframe at AviFramePos, which then moves on by one.
    AVIStreamWrite(AviStream, AviFramePos, 1, frame.Bits, bytes, AVIIF_KEYFRAME, nullptr, nullptr);
    ++AviFramePos;
}

void AviExport::Finish()
{
    // Releases the stream before the file; once closed, further calls do nothing.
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
    // Nothing is exported and no file touched when no slide has a picture to show.
    if (!HasVisiblePicture(slides))
        return -1;
    AviExport avi;
    if (!avi.Open(path, video))
        return -1;

    int32_t frames = 0;
    // Without a window the recording is driven, whatever video.Driven says.
    if (video.Driven || !window) {
        frames = recordDriven(slides, settings, video, avi, progress, seed, useSeed);
    } else {
        // The format comes from a black frame of the video's size, before
        // anything plays.
        raster::TDibRecord black{};
        raster::newdib(&black, video.Width, video.Height, 24, nullptr, 0);
        // The DIB is made and freed here only for its header; when the format is not set, no
        // frames are recorded, but the file is still finished.
        const bool formatSet = black.Bits && avi.SetFormat(black);
        if (black.Bits || black.Info)
            raster::deldib(black);
        if (formatSet) {
            TShowForm::ExportRun run;
            run.width = video.Width;
            run.height = video.Height;
            run.interval = FrameInterval(video.FramesPerSecond);
            run.frame = [&avi](const raster::TDibRecord& frame) { avi.addFrame(frame); };
            // RunExport plays the show in the window and passes each taken frame to run.frame; avi
            // counts them.
            window->RunExport(slides, settings, run);
        }
        frames = avi.FramesWritten();
    }
    // Finished before returning, so the file is complete however many frames were written.
    avi.Finish();
    return frames;
}

} // namespace exports
