#pragma once
// The retouch view without its widgets: how large the paint box is for a
// zoom, where the picture lands in it, the marked rectangle in picture and
// in view pixels, and what the mouse does to it (hovering over an edge,
// starting a new rectangle, dragging edges). The page feeds it sizes and
// mouse positions and draws what it says.

#include <QSize>

#include <cstdint>

namespace retouch {

// Left, Top, Right, Bottom; Right and Bottom are exclusive in picture
// pixels.
struct TMarkRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    bool operator==(const TMarkRect&) const = default;
};

// Round(z * (scroll box width - 10)) x Round(z * (scroll box height - 10)),
// halves to even.
QSize RetuschPaintSize(double zoom, QSize scrollBox);

// The picture (width x height) fitted into the paint box keeping its
// aspect, drawn at (0, 0).
struct TViewFit {
    int32_t Width = 0;  // drawn width dw
    int32_t Height = 0; // drawn height dh
    double ViewScaleX = 0;
    double ViewScaleY = 0;
    int32_t ViewMaxX = -1;
    int32_t ViewMaxY = -1;
};
TViewFit FitPicture(int32_t width, int32_t height, QSize paintBox);

// The marked rectangle in view pixels of a fit: each edge scaled and
// rounded, Right and Bottom kept on the last drawn column and row.
TMarkRect MarkViewOf(const TMarkRect& markRect, int32_t width, int32_t height, const TViewFit& fit);

enum class EdgeCursor { Arrow, SizeHor, SizeVer, SizeFDiag, SizeBDiag };

class RetouchView {
public:
    // A new picture: the whole of it is marked, no drag runs.
    void SetPicture(int32_t width, int32_t height);
    // The paint box's size changed, or the marked rectangle did: the fit
    // and MarkView anew.
    void Layout(QSize paintBox);

    // Mouse events in view pixels. Each gives true when the view is to be
    // painted again.
    bool MouseDown(int32_t x, int32_t y);
    bool MouseMove(int32_t x, int32_t y);
    void MouseUp();

    bool HasPicture() const { return m_width > 0 && m_height > 0; }
    int32_t PictureWidth() const { return m_width; }
    int32_t PictureHeight() const { return m_height; }
    const TViewFit& Fit() const { return m_fit; }

    const TMarkRect& MarkRect() const { return m_markRect; }
    void SetMarkRect(const TMarkRect& rect);
    const TMarkRect& MarkView() const { return m_markView; }
    bool MarkDragging() const { return m_dragging; }
    bool OverEdge() const { return m_overEdge; }
    bool EdgeLeft() const { return m_edgeLeft; }
    bool EdgeRight() const { return m_edgeRight; }
    bool EdgeTop() const { return m_edgeTop; }
    bool EdgeBottom() const { return m_edgeBottom; }
    // The paint box's pointer for the edges under the mouse.
    EdgeCursor Cursor() const;

private:
    void hover(int32_t x, int32_t y);
    void drag(int32_t x, int32_t y);

    int32_t m_width = 0;
    int32_t m_height = 0;
    TViewFit m_fit;
    TMarkRect m_markRect;
    TMarkRect m_markView;
    bool m_dragging = false;
    bool m_edgeLeft = false;
    bool m_edgeRight = false;
    bool m_edgeTop = false;
    bool m_edgeBottom = false;
    bool m_overEdge = false;
};

} // namespace retouch
