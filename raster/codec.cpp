/*
 * Maps format numbers to codecs and dispatches decoding and encoding through them, by number or by
 * sniffing the content. It also checks a picture's claimed size against the fixed limits and makes
 * new pictures for decoders, refusing big ones the machine's available memory cannot hold.
 * decodeImage and makeImage together keep one rule: a result of None means the output holds a
 * picture, and any error leaves it empty. Two helpers, hasGreyRamp and convertTo24, prepare
 * palette pictures for encoders.
 */
#include "raster/codec.h"

#include "platform/palette.h"
#include "raster/codecs/codecs.h"
#include "raster/rasterio.h"

#include <QFile>

#include <cstring>

namespace raster {

namespace {
// One table row; several format numbers may share a codec, as BMP, DIB and RLE all use the bitmap
// codec.
struct Registration {
    int format;
    const Codec* codec;
};

// Format numbers and their codecs. Sniffing walks the table in this order,
// so formats with weak signatures come last.
const Registration kRegistry[] = {
    {FormatBMP, &kBmpCodec}, {FormatDIB, &kBmpCodec}, {FormatRLE, &kBmpCodec},
    {FormatJPG, &kJpegCodec}, {FormatJIF, &kJpegCodec},
    {FormatGIF, &kGifCodec},
    {FormatPNG, &kPngCodec},
    {FormatTIF, &kTiffCodec},
    {FormatWEBP, &kWebpCodec},
    {FormatHEIC, &kHeifCodec},
    {FormatIFF, &kIffCodec}, {FormatLBM, &kIffCodec},
    {FormatPCX, &kPcxCodec},
    {FormatTGA, &kTgaCodec},
};
} // namespace

QString imageErrorText(ImageError error)
{
    // For TooLarge the limits are filled into the text, so it names 200 megapixels and 65535
    // pixels.
    switch (error) {
    case ImageError::None: return {};
    case ImageError::FileMissing: return QStringLiteral("Fehler: Die Datei wurde nicht gefunden!");
    case ImageError::CannotRead: return QStringLiteral("Fehler: Die Datei kann nicht gelesen werden!");
    case ImageError::UnknownFormat:
        return QStringLiteral("Fehler: Unbekanntes Dateiformat! Die Datei ist kein lesbares Bild.");
    case ImageError::Damaged: return QStringLiteral("Fehler: Die Bilddatei ist beschädigt oder unvollständig!");
    case ImageError::Unsupported:
        return QStringLiteral("Fehler: Diese Variante des Bildformats wird nicht unterstützt!");
    case ImageError::TooLarge:
        return QStringLiteral("Fehler: Das Bild ist zu groß! Bilder mit bis zu %1 Megapixeln (Breite und Höhe "
                              "bis %2 Pixel) können gelesen werden.")
            .arg(kMaxMegapixels)
            .arg(kMaxDimension);
    case ImageError::OutOfMemory: return QStringLiteral("Fehler: Nicht genug Speicher für dieses Bild!");
    case ImageError::CannotWrite: return QStringLiteral("Fehler: Die Datei kann nicht geschrieben werden!");
    }
    // Reached only for a value outside the enumeration.
    return {};
}

const Codec* codecForFormat(int format)
{
    // The first row with that number wins.
    for (const auto& r : kRegistry) {
        if (r.format == format)
            return r.codec;
    }
    return nullptr;
}

const Codec* codecForContent(Bytes data)
{
    // The first codec whose sniff accepts the bytes wins, so the table's order decides between
    // formats that both match.
    for (const auto& r : kRegistry) {
        if (r.codec->sniff(data))
            return r.codec;
    }
    return nullptr;
}

ImageError decodeImage(Bytes data, int format, DibGuard& out, const Progress& progress)
{
    // Emptied first, so an early return leaves no old picture behind.
    out.reset();
    const Codec* codec = format == FormatAuto ? codecForContent(data) : codecForFormat(format);
    // A registered codec without a decoder counts as an unknown format.
    if (!codec || !codec->decode)
        return ImageError::UnknownFormat;
    const ImageError error = codec->decode(data, out, progress);
    // A failed decode drops any partial picture; a decode that reports success but makes nothing
    // counts as Damaged.
    if (error != ImageError::None)
        out.reset();
    else if (!out)
        return ImageError::Damaged;
    return error;
}

ImageError encodeImage(const TDibRecord& dib, int format, std::vector<uint8_t>& out,
                       const EncodeOptions& options, const Progress& progress)
{
    const Codec* codec = codecForFormat(format);
    if (!codec || !codec->encode)
        return ImageError::UnknownFormat;
    if (!dib.Bits)
        return ImageError::CannotWrite;
    // The copy carries the format number asked for, so a codec serving several formats (the bitmap
    // codec writes RLE only for FormatRLE) can tell them apart.
    EncodeOptions o = options;
    o.format = format;
    return codec->encode(dib, out, o, progress);
}

ImageError checkImageSize(int64_t width, int64_t height, int32_t bitCount)
{
    // A non-positive side is Damaged, not TooLarge, and is tested before the limits.
    if (width <= 0 || height <= 0)
        return ImageError::Damaged;
    if (width > kMaxDimension || height > kMaxDimension)
        return ImageError::TooLarge;
    // Each side can pass and the product still fail: 20000 x 12000 is 240 million pixels, above
    // the 200 million allowed.
    if (uint64_t(width) * uint64_t(height) > kMaxPixels)
        return ImageError::TooLarge;
    // Deep pictures are also bounded by bytes: the padded rows times the height may not pass 1
    // GiB.
    if (dibStride(uint64_t(width), uint32_t(bitCount)) * uint64_t(height) > kMaxPixelBytes)
        return ImageError::TooLarge;
    return ImageError::None;
}

namespace {
// Pictures below this size are made without asking how much memory is left.
constexpr uint64_t kAskMemoryFrom = uint64_t(64) << 20;

// What the machine can still give without swapping, in bytes; the largest
// value when it cannot be told.
uint64_t availableMemory()
{
    // Where this file cannot be opened, no memory limit applies.
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (!meminfo.open(QIODevice::ReadOnly))
        return UINT64_MAX;
    while (!meminfo.atEnd()) {
        const QByteArray line = meminfo.readLine();
        if (line.startsWith("MemAvailable:")) {
            bool ok = false;
            // A line such as "MemAvailable:   123456 kB" gives the first number after the
            // 13-character label, 123456, which is 126418944 bytes.
            const uint64_t kb = line.mid(13).trimmed().split(' ').value(0).toULongLong(&ok);
            return ok ? kb * 1024 : UINT64_MAX;
        }
    }
    return UINT64_MAX;
}
} // namespace

ImageError makeImage(DibGuard& out, int32_t width, int32_t height, int32_t bitCount,
                     const RGBQUAD* colours, int32_t entryCount)
{
    if (const ImageError e = checkImageSize(width, height, bitCount); e != ImageError::None)
        return e;
    // A big picture the machine cannot hold is refused before the system
    // starts swapping (or ends the program) for it.
    const uint64_t bytes = dibStride(uint64_t(width), uint32_t(bitCount)) * uint64_t(height);
    // Only pictures of 64 MiB or more read the memory figure; smaller ones skip it.
    if (bytes >= kAskMemoryFrom && bytes > availableMemory())
        return ImageError::OutOfMemory;
    // newdib reads the colours from a BITMAPINFO; build one around them.
    std::vector<uint8_t> info;
    const BITMAPINFO* source = nullptr;
    // The header part stays zeroed; only the colour entries after it are filled.
    if (colours && entryCount > 0) {
        info.resize(sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD) * size_t(entryCount));
        std::memcpy(info.data() + sizeof(BITMAPINFOHEADER), colours, sizeof(RGBQUAD) * size_t(entryCount));
        source = reinterpret_cast<const BITMAPINFO*>(info.data());
    }
    // Success is judged afterwards by whether out holds a picture.
    newdib(out.out(), width, height, bitCount, source, entryCount);
    return out ? ImageError::None : ImageError::OutOfMemory;
}

bool hasGreyRamp(const TDibRecord& dib)
{
    // Pictures without a colour table or deeper than 8 bits never count.
    if (!dib.Info || DibBitCount(dib) > 8)
        return false;
    const int n = DibColorCount(dib);
    for (int i = 0; i < n; ++i) {
        const RGBQUAD q = dib.Info->bmiColors[i];
        // With 256 entries index i must be grey i; with 16, index 1 must be grey 17.
        const auto grey = uint8_t(i * 255 / (n - 1));
        if (q.rgbRed != grey || q.rgbGreen != grey || q.rgbBlue != grey)
            return false;
    }
    return true;
}

ImageError convertTo24(const TDibRecord& dib, DibGuard& out)
{
    const int32_t w = DibWidth(dib), h = DibHeight(dib), bc = DibBitCount(dib);
    // The new picture has the source's width and height.
    if (const ImageError e = makeImage(out, w, h, 24); e != ImageError::None)
        return e;
    if (bc == 24) {
        // Same width and depth give the same row layout, so the whole pixel block is copied at
        // once.
        std::memcpy(out->Bits, dib.Bits, DibSizeImage(dib));
        return ImageError::None;
    }
    const RGBQUAD* table = dib.Info->bmiColors;
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* dst = DibRow(out.get(), y);
        for (int32_t x = 0; x < w; ++x) {
            // Each pixel's index is looked up in the colour table and written blue, green, red.
            const RGBQUAD q = table[getpixel(dib, x, y)];
            dst[3 * x] = q.rgbBlue;
            dst[3 * x + 1] = q.rgbGreen;
            dst[3 * x + 2] = q.rgbRed;
        }
    }
    return ImageError::None;
}

} // namespace raster
