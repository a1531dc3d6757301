#pragma once
// The image editor's document view: a frame with the scroll box ScrollBox1
// and in it the paint box PaintBox1, sized to the zoomed picture, and the
// timer Timer1 that moves the selection's marching ants every 250 ms. It
// owns the document, shows it, and hands the mouse over the picture to the
// chosen tool. The editor window around it is reached only as the
// document's host (setWindowHost).
//
// Painting keeps up with the mouse on large pictures: every change asks for
// the view rectangle it touched only, and a paint draws just the rectangles
// asked for.

#include "imageeditor/document.h"
#include "imageeditor/documenthost.h"
#include "imageeditor/tool.h"
#include "imageeditor/tooloptions.h"

#include <QPoint>
#include <QRect>
#include <QWidget>

#include <vector>

class QPainter;
class QScrollArea;
class QTimer;

namespace imageeditor {

class TMDIChild : public QWidget, public DocumentHost, public ToolView {
public:
    explicit TMDIChild(QWidget* parent = nullptr);
    ~TMDIChild() override;

    Document& document() override { return m_document; }
    const Document& document() const { return m_document; }
    // The editor window; null for none. Caption, status, menus, swatches,
    // zoom list and colour bar go to it.
    void setWindowHost(DocumentHost* host) { m_windowHost = host ? host : &m_noWindow; }
    // The tool the mouse works with (not owned); null for none.
    void setTool(Tool* tool) { m_tool = tool; }
    Tool* tool() const { return m_tool; }
    // The part of the view the scroll box shows, view coordinates.
    QRect visibleViewRect() const;
    // While a dialog previews: picture (not owned) is shown over the view
    // rectangle viewRect at its own size instead of the document's picture;
    // null shows the picture again.
    void setPreviewPicture(const raster::TDibRecord* picture, const QRect& viewRect);

    // The tool pages' options, which the editor window keeps up to date.
    ToolOptions& toolOptions() { return m_options; }

    QScrollArea* ScrollBox1 = nullptr;
    QWidget* PaintBox1 = nullptr;
    QTimer* Timer1 = nullptr;

    // Draws the part rect (view coordinates) of the picture.
    void PaintBox1Paint(QPainter& painter, const QRect& rect);
    // Draws the selection's outline in the current ants phase.
    void DrawSelection(QPainter& painter, const QRect& rect);
    // The ants move one phase on (when a selection exists and no mouse
    // action is in progress).
    void Timer1Timer();

    void PaintBox1MouseDown(const ToolEvent& event);
    void PaintBox1MouseMove(const ToolEvent& event);
    void PaintBox1MouseUp(const ToolEvent& event);
    // The cursor number shown over the picture.
    int cursorNumber() const { return m_cursor; }

    // ToolView
    void ZoomIn(int32_t x, int32_t y) override;
    void ZoomOut(int32_t x, int32_t y) override;
    QPoint scrollPosition() const override;
    void setScrollPosition(QPoint position) override;
    QSize paintBoxSize() const override;
    void setRubberBand(Band band, QPoint from, QPoint to) override;
    void lassoAppend(QPoint point) override;
    void lassoClear() override;
    void setCloneMarker(bool shown, QPoint centre) override;
    const ToolOptions& options() const override { return m_options; }

    // DocumentHost: the view's part.
    // Zoom num:den about the middle of what the view shows (never right of
    // or below the picture's middle).
    void SetZoom(int num, int den) override;
    void repaintImage(const QRect& imageRect) override;
    bool captureMouse() override;
    void releaseMouse() override;
    // DocumentHost: handed on to the editor window.
    void paintSwatch(int which, platform::COLORREF colour) override { m_windowHost->paintSwatch(which, colour); }
    void setCaption(const QString& caption) override { m_windowHost->setCaption(caption); }
    void setStatusText(int panel, const QString& text) override { m_windowHost->setStatusText(panel, text); }
    void UpdateMenuItems() override { m_windowHost->UpdateMenuItems(); }
    void selectZoomEntry(int index) override { m_windowHost->selectZoomEntry(index); }
    void repaintColorBar() override { m_windowHost->repaintColorBar(); }
    void showColourUnder(int32_t index, platform::COLORREF colour) override
    {
        m_windowHost->showColourUnder(index, colour);
    }

    // Called by the paint box.
    void paintBoxPaint(QPainter& painter, const QRegion& region);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sizePaintBox();
    void zoomAbout(int32_t px, int32_t py);
    QRect toViewRect(const QRect& imageRect) const;
    QRect bandBounds() const;
    void updateBand();
    void drawBand(QPainter& painter);
    QRect markerRect() const;
    int maxScroll(Qt::Orientation orientation) const;

    Document m_document;
    DocumentHost m_noWindow;
    DocumentHost* m_windowHost = &m_noWindow;
    Tool* m_tool = nullptr;
    int m_cursor = CursorDefault;
    Band m_band = Band::None;
    QPoint m_bandFrom;
    QPoint m_bandTo;
    std::vector<QPoint> m_lasso;
    bool m_markerShown = false;
    QPoint m_marker;
    ToolOptions m_options;
    const raster::TDibRecord* m_preview = nullptr;
    QRect m_previewRect;
};

} // namespace imageeditor
