#pragma once
// The rotate command of Pictorion's picture menu: the whole picture, or the
// selection lifted into a float and turned in place.

#include "raster/dibrecord.h"

#include <cstdint>

namespace imageeditor {

class Document;

// What the rotate dialog chose: a direction ("Links"/"Rechts") and 90, 180
// or 270 degrees, or a free angle (degrees 0).
struct RotateChoice {
    bool right = false;
    int degrees = 0;
    long double freeAngle = 45;
};

// The turned copy of source: 90 degrees is RotRight to the right and
// RotLeft to the left, 270 the other way round, 180 Rot180, a free angle
// DibRotxxx with background for the uncovered corners. No image when it
// cannot be made.
raster::TDibRecord RotatedCopy(const raster::TDibRecord& source, const RotateChoice& choice, uint32_t background);

// Turns the picture (its snapshot first; Col2 fills the corners of a free
// turn), or with a selection the selection: lifted into a float when it
// does not float yet, turned with its mask, and put back with its top-left
// where the selection's was (for a free turn, the float is then trimmed to
// its pixels' box). False when nothing was turned (no snapshot or no
// memory; the user was told).
bool RotateCommand(Document& doc, const RotateChoice& choice);

} // namespace imageeditor
