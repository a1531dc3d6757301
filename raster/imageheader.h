#pragma once
// A picture's size and depth read from its file's headers, without decoding
// its pixels: what a picture store needs to know of the encoded pictures it
// keeps. For the formats that answer, the facts are exactly those decoding
// the same bytes with decodeImage gives: a JPEG upright (its EXIF
// orientation 5 to 8 swaps width and height), a GIF at the depth its
// decoder makes, a BMP as the BMP decoder makes it.
//
// The headers cannot tell everything: a file whose pixel data is damaged
// beyond them reads here and fails to decode. Whenever both succeed, they
// agree.

#include "raster/codec.h"

#include <cstdint>

namespace raster {

struct ImageHeader {
    int32_t Width = 0, Height = 0, BitCount = 0;
};

// Reads the headers of the bytes, by format number (0: by content), as
// decodeImage would decode them. JPEG (7, 8), GIF (5) and the BMP family
// (3, 4, 11) answer; other known formats give Unsupported, unknown ones
// UnknownFormat. Damaged or cut headers give Damaged; sizes beyond the
// limits what checkImageSize says. out is left zero on failure.
//
// The cost is that of reading the headers (microseconds), with one
// exception: a GIF whose LZW code size allows more colours than its colour
// table gives may hold pixels that make the decoder choose a deeper
// picture, so its codes are walked (no picture is made) to find out. Every
// 1-bit GIF is such a file, the smallest code size being 2.
ImageError readImageHeader(Bytes data, int format, ImageHeader& out);

} // namespace raster
