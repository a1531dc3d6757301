#pragma once
// The float's rule, checked from the document's fields alone.

#include "imageeditor/document.h"
#include "raster/rasterio.h"
#include "tests/testutil.h"

#include <gtest/gtest.h>

#include <vector>

namespace testutil {

// While a float exists, Image must be Background with every pixel that
// belongs to the float drawn at (FloatLeft, FloatTop) once it was placed,
// leaving out a transparent float's Col2 pixels.
inline testing::AssertionResult floatShown(const imageeditor::Document& doc)
{
    using raster::DibHeight;
    using raster::DibWidth;
    using raster::getpixel;
    if (!doc.FloatImage.Bits)
        return testing::AssertionSuccess();
    const int w = DibWidth(doc.Image), h = DibHeight(doc.Image);
    if (DibWidth(doc.Background) != w || DibHeight(doc.Background) != h)
        return testing::AssertionFailure() << "background of another size";
    std::vector<uint32_t> expected = pixelValues(doc.Background);
    if (doc.FloatPlaced) {
        for (int fy = 0; fy < DibHeight(doc.FloatImage); ++fy) {
            for (int fx = 0; fx < DibWidth(doc.FloatImage); ++fx) {
                if (doc.FloatHasMask && getpixel(doc.FloatMask, fx, fy) != 1)
                    continue;
                const uint32_t v = getpixel(doc.FloatImage, fx, fy);
                if (doc.FloatTransparent && v == doc.Col2)
                    continue;
                const int x = doc.FloatLeft + fx, y = doc.FloatTop + fy;
                if (x >= 0 && y >= 0 && x < w && y < h)
                    expected[size_t(y) * size_t(w) + size_t(x)] = v;
            }
        }
    }
    const std::vector<uint32_t> actual = pixelValues(doc.Image);
    for (size_t i = 0; i < expected.size(); ++i)
        if (actual[i] != expected[i])
            return testing::AssertionFailure() << "pixel (" << i % size_t(w) << ", " << i / size_t(w) << ") is "
                                               << actual[i] << ", expected " << expected[i];
    return testing::AssertionSuccess();
}

} // namespace testutil
