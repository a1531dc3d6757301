/*
 * Builds selections in the 1-bit selection mask, from a lasso or from a flood fill. FillPolygon
 * fills a closed point list row by row and then draws its outline. FreeSelectTool gathers view
 * points while the button is down, converts them to image coordinates on release and fills them.
 * MagicWand flood-fills a copy of the picture and marks every pixel the fill changed. Both tools
 * take the undo snapshot on press; a refused snapshot means no selection change.
 */
#include "imageeditor/selectiontools.h"

#include "filters/messages.h"
#include "imageeditor/document.h"
#include "imageeditor/tooloptions.h"
#include "imageeditor/viewtools.h"
#include "raster/dibguard.h"
#include "raster/filldib.h"
#include "raster/rasterio.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace imageeditor {

using raster::DibBitCount;
using raster::DibHeight;
using raster::DibWidth;

void FillPolygon(const raster::TDibRecord& mask, const std::vector<QPoint>& points, uint32_t value)
{
    // With exactly two points the row fill is skipped, and only the line between them is drawn
    // (twice, closing back).
    if (!mask.Bits || points.size() < 2)
        return;
    const int32_t width = DibWidth(mask), height = DibHeight(mask);
    const size_t count = points.size();
    if (count >= 3) {
        int32_t top = points[0].y(), bottom = points[0].y();
        for (const QPoint& p : points) {
            top = std::min(top, p.y());
            bottom = std::max(bottom, p.y());
        }
        // Only rows inside the mask are scanned, so a lasso reaching above or below the picture
        // costs nothing there.
        top = std::max(top, 0);
        bottom = std::min(bottom, height - 1);
        std::vector<double> crossings;
        for (int32_t y = top; y <= bottom; ++y) {
            // Where the edges cross the row's middle; an edge counts from
            // its upper end up to, not including, its lower end.
            const double middle = y + 0.5;
            crossings.clear();
            for (size_t i = 0; i < count; ++i) {
                const QPoint& a = points[i];
                const QPoint& b = points[(i + 1) % count];
                // A horizontal edge never crosses a row's middle, and skipping it also avoids
                // dividing by zero below.
                if (a.y() == b.y())
                    continue;
                const double lo = std::min(a.y(), b.y()), hi = std::max(a.y(), b.y());
                // The half-open range means a vertex shared by two edges counts once when one edge
                // ends there and the other starts. This keeps the crossings paired.
                if (middle < lo || middle >= hi)
                    continue;
                // The x where the edge meets the row's middle, by linear interpolation along the
                // edge.
                crossings.push_back(a.x() + (middle - a.y()) * (b.x() - a.x()) / double(b.y() - a.y()));
            }
            std::sort(crossings.begin(), crossings.end());
            // Sorted crossings taken in pairs give the even-odd rule: inside between the first and
            // second, outside until the third.
            for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
                // Pixels whose middle x + 0.5 lies in [from, to).
                const double first = std::ceil(crossings[i] - 0.5);
                const double last = std::ceil(crossings[i + 1] - 0.5) - 1;
                const int32_t x0 = int32_t(std::max(first, 0.0));
                const int32_t x1 = int32_t(std::min(last, double(width - 1)));
                if (x0 <= x1)
                    raster::recht_filled(mask, x0, y, x1, y, value);
            }
        }
    }
    // The outline is drawn for every polygon, so thin parts whose pixel centres miss the interior
    // still get selected.
    for (size_t i = 0; i < count; ++i) {
        const QPoint& a = points[i];
        const QPoint& b = points[(i + 1) % count];
        raster::line(mask, a.x(), a.y(), b.x(), b.y(), value);
    }
}

namespace {

void tellNoMemory() { filters::show(filters::noMemoryMessage()); }

// Sets value in mask wherever filled differs from image (both of one size
// and depth).
void markChanged(const raster::TDibRecord& image, const raster::TDibRecord& filled, const raster::TDibRecord& mask,
                 uint32_t value)
{
    const int32_t width = DibWidth(image), height = DibHeight(image);
    const int32_t bytes = DibBitCount(image) / 8;
    const size_t rowBytes = size_t(image.BytesPerRow);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* a = raster::DibRow(image, y);
        const uint8_t* b = raster::DibRow(filled, y);
        // Rows the fill left alone are skipped with one compare.
        if (std::memcmp(a, b, rowBytes) == 0)
            continue;
        for (int32_t x = 0; x < width; ++x) {
            // Below 8 bits per pixel bytes is 0, so those pixels are compared through getpixel
            // rather than by bytes.
            const bool differs = bytes > 0 ? std::memcmp(a + size_t(x) * size_t(bytes), b + size_t(x) * size_t(bytes),
                                                         size_t(bytes)) != 0
                                           : raster::getpixel(image, x, y) != raster::getpixel(filled, x, y);
            if (differs)
                raster::setpixel(mask, x, y, value);
        }
    }
}

} // namespace

bool MagicWand(Document& doc, int32_t x, int32_t y, bool shift, bool ctrl, int32_t tolerance)
{
    if (!doc.Image.Bits || !doc.SelMask.Bits)
        return false;
    // Ctrl without Shift removes from the selection (0); Shift, both keys or none set 1.
    const uint32_t value = ctrl && !shift ? 0 : 1;
    const int32_t width = DibWidth(doc.Image), height = DibHeight(doc.Image);
    raster::DibGuard copy(raster::MakeDIBCopy(doc.Image));
    raster::DibGuard fillMap;
    // The fill map is made only when the copy was, so one check covers both failures.
    if (copy)
        raster::newdib(fillMap.out(), width, height, 1, nullptr, 0);
    if (!fillMap) {
        tellNoMemory();
        return false;
    }
    const uint32_t clicked = raster::getpixel(copy.get(), x, y);
    // The fill value must differ from the clicked pixel, or the fill would change nothing. A 0
    // pixel is filled with DibColorCount - 1, any other with 0.
    const uint32_t fillValue = clicked != 0 ? 0 : uint32_t(raster::DibColorCount(doc.Image) - 1);
    // A negative result is reported as lack of memory, and the selection is left as it was.
    if (raster::filldib(copy.get(), x, y, fillValue, 0, tolerance, doc.SelMask, 0, fillMap.get(), FillSolid, 0,
                        doc.SelMask) < 0) {
        tellNoMemory();
        return false;
    }
    // The mask is cleared only after the fill succeeded, so a failed wand leaves the old selection
    // in place.
    if (!shift && !ctrl)
        std::memset(doc.SelMask.Bits, 0, raster::DibSizeImage(doc.SelMask));
    // Comparing with the untouched picture finds exactly the pixels the fill changed.
    markChanged(doc.Image, copy.get(), doc.SelMask, value);
    doc.UpdateSelddib();
    return true;
}

// The free selection.

int FreeSelectTool::cursor(const ToolEvent& event) const
{
    return SelectingCursor(m_view.document(), event, CursorFreeSelect, CursorFreeSelectPlus, CursorFreeSelectMinus);
}

void FreeSelectTool::press(const ToolEvent& event)
{
    Document& doc = m_view.document();
    // A press on the selection is handled by PressOnSelection and starts no lasso.
    if (!doc.Image.Bits || PressOnSelection(doc, event) || !doc.SaveForUndo())
        return;
    doc.FinishDraging();
    doc.DragMode = DragSelectFree;
    m_lasso.clear();
    m_view.lassoClear();
    doc.StartTracking(event.x, event.y);
}

void FreeSelectTool::move(const ToolEvent& event)
{
    Document& doc = m_view.document();
    if (doc.DragMode != DragSelectFree)
        return;
    const QSize box = m_view.paintBoxSize();
    // The point is clamped into the paint box. The max with 0 keeps an empty box from giving clamp
    // an upper bound below its lower one.
    doc.CurX = std::clamp(event.x, 0, std::max(box.width() - 1, 0));
    doc.CurY = std::clamp(event.y, 0, std::max(box.height() - 1, 0));
    const QPoint point(doc.CurX, doc.CurY);
    m_lasso.push_back(point);
    m_view.lassoAppend(point);
}

void FreeSelectTool::release(const ToolEvent& event)
{
    Document& doc = m_view.document();
    doc.EndTracking();
    m_view.lassoClear();
    // A release without a lasso drag, or without a mask, only ends the drag.
    if (doc.DragMode != DragSelectFree || !doc.SelMask.Bits) {
        doc.DragMode = DragNone;
        return;
    }
    doc.DragMode = DragNone;
    // The line closes back at the point where the button went down.
    m_lasso.emplace_back(doc.PrevX, doc.PrevY);
    std::vector<QPoint> points;
    points.reserve(m_lasso.size());
    for (const QPoint& p : m_lasso)
        points.emplace_back(doc.toImage(p.x()), doc.toImage(p.y()));
    m_lasso.clear();
    // Without Shift or Ctrl the lasso replaces the selection.
    if (!event.shift && !event.ctrl)
        std::memset(doc.SelMask.Bits, 0, raster::DibSizeImage(doc.SelMask));
    FillPolygon(doc.SelMask, points, event.ctrl && !event.shift ? 0 : 1);
    doc.UpdateSelddib();
    doc.host().repaintImage(QRect());
}

// The magic wand.

int MagicWandTool::cursor(const ToolEvent& event) const
{
    return SelectingCursor(m_view.document(), event, CursorMagicWand, CursorMagicWandPlus, CursorMagicWandMinus);
}

void MagicWandTool::press(const ToolEvent& event)
{
    Document& doc = m_view.document();
    if (!doc.Image.Bits || PressOnSelection(doc, event) || !doc.SaveForUndo())
        return;
    doc.FinishDraging();
    // The click is converted from view to image coordinates before the wand runs.
    MagicWand(doc, doc.toImage(event.x), doc.toImage(event.y), event.shift, event.ctrl,
              m_view.options().Brush.Tolerance);
    doc.host().repaintImage(QRect());
}

} // namespace imageeditor
