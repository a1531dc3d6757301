#include "imageeditor/dialogs/flipcommand.h"

#include "filters/geometry.h"
#include "filters/messages.h"
#include "imageeditor/document.h"
#include "raster/dibguard.h"
#include "raster/rasterio.h"

#include <QRect>

#include <cstring>

namespace imageeditor {

bool FlipSelection(Document& doc, bool horizontal)
{
    if (!doc.Image.Bits || !(doc.HasSelection || doc.Floating))
        return false;
    if (!doc.Floating && !doc.MakeSelectionDragable())
        return false;
    if (!doc.FloatImage.Bits || !doc.Background.Bits)
        return false;
    // The mirrored copies first: without them nothing changes, not even
    // the undo stack.
    const auto flip = horizontal ? filters::FlipH : filters::FlipV;
    raster::DibGuard flipped(flip(doc.FloatImage));
    raster::DibGuard flippedMask;
    if (flipped && doc.FloatHasMask)
        flippedMask.reset(flip(doc.FloatMask));
    if (!flipped || (doc.FloatHasMask && !flippedMask)) {
        filters::show(filters::noMemoryMessage());
        return false;
    }
    if (!doc.SaveForUndo())
        return false;
    const int32_t left = doc.FloatLeft, top = doc.FloatTop;
    raster::deldib(doc.FloatImage);
    doc.FloatImage = flipped.release();
    if (doc.FloatHasMask) {
        raster::deldib(doc.FloatMask);
        doc.FloatMask = flippedMask.release();
    }
    // The picture without the float, and the float drawn anew over it with
    // the selection following its mirrored mask.
    std::memset(doc.SelMask.Bits, 0, raster::DibSizeImage(doc.SelMask));
    std::memcpy(doc.Image.Bits, doc.Background.Bits, raster::DibSizeImage(doc.Image));
    doc.DrawFloatAt(left, top, true, true);
    doc.UpdateSelddib();
    doc.Floating = true;
    doc.host().repaintImage(QRect());
    doc.host().UpdateMenuItems();
    return true;
}

} // namespace imageeditor
