#pragma once
// The encoded bytes a slide's picture is saved with while it is unchanged,
// as tests look at them.

#include "raster/codec.h"
#include "raster/dibguard.h"
#include "raster/rasterio.h"
#include "show/picturestore.h"
#include "show/slide.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace testutil {

struct KeptBytes {
    uint8_t Format = 0;
    std::vector<uint8_t> Bytes;
};

// The bytes a save would copy for the slide's picture; null when the
// picture counts as changed and would be encoded anew.
inline std::unique_ptr<KeptBytes> unchangedBytes(const show::TSlideRecord& slide)
{
    auto kept = std::make_unique<KeptBytes>();
    if (!show::ReadShowBytes(slide.Picture, kept->Format, kept->Bytes))
        return nullptr;
    return kept;
}

// The slide's picture, as it is, from now on with bytes to save it with.
inline void keepBytes(show::TSlideRecord& slide, uint8_t format, const std::vector<uint8_t>& bytes)
{
    raster::TDibRecord copy{};
    {
        const show::PictureHold full = show::FullPicture(slide);
        copy = raster::MakeDIBCopy(full.dib());
    }
    show::SetSlidePicture(slide, show::StoreWithBytes(copy, format, bytes));
}

// The slide's picture from now on read from an encoding of its own (GIF for
// a palette picture, JPEG otherwise), as an opened show's pictures are: the
// bytes a save copies, and what the picture is decoded from again once its
// pixels were let go. Its pixels are the decoded bytes'.
inline std::vector<uint8_t> keepEncodedBytes(show::TSlideRecord& slide)
{
    std::vector<uint8_t> bytes;
    bool palette = false;
    {
        const show::PictureHold full = show::FullPicture(slide);
        palette = raster::DibBitCount(full.dib()) <= 8;
        raster::EncodeOptions options;
        options.format = palette ? raster::FormatGIF : raster::FormatJIF;
        if (raster::encodeImage(full.dib(), options.format, bytes, options) != raster::ImageError::None)
            return {};
    }
    show::SetSlidePicture(slide, show::StoreEncoded(palette ? show::kShowPictureGif : show::kShowPictureJpeg, bytes));
    return bytes;
}

} // namespace testutil
