// HEIF files through libheif (reading only): HEIC from phones and cameras,
// and AVIF, which the same library reads with its AV1 decoder.
//
// The primary image is read with the geometric transformations the file
// asks for (rotation, mirroring, crop) applied, as other photo programs
// show it. It becomes a 24-bit picture; 10- and 12-bit files are brought
// to 8 bits by libheif. An alpha channel is composited onto white, the same
// as PNG and WebP files with alpha. An ICC profile ('prof' or 'rICC')
// brings the colours to sRGB.
// Decoding is libheif's default, not its strict mode: files with small
// faults in their metadata (an unknown colour description, say) are shown
// as other HEIF readers show them, and the strict mode's error paths leak
// in the libheif this program is built with. Sizes are checked against the
// library's limits before anything is decoded, and libheif keeps to its own
// limits on every item it reads.

#include "raster/codecs/codecs.h"
#include "raster/colourprofile.h"
#include "raster/rasterio.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <libheif/heif.h>

namespace raster {

namespace {

// Brands of files that hold still images libheif reads.
constexpr const char* kImageBrands[] = {"heic", "heix", "heim", "heis", "mif1", "avif"};
// The largest ftyp box looked at when sniffing.
constexpr size_t kMaxFtypBytes = 4096;

struct DeleteContext {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct DeleteHandle {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct DeleteImage {
    void operator()(heif_image* i) const { heif_image_release(i); }
};
struct DeleteOptions {
    void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};

// libheif registers its decoders once per process; the registration is
// never undone, so pictures may be read from any thread at any time.
bool libraryReady()
{
    static const bool ready = heif_init(nullptr).code == heif_error_Ok;
    return ready;
}

uint32_t bigEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

bool isImageBrand(const uint8_t* brand)
{
    return std::any_of(std::begin(kImageBrands), std::end(kImageBrands),
                       [brand](const char* b) { return std::memcmp(brand, b, 4) == 0; });
}

// A file that starts with an ftyp box naming a still-image brand, as its
// major brand or among its compatible ones.
bool sniffHeif(Bytes data)
{
    if (data.size() < 16 || std::memcmp(data.data() + 4, "ftyp", 4) != 0)
        return false;
    const size_t boxSize = bigEndian32(data.data());
    if (boxSize < 16 || boxSize > kMaxFtypBytes)
        return false;
    if (isImageBrand(data.data() + 8))
        return true;
    const size_t end = std::min(boxSize, data.size());
    for (size_t at = 16; at + 4 <= end; at += 4) {
        if (isImageBrand(data.data() + at))
            return true;
    }
    return false;
}


ImageError errorOf(const heif_error& error)
{
    if (error.code == heif_error_Ok)
        return ImageError::None;
    if (error.subcode == heif_suberror_Security_limit_exceeded)
        return ImageError::TooLarge;
    switch (error.code) {
    case heif_error_Memory_allocation_error: return ImageError::OutOfMemory;
    case heif_error_Unsupported_filetype:
    case heif_error_Unsupported_feature: return ImageError::Unsupported;
    default: return ImageError::Damaged;
    }
}

// libheif's progress calls, passed on as percentages.
struct ProgressState {
    ProgressReporter* reporter = nullptr;
    int maximum = 0;
};

void startProgress(heif_progress_step, int maximum, void* user)
{
    static_cast<ProgressState*>(user)->maximum = maximum;
}

void onProgress(heif_progress_step, int done, void* user)
{
    auto* state = static_cast<ProgressState*>(user);
    if (state->maximum > 0)
        state->reporter->report(std::clamp(done * 99 / state->maximum, 0, 99));
}

void endProgress(heif_progress_step, void*) {}

// Colours already multiplied by alpha: white shows through by 255 - a.
uint8_t premultipliedOverWhite(unsigned c, unsigned a)
{
    return uint8_t(std::min(255u, c + 255 - a));
}

// ---------------------------------------------------------------------------
// The canvas of a derived primary image. libheif allocates a grid's or an
// overlay's picture at the size its descriptor gives, not at the size the
// item's 'ispe' property claims (which the limits were checked against),
// so a file of a few kilobytes could ask for a canvas of hundreds of
// megapixels. The few boxes needed to find that descriptor are read here,
// bounds checked at every step.

class BoxReader {
public:
    BoxReader(Bytes data, size_t begin, size_t end) : m_data(data), m_at(begin), m_end(std::min(end, data.size())) {}
    bool has(size_t n) const { return m_at <= m_end && m_end - m_at >= n; }
    uint64_t read(size_t n)
    {
        if (!has(n)) {
            m_ok = false;
            m_at = m_end;
            return 0;
        }
        uint64_t v = 0;
        for (size_t i = 0; i < n; ++i)
            v = v << 8 | m_data[m_at + i];
        m_at += n;
        return v;
    }
    void skip(size_t n)
    {
        if (has(n)) {
            m_at += n;
        } else {
            m_ok = false;
            m_at = m_end;
        }
    }
    size_t at() const { return m_at; }
    bool ok() const { return m_ok; }

private:
    Bytes m_data;
    size_t m_at;
    size_t m_end;
    bool m_ok = true;
};

struct Box {
    size_t body = 0; // first byte after the header
    size_t end = 0;
    char type[4] = {};
};

// The boxes between begin and end, in order; stops at the first bad one.
std::vector<Box> boxesIn(Bytes data, size_t begin, size_t end)
{
    std::vector<Box> boxes;
    BoxReader r(data, begin, end);
    while (r.has(8) && boxes.size() < 10000) {
        const size_t start = r.at();
        uint64_t size = r.read(4);
        Box box;
        for (char& c : box.type)
            c = char(r.read(1));
        if (size == 1)
            size = r.read(8);
        else if (size == 0)
            size = std::min(end, data.size()) - start;
        box.body = r.at();
        if (!r.ok() || size < box.body - start || size > std::min(end, data.size()) - start)
            break;
        box.end = start + size;
        boxes.push_back(box);
        r.skip(box.end - box.body);
    }
    return boxes;
}

const Box* find(const std::vector<Box>& boxes, const char* type)
{
    for (const Box& b : boxes) {
        if (std::memcmp(b.type, type, 4) == 0)
            return &b;
    }
    return nullptr;
}

// None when the primary image is no grid or overlay, or when its canvas is
// the size its 'ispe' property gives (as the format demands); Damaged else.
ImageError checkDerivedCanvas(Bytes data, int64_t ispeWidth, int64_t ispeHeight)
{
    const auto top = boxesIn(data, 0, data.size());
    const Box* meta = find(top, "meta");
    if (!meta)
        return ImageError::None; // libheif reports that
    const auto inMeta = boxesIn(data, meta->body + 4, meta->end);
    const Box* pitm = find(inMeta, "pitm");
    const Box* iinf = find(inMeta, "iinf");
    const Box* iloc = find(inMeta, "iloc");
    if (!pitm || !iinf)
        return ImageError::None;

    BoxReader p(data, pitm->body, pitm->end);
    const uint64_t pitmVersion = p.read(1);
    p.skip(3);
    const uint64_t primary = p.read(pitmVersion == 0 ? 2 : 4);
    if (!p.ok())
        return ImageError::Damaged;

    // The primary item's type.
    BoxReader i(data, iinf->body, iinf->end);
    const uint64_t iinfVersion = i.read(1);
    i.skip(3);
    i.skip(iinfVersion == 0 ? 2 : 4);
    char type[4] = {};
    for (const Box& infe : boxesIn(data, i.at(), iinf->end)) {
        if (std::memcmp(infe.type, "infe", 4) != 0)
            continue;
        BoxReader e(data, infe.body, infe.end);
        const uint64_t version = e.read(1);
        e.skip(3);
        if (version < 2)
            continue;
        const uint64_t id = e.read(version == 2 ? 2 : 4);
        e.skip(2);
        if (e.ok() && id == primary) {
            for (char& c : type)
                c = char(e.read(1));
            break;
        }
    }
    const bool grid = std::memcmp(type, "grid", 4) == 0;
    const bool overlay = std::memcmp(type, "iovl", 4) == 0;
    if (!grid && !overlay)
        return ImageError::None;
    if (!iloc)
        return ImageError::Damaged;

    // Where its descriptor lies: in the idat box or at a file offset.
    BoxReader l(data, iloc->body, iloc->end);
    const uint64_t version = l.read(1);
    l.skip(3);
    const uint64_t sizes = l.read(2);
    const size_t offsetSize = size_t(sizes >> 12 & 15), lengthSize = size_t(sizes >> 8 & 15);
    const size_t baseSize = size_t(sizes >> 4 & 15);
    const size_t indexSize = version == 1 || version == 2 ? size_t(sizes & 15) : 0;
    const uint64_t items = l.read(version < 2 ? 2 : 4);
    size_t descriptor = SIZE_MAX, descriptorEnd = 0;
    for (uint64_t n = 0; n < items && l.ok(); ++n) {
        const uint64_t id = l.read(version < 2 ? 2 : 4);
        const uint64_t method = version == 1 || version == 2 ? l.read(2) & 15 : 0;
        l.skip(2);
        const uint64_t base = l.read(baseSize);
        const uint64_t extents = l.read(2);
        for (uint64_t x = 0; x < extents && l.ok(); ++x) {
            l.skip(indexSize);
            const uint64_t offset = l.read(offsetSize);
            const uint64_t length = l.read(lengthSize);
            if (id != primary || x != 0)
                continue;
            uint64_t start = base + offset;
            uint64_t limit = data.size();
            if (method == 1) {
                const Box* idat = find(inMeta, "idat");
                if (!idat)
                    return ImageError::Damaged;
                start += idat->body;
                limit = idat->end;
            } else if (method != 0) {
                return ImageError::Unsupported;
            }
            if (start > limit)
                return ImageError::Damaged;
            descriptor = size_t(start);
            descriptorEnd = length == 0 ? size_t(limit) : size_t(std::min<uint64_t>(limit, start + length));
        }
    }
    if (!l.ok() || descriptor == SIZE_MAX)
        return ImageError::Damaged;

    BoxReader d(data, descriptor, descriptorEnd);
    d.skip(1);
    const uint64_t flags = d.read(1);
    d.skip(grid ? 2 : 8); // rows and columns; or the fill colour
    const size_t field = flags & 1 ? 4 : 2;
    const uint64_t width = d.read(field), height = d.read(field);
    if (!d.ok() || int64_t(width) != ispeWidth || int64_t(height) != ispeHeight)
        return ImageError::Damaged;
    return ImageError::None;
}

ImageError runDecode(Bytes data, DibGuard& out, ProgressReporter& reporter)
{
    if (!libraryReady())
        return ImageError::Unsupported;
    const std::unique_ptr<heif_context, DeleteContext> context(heif_context_alloc());
    if (!context)
        return ImageError::OutOfMemory;
    // Tiles are decoded on the calling thread: the caller chooses the threads.
    heif_context_set_max_decoding_threads(context.get(), 0);
    if (const ImageError e =
            errorOf(heif_context_read_from_memory_without_copy(context.get(), data.data(), data.size(), nullptr));
        e != ImageError::None)
        return e;

    heif_image_handle* rawHandle = nullptr;
    if (const ImageError e = errorOf(heif_context_get_primary_image_handle(context.get(), &rawHandle));
        e != ImageError::None)
        return e;
    const std::unique_ptr<heif_image_handle, DeleteHandle> handle(rawHandle);

    // The coded size is what the decoder allocates, the shown size what the
    // picture will be; both must fit.
    const int codedWidth = heif_image_handle_get_ispe_width(handle.get());
    const int codedHeight = heif_image_handle_get_ispe_height(handle.get());
    const int shownWidth = heif_image_handle_get_width(handle.get());
    const int shownHeight = heif_image_handle_get_height(handle.get());
    if (const ImageError e = checkImageSize(codedWidth, codedHeight, 32); e != ImageError::None)
        return e;
    if (const ImageError e = checkImageSize(shownWidth, shownHeight, 24); e != ImageError::None)
        return e;
    if (const ImageError e = checkDerivedCanvas(data, codedWidth, codedHeight); e != ImageError::None)
        return e;

    const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
    ProgressState state{&reporter, 0};
    const std::unique_ptr<heif_decoding_options, DeleteOptions> options(heif_decoding_options_alloc());
    if (!options)
        return ImageError::OutOfMemory;
    options->ignore_transformations = 0;
    options->convert_hdr_to_8bit = 1;
    options->start_progress = startProgress;
    options->on_progress = onProgress;
    options->end_progress = endProgress;
    options->progress_user_data = &state;
    // AV1 pictures go to libaom: libheif's dav1d glue loses memory on every
    // broken AV1 stream it is given. Other codecs have no decoder of that
    // name, and libheif takes its usual one for them.
    options->decoder_id = "aom";

    heif_image* rawImage = nullptr;
    const heif_chroma chroma = alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB;
    if (const ImageError e =
            errorOf(heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, chroma, options.get()));
        e != ImageError::None) {
        heif_image_release(rawImage);
        return e;
    }
    const std::unique_ptr<heif_image, DeleteImage> image(rawImage);
    if (!image)
        return ImageError::Damaged;

    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    int stride = 0;
    const uint8_t* pixels = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (!pixels || heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved) != 8)
        return ImageError::Unsupported;
    const int channels = alpha ? 4 : 3;
    if (stride < width * channels)
        return ImageError::Damaged;
    if (const ImageError e = makeImage(out, width, height, 24); e != ImageError::None)
        return e;

    const bool premultiplied = alpha && heif_image_is_premultiplied_alpha(image.get()) != 0;
    for (int y = 0; y < height; ++y) {
        const uint8_t* src = pixels + size_t(y) * size_t(stride);
        uint8_t* dst = DibRow(out.get(), y);
        for (int x = 0; x < width; ++x, src += channels, dst += 3) {
            if (!alpha) {
                dst[0] = src[2];
                dst[1] = src[1];
                dst[2] = src[0];
            } else if (premultiplied) {
                dst[0] = premultipliedOverWhite(src[2], src[3]);
                dst[1] = premultipliedOverWhite(src[1], src[3]);
                dst[2] = premultipliedOverWhite(src[0], src[3]);
            } else {
                dst[0] = overWhite(src[2], src[3]);
                dst[1] = overWhite(src[1], src[3]);
                dst[2] = overWhite(src[0], src[3]);
            }
        }
    }

    const heif_color_profile_type profile = heif_image_handle_get_color_profile_type(handle.get());
    if (profile == heif_color_profile_type_prof || profile == heif_color_profile_type_rICC) {
        const size_t size = heif_image_handle_get_raw_color_profile_size(handle.get());
        if (size > 0 && size <= data.size()) {
            std::vector<uint8_t> icc(size);
            if (heif_image_handle_get_raw_color_profile(handle.get(), icc.data()).code == heif_error_Ok)
                ConvertToSrgb(out.get(), Bytes(icc.data(), icc.size()));
        }
    }
    return ImageError::None;
}

ImageError decodeHeif(Bytes data, DibGuard& out, const Progress& progress)
{
    out.reset();
    if (!sniffHeif(data))
        return ImageError::Damaged;
    ProgressReporter reporter(progress);
    reporter.report(0);
    ImageError error = ImageError::None;
    try {
        error = runDecode(data, out, reporter);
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

const Codec kHeifCodec = {"Heif", sniffHeif, decodeHeif, nullptr, nullptr};

} // namespace raster
