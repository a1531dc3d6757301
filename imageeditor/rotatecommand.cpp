/*
 * Turns either the whole picture or the selection by one rotate choice. RotatedCopy maps the
 * chosen direction and angle onto the geometry filters. With no selection and no float,
 * RotateCommand replaces the picture with that copy. Otherwise it lifts the selection into the
 * float and turns the float and its mask together. It then clears the selection mask, copies the
 * background back over the picture and redraws the float at its old top-left. For a free angle the
 * float is drawn twice: first the mask alone, to find the covered box, then the float trimmed to
 * that box.
 */
#include "imageeditor/rotatecommand.h"

#include "filters/geometry.h"
#include "filters/messages.h"
#include "imageeditor/document.h"
#include "raster/dibguard.h"
#include "raster/rasterio.h"

#include <cstring>

namespace imageeditor {

raster::TDibRecord RotatedCopy(const raster::TDibRecord& source, const RotateChoice& choice, uint32_t background)
{
    // Turning 270 degrees one way is turning 90 the other, so those two cases swap the filters.
    // Any other value, including the free angle's 0, goes to DibRotxxx.
    switch (choice.degrees) {
    case 90: return choice.right ? filters::RotRight(source) : filters::RotLeft(source);
    case 270: return choice.right ? filters::RotLeft(source) : filters::RotRight(source);
    case 180: return filters::Rot180(source);
    default: return filters::DibRotxxx(source, choice.right, choice.freeAngle, background);
    }
}

bool RotateCommand(Document& doc, const RotateChoice& choice)
{
    if (!doc.Image.Bits)
        return false;
    if (!doc.HasSelection && !doc.Floating) {
        raster::DibGuard turned(RotatedCopy(doc.Image, choice, doc.Col2));
        // When the copy could not be made, the picture is left as it was and the user is told.
        if (!turned) {
            filters::show(filters::noMemoryMessage());
            return false;
        }
        // The replacement takes the snapshot.
        return doc.SetNewSizedDib(turned.release());
    }
    // A selection that does not float yet is lifted first. If that fails, the command returns
    // false before anything is turned.
    if (!doc.Floating && !doc.MakeSelectionDragable())
        return false;
    if (!doc.SaveForUndo())
        return false;
    // d and e keep the float's top-left from before the turn, so the turned float is put back at
    // the same corner.
    const int32_t d = doc.FloatLeft, e = doc.FloatTop;
    raster::DibGuard turned(RotatedCopy(doc.FloatImage, choice, doc.Col2));
    raster::DibGuard turnedMask;
    // The mask is turned only when the image turned, with 0 for its uncovered corners.
    if (turned && doc.FloatHasMask)
        turnedMask.reset(RotatedCopy(doc.FloatMask, choice, 0));
    // Both copies are checked before any old image is freed, so a failure leaves the float and its
    // mask untouched.
    if (!turned || (doc.FloatHasMask && !turnedMask)) {
        filters::show(filters::noMemoryMessage());
        return false;
    }
    raster::deldib(doc.FloatImage);
    doc.FloatImage = turned.release();
    if (doc.FloatHasMask) {
        raster::deldib(doc.FloatMask);
        doc.FloatMask = turnedMask.release();
    }
    // The old float's pixels must vanish before the turned float is drawn, so the mask is cleared
    // and the picture is reset from the background.
    std::memset(doc.SelMask.Bits, 0, raster::DibSizeImage(doc.SelMask));
    std::memcpy(doc.Image.Bits, doc.Background.Bits, raster::DibSizeImage(doc.Image));
    if (choice.degrees == 90 || choice.degrees == 180 || choice.degrees == 270) {
        doc.DrawFloatAt(d, e, true, true);
        doc.UpdateSelddib();
    } else {
        // The mask alone first, to find the box the turned pixels cover;
        // then the float is cut to that box and drawn there.
        doc.DrawFloatAt(d, e, false, true);
        doc.UpdateSelddib();
        // Example: float at d = 10, and the mask drawn with the selection's left at 14. Then the
        // canvas is w - 4 wide with offset -4, so the float starts where its pixels do.
        int32_t f = doc.HasSelection ? doc.SelLeft : d, g = doc.HasSelection ? doc.SelTop : e;
        const int32_t w = raster::DibWidth(doc.FloatImage), h = raster::DibHeight(doc.FloatImage);
        raster::DibGuard trimmed(filters::NewCanvas(doc.FloatImage, w + d - f, h + e - g, d - f, e - g, doc.Col2));
        raster::DibGuard trimmedMask;
        if (doc.FloatHasMask)
            trimmedMask.reset(filters::NewCanvas(doc.FloatMask, w + d - f, h + e - g, d - f, e - g, 0));
        // Both or neither, so the float and its mask keep one size; untrimmed
        // the float stays where the mask was drawn.
        if (trimmed && (!doc.FloatHasMask || trimmedMask)) {
            raster::deldib(doc.FloatImage);
            doc.FloatImage = trimmed.release();
            if (doc.FloatHasMask) {
                raster::deldib(doc.FloatMask);
                doc.FloatMask = trimmedMask.release();
            }
        } else {
            f = d;
            g = e;
        }
        // The float is drawn at its trimmed corner, or at (d, e) when trimming failed.
        doc.DrawFloatAt(f, g, true, false);
    }
    // The result always floats, so a following drag moves the turned pixels.
    doc.Floating = true;
    doc.host().repaintImage(QRect());
    doc.host().UpdateMenuItems();
    return true;
}

} // namespace imageeditor
