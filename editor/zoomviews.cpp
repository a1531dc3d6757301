/*
 * Maps zoom views between the picture's thousandths (0 to 1000 on each axis) and widget
 * coordinates inside m_box, finds which view or corner a point grabs, and reshapes a view by a
 * mouse drag. The ZoomGrip from grip() names the view and corner that drag() then changes.
 * ChooseZoom picks a slide's start and end views around the most detailed part of the picture.
 */
#include "editor/zoomviews.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace editor {

using show::TZoomRect;

namespace {

// A view in real thousandths, for the arithmetic of a drag.
struct View {
    double l, t, r, b;
};

// The edges are sorted, so a view stored with its corners swapped is handled like the normal one.
View real(const TZoomRect& v)
{
    return {double(std::min(v.Left, v.Right)), double(std::min(v.Top, v.Bottom)), double(std::max(v.Left, v.Right)),
            double(std::max(v.Top, v.Bottom))};
}

TZoomRect whole(const View& v)
{
    return {int32_t(std::lround(v.l)), int32_t(std::lround(v.t)), int32_t(std::lround(v.r)),
            int32_t(std::lround(v.b))};
}

} // namespace

// Example: with m_box at (10, 20) sized 200 x 100, the view {100, 100, 900, 900} becomes x 30, y
// 30, width 160, height 80.
QRectF ZoomViews::toBox(const TZoomRect& view) const
{
    const View v = real(view);
    return QRectF(m_box.x() + v.l * m_box.width() / 1000.0, m_box.y() + v.t * m_box.height() / 1000.0,
                  (v.r - v.l) * m_box.width() / 1000.0, (v.b - v.t) * m_box.height() / 1000.0);
}

ZoomGrip ZoomViews::grip(QPointF at, const TZoomRect& start, const TZoomRect& end) const
{
    // The end view is tried before the start view and corners before insides, so where the two
    // overlap the end view and any corner win. Corners are numbered 0 top left, 1 top right, 2
    // bottom left, 3 bottom right, the order drag() decodes.
    const TZoomRect* views[2] = {&start, &end};
    for (int view : {1, 0}) {
        const QRectF r = toBox(*views[view]);
        const QPointF corners[4] = {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()};
        for (int corner = 0; corner < 4; ++corner)
            if (std::abs(at.x() - corners[corner].x()) <= kHandle && std::abs(at.y() - corners[corner].y()) <= kHandle)
                return {view, corner};
    }
    for (int view : {1, 0})
        if (toBox(*views[view]).contains(at))
            return {view, -1};
    return {};
}

TZoomRect ZoomViews::drag(const TZoomRect& view, const ZoomGrip& grip, QPointF from, QPointF to) const
{
    if (grip.View < 0 || m_box.width() <= 0 || m_box.height() <= 0)
        return view;
    View v = real(view);
    const double dx = (to.x() - from.x()) * 1000.0 / m_box.width();
    const double dy = (to.y() - from.y()) * 1000.0 / m_box.height();
    if (grip.Corner < 0) {
        // Moved whole, and kept on the picture.
        const double w = v.r - v.l, h = v.b - v.t;
        // Example: a view 800 wide at left 100 dragged 150 thousandths right would reach 250, but
        // clamps to 200, so its right edge stops at 1000.
        const double l = std::clamp(v.l + dx, 0.0, std::max(0.0, 1000.0 - w));
        const double t = std::clamp(v.t + dy, 0.0, std::max(0.0, 1000.0 - h));
        return whole({l, t, l + w, t + h});
    }
    // The corner held and the one dragged.
    const bool left = grip.Corner == 0 || grip.Corner == 2, top = grip.Corner == 0 || grip.Corner == 1;
    // The opposite corner stays fixed: dragging corner 3 (bottom right) holds the top-left corner.
    const double fixedX = left ? v.r : v.l, fixedY = top ? v.b : v.t;
    double x = std::clamp((left ? v.l : v.r) + dx, 0.0, 1000.0);
    double y = std::clamp((top ? v.t : v.b) + dy, 0.0, 1000.0);
    double w = std::max(std::abs(x - fixedX), double(kSmallest));
    double h = std::max(std::abs(y - fixedY), double(kSmallest));
    // Past the held corner the view turns round, growing the other way.
    const double sx = x < fixedX ? -1.0 : 1.0, sy = y < fixedY ? -1.0 : 1.0;
    if (m_keepAspect) {
        // As wide as high in thousandths, as far as the picture lets it.
        const double roomX = sx < 0 ? fixedX : 1000.0 - fixedX, roomY = sy < 0 ? fixedY : 1000.0 - fixedY;
        // Example: fixed corner (100, 100) dragged to (700, 400) gives w 600 and h 300; the
        // larger, 600, fits rooms of 900, so with a smaller kSmallest the view becomes {100, 100,
        // 700, 700}.
        w = h = std::min({std::max(w, h), roomX, roomY});
        // The floor of kSmallest drops to the room left when the fixed corner lies closer than
        // that to the picture's edge.
        w = h = std::max(w, double(std::min<int32_t>(kSmallest, int32_t(std::min(roomX, roomY)))));
    }
    x = fixedX + sx * w;
    y = fixedY + sy * h;
    View out{std::min(fixedX, x), std::min(fixedY, y), std::max(fixedX, x), std::max(fixedY, y)};
    // A view too small for the room it has left keeps within the picture.
    if (out.l < 0) {
        out.r -= out.l;
        out.l = 0;
    }
    if (out.t < 0) {
        out.b -= out.t;
        out.t = 0;
    }
    if (out.r > 1000) {
        out.l -= out.r - 1000;
        out.r = 1000;
    }
    if (out.b > 1000) {
        out.t -= out.b - 1000;
        out.b = 1000;
    }
    return whole(out);
}

TZoomRect WholePicture()
{
    return {0, 0, 1000, 1000};
}

TZoomRect MiddleOfPicture()
{
    return {100, 100, 900, 900};
}

void ChooseZoom(const raster::TDibRecord& picture, int turn, TZoomRect& start, TZoomRect& end)
{
    constexpr int kGrid = 8;
    constexpr int32_t kSide = 800; // thousandths: 20 % closer
    const int32_t width = raster::DibWidth(picture), height = raster::DibHeight(picture);
    const int32_t bits = raster::DibBitCount(picture);
    double poiX = 500, poiY = 500;
    // Pictures without bits, under 8 pixels on a side, or not of 24 or 32 bits, and flat pictures
    // with no differences at all, keep the middle as the point of interest.
    if (picture.Bits && width >= kGrid && height >= kGrid && (bits == 24 || bits == 32)) {
        const int32_t bytes = bits / 8;
        const int32_t stride = raster::DibBytesPerRow(picture);
        // A picture's row t from the top.
        const auto lum = [&](int32_t x, int32_t y) {
            // Rows are stored bottom up, hence height - 1 - y; the middle byte of each pixel
            // counts twice.
            const uint8_t* p = picture.Bits + size_t(height - 1 - y) * size_t(stride) + size_t(x) * size_t(bytes);
            return int(p[0]) + 2 * int(p[1]) + int(p[2]);
        };
        // Local contrast per cell: the differences between neighbours on a
        // lattice of about 16 x 16 points per cell.
        const int32_t step = std::max(1, std::min(width, height) / (kGrid * 16));
        std::vector<double> detail(kGrid * kGrid, 0.0);
        for (int32_t y = 0; y + step < height; y += step)
            for (int32_t x = 0; x + step < width; x += step) {
                const int here = lum(x, y);
                const double d = std::abs(lum(x + step, y) - here) + std::abs(lum(x, y + step) - here);
                detail[size_t(y * kGrid / height) * kGrid + size_t(x * kGrid / width)] += d;
            }
        const auto most = std::max_element(detail.begin(), detail.end());
        if (*most > 0) {
            const int cell = int(most - detail.begin());
            poiX = (cell % kGrid + 0.5) * 1000.0 / kGrid;
            poiY = (cell / kGrid + 0.5) * 1000.0 / kGrid;
        }
    }
    const auto around = [&](double c) {
        // The corner is clamped to 0..200 so the 800 side stays inside: the last cell's centre,
        // 937.5, gives 537.5, clamped to 200, so the view spans 200 to 1000.
        return int32_t(std::lround(std::clamp(c - kSide / 2.0, 0.0, 1000.0 - kSide)));
    };
    const TZoomRect close{around(poiX), around(poiY), around(poiX) + kSide, around(poiY) + kSide};
    // From slide to slide in, then out.
    start = turn % 2 == 0 ? WholePicture() : close;
    end = turn % 2 == 0 ? close : WholePicture();
}

} // namespace editor
