/*
 * Shows an editor document through a paint box inside a scroll area. The paint box turns Qt mouse
 * events into ToolEvents in view coordinates and hands its paints to paintBoxPaint. The view maps
 * picture coordinates to view coordinates through ZoomNum:ZoomDen and asks only for the rectangles
 * that changed. Paints draw, in order, the picture, an optional dialog preview, the marching-ants
 * selection, and the inverted overlays (lasso, clone marker, rubber band). A mouse press, move or
 * release goes first to a pending float drag of the document and otherwise to the current tool.
 * Zoom changes resize the paint box and then re-centre the scroll position.
 */
#include "imageeditor/mdichild.h"

#include "imageeditor/cursors.h"

#include "platform/gdi.h"
#include "raster/drawdib.h"
#include "raster/rasterio.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace imageeditor {

namespace {

// The paint box hands its paints and its mouse to the view.
class PaintBox : public QWidget {
public:
    explicit PaintBox(TMDIChild& view) : m_view(view)
    {
        // Tracking delivers moves with no button held, which feed the tool's hover, the cursor and
        // the status text.
        setMouseTracking(true);
        // Every paint covers what it was asked for.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        m_view.paintBoxPaint(painter, event->region());
    }
    void mousePressEvent(QMouseEvent* event) override { m_view.PaintBox1MouseDown(toolEvent(*event)); }
    void mouseMoveEvent(QMouseEvent* event) override { m_view.PaintBox1MouseMove(toolEvent(*event)); }
    void mouseReleaseEvent(QMouseEvent* event) override { m_view.PaintBox1MouseUp(toolEvent(*event)); }

private:
    // The position is relative to the paint box, so it is already a view coordinate with the
    // scroll offset included. The zoom is not yet undone.
    static ToolEvent toolEvent(const QMouseEvent& event)
    {
        ToolEvent out;
        out.button = event.button();
        out.shift = event.modifiers().testFlag(Qt::ShiftModifier);
        out.ctrl = event.modifiers().testFlag(Qt::ControlModifier);
        const QPoint at = event.position().toPoint();
        out.x = at.x();
        out.y = at.y();
        return out;
    }

    TMDIChild& m_view;
};

// floorDiv rounds toward minus infinity for a positive b: floorDiv(-3, 2) is -2, where C++ -3 / 2
// gives -1. ceilDiv is built on it: ceilDiv(3, 2) = -floorDiv(-3, 2) = 2.
int64_t floorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int64_t ceilDiv(int64_t a, int64_t b) { return -floorDiv(-a, b); }

// A line's pixels from one point to another, the end point left out (as a
// device line is drawn).
std::vector<QPoint> linePoints(QPoint from, QPoint to)
{
    // Uses Bresenham with an error term, and the loop stops on reaching the end point, so equal
    // points give an empty list. Example (0,0) to (3,1): dx 3, dy -1, err 2, giving (0,0), (1,0),
    // (2,1).
    std::vector<QPoint> points;
    int x = from.x(), y = from.y();
    const int dx = std::abs(to.x() - x), dy = -std::abs(to.y() - y);
    const int sx = x < to.x() ? 1 : -1, sy = y < to.y() ? 1 : -1;
    int err = dx + dy;
    while (x != to.x() || y != to.y()) {
        points.emplace_back(x, y);
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
    return points;
}

// The outline of the rectangle l..r - 1 x t..b - 1, each pixel once.
std::vector<QPoint> rectanglePoints(const QRect& box)
{
    // A width or height of 1 adds each pixel only once. Example: a 3 by 2 box at (0,0) gives the
    // top row 0..2 at y 0 and the bottom row at y 1, and the side loop adds none, so 6 points.
    std::vector<QPoint> points;
    const int l = box.left(), t = box.top(), r = box.left() + box.width() - 1, b = box.top() + box.height() - 1;
    if (box.width() <= 0 || box.height() <= 0)
        return points;
    for (int x = l; x <= r; ++x) {
        points.emplace_back(x, t);
        if (b != t)
            points.emplace_back(x, b);
    }
    for (int y = t + 1; y < b; ++y) {
        points.emplace_back(l, y);
        if (r != l)
            points.emplace_back(r, y);
    }
    return points;
}

} // namespace

// The document is built with this view as its host. The destructor undoes that with
// setHost(nullptr).
TMDIChild::TMDIChild(QWidget* parent) : QWidget(parent), m_document(this)
{
    setObjectName(QStringLiteral("MDIChild1"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    // With resizing off, the paint box keeps the zoomed size that sizePaintBox gives it, and the
    // scroll bars appear when it outgrows the viewport.
    ScrollBox1->setWidgetResizable(false);
    ScrollBox1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    PaintBox1 = new PaintBox(*this);
    PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
    PaintBox1->resize(0, 0);
    ScrollBox1->setWidget(PaintBox1);
    ScrollBox1->viewport()->setMouseTracking(true);
    // Moves over the paint box go to the paint box itself. This filter catches moves over the bare
    // viewport beside a smaller picture, for the size status.
    ScrollBox1->viewport()->installEventFilter(this);
    layout->addWidget(ScrollBox1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // The timer always runs. Timer1Timer itself does nothing while there is no selection or while
    // tracking.
    Timer1->setInterval(250);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    Timer1->start();
}

TMDIChild::~TMDIChild()
{
    // The document lets go of the mouse without calling back into a view
    // that is being taken down.
    if (m_document.Captured && PaintBox1)
        PaintBox1->releaseMouse();
    // Clearing the capture flag and detaching the host keep the document from reaching this view
    // after destruction.
    m_document.Captured = false;
    m_document.setHost(nullptr);
}

bool TMDIChild::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ScrollBox1->viewport() && event->type() == QEvent::MouseMove)
        m_windowHost->setStatusText(1, m_document.SizeStatusText(false));
    return QWidget::eventFilter(watched, event);
}

QRect TMDIChild::toViewRect(const QRect& imageRect) const
{
    // Each edge is rounded outward so the view rectangle covers every view pixel the picture
    // rectangle touches. At 3:1, picture (2,5) size 4x1 gives view x 6..17 and y 15..17. At 1:2,
    // picture (3,3) size 1x1 gives view pixel (1,1). Clamping to -1..size+1 keeps huge values
    // inside int before the intersection.
    const int n = m_document.ZoomNum, d = m_document.ZoomDen;
    const int64_t left = floorDiv(int64_t(imageRect.left()) * n, d);
    const int64_t top = floorDiv(int64_t(imageRect.top()) * n, d);
    const int64_t right = ceilDiv((int64_t(imageRect.left()) + imageRect.width()) * n, d);
    const int64_t bottom = ceilDiv((int64_t(imageRect.top()) + imageRect.height()) * n, d);
    const QRect box(QPoint(0, 0), PaintBox1->size());
    const QRect view(QPoint(int(std::clamp<int64_t>(left, -1, box.width() + 1)),
                            int(std::clamp<int64_t>(top, -1, box.height() + 1))),
                     QPoint(int(std::clamp<int64_t>(right - 1, -1, box.width() + 1)),
                            int(std::clamp<int64_t>(bottom - 1, -1, box.height() + 1))));
    return view & box;
}

void TMDIChild::repaintImage(const QRect& imageRect)
{
    // A null rectangle stands for the whole picture.
    if (imageRect.isNull()) {
        PaintBox1->update();
        return;
    }
    const QRect view = toViewRect(imageRect);
    if (!view.isEmpty())
        PaintBox1->update(view);
}

QRect TMDIChild::visibleViewRect() const
{
    // The scroll bar values are the viewport's top-left corner in paint box coordinates.
    return QRect(scrollPosition(), ScrollBox1->viewport()->size()) & QRect(QPoint(0, 0), PaintBox1->size());
}

void TMDIChild::setPreviewPicture(const raster::TDibRecord* picture, const QRect& viewRect)
{
    // The old preview area is repainted before switching, so a preview at a new rectangle erases
    // the old one. A picture without Bits counts as no preview.
    if (m_preview)
        PaintBox1->update(m_previewRect);
    m_preview = picture && picture->Bits ? picture : nullptr;
    m_previewRect = viewRect;
    if (m_preview)
        PaintBox1->update(m_previewRect);
}

void TMDIChild::paintBoxPaint(QPainter& painter, const QRegion& region)
{
    // The picture comes first and the preview goes over it. The clip is set before the overlays,
    // because DrawSelection only gets the region's bounding box.
    for (const QRect& rect : region)
        PaintBox1Paint(painter, rect);
    if (m_preview) {
        // The previewed part, pixel for pixel.
        platform::WindowDC dc(&painter);
        for (const QRect& rect : region) {
            const QRect part = rect & m_previewRect;
            if (part.isEmpty())
                continue;
            // The source y is counted from the preview's last row. For a 100-row preview, a part
            // 10 rows down and 20 rows high starts at source row 70.
            const int sx = part.left() - m_previewRect.left(), sy = part.top() - m_previewRect.top();
            raster::DrawDib(&dc, part.left(), part.top(), part.width(), part.height(), *m_preview, sx,
                            raster::DibHeight(*m_preview) - sy - part.height(), part.width(), part.height(), false,
                            platform::SRCCOPY, true, nullptr);
        }
    }
    painter.setClipRegion(region);
    DrawSelection(painter, region.boundingRect());
    drawBand(painter);
}

// The rectangle is widened to whole picture pixels, so every part of the
// view is drawn from the same source pixels whichever rectangle asks.
void TMDIChild::PaintBox1Paint(QPainter& painter, const QRect& rect)
{
    const TDibRecord& image = m_document.Image;
    const QRect area = rect & QRect(QPoint(0, 0), PaintBox1->size());
    if (area.isEmpty())
        return;
    // Without pixels, the requested area is filled black.
    if (!image.Bits) {
        painter.fillRect(area, Qt::black);
        return;
    }
    const int n = m_document.ZoomNum, d = m_document.ZoomDen;
    const int h = area.left(), v = area.top();
    // Example at 3:1 with area (4,7) size 5x2: x0 3, y0 6, w 6, ht 3, so view 3..8 x 6..8 is drawn
    // from picture pixels (1,2), 2 wide and 1 high. When zoomed out, n is 1 and the area is kept
    // as it is, each view pixel standing for d picture pixels.
    const int x0 = h / n * n;
    const int y0 = v / n * n;
    const int w = (area.width() + h % n + n - 1) / n * n;
    const int ht = (area.height() + v % n + n - 1) / n * n;
    const int srcLeft = x0 * d / n;
    const int srcTop = y0 * d / n;
    const int srcWidth = w * d / n;
    const int srcHeight = ht * d / n;
    platform::WindowDC dc(&painter);
    raster::DrawDib(&dc, x0, y0, w, ht, image, srcLeft, raster::DibHeight(image) - srcTop - srcHeight, srcWidth,
                    srcHeight, true, platform::SRCCOPY, true, nullptr);
}

void TMDIChild::DrawSelection(QPainter& painter, const QRect& rect)
{
    const Document& doc = m_document;
    if (!doc.HasSelection)
        return;
    const int n = doc.ZoomNum, d = doc.ZoomDen, phase = doc.AntsPhase;
    std::vector<QPoint> whitePoints, blackPoints;
    std::vector<QRect> whiteSquares, blackSquares;
    // On a high-resolution screen a view pixel is several device pixels; the
    // outline covers it whole, as the picture's pixel under it does.
    const QPaintDevice* target = painter.paintEngine() ? painter.paintEngine()->paintDevice() : painter.device();
    const bool wholePixels = target && target->devicePixelRatioF() > 1;
    for (const OutlinePoint& p : doc.Outline) {
        // When zoomed out, several outline points can fall on the same view pixel and are drawn
        // there more than once.
        const int px = p.x * n / d, py = p.y * n / d;
        if (n == 1) {
            if (!rect.contains(px, py))
                continue;
            // The outline alternates colour in runs of 5, and the phase shifts the runs along x.
            // Example: phase 0 at (7,3) gives (1 + 0) % 2 = 1, so white. When zoomed in, the runs
            // are counted in picture pixels and the phase shifts both axes.
            const bool white = ((px + phase) / 5 + py / 5) % 2 == 1;
            if (wholePixels)
                (white ? whiteSquares : blackSquares).emplace_back(px, py, 1, 1);
            else
                white ? whitePoints.emplace_back(px, py) : blackPoints.emplace_back(px, py);
        } else {
            const QRect square(px, py, n, n);
            if (!rect.intersects(square))
                continue;
            ((p.x + phase) / 5 + (p.y + phase) / 5) % 2 == 1 ? whiteSquares.push_back(square)
                                                             : blackSquares.push_back(square);
        }
    }
    // Saving and restoring keep the pen and the antialiasing setting from reaching drawBand, which
    // paints next.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::white, 0));
    painter.drawPoints(whitePoints.data(), int(whitePoints.size()));
    painter.setPen(QPen(Qt::black, 0));
    painter.drawPoints(blackPoints.data(), int(blackPoints.size()));
    painter.setPen(Qt::NoPen);
    for (const QRect& square : whiteSquares)
        painter.fillRect(square, Qt::white);
    for (const QRect& square : blackSquares)
        painter.fillRect(square, Qt::black);
    painter.restore();
}

void TMDIChild::Timer1Timer()
{
    Document& doc = m_document;
    // During a mouse action the ants stand still, so the selection area is not repainted under the
    // drag.
    if (!doc.HasSelection || doc.Tracking)
        return;
    // The phase cycles 0..9, two runs of 5, so the pattern repeats every 10 ticks.
    doc.AntsPhase = doc.AntsPhase >= 9 ? 0 : doc.AntsPhase + 1;
    repaintImage(doc.selectionRect());
}

QRect TMDIChild::bandBounds() const
{
    // The box is grown by one pixel on each side so that the inverted edge pixels are inside it.
    if (m_band == Band::None)
        return {};
    return QRect(m_bandFrom, m_bandTo).normalized().adjusted(-1, -1, 1, 1);
}

// Asks for a paint of the pixels the band covers.
void TMDIChild::updateBand()
{
    if (m_band == Band::None)
        return;
    const QRect bounds = bandBounds();
    // A rectangle band only asks for four 3-pixel strips along its edges, so a large band does not
    // repaint its inside.
    if (m_band == Band::Rectangle) {
        PaintBox1->update(QRect(bounds.left(), bounds.top(), bounds.width(), 3));
        PaintBox1->update(QRect(bounds.left(), bounds.bottom() - 2, bounds.width(), 3));
        PaintBox1->update(QRect(bounds.left(), bounds.top(), 3, bounds.height()));
        PaintBox1->update(QRect(bounds.right() - 2, bounds.top(), 3, bounds.height()));
    } else {
        PaintBox1->update(bounds);
    }
}

void TMDIChild::setRubberBand(Band band, QPoint from, QPoint to)
{
    // Asking before and after the change repaints the old band, which erases it, and then the new
    // one.
    updateBand();
    m_band = band;
    m_bandFrom = from;
    m_bandTo = to;
    updateBand();
}

void TMDIChild::lassoAppend(QPoint point)
{
    // The segment from the previous point is repainted. The first point repaints only itself.
    const QPoint from = m_lasso.empty() ? point : m_lasso.back();
    m_lasso.push_back(point);
    PaintBox1->update(QRect(from, point).normalized().adjusted(-1, -1, 1, 1));
}

void TMDIChild::lassoClear()
{
    if (m_lasso.empty())
        return;
    // The union of all points covers every segment, so clearing erases the whole lasso.
    QRect bounds(m_lasso.front(), m_lasso.front());
    for (const QPoint& p : m_lasso)
        bounds |= QRect(p, p);
    m_lasso.clear();
    PaintBox1->update(bounds.adjusted(-1, -1, 1, 1));
}

// The X: two diagonals of 20 pixels through the centre.
QRect TMDIChild::markerRect() const
{
    // The rectangle runs from centre minus 10 to centre plus 10, 21 by 21 pixels.
    return QRect(m_marker - QPoint(10, 10), m_marker + QPoint(10, 10));
}

void TMDIChild::setCloneMarker(bool shown, QPoint centre)
{
    // The same erase-then-draw order as for the band.
    if (m_markerShown)
        PaintBox1->update(markerRect().adjusted(-1, -1, 1, 1));
    m_markerShown = shown;
    m_marker = centre;
    if (m_markerShown)
        PaintBox1->update(markerRect().adjusted(-1, -1, 1, 1));
}

void TMDIChild::drawBand(QPainter& painter)
{
    // Every overlay is drawn by inversion, so a pixel inverted twice shows the picture again. That
    // is why each pixel must be inverted exactly once.
    platform::WindowDC dc(&painter);
    if (!m_lasso.empty()) {
        // Each segment without its end point, so a corner is inverted once;
        // the last point closes it.
        std::vector<QPoint> points;
        for (size_t i = 1; i < m_lasso.size(); ++i) {
            const std::vector<QPoint> segment = linePoints(m_lasso[i - 1], m_lasso[i]);
            points.insert(points.end(), segment.begin(), segment.end());
        }
        points.push_back(m_lasso.back());
        dc.invertPoints(points);
    }
    if (m_markerShown) {
        const QRect x = markerRect();
        // linePoints leaves out its end, so the ends are pushed one step past the corners. For a
        // centre (50,50), the first diagonal runs (40,40)..(60,60) and the second
        // (40,60)..(60,40).
        std::vector<QPoint> points = linePoints(x.topLeft(), x.bottomRight() + QPoint(1, 1));
        // The diagonals share their middle, which is inverted once.
        for (const QPoint& p : linePoints(x.bottomLeft(), x.topRight() + QPoint(1, -1)))
            if (p != m_marker)
                points.push_back(p);
        dc.invertPoints(points);
    }
    const QRect box = QRect(m_bandFrom, m_bandTo).normalized();
    // The box from the corner to the far corner less one.
    const QRect covered(box.topLeft(), QSize(box.width() - 1, box.height() - 1));
    switch (m_band) {
    case Band::None: return;
    case Band::Line: dc.invertPoints(linePoints(m_bandFrom, m_bandTo)); return;
    case Band::Rectangle: dc.invertPoints(rectanglePoints(covered)); return;
    case Band::Ellipse:
        // An ellipse is only drawn when both sides are at least one pixel.
        if (covered.width() > 0 && covered.height() > 0)
            raster::ScreenEllipse(&dc, covered.left(), covered.top(), covered.right(), covered.bottom());
        return;
    }
}

void TMDIChild::sizePaintBox()
{
    const TDibRecord& image = m_document.Image;
    const int n = m_document.ZoomNum, d = m_document.ZoomDen;
    // The 64-bit product avoids overflow on large pictures. For example, 1000 pixels wide at 1:3
    // gives 333.
    const int w = image.Bits ? int(int64_t(raster::DibWidth(image)) * n / d) : 0;
    const int h = image.Bits ? int(int64_t(raster::DibHeight(image)) * n / d) : 0;
    if (PaintBox1->size() != QSize(w, h))
        PaintBox1->resize(w, h);
    // The update is asked for even when the size is unchanged, because the zoom changes what is
    // drawn.
    PaintBox1->update();
}

int TMDIChild::maxScroll(Qt::Orientation orientation) const
{
    const QSize box = PaintBox1->size();
    const QSize view = ScrollBox1->viewport()->size();
    return orientation == Qt::Horizontal ? std::max(0, box.width() - view.width())
                                         : std::max(0, box.height() - view.height());
}

QPoint TMDIChild::scrollPosition() const
{
    return {ScrollBox1->horizontalScrollBar()->value(), ScrollBox1->verticalScrollBar()->value()};
}

void TMDIChild::setScrollPosition(QPoint position)
{
    // Clamping keeps a centre near an edge from scrolling past the picture.
    ScrollBox1->horizontalScrollBar()->setValue(std::clamp(position.x(), 0, maxScroll(Qt::Horizontal)));
    ScrollBox1->verticalScrollBar()->setValue(std::clamp(position.y(), 0, maxScroll(Qt::Vertical)));
}

QSize TMDIChild::paintBoxSize() const
{
    return PaintBox1->size();
}

void TMDIChild::zoomAbout(int32_t px, int32_t py)
{
    Document& doc = m_document;
    // The box is resized first because the viewport's size can change as scroll bars come or go.
    // Then the picture point (px, py) is put in the middle of it.
    sizePaintBox();
    const QSize view = ScrollBox1->viewport()->size();
    setScrollPosition(QPoint(doc.toView(px) - view.width() / 2, doc.toView(py) - view.height() / 2));
    m_windowHost->selectZoomEntry(ZoomBoxIndex(doc.ZoomNum, doc.ZoomDen));
    doc.UpdateCaption();
    m_windowHost->UpdateMenuItems();
}

void TMDIChild::ZoomIn(int32_t x, int32_t y)
{
    Document& doc = m_document;
    // The picture point under the mouse is taken before the zoom step changes ZoomNum and ZoomDen.
    const int32_t px = doc.toImage(x), py = doc.toImage(y);
    ZoomStepIn(doc.ZoomNum, doc.ZoomDen);
    zoomAbout(px, py);
}

void TMDIChild::ZoomOut(int32_t x, int32_t y)
{
    Document& doc = m_document;
    const int32_t px = doc.toImage(x), py = doc.toImage(y);
    ZoomStepOut(doc.ZoomNum, doc.ZoomDen);
    zoomAbout(px, py);
}

void TMDIChild::SetZoom(int num, int den)
{
    Document& doc = m_document;
    m_windowHost->selectZoomEntry(ZoomBoxIndex(num, den));
    const QSize before = ScrollBox1->viewport()->size();
    const QPoint scroll = scrollPosition();
    const int32_t width = raster::DibWidth(doc.Image), height = raster::DibHeight(doc.Image);
    // The centre is taken at the old zoom. Example: a picture 400 wide at 1:1 scrolled to 200 with
    // a 300-wide view gives 350, which is limited to 200.
    const int32_t cx = std::min(doc.toImage(scroll.x() + before.width() / 2), width / 2);
    const int32_t cy = std::min(doc.toImage(scroll.y() + before.height() / 2), height / 2);
    doc.ZoomNum = num;
    doc.ZoomDen = den;
    sizePaintBox();
    // Centred in the view as it is at the new size (scroll bars may have
    // come or gone).
    const QSize view = ScrollBox1->viewport()->size();
    setScrollPosition(QPoint(doc.toView(cx) - view.width() / 2, doc.toView(cy) - view.height() / 2));
    doc.UpdateCaption();
    m_windowHost->UpdateMenuItems();
}

bool TMDIChild::captureMouse()
{
    // Capture fails when some widget already holds the mouse grab, or when the box is hidden,
    // since a grab needs a visible widget.
    if (QWidget::mouseGrabber() || !PaintBox1->isVisible())
        return false;
    PaintBox1->grabMouse();
    return true;
}

void TMDIChild::releaseMouse()
{
    PaintBox1->releaseMouse();
}

void TMDIChild::PaintBox1MouseDown(const ToolEvent& event)
{
    Document& doc = m_document;
    // The drawing colour is set on every press, before any drag or tool runs: the right button
    // gives Col2 and any other button Col1.
    doc.DrawColor = event.button == Qt::RightButton ? doc.Col2 : doc.Col1;
    // A pasted float follows the mouse until this click places it.
    if (doc.DragMode == DragPlaceFloat && doc.Tracking) {
        doc.DragEnd(event.x, event.y);
        return;
    }
    if (m_tool)
        m_tool->press(event);
}

void TMDIChild::PaintBox1MouseMove(const ToolEvent& event)
{
    Document& doc = m_document;
    m_windowHost->setStatusText(1, doc.SizeStatusText(true));
    m_windowHost->setStatusText(0, doc.PositionText(event.x, event.y));
    // While tracking, the move goes to the float drag or to the tool's move. There is no hover and
    // the cursor stays as it was.
    if (doc.Tracking) {
        if (doc.DragMode == DragMoveFloat || doc.DragMode == DragPlaceFloat) {
            doc.CurX = event.x;
            doc.CurY = event.y;
            doc.DragMove(event.x, event.y);
        } else if (m_tool) {
            m_tool->move(event);
        }
        return;
    }
    if (m_tool)
        m_tool->hover(event);
    // The number is kept for cursorNumber and mapped to a cursor shape on every untracked move.
    m_cursor = m_tool ? m_tool->cursor(event) : CursorDefault;
    PaintBox1->setCursor(PictorionCursor(m_cursor));
}

void TMDIChild::PaintBox1MouseUp(const ToolEvent& event)
{
    Document& doc = m_document;
    // A float being placed waits for the next press, whatever button goes up.
    if (!doc.Tracking || doc.DragMode == DragPlaceFloat)
        return;
    // A float being moved is dropped where the button goes up.
    if (doc.DragMode == DragMoveFloat) {
        doc.DragEnd(event.x, event.y);
        return;
    }
    if (m_tool) {
        m_tool->release(event);
    } else {
        // Without a tool, the tracking is ended and the drag mode reset, so no drag stays open.
        doc.EndTracking();
        doc.DragMode = DragNone;
    }
}

} // namespace imageeditor
