#pragma once
// What the tools read from the editor window's pages "Optionen" and
// "Pinselspitze": the pen's tip, the tolerance of the wand, the bucket and
// the colour replacer, the line's width, the figure of the shape and
// selection tools, and the bucket's fill. The editor window keeps these up
// to date from its controls; the tools only read them.

#include "imageeditor/brush.h"
#include "imageeditor/strokes.h"
#include "raster/dibrecord.h"

#include <cstdint>

namespace imageeditor {

// The fill styles of FillStyleBox, by their index (and filldib's).
enum FillStyle : int32_t {
    FillSolid = 0,      // "Einheitliche Farbe"
    FillPattern = 1,    // "Muster"
    FillLinear = 2,     // "Lineares Gefälle"
    FillRectangular = 3, // "Rechteckiges Gefälle"
    FillSunburst = 4,   // "Sonnenrad Gefälle"
    FillRadial = 5,     // "Strahliges Gefälle"
};

struct ToolOptions {
    // SizeEdit, FormBox, HardEdit, DensEdit, OpaCityEdit, TolEdit (also the
    // wand's and the bucket's tolerance), CloneBox, RetouchBox.
    BrushOptions Brush;
    int32_t LineWidth = 1;              // BreitEdit, 1..100
    ShapeKind Typ = ShapeKind::Rechteck; // TypBox, for shapes and box selections
    bool Filled = false;                // StilBox "Gefüllt" (else "Umrissen")
    int32_t FillStyleIndex = FillSolid; // FillStyleBox
    int32_t Direction = 0;              // DirectBox: 0 "NW-SO" ... 7 "W-O"
    // The bucket's pattern, loaded by the editor window and owned by it;
    // no image when none was chosen.
    TDibRecord Pattern;
};

} // namespace imageeditor
