/*
 * Decodes sound files into interleaved stereo 16-bit samples at kMixRate, notes which sounds one
 * pass of the show plays and when, and mixes those notes into a track. DecodeSoundFile sends a
 * MIDI file to the synthesizer and any other file to FFmpeg, whose frames are resampled to stereo
 * S16. SoundLibrary keeps each file's result by name, a failure as null. PlayShowSound runs the
 * show with a ListeningHost that answers its music commands and slide sound calls by appending
 * SoundSpans at the clock's current frame, cutting the previous span when a new one begins.
 * MixSpans then sums any range of frames of those spans and clips the sum.
 */
#include "export/showsound.h"

#include "platform/clock.h"
#include "platform/mci.h"
#include "platform/midilength.h"
#include "platform/midisynth.h"
#include "show/drivenshow.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}


#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <limits>

namespace exports {

namespace {

// The longest sound decoded: two hours.
constexpr int64_t kMaxFrames = int64_t(kMixRate) * 2 * 60 * 60;
// A MIDI piece rings on this long after its last event, as in the show.
constexpr double kMidiRingOutMs = 300;

// One reason for every failure, whether the file could not be opened or held no sound.
QString unreadable()
{
    return QStringLiteral("Fehler: Konnte Sound Datei nicht \u00f6ffnen!");
}

// Deleters for the FFmpeg objects held in unique_ptr; each calls the library's free function,
// which takes the pointer's address.
struct FormatCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecFreer {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct SwrFreer {
    void operator()(SwrContext* c) const { swr_free(&c); }
};
struct FrameFreer {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFreer {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};

// Renders a MIDI piece to its last note and the ring-out.
bool renderMidi(const QByteArray& bytes, PcmSound& out)
{
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    const double lengthMs = platform::midiLengthMs(data, size_t(bytes.size()));
    // A negative length counts as failure; nothing is rendered then.
    if (lengthMs < 0)
        return false;
    platform::MidiSynth synth(bytes.constData(), size_t(bytes.size()), double(kMixRate), platform::MidiSoundFonts());
    if (!synth.ready())
        return false;
    // Frames to render, capped at two hours: e.g. a 10 000 ms piece gives (10 000 + 300) * 48 000
    // / 1000 = 494 400 frames.
    const int64_t total = std::min<int64_t>(kMaxFrames, int64_t((lengthMs + kMidiRingOutMs) * kMixRate / 1000.0));
    // Sized and zeroed once; the loop fills it in pieces of 1024 frames, the last one shorter.
    out.samples.assign(size_t(total) * kMixChannels, 0);
    constexpr int64_t kPiece = 1024;
    for (int64_t at = 0; at < total; at += kPiece) {
        const int n = int(std::min(kPiece, total - at));
        // A frame is kMixChannels samples, so frame at begins at sample at * 2.
        int16_t* p = out.samples.data() + at * kMixChannels;
        // A failed write fails the whole render; DecodeSoundFile then empties out.
        if (!synth.write(p, n))
            return false;
    }
    return true;
}

// Decodes the best audio stream of path into out as stereo S16 at kMixRate, stopping once
// maxFrames frames are held. True only when a resampler was made, that is, when at least one frame
// was decoded.
bool decodeWithFfmpeg(const QString& path, PcmSound& out, int64_t maxFrames)
{
    AVDictionary* options = nullptr;
    // A file name is a file: no network or other protocol behind it.
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    AVFormatContext* raw = nullptr;
    const QByteArray name = QFile::encodeName(path);
    const int opened = avformat_open_input(&raw, name.constData(), nullptr, &options);
    // The options are freed whether the open succeeded or not; format owns raw only after a
    // successful open.
    av_dict_free(&options);
    if (opened < 0)
        return false;
    std::unique_ptr<AVFormatContext, FormatCloser> format(raw);
    if (avformat_find_stream_info(format.get(), nullptr) < 0)
        return false;
    const AVCodec* codec = nullptr;
    // Finds the stream and its decoder together; index then selects that stream's packets in the
    // read loop.
    const int index = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (index < 0 || !codec)
        return false;
    std::unique_ptr<AVCodecContext, CodecFreer> decoder(avcodec_alloc_context3(codec));
    // The stream's parameters are copied into the context before it is opened; any failure in the
    // chain ends the decode.
    if (!decoder || avcodec_parameters_to_context(decoder.get(), format->streams[index]->codecpar) < 0 ||
        avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return false;

    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    if (!packet || !frame)
        return false;
    // Made on the first decoded frame, since the input's layout, sample format and rate are known
    // only then.
    std::unique_ptr<SwrContext, SwrFreer> resampler;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    out.samples.clear();
    bool full = false;

    // Converts one frame and appends the result to out; with f null it flushes what the resampler
    // still holds. Sets full and cuts out to maxFrames once that many frames are held.
    const auto take = [&](AVFrame* f) -> bool {
        if (!resampler) {
            AVChannelLayout in{};
            // A layout with no order or no channels is replaced by the default layout for its
            // channel count, at least one.
            if (f->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || f->ch_layout.nb_channels <= 0)
                av_channel_layout_default(&in, std::max(1, f->ch_layout.nb_channels));
            else if (av_channel_layout_copy(&in, &f->ch_layout) < 0)
                return false;
            SwrContext* swr = nullptr;
            const int made = swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, kMixRate, &in,
                                                 AVSampleFormat(f->format), f->sample_rate, 0, nullptr);
            // in is uninitialised right after the call, on success and on failure alike.
            av_channel_layout_uninit(&in);
            if (made < 0 || !swr || swr_init(swr) < 0) {
                swr_free(&swr);
                return false;
            }
            resampler.reset(swr);
        }
        // An upper bound on the output frames for this input, so the resize leaves room; out is
        // shrunk to what was really converted below.
        const int room = swr_get_out_samples(resampler.get(), f ? f->nb_samples : 0);
        if (room < 0)
            return false;
        const size_t at = out.samples.size();
        out.samples.resize(at + size_t(room) * kMixChannels);
        uint8_t* dst = reinterpret_cast<uint8_t*>(out.samples.data() + at);
        const int got = swr_convert(resampler.get(), &dst, room, f ? const_cast<const uint8_t**>(f->extended_data) : nullptr,
                                    f ? f->nb_samples : 0);
        if (got < 0)
            return false;
        out.samples.resize(at + size_t(got) * kMixChannels);
        // Past the cap, the extra samples of the last frame are dropped, and full stops both drain
        // and the read loop.
        if (out.frames() >= maxFrames) {
            out.samples.resize(size_t(maxFrames) * kMixChannels);
            full = true;
        }
        return true;
    };
    // Receives every frame the decoder has ready; EAGAIN (it wants more input) and EOF both end it
    // as a success.
    const auto drain = [&]() -> bool {
        for (;;) {
            const int r = avcodec_receive_frame(decoder.get(), frame.get());
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return true;
            if (r < 0)
                return false;
            const bool ok = take(frame.get());
            // Unreferenced after each take so the same frame can be reused by the next receive.
            av_frame_unref(frame.get());
            if (!ok)
                return false;
            if (full)
                return true;
        }
    };

    // Packets of other streams are only released.
    while (!full && av_read_frame(format.get(), packet.get()) >= 0) {
        if (packet->stream_index == index) {
            // A damaged packet is skipped, as players do; the rest of the
            // sound still counts.
            if (avcodec_send_packet(decoder.get(), packet.get()) >= 0 && !drain()) {
                av_packet_unref(packet.get());
                return false;
            }
        }
        av_packet_unref(packet.get());
    }
    // At the end of the file a null packet flushes the decoder, then a null frame flushes the
    // resampler; both are skipped once the cap was reached.
    if (!full) {
        avcodec_send_packet(decoder.get(), nullptr);
        if (!drain())
            return false;
        if (resampler && !full && !take(nullptr))
            return false;
    }
    return resampler != nullptr;
}

// The show window's sound, heard by nobody: the music and slide sound
// commands of one pass are noted at the clock's time, with the answers a
// sound device gives, so that the show's own rules decide what plays when.
class ListeningHost : public show::ShowHost {
public:
    // sounds may be null: then every lookup fails and no span is ever noted.
    ListeningHost(SoundLibrary* sounds, ShowSoundPass& pass) : m_sounds(sounds), m_pass(pass) {}
    // The clock's value at show time 0.
    uint32_t start = 0;

    // The driven show notes when the pass is over.
    void closeShow() override {}
    // Nothing is drawn: the pass is about time and sound only.
    QSize surfaceSize() const override { return QSize(0, 0); }
    void present(const platform::GdiBitmap&) override {}
    void setCursorHidden(bool) override {}

    // Only four commands on the alias musik are understood; every other command returns 1. The
    // answer buffer is emptied first for any command.
    int sendMci(const QString& command, char* buffer, int length) override
    {
        if (buffer && length > 0)
            buffer[0] = '\0';
        static const QString open = QStringLiteral("open "), alias = QStringLiteral(" alias musik");
        if (command.startsWith(open) && command.endsWith(alias)) {
            // The file name is what stands between "open " and " alias musik": e.g. "open a.mid
            // alias musik" gives a.mid. Returns 0 when that file decodes to at least one frame.
            const QString file = command.mid(open.size(), command.size() - open.size() - alias.size());
            m_music = lookup(file);
            return m_music ? 0 : 1;
        }
        if (command == QLatin1String("play musik from 0")) {
            if (!m_music)
                return 1;
            // Restarting cuts the current music span at now and begins a new one from the sound's
            // first frame.
            m_musicSpan = begin(m_musicSpan, m_music);
            return 0;
        }
        if (command == QLatin1String("status musik mode")) {
            // Unopened music is "not ready"; opened music plays until its
            // end, then stands "stopped".
            const char* mode = !m_music ? "not ready" : playing(m_musicSpan) ? "playing" : "stopped";
            if (buffer && length > 0) {
                // At most length - 1 characters and a terminator, so a short buffer gets the mode
                // cut off.
                std::strncpy(buffer, mode, size_t(length - 1));
                buffer[length - 1] = '\0';
            }
            return m_music ? 0 : 1;
        }
        if (command == QLatin1String("close musik")) {
            // The cut span stays in the pass; only the host forgets the music.
            end(m_musicSpan);
            m_musicSpan = -1;
            m_music = nullptr;
            return 0;
        }
        return 1;
    }

    bool soundPlaying() override { return playing(m_soundSpan); }
    void stopSound() override
    {
        end(m_soundSpan);
        m_soundSpan = -1;
    }
    void playSound(const QString& file) override
    {
        // A new slide sound always ends the previous one first; a file that does not decode leaves
        // no slide sound playing.
        stopSound();
        if (const PcmSound* sound = lookup(file))
            m_soundSpan = begin(-1, sound);
    }

    // Whatever still sounds is heard to the end of the show.
    void finish()
    {
        // E.g. LengthMs 2000 cuts every span at frame 96 000 at the latest.
        for (SoundSpan& span : m_pass.Spans)
            span.EndFrame = std::min(span.EndFrame, FrameAtMs(m_pass.LengthMs));
    }

private:
    // Show time now as a frame: the platform tick count minus start, subtracted in unsigned 32
    // bits before it is widened.
    int64_t nowFrame() const { return FrameAtMs(int64_t(platform::GetTickCount() - start)); }

    const PcmSound* lookup(QString file) const
    {
        if (!m_sounds)
            return nullptr;
        // Backslashes become slashes and one pair of enclosing quotes is dropped, so a quoted name
        // and the bare one find the same library entry.
        file.replace(QChar('\\'), QChar('/'));
        if (file.size() >= 2 && file.startsWith(QChar('"')) && file.endsWith(QChar('"')))
            file = file.mid(1, file.size() - 2);
        const PcmSound* sound = m_sounds->get(file);
        // A sound with no frames counts as missing.
        return sound && sound->frames() > 0 ? sound : nullptr;
    }
    // A new span of sound from now on, cutting the one at previous.
    int begin(int previous, const PcmSound* sound)
    {
        end(previous);
        const int64_t now = nowFrame();
        // EndFrame starts at the sound's own end; end() only ever moves it earlier. The returned
        // index stays valid, since spans are only appended.
        m_pass.Spans.push_back({sound, now, now + sound->frames()});
        return int(m_pass.Spans.size()) - 1;
    }
    void end(int span)
    {
        // A negative index means no span; min leaves a span that already ended earlier as it is.
        if (span >= 0)
            m_pass.Spans[size_t(span)].EndFrame = std::min(m_pass.Spans[size_t(span)].EndFrame, nowFrame());
    }
    bool playing(int span) const { return span >= 0 && nowFrame() < m_pass.Spans[size_t(span)].EndFrame; }

    SoundLibrary* m_sounds;
    ShowSoundPass& m_pass;
    const PcmSound* m_music = nullptr;
    // Indices into m_pass.Spans, -1 for none; indices rather than pointers, as push_back may move
    // the vector.
    int m_musicSpan = -1;
    int m_soundSpan = -1;
};

} // namespace

bool DecodeSoundFile(const QString& path, PcmSound& out, QString* why)
{
    out.samples.clear();
    // Limits FFmpeg's logging to fatal messages, for the whole process.
    av_log_set_level(AV_LOG_FATAL);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (why)
            *why = unreadable();
        return false;
    }
    // The first 12 bytes decide between the MIDI path and FFmpeg.
    const QByteArray head = file.read(12);
    bool ok = false;
    if (platform::looksLikeMidi(reinterpret_cast<const uint8_t*>(head.constData()), size_t(head.size()))) {
        file.seek(0);
        ok = renderMidi(file.readAll(), out);
    } else {
        // Closed before FFmpeg opens the same path itself.
        file.close();
        ok = decodeWithFfmpeg(path, out, kMaxFrames);
    }
    // A decode that succeeded but gave no frames is a failure as well, with out emptied.
    if (!ok || out.frames() == 0) {
        out.samples.clear();
        if (why)
            *why = unreadable();
        return false;
    }
    return true;
}

const PcmSound* SoundLibrary::get(const QString& file)
{
    auto found = m_sounds.find(file);
    if (found == m_sounds.end()) {
        auto sound = std::make_unique<PcmSound>();
        // An empty name or a failed decode is stored as null, so it is not tried again.
        if (file.isEmpty() || !DecodeSoundFile(file, *sound))
            sound.reset();
        found = m_sounds.emplace(file, std::move(sound)).first;
    }
    return found->second.get();
}

ShowSoundPass PlayShowSound(show::TDynaArray& slides, const show::TShowSettings& settings, SoundLibrary* sounds)
{
    ShowSoundPass pass;
    // One pass, as the export records it: the show closes after its last
    // group whatever its end mode.
    show::TShowSettings once = settings;
    once.EndMode = show::emQuit;
    ListeningHost host(sounds, pass);
    show::DrivenShow driven(slides, once, {}, &host);
    // Taken before Start(), so spans noted from the first command on are measured from show time
    // 0.
    host.start = driven.StartTick();
    // A show that does not start leaves the pass empty, with length 0.
    if (!driven.Start())
        return pass;
    pass.LengthMs = driven.RunToEnd();
    // Run only after RunToEnd, when LengthMs is known.
    host.finish();
    driven.End();
    return pass;
}

void MixSpans(const std::vector<SoundSpan>& spans, int64_t first, int64_t frames, int16_t* out)
{
    if (frames <= 0)
        return;
    // Sums are taken in 32 bits so that several sounds can add up before they are clipped.
    std::vector<int32_t> sum(size_t(frames) * kMixChannels, 0);
    for (const SoundSpan& span : spans) {
        if (!span.Sound)
            continue;
        // A span ends at its cut or at its sound's end, whichever is first; only its overlap with
        // [first, first + frames) is added.
        const int64_t end = std::min(span.EndFrame, span.StartFrame + span.Sound->frames());
        const int64_t from = std::max(first, span.StartFrame);
        const int64_t to = std::min(first + frames, end);
        if (from >= to)
            continue;
        // E.g. StartFrame 100 and first 150: source frame 50 goes to output frame 0.
        const int16_t* src = span.Sound->samples.data() + (from - span.StartFrame) * kMixChannels;
        int32_t* dst = sum.data() + (from - first) * kMixChannels;
        for (int64_t i = 0; i < (to - from) * kMixChannels; ++i)
            dst[i] += src[i];
    }
    // E.g. 30 000 + 10 000 = 40 000 is clipped to 32 767.
    for (size_t i = 0; i < sum.size(); ++i)
        out[i] = int16_t(std::clamp<int32_t>(sum[i], INT16_MIN, INT16_MAX));
}

} // namespace exports
