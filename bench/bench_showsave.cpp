// bench_showsave OUT.sli RUNS PICTURE...
//
// Saving a show whose pictures must all be encoded (each PICTURE read as
// adding it does; PNG pictures keep no bytes): SaveFile to OUT RUNS times,
// with an idle call that stands for the window's event loop. Prints
//
//   save best B median M cpu C ms, quality Q, peak extra P MB, longest busy L ms
//
// (cpu is the median processor time of all threads; peak extra is the most
// memory the save took beyond the show held before it, from the process's
// high-water mark; longest busy is the longest time the saving thread went
// without running idle, which is how long a window would not paint).
// scripts/bench-showsave runs cjpeg encoding the same pictures beside it.

#include "raster/rasterio.h"
#include "show/intake.h"
#include "show/showfile.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// A field of /proc/self/status in kB ("VmRSS", "VmHWM").
long statusKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Starts the high-water mark again from the memory held now.
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: bench_showsave OUT.sli RUNS PICTURE...\n");
        return 2;
    }
    show::ShowDocument document;
    for (int i = 2; i < args.size(); ++i) {
        show::LoadedPicture loaded = show::LoadPicture(args[i]);
        if (!show::AddPictureSlide(document, loaded, args[i])) {
            std::fprintf(stderr, "bench_showsave: cannot read %s\n", qPrintable(args[i]));
            return 1;
        }
    }
    const int runs = std::max(1, args[1].toInt());
    std::vector<double> wall, cpu;
    double longestBusy = 0;
    long peakExtraKb = 0;
    for (int r = 0; r < runs; ++r) {
        QFile::remove(args[0]);
        const long before = statusKb("VmRSS");
        resetPeak();
        Clock::time_point last = Clock::now();
        const auto idle = [&] {
            const Clock::time_point now = Clock::now();
            longestBusy = std::max(longestBusy, std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
        };
        const double c0 = cpuMs();
        const Clock::time_point t0 = Clock::now();
        last = t0;
        if (!show::SaveFile(document, args[0], false, nullptr, idle))
            return 1;
        wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        cpu.push_back(cpuMs() - c0);
        peakExtraKb = std::max(peakExtraKb, statusKb("VmHWM") - before);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    std::printf("save best %.1f median %.1f cpu %.1f ms, quality %d, peak extra %.1f MB, longest busy %.1f ms\n",
                wall.front(), wall[wall.size() / 2], cpu[cpu.size() / 2], raster::JPEGQual(),
                double(peakExtraKb) / 1024.0, longestBusy);
    return 0;
}
