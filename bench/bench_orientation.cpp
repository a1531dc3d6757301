// bench_orientation RUNS PICTURE...
//
// Every picture through PictureIntake into a new show, as the editor adds
// a list of files, RUNS times. The pictures are photos with an EXIF
// orientation other than 1: each must come out upright (taller than wide
// for orientation 6 of a landscape file) and keep an upright JPEG file
// with orientation 1, or the figures would time something else. Prints
// "add N best B median M cpu C kept K" with times in ms for all N pictures
// and K the kept files' size against the originals' in percent.

#include "raster/exiforientation.h"
#include "show/intake.h"
#include "show/picturestore.h"
#include "show/slide.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

bool addAll(show::ShowDocument& document, const QStringList& paths, double& keptBytes)
{
    keptBytes = 0;
    show::PictureIntake intake(paths);
    for (int i = 0; i < intake.count(); ++i) {
        show::LoadedPicture loaded = intake.take(i);
        if (!loaded.ok()) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(paths[i]), qPrintable(loaded.ErrorText));
            return false;
        }
        const show::PictureHeader size = show::SizeOf(loaded.Picture);
        uint8_t format = 0;
        std::vector<uint8_t> bytes;
        if (!loaded.KeepBytes || size.Height <= size.Width || !show::ReadShowBytes(loaded.Picture, format, bytes)
            || raster::jpegOrientation(bytes) != 1) {
            std::fprintf(stderr, "%s: not upright\n", qPrintable(paths[i]));
            return false;
        }
        keptBytes += double(bytes.size());
        if (!show::AddPictureSlide(document, loaded, paths[i]))
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: bench_orientation RUNS PICTURE...\n");
        return 2;
    }
    const int runs = std::max(1, args[0].toInt());
    const QStringList paths = args.mid(1);
    double fileBytes = 0;
    for (const QString& p : paths)
        fileBytes += double(QFileInfo(p).size());
    std::vector<double> wall, cpu;
    double kept = 0;
    for (int r = 0; r < runs; ++r) {
        auto document = std::make_unique<show::ShowDocument>();
        const double c0 = cpuMs();
        const auto t0 = std::chrono::steady_clock::now();
        if (!addAll(*document, paths, kept))
            return 1;
        wall.push_back(msSince(t0));
        cpu.push_back(cpuMs() - c0);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    std::printf("add %lld best %.1f median %.1f cpu %.1f kept %.1f\n", static_cast<long long>(paths.size()),
                wall.front(), wall[wall.size() / 2], cpu[cpu.size() / 2], 100.0 * kept / std::max(fileBytes, 1.0));
    return 0;
}
