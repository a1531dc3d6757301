// bench_strokes SEGMENTS
//
// The pen on a 12-megapixel picture (4000 x 3000, 24 bits, made here): a
// stroke of SEGMENTS mouse moves of about 10 pixels each (10 across, 3
// down) for every tip size 5, 50 and 200, hard (Härte 100) and soft
// (Härte 0, the default shape "Kreis"). One segment is BrushLine from the
// previous mouse point to the new one plus the repaint of the rectangle it
// reports: DrawDib of that rectangle at 1:1 onto a 1920 x 1080 window
// surface. Each line gives the mean and the largest time of one segment in
// milliseconds, and the mean of the two parts:
//
//   pen size 50 hard segment mean 0.41 max 0.90 (stroke 0.36, repaint 0.05)
//
// No peer program paints this way; the target is the frame time of 16 ms.

#include "imageeditor/strokes.h"
#include "platform/gdi.h"
#include "raster/drawdib.h"
#include "raster/rasterio.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

// A 24-bit picture with smooth colour ramps.
raster::TDibRecord makePhoto(int width, int height)
{
    raster::TDibRecord dib{};
    raster::newdib(&dib, width, height, 24, nullptr, 0);
    if (!dib.Bits)
        return dib;
    for (int t = 0; t < height; ++t) {
        uint8_t* row = raster::DibRow(dib, t);
        for (int x = 0; x < width; ++x) {
            row[3 * x] = uint8_t(x / 16);
            row[3 * x + 1] = uint8_t(t / 12);
            row[3 * x + 2] = uint8_t((x + t) / 28);
        }
    }
    return dib;
}

double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || std::atoi(argv[1]) < 1) {
        std::fprintf(stderr, "usage: bench_strokes SEGMENTS\n");
        return 2;
    }
    const int segments = std::atoi(argv[1]);
    QGuiApplication app(argc, argv);
    raster::TDibRecord photo = makePhoto(4000, 3000);
    if (!photo.Bits) {
        std::fprintf(stderr, "bench_strokes: no memory for the picture\n");
        return 1;
    }
    // The window the view paints on, scrolled so the stroke's start is in it.
    QImage window(1920, 1080, QImage::Format_RGB32);
    window.fill(Qt::black);

    for (int size : {5, 50, 200}) {
        for (int hardness : {100, 0}) {
            // Every stroke on the photo as it was made.
            raster::TDibRecord image = raster::MakeDIBCopy(photo);
            if (!image.Bits) {
                std::fprintf(stderr, "bench_strokes: no memory for the picture\n");
                return 1;
            }
            imageeditor::BrushOptions options;
            options.Size = size;
            options.Hardness = hardness;
            imageeditor::PenState state;
            state.startStroke();
            int x = 300, y = 300;
            const int scrollX = 200, scrollY = 200;
            double total = 0, worst = 0, strokeTotal = 0, repaintTotal = 0;
            // One segment first, untimed (the tip is made there).
            imageeditor::BrushLine(image, x, y, 0x2050F0, x, y, options, state);
            for (int k = 0; k < segments; ++k) {
                const int nx = x + 10, ny = y + 3;
                const auto start = std::chrono::steady_clock::now();
                const QRect changed = imageeditor::BrushLine(image, x, y, 0x2050F0, nx, ny, options, state);
                const double strokeMs = msSince(start);
                if (!changed.isEmpty()) {
                    QPainter painter(&window);
                    platform::WindowDC dc(&painter, 32);
                    raster::DrawDib(&dc, changed.left() - scrollX, changed.top() - scrollY, changed.width(),
                                    changed.height(), image, changed.left(),
                                    raster::DibHeight(image) - changed.top() - changed.height(), changed.width(),
                                    changed.height(), true, platform::SRCCOPY, true, image.Palette);
                }
                const double ms = msSince(start);
                total += ms;
                strokeTotal += strokeMs;
                repaintTotal += ms - strokeMs;
                worst = std::max(worst, ms);
                x = nx;
                y = ny;
                if (x > 3700) { // back to the left, a stroke further down
                    x = 300;
                    y = 300 + (y + 250) % 2400;
                }
            }
            std::printf("pen size %d %s segment mean %.3f max %.3f (stroke %.3f, repaint %.3f)\n", size,
                        hardness == 100 ? "hard" : "soft", total / segments, worst, strokeTotal / segments,
                        repaintTotal / segments);
            raster::deldib(image);
        }
    }
    raster::deldib(photo);
    return 0;
}
