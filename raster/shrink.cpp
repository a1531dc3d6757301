#include "raster/shrink.h"

#include "raster/rasterio.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace raster {

namespace {

// Pictures of at least this many source pixels are shared among threads.
constexpr int64_t kThreadsFrom = 2'000'000;

// Which source pixels one pixel of the result covers along one axis, n
// source pixels becoming m (m <= n). Measured in units of which a source
// pixel is m long and a result pixel n long, the result pixel i covers
// [i * n, (i + 1) * n): whole source pixels between first and last count m
// units each, first and last the units they share with it. The weights of
// one result pixel add up to n.
struct Span {
    int32_t first = 0;
    int32_t last = 0;         // inclusive; equal to first when one source pixel covers it
    uint32_t firstWeight = 0; // n when first == last
    uint32_t lastWeight = 0;
};

std::vector<Span> spansFor(int32_t n, int32_t m)
{
    std::vector<Span> spans(static_cast<size_t>(m));
    for (int32_t i = 0; i < m; ++i) {
        const int64_t start = int64_t(i) * n, end = start + n;
        Span& s = spans[size_t(i)];
        s.first = int32_t(start / m);
        s.last = int32_t((end - 1) / m);
        if (s.first == s.last) {
            s.firstWeight = uint32_t(n);
        } else {
            s.firstWeight = uint32_t((int64_t(s.first) + 1) * m - start);
            s.lastWeight = uint32_t(end - int64_t(s.last) * m);
        }
    }
    return spans;
}

// One thread's buffers: a source row as blue, green, red bytes (palette
// pictures), the weighted sums of the most recently summed source row, and
// the sums of the result row being gathered.
struct Workspace {
    std::vector<uint8_t> bgr;
    std::vector<uint32_t> rowSums;
    int32_t summedRow = -1;
    std::vector<uint64_t> accumulated;
};

class Shrinker {
public:
    Shrinker(const TDibRecord& source, const TDibRecord& result)
        : m_source(source), m_result(result), m_sourceWidth(DibWidth(source)), m_sourceHeight(DibHeight(source)),
          m_width(DibWidth(result)), m_height(DibHeight(result)), m_bitCount(DibBitCount(source)),
          m_columns(spansFor(m_sourceWidth, m_width)), m_rows(spansFor(m_sourceHeight, m_height))
    {
    }

    void prepare(Workspace& w) const
    {
        if (m_bitCount != 24)
            w.bgr.resize(size_t(m_sourceWidth) * 3);
        w.rowSums.resize(size_t(m_width) * 3);
        w.accumulated.resize(size_t(m_width) * 3);
    }

    // Makes the result rows first..last - 1.
    void run(Workspace& w, int32_t first, int32_t last) const
    {
        const uint64_t area = uint64_t(m_sourceWidth) * uint64_t(m_sourceHeight);
        const double reciprocal = 1.0 / double(area);
        for (int32_t j = first; j < last; ++j) {
            const Span& span = m_rows[size_t(j)];
            std::fill(w.accumulated.begin(), w.accumulated.end(), 0);
            for (int32_t y = span.first; y <= span.last; ++y) {
                const uint64_t weight = y == span.first ? span.firstWeight
                                        : y == span.last ? span.lastWeight
                                                         : uint64_t(m_height);
                const uint32_t* sums = summedRow(w, y);
                for (size_t k = 0; k < w.accumulated.size(); ++k)
                    w.accumulated[k] += weight * sums[k];
            }
            // Every weight product adds up to width x height units per
            // source pixel of area; divided by the area, rounded.
            uint8_t* out = DibRow(m_result, j);
            for (size_t k = 0; k < w.accumulated.size(); ++k)
                out[k] = uint8_t(roundedQuotient(w.accumulated[k], area, reciprocal));
        }
    }

private:
    // (value + area / 2) / area, exactly: the floating estimate corrected
    // by at most a step either way.
    static uint64_t roundedQuotient(uint64_t value, uint64_t area, double reciprocal)
    {
        const uint64_t dividend = value + area / 2;
        auto q = uint64_t(double(dividend) * reciprocal);
        if (q * area > dividend)
            --q;
        else if ((q + 1) * area <= dividend)
            ++q;
        return q;
    }

    // The source row t (from the top) as blue, green, red bytes.
    const uint8_t* bgrRow(Workspace& w, int32_t t) const
    {
        const uint8_t* row = DibRow(m_source, t);
        if (m_bitCount == 24)
            return row;
        const RGBQUAD* table = DibColors(m_source);
        uint8_t* dst = w.bgr.data();
        for (int32_t x = 0; x < m_sourceWidth; ++x, dst += 3) {
            unsigned index = 0;
            switch (m_bitCount) {
            case 8: index = row[x]; break;
            case 4: index = (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F; break;
            default: index = (row[x >> 3] >> (7 - (x & 7))) & 1; break;
            }
            const RGBQUAD q = table[index];
            dst[0] = q.rgbBlue;
            dst[1] = q.rgbGreen;
            dst[2] = q.rgbRed;
        }
        return w.bgr.data();
    }

    // The source row t summed across: for every result column and channel,
    // its pixels times their weights. The row last summed is kept, as the
    // row on the border of two result rows counts in both.
    const uint32_t* summedRow(Workspace& w, int32_t t) const
    {
        if (w.summedRow == t)
            return w.rowSums.data();
        const uint8_t* row = bgrRow(w, t);
        const auto inner = uint32_t(m_width);
        uint32_t* sums = w.rowSums.data();
        for (const Span& s : m_columns) {
            const uint8_t* p = row + size_t(s.first) * 3;
            uint32_t b = s.firstWeight * p[0], g = s.firstWeight * p[1], r = s.firstWeight * p[2];
            if (s.last != s.first) {
                uint32_t ib = 0, ig = 0, ir = 0;
                for (const uint8_t* q = p + 3; q < row + size_t(s.last) * 3; q += 3) {
                    ib += q[0];
                    ig += q[1];
                    ir += q[2];
                }
                const uint8_t* l = row + size_t(s.last) * 3;
                b += inner * ib + s.lastWeight * l[0];
                g += inner * ig + s.lastWeight * l[1];
                r += inner * ir + s.lastWeight * l[2];
            }
            sums[0] = b;
            sums[1] = g;
            sums[2] = r;
            sums += 3;
        }
        w.summedRow = t;
        return w.rowSums.data();
    }

    const TDibRecord& m_source;
    const TDibRecord& m_result;
    int32_t m_sourceWidth, m_sourceHeight, m_width, m_height, m_bitCount;
    std::vector<Span> m_columns, m_rows;
};

} // namespace

ImageError shrinkToArea(const TDibRecord& source, int32_t width, int32_t height, DibGuard& out)
{
    out.reset();
    if (!source.Bits || !source.Info)
        return ImageError::Damaged;
    const int32_t bitCount = DibBitCount(source);
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24)
        return ImageError::Unsupported;
    if (width < 1 || height < 1 || width > DibWidth(source) || height > DibHeight(source))
        return ImageError::Unsupported;
    if (const ImageError e = makeImage(out, width, height, 24); e != ImageError::None)
        return e;

    const int64_t sourcePixels = int64_t(DibWidth(source)) * DibHeight(source);
    const int threads = sourcePixels >= kThreadsFrom
        ? std::min(int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u)), int(height))
        : 1;
    try {
        const Shrinker shrinker(source, out.get());
        std::vector<Workspace> spaces(static_cast<size_t>(threads));
        for (Workspace& w : spaces)
            shrinker.prepare(w);
        const int32_t step = (height + threads - 1) / threads;
        std::vector<std::thread> workers;
        workers.reserve(size_t(threads)); // nothing but the start of a thread may fail below
        for (int k = 1; k < threads && k * step < height; ++k) {
            const int32_t first = k * step, last = std::min(height, first + step);
            Workspace& w = spaces[size_t(k)];
            try {
                workers.emplace_back([&shrinker, &w, first, last] { shrinker.run(w, first, last); });
            } catch (const std::system_error&) {
                shrinker.run(w, first, last); // no thread to be had: done here
            }
        }
        shrinker.run(spaces[0], 0, std::min(height, step));
        for (std::thread& t : workers)
            t.join();
    } catch (const std::bad_alloc&) {
        out.reset();
        return ImageError::OutOfMemory;
    }
    return ImageError::None;
}

} // namespace raster
