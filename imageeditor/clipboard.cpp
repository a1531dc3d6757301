/*
 * Moves pictures and selection masks between the document and the clipboard, and crops the picture
 * to its selection. A copy lifts the selection's box and mask out of the picture. It puts three
 * forms on the QMimeData: the packed bitmap, the packed mask and a standard image. A read checks
 * each packed block's header against the block's length (layoutOf) before copying anything. It
 * takes the mask only when it has the picture's size, and falls back to a standard image converted
 * by QImageToDib. A paste brings the picture to the document's depth and palette, takes the undo
 * snapshot, and hands picture and mask to the document as a float.
 */
#include "imageeditor/clipboard.h"

#include "filters/messages.h"
#include "imageeditor/compatible.h"
#include "platform/msgbox.h"
#include "raster/codec.h"
#include "raster/rasterio.h"

#include <QClipboard>
#include <QMimeData>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace imageeditor {

using platform::BITMAPINFO;
using platform::BITMAPINFOHEADER;
using raster::DibBitCount;
using raster::DibGuard;
using raster::DibHeight;
using raster::DibRow;
using raster::DibWidth;
using raster::getpixel;
using raster::setpixel;
using raster::TDibRecord;

namespace {

// The 40-byte header; in the packed bitmap the colour table begins right after it.
constexpr qsizetype kHeaderBytes = sizeof(BITMAPINFOHEADER);
// The mask format's header: the bitmap header, two colour entries and four
// bytes that are written as zeros and never read.
constexpr qsizetype kMaskHeaderBytes = 52;

void tellNoMemory() { filters::show(filters::noMemoryMessage()); }

// Bytes of colour table a picture of this depth carries on the clipboard.
qsizetype tableBytes(int32_t bitCount) { return bitCount <= 8 ? qsizetype(4) << bitCount : 0; }

// The most significant bit comes first: x=0 is bit 7 of byte 0, and x=9 is bit 6 of byte 1.
bool bitAt(const uint8_t* row, int32_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

// Where the parts of a packed bitmap lie, once its header was checked
// against the block's length.
struct Layout {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitCount = 0;
    // Where the pixel rows begin within the block.
    qsizetype pixelOffset = 0;
    // Row stride times height, the number of bytes copied into the new picture.
    qsizetype pixelBytes = 0;
};

// The layout of a block whose pixel rows start at headerBytes + the colour
// table, or nothing when the block is not one we can read whole.
std::optional<Layout> layoutOf(QByteArrayView block, qsizetype headerBytes, bool maskOnly)
{
    if (block.size() < headerBytes)
        return std::nullopt;
    BITMAPINFOHEADER h;
    // The header is copied out byte by byte, because the block's data need not be aligned for the
    // struct.
    std::memcpy(&h, block.data(), sizeof h);
    const int32_t bits = h.biBitCount;
    if (h.biSize != sizeof(BITMAPINFOHEADER) || h.biCompression != platform::BI_RGB)
        return std::nullopt;
    if (maskOnly ? bits != 1 : (bits != 1 && bits != 4 && bits != 8 && bits != 24))
        return std::nullopt;
    // Rejects sizes the raster library would not make, before they are used in any size
    // arithmetic.
    if (raster::checkImageSize(h.biWidth, h.biHeight, bits) != raster::ImageError::None)
        return std::nullopt;
    Layout layout;
    layout.width = h.biWidth;
    layout.height = h.biHeight;
    layout.bitCount = bits;
    // The mask's two colour entries and its zero pad lie inside its 52 header bytes, so no table
    // is added there. An 8-bit picture adds 4<<8 = 1024 bytes, so its rows start at 1064.
    layout.pixelOffset = headerBytes + (maskOnly ? 0 : tableBytes(bits));
    // Computed in 64 bits, so a large header cannot overflow before the compare with the block's
    // length.
    const uint64_t pixels = platform::dibStride(uint64_t(h.biWidth), uint32_t(bits)) * uint64_t(h.biHeight);
    // The first test keeps the subtraction from going below zero on a block shorter than header
    // and table.
    if (uint64_t(block.size()) < uint64_t(layout.pixelOffset) || uint64_t(block.size() - layout.pixelOffset) < pixels)
        return std::nullopt;
    layout.pixelBytes = qsizetype(pixels);
    return layout;
}

ClipRead unpack(QByteArrayView block, DibGuard& out, bool mask)
{
    // The guard is emptied first, so every failure leaves it empty.
    out.reset();
    const std::optional<Layout> layout = layoutOf(block, mask ? kMaskHeaderBytes : kHeaderBytes, mask);
    if (!layout)
        return ClipRead::NoPicture;
    // The block itself is the colour source: its table follows the header.
    const int32_t entries = layout->bitCount <= 8 ? (1 << layout->bitCount) : 0;
    // The block begins with the header and its colour entries, as a BITMAPINFO does. For the mask
    // these are the two entries PackSelectionMask put at byte 40.
    raster::newdib(out.out(), layout->width, layout->height, layout->bitCount,
                   entries ? reinterpret_cast<const BITMAPINFO*>(block.data()) : nullptr, entries);
    if (!out)
        return ClipRead::NoMemory;
    // The rows are copied in one piece, keeping their order and padding as the block has them.
    std::memcpy(out->Bits, block.data() + layout->pixelOffset, size_t(layout->pixelBytes));
    return ClipRead::Picture;
}

// The header a copied picture travels with: the picture's own, made
// consistent with the block (full colour table, no compression).
BITMAPINFOHEADER clipHeader(const TDibRecord& dib)
{
    BITMAPINFOHEADER h = dib.Info->bmiHeader;
    // The other header fields come from the picture's own header. biClrUsed 0 declares the full
    // table, and that is what PackDib writes.
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = DibWidth(dib);
    h.biHeight = DibHeight(dib);
    h.biPlanes = 1;
    h.biCompression = platform::BI_RGB;
    // PackDib sizes and copies the pixel part by this value.
    h.biSizeImage = uint32_t(dib.BytesPerRow) * uint32_t(DibHeight(dib));
    h.biClrUsed = 0;
    h.biClrImportant = 0;
    return h;
}

// A colour over white by its alpha.
int overWhite(int channel, int alpha) { return (channel * alpha + 255 * (255 - alpha) + 127) / 255; }

// Palette pictures of the same depth can still show their indices in other
// colours; those are converted as well.
bool needsConversion(const TDibRecord& like, const TDibRecord& image)
{
    const int32_t bits = DibBitCount(like);
    // A different depth always needs converting. At 24 bits there is no palette to compare.
    if (bits != DibBitCount(image))
        return true;
    if (bits > 8)
        return false;
    const auto& a = like.LogPal.palPalEntry;
    const auto& b = image.LogPal.palPalEntry;
    // Only red, green and blue are compared; the entries' flags are ignored.
    for (int i = 0; i < (1 << bits); ++i)
        if (a[i].peRed != b[i].peRed || a[i].peGreen != b[i].peGreen || a[i].peBlue != b[i].peBlue)
            return true;
    return false;
}

int32_t tableEntries(const TDibRecord& dib)
{
    const int32_t colours = raster::DibColorCount(dib);
    // Counts above 256 (24-bit pictures) pass no colour table to newdib.
    return colours > 256 ? 0 : colours;
}

} // namespace

QByteArray PackDib(const TDibRecord& dib)
{
    // A picture without bits or header gives an empty block.
    if (!dib.Bits || !dib.Info)
        return {};
    const BITMAPINFOHEADER h = clipHeader(dib);
    // 8 bytes for 1 bit, 64 for 4 bits, 1024 for 8 bits, none for 24 bits.
    const qsizetype table = tableBytes(h.biBitCount);
    // Left uninitialised because the three copies below write every byte: header, table and
    // pixels.
    QByteArray block(kHeaderBytes + table + qsizetype(h.biSizeImage), Qt::Uninitialized);
    std::memcpy(block.data(), &h, sizeof h);
    if (table)
        std::memcpy(block.data() + kHeaderBytes, dib.Info->bmiColors, size_t(table));
    std::memcpy(block.data() + kHeaderBytes + table, dib.Bits, h.biSizeImage);
    return block;
}

QByteArray PackSelectionMask(const TDibRecord& mask)
{
    if (!mask.Bits || !mask.Info || DibBitCount(mask) != 1)
        return {};
    const BITMAPINFOHEADER h = clipHeader(mask);
    // Zero-filled, so the 4 bytes between the end of the two entries (byte 48) and byte 52 stay 0.
    QByteArray block(kMaskHeaderBytes + qsizetype(h.biSizeImage), '\0');
    std::memcpy(block.data(), &h, sizeof h);
    std::memcpy(block.data() + kHeaderBytes, mask.Info->bmiColors, 2 * sizeof(platform::RGBQUAD));
    std::memcpy(block.data() + kMaskHeaderBytes, mask.Bits, h.biSizeImage);
    return block;
}

ClipRead UnpackDib(QByteArrayView block, DibGuard& out) { return unpack(block, out, false); }

ClipRead UnpackSelectionMask(QByteArrayView block, DibGuard& out) { return unpack(block, out, true); }

QImage DibToQImage(const TDibRecord& dib, const TDibRecord* mask)
{
    if (!dib.Bits)
        return {};
    const int32_t width = DibWidth(dib), height = DibHeight(dib), bits = DibBitCount(dib);
    // A mask of another size or depth is ignored, and the image comes out opaque.
    if (mask && (!mask->Bits || DibWidth(*mask) != width || DibHeight(*mask) != height || DibBitCount(*mask) != 1))
        mask = nullptr;
    QImage image(width, height, mask ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return {};
    // The table is zeroed and only filled for palette depths; 24-bit pixels never read it.
    QRgb table[256] = {};
    for (int i = 0; bits <= 8 && i < (1 << bits); ++i) {
        const platform::RGBQUAD& c = dib.Info->bmiColors[i];
        table[i] = qRgb(c.rgbRed, c.rgbGreen, c.rgbBlue);
    }
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = DibRow(dib, y);
        const uint8_t* maskRow = mask ? DibRow(*mask, y) : nullptr;
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int32_t x = 0; x < width; ++x) {
            QRgb colour;
            switch (bits) {
            // 24-bit rows hold blue, green, red in that order.
            case 24: colour = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]); break;
            case 8: colour = table[row[x]]; break;
            // The high nibble is the even pixel: x=0 takes bits 7..4, x=1 bits 3..0.
            case 4: colour = table[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F]; break;
            default: colour = table[bitAt(row, x) ? 1 : 0]; break;
            }
            // An unselected pixel becomes 0, which is transparent black in ARGB32.
            line[x] = maskRow && !bitAt(maskRow, x) ? 0 : colour;
        }
    }
    return image;
}

ClipRead QImageToDib(const QImage& source, DibGuard& out)
{
    out.reset();
    if (source.isNull())
        return ClipRead::NoPicture;
    const int width = source.width(), height = source.height();
    const QImage::Format format = source.format();
    // 1-bit and 8-bit indexed images become 8-bit pictures, so each pixel is one byte below.
    if (format == QImage::Format_Mono || format == QImage::Format_MonoLSB || format == QImage::Format_Indexed8) {
        const QImage image = source.convertToFormat(QImage::Format_Indexed8);
        const QList<QRgb> colours = image.colorTable();
        const int32_t entries = int32_t(std::min<qsizetype>(colours.size(), 256));
        // Room for at least one entry, so the table pointer addresses memory even when the image
        // has no colour table.
        std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 4 * size_t(std::max(entries, 1)), 0);
        auto* table = reinterpret_cast<BITMAPINFO*>(info.data())->bmiColors;
        for (int32_t i = 0; i < entries; ++i) {
            const QRgb c = colours[i];
            const int a = qAlpha(c);
            // RGBQUAD order is blue, green, red, reserved. A translucent entry is composited over
            // white: black at alpha 128 gives (0 + 255*127 + 127)/255 = 127.
            table[i] = {uint8_t(overWhite(qBlue(c), a)), uint8_t(overWhite(qGreen(c), a)),
                        uint8_t(overWhite(qRed(c), a)), 0};
        }
        raster::newdib(out.out(), width, height, 8, reinterpret_cast<const BITMAPINFO*>(info.data()), entries);
        if (!out)
            return ClipRead::NoMemory;
        for (int y = 0; y < height; ++y)
            std::memcpy(DibRow(out.get(), y), image.constScanLine(y), size_t(width));
        return ClipRead::Picture;
    }
    raster::newdib(out.out(), width, height, 24, nullptr, 0);
    if (!out)
        return ClipRead::NoMemory;
    // Straight (not premultiplied) ARGB, which is what the over-white formula expects.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uint8_t* row = DibRow(out.get(), y);
        for (int x = 0; x < width; ++x) {
            const int a = qAlpha(line[x]);
            row[3 * x] = uint8_t(overWhite(qBlue(line[x]), a));
            row[3 * x + 1] = uint8_t(overWhite(qGreen(line[x]), a));
            row[3 * x + 2] = uint8_t(overWhite(qRed(line[x]), a));
        }
    }
    return ClipRead::Picture;
}

ClipRead ReadClipboardPicture(const QMimeData* data, DibGuard& picture, DibGuard& mask)
{
    picture.reset();
    mask.reset();
    if (!data)
        return ClipRead::NoPicture;
    // Our packed bitmap is tried before any standard image.
    if (data->hasFormat(QString::fromLatin1(kDibMimeType))) {
        const ClipRead read = UnpackDib(data->data(QString::fromLatin1(kDibMimeType)), picture);
        // No memory stops at once, with no fallback to the standard image.
        if (read == ClipRead::NoMemory)
            return read;
        // A damaged packed bitmap (NoPicture) falls through to the standard image below.
        if (read == ClipRead::Picture) {
            if (data->hasFormat(QString::fromLatin1(kSelectionMimeType))) {
                DibGuard found;
                const ClipRead maskRead = UnpackSelectionMask(data->data(QString::fromLatin1(kSelectionMimeType)), found);
                if (maskRead == ClipRead::NoMemory) {
                    // Without its mask the paste would be the whole box:
                    // better none at all.
                    picture.reset();
                    return maskRead;
                }
                // A mask of another size is dropped, and the picture is pasted as its whole box.
                if (found && DibWidth(found.get()) == DibWidth(picture.get()) &&
                    DibHeight(found.get()) == DibHeight(picture.get()))
                    mask = std::move(found);
            }
            return ClipRead::Picture;
        }
    }
    if (data->hasImage())
        return QImageToDib(qvariant_cast<QImage>(data->imageData()), picture);
    return ClipRead::NoPicture;
}

bool ClipboardHasPicture(const QClipboard& clipboard)
{
    const QMimeData* data = clipboard.mimeData();
    if (!data)
        return false;
    // Only the formats are asked: the data themselves may have to come from
    // another program, and this is asked after every command.
    return data->hasFormat(QString::fromLatin1(kDibMimeType)) || data->hasImage();
}

bool CopyItemClick(const Document& doc, QClipboard& clipboard)
{
    // Without a picture nothing is copied, and the clipboard keeps its content.
    if (!doc.Image.Bits)
        return false;
    // Held until setMimeData takes ownership; an early return frees it.
    auto data = std::make_unique<QMimeData>();
    if (doc.HasSelection) {
        // The selection's box is clipped to the picture, so the lift never reads outside it.
        const QRect box = doc.selectionRect().intersected(QRect(0, 0, DibWidth(doc.Image), DibHeight(doc.Image)));
        DibGuard clip, clipMask;
        if (!box.isEmpty())
            raster::newdib(clip.out(), box.width(), box.height(), DibBitCount(doc.Image), doc.Image.Info,
                           tableEntries(doc.Image));
        // The mask is only made once the clip exists, so the one check below covers both.
        if (clip)
            raster::newdib(clipMask.out(), box.width(), box.height(), 1, nullptr, 0);
        if (!clipMask) {
            tellNoMemory();
            return false;
        }
        // The box's selected pixels; the others stay 0.
        LiftSelection(doc.Image, doc.SelMask, box, clip.get(), clipMask.get(), false, doc.Col2, TDibRecord{});
        data->setData(QString::fromLatin1(kDibMimeType), PackDib(clip.get()));
        data->setData(QString::fromLatin1(kSelectionMimeType), PackSelectionMask(clipMask.get()));
        // With the mask, other programs see the unselected pixels as transparent.
        data->setImageData(DibToQImage(clip.get(), &clipMask.get()));
    } else {
        // Without a selection no mask format is put on the clipboard.
        data->setData(QString::fromLatin1(kDibMimeType), PackDib(doc.Image));
        data->setImageData(DibToQImage(doc.Image));
    }
    clipboard.setMimeData(data.release());
    return true;
}

bool Lschen1Click(Document& doc)
{
    // The snapshot comes first; when it is refused, nothing is changed.
    if (!doc.Image.Bits || !doc.SaveForUndo())
        return false;
    const QRect whole(0, 0, DibWidth(doc.Image), DibHeight(doc.Image));
    if (doc.Floating || doc.FloatImage.Bits) {
        // The float goes; the picture under it comes back.
        const TDibRecord& back = doc.Background;
        // The saved background is written back only when its size and depth fit the picture;
        // otherwise the picture stays as it is.
        if (back.Bits && DibWidth(back) == whole.width() && DibHeight(back) == whole.height() &&
            DibBitCount(back) == DibBitCount(doc.Image))
            std::memcpy(doc.Image.Bits, back.Bits, raster::DibSizeImage(doc.Image));
        doc.ClearSelection();
        doc.FinishDraging();
        doc.host().repaintImage({});
        doc.host().UpdateMenuItems();
        return true;
    }
    if (!doc.HasSelection) {
        raster::recht_filled(doc.Image, 0, 0, whole.width() - 1, whole.height() - 1, doc.Col2);
        doc.host().repaintImage({});
        return true;
    }
    const QRect box = doc.selectionRect().intersected(whole);
    // Only selected pixels inside the clipped box become Col2, and only that box is repainted.
    for (int32_t y = box.top(); y <= box.bottom(); ++y)
        for (int32_t x = box.left(); x <= box.right(); ++x)
            if (doc.selectedAt(x, y))
                setpixel(doc.Image, x, y, doc.Col2);
    doc.host().repaintImage(box);
    return true;
}

bool Cut(Document& doc, QClipboard& clipboard)
{
    // The delete runs only when the copy succeeded.
    return CopyItemClick(doc, clipboard) && Lschen1Click(doc);
}

TDibRecord AlsBild1Click(const QClipboard& clipboard)
{
    DibGuard picture, mask;
    const ClipRead read = ReadClipboardPicture(clipboard.mimeData(), picture, mask);
    if (read == ClipRead::NoMemory)
        tellNoMemory();
    // The caller takes over the picture; a mask read with it is freed here.
    return read == ClipRead::Picture ? picture.release() : TDibRecord{};
}

bool PasteAlsAuswahl(Document& doc, const QClipboard& clipboard, bool transparentPaste)
{
    if (!doc.Image.Bits)
        return false;
    DibGuard picture, mask;
    const ClipRead read = ReadClipboardPicture(clipboard.mimeData(), picture, mask);
    if (read != ClipRead::Picture) {
        if (read == ClipRead::NoMemory)
            tellNoMemory();
        return false;
    }
    // Converting before the snapshot means a failed conversion leaves no undo step behind.
    if (needsConversion(doc.Image, picture.get()) && !MakeCompatibleDib(doc.Image, picture.get())) {
        tellNoMemory();
        return false;
    }
    if (!doc.SaveForUndo())
        return false;
    // Read before the release below, which empties the guard.
    const bool hasMask = bool(mask);
    return doc.InitDraging(picture.release(), mask.release(), true, DragPlaceFloat, transparentPaste, hasMask);
}

void ClearClipboard(QClipboard& clipboard) { clipboard.clear(); }

bool CropToSelection(Document& doc, const std::function<void(int)>& progress)
{
    if (!doc.Image.Bits || !doc.HasSelection)
        return false;
    // Lets the rest of the function report without checking for a missing callback.
    auto report = [&](int percent) {
        if (progress)
            progress(percent);
    };
    report(0);
    const QRect box = doc.selectionRect().intersected(QRect(0, 0, DibWidth(doc.Image), DibHeight(doc.Image)));
    DibGuard cropped;
    if (!box.isEmpty())
        raster::newdib(cropped.out(), box.width(), box.height(), DibBitCount(doc.Image), doc.Image.Info,
                       tableEntries(doc.Image));
    if (!cropped) {
        platform::MessageBox(QStringLiteral("Fehler: Konnte Bild nicht erstellen! (Zuwenig Speicher?)"));
        report(0);
        return false;
    }
    const int32_t top = box.top(), bottom = box.bottom();
    int shown = 0;
    for (int32_t y = top; y <= bottom; ++y) {
        // The last row reports 100, also when it is the only one.
        const int percent = bottom > top ? int(int64_t(y - top) * 100 / (bottom - top)) : 100;
        // Only changes are reported; since shown starts at 0, the first row's 0 is not sent again.
        if (percent != shown)
            report(shown = percent);
        for (int32_t x = box.left(); x <= box.right(); ++x)
            if (doc.selectedAt(x, y))
                setpixel(cropped.get(), x - box.left(), y - top, getpixel(doc.Image, x, y));
    }
    // The document takes over the cropped picture; the final 0 is reported before its result is
    // returned.
    const bool replaced = doc.SetNewSizedDib(cropped.release());
    report(0);
    return replaced;
}

} // namespace imageeditor
