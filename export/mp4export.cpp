/*
 * Writes one pass of a show as an MP4 file through FFmpeg: the sound is gathered first, then a
 * temporary file beside the target is opened, and a driven show paints frame after frame while
 * Mp4Writer encodes each picture and the sound up to that frame's time. Mp4Writer keeps the first
 * FFmpeg error and returns it from every later call, so the loop can break at once and finish()
 * reports it. TemporaryOutput deletes the partial file on every early return and is only renamed
 * onto the target after finish() succeeds. ExportMp4 wraps it all so that exceptions also end as a
 * Failed result.
 */
#include "export/mp4export.h"

#include "export/showsound.h"
#include "export/yuv420.h"
#include "raster/rasterio.h"
#include "show/drivenshow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace exports {

namespace {

QString cannotCreate()
{
    return QStringLiteral("Fehler: Konnte MP4 Datei nicht erzeugen!");
}

QString writeError(int error)
{
    if (error == AVERROR(ENOSPC) || error == AVERROR(EFBIG) || error == AVERROR(EDQUOT))
        return QStringLiteral("Fehler: Nicht genug Platz auf dem Datentr\u00e4ger f\u00fcr die MP4 Datei!");
    return QStringLiteral("Fehler: Konnte MP4 Datei nicht schreiben!");
}

QString encoderError()
{
    return QStringLiteral("Fehler: Konnte das Video nicht kodieren (H.264/AAC)!");
}

struct CodecFreer {
    // The free functions take a pointer to the pointer, so the deleter passes the address of its
    // own copy.
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFreer {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFreer {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct OutputCloser {
    void operator()(AVFormatContext* c) const
    {
        // pb is only set once avio_open2 has succeeded, so a context that failed before opening
        // its file is freed without closing anything.
        if (c->pb)
            avio_closep(&c->pb);
        avformat_free_context(c);
    }
};

// The container and its two encoders. Every call answers 0 or an FFmpeg
// error; the first error is kept.
class Mp4Writer {
public:
    int open(const QString& file, int width, int height, int fps, int crf);
    // Encodes the 24-bit bottom-up picture as frame n. A picture of the
    // same serial as the frame before is not converted again.
    int addPicture(const raster::TDibRecord& picture, uint64_t serial, int64_t n);
    // Encodes the sound up to sample frame end (whole encoder frames; with
    // last, everything up to end).
    int addSound(const std::vector<SoundSpan>& spans, int64_t end, bool last);
    // Empties both encoders and writes the index; the file is complete.
    int finish();
    int error() const { return m_error; }

private:
    int addStream(AVCodecContext* codec, AVStream*& stream);
    int send(AVCodecContext* codec, AVStream* stream, AVFrame* frame);
    // Also picks up an error recorded on the output's I/O context, which catches failed writes
    // even when the call itself returned 0; later errors never replace the first.
    int keep(int result)
    {
        if (result < 0 && m_error == 0)
            m_error = result;
        if (m_error == 0 && m_out && m_out->pb && m_out->pb->error < 0)
            m_error = m_out->pb->error;
        return m_error;
    }

    std::unique_ptr<AVFormatContext, OutputCloser> m_out;
    std::unique_ptr<AVCodecContext, CodecFreer> m_video, m_audio;
    AVStream* m_videoStream = nullptr;
    AVStream* m_audioStream = nullptr;
    std::unique_ptr<AVFrame, FrameFreer> m_picture, m_sound;
    std::unique_ptr<AVPacket, PacketFreer> m_packet;
    std::vector<int16_t> m_mix;
    uint64_t m_serial = 0;
    bool m_converted = false;
    int64_t m_soundAt = 0;
    int m_error = 0;
};

int Mp4Writer::open(const QString& file, int width, int height, int fps, int crf)
{
    // The "file:" prefix, together with the file-only protocol whitelist at the opening, makes
    // FFmpeg treat the whole name as a local path even if it contains a colon.
    const QByteArray url = "file:" + QFile::encodeName(file);
    AVFormatContext* out = nullptr;
    if (keep(avformat_alloc_output_context2(&out, nullptr, "mp4", url.constData())) < 0 || !out)
        return keep(AVERROR(ENOMEM));
    m_out.reset(out);
    m_packet.reset(av_packet_alloc());
    if (!m_packet)
        return keep(AVERROR(ENOMEM));

    const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
    const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!h264 || !aac)
        return keep(AVERROR_ENCODER_NOT_FOUND);

    m_video.reset(avcodec_alloc_context3(h264));
    if (!m_video)
        return keep(AVERROR(ENOMEM));
    AVCodecContext& v = *m_video;
    v.width = width;
    v.height = height;
    v.time_base = AVRational{1, fps};
    v.framerate = AVRational{fps, 1};
    v.pix_fmt = AV_PIX_FMT_YUV420P;
    // A key frame every four seconds of video.
    v.gop_size = fps * 4;
    // Zero lets the encoder choose its own number of threads.
    v.thread_count = 0;
    // Pictures are converted with the BT.709 matrix into the limited range,
    // and say so, so that every player turns them back into the same colours.
    v.color_range = AVCOL_RANGE_MPEG;
    v.colorspace = AVCOL_SPC_BT709;
    v.color_primaries = AVCOL_PRI_BT709;
    v.color_trc = AVCOL_TRC_BT709;
    // The MP4 container keeps the codec set-up in its header, so the encoders must hand it out as
    // extradata instead of repeating it in the stream.
    if (m_out->oformat->flags & AVFMT_GLOBALHEADER)
        v.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(v.priv_data, "preset", "veryfast", 0);
    av_opt_set_int(v.priv_data, "crf", crf, 0);
    if (keep(avcodec_open2(&v, h264, nullptr)) < 0 || keep(addStream(&v, m_videoStream)) < 0)
        return m_error;

    m_audio.reset(avcodec_alloc_context3(aac));
    if (!m_audio)
        return keep(AVERROR(ENOMEM));
    AVCodecContext& a = *m_audio;
    a.sample_fmt = AV_SAMPLE_FMT_FLTP;
    a.sample_rate = kMixRate;
    a.time_base = AVRational{1, kMixRate};
    a.bit_rate = 192000;
    const AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (keep(av_channel_layout_copy(&a.ch_layout, &stereo)) < 0)
        return m_error;
    if (m_out->oformat->flags & AVFMT_GLOBALHEADER)
        a.flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (keep(avcodec_open2(&a, aac, nullptr)) < 0 || keep(addStream(&a, m_audioStream)) < 0)
        return m_error;

    m_picture.reset(av_frame_alloc());
    m_sound.reset(av_frame_alloc());
    if (!m_picture || !m_sound)
        return keep(AVERROR(ENOMEM));
    m_picture->format = AV_PIX_FMT_YUV420P;
    m_picture->width = width;
    m_picture->height = height;
    m_picture->color_range = v.color_range;
    m_picture->colorspace = v.colorspace;
    if (keep(av_frame_get_buffer(m_picture.get(), 0)) < 0)
        return m_error;
    m_sound->format = a.sample_fmt;
    m_sound->sample_rate = kMixRate;
    // An encoder reporting frame_size 0 takes frames of any length; 1024 samples are used then.
    m_sound->nb_samples = a.frame_size > 0 ? a.frame_size : 1024;
    if (keep(av_channel_layout_copy(&m_sound->ch_layout, &stereo)) < 0 ||
        keep(av_frame_get_buffer(m_sound.get(), 0)) < 0)
        return m_error;

    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    const int opened = avio_open2(&m_out->pb, url.constData(), AVIO_FLAG_WRITE, nullptr, &options);
    av_dict_free(&options);
    if (keep(opened) < 0)
        return m_error;
    // The index goes to the front when the file is finished, so that a web
    // player starts at once.
    av_dict_set(&options, "movflags", "+faststart", 0);
    const int header = avformat_write_header(m_out.get(), &options);
    av_dict_free(&options);
    return keep(header);
}

int Mp4Writer::addStream(AVCodecContext* codec, AVStream*& stream)
{
    stream = avformat_new_stream(m_out.get(), nullptr);
    if (!stream)
        return AVERROR(ENOMEM);
    stream->time_base = codec->time_base;
    return avcodec_parameters_from_context(stream->codecpar, codec);
}

int Mp4Writer::send(AVCodecContext* codec, AVStream* stream, AVFrame* frame)
{
    if (keep(avcodec_send_frame(codec, frame)) < 0)
        return m_error;
    for (;;) {
        const int r = avcodec_receive_packet(codec, m_packet.get());
        // EAGAIN means the encoder needs more input before it can give another packet; EOF comes
        // only after the flush in finish().
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return m_error;
        if (keep(r) < 0)
            return m_error;
        // A video packet without a duration is given one frame, one unit of the 1/fps time base,
        // before its times are rescaled.
        if (m_packet->duration == 0 && codec == m_video.get())
            m_packet->duration = 1;
        // The muxer may change the stream's time base when it writes the header, so packet times
        // are converted from the encoder's time base to the stream's.
        av_packet_rescale_ts(m_packet.get(), codec->time_base, stream->time_base);
        m_packet->stream_index = stream->index;
        if (keep(av_interleaved_write_frame(m_out.get(), m_packet.get())) < 0)
            return m_error;
    }
}

int Mp4Writer::addPicture(const raster::TDibRecord& picture, uint64_t serial, int64_t n)
{
    if (m_error)
        return m_error;
    // Making the frame writable keeps its pixels, also when the encoder
    // still holds the buffers.
    if (keep(av_frame_make_writable(m_picture.get())) < 0)
        return m_error;
    // A picture that is missing (no memory for the frame) leaves the one
    // before in its place.
    const bool same = m_converted && serial == m_serial;
    // If the picture has no pixels, a different size or not 24 bits, nothing is converted and the
    // frame is sent with whatever it held before, under the new time.
    if (!same && picture.Bits && raster::DibWidth(picture) == m_picture->width &&
        raster::DibHeight(picture) == m_picture->height && raster::DibBitCount(picture) == 24) {
        // DIB rows run bottom-up: start at the last row and step backwards.
        const ptrdiff_t stride = raster::DibBytesPerRow(picture);
        // Row height-1 in memory is the top row of the image; the negative stride at the
        // conversion walks up through the buffer.
        const uint8_t* top = picture.Bits + (m_picture->height - 1) * stride;
        Yuv420Planes planes;
        planes.Y = m_picture->data[0];
        planes.YStride = m_picture->linesize[0];
        planes.U = m_picture->data[1];
        planes.V = m_picture->data[2];
        planes.ColourStride = m_picture->linesize[1];
        BgrToYuv420(top, -stride, m_picture->width, m_picture->height, planes);
        m_serial = serial;
        m_converted = true;
    }
    m_picture->pts = n;
    return send(m_video.get(), m_videoStream, m_picture.get());
}

int Mp4Writer::addSound(const std::vector<SoundSpan>& spans, int64_t end, bool last)
{
    const int size = m_sound->nb_samples;
    // Example with 1024-sample frames and end 1600: one frame covers 0..1023; then 1024 + 1024 >
    // 1600 stops the loop unless last is set, in which case a final frame of 576 samples follows,
    // or 1024 when the encoder cannot take short frames.
    while (m_error == 0 && (m_soundAt + size <= end || (last && m_soundAt < end))) {
        int n = int(std::min<int64_t>(size, end - m_soundAt));
        // An encoder without short last frames gets silence behind the end.
        if (n < size && !(m_audio->codec->capabilities & AV_CODEC_CAP_SMALL_LAST_FRAME))
            n = size;
        if (keep(av_frame_make_writable(m_sound.get())) < 0)
            return m_error;
        // The mix buffer is zeroed for the whole frame, so when n was raised to a full frame only
        // the samples before end are mixed and the rest stay silent.
        m_mix.assign(size_t(n) * kMixChannels, 0);
        MixSpans(spans, m_soundAt, std::min<int64_t>(n, end - m_soundAt), m_mix.data());
        auto* left = reinterpret_cast<float*>(m_sound->data[0]);
        auto* right = reinterpret_cast<float*>(m_sound->data[1]);
        for (int i = 0; i < n; ++i) {
            // 16-bit samples become floats in [-1, 1) for the planar float format the AAC encoder
            // was given, one plane per channel.
            left[i] = float(m_mix[size_t(i) * 2]) / 32768.0f;
            right[i] = float(m_mix[size_t(i) * 2 + 1]) / 32768.0f;
        }
        m_sound->nb_samples = n;
        m_sound->pts = m_soundAt;
        // The result is not checked here because keep() has stored any error in m_error, which
        // ends the loop.
        send(m_audio.get(), m_audioStream, m_sound.get());
        // The frame's full size is restored so that the next make-writable and loop pass see the
        // buffer's real length.
        m_sound->nb_samples = size;
        m_soundAt += n;
    }
    return m_error;
}

int Mp4Writer::finish()
{
    if (m_error)
        return m_error;
    // A null frame flushes each encoder; packets it still held are written before the trailer.
    send(m_video.get(), m_videoStream, nullptr);
    send(m_audio.get(), m_audioStream, nullptr);
    if (m_error)
        return m_error;
    keep(av_write_trailer(m_out.get()));
    if (m_out->pb) {
        avio_flush(m_out->pb);
        keep(m_out->pb->error);
        keep(avio_closep(&m_out->pb));
    }
    return m_error;
}

// The temporary file beside the target; removed unless kept.
class TemporaryOutput {
public:
    ~TemporaryOutput()
    {
        if (!m_name.isEmpty())
            QFile::remove(m_name);
    }
    bool create(const QString& target)
    {
        const QFileInfo info(target);
        // QTemporaryFile replaces the XXXXXX with a unique part; the file sits in the target's
        // folder so the final std::rename stays within one file system.
        QTemporaryFile file(info.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX.part").arg(info.fileName())));
        // The QTemporaryFile object is destroyed at the end of this function, and the file must
        // outlive it; removal is left to this class's destructor.
        file.setAutoRemove(false);
        if (!file.open())
            return false;
        m_name = file.fileName();
        return true;
    }
    const QString& name() const { return m_name; }
    // Puts the file in the target's place, replacing what was there.
    bool keepAs(const QString& target)
    {
        // QTemporaryFile makes its file readable by the owner only; the finished video gets the
        // usual read permissions for group and others.
        QFile::setPermissions(m_name, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                          QFileDevice::ReadOther);
        if (std::rename(QFile::encodeName(m_name).constData(),
                        QFile::encodeName(QFileInfo(target).absoluteFilePath()).constData()) != 0)
            return false;
        // Clearing the name stops the destructor from removing the file now at the target.
        m_name.clear();
        return true;
    }

private:
    QString m_name;
};

Mp4Result failed(const QString& text, int64_t frames = 0)
{
    Mp4Result result;
    result.Status = Mp4Status::Failed;
    result.Error = text;
    result.Frames = frames;
    return result;
}

Mp4Result exportMp4(show::TDynaArray& slides, const show::TShowSettings& settings, const Mp4Settings& video,
                    const QString& path, const Mp4Progress& progress, uint32_t seed, bool useSeed)
{
    QString why;
    if (!CheckMp4Settings(video, &why))
        return failed(why);
    if (!show::HasVisiblePicture(slides)) {
        Mp4Result nothing;
        nothing.Status = Mp4Status::NothingToShow;
        return nothing;
    }
    // Clearing the lowest bit makes the sides even, as 4:2:0 chroma planes have half the width and
    // height; 1921 becomes 1920.
    const int32_t width = video.Width & ~1, height = video.Height & ~1, fps = video.FramesPerSecond;

    // The sound first: an unreadable sound file ends the export before
    // anything is written.
    SoundLibrary sounds;
    // The show's own sound files are only loaded into a library when no user sound file replaces
    // them; the pass's length is used either way.
    ShowSoundPass pass = PlayShowSound(slides, settings, video.AudioFile.isEmpty() ? &sounds : nullptr);
    PcmSound userSound;
    if (!video.AudioFile.isEmpty()) {
        if (!DecodeSoundFile(video.AudioFile, userSound, &why))
            return failed(why);
        // One span plays the user's sound from sample 0 to its end; the video's length still comes
        // from the show, so a longer sound is cut and a shorter one ends in silence.
        pass.Spans = {{&userSound, 0, userSound.frames()}};
    }
    // Example: a show of 10010 ms at 30 fps gives (300300 + 999) / 1000 = 301 frames; an empty
    // show still gives one.
    const int64_t total = std::max<int64_t>(1, Mp4FrameCount(pass.LengthMs, fps));

    TemporaryOutput output;
    if (!output.create(path))
        return failed(cannotCreate());
    Mp4Writer writer;
    if (const int error = writer.open(output.name(), width, height, fps, video.Crf); error < 0)
        return failed(error == AVERROR_ENCODER_NOT_FOUND || error == AVERROR(EINVAL) ? encoderError()
                                                                                  : writeError(error));

    // The show in export mode on a window of the video's size: nothing
    // shown, nothing sounding. Its ticks only change slides; every frame is
    // painted at its own time.
    show::DrivenShow driven(slides, settings,
                            {show::DrivenShow::Stepping::PaintedFrames, QSize(width, height), video.Smooth});
    if (!driven.frame().Bits)
        return failed(QStringLiteral("Fehler: nicht genug Speicher f\u00fcr diese Operation!"));
    if (!driven.Start(useSeed ? std::optional<uint32_t>(seed) : std::nullopt))
        return failed(cannotCreate());

    bool cancelled = false;
    int64_t frames = 0;
    while (frames < total) {
        // Smooth: the exact time of the frame, between the clock's
        // milliseconds.
        const double at = video.Smooth ? double(frames) * 1000.0 / fps : double(Mp4FrameMs(frames, fps));
        const show::DrivenShow::Frame frame = driven.FrameAt(at);
        if (!frame.Image)
            break;
        if (writer.addPicture(*frame.Image, frame.Serial, frames) < 0)
            break;
        ++frames;
        // After each picture the sound is encoded up to that picture's end; at 30 fps and 48 kHz
        // frame 1 brings it to 1600 samples.
        if (writer.addSound(pass.Spans, frames * kMixRate / fps, false) < 0)
            break;
        if (progress && !progress(frames, total)) {
            // A stop asked for after the last frame still counts as a complete export.
            cancelled = frames < total;
            break;
        }
    }
    driven.End();
    // With no error, frames is still 0 only when the first frame gave no image; the driven show's
    // current picture is then encoded as frame 0.
    if (writer.error() == 0 && frames == 0) {
        // Stopped before its first frame: still a valid video of one frame
        // rather than an empty file.
        writer.addPicture(driven.frame(), driven.serial(), 0);
        frames = 1;
    }
    // Errors from the loop are not returned here: addSound does nothing after an error, and
    // finish() returns the kept error.
    writer.addSound(pass.Spans, frames * kMixRate / fps, true);
    if (const int error = writer.finish(); error < 0)
        return failed(writeError(error), frames);
    // If the rename fails, the temporary file is removed when output is destroyed, and the target
    // stays as it was.
    if (!output.keepAs(path))
        return failed(cannotCreate(), frames);
    Mp4Result result;
    result.Status = cancelled ? Mp4Status::Cancelled : Mp4Status::Written;
    result.Frames = frames;
    return result;
}

} // namespace

// The first failing check gives the reason; on success why is set to an empty string.
bool CheckMp4Settings(const Mp4Settings& video, QString* why)
{
    QString text;
    if (video.Width < kMp4MinSide || video.Height < kMp4MinSide || video.Width > kMp4MaxSide ||
        video.Height > kMp4MaxSide || int64_t(video.Width) * video.Height > kMp4MaxPixels)
        text = QStringLiteral("Fehler: Die Videogr\u00f6\u00dfe muss zwischen 16 \u00d7 16 und 3840 \u00d7 2160 "
                              "Pixeln liegen!");
    else if (video.FramesPerSecond < 1 || video.FramesPerSecond > 60)
        text = QStringLiteral("Fehler: Die Bildrate muss zwischen 1 und 60 Bildern pro Sekunde liegen!");
    else if (video.Crf < 0 || video.Crf > 51)
        text = QStringLiteral("Fehler: Die Qualit\u00e4t (CRF) muss zwischen 0 und 51 liegen!");
    if (why)
        *why = text;
    return text.isEmpty();
}

Mp4Result ExportMp4(show::TDynaArray& slides, const show::TShowSettings& settings, const Mp4Settings& video,
                    const QString& path, const Mp4Progress& progress, uint32_t seed, bool useSeed)
{
    // Whatever goes wrong in here ends the export with a message, never
    // beyond it; the temporary file is gone by then.
    // FFmpeg's own reports would only clutter the terminal; failures come
    // back as results and are told in German.
    av_log_set_level(AV_LOG_FATAL);
    // A thrown exception unwinds exportMp4's locals first, so TemporaryOutput has removed its file
    // before the failure is returned.
    try {
        return exportMp4(slides, settings, video, path, progress, seed, useSeed);
    } catch (const std::bad_alloc&) {
        return failed(QStringLiteral("Fehler: nicht genug Speicher f\u00fcr diese Operation!"));
    } catch (...) {
        return failed(QStringLiteral("Fehler: Konnte MP4 Datei nicht schreiben!"));
    }
}

} // namespace exports
