#pragma once
// Hooks for tests only: simulate a machine that runs out of memory, and
// see how much pixel memory an operation needed at most.

#include <cstdint>

namespace raster {

// Allocations of the library larger than bytes fail; UINT64_MAX lifts it.
void setAllocationLimitForTest(uint64_t bytes);

// The most bytes of pixel blocks that were live at once since the last
// reset; a reset starts it from what is live now.
uint64_t peakPixelBytesForTest();
void resetPeakPixelBytesForTest();

} // namespace raster
