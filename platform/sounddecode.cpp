/*
 * Decodes a whole sound file into one Mix_Chunk in the mixer's own format, so that it plays
 * without conversion. decodeSound sniffs the first 12 bytes and routes MIDI, WAV, MP3 and Ogg
 * Vorbis files to decoders that feed a PcmSink. The sink converts through an SDL audio stream into
 * one growing buffer, which it hands over to the chunk. Unrecognised files, and MIDI or Ogg files
 * their own decoder could not read, go to SDL_mixer's loader under mixerLoadLock. Each decoder
 * checks the cancel flag between pieces and returns null once it is set, so a cancelled load never
 * yields a partial chunk.
 */
#include "platform/sounddecode.h"

#include "platform/midilength.h"
#include "platform/midisynth.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <mpg123.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

namespace platform {

void ChunkDeleter::operator()(Mix_Chunk* chunk) const
{
    Mix_FreeChunk(chunk); // halts any channel playing it first
}

// A function-local static, so the mutex is created on first use from any thread. Here
// decodeWithMixer holds it around each Mix_LoadWAV.
std::mutex& mixerLoadLock()
{
    static std::mutex lock;
    return lock;
}

namespace {

// Collects decoded samples, converted to the mixer's format as they come,
// in one SDL-allocated buffer that becomes the chunk's.
class PcmSink {
public:
    // Keeps a reference to out, so the MixerFormat must outlive the sink.
    explicit PcmSink(const MixerFormat& out) : m_out(out) {}
    ~PcmSink()
    {
        if (m_stream)
            SDL_FreeAudioStream(m_stream);
        SDL_free(m_buffer);
    }
    PcmSink(const PcmSink&) = delete;
    PcmSink& operator=(const PcmSink&) = delete;

    // The format of what put() gets from now on.
    bool begin(SDL_AudioFormat format, int channels, int rate)
    {
        // Output still held in the old stream is flushed into the buffer before that stream is
        // replaced, so a format change in the middle of a file loses nothing.
        if (m_stream && !flush())
            return false;
        if (m_stream)
            SDL_FreeAudioStream(m_stream);
        m_stream = SDL_NewAudioStream(format, Uint8(channels), rate, SDL_AudioFormat(m_out.format),
                                      Uint8(m_out.channels), m_out.rate);
        return m_stream != nullptr;
    }
    bool put(const void* data, size_t bytes)
    {
        // Each put drains the converted output at once, which keeps the stream's own queue small.
        return m_stream && SDL_AudioStreamPut(m_stream, data, int(bytes)) == 0 && drain();
    }
    // Takes room for frames input frames at inputRate at once, so that a
    // long sound is not grown (and its pages moved) again and again while
    // the window's thread runs beside the decode.
    void reserveFrames(int64_t frames, int inputRate)
    {
        if (frames <= 0 || inputRate <= 0 || m_buffer)
            return;
        // Output bytes are the input frames scaled by the rate ratio, times the output frame size,
        // plus 64 KiB of slack. E.g. 44100 frames at 44100 Hz into 48000 Hz 16-bit stereo gives
        // 48000*4+65536 = 257536.
        const double bytes = double(frames) * m_out.rate / inputRate * double(frameBytes()) + 65536.0;
        // A size too large for a chunk's 32-bit length gets no reservation, and drain grows the
        // buffer instead.
        if (bytes > double(std::numeric_limits<Uint32>::max()))
            return;
        m_buffer = static_cast<Uint8*>(SDL_malloc(size_t(bytes)));
        // A failed allocation leaves no buffer, and drain's realloc then starts from null.
        m_capacity = m_buffer ? size_t(bytes) : 0;
    }
    // Bytes of mixer output collected so far.
    size_t size() const { return m_size; }
    // E.g. 16-bit stereo is 16/8*2 = 4 bytes.
    size_t frameBytes() const { return size_t(SDL_AUDIO_BITSIZE(m_out.format) / 8 * m_out.channels); }

    // The chunk of everything put, cut to at most limit bytes; null when
    // nothing was decoded.
    ChunkPtr finish(size_t limit = std::numeric_limits<size_t>::max())
    {
        if (!m_stream || !flush())
            return nullptr;
        // Keeps the modulo below away from a zero frame size.
        const size_t frame = std::max<size_t>(frameBytes(), 1);
        // Capped at a Uint32 because alen is 32-bit, then trimmed to whole frames. E.g. 10003
        // bytes at 4 per frame become 10000.
        size_t bytes = std::min({m_size, limit, size_t(std::numeric_limits<Uint32>::max())});
        bytes -= bytes % frame;
        if (bytes == 0)
            return nullptr;
        auto* chunk = static_cast<Mix_Chunk*>(SDL_calloc(1, sizeof(Mix_Chunk)));
        if (!chunk)
            return nullptr;
        chunk->allocated = 1; // Mix_FreeChunk releases the samples with it
        chunk->abuf = m_buffer;
        chunk->alen = Uint32(bytes);
        chunk->volume = MIX_MAX_VOLUME;
        // The buffer now belongs to the chunk; clearing the pointer keeps the destructor's
        // SDL_free from releasing it.
        m_buffer = nullptr;
        m_size = m_capacity = 0;
        return ChunkPtr(chunk);
    }

private:
    // Flushing pushes out the samples the converter still holds back for resampling, and drain
    // then collects them.
    bool flush() { return SDL_AudioStreamFlush(m_stream) == 0 && drain(); }
    bool drain()
    {
        for (;;) {
            const int available = SDL_AudioStreamAvailable(m_stream);
            if (available <= 0)
                return true;
            // The buffer doubles, or grows to what is needed plus 64 KiB when doubling is not
            // enough, so repeated small puts do not copy the buffer each time.
            if (m_size + size_t(available) > m_capacity) {
                const size_t capacity = std::max(m_capacity * 2, m_size + size_t(available) + (1u << 16));
                auto* grown = static_cast<Uint8*>(SDL_realloc(m_buffer, capacity));
                if (!grown)
                    return false;
                m_buffer = grown;
                m_capacity = capacity;
            }
            const int got = SDL_AudioStreamGet(m_stream, m_buffer + m_size, available);
            // A negative result is an error; zero means nothing more is ready for now.
            if (got <= 0)
                return got == 0;
            m_size += size_t(got);
        }
    }

    const MixerFormat& m_out;
    SDL_AudioStream* m_stream = nullptr;
    Uint8* m_buffer = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};

constexpr size_t kPiece = 1u << 15; // bytes decoded between two looks at the cancel flag

// A short file gives fewer bytes than asked, and a file that cannot be opened gives none, so
// callers check the size before comparing.
std::vector<uint8_t> readHead(const std::string& path, size_t bytes)
{
    std::vector<uint8_t> head(bytes);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return {};
    head.resize(std::fread(head.data(), 1, bytes, f));
    std::fclose(f);
    return head;
}

std::vector<uint8_t> readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened yields an empty vector.
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The mixer's bytes for ms milliseconds of sound.
size_t bytesFor(double ms, const MixerFormat& mixer)
{
    // E.g. 1500 ms at 44100 Hz is 66150 frames, and at 4 bytes per frame for 16-bit stereo that is
    // 264600 bytes.
    const double frames = ms * mixer.rate / 1000.0;
    return size_t(frames) * size_t(SDL_AUDIO_BITSIZE(mixer.format) / 8 * mixer.channels);
}

// SDL_LoadWAV reads the whole file. The samples are then converted in kPiece-sized pieces, so the
// cancel flag is seen between them.
ChunkPtr decodeWav(const std::string& path, const MixerFormat& mixer, const std::atomic<bool>& cancelled)
{
    SDL_AudioSpec wavFormat{};
    Uint8* samples = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(path.c_str(), &wavFormat, &samples, &length))
        return nullptr;
    PcmSink sink(mixer);
    bool ok = sink.begin(wavFormat.format, wavFormat.channels, wavFormat.freq);
    for (size_t at = 0; ok && at < length && !cancelled; at += kPiece)
        ok = sink.put(samples + at, std::min<size_t>(kPiece, length - at));
    SDL_FreeWAV(samples);
    return ok && !cancelled ? sink.finish() : nullptr;
}

ChunkPtr decodeMp3(const std::string& path, const MixerFormat& mixer, const std::atomic<bool>& cancelled)
{
    // Initialised once per process on the first call; a failed init makes every MP3 load return
    // null.
    static const bool ready = mpg123_init() == MPG123_OK;
    if (!ready)
        return nullptr;
    struct Closer {
        void operator()(mpg123_handle* h) const
        {
            mpg123_close(h);
            mpg123_delete(h);
        }
    };
    std::unique_ptr<mpg123_handle, Closer> handle(mpg123_new(nullptr, nullptr));
    if (!handle)
        return nullptr;
    mpg123_param(handle.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // Forces 16-bit signed stereo output, so the sink is begun with AUDIO_S16SYS whatever the
    // file's own format.
    if (mpg123_open_fixed(handle.get(), path.c_str(), MPG123_STEREO, MPG123_ENC_SIGNED_16) != MPG123_OK)
        return nullptr;
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(handle.get(), &rate, &channels, &encoding) != MPG123_OK)
        return nullptr;
    PcmSink sink(mixer);
    if (!sink.begin(AUDIO_S16SYS, channels, int(rate)))
        return nullptr;
    // mpg123_length may give a negative value, which reserveFrames ignores.
    sink.reserveFrames(int64_t(mpg123_length(handle.get())), int(rate));
    std::vector<unsigned char> piece(kPiece);
    while (!cancelled) {
        size_t done = 0;
        const int result = mpg123_read(handle.get(), piece.data(), piece.size(), &done);
        if (done > 0 && !sink.put(piece.data(), done))
            return nullptr;
        // Samples read before a format change have already been put under the old format; begin
        // flushes them out before it switches.
        if (result == MPG123_NEW_FORMAT) {
            if (mpg123_getformat(handle.get(), &rate, &channels, &encoding) != MPG123_OK
                || !sink.begin(AUDIO_S16SYS, channels, int(rate)))
                return nullptr;
        } else if (result != MPG123_OK) {
            break; // the end, or a fault: what was decoded plays
        }
    }
    return cancelled ? nullptr : sink.finish();
}

// Null also when the file is an Ogg file of another codec.
ChunkPtr decodeVorbis(const std::string& path, const MixerFormat& mixer, const std::atomic<bool>& cancelled)
{
    OggVorbis_File file;
    if (ov_fopen(path.c_str(), &file) != 0)
        return nullptr;
    struct Clear {
        OggVorbis_File* f;
        ~Clear() { ov_clear(f); }
    } clear{&file};
    PcmSink sink(mixer);
    int section = -1, channels = 0;
    long rate = 0;
    std::vector<char> piece(kPiece);
    while (!cancelled) {
        int now = 0;
        // Asks for 16-bit signed samples in host byte order (the endianness flag), matching
        // AUDIO_S16SYS.
        const long got = ov_read(&file, piece.data(), int(piece.size()), SDL_BYTEORDER == SDL_BIG_ENDIAN, 2, 1, &now);
        // A hole is a gap in the stream, and reading goes on past it.
        if (got == OV_HOLE)
            continue;
        if (got <= 0)
            break;
        // A chained stream may change format at a new section. The first section always differs
        // from -1, so the sink is begun before the first put; after that it is begun again only
        // when the channels or the rate really change.
        if (now != section) {
            const vorbis_info* info = ov_info(&file, now);
            if (!info)
                break;
            if (info->channels != channels || info->rate != rate) {
                channels = info->channels;
                rate = info->rate;
                if (!sink.begin(AUDIO_S16SYS, channels, int(rate)))
                    return nullptr;
            }
            section = now;
        }
        if (!sink.put(piece.data(), size_t(got)))
            return nullptr;
    }
    return cancelled ? nullptr : sink.finish();
}

// Renders the MIDI piece to its last note and the ring-out; null without a
// soundfont that loads.
ChunkPtr decodeMidi(const std::vector<uint8_t>& bytes, double lengthMs, const MixerFormat& mixer,
                    const std::atomic<bool>& cancelled)
{
    MidiSynth synth(bytes.data(), bytes.size(), double(mixer.rate), mixer.soundFonts);
    if (!synth.ready())
        return nullptr;
    const double rate = synth.rate();
    PcmSink sink(mixer);
    if (!sink.begin(AUDIO_S16SYS, 2, int(rate)))
        return nullptr;
    // The rendered sound stops at the piece's length plus kMidiTailMs, even if the synthesizer is
    // still playing.
    const size_t limit = bytesFor(lengthMs + kMidiTailMs, mixer);
    constexpr int kFrames = 1024;
    // Interleaved stereo: two int16 values per frame.
    std::vector<int16_t> piece(kFrames * 2);
    while (!cancelled && sink.size() < limit && synth.playing()) {
        if (!synth.write(piece.data(), kFrames) || !sink.put(piece.data(), piece.size() * sizeof(int16_t)))
            return nullptr;
    }
    // The last 1024-frame block can overshoot limit, and finish(limit) trims it back to limit,
    // rounded down to whole frames.
    return cancelled ? nullptr : sink.finish(limit);
}

// SDL_mixer's own decoders, for what the ones above do not read.
ChunkPtr decodeWithMixer(const std::string& path, double midiMs, const MixerFormat& mixer)
{
    std::lock_guard<std::mutex> lock(mixerLoadLock());
    ChunkPtr chunk(Mix_LoadWAV(path.c_str()));
    // A MIDI sound is rendered with seconds of silence behind it; it ends
    // with its last note, as music does.
    if (chunk && midiMs >= 0) {
        const size_t bytes = bytesFor(midiMs + kMidiTailMs, mixer);
        // The chunk is only ever shortened, never lengthened.
        if (bytes < chunk->alen)
            chunk->alen = Uint32(bytes);
    }
    return chunk;
}

bool startsWith(const std::vector<uint8_t>& head, size_t at, const char* text)
{
    const size_t n = std::strlen(text);
    // The size check comes first, so a short head is never compared past its end.
    return head.size() >= at + n && std::memcmp(head.data() + at, text, n) == 0;
}

} // namespace

ChunkPtr decodeSound(const std::string& path, const MixerFormat& mixer, const std::atomic<bool>& cancelled)
{
    // Without a usable mixer rate and channel count, no conversion can be set up.
    if (mixer.rate <= 0 || mixer.channels <= 0)
        return nullptr;
    const std::vector<uint8_t> head = readHead(path, 12);
    if (looksLikeMidi(head.data(), head.size())) {
        // A MIDI file needs all of its bytes so that its length can be measured before rendering.
        const std::vector<uint8_t> bytes = readAll(path);
        const double ms = midiLengthMs(bytes.data(), bytes.size());
        if (ms < 0)
            return nullptr; // the synthesizer takes anything; only real MIDI plays
        if (ChunkPtr chunk = decodeMidi(bytes, ms, mixer, cancelled))
            return chunk;
        // When rendering yields nothing, SDL_mixer gets the file instead, cut to the same length.
        return cancelled ? nullptr : decodeWithMixer(path, ms, mixer);
    }
    if (startsWith(head, 0, "RIFF") && startsWith(head, 8, "WAVE"))
        return decodeWav(path, mixer, cancelled);
    // Raw MPEG audio starts with a frame sync: 0xFF, then a byte with its top three bits set.
    const bool mpegSync = head.size() >= 2 && head[0] == 0xFF && (head[1] & 0xE0) == 0xE0;
    if (startsWith(head, 0, "ID3") || mpegSync)
        return decodeMp3(path, mixer, cancelled);
    // An Ogg file that is not Vorbis makes decodeVorbis return null and falls through to
    // SDL_mixer.
    if (startsWith(head, 0, "OggS")) {
        if (ChunkPtr chunk = decodeVorbis(path, mixer, cancelled))
            return chunk;
    }
    return cancelled ? nullptr : decodeWithMixer(path, -1, mixer);
}

} // namespace platform
