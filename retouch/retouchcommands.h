#pragma once
// The retouch view's work on a slide's picture, without widgets: cropping
// to the marked rectangle, brightness and contrast with the preview that
// always starts from the picture as the dialog found it, raising the depth
// before an effect, taking an effect back from its work copy, and the file
// name and format of "Speichern unter...".
//
// Flips and quarter turns are the image editor's (filters/geometry.h);
// the convolution is its DibFilter (filters/convolve.h).

#include "retouch/retouchview.h"
#include "filters/selection.h"
#include "raster/dibrecord.h"

#include <QString>

#include <cstdint>

namespace retouch {

// A new picture of the marked rectangle (clipped to the picture) with the
// picture's depth and colours: its row r is the picture's row Top + r from
// column Left on. No image when the rectangle is empty or the picture
// cannot be made. Progress per row (filters::NewCanvas).
raster::TDibRecord CropPicture(const raster::TDibRecord& picture, const TMarkRect& rect,
                               const filters::Progress& progress = {});

// The retouch view's contrast, k 0..200 (100 leaves every colour). Palette
// pictures have their entries changed as in the image editor (above 100
// the colours are pushed apart until 200 leaves only 0 and 255); 24-bit
// pictures have every channel set to clamp(k (c - 127) div 100 + 127), so
// that 200 doubles each channel's distance from 127.
void RetouchKontrast(raster::TDibRecord& picture, int32_t k, const filters::FilterContext& context);

// One preview of the brightness and contrast dialog: the picture's pixels
// (and for a palette picture its palette) copied back from saved, the copy
// made when the dialog opened, then Helligkeit(brightness) and
// RetouchKontrast(contrast). 24-bit pictures take both in one pass from
// the saved pixels, with the same result as the plain steps, which
// ApplyBrightnessContrastPlain does one after the other. Nothing happens
// when saved is not a copy of the picture's size and depth.
void ApplyBrightnessContrast(raster::TDibRecord& picture, const raster::TDibRecord& saved, int32_t brightness,
                             int32_t contrast, const filters::FilterContext& context);
void ApplyBrightnessContrastPlain(raster::TDibRecord& picture, const raster::TDibRecord& saved,
                                  int32_t brightness, int32_t contrast, const filters::FilterContext& context);

// Raises a palette picture to 24 bits before an effect, keeping every
// pixel's colour: the colour of its index in its own palette, for two-
// colour pictures too. False, the picture unchanged, when it has no
// palette or the new picture cannot be made. Progress per row.
bool RaiseToTrueColour(raster::TDibRecord& picture, const filters::FilterContext& context);

// Copies every row of picture back from work, the padded work copy of a
// convolution (the picture two rows and two pixels in), undoing the filter
// byte for byte. Progress per row.
void RestoreFromWork(raster::TDibRecord& picture, const raster::TDibRecord& work,
                     const filters::FilterContext& context);

// Where "Speichern unter..." writes and in which format: a name without an
// extension gets the one of the chosen filter entry (1-based: ".bmp",
// ".dib", ".gif", ".iff", ".jif", ".jpg", ".lbm", ".pcx", ".rle", ".tga",
// ".tif") and that entry's format, filter index + 2. A name typed with the
// extension of one of those formats is written in that format, so the file
// is what its name says; any other extension stays and the filter entry's
// format is written.
struct PictureSaveTarget {
    QString fileName;
    int format = 0;
};
PictureSaveTarget SaveTargetFor(const QString& chosen, int filterIndex);

} // namespace retouch
