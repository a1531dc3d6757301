// bench_reduced MODE FILE RUNS
//
// One way of getting at a JPEG's picture, RUNS times after one untimed run,
// in a process of its own so that its peak memory is its own:
//
//   read    the file into memory only (what every other mode starts with)
//   header  readImageHeader
//   full    decodeImage, the whole picture
//   2 4 8   decodeJpegReduced at 1/2, 1/4, 1/8
//   shrink  shrinkToArea of the decoded picture to a quarter of each side
//           (the decode itself not timed)
//
// Prints one line: the mode, the median wall and processor times in
// milliseconds, the process's peak memory (maximum resident set) in MB
// and the size of the picture made:
//
//   8 9.8 9.7 21.3 500x375
//
// scripts/bench-reduced runs djpeg -scale on the same file beside it.

#include "raster/codecs/jpegupright.h"
#include "raster/imageheader.h"
#include "raster/rasterio.h"
#include "raster/shrink.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_reduced read|header|full|2|4|8|shrink FILE [RUNS]\n");
        return 2;
    }
    const std::string mode = argv[1];
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
    std::ifstream file(argv[2], std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.empty()) {
        std::fprintf(stderr, "bench_reduced: cannot read %s\n", argv[2]);
        return 1;
    }
    const raster::Bytes data(bytes.data(), bytes.size());

    raster::DibGuard decoded; // the shrink's source, made before the timing
    if (mode == "shrink" && raster::decodeImage(data, raster::FormatJPG, decoded) != raster::ImageError::None)
        return 1;

    int width = 0, height = 0;
    std::function<bool()> work;
    if (mode == "read") {
        work = [&] { return !bytes.empty(); };
    } else if (mode == "header") {
        work = [&] {
            raster::ImageHeader header;
            const bool ok = raster::readImageHeader(data, raster::FormatAuto, header) == raster::ImageError::None;
            width = header.Width;
            height = header.Height;
            return ok;
        };
    } else if (mode == "full" || mode == "2" || mode == "4" || mode == "8") {
        const int denominator = mode == "full" ? 1 : std::atoi(mode.c_str());
        work = [&, denominator] {
            raster::DibGuard dib;
            const raster::ImageError e = denominator == 1 ? raster::decodeImage(data, raster::FormatJPG, dib)
                                                          : raster::decodeJpegReduced(data, denominator, dib);
            width = raster::DibWidth(dib.get());
            height = raster::DibHeight(dib.get());
            return e == raster::ImageError::None;
        };
    } else if (mode == "shrink") {
        work = [&] {
            raster::DibGuard dib;
            const int32_t w = raster::DibWidth(decoded.get()) / 4, h = raster::DibHeight(decoded.get()) / 4;
            const bool ok = raster::shrinkToArea(decoded.get(), w, h, dib) == raster::ImageError::None;
            width = w;
            height = h;
            return ok;
        };
    } else {
        std::fprintf(stderr, "bench_reduced: unknown mode %s\n", mode.c_str());
        return 2;
    }

    if (!work())
        return 1;
    std::vector<double> wall, cpu;
    for (int i = 0; i < runs; ++i) {
        const double cpuStart = cpuMs();
        const auto start = std::chrono::steady_clock::now();
        if (!work())
            return 1;
        const auto end = std::chrono::steady_clock::now();
        cpu.push_back(cpuMs() - cpuStart);
        wall.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%s %.3f %.3f %.1f %dx%d\n", mode.c_str(), median(wall), median(cpu),
                double(usage.ru_maxrss) / 1024.0, width, height);
    return 0;
}
