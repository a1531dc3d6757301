#pragma once
// The colour box of the button and shadow dialogs: its entries, the one it
// offers first, and the pixel value an entry stands for in a picture.

#include "raster/dibrecord.h"

#include <QStringList>

#include <cstdint>

namespace imageeditor {

// "Vordergrundfarbe", "Hintergrundfarbe", "Schwarz", "Weiß", "Rot", "Grün",
// "Blau", in this order.
QStringList ColorBoxItems();
// The entry a colour box offers each time its dialog opens:
// "Hintergrundfarbe".
constexpr int ColorBoxDefault = 1;

// The value an effect paints with for entry index of the colour box: the
// current colours col1 and col2 as they are (palette indexes for pictures
// of 8 bits or fewer), the five fixed colours as 0x00BBGGRR, or for
// pictures of 8 bits or fewer as the nearest entry of the picture's
// palette. An index outside the box counts as its default.
uint32_t ColorBoxColour(const raster::TDibRecord& image, int index, uint32_t col1, uint32_t col2);

} // namespace imageeditor
