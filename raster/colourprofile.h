#pragma once
// Pictures that carry an ICC profile (a phone's Display P3, a camera's
// Adobe RGB) are brought to sRGB when they are decoded, so their colours
// look as they do in other photo programs. Everything the programs draw
// afterwards assumes sRGB.

#include "raster/codec.h"
#include "raster/dibrecord.h"

namespace raster {

// Converts the picture's colours from the RGB space the profile describes
// to sRGB, in place: the pixels of a 24-bit picture, the colour table
// (with LogPal and the palette handle) of a palette picture. A profile that
// cannot be read, that is not an RGB profile, or that describes sRGB itself
// leaves the picture untouched; so does a picture without pixels. Returns
// whether the colours were converted.
bool ConvertToSrgb(TDibRecord& dib, Bytes iccProfile);

// Whether the profile is a readable RGB profile whose primaries, white
// point and tone curves are those of sRGB (within what 8-bit output can
// tell apart), so that converting would change nothing.
bool IsSrgbProfile(Bytes iccProfile);

} // namespace raster
