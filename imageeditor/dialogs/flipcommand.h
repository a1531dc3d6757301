#pragma once
// "&Horizontal spiegeln" and "&Vertikal spiegeln" with a selection: the
// selection is lifted into a float (unless it floats already) and the float
// is mirrored where it lies.

namespace imageeditor {

class Document;

// Mirrors the float (its mask too) left to right, or with horizontal false
// top to bottom, and draws it again with its top-left where it was; the
// selection takes the mirrored shape. The undo snapshot is taken after the
// lifting, so undo gives back the unmirrored float. False when nothing was
// mirrored: no selection, or the snapshot or a copy could not be made (the
// user was told).
bool FlipSelection(Document& doc, bool horizontal);

} // namespace imageeditor
