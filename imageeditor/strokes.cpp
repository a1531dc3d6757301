/*
 * Paints pen strokes, thick lines and shapes into pictures and returns the box of the pixels they
 * changed. BrushLine walks the integer line between two points and has a Stroke stamp the pen's
 * tip at each point. For each tip pixel, a stamp chooses the colour the pen variant puts there and
 * skips pixels outside the selection or dropped by density. In 24-bit pictures it then blends the
 * colour by softness and transparency; in other pictures it writes the colour as an index. The tip
 * and the previous stamp centre live in PenState, so the segments of one stroke must pass the same
 * state. ThickLine, DrawShape and the corner helpers serve the line and shape tools.
 */
#include "imageeditor/strokes.h"

#include "platform/random.h"
#include "raster/rasterio.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace imageeditor {

namespace {

// The bounding box of the pixels a drawing changed.
struct ChangedBox {
    // The box starts inverted, so the first add sets all four sides, and rect() stays empty while
    // nothing was added.
    int32_t left = INT32_MAX;
    int32_t top = INT32_MAX;
    int32_t right = INT32_MIN;
    int32_t bottom = INT32_MIN;

    void add(int32_t x, int32_t y)
    {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    QRect rect() const { return left > right ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom)); }
};

struct Rgb {
    int32_t r, g, b;
};

Rgb rgbOfValue(uint32_t value)
{
    // Red sits in the low byte, then green, then blue.
    return {int32_t(value & 0xFF), int32_t((value >> 8) & 0xFF), int32_t((value >> 16) & 0xFF)};
}

uint8_t* pixel24(const TDibRecord& image, int32_t height, int32_t x, int32_t y)
{
    // Rows are stored bottom-up: picture row y is stored row height - 1 - y.
    return image.Bits + size_t(height - 1 - y) * size_t(image.BytesPerRow) + size_t(x) * 3;
}

// The pixel value (R + 256 G + 65536 B) of a 24-bit pixel stored blue, green, red.
uint32_t value24(const uint8_t* p)
{
    return uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16;
}

int32_t oldShare(int32_t softShare, int32_t transparency)
{
    // Example: softness share 40 and transparency 50 keep 40 + 60 * 50 / 100 = 70 percent of the
    // old colour. With no softness, transparency alone decides.
    return softShare != 0 ? softShare + (100 - softShare) * transparency / 100 : transparency;
}

// Mixes colour into a 24-bit pixel keeping the share q (0..100) of the old one.
bool blend24(uint8_t* p, uint32_t colour, int32_t q)
{
    // Example: q = 70, new red 200 and old red 100 give (200 * 30 + 100 * 70) / 100 = 130.
    const int32_t take = 100 - q;
    const auto b = uint8_t((int32_t((colour >> 16) & 0xFF) * take + p[0] * q) / 100);
    const auto g = uint8_t((int32_t((colour >> 8) & 0xFF) * take + p[1] * q) / 100);
    const auto r = uint8_t((int32_t(colour & 0xFF) * take + p[2] * q) / 100);
    // A pixel counts as changed only when a byte really differs, so the repaint box grows only for
    // real changes.
    const bool changed = b != p[0] || g != p[1] || r != p[2];
    p[0] = b;
    p[1] = g;
    p[2] = r;
    return changed;
}

// One stroke segment: the picture, the tip and what each stamp needs.
class Stroke {
public:
    Stroke(const TDibRecord& image, const BrushOptions& options, PenState& state, uint32_t colour)
        : m_image(image), m_options(options), m_state(state), m_tip(state.Tip), m_colour(colour)
    {
        m_width = raster::DibWidth(image);
        m_height = raster::DibHeight(image);
        m_is24 = raster::DibBitCount(image) == 24;
        const filters::Selection& sel = state.Selection;
        m_limited = sel.HasSelection;
        // The fast path reads the selection's bits directly, but only for a 1-bit mask of the
        // picture's size; anything else goes through contains.
        m_fastMask = m_limited && sel.SelMask.Bits && raster::DibBitCount(sel.SelMask) == 1 &&
                     raster::DibWidth(sel.SelMask) == m_width && raster::DibHeight(sel.SelMask) == m_height;
        // Example: source (100, 50) and destination (20, 10) give an offset of (80, 40), so pixel
        // (25, 12) copies from (105, 52).
        if (options.Aligned) {
            m_cloneDx = int64_t(state.CloneSourceX) - state.CloneDestX;
            m_cloneDy = int64_t(state.CloneSourceY) - state.CloneDestY;
        } else {
            m_cloneDx = int64_t(state.CloneSourceX) - state.CloneStrokeX;
            m_cloneDy = int64_t(state.CloneSourceY) - state.CloneStrokeY;
        }
        // A palette picture compares against the palette entry of ReplaceColor. A number of 256 or
        // more has no entry, so the colour replacer changes nothing.
        m_replaceFound = true;
        if (m_is24) {
            m_replace = rgbOfValue(state.ReplaceColor);
        } else if (state.ReplaceColor < 256) {
            const auto& e = image.LogPal.palPalEntry[state.ReplaceColor];
            m_replace = {e.peRed, e.peGreen, e.peBlue};
        } else {
            m_replaceFound = false; // no entry of that number: nothing matches
        }
    }

    void stamp(int32_t cx, int32_t cy)
    {
        // The first stamp of a stroke uses its own centre as the previous one, so smearing then
        // picks around itself.
        const int32_t pcx = m_state.HasPreviousStamp ? m_state.PreviousStampX : cx;
        const int32_t pcy = m_state.HasPreviousStamp ? m_state.PreviousStampY : cy;
        m_state.HasPreviousStamp = true;
        m_state.PreviousStampX = cx;
        m_state.PreviousStampY = cy;

        // Only the part of the stamp inside the picture can change anything.
        const int32_t iFrom = int32_t(std::max<int64_t>(m_tip.Lo, -int64_t(cx)));
        const int32_t iTo = int32_t(std::min<int64_t>(m_tip.Hi, int64_t(m_width) - 1 - cx));
        const int32_t jFrom = int32_t(std::max<int64_t>(m_tip.Lo, -int64_t(cy)));
        const int32_t jTo = int32_t(std::min<int64_t>(m_tip.Hi, int64_t(m_height) - 1 - cy));
        for (int32_t j = jFrom; j <= jTo; ++j) {
            const int32_t y = cy + j;
            // The tip's row, indexed by the offset i.
            const size_t tipRow = size_t((j - m_tip.Lo) * m_tip.Size - m_tip.Lo);
            const uint8_t* maskRow = m_tip.Mask.data() + tipRow;
            const uint8_t* softRow = m_tip.Soft ? m_tip.SoftMap.data() + tipRow : nullptr;
            uint8_t* row24 = m_is24 ? pixel24(m_image, m_height, 0, y) : nullptr;
            for (int32_t i = iFrom; i <= iTo; ++i) {
                if (!maskRow[i])
                    continue;
                const int32_t x = cx + i;
                if (m_limited && !selected(x, y))
                    continue;
                // Below full density a pixel is kept only when Random(100) falls below Density, so
                // the dabs thin out at random.
                if (m_options.Density < 100 && platform::Random(100) >= m_options.Density)
                    continue;
                uint32_t value = m_colour;
                // Every variant but the pen may put nothing at a pixel, and then the pixel is
                // skipped.
                if (m_state.Variant != PenVariant::Pen && !colourAt(x, y, pcx + i, pcy + j, value))
                    continue;
                const int32_t softShare = softRow ? softRow[i] : 0;
                // Only 24-bit pictures blend. Other depths take the value as an index, with no
                // softness or transparency.
                const bool changed = row24 ? blend24(row24 + 3 * size_t(x), value,
                                                     oldShare(softShare, m_options.Transparency))
                                           : putIndex(x, y, value);
                if (changed)
                    m_changed.add(x, y);
            }
        }
    }

    QRect changed() const { return m_changed.rect(); }

private:
    bool inside(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }

    bool selected(int32_t x, int32_t y) const
    {
        const filters::Selection& sel = m_state.Selection;
        if (!m_fastMask)
            return sel.contains(x, y);
        const uint8_t* row = sel.SelMask.Bits + size_t(m_height - 1 - y) * size_t(sel.SelMask.BytesPerRow);
        // The mask stores the leftmost pixel in each byte's high bit.
        return (row[x >> 3] & (0x80 >> (x & 7))) != 0;
    }

    uint32_t read(int32_t x, int32_t y) const
    {
        return m_is24 ? value24(pixel24(m_image, m_height, x, y)) : raster::getpixel(m_image, x, y);
    }

    Rgb rgbAt(int32_t x, int32_t y) const
    {
        const uint32_t v = read(x, y);
        if (m_is24)
            return rgbOfValue(v);
        // In a palette picture the low byte of the pixel value picks the palette entry.
        const auto& e = m_image.LogPal.palPalEntry[v & 0xFF];
        return {e.peRed, e.peGreen, e.peBlue};
    }

    // A pixel picked at random within the tip's size around (x, y); false
    // when it lies outside the picture.
    bool pickAround(int64_t x, int64_t y, uint32_t& value) const
    {
        const int32_t s = m_tip.Size;
        // Subtracting Random(s) and adding the half size s >> 1 places the pick around (x, y).
        const int64_t px = x - platform::Random(s) + (s >> 1);
        const int64_t py = y - platform::Random(s) + (s >> 1);
        if (!inside(px, py))
            return false;
        value = read(int32_t(px), int32_t(py));
        return true;
    }

    // The colour the variant puts at (x, y); false when it puts nothing
    // there. (prevX, prevY) is the same stamp pixel at the previous stamp.
    bool colourAt(int32_t x, int32_t y, int32_t prevX, int32_t prevY, uint32_t& value) const
    {
        switch (m_state.Variant) {
        case PenVariant::Pen:
            value = m_colour;
            return true;
        case PenVariant::Clone: {
            const int64_t sx = x + m_cloneDx, sy = y + m_cloneDy;
            if (!inside(sx, sy))
                return false;
            value = read(int32_t(sx), int32_t(sy));
            return true;
        }
        case PenVariant::Replace: {
            if (!m_replaceFound)
                return false;
            const Rgb p = rgbAt(x, y);
            const int32_t tol = m_options.Tolerance;
            // Each channel is checked on its own. Example: tolerance 10 and replace red 100 accept
            // reds from 90 to 110.
            if (std::abs(p.r - m_replace.r) > tol || std::abs(p.g - m_replace.g) > tol ||
                std::abs(p.b - m_replace.b) > tol)
                return false;
            value = m_colour;
            return true;
        }
        case PenVariant::Retouch:
            switch (m_options.Retouch) {
            case RetouchMode::Aufhellen:
            case RetouchMode::Abdunkeln: {
                // Lightening adds 8 to each channel and darkening subtracts 8, clamped to 0..255.
                const int32_t delta = m_options.Retouch == RetouchMode::Aufhellen ? 8 : -8;
                const Rgb p = rgbOfValue(read(x, y));
                value = uint32_t(std::clamp(p.r + delta, 0, 255)) | uint32_t(std::clamp(p.g + delta, 0, 255)) << 8 |
                        uint32_t(std::clamp(p.b + delta, 0, 255)) << 16;
                return true;
            }
            case RetouchMode::Mixen:
                return pickAround(x, y, value);
            case RetouchMode::Verschmieren:
                // Smearing picks around where this tip pixel sat at the previous stamp, dragging
                // colour along the stroke.
                return pickAround(prevX, prevY, value);
            }
        }
        // Reached when the retouch mode matches none of its four cases, so nothing is put.
        return false;
    }

    bool putIndex(int32_t x, int32_t y, uint32_t value) const
    {
        const uint32_t before = raster::getpixel(m_image, x, y);
        raster::setpixel(m_image, x, y, value);
        // Reading the pixel back means that writing the value it already had reports no change.
        return raster::getpixel(m_image, x, y) != before;
    }

    const TDibRecord& m_image;
    const BrushOptions& m_options;
    PenState& m_state;
    const BrushTip& m_tip;
    uint32_t m_colour;
    int32_t m_width = 0;
    int32_t m_height = 0;
    bool m_is24 = false;
    bool m_limited = false;
    bool m_fastMask = false;
    int64_t m_cloneDx = 0;
    int64_t m_cloneDy = 0;
    Rgb m_replace{0, 0, 0};
    bool m_replaceFound = false;
    ChangedBox m_changed;
};

} // namespace

bool PutBrushPixel(const TDibRecord& image, int32_t x, int32_t y, uint32_t colour, int32_t softShare,
                   int32_t transparency)
{
    // A missing image or a point outside the picture changes nothing.
    if (!image.Bits || x < 0 || y < 0 || x >= raster::DibWidth(image) || y >= raster::DibHeight(image))
        return false;
    if (raster::DibBitCount(image) == 24) {
        // Both shares are clamped to 0..100 before they are combined.
        const int32_t q = oldShare(std::clamp(softShare, 0, 100), std::clamp(transparency, 0, 100));
        return blend24(pixel24(image, raster::DibHeight(image), x, y), colour, q);
    }
    const uint32_t before = raster::getpixel(image, x, y);
    raster::setpixel(image, x, y, colour);
    return raster::getpixel(image, x, y) != before;
}

QRect BrushLine(const TDibRecord& image, int32_t x1, int32_t y1, uint32_t colour, int32_t x2, int32_t y2,
                const BrushOptions& options, PenState& state)
{
    if (!image.Bits)
        return {};
    const int32_t bitCount = raster::DibBitCount(image);
    // Retouching works only on 24-bit pictures; other pictures get an empty box.
    if (state.Variant == PenVariant::Retouch && bitCount != 24)
        return {};
    const BrushOptions o = clampedOptions(options);
    // The tip is rebuilt only when the options or the depth changed, so a stroke's segments reuse
    // it.
    if (!state.Tip.matches(o, bitCount))
        state.Tip = MakeBrushTip(o, bitCount);
    if (!state.Tip.valid())
        return {};

    Stroke stroke(image, o, state, colour);
    // The integer line along its longer axis, both ends included.
    const int64_t dx = std::llabs(int64_t(x2) - x1), dy = std::llabs(int64_t(y2) - y1);
    const int32_t sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
    int64_t x = x1, y = y1;
    if (dx >= dy) {
        int64_t err = dx / 2;
        for (int64_t k = 0; k <= dx; ++k) {
            stroke.stamp(int32_t(x), int32_t(y));
            x += sx;
            err -= dy;
            if (err < 0) {
                y += sy;
                err += dx;
            }
        }
    } else {
        int64_t err = dy / 2;
        for (int64_t k = 0; k <= dy; ++k) {
            stroke.stamp(int32_t(x), int32_t(y));
            y += sy;
            err -= dx;
            if (err < 0) {
                x += sx;
                err += dy;
            }
        }
    }
    return stroke.changed();
}

QRect ThickLine(const TDibRecord& image, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width,
                uint32_t colour)
{
    if (!image.Bits)
        return {};
    // The width is clamped to 1..100.
    const int32_t t = std::clamp(width, 1, 100);
    const double dx = double(x1) - x0, dy = double(y1) - y0;
    double a;
    // a runs from 0 to 45 for lines flatter than the diagonal and from 45 to 90 for steeper ones,
    // by the ratio of the short axis to the long. Example: dx 10, dy 5 gives 22.5.
    if (std::fabs(dy) <= std::fabs(dx))
        a = dx == 0 ? 45.0 : dy * 45.0 / dx;
    else
        a = 90.0 - dx * 45.0 / dy;
    const double theta = a * std::numbers::pi / 180.0;
    const double sinT = std::sin(theta), cosT = std::cos(theta);
    // For an even width, -(t / 2) to t / 2 spans t + 1 offsets, so lo moves up by one. Example: t
    // = 4 gives offsets -1 to 2, and t = 5 gives -2 to 2.
    const int32_t hi = t / 2;
    int32_t lo = -(t / 2);
    if (t < hi - lo + 1)
        lo += 1;

    ChangedBox box;
    const auto draw = [&](int32_t ax, int32_t ay, int32_t bx, int32_t by) {
        raster::line(image, ax, ay, bx, by, colour);
        box.add(ax, ay);
        box.add(bx, by);
    };
    // Each offset k shifts the line by (-sin, cos) times k. The two extra lines mix the previous
    // and the current offset in one axis each, to fill gaps between neighbouring parallel lines.
    int32_t px = roundHalfEven(sinT * lo), py = roundHalfEven(cosT * lo);
    for (int32_t k = lo; k <= hi; ++k) {
        const int32_t s = roundHalfEven(sinT * k), c = roundHalfEven(cosT * k);
        draw(x0 - s, y0 + c, x1 - s, y1 + c);
        draw(x0 - px, y0 + c, x1 - px, y1 + c);
        draw(x0 - s, y0 + py, x1 - s, y1 + py);
        px = s;
        py = c;
    }
    // The box covers every drawn line's end points, cut to the picture.
    return box.rect().intersected(QRect(0, 0, raster::DibWidth(image), raster::DibHeight(image)));
}

ShapeKind shapeKindFromText(const QString& text)
{
    // The names map onto ShapeKind in order; any other text gives Rechteck.
    static const char* const names[] = {"Rechteck", "Quadrat", "Ellipse", "Kreis"};
    for (int k = 0; k < 4; ++k) {
        if (text == QLatin1String(names[k]))
            return ShapeKind(k);
    }
    return ShapeKind::Rechteck;
}

bool shapeFilledFromText(const QString& text)
{
    // Only this exact text counts as filled.
    return text == QStringLiteral("Gef\u00fcllt");
}

QRect DrawShape(const TDibRecord& image, int32_t x0, int32_t y0, int32_t x1, int32_t y1, ShapeKind kind,
                bool filled, uint32_t colour)
{
    if (!image.Bits)
        return {};
    // Quadrat is drawn like Rechteck and Kreis like Ellipse, between the corners given.
    const bool rectangle = kind == ShapeKind::Rechteck || kind == ShapeKind::Quadrat;
    if (rectangle && filled)
        raster::recht_filled(image, x0, y0, x1, y1, colour);
    else if (rectangle)
        raster::rechteck(image, x0, y0, x1, y1, colour);
    else if (filled)
        raster::FilledEllipse(image, x0, y0, x1, y1, colour);
    else
        raster::ellipse(image, x0, y0, x1, y1, colour);
    // The returned box is the two corners, cut to the picture.
    ChangedBox box;
    box.add(x0, y0);
    box.add(x1, y1);
    return box.rect().intersected(QRect(0, 0, raster::DibWidth(image), raster::DibHeight(image)));
}

void MakeSquare(int32_t startX, int32_t startY, int32_t& curX, int32_t& curY)
{
    const int64_t dx = std::llabs(int64_t(curX) - startX), dy = std::llabs(int64_t(curY) - startY);
    // The longer side is cut to the shorter. Example: start (0, 0) and current (10, 4) move curX
    // to 4, giving a 4 by 4 square.
    if (dx < dy)
        curY = int32_t(curY >= startY ? startY + dx : startY - dx);
    else
        curX = int32_t(curX >= startX ? startX + dy : startX - dy);
}

CommitBox CommitCorners(int32_t startX, int32_t startY, int32_t curX, int32_t curY, int32_t zoomNum,
                        int32_t zoomDen)
{
    // Zoom factors below 1 are taken as 1, which avoids dividing by zero.
    const int64_t n = std::max(zoomNum, 1), d = std::max(zoomDen, 1);
    const auto toImage = [&](int64_t v) { return int32_t(v * d / n); };
    // The current corner moves back one view pixel before conversion. Example: zoom 2/1 maps start
    // 4 to 2 and current 10 to 9 / 2 = 4.
    return {toImage(startX), toImage(startY), toImage(int64_t(curX) - 1), toImage(int64_t(curY) - 1)};
}

} // namespace imageeditor
