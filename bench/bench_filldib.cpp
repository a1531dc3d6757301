// bench_filldib IN.ppm OUT.ppm RUNS X Y TOLERANCE
//
// Reads the 24-bit picture IN.ppm (binary P6, 8-bit samples) and times
// filldib from (X, Y) with TOLERANCE in each of the six fill styles
// (direction 0, a fill map as the paint bucket passes it), RUNS times each
// after one untimed run, each time on a fresh copy of the picture (the copy
// is not timed). The solid fill in pure green goes to OUT.ppm. Prints the
// best and the median wall time in milliseconds and the pixels filled:
//
//   style 0 best 61.2 median 63.0 filled 10734512
//
// scripts/bench-filldib runs ImageMagick's flood fill on the same picture
// beside it and prints the ratio.

#include "bench/ppm.h"
#include "raster/dibguard.h"
#include "raster/filldib.h"
#include "raster/rasterio.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 7 || std::atoi(argv[3]) < 1) {
        std::fprintf(stderr, "usage: bench_filldib IN.ppm OUT.ppm RUNS X Y TOLERANCE\n");
        return 2;
    }
    const int runs = std::atoi(argv[3]);
    const int x = std::atoi(argv[4]), y = std::atoi(argv[5]), tolerance = std::atoi(argv[6]);
    raster::DibGuard original;
    if (!bench::readPpm(argv[1], original)) {
        std::fprintf(stderr, "bench_filldib: cannot read %s\n", argv[1]);
        return 1;
    }
    const int32_t w = raster::DibWidth(original.get()), h = raster::DibHeight(original.get());

    // A checked 8 x 8 tile for the pattern fill.
    raster::DibGuard pattern;
    raster::newdib(pattern.out(), 8, 8, 24, nullptr, 0);
    if (!pattern)
        return 1;
    for (int py = 0; py < 8; ++py)
        for (int px = 0; px < 8; ++px)
            raster::setpixel(pattern.get(), px, py, ((px / 4 + py / 4) % 2) ? 0x2040C0u : 0xE0E0E0u);

    const raster::TDibRecord none{};
    for (int style = 0; style <= 5; ++style) {
        std::vector<double> times;
        int32_t filled = 0;
        for (int i = 0; i <= runs; ++i) {
            raster::DibGuard image(raster::MakeDIBCopy(original.get()));
            raster::DibGuard fillMap;
            raster::newdib(fillMap.out(), w, h, 1, nullptr, 0);
            if (!image || !fillMap) {
                std::fprintf(stderr, "bench_filldib: no memory\n");
                return 1;
            }
            const auto start = std::chrono::steady_clock::now();
            filled = raster::filldib(image.get(), x, y, 0x00FF00u, 0xFF0000u, tolerance, none, 0, fillMap.get(),
                                     style, 0, pattern.get());
            if (i > 0)
                times.push_back(msSince(start));
            if (style == 0 && i == runs && !bench::writePpm(argv[2], image.get()))
                return 1;
        }
        std::sort(times.begin(), times.end());
        std::printf("style %d best %.1f median %.1f filled %d\n", style, times.front(), times[times.size() / 2],
                    filled);
    }
    return 0;
}
