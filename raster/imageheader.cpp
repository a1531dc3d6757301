/*
 * Picks the decoder the way decodeImage does and asks it for the header facts alone.
 */
#include "raster/imageheader.h"

#include "raster/rasterio.h"

namespace raster {

ImageError readImageHeader(Bytes data, int format, ImageHeader& out)
{
    out = ImageHeader{};
    // The same choice of codec as decodeImage makes.
    const Codec* codec = format == FormatAuto ? codecForContent(data) : codecForFormat(format);
    if (!codec || !codec->decode)
        return ImageError::UnknownFormat;
    if (!codec->readHeader)
        return ImageError::Unsupported;
    // Read into a local, so a failing codec leaves out zero.
    ImageHeader header;
    const ImageError error = codec->readHeader(data, header);
    if (error == ImageError::None)
        out = header;
    return error;
}

} // namespace raster
