#pragma once
// Shrinking a picture to a smaller size by area averaging: every pixel of
// the result is the average of the part of the picture it covers, source
// pixels cut by its edges counting with the share that lies inside. No
// detail is skipped and no colour is invented, which makes it the way to
// turn a big photo into a screen-sized copy.

#include "raster/codec.h"

#include <cstdint>

namespace raster {

// A new 24-bit picture of width x height (each at least 1 and at most the
// source's), each channel the exact area average of the source rounded to
// the nearest value (halves up). Palette pictures are averaged in the
// colours of their table. Big pictures are shared among a few threads by
// rows; the result does not depend on how. Fails with Damaged for a source
// without pixels, Unsupported for a size it does not make, OutOfMemory.
ImageError shrinkToArea(const TDibRecord& source, int32_t width, int32_t height, DibGuard& out);

} // namespace raster
