#pragma once
// What ffprobe and ffmpeg say of an exported video, and the generated
// sounds the video tests feed in: shared by the export, tool and editor
// tests of the MP4 video.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace mp4probe {

inline bool haveFfmpeg()
{
    return !QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty();
}

struct Run {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

inline Run run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(180000))
        return {};
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

// One stream's entries as "key=value" lines, e.g. probe(f, "v:0",
// "codec_name,width") -> {"codec_name=h264", "width=320"}.
inline QStringList probe(const QString& file, const char* stream, const char* entries, bool countFrames = false)
{
    QStringList args{"-v", "error", "-select_streams", stream, "-show_entries", QStringLiteral("stream=") + entries,
                     "-of", "default=noprint_wrappers=1"};
    if (countFrames)
        args.prepend("-count_frames");
    args << file;
    return QString::fromUtf8(run(QStringLiteral("ffprobe"), args).out).split('\n', Qt::SkipEmptyParts);
}

inline double probeNumber(const QString& file, const char* stream, const char* entry, bool countFrames = false)
{
    const QStringList lines = probe(file, stream, entry, countFrames);
    return lines.isEmpty() ? -1 : lines[0].section('=', 1).toDouble();
}

// What ffmpeg complains of while decoding the whole file (nothing for a
// sound file).
inline QString decodeComplaints(const QString& file)
{
    const Run r = run(QStringLiteral("ffmpeg"), {"-v", "error", "-i", file, "-f", "null", "-"});
    return r.status == 0 ? QString::fromUtf8(r.err) : QStringLiteral("ffmpeg failed: ") + QString::fromUtf8(r.err);
}

// Every frame as RGB bytes.
inline QByteArray rgbFrames(const QString& file)
{
    return run(QStringLiteral("ffmpeg"), {"-v", "error", "-i", file, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"}).out;
}

// The sound track as mono 16-bit samples at 48 kHz.
inline std::vector<int16_t> monoSound(const QString& file)
{
    const QByteArray raw = run(QStringLiteral("ffmpeg"), {"-v", "error", "-i", file, "-vn", "-f", "s16le", "-ac", "1",
                                                          "-ar", "48000", "-"})
                               .out;
    std::vector<int16_t> samples(size_t(raw.size()) / 2);
    std::memcpy(samples.data(), raw.constData(), samples.size() * 2);
    return samples;
}

// The milliseconds at which sound begins after at least quietMs of quiet.
inline std::vector<double> onsets(const std::vector<int16_t>& s, int threshold = 3000, int quietMs = 20)
{
    std::vector<double> at;
    int64_t lastLoud = -int64_t(quietMs) * 48 - 1;
    for (size_t i = 0; i < s.size(); ++i) {
        if (std::abs(int(s[i])) < threshold)
            continue;
        if (int64_t(i) - lastLoud > int64_t(quietMs) * 48)
            at.push_back(double(i) / 48.0);
        lastLoud = int64_t(i);
    }
    return at;
}

// A 16-bit PCM WAV file: a sine of freq Hz for toneMs, then silence up to
// totalMs (at least toneMs).
inline QByteArray wavTone(double freq, int toneMs, int totalMs = 0, int rate = 44100, int channels = 1,
                          double amplitude = 0.5)
{
    const int frames = rate * std::max(toneMs, totalMs) / 1000, loud = rate * toneMs / 1000;
    QByteArray data;
    for (int i = 0; i < frames; ++i) {
        const auto v = int16_t(i < loud ? std::lround(amplitude * 32767 * std::sin(2 * M_PI * freq * i / rate)) : 0);
        for (int c = 0; c < channels; ++c)
            data.append(reinterpret_cast<const char*>(&v), 2);
    }
    QByteArray out;
    const auto u32 = [&out](uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&out](uint16_t v) { out.append(reinterpret_cast<const char*>(&v), 2); };
    out.append("RIFF");
    u32(uint32_t(36 + data.size()));
    out.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(uint16_t(channels));
    u32(uint32_t(rate));
    u32(uint32_t(rate * channels * 2));
    u16(uint16_t(channels * 2));
    u16(16);
    out.append("data");
    u32(uint32_t(data.size()));
    return out + data;
}

inline bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The peak signal-to-noise ratio of two RGB frames in dB (99 when equal).
inline double psnr(const uint8_t* a, const uint8_t* b, size_t bytes)
{
    double sum = 0;
    for (size_t i = 0; i < bytes; ++i) {
        const double d = double(a[i]) - double(b[i]);
        sum += d * d;
    }
    if (sum == 0)
        return 99;
    return 10 * std::log10(255.0 * 255.0 / (sum / double(bytes)));
}

} // namespace mp4probe
