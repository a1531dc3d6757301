/*
 * Handles the drag shared by the pen-like tools (pen, clone, replace, retouch) and each tool's
 * press rules. A press takes an undo snapshot and calls begin, which sets DragPen, starts tracking
 * and draws a first segment; each move draws one BrushLine segment from the previous point to the
 * cursor; release ends tracking, draws a last segment, clears the drag mode and calls endStroke.
 * Between segments the document's StartX/StartY hold the previous point in view coordinates, while
 * m_state carries the stroke's brush state, the selection and the tool's colour and clone
 * positions into BrushLine.
 */
#include "imageeditor/pentools.h"

#include "imageeditor/document.h"
#include "imageeditor/tooloptions.h"
#include "platform/msgbox.h"
#include "raster/rasterio.h"

namespace imageeditor {

bool PenToolBase::startStroke(const ToolEvent& event)
{
    Document& doc = m_view.document();
    // Without pixels nothing is drawn, and a refused undo snapshot cancels the stroke, so the
    // snapshot is taken before the first pixel changes.
    if (!doc.Image.Bits || !doc.SaveForUndo())
        return false;
    begin(event);
    return true;
}

void PenToolBase::begin(const ToolEvent& event)
{
    Document& doc = m_view.document();
    doc.DragMode = DragPen;
    doc.StartTracking(event.x, event.y);
    m_state.startStroke();
    // The first segment ends at the press point itself, so a click without any move still draws
    // one segment.
    segment(event.x, event.y);
    showMarker(event);
}

void PenToolBase::segment(int32_t x, int32_t y)
{
    Document& doc = m_view.document();
    doc.CurX = x;
    doc.CurY = y;
    // Refreshed on every segment, so BrushLine sees the document's selection values as they are
    // now, even if they changed during the stroke.
    m_state.Selection = {doc.HasSelection, doc.SelMask, doc.SelLeft, doc.SelTop, doc.SelRight, doc.SelBottom};
    const QRect changed = BrushLine(doc.Image, doc.toImage(doc.StartX), doc.toImage(doc.StartY), doc.DrawColor,
                                    doc.toImage(x), doc.toImage(y), m_view.options().Brush, m_state);
    // The end point becomes the next segment's start, chaining the segments into one line.
    doc.StartX = x;
    doc.StartY = y;
    // BrushLine returns the area it changed; an empty rectangle skips the float update and the
    // repaint.
    if (!changed.isEmpty()) {
        doc.KeepEditWithFloat(changed);
        doc.host().repaintImage(changed);
    }
}

void PenToolBase::move(const ToolEvent& event)
{
    // Moves without a pen drag, such as after a refused press, draw nothing.
    if (m_view.document().DragMode != DragPen)
        return;
    segment(event.x, event.y);
    showMarker(event);
}

void PenToolBase::release(const ToolEvent&)
{
    Document& doc = m_view.document();
    doc.EndTracking();
    // The last segment goes to CurX/CurY, not to the release position; as segment already set
    // StartX/StartY to that same point, it has zero length.
    if (doc.DragMode == DragPen)
        segment(doc.CurX, doc.CurY);
    doc.DragMode = DragNone;
    // Called even when the press was refused, so the clone marker is hidden in every case.
    endStroke();
}

void PenTool::press(const ToolEvent& event)
{
    startStroke(event);
}

void CloneTool::press(const ToolEvent& event)
{
    Document& doc = m_view.document();
    if (!doc.Image.Bits)
        return;
    // Shift+click only records the source in image coordinates and clears the destination, so the
    // next plain click sets a new destination.
    if (event.shift) {
        m_sourceSet = true;
        m_destSet = false;
        m_state.CloneSourceX = doc.toImage(event.x);
        m_state.CloneSourceY = doc.toImage(event.y);
        return;
    }
    if (!m_sourceSet) {
        platform::MessageBox(QStringLiteral("Sie müssen zuerst einen Startpunkt wählen, indem Sie mit gedrückter "
                                            "Shift-Taste auf das Bild klicken!"),
                             QStringLiteral("Fehler: kein Startpunkt!"), platform::MsgIcon::Error);
        return;
    }
    if (!doc.SaveForUndo())
        return;
    // The destination is taken from the first stroke after a source was chosen and kept for later
    // strokes; aligned mode measures the marker from it.
    if (!m_destSet) {
        m_destSet = true;
        m_state.CloneDestX = doc.toImage(event.x);
        m_state.CloneDestY = doc.toImage(event.y);
    }
    // This stroke's start in view coordinates, the marker's origin when not aligned.
    m_strokeViewX = event.x;
    m_strokeViewY = event.y;
    m_state.CloneStrokeX = doc.toImage(event.x);
    m_state.CloneStrokeY = doc.toImage(event.y);
    begin(event);
}

void CloneTool::showMarker(const ToolEvent& event)
{
    const Document& doc = m_view.document();
    const bool aligned = m_view.options().Brush.Aligned;
    // The marker is the source plus the cursor's offset from the origin; e.g. source at view 10,
    // origin 50 and cursor 70 put it at 30.
    const int32_t originX = aligned ? doc.toView(m_state.CloneDestX) : m_strokeViewX;
    const int32_t originY = aligned ? doc.toView(m_state.CloneDestY) : m_strokeViewY;
    m_view.setCloneMarker(true, QPoint(doc.toView(m_state.CloneSourceX) + event.x - originX,
                                       doc.toView(m_state.CloneSourceY) + event.y - originY));
}

void CloneTool::endStroke()
{
    m_view.setCloneMarker(false, {});
}

void ReplaceTool::press(const ToolEvent& event)
{
    Document& doc = m_view.document();
    if (!doc.Image.Bits)
        return;
    // Right button takes Col1, any other button Col2, stored as ReplaceColor for BrushLine.
    m_state.ReplaceColor = event.button == Qt::RightButton ? doc.Col1 : doc.Col2;
    startStroke(event);
}

void RetouchTool::press(const ToolEvent& event)
{
    Document& doc = m_view.document();
    if (!doc.Image.Bits)
        return;
    // Other depths get a message and return before startStroke, so no undo snapshot is taken.
    if (raster::DibBitCount(doc.Image) != 24) {
        platform::MessageBox(
            QStringLiteral("Sie können dieses Werkzeug nur bei Truecolor Bildern mit 24 Bits pro Pixel einsetzen!"),
            QStringLiteral("Achtung!"), platform::MsgIcon::Information);
        return;
    }
    startStroke(event);
}

} // namespace imageeditor
