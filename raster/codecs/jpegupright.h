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
#include "raster/imageheader.h"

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
// brought to sRGB when the file carries an ICC profile. With a denominator
// of 2, 4 or 8 libjpeg decodes it at that fraction of its size (rounded
// up) straight from the coded blocks; any other than 1, 2, 4, 8 is
// Unsupported.
ImageError decodeJpegAsStored(Bytes data, DibGuard& out, const Progress& progress, int denominator = 1);

// The size and depth decodeJpegUpright gives, from the headers: those of
// the stored picture (readJpegHeaderAsStored), width and height swapped
// for EXIF orientations 5 to 8. The header checks are the decoder's own.
ImageError readJpegHeader(Bytes data, ImageHeader& out);
ImageError readJpegHeaderAsStored(Bytes data, ImageHeader& out);

// Decodes a JPEG at 1 / denominator of its size (1, 2, 4 or 8; others are
// Unsupported), upright, and with the colours the full decode gives them
// (ICC profile to sRGB, CMYK, grey); the size is libjpeg's, rounded up,
// of the stored picture, turned for the orientation. Denominator 1 is
// exactly decodeJpegUpright. A picture too big for the full decode is
// refused the same way here.
ImageError decodeJpegReduced(Bytes data, int denominator, DibGuard& out, const Progress& progress = {});

// The largest of 1, 2, 4 and 8 whose reduced decode of an upright
// width x height picture is still at least wantW x wantH (1 when none is).
int jpegReductionFor(int32_t width, int32_t height, int32_t wantW, int32_t wantH);

// Encodes a 24-bit or grey ramp picture at the given quality, writing
// exifPayload (when not empty) as an APP1 segment after the JFIF header.
ImageError encodeJpegWithExif(const TDibRecord& dib, int quality, Bytes exifPayload, std::vector<uint8_t>& out);

// The picture turned as a stored picture with the given orientation must be
// turned to stand upright: a new picture of the same depth and colours.
ImageError turnUpright(const TDibRecord& stored, int orientation, DibGuard& out);

} // namespace raster
