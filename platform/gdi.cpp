/*
 * Emulates the GDI drawing calls the programs use over Qt. A GdiBitmap keeps 24-bit blue-green-red
 * pixels in a QImage; a BitmapDC draws into a selected bitmap, and PainterDC with WindowDC and
 * PrinterDC draws through a QPainter. The free functions check handles and forward to the
 * contexts' virtual methods. A DIB is read by describeDib into a DibSource and placed by
 * placeStretch or placeRows. stretchInto then writes it straight into bitmap pixels, or for
 * painters clippedSourceImage copies it into an image that paintImage draws. Made bitmaps and
 * contexts are counted; row converters choose AVX-512, SSSE3 or plain code at run time.
 */
#include "platform/gdi.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "platform/cpu.h"
#include "platform/palette.h"

#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QPolygon>
#include <QScreen>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace platform {

namespace {

// Bitmaps and contexts made by CreateCompatibleBitmap and CreateCompatibleDC, less those passed to
// DeleteObject and DeleteDC; read by liveGdiObjectCount.
std::atomic<int> g_liveGdiObjects{0};

// The rows of a DIB handed to a transfer, with its colours resolved.
struct DibSource {
    // Points at scan line firstScan, which is not necessarily scan 0.
    const uint8_t* bits = nullptr;
    int width = 0;
    int height = 0;
    // True when the header's height was negative; scan 0 is then the top row.
    bool topDown = false;
    int bitCount = 0;
    // Bytes from one scan line to the next, as dibStride gives them for the width and bit count.
    qsizetype stride = 0;
    int firstScan = 0; // the scan lines present in bits
    int scanCount = 0;
    std::array<uint32_t, 256> colours{}; // 0x00RRGGBB

    // The row t-th from the top; nullptr outside the DIB or the rows present.
    const uint8_t* rowFromTop(int64_t t) const
    {
        if (t < 0 || t >= height)
            return nullptr;
        // In a bottom-up DIB scan 0 is the bottom row: with height 10, t = 0 is scan 9.
        const int64_t scan = topDown ? t : height - 1 - t;
        // Rows outside the band handed over, such as lines a SetDIBitsToDevice call did not pass,
        // read as absent.
        if (scan < firstScan || scan >= int64_t(firstScan) + scanCount)
            return nullptr;
        return bits + qsizetype(scan - firstScan) * stride;
    }

    // Pixel x of a row as 0x00RRGGBB.
    uint32_t pixel(const uint8_t* row, int x) const
    {
        // 24- and 32-bit pixels store blue, green and red first, and a 32-bit pixel's fourth byte
        // is ignored. The lower depths index the colour table.
        switch (bitCount) {
        case 24: {
            const uint8_t* p = row + 3 * qsizetype(x);
            return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
        }
        case 32: {
            const uint8_t* p = row + 4 * qsizetype(x);
            return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
        }
        case 8:
            return colours[row[x]];
        case 4:
            // The even pixel is the high nibble: byte 0xAB gives index 10 for x = 0 and 11 for x =
            // 1.
            return colours[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 15];
        default:
            // The leftmost pixel is the most significant bit. Only 1 bit reaches here, since
            // describeDib admits no other depth.
            return colours[(row[x >> 3] >> (7 - (x & 7))) & 1];
        }
    }
};

// Reads a BITMAPINFO; false for DIBs no transfer takes. The scan lines
// present are clamped to the DIB.
bool describeDib(const BITMAPINFO* info, const void* bits, uint32_t usage, int64_t firstScan,
                 int64_t scanCount, DibSource& out)
{
    // Only colour tables of RGB values are taken, not palette indices.
    if (!info || !bits || usage != DIB_RGB_COLORS)
        return false;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // Only uncompressed DIBs with a positive width. A height of INT32_MIN is refused because
    // negating it would overflow.
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biCompression != BI_RGB || h.biWidth <= 0 ||
        h.biHeight == 0 || h.biHeight == std::numeric_limits<int32_t>::min())
        return false;
    const int bc = h.biBitCount;
    if (bc != 1 && bc != 4 && bc != 8 && bc != 24 && bc != 32)
        return false;
    out.bits = static_cast<const uint8_t*>(bits);
    out.width = h.biWidth;
    out.topDown = h.biHeight < 0;
    out.height = out.topDown ? -h.biHeight : h.biHeight;
    out.bitCount = bc;
    out.stride = qsizetype(dibStride(uint64_t(out.width), uint32_t(bc)));
    // The requested band is clamped to the DIB: with height 100, firstScan 90 and scanCount 50
    // give scans 90 to 99, a count of 10; a negative start becomes 0.
    const int64_t first = std::clamp<int64_t>(firstScan, 0, out.height);
    out.firstScan = int(first);
    out.scanCount = int(std::clamp<int64_t>(scanCount, 0, out.height - first));
    if (bc <= 8) {
        // The colour table follows the header at biSize bytes. A nonzero biClrUsed limits how many
        // entries are read, at most 1 << bitCount (16 for 4 bits). Entries not read keep their
        // earlier value, 0 in a fresh DibSource.
        const uint32_t tableSize = 1u << bc;
        const uint32_t used = h.biClrUsed ? std::min(h.biClrUsed, tableSize) : tableSize;
        const auto* table = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const uint8_t*>(info) + h.biSize);
        for (uint32_t i = 0; i < used; ++i)
            out.colours[i] = uint32_t(table[i].rgbBlue) | uint32_t(table[i].rgbGreen) << 8 |
                             uint32_t(table[i].rgbRed) << 16;
    }
    return true;
}

// A GdiBitmap's pixels seen as a top-down 24-bit DIB.
DibSource bitmapSource(const QImage& image)
{
    // The image is Format_BGR888, whose pixels are blue, green, red bytes just like a 24-bit DIB;
    // firstScan stays 0, so every row is present.
    DibSource src;
    src.bits = image.constBits();
    src.width = image.width();
    src.height = image.height();
    src.topDown = true;
    src.bitCount = 24;
    src.stride = image.bytesPerLine();
    src.scanCount = image.height();
    return src;
}

// One byte of a ternary raster operation with the white default brush:
// bit P*4 + S*2 + D of the code's index byte is the result for those bits.
uint8_t applyRop(uint8_t code, uint8_t s, uint8_t d)
{
    // The pattern is all ones (white brush), so only the four index bits with P set can add to the
    // result. SRCCOPY's byte 0xCC sets bits 2, 3, 6 and 7, exactly those with S set, and the
    // result is s.
    constexpr uint8_t p = 0xFF;
    uint8_t r = 0;
    for (int idx = 0; idx < 8; ++idx) {
        if (code & (1u << idx)) {
            // Each set index contributes the bits where P, S and D match its pattern; the union of
            // these terms is the result.
            r |= uint8_t(((idx & 4) ? p : uint8_t(~p)) & ((idx & 2) ? s : uint8_t(~s)) &
                         ((idx & 1) ? d : uint8_t(~d)));
        }
    }
    return r;
}

// The ROP's index byte sits in bits 16 to 23 of the code.
constexpr uint8_t kCopyCode = uint8_t(SRCCOPY >> 16);

// Pixel rows to draw into: 3 bytes (B, G, R) or 4 bytes (premultiplied
// ARGB, drawn opaque) per pixel.
struct Target {
    uint8_t* bits = nullptr;
    qsizetype stride = 0;
    int width = 0;
    int height = 0;
    // 3 for GdiBitmap pixels (blue, green, red), 4 for the ARGB images clippedSourceImage makes.
    int bytesPerPixel = 3;
};

// Where a normalised source rectangle (srcX, srcTop counted from the top
// row, positive extents) lands: a normalised destination rectangle, mirrored
// as flipX / flipY say.
struct Placement {
    int64_t x = 0, y = 0, w = 0, h = 0;
    bool flipX = false, flipY = false;
    // srcTop counts from the top row whatever the DIB's orientation.
    int64_t srcX = 0, srcTop = 0, srcW = 0, srcH = 0;
};

inline void storePixel(uint8_t* d, int bytesPerPixel, uint32_t v)
{
    // Three bytes are stored low byte first as blue, green, red. Four bytes become the word
    // 0xFFRRGGBB in native order, QImage's 32-bit ARGB layout, opaque.
    if (bytesPerPixel == 3) {
        d[0] = uint8_t(v);
        d[1] = uint8_t(v >> 8);
        d[2] = uint8_t(v >> 16);
    } else {
        const uint32_t argb = 0xFF000000u | v;
        std::memcpy(d, &argb, 4);
    }
}

// Nearest-neighbour transfer of a source rectangle: destination column i
// takes source column srcX + i * srcW / w (counted from the mirrored side
// when flipped), rows alike. Pixels mapping outside the source, its rows
// present, or the target stay as they are. A destination row mapping to the
// same source row as the row drawn before it is a copy of that row.
void stretchInto(const Target& tg, const Placement& pl, const DibSource& src, uint32_t rop)
{
    // A rectangle with no extent draws nothing.
    if (pl.w <= 0 || pl.h <= 0 || pl.srcW <= 0 || pl.srcH <= 0)
        return;
    const int bpp = tg.bytesPerPixel;
    const uint8_t code = uint8_t(rop >> 16);
    // Only plain copies skip the raster operation. ARGB targets always copy, because for them the
    // rop is applied later by the painter.
    const bool copy = code == kCopyCode || bpp == 4;

    // [i0, i1) and [j0, j1) are the destination columns and rows inside the target: pl.x = -3, w =
    // 10 on a target 5 wide gives i0 = 3 and i1 = 8.
    const int64_t i0 = std::max<int64_t>(0, -pl.x);
    const int64_t i1 = std::min<int64_t>(pl.w, tg.width - pl.x);
    const int64_t j0 = std::max<int64_t>(0, -pl.y);
    const int64_t j1 = std::min<int64_t>(pl.h, tg.height - pl.y);
    if (i0 >= i1 || j0 >= j1)
        return;

    // Visible columns that map inside the source: [lo, hi).
    const bool identityX = !pl.flipX && pl.srcW == pl.w;
    // Unmirrored at scale 1 the source column is srcX + i, so the inside span is computed
    // directly. Otherwise each visible column's source column is stored, with -1 for outside.
    std::vector<int32_t> columns;
    int64_t lo = i1, hi = i0;
    auto sourceColumn = [&](int64_t i) {
        const int64_t k = pl.flipX ? pl.w - 1 - i : i;
        // Integer division floors the mapping: shrinking source width 4 into w = 2 takes columns
        // srcX and srcX + 2.
        return pl.srcX + k * pl.srcW / pl.w;
    };
    if (identityX) {
        lo = std::max(i0, -pl.srcX);
        hi = std::min(i1, int64_t(src.width) - pl.srcX);
    } else {
        columns.resize(size_t(i1 - i0));
        // The mapping is monotonic, so the inside columns are contiguous and [lo, hi) contains no
        // -1 entry.
        for (int64_t i = i0; i < i1; ++i) {
            const int64_t c = sourceColumn(i);
            const bool inside = c >= 0 && c < src.width;
            columns[size_t(i - i0)] = inside ? int32_t(c) : -1;
            if (inside) {
                lo = std::min(lo, i);
                hi = std::max(hi, i + 1);
            }
        }
    }
    if (lo >= hi)
        return;
    // Bytes of one drawn stretch of a row, reused when a row repeats.
    const size_t rowBytes = size_t(hi - lo) * size_t(bpp);

    // The source row and destination row drawn last. When stretching vertically, several
    // destination rows map to one source row and are copied from the first.
    int64_t previousTop = std::numeric_limits<int64_t>::min();
    const uint8_t* previousRow = nullptr;
    for (int64_t j = j0; j < j1; ++j) {
        const int64_t k = pl.flipY ? pl.h - 1 - j : j;
        // Rows map like columns: shrinking srcH 6 into h = 3 takes rows srcTop, srcTop + 2 and
        // srcTop + 4.
        const int64_t t = pl.srcTop + k * pl.srcH / pl.h;
        const uint8_t* srow = src.rowFromTop(t);
        // Rows mapping outside the source or its present band are left as they are.
        if (!srow)
            continue;
        uint8_t* drow = tg.bits + qsizetype(pl.y + j) * tg.stride + qsizetype(pl.x + lo) * bpp;
        // Only for copies: with another rop each result depends on the destination pixel, so an
        // earlier row cannot stand in.
        if (copy && t == previousTop && previousRow) {
            std::memcpy(drow, previousRow, rowBytes);
            previousRow = drow;
            continue;
        }
        // A 24-bit source into a 3-byte target copies bytes without decoding, whole rows at once
        // at scale 1.
        if (copy && bpp == 3 && src.bitCount == 24) {
            if (identityX) {
                std::memcpy(drow, srow + 3 * (pl.srcX + lo), rowBytes);
            } else {
                const int32_t* col = columns.data() + (lo - i0);
                uint8_t* d = drow;
                for (int64_t n = hi - lo; n > 0; --n, d += 3) {
                    const uint8_t* s = srow + 3 * qsizetype(*col++);
                    d[0] = s[0];
                    d[1] = s[1];
                    d[2] = s[2];
                }
            }
        } else {
            uint8_t* d = drow;
            for (int64_t i = lo; i < hi; ++i, d += bpp) {
                // General path: each pixel is decoded through its depth or palette, then either
                // stored or combined byte by byte with the rop.
                const int64_t c = identityX ? pl.srcX + i : columns[size_t(i - i0)];
                const uint32_t v = src.pixel(srow, int(c));
                if (copy) {
                    storePixel(d, bpp, v);
                } else {
                    // v's low byte is blue, matching d[0]; each colour byte goes through the rop
                    // on its own.
                    d[0] = applyRop(code, uint8_t(v), d[0]);
                    d[1] = applyRop(code, uint8_t(v >> 8), d[1]);
                    d[2] = applyRop(code, uint8_t(v >> 16), d[2]);
                }
            }
        }
        // Recorded only for drawn rows, so the repeat check compares with the last row actually
        // written.
        previousTop = t;
        previousRow = drow;
    }
}

// Windows' rectangle from a corner and a signed extent: a negative extent
// covers pos + extent .. pos - 1 and mirrors.
void normalise(int64_t& pos, int64_t& extent, bool& flip)
{
    // Pos 10 with extent -4 becomes pos 6, extent 4, covering 6 to 9, and the flip flag toggles.
    if (extent < 0) {
        pos += extent;
        extent = -extent;
        flip = !flip;
    }
}

// The placement of a stretched DIB transfer; false when nothing is drawn.
bool placeStretch(int x, int y, int destWidth, int destHeight, int srcX, int srcY, int srcWidth,
                  int srcHeight, const DibSource& src, Placement& pl)
{
    pl.x = x;
    pl.y = y;
    pl.w = destWidth;
    pl.h = destHeight;
    pl.srcX = srcX;
    pl.srcW = srcWidth;
    pl.srcH = srcHeight;
    int64_t sy = srcY;
    bool flipSrcY = false;
    // A negative destination width and a negative source width each toggle flipX, so both together
    // cancel out.
    normalise(pl.x, pl.w, pl.flipX);
    normalise(pl.y, pl.h, pl.flipY);
    normalise(pl.srcX, pl.srcW, pl.flipX);
    normalise(sy, pl.srcH, flipSrcY);
    // The source height has its own flag, combined with the destination's by xor, so flipping both
    // vertically also cancels.
    pl.flipY = pl.flipY != flipSrcY;
    // ySrc names the rectangle's bottom edge in a bottom-up DIB.
    pl.srcTop = src.topDown ? sy : src.height - sy - pl.srcH;
    // In a bottom-up DIB of height 100, srcY 10 with height 20 gives srcTop 70. pl is filled even
    // when false is returned, so callers can report pl.srcH.
    return pl.w > 0 && pl.h > 0 && pl.srcW > 0 && pl.srcH > 0;
}

bool placeRows(int x, int y, int width, int height, int srcX, int srcY, const DibSource& src,
               Placement& pl)
{
    // Unscaled, unmirrored placement: sizes that are not positive draw nothing and leave pl unset.
    if (width <= 0 || height <= 0)
        return false;
    pl.x = x;
    pl.y = y;
    pl.w = pl.srcW = width;
    pl.h = pl.srcH = height;
    pl.srcX = srcX;
    // In a bottom-up DIB of height 50, srcY 0 with height 10 starts 40 rows from the top.
    pl.srcTop = src.topDown ? int64_t(srcY) : int64_t(src.height) - srcY - height;
    return true;
}

Target bitmapTarget(QImage& image)
{
    Target tg;
    // The non-const bits() detaches shared pixels, so another QImage holding them keeps the old
    // content.
    tg.bits = image.bits();
    tg.stride = image.bytesPerLine();
    tg.width = image.width();
    tg.height = image.height();
    tg.bytesPerPixel = 3;
    return tg;
}

QPainter::CompositionMode compositionFor(uint32_t rop)
{
    // Maps the four ROPs that have a Qt raster-op counterpart; any other code, SRCCOPY included,
    // paints normally.
    switch (rop) {
    case SRCINVERT:
        return QPainter::RasterOp_SourceXorDestination;
    case SRCAND:
        return QPainter::RasterOp_SourceAndDestination;
    case SRCPAINT:
        return QPainter::RasterOp_SourceOrDestination;
    case NOTSRCCOPY:
        return QPainter::RasterOp_NotSource;
    default:
        return QPainter::CompositionMode_SourceOver;
    }
}

// Draws a source image into a destination rectangle on a painter, nearest
// neighbour, applying rop as far as painters can.
void paintImage(QPainter* painter, const QRectF& dest, const QImage& image, uint32_t rop)
{
    // Saving and restoring leave the caller's painter settings as they were.
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter->setRenderHint(QPainter::Antialiasing, false);
    // BLACKNESS and WHITENESS ignore the image and fill; DSTINVERT inverts what is there through
    // NOT destination.
    if (rop == BLACKNESS || rop == WHITENESS) {
        painter->fillRect(dest, rop == BLACKNESS ? Qt::black : Qt::white);
    } else if (rop == DSTINVERT) {
        painter->setCompositionMode(QPainter::RasterOp_NotDestination);
        painter->fillRect(dest, Qt::black);
    } else {
        painter->setCompositionMode(compositionFor(rop));
        painter->drawImage(dest, image);
    }
    painter->restore();
}

// The part of a normalised source rectangle that lies in the DIB, as an
// image, and the part of the destination it covers.
bool clippedSourceImage(const Placement& pl, const DibSource& src, QImage& image, QRectF& dest)
{
    // Clips the source rectangle to the DIB: columns cx0 to cx1 and rows ct0 to ct1 counted from
    // the top.
    const int64_t cx0 = std::max<int64_t>(pl.srcX, 0);
    const int64_t cx1 = std::min<int64_t>(pl.srcX + pl.srcW, src.width);
    const int64_t ct0 = std::max<int64_t>(pl.srcTop, 0);
    const int64_t ct1 = std::min<int64_t>(pl.srcTop + pl.srcH, src.height);
    if (cx0 >= cx1 || ct0 >= ct1)
        return false;
    // Filled transparent, so rows absent from the DIB's present band leave the painter's
    // destination unchanged, while copied pixels are opaque.
    image = QImage(int(cx1 - cx0), int(ct1 - ct0), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return false;
    image.fill(Qt::transparent);
    Target tg;
    tg.bits = image.bits();
    tg.stride = image.bytesPerLine();
    tg.width = image.width();
    tg.height = image.height();
    tg.bytesPerPixel = 4;
    // A 1:1 copy of the clipped part placed at 0, 0 in the image; scaling is left to the painter.
    Placement copy;
    copy.w = copy.srcW = cx1 - cx0;
    copy.h = copy.srcH = ct1 - ct0;
    copy.srcX = cx0;
    copy.srcTop = ct0;
    stretchInto(tg, copy, src, SRCCOPY);
    if (pl.flipX || pl.flipY)
        image = image.mirrored(pl.flipX, pl.flipY);

    // The clipped part's offset in the full source rectangle is taken from the mirrored side when
    // flipped. With srcX 1 and srcW 10 over a DIB 6 wide, columns 1 to 6 remain. The offset is 0
    // unflipped, or 5 flipped; with w 20 (scale 2) the part lands 10 pixels in.
    const double sx = double(pl.w) / double(pl.srcW);
    const double sy = double(pl.h) / double(pl.srcH);
    const int64_t left = pl.flipX ? pl.srcX + pl.srcW - cx1 : cx0 - pl.srcX;
    const int64_t top = pl.flipY ? pl.srcTop + pl.srcH - ct1 : ct0 - pl.srcTop;
    dest = QRectF(double(pl.x) + double(left) * sx, double(pl.y) + double(top) * sy,
                  double(cx1 - cx0) * sx, double(ct1 - ct0) * sy);
    return true;
}

int standardCaps(int index, int bitsPerPixel)
{
    // Shared by all contexts: one plane, the given depth, and raster caps that include palette
    // support only at 8 bits or fewer; other indices give 0.
    switch (index) {
    case BITSPIXEL:
        return bitsPerPixel;
    case PLANES:
        return 1;
    case RASTERCAPS:
        return RC_BITBLT | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB |
               (bitsPerPixel <= 8 ? RC_PALETTE : 0);
    default:
        return 0;
    }
}

} // namespace

// --- GdiBitmap ---------------------------------------------------------

bool GdiBitmap::resize(int width, int height)
{
    // Sizes that are not positive leave an empty bitmap and still succeed.
    if (width <= 0 || height <= 0) {
        m_image = QImage();
        return true;
    }
    // The same size keeps the pixels; a new size discards them and starts black.
    if (m_image.width() == width && m_image.height() == height)
        return true;
    m_image = QImage(width, height, QImage::Format_BGR888);
    // A null image means the pixels could not be allocated: false, and the bitmap is then empty.
    if (m_image.isNull())
        return false;
    fill(0);
    return true;
}

void GdiBitmap::fill(COLORREF colour)
{
    if (m_image.isNull())
        return;
    const int w = m_image.width();
    // Builds the first row, then copies it whole to each further row.
    uint8_t* first = m_image.scanLine(0);
    const uint8_t b = GetBValue(colour), g = GetGValue(colour), r = GetRValue(colour);
    for (int x = 0; x < w; ++x) {
        first[3 * x] = b;
        first[3 * x + 1] = g;
        first[3 * x + 2] = r;
    }
    // Padding too, so that whole rows are defined bytes.
    std::memset(first + 3 * qsizetype(w), 0, size_t(m_image.bytesPerLine() - 3 * qsizetype(w)));
    for (int y = 1; y < m_image.height(); ++y)
        std::memcpy(m_image.scanLine(y), first, size_t(m_image.bytesPerLine()));
}

COLORREF GdiBitmap::pixel(int x, int y) const
{
    // Outside the bitmap the result is 0, black.
    if (x < 0 || y < 0 || x >= width() || y >= height())
        return 0;
    const uint8_t* p = m_image.constScanLine(y) + 3 * qsizetype(x);
    // RGB takes red first, while the bytes are stored blue, green, red.
    return RGB(p[2], p[1], p[0]);
}

int GdiBitmap::readDibRows24(int firstScan, int lines, uint8_t* dibBits) const
{
    if (m_image.isNull() || !dibBits || firstScan < 0 || lines <= 0 || firstScan >= height())
        return 0;
    // Rows are written bottom-up: DIB scan firstScan + i comes from image row height - 1 -
    // (firstScan + i), so with height 10 and firstScan 0 the bottom row comes first. The count is
    // clipped to the bitmap.
    const int n = std::min(lines, height() - firstScan);
    const size_t pixelBytes = 3 * size_t(width());
    const size_t stride = size_t(dibStride(uint64_t(width()), 24));
    for (int i = 0; i < n; ++i) {
        uint8_t* d = dibBits + size_t(i) * stride;
        std::memcpy(d, m_image.constScanLine(height() - 1 - (firstScan + i)), pixelBytes);
        // Each row is padded with zeros to the DIB stride.
        std::memset(d + pixelBytes, 0, stride - pixelBytes);
    }
    return n;
}

namespace {

// One row of blue, green, red bytes to 0xFFRRGGBB words.
void bgrRowToRgb32Plain(const uint8_t* in, uint32_t* out, int width)
{
    // Alpha is forced to 255, as RGB32 requires.
    for (int x = 0; x < width; ++x, in += 3)
        out[x] = 0xFF000000u | uint32_t(in[2]) << 16 | uint32_t(in[1]) << 8 | in[0];
}

void bgrPickToRgb32Plain(const uint8_t* a, const uint8_t* b, uint64_t take, uint32_t* out, int n, int from)
{
    // Pixel i comes from b when bit i of take is set, else from a. from lets the vector versions
    // hand over the pixels they leave.
    for (int i = from; i < n; ++i)
        bgrRowToRgb32Plain(((take >> i) & 1 ? b : a) + 3 * i, out + i, 1);
}

#if defined(__x86_64__) || defined(__i386__)
// The same, four pixels per shuffle.
__attribute__((target("ssse3"))) void bgrRowToRgb32Ssse3(const uint8_t* in, uint32_t* out, int width)
{
    // The shuffle spreads the 3-byte pixels into 4-byte lanes; index -1 zeroes each fourth byte,
    // which the or then sets to 0xFF.
    const __m128i order = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
    int x = 0;
    // Each load reads 16 bytes for 4 pixels (12 bytes): stop while 16 remain.
    for (; 3 * (x + 4) + 4 <= 3 * width; x += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_or_si128(_mm_shuffle_epi8(pixels, order), alpha));
    }
    // With width 8, pixels 0 to 3 go through one load and 4 to 7 through the plain loop.
    bgrRowToRgb32Plain(in + 3 * x, out + x, width - x);
}

// Four 32-bit lanes set or clear by the 4 bits of the index.
alignas(16) constexpr std::array<std::array<uint32_t, 4>, 16> kLaneMasks = [] {
    std::array<std::array<uint32_t, 4>, 16> m{};
    for (size_t i = 0; i < 16; ++i)
        for (size_t k = 0; k < 4; ++k)
            m[i][k] = (i >> k) & 1 ? ~0u : 0u;
    return m;
}();

__attribute__((target("ssse3"))) void bgrPickToRgb32Ssse3(const uint8_t* a, const uint8_t* b, uint64_t take,
                                                           uint32_t* out, int n)
{
    const __m128i order = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
    int i = 0;
    // Each load reads 16 bytes for 4 pixels (12 bytes): stop while 16 remain.
    for (; 3 * (i + 4) + 4 <= 3 * n; i += 4) {
        // The aligned load fits because the table is 16-byte aligned and each row is 16 bytes. The
        // row is chosen by the 4 take bits of pixels i to i + 3.
        const __m128i m = _mm_load_si128(reinterpret_cast<const __m128i*>(kLaneMasks[(take >> i) & 15].data()));
        const __m128i va = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + 3 * i)), order);
        const __m128i vb = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 3 * i)), order);
        // a ^ ((a ^ b) & m) is b in the masked lanes and a in the others.
        const __m128i px = _mm_xor_si128(va, _mm_and_si128(_mm_xor_si128(va, vb), m));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_or_si128(px, alpha));
    }
    bgrPickToRgb32Plain(a, b, take, out, n, i);
}
#endif

#if defined(__x86_64__)
// GCC 12's AVX-512 headers start some vectors from an undefined value,
// which its own analysis then reports.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

// n (1 to 16) pixels from in, reading their bytes only, as a vector of
// 0xFFRRGGBB words.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) inline __m512i bgrToRgb32Sixteen(const uint8_t* in, int n)
{
    // Byte 4k + j of the result takes input byte 3k + j of pixel k; the fourth byte is a spare
    // copy, overwritten by the alpha.
    alignas(64) static constexpr std::array<uint8_t, 64> kOrder = [] {
        std::array<uint8_t, 64> o{};
        for (uint8_t k = 0; k < 16; ++k) {
            o[4 * k] = uint8_t(3 * k);
            o[4 * k + 1] = uint8_t(3 * k + 1);
            o[4 * k + 2] = uint8_t(3 * k + 2);
            o[4 * k + 3] = uint8_t(3 * k); // replaced by the alpha
        }
        return o;
    }();
    const __m512i order = _mm512_load_si512(static_cast<const void*>(kOrder.data()));
    // The mask loads exactly 3n bytes, so nothing past the last pixel is read; for n = 16, 48 bits
    // are set.
    const __m512i bytes = _mm512_maskz_loadu_epi8((uint64_t(1) << (3 * n)) - 1, in);
    return _mm512_or_si512(_mm512_permutexvar_epi8(order, bytes), _mm512_set1_epi32(int(0xFF000000u)));
}

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void bgrPickToRgb32Avx512(const uint8_t* a, const uint8_t* b,
                                                                                 uint64_t take, uint32_t* out, int n)
{
    // Works in blocks of 16: take's bits from i choose b lanes through the blend mask, and the
    // last block stores only count lanes.
    for (int i = 0; i < n; i += 16) {
        const int count = std::min(16, n - i);
        const __m512i px = _mm512_mask_blend_epi32(__mmask16(take >> i), bgrToRgb32Sixteen(a + 3 * i, count),
                                                   bgrToRgb32Sixteen(b + 3 * i, count));
        _mm512_mask_storeu_epi32(out + i, __mmask16((1u << count) - 1), px);
    }
}

// The same, sixteen pixels per shuffle.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void bgrRowToRgb32Avx512(const uint8_t* in, uint32_t* out,
                                                                                int width)
{
    int x = 0;
    // Whole blocks of 16, then one masked tail: width 20 converts 16 pixels, then 4.
    for (; x + 16 <= width; x += 16)
        _mm512_storeu_si512(out + x, bgrToRgb32Sixteen(in + 3 * x, 16));
    if (x < width)
        _mm512_mask_storeu_epi32(out + x, __mmask16((1u << (width - x)) - 1),
                                 bgrToRgb32Sixteen(in + 3 * x, width - x));
}

#pragma GCC diagnostic pop
#endif

} // namespace

void BgrRowToRgb32(const uint8_t* in, uint32_t* out, int width)
{
#if defined(__x86_64__)
    // Uses the widest instruction set UseAvx512 and UseSsse3 allow, else the plain loop.
    if (UseAvx512()) {
        bgrRowToRgb32Avx512(in, out, width);
        return;
    }
#endif
#if defined(__x86_64__) || defined(__i386__)
    if (UseSsse3()) {
        bgrRowToRgb32Ssse3(in, out, width);
        return;
    }
#endif
    bgrRowToRgb32Plain(in, out, width);
}

void BgrPickToRgb32(const uint8_t* a, const uint8_t* b, uint64_t take, uint32_t* out, int n)
{
    // At most 64 pixels, one per bit of take; a negative count converts nothing.
    n = std::clamp(n, 0, 64);
#if defined(__x86_64__)
    if (UseAvx512()) {
        bgrPickToRgb32Avx512(a, b, take, out, n);
        return;
    }
#endif
#if defined(__x86_64__) || defined(__i386__)
    if (UseSsse3()) {
        bgrPickToRgb32Ssse3(a, b, take, out, n);
        return;
    }
#endif
    bgrPickToRgb32Plain(a, b, take, out, n, 0);
}

void GdiBitmap::toScreenImage(QImage& out) const
{
    if (m_image.isNull()) {
        out = QImage();
        return;
    }
    // out is reused only when it has the right size, is RGB32 and does not share its pixels;
    // otherwise a new image is made, so no other QImage is written.
    if (out.size() != m_image.size() || out.format() != QImage::Format_RGB32 || out.isDetached() == false)
        out = QImage(m_image.size(), QImage::Format_RGB32);
    if (out.isNull())
        return;
    for (int y = 0; y < m_image.height(); ++y)
        BgrRowToRgb32(m_image.constScanLine(y), reinterpret_cast<uint32_t*>(out.scanLine(y)), m_image.width());
}

int GdiBitmap::writeDibRows(int firstScan, int lines, const void* bits, const BITMAPINFO* info)
{
    DibSource src;
    if (m_image.isNull() || !describeDib(info, bits, DIB_RGB_COLORS, firstScan, lines, src))
        return 0;
    // Only a DIB of exactly the bitmap's size is taken; rows outside the clamped band stay as they
    // were.
    if (src.width != width() || src.height != height() || src.scanCount == 0)
        return 0;
    Target tg = bitmapTarget(m_image);
    for (int scan = src.firstScan; scan < src.firstScan + src.scanCount; ++scan) {
        // The DIB row lands at the same row from the top in the image.
        const int t = src.topDown ? scan : src.height - 1 - scan;
        const uint8_t* srow = src.rowFromTop(t);
        uint8_t* drow = tg.bits + qsizetype(t) * tg.stride;
        // 24-bit rows are copied as bytes, since both layouts are blue, green, red; other depths
        // are decoded pixel by pixel.
        if (src.bitCount == 24) {
            std::memcpy(drow, srow, 3 * size_t(src.width));
        } else {
            for (int x = 0; x < src.width; ++x)
                storePixel(drow + 3 * qsizetype(x), 3, src.pixel(srow, x));
        }
    }
    return src.scanCount;
}

// --- DeviceContext -----------------------------------------------------

DeviceContext::~DeviceContext() = default;

HBITMAP DeviceContext::createCompatibleBitmap(int width, int height)
{
    // A zero size gives null here, not an empty bitmap.
    if (width <= 0 || height <= 0)
        return nullptr;
    // nothrow new yields null instead of throwing when memory runs out.
    auto* bitmap = new (std::nothrow) GdiBitmap;
    if (!bitmap)
        return nullptr;
    if (!bitmap->resize(width, height)) {
        delete bitmap;
        return nullptr;
    }
    return bitmap;
}

HDC DeviceContext::createCompatibleDC()
{
    // The new context has no bitmap, and its drawing calls fail until one is selected.
    return new (std::nothrow) BitmapDC(nullptr);
}

int DeviceContext::setDIBits(HBITMAP bitmap, int startScan, int lines, const void* bits,
                             const BITMAPINFO* info, uint32_t usage)
{
    if (!bitmap || usage != DIB_RGB_COLORS)
        return 0;
    return bitmap->writeDibRows(startScan, lines, bits, info);
}

HBITMAP DeviceContext::selectBitmap(HBITMAP)
{
    // This base version holds no bitmap: it returns null and keeps nothing.
    return nullptr;
}

// --- BitmapDC ----------------------------------------------------------

int BitmapDC::deviceCaps(int index) const
{
    // Sizes are the selected bitmap's, 0 without one; resolution is fixed at 96 dpi and depth at
    // 24.
    switch (index) {
    case TECHNOLOGY:
        return DT_RASDISPLAY;
    case HORZRES:
        return m_bitmap ? m_bitmap->width() : 0;
    case VERTRES:
        return m_bitmap ? m_bitmap->height() : 0;
    case LOGPIXELSX:
    case LOGPIXELSY:
        return 96;
    default:
        return standardCaps(index, 24);
    }
}

int BitmapDC::stretchDIBits(int x, int y, int destWidth, int destHeight, int srcX, int srcY,
                            int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info,
                            uint32_t usage, uint32_t rop)
{
    DibSource src;
    // The whole DIB counts as present: the band starts at 0 and is clamped to the height.
    if (!m_bitmap || !describeDib(info, bits, usage, 0, INT32_MAX, src))
        return GDI_ERROR;
    Placement pl;
    if (placeStretch(x, y, destWidth, destHeight, srcX, srcY, srcWidth, srcHeight, src, pl))
        stretchInto(bitmapTarget(m_bitmap->image()), pl, src, rop);
    // Returns the normalised source height, also when nothing was drawn.
    return int(pl.srcH);
}

int BitmapDC::setDIBitsToDevice(int x, int y, int width, int height, int srcX, int srcY,
                                int startScan, int lines, const void* bits, const BITMAPINFO* info,
                                uint32_t usage)
{
    DibSource src;
    // Only the band from startScan over lines is present; other rows are left unpainted.
    if (!m_bitmap || !describeDib(info, bits, usage, startScan, lines, src))
        return 0;
    Placement pl;
    if (placeRows(x, y, width, height, srcX, srcY, src, pl))
        stretchInto(bitmapTarget(m_bitmap->image()), pl, src, SRCCOPY);
    // Returns the number of scan lines present after clamping.
    return src.scanCount;
}

bool BitmapDC::stretchBlt(int x, int y, int destWidth, int destHeight, const GdiBitmap& source,
                          int srcX, int srcY, int srcWidth, int srcHeight, uint32_t rop)
{
    if (!m_bitmap || source.isEmpty())
        return false;
    // Holding the source's pixels lets a bitmap be copied onto itself: the
    // write below then detaches the destination.
    const QImage pixels = source.image();
    // The DibSource points into pixels, which keeps the source's data alive while the destination
    // is written.
    const DibSource src = bitmapSource(pixels);
    Placement pl;
    if (placeStretch(x, y, destWidth, destHeight, srcX, srcY, srcWidth, srcHeight, src, pl))
        stretchInto(bitmapTarget(m_bitmap->image()), pl, src, rop);
    // True whenever a bitmap is selected and the source is not empty, drawn or not.
    return true;
}

void BitmapDC::invertPoints(std::span<const QPoint> points)
{
    if (!m_bitmap || m_bitmap->isEmpty())
        return;
    QImage& image = m_bitmap->image();
    for (const QPoint& p : points) {
        // Points outside the bitmap are skipped.
        if (p.x() < 0 || p.y() < 0 || p.x() >= image.width() || p.y() >= image.height())
            continue;
        uint8_t* d = image.scanLine(p.y()) + 3 * qsizetype(p.x());
        d[0] = uint8_t(~d[0]);
        d[1] = uint8_t(~d[1]);
        d[2] = uint8_t(~d[2]);
    }
}

HBITMAP BitmapDC::selectBitmap(HBITMAP bitmap)
{
    // Null deselects; the previous bitmap is returned to the caller.
    HBITMAP previous = m_bitmap;
    m_bitmap = bitmap;
    return previous;
}

// --- PainterDC ---------------------------------------------------------

int PainterDC::paintDeviceCaps(int index) const
{
    // Answers come from the painter's device; with no painter or device every index gives 0.
    const QPaintDevice* device = m_painter ? m_painter->device() : nullptr;
    if (!device)
        return 0;
    switch (index) {
    case HORZRES:
        return device->width();
    case VERTRES:
        return device->height();
    case LOGPIXELSX:
        return device->logicalDpiX();
    case LOGPIXELSY:
        return device->logicalDpiY();
    case PLANES:
        return 1;
    default:
        return 0;
    }
}

int PainterDC::stretchDIBits(int x, int y, int destWidth, int destHeight, int srcX, int srcY,
                             int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info,
                             uint32_t usage, uint32_t rop)
{
    DibSource src;
    // Fails with GDI_ERROR unless the painter is active.
    if (!m_painter || !m_painter->isActive() || !describeDib(info, bits, usage, 0, INT32_MAX, src))
        return GDI_ERROR;
    Placement pl;
    if (!placeStretch(x, y, destWidth, destHeight, srcX, srcY, srcWidth, srcHeight, src, pl))
        return int(pl.srcH);
    QImage image;
    QRectF dest;
    // Only the part of the source inside the DIB is painted, at the destination it would cover in
    // the full stretch.
    if (clippedSourceImage(pl, src, image, dest))
        paintImage(m_painter, dest, image, rop);
    return int(pl.srcH);
}

int PainterDC::setDIBitsToDevice(int x, int y, int width, int height, int srcX, int srcY,
                                 int startScan, int lines, const void* bits, const BITMAPINFO* info,
                                 uint32_t usage)
{
    DibSource src;
    if (!m_painter || !m_painter->isActive() || !describeDib(info, bits, usage, startScan, lines, src))
        return 0;
    Placement pl;
    // No rows to draw: the present line count is still returned.
    if (!placeRows(x, y, width, height, srcX, srcY, src, pl))
        return src.scanCount;
    QImage image;
    QRectF dest;
    if (clippedSourceImage(pl, src, image, dest))
        paintImage(m_painter, dest, image, SRCCOPY);
    return src.scanCount;
}

bool PainterDC::stretchBlt(int x, int y, int destWidth, int destHeight, const GdiBitmap& source,
                           int srcX, int srcY, int srcWidth, int srcHeight, uint32_t rop)
{
    if (!m_painter || !m_painter->isActive() || source.isEmpty())
        return false;
    // The source's pixels are copied into an image by clippedSourceImage before anything is
    // painted.
    const DibSource src = bitmapSource(source.image());
    Placement pl;
    // Nothing to draw still counts as success.
    if (!placeStretch(x, y, destWidth, destHeight, srcX, srcY, srcWidth, srcHeight, src, pl))
        return true;
    QImage image;
    QRectF dest;
    if (clippedSourceImage(pl, src, image, dest))
        paintImage(m_painter, dest, image, rop);
    return true;
}

void PainterDC::invertPoints(std::span<const QPoint> points)
{
    if (!m_painter || !m_painter->isActive() || points.empty())
        return;
    m_painter->save();
    m_painter->setRenderHint(QPainter::Antialiasing, false);
    // XOR with white flips every colour bit, as BitmapDC's byte inversion does; pen width 0 is a
    // one-pixel cosmetic pen.
    m_painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    m_painter->setPen(QPen(Qt::white, 0));
    m_painter->drawPoints(points.data(), int(points.size()));
    m_painter->restore();
}

WindowDC::WindowDC(QPainter* painter, int bitsPerPixel) : PainterDC(painter), m_bitsPerPixel(bitsPerPixel)
{
    // A depth that is not positive means asking the primary screen, or 24 without one.
    if (m_bitsPerPixel <= 0) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        m_bitsPerPixel = screen ? screen->depth() : 24;
    }
}

int WindowDC::deviceCaps(int index) const
{
    if (index == TECHNOLOGY)
        return DT_RASDISPLAY;
    // Only depth and raster caps use the stored depth; sizes and resolution come from the
    // painter's device.
    if (index == BITSPIXEL || index == RASTERCAPS)
        return standardCaps(index, m_bitsPerPixel);
    return paintDeviceCaps(index);
}

int PrinterDC::deviceCaps(int index) const
{
    if (index == TECHNOLOGY)
        return DT_RASPRINTER;
    // Printers report a 24-bit depth whatever the device.
    if (index == BITSPIXEL || index == RASTERCAPS)
        return standardCaps(index, 24);
    return paintDeviceCaps(index);
}

// --- The drawing calls -------------------------------------------------

int GetDeviceCaps(HDC dc, int index)
{
    return dc ? dc->deviceCaps(index) : 0;
}

int SetStretchBltMode(HDC dc, int mode)
{
    // Modes outside BLACKONWHITE to HALFTONE are refused with 0; otherwise the previous mode is
    // returned. The transfers in this file do not read the mode.
    if (!dc || mode < BLACKONWHITE || mode > HALFTONE)
        return 0;
    const int previous = dc->stretchMode();
    dc->setStretchMode(mode);
    return previous;
}

HPALETTE SelectPalette(HDC dc, HPALETTE palette, bool forceBackground)
{
    if (!dc)
        return nullptr;
    HPALETTE previous = dc->palette();
    dc->setPalette(palette, forceBackground);
    return previous;
}

int RealizePalette(HDC dc)
{
    if (!dc)
        return GDI_ERROR;
    // The selected palette's entry count is reported as the number realised, 0 without a palette.
    return dc->palette() ? dc->palette()->entryCount : 0;
}

int StretchDIBits(HDC dc, int x, int y, int destWidth, int destHeight, int srcX, int srcY,
                  int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info,
                  uint32_t usage, uint32_t rop)
{
    if (!dc)
        return GDI_ERROR;
    return dc->stretchDIBits(x, y, destWidth, destHeight, srcX, srcY, srcWidth, srcHeight, bits, info,
                             usage, rop);
}

int SetDIBitsToDevice(HDC dc, int x, int y, uint32_t width, uint32_t height, int srcX, int srcY,
                      uint32_t startScan, uint32_t lines, const void* bits, const BITMAPINFO* info,
                      uint32_t usage)
{
    // Unsigned arguments above INT32_MAX are refused instead of turning negative as ints.
    if (!dc || width > uint32_t(INT32_MAX) || height > uint32_t(INT32_MAX) ||
        startScan > uint32_t(INT32_MAX) || lines > uint32_t(INT32_MAX))
        return 0;
    return dc->setDIBitsToDevice(x, y, int(width), int(height), srcX, srcY, int(startScan), int(lines),
                                 bits, info, usage);
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height)
{
    HBITMAP bitmap = dc ? dc->createCompatibleBitmap(width, height) : nullptr;
    // Counted only when a bitmap was actually made.
    if (bitmap)
        ++g_liveGdiObjects;
    return bitmap;
}

HDC CreateCompatibleDC(HDC dc)
{
    // Without a context a plain memory context is made.
    HDC memory = dc ? dc->createCompatibleDC() : new (std::nothrow) BitmapDC(nullptr);
    if (memory)
        ++g_liveGdiObjects;
    return memory;
}

int SetDIBits(HDC dc, HBITMAP bitmap, uint32_t startScan, uint32_t lines, const void* bits,
              const BITMAPINFO* info, uint32_t usage)
{
    if (startScan > uint32_t(INT32_MAX) || lines > uint32_t(INT32_MAX))
        return 0;
    // With a context its setDIBits decides; without one the bitmap is written directly, under the
    // same usage check.
    if (dc)
        return dc->setDIBits(bitmap, int(startScan), int(lines), bits, info, usage);
    if (!bitmap || usage != DIB_RGB_COLORS)
        return 0;
    return bitmap->writeDibRows(int(startScan), int(lines), bits, info);
}

int GetDIBits(HDC, HBITMAP bitmap, uint32_t startScan, uint32_t lines, void* bits,
              const BITMAPINFO* info, uint32_t usage)
{
    if (!bitmap || !info || !bits || usage != DIB_RGB_COLORS || startScan > uint32_t(INT32_MAX))
        return 0;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // Only 24-bit uncompressed headers of exactly the bitmap's width and positive height
    // (bottom-up) are served.
    if (h.biBitCount != 24 || h.biCompression != BI_RGB || h.biWidth != bitmap->width() ||
        h.biHeight != bitmap->height())
        return 0;
    // Lines are capped at INT32_MAX before readDibRows24 clips them to the bitmap.
    return bitmap->readDibRows24(int(startScan), int(std::min<uint32_t>(lines, INT32_MAX)),
                                 static_cast<uint8_t*>(bits));
}

HBITMAP SelectObject(HDC dc, HBITMAP bitmap)
{
    return dc ? dc->selectBitmap(bitmap) : nullptr;
}

bool StretchBlt(HDC dest, int x, int y, int destWidth, int destHeight, HDC source, int srcX,
                int srcY, int srcWidth, int srcHeight, uint32_t rop)
{
    // The source context must have a bitmap selected; that bitmap, not the context, goes to the
    // destination.
    if (!dest || !source || !source->selectedBitmap())
        return false;
    return dest->stretchBlt(x, y, destWidth, destHeight, *source->selectedBitmap(), srcX, srcY,
                            srcWidth, srcHeight, rop);
}

bool DeleteDC(HDC dc)
{
    if (!dc)
        return false;
    delete dc;
    // Decremented for every context passed here that is not null.
    --g_liveGdiObjects;
    return true;
}

bool DeleteObject(HBITMAP bitmap)
{
    if (!bitmap)
        return false;
    delete bitmap;
    --g_liveGdiObjects;
    return true;
}

int liveGdiObjectCount()
{
    return g_liveGdiObjects.load();
}

} // namespace platform
