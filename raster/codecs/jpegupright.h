#pragma once
// JPEG files shown upright. A photo whose EXIF orientation is not 1 is
// turned as it is read, so every part of the program sees it upright. When
// the size allows, the file itself is turned without loss (the coded blocks
// are moved, nothing is decoded and encoded again) and that file is decoded,
// so the picture is exactly what any JPEG reader makes of the turned file.
// Otherwise the picture is decoded as stored and turned in memory.
//
// A caller that keeps a JPEG's bytes with its picture asks for the upright
// file too: the losslessly turned file, or else the upright picture encoded
// again at quality 95. Either carries orientation 1, so other programs show
// it upright without turning it a second time.

#include "raster/codec.h"

#include <cstdint>
#include <vector>

namespace raster {

// Progressive files with more scans than this are treated as damaged, by
// the decoder and by the lossless turn alike: every scan walks the whole
// coefficient buffer, and real encoders write about ten.
constexpr int kJpegMaxScans = 100;

// The upright file of a JPEG, when decodeJpegUpright turned one.
struct UprightJpeg {
    int Orientation = 1;        // what the file's EXIF said (1..8); 1: the file is upright as it is
    bool Lossless = false;      // Bytes are the file turned without loss
    std::vector<uint8_t> Bytes; // with Orientation != 1: the upright file, empty when it could not be made
};

// Decodes a JPEG file upright (as the JPEG codec's decode does) and, when
// upright is given, fills it.
ImageError decodeJpegUpright(Bytes data, DibGuard& out, UprightJpeg* upright, const Progress& progress);

// The picture as its rows are stored, whatever the EXIF says; colours
// brought to sRGB when the file carries an ICC profile.
ImageError decodeJpegAsStored(Bytes data, DibGuard& out, const Progress& progress);

// Encodes a 24-bit or grey ramp picture at the given quality, writing
// exifPayload (when not empty) as an APP1 segment after the JFIF header.
ImageError encodeJpegWithExif(const TDibRecord& dib, int quality, Bytes exifPayload, std::vector<uint8_t>& out);

// The picture turned as a stored picture with the given orientation must be
// turned to stand upright: a new picture of the same depth and colours.
ImageError turnUpright(const TDibRecord& stored, int orientation, DibGuard& out);

} // namespace raster
