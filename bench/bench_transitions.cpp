// bench_transitions [--screen] [--load] [--effects LIST] WIDTH HEIGHT [FRAMES] [ROUNDS]
//
// Times dofx for every effect 1..36 on two noisy 24-bit pictures of the
// given size: FRAMES frames (default 25) spread evenly over a 1000 ms
// transition, from elapsed 0 to 1000, each frame computed ROUNDS times
// (default 3) with the fastest kept, so that other work on the machine
// weighs less. Times are the processor time of the computing thread.
// Before the timed frames one untimed frame fills the caches (the spirals'
// per-size tables); its time is printed for 35 as "setup".
// One line per effect, in milliseconds per frame:
//
//   effect 1 mean 0.412 max 0.431 Alphableding
//   setup 35 38.2
//
// With --screen, what a frame costs the show window instead, as wall time
// (the fastest of the rounds) with every core the program uses:
// - old: dofx into a 24-bit picture, its copy into the window's 24-bit
//   bitmap and that bitmap's conversion to the screen's RGB32 image, one
//   thread, as the window has made its frames so far;
// - new: dofxToScreen into the RGB32 image, its rows split over the
//   worker threads.
//
//   screen 1 old mean 9.812 max 10.100 new mean 3.120 max 3.402 Alphableding
//
// Both modes end with the peak resident memory of the run:
//
//   peak VmHWM 152.3 MB
//
// --load times the frames while a competing thread of normal priority keeps
// one core busy copying memory, about 30 MB every 16 ms (as the X server
// copies a 4K frame while the show makes the next): the machine the show
// really has. The first line then reads "load 30 MB per 16 ms"; the
// load's two 33 MB buffers count in the peak memory printed at the end.
//
// --effects times only the effects of LIST, numbers and ranges separated by
// commas ("21,26-29"); all 36 without it.
//
// scripts/bench-transitions sets these against ffmpeg's xfade.

#include "platform/random.h"
#include "raster/dibguard.h"
#include "raster/rasterio.h"
#include "show/transitions.h"

#include "platform/gdi.h"

#include <QImage>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// The processor time of this thread in milliseconds: the work done, which
// other programs on a busy machine disturb much less than the wall time.
double now()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The wall time in milliseconds: the frame as the show waits for it, its
// threads included.
double wallNow()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The peak resident memory of this process so far, in MB (VmHWM).
double peakMb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

// The mean and the largest of the fastest of `rounds` runs of frame(e) for
// `frames` times spread over the transition.
template <typename Frame>
std::pair<double, double> timeFrames(int frames, int rounds, int duration, double (*clock)(), Frame&& frame)
{
    double sum = 0, worst = 0;
    for (int i = 0; i < frames; ++i) {
        const int e = int(int64_t(i) * duration / (frames - 1));
        double best = 1e30;
        for (int r = 0; r < rounds; ++r) {
            const double start = clock();
            frame(e);
            best = std::min(best, clock() - start);
        }
        sum += best;
        worst = std::max(worst, best);
    }
    return {sum / frames, worst};
}

// A thread that keeps one core busy with memory copies, about 30 MB every
// 16 ms in pieces of 1 MB, spinning between them: what the X server does
// to the cores while the show makes its frames.
class CopyLoad {
public:
    CopyLoad()
        : m_from(kFrameBytes, 1), m_to(kFrameBytes, 0), m_thread([this] { run(); })
    {
    }
    ~CopyLoad()
    {
        m_stop.store(true, std::memory_order_relaxed);
        m_thread.join();
    }
    CopyLoad(const CopyLoad&) = delete;
    CopyLoad& operator=(const CopyLoad&) = delete;

private:
    static constexpr size_t kFrameBytes = size_t(3840) * 2160 * 4;
    static constexpr size_t kPiece = size_t(1) << 20;

    void run()
    {
        using Clock = std::chrono::steady_clock;
        const auto period = std::chrono::microseconds(16000);
        auto start = Clock::now();
        size_t at = 0;
        while (!m_stop.load(std::memory_order_relaxed)) {
            const auto now = Clock::now();
            // The bytes due by now at 30 MB per period.
            const double due = double(kFrameBytes) * double((now - start).count()) / double(
                std::chrono::duration_cast<Clock::duration>(period).count());
            if (double(m_copied) < due) {
                const size_t n = std::min(kPiece, kFrameBytes - at);
                std::memcpy(m_to.data() + at, m_from.data() + at, n);
                m_copied += n;
                at = at + n == kFrameBytes ? 0 : at + n;
            }
            if (now - start > std::chrono::seconds(1)) { // keep the sums small
                start = now;
                m_copied = 0;
            }
        }
    }

    std::vector<uint8_t> m_from, m_to;
    size_t m_copied = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

void fillNoise(raster::TDibRecord& dib, uint32_t seed)
{
    const uint32_t size = raster::DibSizeImage(dib);
    uint32_t s = seed;
    for (uint32_t i = 0; i < size; ++i) {
        s = s * 1664525u + 1013904223u;
        dib.Bits[i] = uint8_t(s >> 24);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const bool screenMode = argc > 1 && std::strcmp(argv[1], "--screen") == 0;
    if (screenMode) {
        --argc;
        ++argv;
    }
    const bool loaded = argc > 1 && std::strcmp(argv[1], "--load") == 0;
    if (loaded) {
        --argc;
        ++argv;
    }
    std::vector<bool> chosen(size_t(show::kTransitionEffectCount) + 1, true);
    if (argc > 2 && std::strcmp(argv[1], "--effects") == 0) {
        std::fill(chosen.begin(), chosen.end(), false);
        for (const char* p = argv[2]; *p;) {
            char* end = nullptr;
            const long first = std::strtol(p, &end, 10);
            long last = first;
            if (*end == '-')
                last = std::strtol(end + 1, &end, 10);
            for (long k = std::max(first, 1L); k <= last && k <= show::kTransitionEffectCount; ++k)
                chosen[size_t(k)] = true;
            if (end == p || (*end != ',' && *end != 0)) {
                std::fprintf(stderr, "bench_transitions: --effects %s is not a list of effects\n", argv[2]);
                return 1;
            }
            p = *end ? end + 1 : end;
        }
        argc -= 2;
        argv += 2;
    }
    if (argc < 3) {
        std::fprintf(stderr, "Aufruf: bench_transitions [--screen] [--load] [--effects LISTE] BREITE HOEHE [BILDER] [RUNDEN]\n");
        return 1;
    }
    const int w = std::atoi(argv[1]), h = std::atoi(argv[2]);
    const int frames = argc > 3 ? std::max(2, std::atoi(argv[3])) : 25;
    const int rounds = argc > 4 ? std::max(1, std::atoi(argv[4])) : 3;
    const int duration = 1000;

    raster::DibGuard a, b, out;
    raster::newdib(a.out(), w, h, 24, nullptr, 0);
    raster::newdib(b.out(), w, h, 24, nullptr, 0);
    raster::newdib(out.out(), w, h, 24, nullptr, 0);
    if (!a || !b || !out) {
        std::fprintf(stderr, "Fehler: nicht genug Speicher für diese Operation!\n");
        return 1;
    }
    fillNoise(a.get(), 1);
    fillNoise(b.get(), 2);

    const auto effects = show::transitionEffects();
    std::unique_ptr<CopyLoad> load;
    if (loaded) {
        load = std::make_unique<CopyLoad>();
        std::printf("load 30 MB per 16 ms\n");
    }
    platform::GdiBitmap bitmap(w, h);
    QImage screen;
    for (int effect = 1; effect <= show::kTransitionEffectCount; ++effect) {
        if (!chosen[size_t(effect)])
            continue;
        platform::RandSeed = 17;
        const double setupStart = now();
        show::dofx(out.get(), a.get(), b.get(), duration / 2, duration, effect);
        const double setup = now() - setupStart;
        if (screenMode) {
            const auto old = timeFrames(frames, rounds, duration, wallNow, [&](int e) {
                platform::RandSeed = 17;
                show::dofx(out.get(), a.get(), b.get(), e, duration, effect);
                bitmap.writeDibRows(0, h, out->Bits, out->Info);
                bitmap.toScreenImage(screen);
            });
            screen = QImage(); // the new path makes its own, as the window will
            const auto fresh = timeFrames(frames, rounds, duration, wallNow, [&](int e) {
                uint32_t seed = 17;
                show::dofxToScreen(screen, a.get(), b.get(), e, duration, effect, seed);
            });
            std::printf("screen %d old mean %.4f max %.4f new mean %.4f max %.4f %s\n", effect, old.first,
                        old.second, fresh.first, fresh.second, effects[size_t(effect)].label);
        } else {
            const auto times = timeFrames(frames, rounds, duration, now, [&](int e) {
                platform::RandSeed = 17;
                show::dofx(out.get(), a.get(), b.get(), e, duration, effect);
            });
            std::printf("effect %d mean %.4f max %.4f %s\n", effect, times.first, times.second,
                        effects[size_t(effect)].label);
        }
        if (effect == 35)
            std::printf("setup 35 %.1f\n", setup);
        std::fflush(stdout);
    }
    std::printf("peak VmHWM %.1f MB\n", peakMb());
    return 0;
}
