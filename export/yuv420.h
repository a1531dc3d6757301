#pragma once
// BGR pixels to the 4:2:0 planes a video encoder takes: BT.709, limited
// range (luma 16..235, colour 16..240), the colour of each 2 x 2 block from
// the average of its four pixels. One arithmetic throughout: the wide
// version for processors with AVX2 gives the very bytes of the plain one.

#include <cstddef>
#include <cstdint>

namespace exports {

struct Yuv420Planes {
    uint8_t* Y = nullptr;
    ptrdiff_t YStride = 0;
    uint8_t* U = nullptr;
    uint8_t* V = nullptr;
    ptrdiff_t ColourStride = 0; // of U and V
};

// Converts width x height pixels (both even), 3 bytes each in the order
// blue, green, red; row r of the picture starts at top + r * stride (a
// negative stride walks a bottom-up DIB from its top row).
void BgrToYuv420(const uint8_t* top, ptrdiff_t stride, int width, int height, const Yuv420Planes& out);
// The same without the wide instructions.
void BgrToYuv420Plain(const uint8_t* top, ptrdiff_t stride, int width, int height, const Yuv420Planes& out);

} // namespace exports
