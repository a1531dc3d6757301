#pragma once
// What the image editor's drawing tools do to the pixels: pen strokes (the
// pen, the clone pen, the colour replacer and the retouch pen), the thick
// line of the line tool, the shapes of the shape tool, and the box a drag
// gives them. Plain functions on the picture; the document view turns mouse
// positions into image coordinates and repaints what they report changed.

#include "filters/selection.h"
#include "imageeditor/brush.h"
#include "raster/dibrecord.h"

#include <QRect>
#include <QString>

#include <cstdint>

namespace imageeditor {

using raster::TDibRecord;

// Which pen a stroke uses.
enum class PenVariant {
    Pen,     // the pen colour
    Clone,   // pixels copied from the clone source
    Replace, // the pen colour, only over pixels near ReplaceColor
    Retouch, // lightening, darkening, mixing or smearing the picture's own pixels (24 bits only)
};

// What a stroke needs besides the tip options: the pen variant with its
// points and colour, the selection, and what is kept from one segment of a
// stroke to the next. All points are image coordinates.
struct PenState {
    PenVariant Variant = PenVariant::Pen;
    // Clone pen: the source point (Shift-click) and the first stroke point
    // since it was set; "Ausgerichtet" copies from the point plus
    // (source - dest), so every stroke continues the same copy.
    int32_t CloneSourceX = 0;
    int32_t CloneSourceY = 0;
    int32_t CloneDestX = 0;
    int32_t CloneDestY = 0;
    // Where the current stroke started; "Nicht ausgerichtet" copies from
    // the point plus (source - stroke start), so every stroke starts anew
    // at the source.
    int32_t CloneStrokeX = 0;
    int32_t CloneStrokeY = 0;
    // Colour replacer: the colour replaced (palette index or 0x00BBGGRR).
    uint32_t ReplaceColor = 0;
    // Pixels outside an existing selection are never painted.
    filters::Selection Selection;

    // The centre of the last stamp of the stroke, which "Verschmieren"
    // smears from; call startStroke at button down.
    bool HasPreviousStamp = false;
    int32_t PreviousStampX = 0;
    int32_t PreviousStampY = 0;
    // The tip of the last segment, made again when the options change.
    BrushTip Tip;

    void startStroke() { HasPreviousStamp = false; }
};

// Draws a pen stroke from (x1, y1) to (x2, y2) with colour (a palette
// index, or 0x00BBGGRR for 24 bits): the tip is stamped at every point of
// the integer line between them, both ends included, one point per step
// along the longer axis. At every covered pixel of a stamp that lies in the
// picture and in the selection (when one exists), and that the density
// lets through (each pixel with the chance Dichte / 100, by Random(100)),
// the variant's colour goes in with PutBrushPixel. Returns the smallest
// rectangle holding every pixel that was given a new value (empty when
// none); pixels written with the value they had are not counted.
// The retouch pen leaves pictures of other depths alone.
QRect BrushLine(const TDibRecord& image, int32_t x1, int32_t y1, uint32_t colour, int32_t x2, int32_t y2,
                const BrushOptions& options, PenState& state);

// Sets one pen pixel. Palette pictures take colour as it is. In 24-bit
// pictures q, the share of the old pixel kept, is
// softShare + (100 - softShare) * transparency div 100 when softShare is
// not 0, else transparency; each channel becomes
// (new * (100 - q) + old * q) div 100. Points outside the picture are left
// alone. Returns true when the pixel's value changed.
bool PutBrushPixel(const TDibRecord& image, int32_t x, int32_t y, uint32_t colour, int32_t softShare,
                   int32_t transparency);

// The line tool's line of width 1..100 (BreitEdit) from (x0, y0) to
// (x1, y1), made of one-pixel lines: for each of the width's offsets
// k (-1, 0, 1 for width 3; 0, 1 for width 2) the line moved by
// (-Round(sin a k), Round(cos a k)), where a approximates the line's angle
// linearly (0 degrees horizontal, 90 vertical), plus two lines that close
// the gaps to the previous offset. Returns the rectangle that holds it,
// clipped to the picture.
QRect ThickLine(const TDibRecord& image, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t width,
                uint32_t colour);

// The entries of TypBox, in the box's order.
enum class ShapeKind { Rechteck, Quadrat, Ellipse, Kreis };
// The kind a TypBox entry names; an unknown text gives "Rechteck".
ShapeKind shapeKindFromText(const QString& text);
// True for the StilBox entry "Gefüllt", false for "Umrissen" (and anything else).
bool shapeFilledFromText(const QString& text);
// "Quadrat" and "Kreis" keep their box square while dragging.
inline bool isSquareKind(ShapeKind kind)
{
    return kind == ShapeKind::Quadrat || kind == ShapeKind::Kreis;
}

// The shape tool's figure in the box (x0, y0)-(x1, y1), both corners
// included: a rectangle for "Rechteck" and "Quadrat", an ellipse for
// "Ellipse" and "Kreis", outlined or filled. Returns the box clipped to the
// picture.
QRect DrawShape(const TDibRecord& image, int32_t x0, int32_t y0, int32_t x1, int32_t y1, ShapeKind kind,
                bool filled, uint32_t colour);

// Makes the dragged box square, keeping its start: the longer side is cut
// to the shorter one, towards the mouse.
void MakeSquare(int32_t startX, int32_t startY, int32_t& curX, int32_t& curY);

// The box a drag from (startX, startY) to (curX, curY) in view coordinates
// commits in image coordinates at zoom zoomNum:zoomDen: the current point
// less one in each direction (the mouse stands just past the last pixel
// meant), then both points times zoomDen div zoomNum. A drag from (10, 10)
// to (20, 20) at 1:1 gives (10, 10)-(19, 19).
struct CommitBox {
    int32_t X0 = 0;
    int32_t Y0 = 0;
    int32_t X1 = 0;
    int32_t Y1 = 0;
};
CommitBox CommitCorners(int32_t startX, int32_t startY, int32_t curX, int32_t curY, int32_t zoomNum,
                        int32_t zoomDen);

} // namespace imageeditor
