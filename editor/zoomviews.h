#pragma once
// The two views of a slide's zoom ("Anfang" and "Ende") as the preview of
// "Bild Einstellungen" shows them: rectangles over the picture's box, each
// with a handle at every corner. Dragging a view moves it; dragging a
// corner sizes it with the opposite corner fixed (a corner dragged across
// it turns the rectangle round); with the picture's aspect kept the view
// keeps it too. Views stay within the picture.
//
// Plain logic: the pane hands in the box and the mouse, and writes back
// the rectangles it gets.

#include "raster/dibrecord.h"
#include "show/slide.h"

#include <QPointF>
#include <QRectF>

#include <cstdint>

namespace editor {

// Which part of which view the mouse is on.
struct ZoomGrip {
    int View = -1;   // 0 the start view, 1 the end view, -1 none
    int Corner = -1; // 0 top left, 1 top right, 2 bottom left, 3 bottom right; -1 the view itself
    bool operator==(const ZoomGrip&) const = default;
};

class ZoomViews {
public:
    // box: the picture's box in preview pixels; keepAspect: views keep the
    // picture's proportions (square in thousandths).
    ZoomViews(QRectF box, bool keepAspect) : m_box(box), m_keepAspect(keepAspect) {}

    // Half the side of a corner handle, in preview pixels.
    static constexpr double kHandle = 4.0;
    // The smallest side of a view, in thousandths of the picture.
    static constexpr int32_t kSmallest = 50;

    QRectF toBox(const show::TZoomRect& view) const;
    // What the mouse is on: corners before bodies, the end view before the
    // start view (it is drawn above it).
    ZoomGrip grip(QPointF at, const show::TZoomRect& start, const show::TZoomRect& end) const;
    // The view that results from dragging grip of view (as it was when the
    // drag began) from `from` to `to`.
    show::TZoomRect drag(const show::TZoomRect& view, const ZoomGrip& grip, QPointF from, QPointF to) const;

private:
    QRectF m_box;
    bool m_keepAspect;
};

// The views a slide gets when its zoom is turned on: the whole picture to
// its middle 80 %.
show::TZoomRect WholePicture();
show::TZoomRect MiddleOfPicture();

// A gentle zoom for picture (any size, 24 or 32 bits; a copy of a few
// hundred pixels is plenty): towards the area of most detail (local
// contrast over a coarse grid), by 20 % of the picture's side. An even
// turn zooms in (the whole picture to the detail), an odd one out.
void ChooseZoom(const raster::TDibRecord& picture, int turn, show::TZoomRect& start, show::TZoomRect& end);

} // namespace editor
