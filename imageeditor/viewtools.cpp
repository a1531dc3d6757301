/*
 * Turns mouse presses, moves and releases on the view into zooming, panning, moving the selection
 * and drawing boxes into the selection mask. The tools share state through the Document: DragMode
 * tells move and release which drag the press began, the Start, Cur and Prev pairs hold view
 * coordinates, and toImage maps those coordinates into the mask. A press that changes the picture
 * or the selection first takes an undo snapshot and stops when SaveForUndo fails. The free
 * functions hold the key and press handling that a selecting tool's cursor and press build on.
 */
#include "imageeditor/viewtools.h"

#include "imageeditor/document.h"
#include "imageeditor/tooloptions.h"
#include "raster/rasterio.h"

#include <algorithm>
#include <cstdlib>

namespace imageeditor {

void ZoomTool::press(const ToolEvent& event)
{
    if (event.button == Qt::LeftButton)
        m_view.ZoomIn(event.x, event.y);
    else if (event.button == Qt::RightButton)
        m_view.ZoomOut(event.x, event.y);
}

void HandTool::press(const ToolEvent& event)
{
    Document& doc = m_view.document();
    // A press inside the selection drags the selection instead of panning, and only once its undo
    // snapshot has been taken.
    if (doc.HasSelection && doc.selectedAt(doc.toImage(event.x), doc.toImage(event.y))) {
        if (doc.SaveForUndo())
            doc.StartSelectionDrag(event.x, event.y);
        return;
    }
    // Panning changes nothing undo could bring back; it goes on even when
    // no snapshot could be taken.
    doc.SaveForUndo();
    doc.DragMode = DragPan;
    doc.StartTracking(event.x, event.y);
}

// The scroll positions move by the mouse's way from where the button went
// down; the view moves with the scroll, so the picture follows the mouse.
void HandTool::pan(const ToolEvent& event)
{
    const Document& doc = m_view.document();
    const QPoint scroll = m_view.scrollPosition();
    // With PrevX 100 and the mouse now at 90, the horizontal scroll grows by 10, so the picture
    // moves 10 to the left along with the mouse.
    m_view.setScrollPosition(scroll + QPoint(doc.PrevX - event.x, doc.PrevY - event.y));
}

void HandTool::move(const ToolEvent& event)
{
    Document& doc = m_view.document();
    doc.CurX = event.x;
    doc.CurY = event.y;
    if (doc.DragMode == DragPan)
        pan(event);
}

void HandTool::release(const ToolEvent& event)
{
    Document& doc = m_view.document();
    // The release pans a last time to the release point, then clears DragMode so that later moves
    // no longer pan.
    doc.EndTracking();
    if (doc.DragMode == DragPan)
        pan(event);
    doc.DragMode = DragNone;
}

bool InsideSelection(const Document& doc, const ToolEvent& event)
{
    return doc.selectedAt(doc.toImage(event.x), doc.toImage(event.y));
}

int SelectingCursor(const Document& doc, const ToolEvent& event, int own, int plus, int minus)
{
    // Shift is tested before Ctrl, so holding both shows the plus cursor; release likewise adds
    // the box when both keys are held.
    if (event.shift)
        return plus;
    if (event.ctrl)
        return minus;
    return InsideSelection(doc, event) ? CursorDrag : own;
}

bool PressOnSelection(Document& doc, const ToolEvent& event)
{
    // With Shift or Ctrl held, a press inside the selection still starts a new box, so overlapping
    // areas can be added or taken away.
    if (!InsideSelection(doc, event) || event.shift || event.ctrl)
        return false;
    PressInsideSelection(doc, event);
    return true;
}

void DragBox(ToolView& view, const ToolEvent& event, bool clampToBox)
{
    Document& doc = view.document();
    doc.CurX = event.x;
    doc.CurY = event.y;
    const ShapeKind kind = view.options().Typ;
    if (isSquareKind(kind))
        MakeSquare(doc.StartX, doc.StartY, doc.CurX, doc.CurY);
    if (clampToBox) {
        const QSize box = view.paintBoxSize();
        // The std::max with 0 keeps the upper bound at least the lower one, as std::clamp
        // requires, even when the box reports a negative size.
        doc.CurX = std::clamp(doc.CurX, 0, std::max(box.width(), 0));
        doc.CurY = std::clamp(doc.CurY, 0, std::max(box.height(), 0));
    }
    // Only "Ellipse" and "Kreis" draw an elliptic band; every other figure draws a rectangle.
    const bool round = kind == ShapeKind::Ellipse || kind == ShapeKind::Kreis;
    view.setRubberBand(round ? ToolView::Band::Ellipse : ToolView::Band::Rectangle, QPoint(doc.StartX, doc.StartY),
                       QPoint(doc.CurX, doc.CurY));
    doc.PrevX = doc.CurX;
    doc.PrevY = doc.CurY;
}

void PressInsideSelection(Document& doc, const ToolEvent& event)
{
    if (event.button == Qt::RightButton) {
        // A failed snapshot leaves the float and the selection as they are.
        if (!doc.SaveForUndo())
            return;
        doc.FinishDraging();
        doc.ClearSelection();
        doc.host().UpdateMenuItems();
    } else if (event.button == Qt::LeftButton) {
        if (doc.SaveForUndo())
            doc.StartSelectionDrag(event.x, event.y);
    }
}

int SelectTool::cursor(const ToolEvent& event) const
{
    return SelectingCursor(m_view.document(), event, CursorSelect, CursorSelectPlus, CursorSelectMinus);
}

void SelectTool::press(const ToolEvent& event)
{
    Document& doc = m_view.document();
    // Without image bits there is nothing to select, so the press does nothing.
    if (!doc.Image.Bits)
        return;
    // A press on the selection is handled before any snapshot is taken; otherwise a failed
    // snapshot keeps the new box from starting.
    if (PressOnSelection(doc, event) || !doc.SaveForUndo())
        return;
    doc.FinishDraging();
    doc.DragMode = DragSelectRect;
    doc.StartTracking(event.x, event.y);
}

void SelectTool::move(const ToolEvent& event)
{
    if (m_view.document().DragMode == DragSelectRect)
        DragBox(m_view, event, true);
}

void SelectTool::release(const ToolEvent& event)
{
    Document& doc = m_view.document();
    doc.EndTracking();
    m_view.setRubberBand(ToolView::Band::None, {}, {});
    // Only a box drag with an existing mask writes anything; every other release just resets
    // DragMode.
    if (doc.DragMode != DragSelectRect || !doc.SelMask.Bits) {
        doc.DragMode = DragNone;
        return;
    }
    doc.DragMode = DragNone;
    // The box's far corner is the last pixel before the mouse.
    const int32_t x1 = doc.toImage(doc.StartX);
    const int32_t y1 = doc.toImage(doc.StartY);
    // With StartX 10 and CurX 20, the box runs from toImage(10) to toImage(19), which covers the
    // pixels under view columns 10 to 19.
    const int32_t x2 = doc.toImage(doc.CurX - 1);
    const int32_t y2 = doc.toImage(doc.CurY - 1);
    // Ctrl alone writes 0 and cuts the box out. Shift, with or without Ctrl, writes 1 over the old
    // mask. With neither key the whole mask is cleared first, so the box replaces the selection.
    uint32_t value = 1;
    if (event.ctrl && !event.shift)
        value = 0;
    else if (!event.shift)
        raster::recht_filled(doc.SelMask, 0, 0, raster::DibWidth(doc.SelMask) - 1, raster::DibHeight(doc.SelMask) - 1, 0);
    const ShapeKind kind = m_view.options().Typ;
    if (kind == ShapeKind::Ellipse || kind == ShapeKind::Kreis)
        raster::FilledEllipse(doc.SelMask, x1, y1, x2, y2, value);
    else
        raster::recht_filled(doc.SelMask, x1, y1, x2, y2, value);
    doc.UpdateSelddib();
}

} // namespace imageeditor
