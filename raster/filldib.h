#pragma once
// The flood fill of the raster library: the paint bucket and the magic wand
// of the image editor fill through it.
//
// filldib(dib, x, y, colour1, colour2, tolerance, mask, limitToMask,
//         fillMap, fillStyle, direction, pattern)
//
// Region. The region is the start pixel (x, y) (y = 0 the top row) and
// every pixel joined to it through left, right, upper and lower neighbours
// (4-connected) that all match. A pixel matches when
// - its colour lies within tolerance of the start pixel's colour: the
//   largest of |red - red0|, |green - green0|, |blue - blue0| is at most
//   tolerance (below 0 counts as 0; 255 and more match every colour). The
//   colour of a palette picture's pixel is its colour-table entry, so two
//   indices of one colour match even at tolerance 0;
// - with limitToMask != 0: the mask's pixel value there (getpixel) is 1. A
//   mask without image, or smaller than the picture, selects nothing
//   outside itself.
// Matching is judged on the picture as it was before the fill. A pixel that
// already holds the colour it is filled with belongs to the region all the
// same (it is counted, recorded in the fill map and joins its neighbours).
//
// Fill styles (fillStyle), each region pixel gets:
// 0 "Einheitliche Farbe": colour1.
// 1 "Muster": the pattern's pixel value at (x mod pattern width,
//   y mod pattern height), the pattern tiled from the picture's top-left
//   corner. The pattern must already have the picture's bit count (and, for
//   palette pictures, its colours); a pattern without image or of another
//   bit count fills nothing.
// 2..5 gradients from colour1 to colour2 over the region's bounding box:
//   each pixel gets a level k in 0..255 (below) and the colour of that level.
//   Per channel c(k) = (c1 * (255 - k) + c2 * k + 127) div 255. 24-bit
//   pictures take c(k) itself; palette pictures take colour1 at level 0,
//   colour2 at level 255, and otherwise the colour-table entry nearest to
//   c(k) (least sum of squared channel differences, the lowest index on
//   ties), where colour1 and colour2 are indices whose colours are their
//   colour-table entries.
// Colour values are those of getpixel/setpixel: an index in palette
// pictures (only the bits of the depth count), red + 256 * green +
// 65536 * blue in 24-bit pictures.
//
// Gradient levels. L..R and T..B are the region's columns and rows,
// W = R - L, H = B - T. The direction names a heading (hx, hy):
//   0 "NW-SO" (1, 1)   1 "N-S" (0, 1)    2 "NO-SW" (-1, 1)  3 "O-W" (-1, 0)
//   4 "SO-NW" (-1, -1) 5 "S-N" (0, -1)   6 "SW-NO" (1, -1)  7 "W-O" (1, 0)
// The gradient starts at the origin O, the point of the box the heading
// leaves from (a corner, or the middle of a side). In doubled coordinates,
// so that the middle of a side is a whole number:
//   dx = 2x - (2L + W * (1 - hx)),   dy = 2y - (2T + H * (1 - hy)),
//   Ex = W * (1 + |hx|),             Ey = H * (1 + |hy|)
// (Ex and Ey are the largest |dx| and |dy| in the box). round(n / d) is
// (2n + d) div (2d), halves up. A term whose extent (Ex or Ey) is 0 is left
// out; with nothing left, k = 0.
// 2 "Lineares Gefälle": a term a = dx * hx when hx != 0 and a term
//   b = dy * hy when hy != 0 (both run from 0 at O's side to their extent);
//   k is round(255 a / Ex) or round(255 b / Ey) for one term, and
//   round(255 (a Ey + b Ex) / (2 Ex Ey)) (the mean of both) for two.
// 3 "Rechteckiges Gefälle": k = the larger of round(255 |dx| / Ex) and
//   round(255 |dy| / Ey): rectangles around O.
// 4 "Sonnenrad Gefälle": circles around O, k = round(255 sqrt(q)) with
//   q = (dx² + dy²) / D, D = Ex² + Ey² (the farthest corner); exactly: the
//   largest k in 1..255 with (2k - 1)² D <= 4 * 255² (dx² + dy²), else 0
//   (and 0 when D = 0).
// 5 "Strahliges Gefälle": rays from O. rx = dx hx + dy hy,
//   ry = dy hx - dx hy (the offset turned so that the heading points along
//   +x); phi = std::atan2(ry, rx) in double; span = pi / 2 for the four
//   diagonal headings, pi for the others; t = phi / span + 0.5;
//   k = std::lround(255.0 * t) limited to 0..255. The sweep runs clockwise
//   on the screen, from the side counter-clockwise of the heading (level 0)
//   to the side clockwise of it (level 255); O itself has level 128.
//
// Fill map: when fillMap has an image, every filled pixel inside it is set
// to 1 there; its other pixels are left as they are.
//
// Returns the number of pixels filled; 0 when nothing was filled (start
// outside the picture or not selected under limitToMask, a picture without
// image, a fill style outside 0..5, a direction outside 0..7 with a
// gradient, an unusable pattern); -1 when there was no memory for the work,
// and then nothing has changed.

#include "raster/dibrecord.h"

#include <cstdint>

namespace raster {

int32_t filldib(const TDibRecord& dib, int32_t x, int32_t y, uint32_t colour1, uint32_t colour2,
                int32_t tolerance, const TDibRecord& mask, int32_t limitToMask, const TDibRecord& fillMap,
                int32_t fillStyle, int32_t direction, const TDibRecord& pattern);

} // namespace raster
