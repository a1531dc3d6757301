/*
 * Fuzzer entry point that decodes each input as a HEIC image through the shared fuzz helper.
 */
#include "raster/rasterio.h"
#include "tests/fuzz/fuzzdecode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzz::decode(raster::FormatHEIC, data, size);
}
