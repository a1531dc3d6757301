#pragma once
// The EXIF orientation of a JPEG file: which way the camera was held, as
// the values 1..8 of the TIFF Orientation tag in the first image directory.
// Reading goes through libexif; resetting the tag rewrites its two value
// bytes in place, so everything else in the EXIF block stays as it was.
//
// Hostile data is expected: a segment that is cut short, offsets that point
// outside it, a value outside 1..8 or a tag of the wrong type all count as
// orientation 1 (shown as stored).

#include "raster/codec.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace raster {

// How the stored picture must be turned to stand upright: EXIF values.
enum Orientation : int {
    OrientationNormal = 1,
    OrientationMirrorHorizontal = 2,
    OrientationRotate180 = 3,
    OrientationMirrorVertical = 4,
    OrientationTranspose = 5,  // mirrored along the top-left to bottom-right diagonal
    OrientationRotate90 = 6,   // turned 90 degrees clockwise for display
    OrientationTransverse = 7, // mirrored along the other diagonal
    OrientationRotate270 = 8,  // turned 90 degrees anticlockwise for display
};

// Where the EXIF data of a JPEG file lies: the payload of its first APP1
// segment that begins "Exif\0\0" and lies whole before the first scan.
struct ExifSegment {
    size_t Offset = 0; // of the payload in the file
    size_t Size = 0;   // 0: the file has none
};
ExifSegment findExifSegment(Bytes jpeg);

// The orientation an EXIF payload ("Exif\0\0" and its TIFF structure)
// gives, 1..8. It is 1 when there is none, when the value is outside 1..8,
// and when the tag cannot be located for rewriting (so that a picture is
// never turned while its bytes still tell other programs to turn it).
int exifPayloadOrientation(Bytes payload);

// The offset, inside the payload, of the orientation tag's two value bytes
// in the first image directory; nothing when there is no such tag.
std::optional<size_t> orientationValueOffset(Bytes payload);

// The orientation a JPEG file's EXIF gives (1..8).
int jpegOrientation(Bytes jpeg);

// Sets the orientation of a JPEG file's EXIF to 1, in place. False when
// the file has no orientation tag that could be rewritten.
bool resetJpegOrientation(std::span<uint8_t> jpeg);

} // namespace raster
