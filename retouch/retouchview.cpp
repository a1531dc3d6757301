/*
 * Fits a picture into the retouch view and keeps the mark rectangle in two systems at once:
 * m_markRect in picture pixels and m_markView in view pixels of m_fit. FitPicture scales with the
 * aspect ratio kept, and MarkViewOf converts the mark to the view. SetPicture and SetMarkRect
 * convert with the fit in place, so Layout must follow a new picture or paint box. Mouse input
 * runs through MouseDown, MouseMove and MouseUp: hover finds the edges under the pointer and drag
 * moves them.
 */
#include "retouch/retouchview.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace retouch {

namespace {

// Round: to nearest, halves to even (the default rounding mode).
int32_t roundToInt(double v)
{
    // In that mode 2.5 becomes 2 and 3.5 becomes 4.
    return int32_t(std::nearbyint(v));
}

} // namespace

QSize RetuschPaintSize(double zoom, QSize scrollBox)
{
    // 10 pixels come off the scroll box's width and height before zooming: zoom 1.5 on 410 x 310
    // gives 600 x 450.
    return {roundToInt(zoom * (scrollBox.width() - 10)), roundToInt(zoom * (scrollBox.height() - 10))};
}

TViewFit FitPicture(int32_t width, int32_t height, QSize paintBox)
{
    TViewFit fit;
    const int64_t pbw = paintBox.width();
    const int64_t pbh = paintBox.height();
    if (width <= 0 || height <= 0 || pbw <= 0 || pbh <= 0)
        return fit;
    // Fits the width first and, when the height would overflow, the height instead, truncating:
    // 400 x 300 in 200 x 200 gives 200 x 150; 300 x 400 gives a height of 266, so 150 x 200.
    int64_t dh = pbw * height / width;
    int64_t dw = pbw;
    if (pbh < dh) {
        dw = pbh * width / height;
        dh = pbh;
    }
    fit.Width = int32_t(dw);
    fit.Height = int32_t(dh);
    // The scales belong to the truncated size, so a view coordinate divided by them is a picture
    // coordinate.
    fit.ViewScaleX = double(dw) / width;
    fit.ViewScaleY = double(dh) / height;
    fit.ViewMaxX = fit.Width - 1;
    fit.ViewMaxY = fit.Height - 1;
    return fit;
}

TMarkRect MarkViewOf(const TMarkRect& markRect, int32_t width, int32_t height, const TViewFit& fit)
{
    if (width <= 0 || height <= 0)
        return {};
    const double dw = fit.Width;
    const double dh = fit.Height;
    TMarkRect view;
    view.Left = roundToInt(dw * markRect.Left / width);
    view.Top = roundToInt(dh * markRect.Top / height);
    // Only Right and Bottom are capped: a full mark's Right equals the picture width and would map
    // one past the last view column.
    view.Right = std::min(roundToInt(dw * markRect.Right / width), fit.Width - 1);
    view.Bottom = std::min(roundToInt(dh * markRect.Bottom / height), fit.Height - 1);
    return view;
}

void RetouchView::SetPicture(int32_t width, int32_t height)
{
    m_width = std::max(0, width);
    m_height = std::max(0, height);
    m_dragging = false;
    m_edgeLeft = m_edgeRight = m_edgeTop = m_edgeBottom = m_overEdge = false;
    SetMarkRect({0, 0, m_width, m_height});
}

void RetouchView::SetMarkRect(const TMarkRect& rect)
{
    m_markRect = rect;
    m_markView = MarkViewOf(m_markRect, m_width, m_height, m_fit);
}

void RetouchView::Layout(QSize paintBox)
{
    m_fit = FitPicture(m_width, m_height, paintBox);
    m_markView = MarkViewOf(m_markRect, m_width, m_height, m_fit);
}

bool RetouchView::MouseDown(int32_t x, int32_t y)
{
    if (!HasPicture() || m_fit.Width <= 0 || m_fit.Height <= 0)
        return false;
    // The edges under the pointer where it is pressed.
    hover(x, y);
    if (m_overEdge) {
        m_dragging = true;
        // Grabbing an edge leaves the mark unchanged and returns false; the moves that follow
        // change it.
        return false;
    }
    if (x < 0 || x > m_fit.ViewMaxX || y < 0 || y > m_fit.ViewMaxY)
        return false;
    // A new mark starts as a point with its right and bottom edges held; drag swaps them when the
    // pointer goes left or up.
    m_markView = {x, y, x, y};
    m_edgeLeft = m_edgeTop = false;
    m_edgeRight = m_edgeBottom = true;
    // x 101 at scale 0.5 gives picture column 202.
    const int32_t left = roundToInt(x / m_fit.ViewScaleX);
    const int32_t top = roundToInt(y / m_fit.ViewScaleY);
    m_markRect = {left, top, left, top};
    m_dragging = true;
    return true;
}

bool RetouchView::MouseMove(int32_t x, int32_t y)
{
    if (!m_dragging) {
        hover(x, y);
        return false;
    }
    drag(x, y);
    return true;
}

void RetouchView::MouseUp()
{
    m_dragging = false;
}

void RetouchView::hover(int32_t x, int32_t y)
{
    const TMarkRect& v = m_markView;
    const bool withinRows = v.Top <= y && y <= v.Bottom;
    const bool withinColumns = v.Left <= x && x <= v.Right;
    // An edge is near when the pointer is under 5 view pixels from it and within the mark on the
    // other axis; Left wins over Right and Top over Bottom, and at x = Left a mark of zero width
    // grabs neither side edge.
    m_edgeLeft = v.Left - 5 < x && x < v.Left + 5 && x < v.Right && withinRows;
    m_edgeRight = !m_edgeLeft && v.Right - 5 < x && x < v.Right + 5 && v.Left < x && withinRows;
    m_edgeTop = v.Top - 5 < y && y < v.Top + 5 && y < v.Bottom && withinColumns;
    m_edgeBottom = !m_edgeTop && v.Bottom - 5 < y && y < v.Bottom + 5 && v.Top < y && withinColumns;
    m_overEdge = m_edgeLeft || m_edgeRight || m_edgeTop || m_edgeBottom;
}

void RetouchView::drag(int32_t x, int32_t y)
{
    if (m_fit.Width <= 0 || m_fit.Height <= 0)
        return;
    TMarkRect& v = m_markView;
    // Every edge stays on the picture: from its first column (row) to its
    // far border, so that a drag can mark the picture up to its last
    // column and row, and no edge ever leaves it, swapped or not.
    const auto column = [this](int32_t c) { return std::clamp(c, 0, m_fit.Width); };
    const auto row = [this](int32_t r) { return std::clamp(r, 0, m_fit.Height); };
    // At scale 0.5 in a 400-pixel picture, x 250 clamps to column 200 and maps to 400, the picture
    // width.
    const auto pictureX = [this](int32_t c) { return std::min(roundToInt(c / m_fit.ViewScaleX), m_width); };
    const auto pictureY = [this](int32_t r) { return std::min(roundToInt(r / m_fit.ViewScaleY), m_height); };
    if (m_edgeLeft) {
        v.Left = column(x);
        m_markRect.Left = pictureX(v.Left);
    }
    if (m_edgeRight) {
        v.Right = column(x);
        m_markRect.Right = pictureX(v.Right);
    }
    if (m_edgeTop) {
        v.Top = row(y);
        m_markRect.Top = pictureY(v.Top);
    }
    if (m_edgeBottom) {
        v.Bottom = row(y);
        m_markRect.Bottom = pictureY(v.Bottom);
    }
    // An edge dragged past the opposite one becomes that one, and the drag
    // goes on with the other edge.
    if (m_markRect.Right < m_markRect.Left) {
        std::swap(m_markRect.Left, m_markRect.Right);
        std::swap(v.Left, v.Right);
        std::swap(m_edgeLeft, m_edgeRight);
    }
    if (m_markRect.Bottom < m_markRect.Top) {
        std::swap(m_markRect.Top, m_markRect.Bottom);
        std::swap(v.Top, v.Bottom);
        std::swap(m_edgeTop, m_edgeBottom);
    }
}

EdgeCursor RetouchView::Cursor() const
{
    const bool horizontal = m_edgeLeft || m_edgeRight;
    const bool vertical = m_edgeTop || m_edgeBottom;
    // A corner: left with top or right with bottom is SizeFDiag, the other two SizeBDiag.
    if (horizontal && vertical)
        return (m_edgeLeft && m_edgeTop) || (m_edgeRight && m_edgeBottom) ? EdgeCursor::SizeFDiag
                                                                          : EdgeCursor::SizeBDiag;
    if (horizontal)
        return EdgeCursor::SizeHor;
    if (vertical)
        return EdgeCursor::SizeVer;
    return EdgeCursor::Arrow;
}

} // namespace retouch
