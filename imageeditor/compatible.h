#pragma once
// Bringing a picture to another picture's depth and colours, for pieces
// that go into the document: a pasted picture, the paint bucket's pattern.

#include "raster/dibrecord.h"

namespace imageeditor {

// A new picture of image's size in like's bit count and colour table,
// showing image: palette pixels become the entry of the new colour table
// nearest to their colour (least sum of squared differences, the lowest
// index on ties), 24-bit pixels take the colour of their palette entry.
// Two 24-bit pictures give a plain copy. No image when it cannot be made;
// image itself is left alone.
raster::TDibRecord CompatibleCopy(const raster::TDibRecord& like, const raster::TDibRecord& image);

// Replaces image by CompatibleCopy(like, image), releasing the old one;
// false, with image unchanged, when the copy cannot be made.
bool MakeCompatibleDib(const raster::TDibRecord& like, raster::TDibRecord& image);

} // namespace imageeditor
