// WebP files through libwebp (reading only).
//
// Lossy and lossless files, with or without alpha, simple or extended
// (VP8X). Animated files give their first frame as it is shown: drawn onto
// a canvas of the file's size that starts out transparent.
// Everything becomes a 24-bit picture. Transparent pixels are composited
// onto white, round((c * a + 255 * (255 - a)) / 255) per channel, the same
// as PNG files with alpha, so a picture looks alike whichever of the two
// formats it came in; canvas outside the first frame is white for the same
// reason.
// An embedded ICC profile (ICCP chunk) brings the colours to sRGB.
// Files that libwebp's demuxer does not accept whole (cut short, broken
// chunk structure) and frames that do not decode are damaged.

#include "raster/codecs/codecs.h"
#include "raster/colourprofile.h"
#include "raster/rasterio.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <webp/decode.h>
#include <webp/demux.h>

namespace raster {

namespace {

struct DeleteDemuxer {
    void operator()(WebPDemuxer* d) const { WebPDemuxDelete(d); }
};
using DemuxerPtr = std::unique_ptr<WebPDemuxer, DeleteDemuxer>;

// Frame and chunk iterators hold nothing that needs releasing in this
// libwebp, but the calls belong to their contract.
struct FrameIterator {
    WebPIterator it{};
    bool valid = false;
    ~FrameIterator()
    {
        if (valid)
            WebPDemuxReleaseIterator(&it);
    }
};

struct ChunkIterator {
    WebPChunkIterator it{};
    bool valid = false;
    ~ChunkIterator()
    {
        if (valid)
            WebPDemuxReleaseChunkIterator(&it);
    }
};

ImageError errorOf(VP8StatusCode status)
{
    switch (status) {
    case VP8_STATUS_OK: return ImageError::None;
    case VP8_STATUS_OUT_OF_MEMORY: return ImageError::OutOfMemory;
    case VP8_STATUS_UNSUPPORTED_FEATURE: return ImageError::Unsupported;
    default: return ImageError::Damaged;
    }
}

// Decodes one frame (a VP8 or VP8L bitstream, perhaps after an ALPH chunk)
// into the picture at the given offset. The picture is white beforehand.
ImageError decodeFrame(const WebPData& fragment, int32_t left, int32_t top, int32_t width, int32_t height,
                       TDibRecord& dib)
{
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        return ImageError::Unsupported;
    if (const ImageError e = errorOf(WebPGetFeatures(fragment.bytes, fragment.size, &config.input));
        e != ImageError::None)
        return e;
    if (config.input.width != width || config.input.height != height)
        return ImageError::Damaged;
    config.options.use_threads = 0;

    const bool wholeAndOpaque =
        !config.input.has_alpha && left == 0 && top == 0 && width == DibWidth(dib) && height == DibHeight(dib);
    if (wholeAndOpaque) {
        // BGR rows straight into the picture, bottom row first.
        config.output.colorspace = MODE_BGR;
        config.output.is_external_memory = 1;
        config.options.flip = 1;
        config.output.u.RGBA.rgba = dib.Bits;
        config.output.u.RGBA.stride = dib.BytesPerRow;
        config.output.u.RGBA.size = DibSizeImage(dib);
        const ImageError e = errorOf(WebPDecode(fragment.bytes, fragment.size, &config));
        WebPFreeDecBuffer(&config.output);
        return e;
    }

    if (const ImageError e = checkImageSize(width, height, 32); e != ImageError::None)
        return e;
    std::vector<uint8_t> bgra(size_t(width) * size_t(height) * 4);
    config.output.colorspace = MODE_BGRA;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = bgra.data();
    config.output.u.RGBA.stride = width * 4;
    config.output.u.RGBA.size = bgra.size();
    const ImageError e = errorOf(WebPDecode(fragment.bytes, fragment.size, &config));
    WebPFreeDecBuffer(&config.output);
    if (e != ImageError::None)
        return e;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* src = bgra.data() + size_t(y) * size_t(width) * 4;
        uint8_t* dst = DibRow(dib, top + y) + size_t(left) * 3;
        for (int32_t x = 0; x < width; ++x, src += 4, dst += 3) {
            dst[0] = overWhite(src[0], src[3]);
            dst[1] = overWhite(src[1], src[3]);
            dst[2] = overWhite(src[2], src[3]);
        }
    }
    return ImageError::None;
}

bool sniffWebp(Bytes data)
{
    return data.size() >= 12 && std::memcmp(data.data(), "RIFF", 4) == 0 && std::memcmp(data.data() + 8, "WEBP", 4) == 0;
}

ImageError runDecode(Bytes data, DibGuard& out)
{
    const WebPData whole{data.data(), data.size()};
    // Only a file that is there from its first chunk to its last is read.
    const DemuxerPtr demux(WebPDemux(&whole));
    if (!demux)
        return ImageError::Damaged;
    const uint32_t flags = WebPDemuxGetI(demux.get(), WEBP_FF_FORMAT_FLAGS);
    const uint32_t canvasWidth = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH);
    const uint32_t canvasHeight = WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT);
    if (const ImageError e = checkImageSize(canvasWidth, canvasHeight, 24); e != ImageError::None)
        return e;

    FrameIterator frame;
    frame.valid = WebPDemuxGetFrame(demux.get(), 1, &frame.it) != 0;
    if (!frame.valid || !frame.it.complete)
        return ImageError::Damaged;
    const WebPIterator& f = frame.it;
    if (f.x_offset < 0 || f.y_offset < 0 || f.width <= 0 || f.height <= 0 ||
        int64_t(f.x_offset) + f.width > int64_t(canvasWidth) || int64_t(f.y_offset) + f.height > int64_t(canvasHeight))
        return ImageError::Damaged;

    if (const ImageError e = makeImage(out, int32_t(canvasWidth), int32_t(canvasHeight), 24); e != ImageError::None)
        return e;
    std::memset(out->Bits, 0xFF, DibSizeImage(out.get()));
    if (const ImageError e = decodeFrame(f.fragment, f.x_offset, f.y_offset, f.width, f.height, out.get());
        e != ImageError::None)
        return e;

    if (flags & ICCP_FLAG) {
        ChunkIterator icc;
        icc.valid = WebPDemuxGetChunk(demux.get(), "ICCP", 1, &icc.it) != 0;
        if (icc.valid)
            ConvertToSrgb(out.get(), Bytes(icc.it.chunk.bytes, icc.it.chunk.size));
    }
    return ImageError::None;
}

ImageError decodeWebp(Bytes data, DibGuard& out, const Progress& progress)
{
    out.reset();
    if (!sniffWebp(data))
        return ImageError::Damaged;
    ProgressReporter reporter(progress);
    reporter.report(0);
    ImageError error = ImageError::None;
    try {
        error = runDecode(data, out);
    } catch (const std::bad_alloc&) {
        error = ImageError::OutOfMemory;
    }
    if (error != ImageError::None)
        out.reset();
    else
        reporter.report(100);
    return error;
}

} // namespace

const Codec kWebpCodec = {"WebP", sniffWebp, decodeWebp, nullptr, nullptr};

} // namespace raster
