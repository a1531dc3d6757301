// The flood fill: the region is found first (scanline spans with a stack of
// seeds, into a work map of one byte per pixel), then painted row by row.
// Finding before painting keeps the region independent of what is painted,
// and lets the gradients span the region's bounding box.

#include "raster/filldib.h"

#include "raster/rasterio.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <new>
#include <numbers>
#include <optional>
#include <vector>

namespace raster {

namespace {

// The styles filldib accepts, 0 to 5. Styles from kStyleLinear on take a direction and are drawn
// through Gradient.
constexpr int kStyleSolid = 0;
constexpr int kStylePattern = 1;
constexpr int kStyleLinear = 2;
constexpr int kStyleRectangular = 3;
constexpr int kStyleCircles = 4;
constexpr int kStyleRays = 5;

struct Heading {
    int hx, hy;
};
// Direction 0 to 7 picks a heading. Along each axis, hx or hy gives the side the gradient starts
// from: 1 for the smallest coordinate of the region's box, -1 for the largest, 0 for its middle.
constexpr Heading kHeadings[8] = {{1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}};

struct Rgb {
    int r, g, b;
};

// round(n / d) for n >= 0, d > 0, halves up.
inline int64_t roundDiv(int64_t n, int64_t d) { return (2 * n + d) / (2 * d); }

// Pixel reading and writing within one row, per bit count.
template <int Bits>
inline uint32_t readPixel(const uint8_t* row, int32_t x)
{
    // 1-bit and 4-bit pixels are packed from the high bits of each byte, so pixel 0 of a 1-bit row
    // is bit 7 of byte 0.
    if constexpr (Bits == 1)
        return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    else if constexpr (Bits == 4)
        return (x & 1) ? (row[x >> 1] & 0x0Fu) : (row[x >> 1] >> 4);
    else if constexpr (Bits == 8)
        return row[x];
    else {
        // A 24-bit pixel lies in memory as blue, green, red bytes. It comes back with red in the
        // low byte and blue in the high byte, the order colour1 and colour2 use.
        const uint8_t* p = row + ptrdiff_t(x) * 3;
        return uint32_t(p[2]) | (uint32_t(p[1]) << 8) | (uint32_t(p[0]) << 16);
    }
}

template <int Bits>
inline void writePixel(uint8_t* row, int32_t x, uint32_t value)
{
    if constexpr (Bits == 1) {
        const auto bit = uint8_t(0x80 >> (x & 7));
        row[x >> 3] = (value & 1u) ? uint8_t(row[x >> 3] | bit) : uint8_t(row[x >> 3] & ~bit);
    } else if constexpr (Bits == 4) {
        uint8_t& b = row[x >> 1];
        b = (x & 1) ? uint8_t((b & 0xF0) | (value & 0x0F)) : uint8_t((b & 0x0F) | ((value & 0x0F) << 4));
    } else if constexpr (Bits == 8) {
        row[x] = uint8_t(value);
    } else {
        uint8_t* p = row + ptrdiff_t(x) * 3;
        p[0] = uint8_t(value >> 16);
        p[1] = uint8_t(value >> 8);
        p[2] = uint8_t(value);
    }
}

// Which pixels match: the colour test against the start colour and, when
// asked, the selection mask.
template <int Bits>
class Matcher {
public:
    Matcher(const TDibRecord& dib, uint32_t start, int tolerance, const TDibRecord* mask)
        : m_dib(dib), m_mask(mask)
    {
        if constexpr (Bits == 24) {
            // Each of the start colour's channels gives an inclusive window of plus or minus
            // tolerance. Pixel bytes lie in 0 to 255, so the window needs no clamping.
            const int r = int(start & 0xFF), g = int((start >> 8) & 0xFF), b = int((start >> 16) & 0xFF);
            m_lo[0] = b - tolerance, m_hi[0] = b + tolerance;
            m_lo[1] = g - tolerance, m_hi[1] = g + tolerance;
            m_lo[2] = r - tolerance, m_hi[2] = r + tolerance;
        } else {
            const RGBQUAD* colours = DibColors(dib);
            const RGBQUAD s = colours[start];
            // For palette pictures the test is worked out once per index. An index matches when no
            // channel of its colour differs from the start colour's by more than the tolerance.
            for (int i = 0; i < (1 << Bits); ++i) {
                const RGBQUAD c = colours[i];
                const int d = std::max({std::abs(int(c.rgbRed) - int(s.rgbRed)),
                                        std::abs(int(c.rgbGreen) - int(s.rgbGreen)),
                                        std::abs(int(c.rgbBlue) - int(s.rgbBlue))});
                m_index[i] = d <= tolerance;
            }
        }
        if (mask) {
            // A 1-bit mask is read straight from its rows. Any other mask goes through getpixel
            // and matches only where its value is 1.
            m_maskFast = mask->Bits && DibBitCount(*mask) == 1;
            m_maskWidth = mask->Bits ? DibWidth(*mask) : 0;
            m_maskHeight = mask->Bits ? DibHeight(*mask) : 0;
        }
    }

    // Prepares the tests of row y.
    void row(int32_t y)
    {
        m_row = DibRow(m_dib, y);
        m_y = y;
        // A row past the mask's height gets no mask row, so none of its pixels match. Columns past
        // the mask's width are refused the same way.
        if (m_mask && m_maskFast && y < m_maskHeight)
            m_maskRow = DibRow(*m_mask, y);
        else
            m_maskRow = nullptr;
    }

    bool operator()(int32_t x) const
    {
        if constexpr (Bits == 24) {
            const uint8_t* p = m_row + ptrdiff_t(x) * 3;
            if (p[0] < m_lo[0] || p[0] > m_hi[0] || p[1] < m_lo[1] || p[1] > m_hi[1] || p[2] < m_lo[2] ||
                p[2] > m_hi[2])
                return false;
        } else if (!m_index[readPixel<Bits>(m_row, x)]) {
            return false;
        }
        if (!m_mask)
            return true;
        if (m_maskFast)
            return m_maskRow && x < m_maskWidth && ((m_maskRow[x >> 3] >> (7 - (x & 7))) & 1u);
        return getpixel(*m_mask, x, m_y) == 1;
    }

private:
    const TDibRecord& m_dib;
    const TDibRecord* m_mask;
    bool m_maskFast = false;
    int32_t m_maskWidth = 0, m_maskHeight = 0;
    const uint8_t* m_row = nullptr;
    const uint8_t* m_maskRow = nullptr;
    int32_t m_y = 0;
    int m_lo[3]{}, m_hi[3]{};
    bool m_index[256]{};
};

struct Region {
    int32_t left, top, right, bottom;
    int64_t count = 0;
};

struct Seed {
    int32_t x, y;
};

// Marks the region in map (width * height bytes, row y at y * width, 1 for
// a region pixel) and returns its bounding box and size.
template <int Bits>
Region findRegion(const TDibRecord& dib, int32_t sx, int32_t sy, Matcher<Bits>& match, std::vector<uint8_t>& map)
{
    const int32_t w = DibWidth(dib);
    const int32_t h = DibHeight(dib);
    Region region{sx, sy, sx, sy, 0};
    std::vector<Seed> stack;
    stack.push_back({sx, sy});
    // The map doubles as the visited set. A seed whose pixel is already marked is dropped, so
    // duplicate seeds cost only a pop.
    while (!stack.empty()) {
        const Seed s = stack.back();
        stack.pop_back();
        uint8_t* mrow = map.data() + size_t(s.y) * size_t(w);
        if (mrow[s.x])
            continue;
        // The neighbour scan below leaves the matcher on another row, so each popped seed must
        // select its own row again.
        match.row(s.y);
        if (!match(s.x))
            continue;
        int32_t xl = s.x, xr = s.x;
        while (xl > 0 && !mrow[xl - 1] && match(xl - 1))
            --xl;
        while (xr + 1 < w && !mrow[xr + 1] && match(xr + 1))
            ++xr;
        std::fill(mrow + xl, mrow + xr + 1, uint8_t(1));
        region.count += xr - xl + 1;
        region.left = std::min(region.left, xl);
        region.right = std::max(region.right, xr);
        region.top = std::min(region.top, s.y);
        region.bottom = std::max(region.bottom, s.y);
        // One seed for each run of matching pixels beside the span, above
        // and below.
        for (const int32_t ny : {s.y - 1, s.y + 1}) {
            if (ny < 0 || ny >= h)
                continue;
            const uint8_t* nrow = map.data() + size_t(ny) * size_t(w);
            match.row(ny);
            bool inRun = false;
            // Example: on a neighbour row where x = 3, 4 and 6 are open between xl = 3 and xr = 6,
            // seeds go on the stack for 3 and 6 only, one per run.
            for (int32_t x = xl; x <= xr; ++x) {
                const bool open = !nrow[x] && match(x);
                if (open && !inRun)
                    stack.push_back({x, ny});
                inRun = open;
            }
        }
    }
    return region;
}

// The value of each gradient level (see the header).
std::vector<uint32_t> levelValues(const TDibRecord& dib, uint32_t colour1, uint32_t colour2)
{
    const int bits = DibBitCount(dib);
    std::vector<uint32_t> values(256);
    Rgb c1{}, c2{};
    // For palette pictures, colour1 and colour2 are indices and the end colours come from the
    // table. For 24-bit pictures they are packed values with red in the low byte.
    const RGBQUAD* colours = bits <= 8 ? DibColors(dib) : nullptr;
    if (colours) {
        c1 = {colours[colour1].rgbRed, colours[colour1].rgbGreen, colours[colour1].rgbBlue};
        c2 = {colours[colour2].rgbRed, colours[colour2].rgbGreen, colours[colour2].rgbBlue};
    } else {
        c1 = {int(colour1 & 0xFF), int((colour1 >> 8) & 0xFF), int((colour1 >> 16) & 0xFF)};
        c2 = {int(colour2 & 0xFF), int((colour2 >> 8) & 0xFF), int((colour2 >> 16) & 0xFF)};
    }
    const int entries = colours ? (1 << bits) : 0;
    for (int k = 0; k < 256; ++k) {
        // Each channel is blended and rounded to nearest. For example, with c1.r = 0, c2.r = 255
        // and k = 128, r = (0 + 32640 + 127) / 255 = 128.
        const int r = (c1.r * (255 - k) + c2.r * k + 127) / 255;
        const int g = (c1.g * (255 - k) + c2.g * k + 127) / 255;
        const int b = (c1.b * (255 - k) + c2.b * k + 127) / 255;
        if (!colours) {
            values[size_t(k)] = uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16);
            continue;
        }
        // The ends keep the given indices even when the table holds their colour twice, so levels
        // 0 and 255 paint colour1 and colour2 exactly.
        if (k == 0 || k == 255) {
            values[size_t(k)] = k == 0 ? colour1 : colour2;
            continue;
        }
        int best = 0;
        int bestDistance = -1;
        // The nearest entry by squared RGB distance wins. On a tie the lower index stays, since
        // only a strictly smaller distance replaces it.
        for (int i = 0; i < entries; ++i) {
            const int dr = colours[i].rgbRed - r, dg = colours[i].rgbGreen - g, db = colours[i].rgbBlue - b;
            const int d = dr * dr + dg * dg + db * db;
            if (bestDistance < 0 || d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        values[size_t(k)] = uint32_t(best);
    }
    return values;
}

// atan(a) for 0 <= a <= 1 within 2e-8 (Abramowitz and Stegun 4.4.49).
inline double atanUnit(double a)
{
    const double s = a * a;
    return a * (0.9999993329 +
                s * (-0.3332985605 +
                     s * (0.1994653599 +
                          s * (-0.1390853351 +
                               s * (0.0964200441 + s * (-0.0559098861 + s * (0.0218612288 + s * -0.0040540580)))))));
}

// atan2(y, x) within 3e-8 (not at x = y = 0).
inline double atan2Near(double y, double x)
{
    const double ax = std::abs(x), ay = std::abs(y);
    // When |y| exceeds |x|, atan(a) = pi/2 - atan(1/a) keeps atanUnit on 0 to 1. The sign of x,
    // then the sign of y, pick the quadrant.
    double r = ay <= ax ? atanUnit(ay / ax) : std::numbers::pi / 2 - atanUnit(ax / ay);
    if (x < 0)
        r = std::numbers::pi - r;
    return y < 0 ? -r : r;
}

// round(u) for 0 <= u <= 256 when u is surely not within margin of a half
// (where a close estimate of u could round the other way); -1 otherwise.
inline int sureRound(double u, double margin)
{
    if (!(u >= 0.0) || u > 256.0)
        return -1;
    const auto whole = int(u);
    const double f = u - double(whole);
    // Example: with margin 1e-6, u = 127.5000001 lies within the margin of 127.5 and gives -1,
    // while u = 127.51 gives 128.
    if (std::abs(f - 0.5) <= margin)
        return -1;
    return f > 0.5 ? whole + 1 : whole;
}

// The levels of one gradient (see the header), a row at a time. Close
// floating-point estimates give the level wherever they cannot be on the
// wrong side of a rounding; elsewhere the exact rule of the header decides.
class Gradient {
public:
    Gradient(int style, Heading heading, const Region& r) : m_style(style), m_h(heading)
    {
        // Coordinates are doubled so that the middle of the box is a whole number. When hx is 1,
        // the origin m_ox2 is the box's left side; when -1, its right side; when 0, its middle.
        // m_ex is the doubled distance from the origin to the farthest column: 2w from a side, w
        // from the middle.
        const int64_t w = int64_t(r.right) - r.left;
        const int64_t h = int64_t(r.bottom) - r.top;
        m_ox2 = 2 * int64_t(r.left) + w * (1 - m_h.hx);
        m_oy2 = 2 * int64_t(r.top) + h * (1 - m_h.hy);
        m_ex = w * (1 + std::abs(m_h.hx));
        m_ey = h * (1 + std::abs(m_h.hy));
        // A linear gradient ignores an axis its heading does not move along. Every style ignores
        // an axis along which the box is one pixel thick, which keeps the divisions by m_ex and
        // m_ey away from zero.
        m_useX = m_ex > 0 && (style != kStyleLinear || m_h.hx != 0);
        m_useY = m_ey > 0 && (style != kStyleLinear || m_h.hy != 0);
        m_d = m_ex * m_ex + m_ey * m_ey;
        // Measured from the heading, ray angles span a quarter turn from a corner origin and a
        // half turn from a side origin. m_span scales that span to 0 to 1.
        m_span = (m_h.hx != 0 && m_h.hy != 0) ? std::numbers::pi / 2 : std::numbers::pi;
        m_left = r.left;
        m_top = r.top;
        m_columnLevel.assign(size_t(w + 1), 0);
        m_rowLevel.assign(size_t(h + 1), 0);
        // Levels that depend on the column or the row alone.
        if (style == kStyleRectangular || (style == kStyleLinear && !(m_useX && m_useY))) {
            for (int64_t i = 0; i <= w; ++i)
                m_columnLevel[size_t(i)] = uint8_t(columnTerm(2 * (r.left + i) - m_ox2));
            for (int64_t j = 0; j <= h; ++j)
                m_rowLevel[size_t(j)] = uint8_t(rowTerm(2 * (r.top + j) - m_oy2));
        }
    }

    // The levels of row y from column from to column to into out[from..to].
    void row(int32_t y, int32_t from, int32_t to, uint8_t* out) const
    {
        const int64_t dy = 2 * int64_t(y) - m_oy2;
        switch (m_style) {
        case kStyleLinear:
            if (m_useX && m_useY) {
                // k = round(n / d) with n = 255 (a Ey + b Ex), d = 2 Ex Ey.
                const int64_t d = 2 * m_ex * m_ey;
                const double inverse = 1.0 / double(d);
                const int64_t nb = 255 * dy * m_h.hy * m_ex;
                for (int32_t x = from; x <= to; ++x) {
                    // Example: for a box from 0 to 10 both ways with heading (1, 1), Ex = Ey = 20
                    // and d = 800. Pixel (5, 5) gives n = 255 * (10 * 20 + 10 * 20) = 102000,
                    // exactly 127.5 levels. sureRound refuses that, and the integer rule gives
                    // (204000 + 800) / 1600 = 128.
                    const int64_t n = 255 * (2 * int64_t(x) - m_ox2) * m_h.hx * m_ey + nb;
                    int k = sureRound(double(n) * inverse, 1e-6);
                    if (k < 0)
                        k = int((2 * n + d) / (2 * d));
                    out[x] = uint8_t(k);
                }
                return;
            }
            [[fallthrough]];
        case kStyleRectangular: {
            // For a one-axis linear gradient the unused axis's table is all 0, so the maximum is
            // the other term alone.
            const uint8_t rowLevel = m_rowLevel[size_t(y - m_top)];
            for (int32_t x = from; x <= to; ++x)
                out[x] = std::max(m_columnLevel[size_t(x - m_left)], rowLevel);
            return;
        }
        case kStyleCircles: {
            // m_d is 0 only when the box is a single pixel, and that pixel is level 0.
            if (m_d == 0) {
                std::fill(out + from, out + to + 1, uint8_t(0));
                return;
            }
            const double inverse = 1.0 / double(m_d);
            for (int32_t x = from; x <= to; ++x) {
                const int64_t dx = 2 * int64_t(x) - m_ox2;
                const int64_t n = dx * dx + dy * dy;
                // The level is 255 * sqrt(n / D) with D = Ex² + Ey², so it is 0 at the origin and
                // 255 at the farthest corner of the box.
                int k = sureRound(255.0 * std::sqrt(double(n) * inverse), 1e-6);
                if (k < 0)
                    k = exactCircleLevel(n);
                out[x] = uint8_t(k);
            }
            return;
        }
        default: {
            for (int32_t x = from; x <= to; ++x) {
                const int64_t dx = 2 * int64_t(x) - m_ox2;
                // rx is the doubled offset's component along the heading and ry the component
                // across it. The angle is therefore 0 straight along the heading, where t is 0.5.
                const int64_t rx = dx * m_h.hx + dy * m_h.hy;
                const int64_t ry = dy * m_h.hx - dx * m_h.hy;
                int k = -1;
                if (rx != 0 || ry != 0)
                    k = sureRound(255.0 * (atan2Near(double(ry), double(rx)) / m_span + 0.5), 1e-4);
                // The origin pixel, and estimates near a half or outside 0 to 255, fall back on
                // the library atan2, rounded and clamped. At the origin atan2(0, 0) is 0, which
                // gives level 128.
                if (k < 0 || k > 255) {
                    const double t = std::atan2(double(ry), double(rx)) / m_span + 0.5;
                    k = int(std::clamp<long>(std::lround(255.0 * t), 0, 255));
                }
                out[x] = uint8_t(k);
            }
            return;
        }
        }
    }

private:
    // The column's and the row's own terms: |dx| / Ex (the heading's term a
    // for linear gradients), 0 when not used.
    int columnTerm(int64_t dx) const
    {
        if (!m_useX)
            return 0;
        return int(roundDiv(255 * (m_style == kStyleLinear ? dx * m_h.hx : std::abs(dx)), m_ex));
    }
    int rowTerm(int64_t dy) const
    {
        if (!m_useY)
            return 0;
        return int(roundDiv(255 * (m_style == kStyleLinear ? dy * m_h.hy : std::abs(dy)), m_ey));
    }
    // The largest k in 1..255 with (2k - 1)² D <= 4 * 255² n, else 0.
    int exactCircleLevel(int64_t n) const
    {
        // The rounded estimate is only a starting point. k is raised while the next level still
        // fits and lowered while it does not, so the integer test alone decides.
        int k = int(std::clamp(std::lround(255.0 * std::sqrt(double(n) / double(m_d))), 0L, 255L));
        const auto fits = [&](int64_t kk) { return (2 * kk - 1) * (2 * kk - 1) * m_d <= 4 * 65025 * n; };
        while (k < 255 && fits(k + 1))
            ++k;
        while (k > 0 && !fits(k))
            --k;
        return k;
    }

    int m_style;
    Heading m_h;
    int64_t m_ox2 = 0, m_oy2 = 0, m_ex = 0, m_ey = 0, m_d = 0;
    bool m_useX = false, m_useY = false;
    double m_span = 0;
    int32_t m_left = 0, m_top = 0;
    std::vector<uint8_t> m_columnLevel, m_rowLevel;
};

// Records the filled pixels of row y in the fill map.
void recordRow(const TDibRecord& fillMap, int32_t y, const uint8_t* mrow, const Region& region)
{
    // A fill map without pixels is left alone, and rows and columns beyond its size are not
    // recorded.
    if (!fillMap.Bits || y >= DibHeight(fillMap))
        return;
    const int32_t to = std::min(region.right, DibWidth(fillMap) - 1);
    if (DibBitCount(fillMap) == 1) {
        uint8_t* row = DibRow(fillMap, y);
        for (int32_t x = region.left; x <= to; ++x)
            if (mrow[x])
                row[x >> 3] = uint8_t(row[x >> 3] | (0x80 >> (x & 7)));
        return;
    }
    for (int32_t x = region.left; x <= to; ++x)
        if (mrow[x])
            setpixel(fillMap, x, y, 1);
}

template <int Bits>
int32_t fill(const TDibRecord& dib, int32_t x, int32_t y, uint32_t colour1, uint32_t colour2, int32_t tolerance,
             const TDibRecord* mask, const TDibRecord& fillMap, int32_t style, Heading heading,
             const TDibRecord& pattern)
{
    const int32_t w = DibWidth(dib);
    const int32_t h = DibHeight(dib);
    // Colour values are cut to the bit count, so an index cannot reach outside the table, and a
    // 24-bit value keeps only three bytes.
    const uint32_t valueMask = Bits == 24 ? 0xFFFFFFu : uint32_t((1u << Bits) - 1);
    colour1 &= valueMask;
    colour2 &= valueMask;

    std::vector<uint8_t> map;
    Region region{};
    std::vector<uint32_t> levels;
    std::optional<Gradient> gradient;
    std::vector<uint8_t> rowLevels;
    try {
        map.assign(size_t(w) * size_t(h), 0);
        // The start colour is the start pixel's own value, read before anything is painted. The
        // tolerance is clamped to 0 to 255.
        Matcher<Bits> match(dib, readPixel<Bits>(DibRow(dib, y), x), std::clamp(tolerance, 0, 255), mask);
        region = findRegion<Bits>(dib, x, y, match, map);
        // The start pixel always matches its own colour, so an empty region can only come from the
        // mask refusing it. Nothing is painted then.
        if (region.count == 0)
            return 0;
        if (style >= kStyleLinear) {
            levels = levelValues(dib, colour1, colour2);
            gradient.emplace(style, heading, region);
            rowLevels.assign(size_t(w), 0);
        }
    } catch (const std::bad_alloc&) {
        // Every allocation happens in this block before any painting, so running out of memory
        // returns -1 with the picture not yet changed.
        return -1;
    }
    const int32_t pw = pattern.Bits ? DibWidth(pattern) : 0;
    const int32_t ph = pattern.Bits ? DibHeight(pattern) : 0;

    // Only the bounding box is visited, and only pixels marked in the map are written. Pixels
    // inside the box but outside the region keep their values.
    for (int32_t row = region.top; row <= region.bottom; ++row) {
        const uint8_t* mrow = map.data() + size_t(row) * size_t(w);
        uint8_t* pixels = DibRow(dib, row);
        switch (style) {
        case kStyleSolid:
            for (int32_t px = region.left; px <= region.right; ++px)
                if (mrow[px])
                    writePixel<Bits>(pixels, px, colour1);
            break;
        case kStylePattern: {
            // The pattern is tiled from the picture's origin, not from the start point: pixel (px,
            // row) takes pattern pixel (px % pw, row % ph).
            const uint8_t* prow = DibRow(pattern, row % ph);
            for (int32_t px = region.left; px <= region.right; ++px)
                if (mrow[px])
                    writePixel<Bits>(pixels, px, readPixel<Bits>(prow, px % pw));
            break;
        }
        default:
            // The levels of the whole row across the box are computed, then turned into pixel
            // values through the level table.
            gradient->row(row, region.left, region.right, rowLevels.data());
            for (int32_t px = region.left; px <= region.right; ++px)
                if (mrow[px])
                    writePixel<Bits>(pixels, px, levels[rowLevels[size_t(px)]]);
            break;
        }
        recordRow(fillMap, row, mrow, region);
    }
    // The result is the number of region pixels, capped at INT32_MAX.
    return int32_t(std::min<int64_t>(region.count, INT32_MAX));
}

} // namespace

int32_t filldib(const TDibRecord& dib, int32_t x, int32_t y, uint32_t colour1, uint32_t colour2,
                int32_t tolerance, const TDibRecord& mask, int32_t limitToMask, const TDibRecord& fillMap,
                int32_t fillStyle, int32_t direction, const TDibRecord& pattern)
{
    // Each of these gives 0 without painting: a start point outside the picture, a picture without
    // pixels, an unknown style, a gradient direction outside 0 to 7, a pattern without pixels or
    // with another bit count, or a palette picture without a colour table.
    if (!dib.Bits || x < 0 || y < 0 || x >= DibWidth(dib) || y >= DibHeight(dib))
        return 0;
    const int bits = DibBitCount(dib);
    if (fillStyle < kStyleSolid || fillStyle > kStyleRays)
        return 0;
    if (fillStyle >= kStyleLinear && (direction < 0 || direction > 7))
        return 0;
    if (fillStyle == kStylePattern && (!pattern.Bits || DibBitCount(pattern) != bits || DibWidth(pattern) < 1 ||
                                       DibHeight(pattern) < 1))
        return 0;
    if (bits <= 8 && !DibColors(dib))
        return 0;
    const Heading heading = fillStyle >= kStyleLinear ? kHeadings[direction] : Heading{1, 1};
    const TDibRecord* limit = limitToMask != 0 ? &mask : nullptr;
    switch (bits) {
    case 1: return fill<1>(dib, x, y, colour1, colour2, tolerance, limit, fillMap, fillStyle, heading, pattern);
    case 4: return fill<4>(dib, x, y, colour1, colour2, tolerance, limit, fillMap, fillStyle, heading, pattern);
    case 8: return fill<8>(dib, x, y, colour1, colour2, tolerance, limit, fillMap, fillStyle, heading, pattern);
    case 24: return fill<24>(dib, x, y, colour1, colour2, tolerance, limit, fillMap, fillStyle, heading, pattern);
    // Bit counts other than 1, 4, 8 and 24 are not filled.
    default: return 0;
    }
}

} // namespace raster
