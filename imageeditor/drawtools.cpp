/*
 * Line, shape, fill and pipette tools acting on the view's document. A line or shape press takes
 * the undo snapshot and starts tracking. A move follows the mouse while DragMode says the drag is
 * the tool's own. The release turns the drag's corners and the zoom into an image box and draws it
 * behind any placed float. The fill prepares its pattern and fill map first, then takes the
 * snapshot and fills. The pipette reads the pixel under the mouse.
 */
#include "imageeditor/drawtools.h"

#include "filters/messages.h"
#include "imageeditor/compatible.h"
#include "imageeditor/document.h"
#include "imageeditor/strokes.h"
#include "imageeditor/tooloptions.h"
#include "imageeditor/viewtools.h"
#include "platform/msgbox.h"
#include "raster/dibguard.h"
#include "raster/filldib.h"
#include "raster/rasterio.h"

namespace imageeditor {

namespace {

void tellNoMemory() { filters::show(filters::noMemoryMessage()); }

// The start of a line or shape drag, after its snapshot.
void startDrag(Document& doc, int32_t mode, const ToolEvent& event)
{
    // With no picture or a refused snapshot, DragMode and tracking are left alone, so nothing is
    // drawn that undo could not take back.
    if (!doc.Image.Bits || !doc.SaveForUndo())
        return;
    doc.DragMode = mode;
    doc.StartTracking(event.x, event.y);
}

bool inPicture(const Document& doc, int32_t x, int32_t y)
{
    // Coordinates come from toImage, which rounds toward zero: at 2:1 view x = -1 gives -1 * 1 / 2
    // = 0, so a point just left of the picture still reads column 0.
    return doc.Image.Bits && x >= 0 && y >= 0 && x < raster::DibWidth(doc.Image) && y < raster::DibHeight(doc.Image);
}

} // namespace

void LineTool::press(const ToolEvent& event)
{
    startDrag(m_view.document(), DragLine, event);
}

void LineTool::move(const ToolEvent& event)
{
    Document& doc = m_view.document();
    if (doc.DragMode != DragLine)
        return;
    doc.CurX = event.x;
    doc.CurY = event.y;
    m_view.setRubberBand(ToolView::Band::Line, QPoint(doc.StartX, doc.StartY), QPoint(doc.CurX, doc.CurY));
    // Prev keeps the last point the rubber band was drawn to.
    doc.PrevX = doc.CurX;
    doc.PrevY = doc.CurY;
}

void LineTool::release(const ToolEvent&)
{
    Document& doc = m_view.document();
    // Tracking ends before the DragMode check, so the mouse is let go even when no line drag was
    // started.
    doc.EndTracking();
    m_view.setRubberBand(ToolView::Band::None, {}, {});
    if (doc.DragMode != DragLine)
        return;
    // The mode is cleared before drawing, so a later move cannot redraw the band.
    doc.DragMode = DragNone;
    const CommitBox box = CommitCorners(doc.StartX, doc.StartY, doc.CurX, doc.CurY, doc.ZoomNum, doc.ZoomDen);
    const int32_t width = m_view.options().LineWidth;
    const uint32_t colour = doc.DrawColor;
    // ThickLine returns the changed rectangle, which DrawBehindFloat repaints after drawing the
    // float over it again.
    doc.DrawBehindFloat([&](const TDibRecord& image) {
        return ThickLine(image, box.X0, box.Y0, box.X1, box.Y1, width, colour);
    });
}

void ShapeTool::press(const ToolEvent& event)
{
    startDrag(m_view.document(), DragShape, event);
}

void ShapeTool::move(const ToolEvent& event)
{
    if (m_view.document().DragMode == DragShape)
        DragBox(m_view, event, false);
}

void ShapeTool::release(const ToolEvent&)
{
    Document& doc = m_view.document();
    doc.EndTracking();
    m_view.setRubberBand(ToolView::Band::None, {}, {});
    if (doc.DragMode != DragShape)
        return;
    doc.DragMode = DragNone;
    const CommitBox box = CommitCorners(doc.StartX, doc.StartY, doc.CurX, doc.CurY, doc.ZoomNum, doc.ZoomDen);
    const ToolOptions& options = m_view.options();
    const uint32_t colour = doc.DrawColor;
    doc.DrawBehindFloat([&](const TDibRecord& image) {
        return DrawShape(image, box.X0, box.Y0, box.X1, box.Y1, options.Typ, options.Filled, colour);
    });
}

void FillTool::press(const ToolEvent& event)
{
    Document& doc = m_view.document();
    if (!doc.Image.Bits)
        return;
    const ToolOptions& options = m_view.options();
    raster::DibGuard pattern;
    if (options.FillStyleIndex == FillPattern) {
        if (!options.Pattern.Bits) {
            platform::ShowError(QStringLiteral("Sie müssen zuerst ein Muster auswählen!"));
            return;
        }
        // A null copy is treated as a lack of memory.
        pattern.reset(CompatibleCopy(doc.Image, options.Pattern));
        if (!pattern) {
            tellNoMemory();
            return;
        }
    }
    const int32_t width = raster::DibWidth(doc.Image), height = raster::DibHeight(doc.Image);
    raster::DibGuard fillMap;
    // The pattern and fill map are made before the snapshot, so a memory failure leaves no empty
    // undo step behind.
    raster::newdib(fillMap.out(), width, height, 1, nullptr, 0);
    if (!fillMap) {
        tellNoMemory();
        return;
    }
    if (!doc.SaveForUndo())
        return;
    // The right button fills with Col1 as the other colour, any other button with Col2.
    const uint32_t other = event.button == Qt::RightButton ? doc.Col1 : doc.Col2;
    const int32_t filled = raster::filldib(doc.Image, doc.toImage(event.x), doc.toImage(event.y), doc.DrawColor, other,
                                           options.Brush.Tolerance, doc.SelMask, doc.HasSelection ? 1 : 0,
                                           fillMap.get(), options.FillStyleIndex, options.Direction, pattern.get());
    // A negative count is a memory failure, zero means nothing changed; otherwise the whole
    // picture is handed on and repainted (a null rectangle means everything).
    if (filled < 0)
        tellNoMemory();
    else if (filled > 0) {
        doc.KeepEditWithFloat(QRect(0, 0, width, height));
        doc.host().repaintImage(QRect());
    }
}

void PipetteTool::press(const ToolEvent& event)
{
    Document& doc = m_view.document();
    const int32_t x = doc.toImage(event.x), y = doc.toImage(event.y);
    if (!inPicture(doc, x, y))
        return;
    const uint32_t value = raster::getpixel(doc.Image, x, y);
    if (event.button == Qt::LeftButton)
        doc.setcol1(value);
    else if (event.button == Qt::RightButton)
        doc.setcol2(value);
}

void PipetteTool::hover(const ToolEvent& event)
{
    Document& doc = m_view.document();
    const int32_t x = doc.toImage(event.x), y = doc.toImage(event.y);
    if (!inPicture(doc, x, y))
        return;
    const uint32_t value = raster::getpixel(doc.Image, x, y);
    const bool palette = raster::DibBitCount(doc.Image) <= 8;
    // Pictures of 8 bits or fewer show the value as a palette index; 24-bit pictures pass -1.
    doc.host().showColourUnder(palette ? int32_t(value) : -1, doc.SwatchColour(value));
}

} // namespace imageeditor
