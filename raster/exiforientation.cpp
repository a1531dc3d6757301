/*
 * Finds the EXIF block of a JPEG file, reads its orientation, and can reset that orientation to 1
 * in place. findExifSegment walks the marker segments up to the first scan. orientationValueOffset
 * walks the first TIFF directory by hand to the Orientation entry's value bytes, which reading and
 * rewriting both use. Reading also asks libexif for the same tag and keeps the value only when the
 * two agree.
 */
#include "raster/exiforientation.h"

#include <libexif/exif-data.h>

#include <cstring>
#include <memory>

namespace raster {

namespace {

// The six bytes that open an EXIF APP1 payload, ahead of its TIFF structure.
constexpr uint8_t kExifHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kTypeShort = 3;

struct ExifDataUnref {
    void operator()(ExifData* d) const { exif_data_unref(d); }
};

uint16_t read16(const uint8_t* p, bool bigEndian)
{
    return bigEndian ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
}

uint32_t read32(const uint8_t* p, bool bigEndian)
{
    return bigEndian ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                     : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

// The TIFF structure after the "Exif\0\0" header: its byte order.
bool tiffByteOrder(Bytes payload, bool& bigEndian)
{
    // Needs the six-byte header plus the eight-byte TIFF header: two order bytes, the magic number
    // 42, and the four-byte offset of the first directory.
    if (payload.size() < sizeof kExifHeader + 8 || std::memcmp(payload.data(), kExifHeader, sizeof kExifHeader) != 0)
        return false;
    const uint8_t* tiff = payload.data() + sizeof kExifHeader;
    if (tiff[0] == 'M' && tiff[1] == 'M')
        bigEndian = true;
    else if (tiff[0] == 'I' && tiff[1] == 'I')
        bigEndian = false;
    else
        return false;
    return read16(tiff + 2, bigEndian) == 42;
}

// The value libexif reads for the tag in the first image directory; 0 when
// it finds none of the right type.
int libexifOrientation(Bytes payload)
{
    std::unique_ptr<ExifData, ExifDataUnref> data(exif_data_new());
    if (!data)
        return 0;
    // Read what is there; do not add or repair entries.
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_load_data(data.get(), payload.data(), unsigned(payload.size()));
    ExifEntry* entry = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    if (!entry || entry->format != EXIF_FORMAT_SHORT || entry->components < 1 || !entry->data || entry->size < 2)
        return 0;
    return exif_get_short(entry->data, exif_data_get_byte_order(data.get()));
}

} // namespace

ExifSegment findExifSegment(Bytes jpeg)
{
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8)
        return {};
    size_t pos = 2;
    while (pos + 4 <= jpeg.size()) {
        if (jpeg[pos] != 0xFF)
            return {}; // not a marker: the header is damaged
        const uint8_t marker = jpeg[pos + 1];
        if (marker == 0xFF) { // fill byte
            ++pos;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) // first scan, or the end
            return {};
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) { // no length
            pos += 2;
            continue;
        }
        // The length counts its own two bytes but not the marker. For example, FF E1 00 10 gives a
        // 14-byte payload at pos + 4, and the next marker at pos + 18.
        const size_t length = size_t(jpeg[pos + 2]) << 8 | jpeg[pos + 3];
        if (length < 2 || pos + 2 + length > jpeg.size())
            return {}; // a segment cut short
        const size_t payload = pos + 4, size = length - 2;
        if (marker == 0xE1 && size >= sizeof kExifHeader
            && std::memcmp(jpeg.data() + payload, kExifHeader, sizeof kExifHeader) == 0)
            return {payload, size};
        pos += 2 + length;
    }
    return {};
}

std::optional<size_t> orientationValueOffset(Bytes payload)
{
    bool bigEndian = false;
    if (!tiffByteOrder(payload, bigEndian))
        return {};
    const uint8_t* tiff = payload.data() + sizeof kExifHeader;
    const size_t tiffSize = payload.size() - sizeof kExifHeader;
    const uint32_t ifd = read32(tiff + 4, bigEndian);
    // The directory offset counts from the start of the TIFF header, and 8 is the earliest a
    // directory can begin. The offset must also leave room for the two-byte entry count.
    if (ifd < 8 || uint64_t(ifd) + 2 > tiffSize)
        return {};
    const uint16_t count = read16(tiff + ifd, bigEndian);
    // Each entry is 12 bytes: tag, type, count and a four-byte value field. All entries must lie
    // inside the payload before any is read, and the 64-bit sum cannot wrap.
    if (uint64_t(ifd) + 2 + uint64_t(count) * 12 > tiffSize)
        return {};
    // Example: with the directory at 8 and Orientation as its first entry, the offset is 6 + 8 + 2
    // + 0 + 8 = 24. It is counted from the payload's start, so it indexes the payload directly.
    for (uint16_t i = 0; i < count; ++i) {
        const uint8_t* entry = tiff + ifd + 2 + size_t(i) * 12;
        if (read16(entry, bigEndian) != kOrientationTag)
            continue;
        // Only the first Orientation entry is looked at. A wrong type, or a count other than 1,
        // gives nothing rather than a search for another entry.
        if (read16(entry + 2, bigEndian) != kTypeShort || read32(entry + 4, bigEndian) != 1)
            return {};
        // A single short sits in the first two bytes of the value field.
        return sizeof kExifHeader + ifd + 2 + size_t(i) * 12 + 8;
    }
    return {};
}

int exifPayloadOrientation(Bytes payload)
{
    const std::optional<size_t> offset = orientationValueOffset(payload);
    if (!offset)
        return OrientationNormal;
    bool bigEndian = false;
    tiffByteOrder(payload, bigEndian);
    const int value = read16(payload.data() + *offset, bigEndian);
    // libexif must read the same tag: two readings that disagree mean a
    // structure too odd to trust (two directories, duplicated entries).
    if (value < 1 || value > 8 || libexifOrientation(payload) != value)
        return OrientationNormal;
    return value;
}

int jpegOrientation(Bytes jpeg)
{
    const ExifSegment segment = findExifSegment(jpeg);
    return segment.Size ? exifPayloadOrientation(jpeg.subspan(segment.Offset, segment.Size)) : OrientationNormal;
}

bool resetJpegOrientation(std::span<uint8_t> jpeg)
{
    const ExifSegment segment = findExifSegment(jpeg);
    if (!segment.Size)
        return false;
    const std::span<uint8_t> payload = jpeg.subspan(segment.Offset, segment.Size);
    const std::optional<size_t> offset = orientationValueOffset(payload);
    bool bigEndian = false;
    if (!offset || !tiffByteOrder(payload, bigEndian))
        return false;
    // Writes 1 in the file's byte order: 00 01 in big-endian files, 01 00 in little-endian ones.
    // The segment's length and all its other bytes stay as they were.
    payload[*offset] = bigEndian ? 0 : 1;
    payload[*offset + 1] = bigEndian ? 1 : 0;
    return true;
}

} // namespace raster
