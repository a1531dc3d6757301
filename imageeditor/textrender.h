#pragma once
// The text tool's picture: the dialog's text set in its font as a floating
// piece of picture in the document's depth, with the mask of the letters'
// pixels, ready to be placed with the mouse.

#include "raster/dibrecord.h"

#include <QFont>
#include <QString>

#include <cstdint>

namespace imageeditor {

using raster::TDibRecord;

// The alignments of the text dialog.
enum class TextAlign {
    Left,   // "Linksbündig"
    Center, // "Zentriert"
    Right,  // "Rechtsbündig"
};

enum class TextOutcome {
    Done,
    Empty,    // no line has any width: nothing to place
    NoMemory, // "Fehler: nicht genug Speicher für diese Operation!"
};

// Sets text (lines split at line breaks; one line break at its very end
// adds no line) in font without smoothing. The block is as wide as the
// widest line and as high as the lines' heights together; each line starts
// at the top of its own height, at the left edge, the right edge less its
// width, or half the difference. On Done, mask is a 1-bit image of the
// block's size holding 1 at the letters' pixels, and piece an image of the
// same size in the depth and with the colour table of like, whose pixels
// under the mask are colour (a palette index for palette pictures); both
// are the caller's. Otherwise both come back without images.
TextOutcome RenderText(const QString& text, const QFont& font, TextAlign align, const TDibRecord& like,
                       uint32_t colour, TDibRecord* piece, TDibRecord* mask);

} // namespace imageeditor
