#include "raster/codecs/jpegupright.h"

#include "raster/exiforientation.h"
#include "raster/rasterio.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include <turbojpeg.h>

namespace raster {

namespace {

// The quality an oriented photo is encoded at again when it cannot be
// turned without loss.
constexpr int kReencodeQuality = 95;
// The lossless turn holds every coded block of the file; above this the
// picture is decoded and turned in memory instead.
constexpr uint64_t kMaxTurnMemory = 512ULL * 1024 * 1024;

struct TjDestroy {
    void operator()(void* handle) const { tjDestroy(handle); }
};
struct TjFree {
    void operator()(unsigned char* buffer) const { tjFree(buffer); }
};

// The lossless transform that makes a stored picture with this
// orientation upright.
int transformFor(int orientation)
{
    switch (orientation) {
    case OrientationMirrorHorizontal: return TJXOP_HFLIP;
    case OrientationRotate180: return TJXOP_ROT180;
    case OrientationMirrorVertical: return TJXOP_VFLIP;
    case OrientationTranspose: return TJXOP_TRANSPOSE;
    case OrientationRotate90: return TJXOP_ROT90;
    case OrientationTransverse: return TJXOP_TRANSVERSE;
    case OrientationRotate270: return TJXOP_ROT270;
    default: return TJXOP_NONE;
    }
}

// Whether the file is one the lossless turn should take on: Huffman coded
// (arithmetic coding bounds no work by size), one or three components
// (the turn writes an Adobe marker of its own for four, which would change
// how plain CMYK inks are read), and a scan count the decoder accepts.
bool turnableFrame(Bytes jpeg)
{
    size_t pos = 2;
    int components = 0;
    while (pos + 4 <= jpeg.size()) {
        if (jpeg[pos] != 0xFF)
            return false;
        const uint8_t marker = jpeg[pos + 1];
        if (marker == 0xFF) {
            ++pos;
            continue;
        }
        if (marker == 0xDA)
            break;
        if (marker == 0xD9)
            return false;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            pos += 2;
            continue;
        }
        const size_t length = size_t(jpeg[pos + 2]) << 8 | jpeg[pos + 3];
        if (length < 2 || pos + 2 + length > jpeg.size())
            return false;
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            // Baseline, extended or progressive Huffman frames only.
            if (marker != 0xC0 && marker != 0xC1 && marker != 0xC2)
                return false;
            if (length < 8)
                return false;
            components = jpeg[pos + 9];
        }
        pos += 2 + length;
    }
    if (components != 1 && components != 3)
        return false;
    // Every scan starts with a marker no coded data can hold.
    int scans = 0;
    const uint8_t* const end = jpeg.data() + jpeg.size();
    for (const uint8_t* p = jpeg.data() + pos; p + 1 < end; ++p) {
        p = static_cast<const uint8_t*>(std::memchr(p, 0xFF, size_t(end - p - 1)));
        if (!p)
            break;
        if (p[1] == 0xDA && ++scans > kJpegMaxScans)
            return false;
    }
    return scans > 0;
}

// The file turned upright without loss, its orientation set to 1; false
// when the size does not allow a perfect turn or anything else is amiss
// (the caller then turns the decoded picture).
bool turnLosslessly(Bytes data, int orientation, std::vector<uint8_t>& turned)
{
    if (data.size() > 0xFFFFFFFFu || !turnableFrame(data))
        return false;
    std::unique_ptr<void, TjDestroy> handle(tjInitTransform());
    if (!handle)
        return false;
    auto* source = const_cast<unsigned char*>(data.data());
    const auto sourceSize = static_cast<unsigned long>(data.size());
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(handle.get(), source, sourceSize, &width, &height, &subsampling, &colourspace) != 0)
        return false;
    if (checkImageSize(width, height, 24) != ImageError::None)
        return false;
    // As the decoder demands: at least one bit per block of the file.
    const uint64_t blocks = uint64_t((width + 7) / 8) * uint64_t((height + 7) / 8);
    if (blocks > uint64_t(data.size()) * 8)
        return false;
    // Coefficients of the source and the turned copy, 128 bytes a block for
    // the full-size component and at most as much for the other two.
    const uint64_t components = colourspace == TJCS_GRAY ? 1 : 3;
    if (blocks * 128 * components * 2 > kMaxTurnMemory)
        return false;

    tjtransform transform{};
    transform.op = transformFor(orientation);
    transform.options = TJXOPT_PERFECT;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const int status = tjTransform(handle.get(), source, sourceSize, 1, &buffer, &size, &transform,
                                   TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS);
    std::unique_ptr<unsigned char, TjFree> owned(buffer);
    if (status != 0 || !buffer || size == 0)
        return false;
    try {
        turned.assign(buffer, buffer + size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The turn copies the EXIF segment as it was; it must now say upright.
    return resetJpegOrientation(turned) && jpegOrientation(turned) == OrientationNormal;
}

// The upright picture encoded again, with the file's EXIF (orientation
// set to 1) when it has any.
void encodeUpright(Bytes data, const TDibRecord& picture, std::vector<uint8_t>& out)
{
    std::vector<uint8_t> exif;
    const ExifSegment segment = findExifSegment(data);
    try {
        exif.assign(data.begin() + ptrdiff_t(segment.Offset), data.begin() + ptrdiff_t(segment.Offset + segment.Size));
    } catch (const std::bad_alloc&) {
        exif.clear();
    }
    if (const auto offset = orientationValueOffset(exif)) {
        const bool bigEndian = exif[6] == 'M';
        exif[*offset] = bigEndian ? 0 : 1;
        exif[*offset + 1] = bigEndian ? 1 : 0;
    } else {
        exif.clear();
    }
    if (encodeJpegWithExif(picture, kReencodeQuality, exif, out) != ImageError::None)
        out.clear();
}

template <int BytesPerPixel>
void turnRows(const TDibRecord& stored, int orientation, const TDibRecord& upright)
{
    const int32_t w = DibWidth(stored), h = DibHeight(stored);
    const int32_t outW = DibWidth(upright), outH = DibHeight(upright);
    for (int32_t y = 0; y < outH; ++y) {
        uint8_t* dst = DibRow(upright, y);
        for (int32_t x = 0; x < outW; ++x, dst += BytesPerPixel) {
            // The stored pixel that shows at (x, y) once upright.
            int32_t sx = x, sy = y;
            switch (orientation) {
            case OrientationMirrorHorizontal: sx = w - 1 - x; break;
            case OrientationRotate180: sx = w - 1 - x; sy = h - 1 - y; break;
            case OrientationMirrorVertical: sy = h - 1 - y; break;
            case OrientationTranspose: sx = y; sy = x; break;
            case OrientationRotate90: sx = y; sy = h - 1 - x; break;
            case OrientationTransverse: sx = w - 1 - y; sy = h - 1 - x; break;
            case OrientationRotate270: sx = w - 1 - y; sy = x; break;
            default: break;
            }
            std::memcpy(dst, DibRow(stored, sy) + ptrdiff_t(sx) * BytesPerPixel, BytesPerPixel);
        }
    }
}

// Whether a picture stored with this orientation shows with width and
// height swapped.
bool swapsSides(int orientation)
{
    return orientation >= OrientationTranspose && orientation <= OrientationRotate270;
}

} // namespace

ImageError turnUpright(const TDibRecord& stored, int orientation, DibGuard& out)
{
    out.reset();
    const int32_t bitCount = DibBitCount(stored);
    if (bitCount != 8 && bitCount != 24)
        return ImageError::Unsupported;
    const bool swaps = swapsSides(orientation);
    const int32_t width = swaps ? DibHeight(stored) : DibWidth(stored);
    const int32_t height = swaps ? DibWidth(stored) : DibHeight(stored);
    const bool palette = bitCount == 8;
    if (const ImageError e = makeImage(out, width, height, bitCount, palette ? DibColors(stored) : nullptr,
                                       palette ? DibColorCount(stored) : 0);
        e != ImageError::None)
        return e;
    if (bitCount == 8)
        turnRows<1>(stored, orientation, out.get());
    else
        turnRows<3>(stored, orientation, out.get());
    return ImageError::None;
}

ImageError readJpegHeader(Bytes data, ImageHeader& out)
{
    ImageHeader stored;
    if (const ImageError e = readJpegHeaderAsStored(data, stored); e != ImageError::None)
        return e;
    out = stored;
    if (swapsSides(jpegOrientation(data)))
        std::swap(out.Width, out.Height);
    return ImageError::None;
}

int jpegReductionFor(int32_t width, int32_t height, int32_t wantW, int32_t wantH)
{
    for (const int denominator : {8, 4, 2}) {
        if ((int64_t(width) + denominator - 1) / denominator >= wantW &&
            (int64_t(height) + denominator - 1) / denominator >= wantH)
            return denominator;
    }
    return 1;
}

ImageError decodeJpegReduced(Bytes data, int denominator, DibGuard& out, const Progress& progress)
{
    if (denominator == 1)
        return decodeJpegUpright(data, out, nullptr, progress);
    // A reduced picture is small: it is decoded as stored and turned in
    // memory, which costs far less than turning the coded file first.
    const int orientation = jpegOrientation(data);
    if (orientation == OrientationNormal)
        return decodeJpegAsStored(data, out, progress, denominator);
    DibGuard stored;
    if (const ImageError e = decodeJpegAsStored(data, stored, progress, denominator); e != ImageError::None) {
        out.reset();
        return e;
    }
    return turnUpright(stored.get(), orientation, out);
}

ImageError decodeJpegUpright(Bytes data, DibGuard& out, UprightJpeg* upright, const Progress& progress)
{
    if (upright)
        *upright = UprightJpeg{};
    const int orientation = jpegOrientation(data);
    if (orientation == OrientationNormal)
        return decodeJpegAsStored(data, out, progress);
    if (upright)
        upright->Orientation = orientation;

    std::vector<uint8_t> turned;
    if (turnLosslessly(data, orientation, turned) && decodeJpegAsStored(turned, out, progress) == ImageError::None) {
        if (upright) {
            upright->Lossless = true;
            upright->Bytes = std::move(turned);
        }
        return ImageError::None;
    }
    turned = {};

    DibGuard stored;
    if (const ImageError e = decodeJpegAsStored(data, stored, progress); e != ImageError::None) {
        out.reset();
        return e;
    }
    if (const ImageError e = turnUpright(stored.get(), orientation, out); e != ImageError::None)
        return e;
    if (upright)
        encodeUpright(data, out.get(), upright->Bytes);
    return ImageError::None;
}

} // namespace raster
