// AVI files written through the export's calls, read back by ffprobe and
// ffmpeg (what players see) and by a small RIFF reader of the test's own
// (what the bytes are); and the WAV reader for the sound track.

#include "platform/avifile.h"
#include "platform/wavfile.h"
#include "platform/wintypes.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace platform;
using Bytes = std::vector<uint8_t>;

namespace {

// --- the file as bytes -----------------------------------------------------

uint32_t le32(const Bytes& b, size_t at)
{
    return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) | (uint32_t(b[at + 3]) << 24);
}
uint16_t le16(const Bytes& b, size_t at) { return uint16_t(b[at] | (b[at + 1] << 8)); }
uint64_t le64(const Bytes& b, size_t at) { return le32(b, at) | (uint64_t(le32(b, at + 4)) << 32); }
std::string id(const Bytes& b, size_t at) { return std::string(reinterpret_cast<const char*>(&b[at]), 4); }

struct Chunk {
    std::string path; // e.g. "AVI /hdrl/strl/strh"
    size_t offset;    // of the chunk header
    uint32_t size;
};

// Every chunk of the file, lists opened; fails the test on a chunk that
// runs past its list or the file.
std::vector<Chunk> chunks(const Bytes& b)
{
    std::vector<Chunk> out;
    struct Level {
        std::string path;
        size_t end;
    };
    std::vector<Level> stack{{"", b.size()}};
    size_t pos = 0;
    while (pos < b.size()) {
        while (pos >= stack.back().end)
            stack.pop_back();
        EXPECT_LE(pos + 8, stack.back().end) << "chunk header cut off at " << pos;
        if (pos + 8 > stack.back().end)
            break;
        const std::string name = id(b, pos);
        const uint32_t size = le32(b, pos + 4);
        const size_t end = pos + 8 + size + (size & 1);
        EXPECT_LE(pos + 8 + size, stack.back().end) << name << " at " << pos << " runs past its list";
        if (pos + 8 + size > stack.back().end)
            break;
        if (name == "RIFF" || name == "LIST") {
            const std::string path = stack.back().path + id(b, pos + 8) + "/";
            out.push_back({path, pos, size});
            stack.push_back({path, pos + 8 + size});
            pos += 12;
        } else {
            out.push_back({stack.back().path + name, pos, size});
            pos = end;
        }
    }
    return out;
}

std::vector<Chunk> named(const std::vector<Chunk>& all, const std::string& path)
{
    std::vector<Chunk> out;
    for (const Chunk& c : all)
        if (c.path == path)
            out.push_back(c);
    return out;
}

Bytes readBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = f.readAll();
    return Bytes(all.begin(), all.end());
}

// --- what other programs make of it ----------------------------------------

struct ProgramRun {
    bool ok;
    QByteArray out;
    QByteArray err;
};

ProgramRun run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return {false, {}, "did not finish"};
    }
    return {p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

bool haveFfmpeg()
{
    return !QStandardPaths::findExecutable("ffprobe").isEmpty() && !QStandardPaths::findExecutable("ffmpeg").isEmpty();
}

QJsonArray probeStreams(const QString& file, const QStringList& extra = {})
{
    const ProgramRun r
        = run("ffprobe", QStringList{"-v", "error"} + extra + QStringList{"-show_streams", "-of", "json", file});
    EXPECT_TRUE(r.ok) << r.err.toStdString();
    EXPECT_EQ(r.err, QByteArray()) << "ffprobe complains";
    return QJsonDocument::fromJson(r.out).object().value("streams").toArray();
}

QJsonObject streamOfType(const QJsonArray& streams, const QString& type)
{
    for (const auto& s : streams)
        if (s.toObject().value("codec_type").toString() == type)
            return s.toObject();
    return {};
}

// What ffmpeg prints while decoding every stream: nothing for a sound file.
QByteArray decodeComplaints(const QString& file)
{
    const ProgramRun r = run("ffmpeg", {"-v", "error", "-i", file, "-f", "null", "-"});
    return r.ok ? r.err : "ffmpeg failed: " + r.err;
}

// The decoded video as bgr24 rows from the top, or the sound as its bytes.
QByteArray decodedVideo(const QString& file)
{
    return run("ffmpeg", {"-v", "error", "-i", file, "-map", "0:v", "-fps_mode", "passthrough", "-f", "rawvideo",
                          "-pix_fmt", "bgr24", "-"})
        .out;
}
QByteArray decodedSound(const QString& file)
{
    return run("ffmpeg", {"-v", "error", "-i", file, "-map", "0:a", "-c:a", "copy", "-f", "data", "-"}).out;
}

// --- writing as the export does --------------------------------------------

// A frame's pixel block: rows bottom-up, each padded to 4 bytes with zeros.
Bytes frameBlock(int width, int height, int k)
{
    const size_t stride = dibStride(uint64_t(width), 24);
    Bytes px(stride * size_t(height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 3; ++x)
            px[size_t(y) * stride + size_t(x)] = uint8_t(k * 37 + y * 11 + x * 5 + (x * y) / 7);
    return px;
}

// What a decoder shows of it: rows from the top, no padding.
QByteArray shownFrame(int width, int height, int k)
{
    const Bytes px = frameBlock(width, height, k);
    const size_t stride = dibStride(uint64_t(width), 24);
    QByteArray out;
    for (int y = height - 1; y >= 0; --y)
        out.append(reinterpret_cast<const char*>(&px[size_t(y) * stride]), width * 3);
    return out;
}

BITMAPINFOHEADER videoFormat(int width, int height)
{
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = 24;
    h.biCompression = BI_RGB;
    h.biSizeImage = uint32_t(dibStride(uint64_t(width), 24) * uint64_t(height));
    return h;
}

// A 16-bit WAV file of the given layout holding samples.
QByteArray wavFile(const Bytes& samples, uint32_t rate, uint16_t channels, bool canonical)
{
    const uint16_t block = uint16_t(channels * 2);
    QByteArray body;
    auto put = [&body](uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            body.append(char(v >> (8 * i)));
    };
    body.append("WAVE");
    body.append("fmt ");
    put(canonical ? 16 : 18, 4);
    put(1, 2);
    put(channels, 2);
    put(rate, 4);
    put(rate * block, 4);
    put(block, 2);
    put(16, 2);
    if (!canonical) {
        put(0, 2); // cbSize
        body.append("LIST");
        put(13, 4);
        body.append("INFOISFT\x05\0\0\0x", 13);
        body.append('\0'); // pad of the odd-sized LIST
    }
    body.append("data");
    put(uint32_t(samples.size()), 4);
    body.append(reinterpret_cast<const char*>(samples.data()), qsizetype(samples.size()));
    QByteArray file("RIFF");
    const uint32_t riffSize = uint32_t(body.size());
    file.append(reinterpret_cast<const char*>(&riffSize), 4);
    return file + body;
}

Bytes soundSamples(size_t bytes)
{
    Bytes s(bytes);
    for (size_t i = 0; i < bytes; ++i)
        s[i] = uint8_t((i * 7919) >> 3);
    return s;
}

struct Export {
    int width = 100;
    int height = 60;
    int fps = 5;
    QByteArray wav; // empty: no sound track
};

// While they live, files are cut off as on a full disk, or go on in a new
// RIFF part at a small size.
struct FileSizeLimit {
    explicit FileSizeLimit(uint64_t bytes) { setAviFileSizeLimitForTest(bytes); }
    ~FileSizeLimit() { setAviFileSizeLimitForTest(UINT64_MAX); }
};
struct PartSize {
    explicit PartSize(uint64_t bytes) { setAviPartSizeForTest(bytes); }
    ~PartSize() { setAviPartSizeForTest(0); }
};

// Writes frames 0..count-1 (positions 1..count) the way the video export
// does; the results of the writes are collected in writeResults, and
// afterFrame is called after each frame with its number.
void writeLikeExport(const QString& path, const Export& e, int count, std::vector<HRESULT>* writeResults = nullptr,
                     const std::function<void(int)>& afterFrame = {})
{
    AVIFileInit();
    PAVIFILE file = nullptr;
    ASSERT_EQ(AVIFileOpen(&file, path, 0x1011), AVIERR_OK);
    if (!e.wav.isEmpty()) {
        WavSound wav;
        ASSERT_TRUE(readWavSound(reinterpret_cast<const uint8_t*>(e.wav.constData()), size_t(e.wav.size()), wav));
        AVISTREAMINFO info{};
        info.fccType = streamtypeAUDIO;
        info.dwScale = wav.blockSize;
        info.dwRate = wav.blockSize * wav.format.nSamplesPerSec;
        info.dwQuality = 0xFFFFFFFF;
        info.dwSampleSize = wav.blockSize;
        PAVISTREAM sound = nullptr;
        ASSERT_EQ(AVIFileCreateStream(file, &sound, &info), AVIERR_OK);
        ASSERT_EQ(AVIStreamSetFormat(sound, 0, &wav.format, sizeof wav.format), AVIERR_OK);
        PAVISTREAM editable = nullptr;
        ASSERT_EQ(CreateEditableStream(&editable, sound), AVIERR_OK);
        int32_t samples = -1;
        int32_t bytes = -1;
        // Through the second handle; whole samples only.
        const int32_t whole = int32_t(wav.dataSize / wav.blockSize);
        EXPECT_EQ(AVIStreamWrite(editable, 0, whole, e.wav.constData() + wav.dataOffset, int32_t(wav.dataSize), 0,
                                 &samples, &bytes),
                  AVIERR_OK);
        EXPECT_EQ(samples, whole);
        EXPECT_EQ(bytes, whole * wav.blockSize);
        AVIStreamRelease(editable);
        AVIStreamRelease(sound);
    }
    AVISTREAMINFO info{};
    info.fccType = streamtypeVIDEO;
    info.dwScale = uint32_t(1000 / e.fps);
    info.dwRate = 1000;
    info.rcFrame = {0, 0, e.width, e.height};
    PAVISTREAM video = nullptr;
    ASSERT_EQ(AVIFileCreateStream(file, &video, &info), AVIERR_OK);
    const BITMAPINFOHEADER format = videoFormat(e.width, e.height);
    ASSERT_EQ(AVIStreamSetFormat(video, 0, &format, sizeof format), AVIERR_OK);
    for (int k = 0; k < count; ++k) {
        const Bytes px = frameBlock(e.width, e.height, k);
        const HRESULT r = AVIStreamWrite(video, 1 + k, 1, px.data(), int32_t(px.size()), AVIIF_KEYFRAME, nullptr, nullptr);
        if (writeResults)
            writeResults->push_back(r);
        else
            EXPECT_EQ(r, AVIERR_OK) << "frame " << k;
        if (afterFrame)
            afterFrame(k);
    }
    PAVISTREAM editable = nullptr;
    EXPECT_EQ(CreateEditableStream(&editable, video), AVIERR_OK);
    AVIStreamRelease(editable);
    AVIStreamRelease(video);
    AVIFileRelease(file);
    AVIFileExit();
}

// Every frame decoded from the file is frame 0, 1, ... as written; the
// number of frames decoded.
int checkDecodedFrames(const QString& path, int width, int height)
{
    const QByteArray all = decodedVideo(path);
    const qsizetype frameBytes = qsizetype(width) * height * 3;
    EXPECT_EQ(all.size() % frameBytes, 0);
    const int frames = int(all.size() / frameBytes);
    for (int k = 0; k < frames; ++k)
        if (all.mid(k * frameBytes, frameBytes) != shownFrame(width, height, k)) {
            ADD_FAILURE() << "decoded frame " << k << " differs from frame " << k << " written";
            break;
        }
    return frames;
}

// The index entries of both kinds point at chunks of their stream with
// their sizes, and list every chunk once; answers the frame chunks per RIFF
// part of the given stream id.
std::vector<int> checkIndexes(const Bytes& b, const std::vector<Chunk>& all, const std::string& frameId)
{
    std::vector<int> perPart;
    size_t dataChunks = 0;
    for (const Chunk& c : all)
        if (c.path.find("/movi/") != std::string::npos && !c.path.ends_with("/")
            && c.path.substr(c.path.size() - 4, 2) != "ix")
            ++dataChunks;
    for (const Chunk& part : all) {
        if (part.path != "AVI /" && part.path != "AVIX/")
            continue;
        int frames = 0;
        for (const Chunk& c : all)
            if (c.offset > part.offset && c.offset < part.offset + 8 + part.size && c.path.ends_with("/movi/" + frameId))
                ++frames;
        perPart.push_back(frames);
    }
    // idx1: offsets from the "movi" form type of the first part.
    const auto movi = named(all, "AVI /movi/");
    const auto idx1 = named(all, "AVI /idx1");
    EXPECT_EQ(movi.size(), 1u);
    EXPECT_EQ(idx1.size(), 1u);
    if (movi.size() != 1 || idx1.size() != 1)
        return perPart;
    const size_t moviAt = movi[0].offset + 8;
    size_t firstPartChunks = 0;
    for (const Chunk& c : all)
        if (c.path.starts_with("AVI /movi/") && !c.path.ends_with("/") && !c.path.starts_with("AVI /movi/ix"))
            ++firstPartChunks;
    EXPECT_EQ(idx1[0].size, 16 * firstPartChunks);
    for (size_t e = idx1[0].offset + 8; e + 16 <= idx1[0].offset + 8 + idx1[0].size; e += 16) {
        const size_t at = moviAt + le32(b, e + 8);
        if (at + 8 > b.size()) {
            ADD_FAILURE() << "idx1 entry at " << e << " points past the file";
            break;
        }
        EXPECT_EQ(id(b, at), id(b, e)) << "idx1 entry at " << e;
        EXPECT_EQ(le32(b, at + 4), le32(b, e + 12)) << "idx1 entry at " << e;
        EXPECT_EQ(le32(b, e + 4), 0x10u) << "every chunk is a key frame";
    }
    // Super indexes in the stream headers, standard indexes in each part.
    size_t indexed = 0;
    for (const Chunk& indx : named(all, "AVI /hdrl/strl/indx")) {
        const size_t d = indx.offset + 8;
        EXPECT_EQ(le16(b, d), 4);
        EXPECT_EQ(b[d + 3], 0); // index of indexes
        const uint32_t inUse = le32(b, d + 4);
        EXPECT_LE(inUse, perPart.size());
        for (uint32_t i = 0; i < inUse; ++i) {
            const size_t ix = size_t(le64(b, d + 24 + 16 * i));
            EXPECT_EQ(id(b, ix).substr(0, 2), "ix");
            EXPECT_EQ(le32(b, ix + 4) + 8, le32(b, d + 24 + 16 * i + 8));
            const uint32_t entries = le32(b, ix + 12);
            EXPECT_EQ(le32(b, ix + 16), le32(b, d + 8)) << "chunk id";
            const uint64_t base = le64(b, ix + 20);
            for (uint32_t k = 0; k < entries; ++k) {
                const size_t at = size_t(base + le32(b, ix + 32 + 8 * k));
                EXPECT_EQ(le32(b, at - 8), le32(b, d + 8)) << "standard index entry " << k;
                EXPECT_EQ(le32(b, at - 4), le32(b, ix + 36 + 8 * k) & 0x7FFFFFFF) << "standard index entry " << k;
            }
            indexed += entries;
        }
    }
    EXPECT_EQ(indexed, dataChunks);
    return perPart;
}

struct ExportCase {
    const char* name;
    Export e;
    int frames;
    const char* frameRate; // as ffprobe gives it: r_frame_rate, avg_frame_rate
    const char* averageRate;
};

class AviExport : public testing::TestWithParam<ExportCase> {};

// The file has the streams, headers and frames the export gave, and
// ffmpeg reads and decodes it without a word.
TEST_P(AviExport, FileHoldsWhatWasWritten)
{
    if (!haveFfmpeg())
        GTEST_SKIP() << "ffprobe/ffmpeg are not installed";
    const ExportCase& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath("out.avi");
    writeLikeExport(path, c.e, c.frames);

    const bool withSound = !c.e.wav.isEmpty();
    const QJsonArray streams = probeStreams(path);
    ASSERT_EQ(streams.size(), withSound ? 2 : 1);
    const QJsonObject v = streamOfType(streams, "video");
    EXPECT_EQ(v.value("index").toInt(), withSound ? 1 : 0);
    EXPECT_EQ(v.value("codec_name").toString(), "rawvideo");
    EXPECT_EQ(v.value("pix_fmt").toString(), "bgr24");
    EXPECT_EQ(v.value("width").toInt(), c.e.width);
    EXPECT_EQ(v.value("height").toInt(), c.e.height);
    EXPECT_EQ(v.value("r_frame_rate").toString(), c.frameRate);
    EXPECT_EQ(v.value("avg_frame_rate").toString(), c.averageRate);
    EXPECT_EQ(v.value("nb_frames").toString(), c.frames ? QString::number(c.frames) : QString());
    EXPECT_EQ(decodeComplaints(path), QByteArray());
    EXPECT_EQ(checkDecodedFrames(path, c.e.width, c.e.height), c.frames);

    WavSound wav;
    if (withSound) {
        ASSERT_TRUE(readWavSound(reinterpret_cast<const uint8_t*>(c.e.wav.constData()), size_t(c.e.wav.size()), wav));
        const QJsonObject a = streamOfType(streams, "audio");
        EXPECT_EQ(a.value("index").toInt(), 0);
        EXPECT_EQ(a.value("codec_name").toString(), "pcm_s16le");
        EXPECT_EQ(a.value("sample_rate").toString(), QString::number(wav.format.nSamplesPerSec));
        EXPECT_EQ(a.value("channels").toInt(), int(wav.format.nChannels));
        const size_t whole = wav.dataSize / wav.blockSize * wav.blockSize;
        EXPECT_EQ(decodedSound(path), c.e.wav.mid(qsizetype(wav.dataOffset), qsizetype(whole)));
    }

    // The bytes: headers as given, frames as padded pixel blocks.
    const Bytes b = readBytes(path);
    const auto all = chunks(b);
    const auto avih = named(all, "AVI /hdrl/avih");
    ASSERT_EQ(avih.size(), 1u);
    const size_t h = avih[0].offset + 8;
    EXPECT_EQ(le32(b, h), uint32_t(1000 / c.e.fps) * 1000u) << "microseconds per frame";
    EXPECT_EQ(le32(b, h + 16), uint32_t(c.frames)) << "frames";
    EXPECT_EQ(le32(b, h + 24), withSound ? 2u : 1u) << "streams";
    EXPECT_EQ(le32(b, h + 32), uint32_t(c.e.width));
    EXPECT_EQ(le32(b, h + 36), uint32_t(c.e.height));

    const auto strh = named(all, "AVI /hdrl/strl/strh");
    const auto strf = named(all, "AVI /hdrl/strl/strf");
    ASSERT_EQ(strh.size(), withSound ? 2u : 1u);
    ASSERT_EQ(strf.size(), strh.size());
    const size_t vh = strh.back().offset + 8;
    EXPECT_EQ(id(b, vh), "vids");
    EXPECT_EQ(le32(b, vh + 4), 0u) << "handler";
    EXPECT_EQ(le32(b, vh + 20), uint32_t(1000 / c.e.fps)) << "scale";
    EXPECT_EQ(le32(b, vh + 24), 1000u) << "rate";
    EXPECT_EQ(le32(b, vh + 28), c.frames ? 1u : 0u) << "start: the first frame went to position 1";
    EXPECT_EQ(le32(b, vh + 32), uint32_t(c.frames)) << "length";
    EXPECT_EQ(le32(b, vh + 44), 0u) << "sample size";
    EXPECT_EQ(le32(b, vh + 48), 0u) << "frame rectangle (0, 0, w, h)";
    EXPECT_EQ(le32(b, vh + 52), uint32_t(c.e.width) | (uint32_t(c.e.height) << 16)) << "frame rectangle (0, 0, w, h)";
    const BITMAPINFOHEADER format = videoFormat(c.e.width, c.e.height);
    ASSERT_EQ(strf.back().size, 40u);
    EXPECT_EQ(std::memcmp(&b[strf.back().offset + 8], &format, 40), 0);
    if (withSound) {
        const size_t ah = strh[0].offset + 8;
        EXPECT_EQ(id(b, ah), "auds");
        EXPECT_EQ(le32(b, ah + 20), wav.blockSize) << "scale";
        EXPECT_EQ(le32(b, ah + 24), wav.blockSize * wav.format.nSamplesPerSec) << "rate";
        EXPECT_EQ(le32(b, ah + 28), 0u) << "start";
        EXPECT_EQ(le32(b, ah + 32), wav.dataSize / wav.blockSize) << "length";
        EXPECT_EQ(le32(b, ah + 40), 0xFFFFFFFFu) << "quality";
        EXPECT_EQ(le32(b, ah + 44), wav.blockSize) << "sample size";
        ASSERT_EQ(strf[0].size, 18u);
        EXPECT_EQ(std::memcmp(&b[strf[0].offset + 8], &wav.format, 18), 0);
    }
    const std::string frameId = withSound ? "01db" : "00db";
    const auto frames = named(all, "AVI /movi/" + frameId);
    ASSERT_EQ(frames.size(), size_t(c.frames));
    const size_t stride = dibStride(uint64_t(c.e.width), 24);
    for (int k = 0; k < c.frames; ++k) {
        ASSERT_EQ(frames[size_t(k)].size, stride * size_t(c.e.height));
        const Bytes px = frameBlock(c.e.width, c.e.height, k);
        EXPECT_EQ(std::memcmp(&b[frames[size_t(k)].offset + 8], px.data(), px.size()), 0) << "frame " << k;
    }
    checkIndexes(b, all, frameId);
}

INSTANTIATE_TEST_SUITE_P(
    AviFile, AviExport,
    testing::Values(
        // Rows of 300 bytes, no padding; a canonical WAV file.
        ExportCase{"Width100WithSound", {100, 60, 5, wavFile(soundSamples(4 * 44100 + 4 * 17), 44100, 2, true)}, 7,
                   "5/1", "5/1"},
        // Rows of 330 bytes padded to 332; 3 frames per second are 3.003.
        ExportCase{"Width110ThreePerSecond", {110, 50, 3, {}}, 4, "3/1", "1000/333"},
        // Escape right away: no frame; the sound from a WAV with more chunks,
        // its last sample cut short.
        ExportCase{"NoFrameSoundWithListChunk", {64, 48, 5, wavFile(soundSamples(2 * 22050 + 1), 22050, 1, false)}, 0,
                   "5/1", "5/1"}),
    [](const testing::TestParamInfo<ExportCase>& p) { return std::string(p.param.name); });

// Past the part size the file goes on in "AVIX" parts, each with its own
// indexes under the super indexes of the header; players read it to its
// last frame.
TEST(AviFile, LongFileGoesOnInFurtherRiffParts)
{
    if (!haveFfmpeg())
        GTEST_SKIP() << "ffprobe/ffmpeg are not installed";
    constexpr uint64_t kPart = 256 * 1024;
    PartSize parts(kPart);
    QTemporaryDir dir;
    const QString path = dir.filePath("long.avi");
    const Export e{100, 60, 5, wavFile(soundSamples(4 * 44100), 44100, 2, true)};
    writeLikeExport(path, e, 60);

    const QJsonArray streams = probeStreams(path, {"-count_frames"});
    ASSERT_EQ(streams.size(), 2);
    const QJsonObject v = streamOfType(streams, "video");
    EXPECT_EQ(v.value("nb_frames").toString(), "60");
    EXPECT_EQ(v.value("nb_read_frames").toString(), "60");
    EXPECT_EQ(decodeComplaints(path), QByteArray());
    EXPECT_EQ(checkDecodedFrames(path, e.width, e.height), 60);
    EXPECT_EQ(decodedSound(path), e.wav.mid(44));

    const Bytes b = readBytes(path);
    const auto all = chunks(b);
    const auto riffs = [&] {
        std::vector<Chunk> out;
        for (const Chunk& c : all)
            if (c.path == "AVI /" || c.path == "AVIX/")
                out.push_back(c);
        return out;
    }();
    ASSERT_GE(riffs.size(), 4u);
    EXPECT_EQ(riffs[0].path, "AVI /");
    for (const Chunk& r : riffs)
        EXPECT_LE(r.size + 8, kPart);
    EXPECT_EQ(riffs.back().offset + 8 + riffs.back().size, b.size());
    const std::vector<int> perPart = checkIndexes(b, all, "01db");
    ASSERT_EQ(perPart.size(), riffs.size());
    int total = 0;
    for (int n : perPart)
        total += n;
    EXPECT_EQ(total, 60);
    const auto avih = named(all, "AVI /hdrl/avih");
    const auto dmlh = named(all, "AVI /hdrl/odml/dmlh");
    ASSERT_EQ(avih.size(), 1u);
    ASSERT_EQ(dmlh.size(), 1u);
    EXPECT_EQ(le32(b, avih[0].offset + 8 + 16), uint32_t(perPart[0])) << "frames of the first part";
    EXPECT_EQ(le32(b, dmlh[0].offset + 8), 60u) << "frames of the whole file";
    const auto indx = named(all, "AVI /hdrl/strl/indx");
    ASSERT_EQ(indx.size(), 2u);
    EXPECT_EQ(le32(b, indx[0].offset + 12), 1u) << "the sound lies in the first part";
    EXPECT_EQ(le32(b, indx[1].offset + 12), uint32_t(riffs.size()) - (perPart[0] ? 0 : 1));
}

// A file past 1 GiB of real size (1024 x 768 frames), written to memory
// when there is room there: read to its last frame. The frames come from
// one buffer, each stamped with its number.
TEST(AviFile, FileAboveOneGiBPlaysToItsLastFrame)
{
    if (!haveFfmpeg())
        GTEST_SKIP() << "ffprobe/ffmpeg are not installed";
    constexpr int kWidth = 1024;
    constexpr int kHeight = 768;
    constexpr int kFrames = 480; // 1.05 GiB of frames
    constexpr uint64_t kNeeded = 2ull << 30;
    QString folder;
    for (const QString& candidate : {QStringLiteral("/dev/shm"), QDir::tempPath()}) {
        struct statvfs fs {};
        if (::statvfs(QFile::encodeName(candidate).constData(), &fs) == 0 && uint64_t(fs.f_bavail) * fs.f_frsize >= kNeeded
            && QFileInfo(candidate).isWritable()) {
            folder = candidate;
            break;
        }
    }
    if (folder.isEmpty())
        GTEST_SKIP() << "no folder with 2 GiB free";
    QTemporaryDir dir(folder + "/lumivox-avi-XXXXXX");
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("big.avi");

    PAVIFILE file = nullptr;
    ASSERT_EQ(AVIFileOpen(&file, path, 0x1011), AVIERR_OK);
    const AVISTREAMINFO info = [] {
        AVISTREAMINFO i{};
        i.fccType = streamtypeVIDEO;
        i.dwScale = 200;
        i.dwRate = 1000;
        i.rcFrame = {0, 0, kWidth, kHeight};
        return i;
    }();
    PAVISTREAM video = nullptr;
    ASSERT_EQ(AVIFileCreateStream(file, &video, &info), AVIERR_OK);
    const BITMAPINFOHEADER format = videoFormat(kWidth, kHeight);
    ASSERT_EQ(AVIStreamSetFormat(video, 0, &format, sizeof format), AVIERR_OK);
    Bytes px(size_t(kWidth) * kHeight * 3, 0x5A);
    for (int k = 0; k < kFrames; ++k) {
        std::memcpy(px.data(), &k, 4); // the bottom row's first pixels
        ASSERT_EQ(AVIStreamWrite(video, 1 + k, 1, px.data(), int32_t(px.size()), AVIIF_KEYFRAME, nullptr, nullptr),
                  AVIERR_OK) << k;
    }
    AVIStreamRelease(video);
    AVIFileRelease(file);

    // RIFF parts: "AVI " of at most 1 GiB, then "AVIX".
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    ASSERT_GT(f.size(), 1ll << 30);
    std::vector<std::string> forms;
    for (qint64 at = 0; at < f.size();) {
        ASSERT_TRUE(f.seek(at));
        const QByteArray head = f.read(12);
        ASSERT_EQ(head.size(), 12);
        ASSERT_EQ(head.left(4), "RIFF");
        const Bytes h(head.begin(), head.end());
        if (forms.empty()) {
            EXPECT_LE(le32(h, 4) + 8, 1u << 30);
        }
        forms.push_back(id(h, 8));
        at += 8 + le32(h, 4);
    }
    f.close();
    ASSERT_GE(forms.size(), 2u);
    EXPECT_EQ(forms[0], "AVI ");
    EXPECT_EQ(forms[1], "AVIX");

    const QJsonArray streams = probeStreams(path, {"-count_packets"});
    ASSERT_EQ(streams.size(), 1);
    EXPECT_EQ(streams[0].toObject().value("nb_frames").toString(), QString::number(kFrames));
    EXPECT_EQ(streams[0].toObject().value("nb_read_packets").toString(), QString::number(kFrames));
    // One pass decodes every frame without a complaint and gives the last.
    const QString lastOnly = QString("select=eq(n\\,%1)").arg(kFrames - 1);
    const ProgramRun decoded = run("ffmpeg", {"-v", "error", "-i", path, "-vf", lastOnly, "-fps_mode", "passthrough",
                                              "-f", "rawvideo", "-pix_fmt", "bgr24", "-"});
    EXPECT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.err, QByteArray());
    const QByteArray& last = decoded.out;
    ASSERT_EQ(last.size(), qsizetype(px.size()));
    int stamp = -1;
    std::memcpy(&stamp, last.constData() + qsizetype(kHeight - 1) * kWidth * 3, 4);
    EXPECT_EQ(stamp, kFrames - 1);
    QFile::remove(path);
}

struct KillCase {
    const char* name;
    Export e;
    uint64_t partSize; // 0: the normal size
    int written;       // frames written when the program dies
    int updated;       // frames written at the last update of the counts
    qint64 cut;        // bytes of the last chunk that did not reach the disk
};

class AviKilled : public testing::TestWithParam<KillCase> {};

// A program killed during an export leaves what its writes put on disk, the
// last chunk perhaps cut short. Players read that file to the last update
// of its counts (every second of video, every 4 MiB) or further, every frame
// as written, and the header names no frame that is not there.
TEST_P(AviKilled, FileLeftOnDiskPlaysToTheLastUpdate)
{
    if (!haveFfmpeg())
        GTEST_SKIP() << "ffprobe/ffmpeg are not installed";
    const KillCase& c = GetParam();
    PartSize parts(c.partSize);
    QTemporaryDir dir;
    const QString path = dir.filePath("export.avi");
    const QString killed = dir.filePath("killed.avi");
    writeLikeExport(path, c.e, c.written + 3, nullptr, [&](int k) {
        if (k == c.written - 1) {
            ASSERT_TRUE(QFile::copy(path, killed));
        }
    });
    ASSERT_TRUE(QFile::exists(killed));
    if (c.cut > 0) {
        QFile f(killed);
        ASSERT_TRUE(f.resize(f.size() - c.cut));
    }

    const QJsonArray streams = probeStreams(killed, {"-count_frames"});
    const bool withSound = !c.e.wav.isEmpty();
    ASSERT_EQ(streams.size(), withSound ? 2 : 1);
    const QJsonObject v = streamOfType(streams, "video");
    const int read = v.value("nb_read_frames").toString().toInt();
    EXPECT_GE(read, c.updated);
    EXPECT_LE(read, c.written);
    const int named = v.value("nb_frames").toString().toInt();
    EXPECT_GE(named, c.updated) << "frames in the header";
    EXPECT_LE(named, read) << "frames in the header";
    EXPECT_EQ(checkDecodedFrames(killed, c.e.width, c.e.height), read);
    EXPECT_EQ(decodeComplaints(killed), QByteArray());
    if (withSound) {
        WavSound wav;
        ASSERT_TRUE(readWavSound(reinterpret_cast<const uint8_t*>(c.e.wav.constData()), size_t(c.e.wav.size()), wav));
        EXPECT_EQ(decodedSound(killed), c.e.wav.mid(qsizetype(wav.dataOffset), qsizetype(wav.dataSize)));
    }
    // The file finished after all has every frame.
    const QJsonArray finished = probeStreams(path, {"-count_frames"});
    EXPECT_EQ(streamOfType(finished, "video").value("nb_read_frames").toString(), QString::number(c.written + 3));
    EXPECT_EQ(decodeComplaints(path), QByteArray());
}

INSTANTIATE_TEST_SUITE_P(
    AviFile, AviKilled,
    testing::Values(
        // Small frames are gathered; what is on disk is what the last
        // update (after 2 seconds) put there.
        KillCase{"SmallFrames", {100, 60, 5, {}}, 0, 13, 10, 0},
        KillCase{"WithSound", {100, 60, 5, wavFile(soundSamples(4 * 44100), 44100, 2, true)}, 0, 13, 10, 0},
        // Large frames go out at once: updates every 4 MiB, the frame
        // written last half on disk.
        KillCase{"LargeFramesLastOneCut", {1024, 768, 100, {}}, 0, 5, 4, 1024 * 1024},
        // In a later RIFF part, with sound at the front of the first.
        KillCase{"InFurtherPart", {100, 60, 5, wavFile(soundSamples(4 * 44100), 44100, 2, true)}, 256 * 1024, 63, 60,
                 0},
        KillCase{"InFurtherPartVideoOnly", {100, 60, 5, {}}, 256 * 1024, 63, 60, 0}),
    [](const testing::TestParamInfo<KillCase>& p) { return std::string(p.param.name); });

struct FailureCase {
    const char* name;
    int width;
    int height;
    int frames;
    uint64_t partSize; // 0: the normal size
    uint64_t limit;
    int keptFrames; // -1: at least one, no more than written before the failure
};

class AviDiskFull : public testing::TestWithParam<FailureCase> {};

constexpr uint64_t kBigFrame = 1024 * 768 * 3;
constexpr uint64_t kMoviData = 65536 + 12; // where the first chunk starts

// A write beyond the room on disk fails, and so does every later one; the
// file left behind is valid and holds the first frames written.
TEST_P(AviDiskFull, LeavesAShorterPlayableFile)
{
    if (!haveFfmpeg())
        GTEST_SKIP() << "ffprobe/ffmpeg are not installed";
    const FailureCase& c = GetParam();
    PartSize parts(c.partSize);
    QTemporaryDir dir;
    const QString path = dir.filePath("full.avi");
    std::vector<HRESULT> results;
    {
        FileSizeLimit limit(c.limit);
        writeLikeExport(path, {c.width, c.height, 5, {}}, c.frames, &results);
    }
    const auto firstFailure = std::find_if(results.begin(), results.end(), [](HRESULT r) { return r != AVIERR_OK; });
    ASSERT_NE(firstFailure, results.end()) << "no write failed";
    EXPECT_TRUE(std::all_of(firstFailure, results.end(), [](HRESULT r) { return r == AVIERR_FILEWRITE; }));
    const int written = int(firstFailure - results.begin());

    ASSERT_TRUE(QFile::exists(path));
    EXPECT_LE(uint64_t(QFile(path).size()), c.limit);
    const QJsonArray streams = probeStreams(path, {"-count_frames"});
    ASSERT_EQ(streams.size(), 1);
    const int kept = streams[0].toObject().value("nb_read_frames").toString().toInt();
    if (c.keptFrames >= 0) {
        EXPECT_EQ(kept, c.keptFrames);
    } else {
        EXPECT_GE(kept, 1);
        EXPECT_LE(kept, written);
    }
    EXPECT_EQ(streams[0].toObject().value("nb_frames").toString(), QString::number(kept));
    EXPECT_EQ(decodeComplaints(path), QByteArray());
    EXPECT_EQ(checkDecodedFrames(path, c.width, c.height), kept);
    const Bytes b = readBytes(path);
    const auto all = chunks(b);
    checkIndexes(b, all, "00db");
}

INSTANTIATE_TEST_SUITE_P(
    AviFile, AviDiskFull,
    testing::Values(
        // Frames larger than the write buffer go out at once: the third
        // fails; the index fits behind the second.
        FailureCase{"MidThirdFrame", 1024, 768, 4, 0, kMoviData + 2 * (kBigFrame + 8) + kBigFrame / 2, 2},
        // No room for the index behind the second frame: it is given up.
        FailureCase{"RightAfterSecondFrame", 1024, 768, 4, 0, kMoviData + 2 * (kBigFrame + 8), 1},
        // Small frames are gathered; the failure shows when they go out.
        FailureCase{"GatheredFrames", 100, 60, 200, 0, 1536 * 1024, -1},
        // Full in a later RIFF part.
        FailureCase{"InFurtherPart", 100, 60, 100, 256 * 1024, 700 * 1024, -1}),
    [](const testing::TestParamInfo<FailureCase>& p) { return std::string(p.param.name); });

AVISTREAMINFO videoInfo(int width, int height)
{
    AVISTREAMINFO info{};
    info.fccType = streamtypeVIDEO;
    info.dwScale = 200;
    info.dwRate = 1000;
    info.rcFrame = {0, 0, width, height};
    return info;
}

// What cannot be written is refused with an error and leaves no broken file.
TEST(AviFile, CallsRefuseWhatTheyCannotWrite)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("x.avi");
    PAVIFILE file = reinterpret_cast<PAVIFILE>(1);
    EXPECT_EQ(AVIFileOpen(&file, dir.filePath("no/such/folder.avi"), 0x1011), AVIERR_FILEOPEN);
    EXPECT_EQ(file, nullptr);
    EXPECT_EQ(AVIFileOpen(&file, path, 0), AVIERR_UNSUPPORTED) << "reading is not offered";
    {
        FileSizeLimit limit(1000);
        EXPECT_EQ(AVIFileOpen(&file, path, OF_CREATE | OF_WRITE | OF_SHARE_DENY_WRITE), AVIERR_FILEWRITE);
        EXPECT_FALSE(QFile::exists(path));
    }

    // A file whose only stream never got a format is removed.
    ASSERT_EQ(AVIFileOpen(&file, path, 0x1011), AVIERR_OK);
    EXPECT_TRUE(QFile::exists(path));
    AVISTREAMINFO info = videoInfo(8, 8);
    PAVISTREAM stream = nullptr;
    ASSERT_EQ(AVIFileCreateStream(file, &stream, &info), AVIERR_OK);
    const Bytes px(8 * 8 * 3, 0x55);
    EXPECT_EQ(AVIStreamWrite(stream, 1, 1, px.data(), int32_t(px.size()), AVIIF_KEYFRAME, nullptr, nullptr),
              AVIERR_BADFORMAT);
    AVIStreamRelease(stream);
    AVIFileRelease(file);
    EXPECT_FALSE(QFile::exists(path));

    ASSERT_EQ(AVIFileOpen(&file, path, 0x1011), AVIERR_OK);
    AVISTREAMINFO noRate = info;
    noRate.dwScale = 0;
    EXPECT_EQ(AVIFileCreateStream(file, &stream, &noRate), AVIERR_BADPARAM);
    EXPECT_EQ(stream, nullptr);
    PAVISTREAM streams[4] = {};
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(AVIFileCreateStream(file, &streams[i], &info), AVIERR_OK) << i;
    EXPECT_EQ(AVIFileCreateStream(file, &streams[3], &info), AVIERR_UNSUPPORTED) << "no room in the header";
    const BITMAPINFOHEADER format = videoFormat(8, 8);
    ASSERT_EQ(AVIStreamSetFormat(streams[0], 0, &format, sizeof format), AVIERR_OK);
    int32_t samples = -1;
    EXPECT_EQ(AVIStreamWrite(streams[0], 1, 2, px.data(), int32_t(px.size()), AVIIF_KEYFRAME, &samples, nullptr),
              AVIERR_BADPARAM) << "one frame per write";
    EXPECT_EQ(samples, 0);
    EXPECT_EQ(AVIStreamWrite(streams[0], 1, 1, px.data(), int32_t(px.size()), AVIIF_KEYFRAME, &samples, nullptr),
              AVIERR_OK);
    EXPECT_EQ(samples, 1);
    EXPECT_EQ(AVIStreamWrite(streams[0], 1, 1, px.data(), int32_t(px.size()), AVIIF_KEYFRAME, nullptr, nullptr),
              AVIERR_BADPARAM) << "a position is written once";
    // A gap after the first frame: empty chunks, shown as the frame before.
    EXPECT_EQ(AVIStreamWrite(streams[0], 4, 1, px.data(), int32_t(px.size()), AVIIF_KEYFRAME, nullptr, nullptr),
              AVIERR_OK);
    BITMAPINFOHEADER other = format;
    other.biWidth = 16;
    EXPECT_EQ(AVIStreamSetFormat(streams[0], 0, &other, sizeof other), AVIERR_UNSUPPORTED);
    EXPECT_EQ(AVIStreamSetFormat(streams[0], 0, &format, sizeof format), AVIERR_OK);
    // The file goes when its last handle does, in whatever order.
    AVIFileRelease(file);
    for (int i = 0; i < 3; ++i)
        AVIStreamRelease(streams[i]);
    EXPECT_TRUE(QFile::exists(path));
    if (!haveFfmpeg())
        return;
    const QJsonArray probed = probeStreams(path, {"-count_frames"});
    ASSERT_EQ(probed.size(), 1) << "the streams without a format are left out";
    EXPECT_EQ(probed[0].toObject().value("nb_frames").toString(), "4");
    EXPECT_EQ(probed[0].toObject().value("nb_read_frames").toString(), "2");
    EXPECT_EQ(decodeComplaints(path), QByteArray());
}

// --- the WAV reader ---------------------------------------------------------

QByteArray le(uint32_t v, int n)
{
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out.append(char(v >> (8 * i)));
    return out;
}

QByteArray chunk(const char* id, const QByteArray& body)
{
    QByteArray out = QByteArray(id, 4) + le(uint32_t(body.size()), 4) + body;
    if (body.size() & 1)
        out.append('\0');
    return out;
}

QByteArray riff(const QByteArray& chunks, const char* form = "WAVE")
{
    return "RIFF" + le(uint32_t(chunks.size() + 4), 4) + QByteArray(form, 4) + chunks;
}

// A format chunk's body: tag, channels, rate, bytes per second, block, bits.
QByteArray fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t block, uint16_t bits)
{
    return le(tag, 2) + le(channels, 2) + le(rate, 4) + le(rate * block, 4) + le(block, 2) + le(bits, 2);
}

struct WavCase {
    const char* name;
    QByteArray file;
    bool ok;
    WAVEFORMATEX format;
    size_t dataOffset;
    size_t dataSize;
    bool canonical;
};

TEST(WavFile, ReadsTheFormatAndTheSoundOfEveryLayout)
{
    const QByteArray pcm = fmt(1, 2, 44100, 4, 16);
    const QByteArray sound(1000, 'S');
    const QByteArray list = chunk("LIST", "INFOISFT" + le(5, 4) + QByteArray("Lavf\0", 5));
    // An extensible format of 40 bytes whose sub-format is PCM.
    const QByteArray extensible = fmt(0xFFFE, 2, 48000, 6, 24) + le(22, 2) + le(24, 2) + le(3, 4) + le(1, 2)
        + QByteArray("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    const WAVEFORMATEX stereo{1, 2, 44100, 176400, 4, 16, 0};
    const WavCase cases[] = {
        {"canonical", riff(chunk("fmt ", pcm) + chunk("data", sound)), true, stereo, 44, 1000, true},
        // The fixed offsets take any values there are.
        {"canonical float", riff(chunk("fmt ", fmt(3, 1, 8000, 4, 32)) + chunk("data", sound)), true,
         {3, 1, 8000, 32000, 4, 32, 0}, 44, 1000, true},
        {"canonical, data size beyond the end",
         riff(chunk("fmt ", pcm) + "data" + le(0xFFFFFFF0u, 4) + sound), true, stereo, 44, 1000, true},
        {"format of 18 bytes, LIST before the data", riff(chunk("fmt ", pcm + le(0, 2)) + list + chunk("data", sound)),
         true, stereo, 12 + 26 + 26 + 8, 1000, false},
        {"data before the format", riff(chunk("data", sound) + chunk("fmt ", pcm)), true, stereo, 20, 1000, false},
        {"extensible", riff(chunk("fmt ", extensible) + chunk("data", sound)), true, {1, 2, 48000, 288000, 6, 24, 0},
         12 + 48 + 8, 1000, false},
        {"chunked, data size beyond the end", riff(list + chunk("fmt ", pcm) + "data" + le(5000, 4) + sound), true,
         stereo, 12 + 26 + 24 + 8, 1000, false},
        {"not RIFF", "RIFX" + riff(chunk("fmt ", pcm) + chunk("data", sound)).mid(4), false, {}, 0, 0, false},
        {"not WAVE", riff(chunk("fmt ", pcm) + chunk("data", sound), "AVI "), false, {}, 0, 0, false},
        {"no data chunk", riff(chunk("fmt ", pcm) + list), false, {}, 0, 0, false},
        {"format cut short", riff(chunk("fmt ", pcm.left(14)) + chunk("data", sound)), false, {}, 0, 0, false},
        {"block size 0", riff(chunk("fmt ", fmt(1, 2, 44100, 0, 16)) + chunk("data", sound)), false, {}, 0, 0, false},
        {"rate 0", riff(chunk("fmt ", fmt(1, 2, 0, 4, 16)) + chunk("data", sound)), false, {}, 0, 0, false},
        {"too short", QByteArray("RIFF\0\0\0\0WAV"), false, {}, 0, 0, false},
    };
    for (const WavCase& c : cases) {
        SCOPED_TRACE(c.name);
        // An exact copy, so that reading beyond the end is caught.
        const std::unique_ptr<uint8_t[]> bytes(new uint8_t[size_t(c.file.size())]);
        std::memcpy(bytes.get(), c.file.constData(), size_t(c.file.size()));
        WavSound w;
        ASSERT_EQ(readWavSound(bytes.get(), size_t(c.file.size()), w), c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(std::memcmp(&w.format, &c.format, sizeof w.format), 0)
            << "tag " << w.format.wFormatTag << " channels " << w.format.nChannels << " rate "
            << w.format.nSamplesPerSec << " bytes/s " << w.format.nAvgBytesPerSec << " block "
            << w.format.nBlockAlign << " bits " << w.format.wBitsPerSample;
        EXPECT_EQ(w.blockSize, uint16_t(c.format.nBlockAlign));
        EXPECT_EQ(w.dataOffset, c.dataOffset);
        EXPECT_EQ(w.dataSize, c.dataSize);
        EXPECT_EQ(w.canonical, c.canonical);
        EXPECT_EQ(c.file.mid(qsizetype(w.dataOffset), qsizetype(w.dataSize)), sound) << "the sound bytes";
    }
}

// Cut or with any size field spoilt, a file is read within its bytes.
TEST(WavFile, DamagedFilesAreReadWithinTheirBytes)
{
    const QByteArray good = riff(chunk("fmt ", fmt(1, 2, 44100, 4, 16) + le(0, 2))
                                 + chunk("LIST", "INFOISFT" + le(3, 4) + QByteArray("ab\0", 3))
                                 + chunk("data", "0123456789abcdef"));
    std::vector<QByteArray> damaged;
    for (qsizetype n = 0; n <= good.size(); ++n)
        damaged.push_back(good.left(n));
    for (qsizetype at = 4; at + 4 <= good.size(); ++at)
        for (const uint32_t v : {0u, 1u, 15u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
            QByteArray d = good;
            d.replace(at, 4, le(v, 4));
            damaged.push_back(d);
        }
    for (const QByteArray& d : damaged) {
        const std::unique_ptr<uint8_t[]> bytes(new uint8_t[size_t(std::max<qsizetype>(d.size(), 1))]);
        std::memcpy(bytes.get(), d.constData(), size_t(d.size()));
        WavSound w;
        if (readWavSound(bytes.get(), size_t(d.size()), w)) {
            EXPECT_LE(w.dataOffset + w.dataSize, size_t(d.size()));
            EXPECT_NE(w.blockSize, 0);
        }
    }
}

} // namespace
