#include "imageeditor/document.h"

#include "filters/messages.h"
#include "platform/msgbox.h"
#include "raster/dibguard.h"
#include "raster/rasterio.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace imageeditor {

using raster::DibBitCount;
using raster::DibColorCount;
using raster::DibHeight;
using raster::DibRow;
using raster::DibSizeImage;
using raster::DibWidth;
using raster::getpixel;
using raster::setpixel;

namespace {

// Shows the shared out-of-memory message.
void tellNoMemory() { filters::show(filters::noMemoryMessage()); }

// Colour-table entries to hand to newdib for a picture like dib.
int32_t tableEntries(const TDibRecord& dib)
{
    // Pictures with more than 256 colours are given 0 table entries, so only palette pictures get
    // a colour table.
    const int32_t colours = DibColorCount(dib);
    return colours > 256 ? 0 : colours;
}

// An unfilled picture of the given size with dib's bit depth, header info and colour table; check
// its Bits, which stay null when newdib fails.
TDibRecord newLike(const TDibRecord& dib, int32_t width, int32_t height)
{
    TDibRecord out;
    raster::newdib(&out, width, height, DibBitCount(dib), dib.Info, tableEntries(dib));
    return out;
}

// A copy of source; true also when source holds no image (nothing to copy).
bool copyOf(const TDibRecord& source, TDibRecord& copy)
{
    copy = raster::MakeDIBCopy(source);
    return copy.Bits || !source.Bits;
}

// Frees all five images of a snapshot and resets every field, so the slot can be overwritten or
// freed again without a double free.
void releaseSnapshot(UndoSnapshot& slot)
{
    raster::deldib(slot.Image);
    raster::deldib(slot.SelMask);
    raster::deldib(slot.Background);
    raster::deldib(slot.FloatImage);
    raster::deldib(slot.FloatMask);
    slot = UndoSnapshot{};
}

// Bits are counted from the most significant end: x = 10 reads bit 5 of byte 1 (mask 0x20).
bool bitAt(const uint8_t* row, int32_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; }

// Sets the bits from..to - 1 of a 1-bit row to value.
void setBits(uint8_t* row, int32_t from, int32_t to, bool value)
{
    for (int32_t x = from; x < to; ++x) {
        const auto bit = uint8_t(0x80 >> (x & 7));
        if (value)
            row[x >> 3] |= bit;
        else
            row[x >> 3] &= uint8_t(~bit);
    }
}

uint32_t readPixel(const uint8_t* p, int bytes)
{
    // A 24-bit pixel is stored blue, green, red, so it is packed back with platform::RGB to
    // compare against col2. An 8-bit pixel is its palette index.
    return bytes == 3 ? platform::RGB(p[2], p[1], p[0]) : p[0];
}

// Calls run(from, to) for every run of set bits within begin..end - 1 of a
// 1-bit row, skipping whole bytes where it can.
template <class Run>
void forEachRun(const uint8_t* row, int32_t begin, int32_t end, Run run)
{
    int32_t x = begin;
    while (x < end) {
        while (x < end && !bitAt(row, x))
            x += ((x & 7) == 0 && row[x >> 3] == 0) ? 8 : 1;
        if (x >= end)
            break;
        int32_t to = x;
        while (to < end && bitAt(row, to))
            to += ((to & 7) == 0 && row[to >> 3] == 0xFF) ? 8 : 1;
        // Skipping a whole 0xFF byte can overshoot: with end = 5 and a first byte of 0xFF, to
        // reaches 8 and is cut back to 5. Example: bytes {0x00, 0xFF, 0xF0} over 0..19 give one
        // call, run(8, 20).
        to = std::min(to, end);
        run(x, to);
        x = to;
    }
}

} // namespace

void ZoomStepIn(int& num, int& den)
{
    // Zooming in first shrinks the denominator to 1, then grows the numerator up to 16. The range
    // is 1:16 to 16:1, and at 16:1 nothing changes.
    if (den > 1)
        --den;
    else if (num < 16)
        ++num;
}

void ZoomStepOut(int& num, int& den)
{
    // The mirror of ZoomStepIn: the numerator drops to 1 first, then the denominator grows up to
    // 16.
    if (num > 1)
        --num;
    else if (den < 16)
        ++den;
}

// The zoom list runs from 16:1 at index 0 to 1:16 at index 30. Examples: 16:1 gives 0, 2:1 gives
// 14, 1:1 gives 15, 1:2 gives 16 and 1:16 gives 30. A ratio with both parts above 1 is ranked by
// its numerator only.
int ZoomBoxIndex(int num, int den)
{
    if (num > 1)
        return 16 - num;
    if (den > 1)
        return den + 14;
    return 15;
}

void ZoomFromBoxIndex(int index, int& num, int& den)
{
    // An out-of-range index is clamped, so it yields 16:1 or 1:16. The result is the inverse of
    // ZoomBoxIndex: index 3 gives 13:1, and index 20 gives 1:6.
    index = std::clamp(index, 0, 30);
    if (index < 15) {
        num = 16 - index;
        den = 1;
    } else if (index == 15) {
        num = den = 1;
    } else {
        num = 1;
        den = index - 14;
    }
}

void DrawFloatReference(const TDibRecord& image, const TDibRecord& selMask, const TDibRecord& floatImage,
                        const TDibRecord& floatMask, bool hasMask, bool transparent, uint32_t col2,
                        int32_t ox, int32_t oy, bool drawPixels, bool updateMask)
{
    const int32_t fw = DibWidth(floatImage);
    const int32_t fh = DibHeight(floatImage);
    // A float without a mask counts every one of its pixels. With a mask, only pixels whose mask
    // bit is 1 belong to it.
    auto belongs = [&](int32_t fx, int32_t fy) { return !hasMask || getpixel(floatMask, fx, fy) == 1; };
    if (transparent) {
        for (int32_t fx = 0; fx < fw; ++fx) {
            for (int32_t fy = 0; fy < fh; ++fy) {
                if (!belongs(fx, fy))
                    continue;
                const uint32_t v = getpixel(floatImage, fx, fy);
                // Pixels in the second colour stay off the picture. When the mask is updated they
                // also leave both the selection and the float mask, so later moves no longer carry
                // them.
                if (v != col2) {
                    setpixel(image, ox + fx, oy + fy, v);
                    if (updateMask)
                        setpixel(selMask, ox + fx, oy + fy, 1);
                } else if (updateMask) {
                    setpixel(selMask, ox + fx, oy + fy, 0);
                    setpixel(floatMask, fx, fy, 0);
                }
            }
        }
        return;
    }
    if (drawPixels) {
        for (int32_t fx = 0; fx < fw; ++fx)
            for (int32_t fy = 0; fy < fh; ++fy)
                if (belongs(fx, fy))
                    setpixel(image, ox + fx, oy + fy, getpixel(floatImage, fx, fy));
    }
    if (updateMask) {
        for (int32_t fx = 0; fx < fw; ++fx)
            for (int32_t fy = 0; fy < fh; ++fy)
                if (belongs(fx, fy))
                    setpixel(selMask, ox + fx, oy + fy, 1);
    }
}

void DrawFloat(const TDibRecord& image, const TDibRecord& selMask, const TDibRecord& floatImage,
               const TDibRecord& floatMask, bool hasMask, bool transparent, uint32_t col2, int32_t ox,
               int32_t oy, bool drawPixels, bool updateMask)
{
    const int bits = DibBitCount(image);
    // The row path requires matching 8- or 24-bit depths, a mask whenever hasMask is set, and a
    // selection mask the size of the picture whenever the mask is to be updated. Any other
    // combination goes through the per-pixel reference.
    const bool rows = image.Bits && floatImage.Bits && (bits == 8 || bits == 24) &&
                      DibBitCount(floatImage) == bits && (!hasMask || floatMask.Bits) &&
                      (!updateMask || (selMask.Bits && DibWidth(selMask) == DibWidth(image) &&
                                       DibHeight(selMask) == DibHeight(image)));
    if (!rows) {
        DrawFloatReference(image, selMask, floatImage, floatMask, hasMask, transparent, col2, ox, oy,
                           drawPixels, updateMask);
        return;
    }
    const int bytes = bits / 8;
    const int32_t width = DibWidth(image);
    const int32_t height = DibHeight(image);
    const int32_t fw = DibWidth(floatImage);
    const int32_t fh = DibHeight(floatImage);
    // The float columns that land inside the picture.
    const int32_t fx0 = std::clamp(-ox, 0, fw);
    // Example: in a picture 100 wide with a float 30 wide, ox = -10 gives columns 10..29 at x
    // 0..19, ox = 90 gives columns 0..9 at x 90..99, and ox = 120 gives no columns at all.
    const int32_t fx1 = std::clamp(width - ox, fx0, fw);
    for (int32_t fy = 0; fy < fh; ++fy) {
        const int32_t y = oy + fy;
        const bool rowInside = y >= 0 && y < height;
        uint8_t* maskRow = hasMask ? DibRow(floatMask, fy) : nullptr;
        if (transparent) {
            // Transparent pixels leave the float even where it lies outside
            // the picture.
            if (!rowInside && !(updateMask && maskRow))
                continue;
            const uint8_t* src = DibRow(floatImage, fy);
            uint8_t* dst = rowInside ? DibRow(image, y) : nullptr;
            uint8_t* sel = rowInside && updateMask ? DibRow(selMask, y) : nullptr;
            for (int32_t fx = 0; fx < fw; ++fx) {
                if (maskRow && !bitAt(maskRow, fx))
                    continue;
                const bool inside = rowInside && fx >= fx0 && fx < fx1;
                const uint32_t v = readPixel(src + ptrdiff_t(fx) * bytes, bytes);
                if (v != col2) {
                    if (inside) {
                        std::memcpy(dst + ptrdiff_t(ox + fx) * bytes, src + ptrdiff_t(fx) * bytes, bytes);
                        if (sel)
                            setBits(sel, ox + fx, ox + fx + 1, true);
                    }
                } else if (updateMask) {
                    // sel is never null here, because an inside pixel needs rowInside and this
                    // branch needs updateMask.
                    if (inside)
                        setBits(sel, ox + fx, ox + fx + 1, false);
                    if (maskRow)
                        setBits(maskRow, fx, fx + 1, false);
                }
            }
            continue;
        }
        // Opaque rows outside the picture, or with no column inside it, have nothing to draw or
        // select.
        if (!rowInside || fx0 >= fx1)
            continue;
        const uint8_t* src = DibRow(floatImage, fy);
        uint8_t* dst = DibRow(image, y);
        uint8_t* sel = updateMask ? DibRow(selMask, y) : nullptr;
        auto run = [&](int32_t from, int32_t to) {
            if (drawPixels)
                std::memcpy(dst + ptrdiff_t(ox + from) * bytes, src + ptrdiff_t(from) * bytes,
                            size_t(to - from) * bytes);
            if (sel)
                setBits(sel, ox + from, ox + to, true);
        };
        // With a mask, only runs of set mask bits within the visible columns are copied. Without
        // one, the visible span goes in a single memcpy.
        if (maskRow)
            forEachRun(maskRow, fx0, fx1, run);
        else
            run(fx0, fx1);
    }
}

void LiftSelectionReference(const TDibRecord& image, const TDibRecord& selMask, const QRect& box,
                            const TDibRecord& floatImage, const TDibRecord& floatMask, bool cut, uint32_t col2,
                            const TDibRecord& background)
{
    // Walks the box inclusively, so box must lie within the picture and the selection mask. The
    // float mask takes every mask bit in the box, set or not.
    for (int32_t y = box.top(); y <= box.bottom(); ++y) {
        for (int32_t x = box.left(); x <= box.right(); ++x) {
            const uint32_t m = getpixel(selMask, x, y);
            if (m == 1) {
                setpixel(floatImage, x - box.left(), y - box.top(), getpixel(image, x, y));
                // Cutting leaves col2 behind in both the picture and the background copy, so the
                // next DragMove shows the hole left by the float.
                if (cut) {
                    setpixel(image, x, y, col2);
                    setpixel(background, x, y, col2);
                }
            }
            setpixel(floatMask, x - box.left(), y - box.top(), m);
        }
    }
}

void LiftSelection(const TDibRecord& image, const TDibRecord& selMask, const QRect& box, const TDibRecord& floatImage,
                   const TDibRecord& floatMask, bool cut, uint32_t col2, const TDibRecord& background)
{
    const int bits = DibBitCount(image);
    const QRect whole(0, 0, DibWidth(image), DibHeight(image));
    // The row path requires the box to lie inside the picture, a float and float mask at least the
    // box's size, and a selection mask of the picture's size. A background is optional, but when
    // present it must match the picture.
    const bool rows = image.Bits && selMask.Bits && floatImage.Bits && floatMask.Bits && (bits == 8 || bits == 24) &&
                      DibBitCount(floatImage) == bits && whole.contains(box) &&
                      DibWidth(selMask) == whole.width() && DibHeight(selMask) == whole.height() &&
                      DibWidth(floatImage) >= box.width() && DibHeight(floatImage) >= box.height() &&
                      DibWidth(floatMask) >= box.width() && DibHeight(floatMask) >= box.height() &&
                      (!background.Bits || (DibBitCount(background) == bits && DibWidth(background) == whole.width() &&
                                            DibHeight(background) == whole.height()));
    if (!rows) {
        LiftSelectionReference(image, selMask, box, floatImage, floatMask, cut, col2, background);
        return;
    }
    const int bytes = bits / 8;
    // Holds the three low bytes of col2, highest first, for 24-bit pixels. 8-bit pixels use only
    // its low byte, as an index.
    const uint8_t fill[3] = {uint8_t(col2 >> 16), uint8_t(col2 >> 8), uint8_t(col2)};
    auto paint = [&](uint8_t* row, int32_t from, int32_t to) {
        if (bytes == 1) {
            std::memset(row + from, int(col2 & 0xFF), size_t(to - from));
            return;
        }
        for (int32_t x = from; x < to; ++x)
            std::memcpy(row + ptrdiff_t(x) * 3, fill, 3);
    };
    for (int32_t y = box.top(); y <= box.bottom(); ++y) {
        const uint8_t* maskRow = DibRow(selMask, y);
        uint8_t* src = DibRow(image, y);
        uint8_t* dst = DibRow(floatImage, y - box.top());
        uint8_t* floatMaskRow = DibRow(floatMask, y - box.top());
        // The background is only painted when cutting and when one was given.
        uint8_t* backRow = cut && background.Bits ? DibRow(background, y) : nullptr;
        // The float mask is copied bit by bit for every column of the box, so its clear bits are
        // written too.
        for (int32_t x = box.left(); x <= box.right(); ++x)
            setBits(floatMaskRow, x - box.left(), x - box.left() + 1, bitAt(maskRow, x));
        forEachRun(maskRow, box.left(), box.right() + 1, [&](int32_t from, int32_t to) {
            std::memcpy(dst + ptrdiff_t(from - box.left()) * bytes, src + ptrdiff_t(from) * bytes,
                        size_t(to - from) * bytes);
            if (cut) {
                paint(src, from, to);
                if (backRow)
                    paint(backRow, from, to);
            }
        });
    }
}

void RefreshFloatReference(const TDibRecord& image, const TDibRecord& selMask, const TDibRecord& floatImage,
                           int32_t ox, int32_t oy)
{
    // Copies picture pixels into the float wherever the picture's selection mask is set, so edits
    // made on a placed float are not lost when it is lifted again.
    for (int32_t fy = 0; fy < DibHeight(floatImage); ++fy)
        for (int32_t fx = 0; fx < DibWidth(floatImage); ++fx)
            if (getpixel(selMask, ox + fx, oy + fy) == 1)
                setpixel(floatImage, fx, fy, getpixel(image, ox + fx, oy + fy));
}

void RefreshFloat(const TDibRecord& image, const TDibRecord& selMask, const TDibRecord& floatImage, int32_t ox,
                  int32_t oy)
{
    const int bits = DibBitCount(image);
    const bool rows = image.Bits && selMask.Bits && floatImage.Bits && (bits == 8 || bits == 24) &&
                      DibBitCount(floatImage) == bits && DibWidth(selMask) == DibWidth(image) &&
                      DibHeight(selMask) == DibHeight(image);
    if (!rows) {
        RefreshFloatReference(image, selMask, floatImage, ox, oy);
        return;
    }
    const int bytes = bits / 8;
    const int32_t fw = DibWidth(floatImage);
    // The same column clipping as in DrawFloat. The runs are then sought in the selection row in
    // picture columns, and from - ox converts them back to float columns.
    const int32_t fx0 = std::clamp(-ox, 0, fw);
    const int32_t fx1 = std::clamp(DibWidth(image) - ox, fx0, fw);
    for (int32_t fy = 0; fy < DibHeight(floatImage); ++fy) {
        const int32_t y = oy + fy;
        if (y < 0 || y >= DibHeight(image) || fx0 >= fx1)
            continue;
        const uint8_t* src = DibRow(image, y);
        uint8_t* dst = DibRow(floatImage, fy);
        forEachRun(DibRow(selMask, y), ox + fx0, ox + fx1, [&](int32_t from, int32_t to) {
            std::memcpy(dst + ptrdiff_t(from - ox) * bytes, src + ptrdiff_t(from) * bytes, size_t(to - from) * bytes);
        });
    }
}

Document::Document(DocumentHost* host)
{
    // A host must be given: every change is reported through it without a null check.
    setHost(host);
}

Document::~Document()
{
    // Float and undo images go first, then the picture and its mask.
    releaseFloat();
    EmptyUndo();
    raster::deldib(Image);
    raster::deldib(SelMask);
}

bool Document::selectedAt(int32_t x, int32_t y) const
{
    // Without a mask nothing counts as selected.
    return SelMask.Bits && getpixel(SelMask, x, y) == 1;
}

void Document::requestRepaint(const QRect& imageRect)
{
    // Empty rects, such as selectionRect() with no selection or floatRect() with no float, are not
    // passed on to the host.
    if (!imageRect.isEmpty())
        m_host->repaintImage(imageRect);
}

bool Document::makeEmptyMask(TDibRecord& mask, int32_t width, int32_t height)
{
    // The record is overwritten, not freed, so the caller must have released whatever it held. On
    // failure Bits stay null.
    mask = TDibRecord{};
    raster::newdib(&mask, width, height, 1, nullptr, 0);
    return mask.Bits != nullptr;
}

QRect Document::floatRect() const
{
    if (!FloatImage.Bits)
        return {};
    return QRect(FloatLeft, FloatTop, DibWidth(FloatImage), DibHeight(FloatImage));
}

QRect Document::selectionRect() const
{
    if (!HasSelection)
        return {};
    // The corners are inclusive: SelLeft 2 and SelRight 5 give a width of 4.
    return QRect(QPoint(SelLeft, SelTop), QPoint(SelRight, SelBottom));
}

void Document::ClearSelection()
{
    // The old area is repainted before the mask is cleared, so its marching ants are removed from
    // the view.
    requestRepaint(selectionRect());
    if (SelMask.Bits)
        std::memset(SelMask.Bits, 0, DibSizeImage(SelMask));
    Outline.clear();
    HasSelection = false;
}

// Releases the float's images whether or not it was dropped yet (a float
// being placed or moved owns them as well), ending its mouse action.
void Document::releaseFloat()
{
    if (DragMode == DragMoveFloat || DragMode == DragPlaceFloat) {
        DragMode = DragNone;
        EndTracking();
    }
    Floating = false;
    FloatPlaced = false;
    raster::deldib(FloatImage);
    raster::deldib(FloatMask);
    raster::deldib(Background);
    FloatHasMask = false;
    FloatTransparent = false;
}

// The new mask is made before anything is released, so a failure leaves the old picture, its float
// and its undo steps untouched. On success the document owns image.
bool Document::TakeImage(const TDibRecord& image, const QString& name)
{
    if (!image.Bits)
        return false;
    TDibRecord mask;
    if (!makeEmptyMask(mask, DibWidth(image), DibHeight(image))) {
        platform::MessageBox(QStringLiteral("Konnte Bitmap nicht erstellen."),
                             QStringLiteral("Nicht genug freier Speicher(?)!"), platform::MsgIcon::Error);
        return false;
    }
    releaseFloat();
    EmptyUndo();
    raster::deldib(Image);
    raster::deldib(SelMask);
    Outline.clear();
    HasSelection = false;
    DragMode = DragNone;
    EndTracking();
    Image = image;
    SelMask = mask;
    ZoomNum = ZoomDen = 1;
    DocName = name;
    // The file the previous picture came from or went to is not this
    // picture's: saving it asks for a name (Open sets the file afterwards).
    forgetFile();
    UpdateCaption();
    m_host->SetZoom(1, 1);
    m_host->repaintColorBar();
    // Colour 1 becomes index 0 and colour 2 the last colour: 255 for a 256-colour picture.
    setcol1(0);
    setcol2(uint32_t(DibColorCount(Image) - 1));
    m_host->repaintImage({});
    m_host->UpdateMenuItems();
    return true;
}

void Document::ResetDocument()
{
    raster::deldib(SelMask);
    Outline.clear();
    HasSelection = false;
    releaseFloat();
    EmptyUndo();
    DragMode = DragNone;
    EndTracking();
    // The previous picture belongs to the caller now.
    Image = TDibRecord{};
    raster::newdib(&Image, 320, 200, 24, nullptr, 0);
    if (Image.Bits)
        makeEmptyMask(SelMask, 320, 200);
    Modified = false;
    forgetFile();
    // The current zoom is kept and only reapplied to the new size.
    m_host->SetZoom(ZoomNum, ZoomDen);
    m_host->repaintImage({});
    m_host->UpdateMenuItems();
}

void Document::forgetFile()
{
    DocPath.clear();
    DocFormat = 0;
    HasDocPath = false;
}

// Rebuilds the outline and the bounding box from the mask. The bounds start inverted (left = width
// - 1, right = 0), so the first point found sets all four of them.
void Document::UpdateSelddib()
{
    const QRect before = selectionRect();
    Outline.clear();
    AntsPhase = 0;
    HasSelection = false;
    const int32_t width = DibWidth(SelMask);
    const int32_t height = DibHeight(SelMask);
    SelLeft = width - 1;
    SelTop = height - 1;
    SelRight = 0;
    SelBottom = 0;
    auto add = [&](int32_t x, int32_t y) {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return;
        Outline.push_back({x, y});
        SelLeft = std::min(SelLeft, x);
        SelTop = std::min(SelTop, y);
        SelRight = std::max(SelRight, x);
        SelBottom = std::max(SelBottom, y);
        HasSelection = true;
    };
    if (SelMask.Bits) {
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* row = DibRow(SelMask, y);
            const uint8_t* below = y + 1 < height ? DibRow(SelMask, y + 1) : nullptr;
            const bool borderRow = y == 0 || y == height - 1;
            for (int32_t x = 0; x < width; ++x) {
                const bool m = bitAt(row, x);
                // On the picture's border every set pixel is part of the outline.
                if (borderRow || x == 0 || x == width - 1) {
                    if (m)
                        add(x, y);
                    continue;
                }
                const bool r = bitAt(row, x + 1);
                const bool b = bitAt(below, x);
                // Inside the picture, each transition to the right or below adds the set pixel of
                // the pair. In a row 0 1 1 0 starting at x = 3, x = 3 adds 4 and x = 5 adds 5. A
                // pixel can be added twice, once for each direction. Every non-empty mask yields
                // at least one point, so HasSelection follows the mask.
                if (!m && r)
                    add(x + 1, y);
                else if (m && !r)
                    add(x, y);
                if (!m && b)
                    add(x, y + 1);
                else if (m && !b)
                    add(x, y);
            }
        }
    }
    requestRepaint(before);
    requestRepaint(selectionRect());
    m_host->UpdateMenuItems();
}

bool Document::MakeSelectionDragable()
{
    // Refuses while a float exists: the float's images would otherwise be overwritten without
    // being freed.
    if (!Image.Bits || !HasSelection || Floating || FloatImage.Bits)
        return false;
    const int32_t w = SelRight - SelLeft + 1;
    const int32_t h = SelBottom - SelTop + 1;
    raster::DibGuard floatImage(newLike(Image, w, h));
    if (!floatImage) {
        tellNoMemory();
        return false;
    }
    raster::DibGuard floatMask;
    raster::newdib(floatMask.out(), w, h, 1, nullptr, 0);
    if (!floatMask) {
        tellNoMemory();
        return false;
    }
    // The selection is copied, not cut, so the picture is unchanged and Background is a full copy
    // that still shows the selected pixels under the float.
    LiftSelection(Image, SelMask, selectionRect(), floatImage.get(), floatMask.get(), false, 0, TDibRecord{});
    TDibRecord background;
    if (!copyOf(Image, background)) {
        tellNoMemory();
        return false;
    }
    FloatOffsetX = -toView(SelLeft);
    FloatOffsetY = -toView(SelTop);
    Background = background;
    // The guards give up their images only after every allocation has succeeded. Any early return
    // above frees what was made.
    FloatImage = floatImage.release();
    FloatMask = floatMask.release();
    FloatTransparent = false;
    FloatHasMask = true;
    Floating = true;
    FloatLeft = SelLeft;
    FloatTop = SelTop;
    FloatPlaced = true;
    m_host->UpdateMenuItems();
    return true;
}

bool Document::startFloat(TDibRecord image, TDibRecord mask, TDibRecord background, int32_t mode,
                          bool transparent, bool hasMask)
{
    // The mask belongs to the float only when hasMask is set; otherwise it is not taken over.
    TDibRecord floatMask = hasMask ? mask : TDibRecord{};
    // A transparent float needs a mask of its own: its transparent pixels
    // leave the float at the first drop and must stay out of it when it is
    // moved again.
    if (transparent && !hasMask) {
        if (!makeEmptyMask(floatMask, DibWidth(image), DibHeight(image))) {
            // On failure the images handed in are freed here, since startFloat owns them from the
            // call on.
            raster::deldib(background);
            raster::deldib(image);
            tellNoMemory();
            return false;
        }
        std::memset(floatMask.Bits, 0xFF, DibSizeImage(floatMask));
        hasMask = true;
    }
    // Any earlier float must already be released: its images are overwritten here without being
    // freed.
    Background = background;
    DragMode = mode;
    Tracking = true;
    // Records the serial of the newest undo step, or 0 when there is none or the float is not
    // being placed. CancelPlacing uses it to tell whether that step is still on top.
    m_placingSnapshot = mode == DragPlaceFloat && UndoCount > 0 ? UndoSlots[size_t(UndoCount - 1)].Serial : 0;
    CurX = DibWidth(Image) / 2;
    CurY = DibHeight(Image) / 2;
    if (!Captured)
        Captured = m_host->captureMouse();
    FloatTransparent = transparent;
    FloatImage = image;
    FloatMask = floatMask;
    FloatHasMask = hasMask;
    // Nothing is drawn yet, so the first DragMove has no old rect to repaint.
    FloatPlaced = false;
    ClearSelection();
    m_host->UpdateMenuItems();
    return true;
}

bool Document::InitDraging(const TDibRecord& image, const TDibRecord& mask, bool resetPosition, int32_t mode,
                           bool transparent, bool hasMask)
{
    // The offsets are reset before FinishDraging, which leaves them alone.
    if (resetPosition)
        FloatOffsetX = FloatOffsetY = 0;
    FinishDraging();
    TDibRecord background;
    const bool pixels = Image.Bits && image.Bits;
    if (!pixels || !copyOf(Image, background)) {
        TDibRecord given = image;
        // The images handed in are freed on failure too, so the caller never keeps them after this
        // call. The mask is freed only when it was handed in, that is, when hasMask is set.
        raster::deldib(given);
        if (hasMask) {
            TDibRecord givenMask = mask;
            raster::deldib(givenMask);
        }
        // Only a copy that failed is news; a float without pixels is the
        // caller's to tell.
        if (pixels)
            tellNoMemory();
        return false;
    }
    return startFloat(image, mask, background, mode, transparent, hasMask);
}

bool Document::StartSelectionDrag(int32_t x, int32_t y)
{
    if (!Image.Bits)
        return false;
    if (Floating && FloatImage.Bits) {
        // Edits made to the placed float travel with it.
        RefreshFloat(Image, SelMask, FloatImage, FloatLeft, FloatTop);
        DragMode = DragMoveFloat;
        Tracking = true;
        CurX = x;
        CurY = y;
        FloatOffsetX = toView(FloatLeft) - x;
        FloatOffsetY = toView(FloatTop) - y;
        if (!Captured)
            Captured = m_host->captureMouse();
        ClearSelection();
    } else {
        if (!HasSelection)
            return false;
        const int32_t w = SelRight - SelLeft + 1;
        const int32_t h = SelBottom - SelTop + 1;
        raster::DibGuard floatImage(newLike(Image, w, h));
        raster::DibGuard floatMask;
        // Each allocation is tried only after the one before it succeeded, so checking background
        // alone covers all three.
        if (floatImage)
            raster::newdib(floatMask.out(), w, h, 1, nullptr, 0);
        raster::DibGuard background;
        if (floatMask)
            *background.out() = raster::MakeDIBCopy(Image);
        if (!background) {
            tellNoMemory();
            return false;
        }
        // Cut the selection out: the float takes its pixels, the picture
        // (and the background under the float) keeps Col2 there.
        LiftSelection(Image, SelMask, selectionRect(), floatImage.get(), floatMask.get(), true, Col2,
                      background.get());
        FloatOffsetX = toView(SelLeft) - x;
        FloatOffsetY = toView(SelTop) - y;
        const QRect cut = selectionRect();
        // This frees any leftover float state; the new images are still held by the guards.
        FinishDraging();
        // startFloat can only fail while making a mask for a transparent float, which this masked,
        // opaque call never does, so its result is not checked.
        startFloat(floatImage.release(), floatMask.release(), background.release(), DragMoveFloat, false, true);
        FloatLeft = cut.left();
        FloatTop = cut.top();
        // Marks the cut area as drawn, so the first DragMove repaints the hole at the old
        // position.
        FloatPlaced = true;
        requestRepaint(cut);
    }
    DragMove(x, y);
    return true;
}

void Document::DrawDragedDib(int32_t x, int32_t y, bool drawPixels, bool updateMask)
{
    // Mouse positions arrive in view coordinates and the float is drawn in picture coordinates.
    DrawFloatAt(toImage(x), toImage(y), drawPixels, updateMask);
}

void Document::DrawFloatAt(int32_t ox, int32_t oy, bool drawPixels, bool updateMask)
{
    if (!FloatImage.Bits)
        return;
    DrawFloat(Image, SelMask, FloatImage, FloatMask, FloatHasMask, FloatTransparent, Col2, ox, oy, drawPixels,
              updateMask);
    // After a drop with mask update, the transparent pixels have already left the float mask, so
    // the float is treated as opaque from then on.
    if (updateMask && FloatTransparent)
        FloatTransparent = false;
    FloatLeft = ox;
    FloatTop = oy;
    FloatPlaced = true;
}

bool Document::floatMatchesImage()
{
    if (!FloatImage.Bits || !Background.Bits)
        return false;
    // The whole-picture memcpy from Background needs the same size and depth, and the float must
    // share the picture's depth.
    if (Image.Bits && DibWidth(Background) == DibWidth(Image) && DibHeight(Background) == DibHeight(Image) &&
        DibBitCount(Background) == DibBitCount(Image) && DibBitCount(FloatImage) == DibBitCount(Image))
        return true;
    // The picture was replaced under the float: the float belonged to the
    // one before and is dropped.
    releaseFloat();
    m_host->UpdateMenuItems();
    return false;
}

void Document::DragMove(int32_t x, int32_t y)
{
    if (!floatMatchesImage())
        return;
    const QRect before = FloatPlaced ? floatRect() : QRect();
    // Each move starts again from the picture as it is under the float, then draws the float at
    // the new place without touching the selection. Both the old and the new rect are repainted.
    std::memcpy(Image.Bits, Background.Bits, DibSizeImage(Image));
    DrawDragedDib(x + FloatOffsetX, y + FloatOffsetY, true, false);
    requestRepaint(before);
    requestRepaint(floatRect());
}

void Document::DragEnd(int32_t x, int32_t y)
{
    DragMode = DragNone;
    EndTracking();
    if (!floatMatchesImage())
        return;
    const QRect before = FloatPlaced ? floatRect() : QRect();
    std::memcpy(Image.Bits, Background.Bits, DibSizeImage(Image));
    // This time the mask is updated, so the selection becomes the float's footprint. UpdateSelddib
    // then draws its outline, and Floating keeps the piece liftable.
    DrawDragedDib(x + FloatOffsetX, y + FloatOffsetY, true, true);
    UpdateSelddib();
    Floating = true;
    requestRepaint(before);
    requestRepaint(floatRect());
    m_host->UpdateMenuItems();
}

void Document::DrawBehindFloat(const std::function<QRect(const TDibRecord&)>& draw)
{
    if (!Image.Bits)
        return;
    // With a placed float, draw paints into Background and the picture is rebuilt from it with the
    // float on top, so the edit appears behind the float. draw returns the changed rect; an empty
    // rect means nothing changed and nothing is rebuilt.
    const bool behind = FloatPlaced && floatMatchesImage();
    const QRect changed = draw(behind ? Background : Image);
    if (behind && !changed.isEmpty()) {
        std::memcpy(Image.Bits, Background.Bits, DibSizeImage(Image));
        DrawFloat(Image, SelMask, FloatImage, FloatMask, FloatHasMask, FloatTransparent, Col2, FloatLeft, FloatTop,
                  true, false);
    }
    if (!changed.isEmpty())
        requestRepaint(changed);
}

// After an edit to the picture within rect, each edited pixel is copied into the float where the
// float shows, and into Background everywhere else. The next DragMove, which redraws from both,
// then keeps the edit.
void Document::KeepEditWithFloat(const QRect& rect)
{
    if (!FloatPlaced || rect.isEmpty() || !floatMatchesImage())
        return;
    const QRect area = rect & QRect(0, 0, DibWidth(Image), DibHeight(Image));
    const QRect onFloat = area & floatRect();
    const int32_t bytes = DibBitCount(Image) / 8;
    for (int32_t y = area.top(); y <= area.bottom(); ++y) {
        const bool floatRow = y >= onFloat.top() && y <= onFloat.bottom();
        for (int32_t x = area.left(); x <= area.right(); ++x) {
            if (floatRow && x >= onFloat.left() && x <= onFloat.right()) {
                const int32_t fx = x - FloatLeft, fy = y - FloatTop;
                const uint32_t v = getpixel(FloatImage, fx, fy);
                const bool drawn = (!FloatHasMask || getpixel(FloatMask, fx, fy) == 1) &&
                                   !(FloatTransparent && v == Col2);
                if (drawn) {
                    setpixel(FloatImage, fx, fy, getpixel(Image, x, y));
                    continue;
                }
            } else if (bytes > 0) {
                // The run up to the float's columns or the area's end at once.
                const int32_t end = floatRow && x < onFloat.left() ? onFloat.left() : area.right() + 1;
                const size_t at = size_t(x) * size_t(bytes);
                std::memcpy(raster::DibRow(Background, y) + at, raster::DibRow(Image, y) + at,
                            size_t(end - x) * size_t(bytes));
                // Set to end - 1 because the loop's ++x then lands on end.
                x = end - 1;
                continue;
            }
            setpixel(Background, x, y, getpixel(Image, x, y));
        }
    }
}

void Document::FinishDraging()
{
    // Nothing to do when there is no float state. Otherwise the float's images are freed, and the
    // picture keeps the float as it was last drawn.
    if (!Floating && !FloatImage.Bits && !Background.Bits)
        return;
    releaseFloat();
    m_host->UpdateMenuItems();
}

bool Document::CancelPlacing()
{
    if (DragMode != DragPlaceFloat || !Tracking)
        return false;
    // Cancels by undoing only if the newest undo step is still the one that was on top when
    // placing began.
    const bool ownStep = m_placingSnapshot != 0 && UndoCount > 0 &&
                         UndoSlots[size_t(UndoCount - 1)].Serial == m_placingSnapshot;
    m_placingSnapshot = 0;
    if (ownStep) {
        const bool wasModified = UndoSlots[size_t(UndoCount - 1)].Modified;
        LoadFromUndo();
        // LoadFromUndo returns early, keeping the float, when it cannot make a mask. In that case
        // the picture is restored from Background below instead. The Modified flag the step
        // recorded is put back, since SaveForUndo had set it.
        if (DragMode == DragNone) {
            if (Modified != wasModified) {
                Modified = wasModified;
                UpdateCaption();
            }
            return true;
        }
    }
    // Without its step: the picture as it is under the float.
    const QRect drawn = FloatPlaced ? floatRect() : QRect();
    // Without a matching background, the float was already dropped by floatMatchesImage and the
    // picture is left as it is.
    if (floatMatchesImage())
        std::memcpy(Image.Bits, Background.Bits, DibSizeImage(Image));
    releaseFloat();
    requestRepaint(drawn);
    m_host->UpdateMenuItems();
    return true;
}

void Document::StartTracking(int32_t x, int32_t y)
{
    Tracking = true;
    StartX = PrevX = CurX = x;
    StartY = PrevY = CurY = y;
    // The mouse is captured once and released only by EndTracking.
    if (!Captured)
        Captured = m_host->captureMouse();
}

void Document::EndTracking()
{
    Tracking = false;
    if (Captured) {
        Captured = false;
        m_host->releaseMouse();
    }
}

// A snapshot is made whole or not at all: when any copy fails the copies
// made so far are released, the memory message is shown and the document
// stays as it was, so the caller must not go on with its edit.
bool Document::SaveForUndo()
{
    if (!Image.Bits)
        return false;
    UndoSnapshot slot;
    bool ok = copyOf(Image, slot.Image);
    slot.HasSelection = HasSelection;
    // The mask is copied only with a selection, and the float only when there is also a float.
    // LoadFromUndo restores the same parts.
    if (ok && HasSelection) {
        ok = copyOf(SelMask, slot.SelMask);
        slot.Floating = Floating;
        if (ok && Floating) {
            ok = copyOf(Background, slot.Background) && copyOf(FloatImage, slot.FloatImage) &&
                 copyOf(FloatMask, slot.FloatMask);
            slot.FloatTransparent = FloatTransparent;
            slot.FloatHasMask = FloatHasMask;
            slot.FloatLeft = FloatLeft;
            slot.FloatTop = FloatTop;
        }
    }
    if (!ok) {
        releaseSnapshot(slot);
        tellNoMemory();
        return false;
    }
    slot.Modified = Modified;
    // Serials only grow, so an old step is never mistaken for a newer one. The picture is marked
    // modified before the edit the caller is about to make.
    slot.Serial = ++m_snapshotSerial;
    if (!Modified) {
        Modified = true;
        UpdateCaption();
    }
    // At most three steps are kept: with three held, the oldest is dropped before the new one is
    // appended last.
    if (UndoCount > 2)
        FreeUndoBuffer(1);
    ++UndoCount;
    UndoSlots[size_t(UndoCount - 1)] = slot;
    m_host->UpdateMenuItems();
    return true;
}

void Document::LoadFromUndo()
{
    if (UndoCount <= 0)
        return;
    // The document takes the snapshot's images over, and the slot is emptied afterwards so they
    // are not freed twice.
    UndoSnapshot& slot = UndoSlots[size_t(UndoCount - 1)];
    const bool sizeChanged = DibWidth(slot.Image) != DibWidth(Image) || DibHeight(slot.Image) != DibHeight(Image);
    // A snapshot without selection keeps the current mask, which must have
    // the restored picture's size.
    TDibRecord newMask;
    // The new mask is made before anything is released, so a failure leaves the document and the
    // step untouched.
    if (!slot.HasSelection && sizeChanged &&
        !makeEmptyMask(newMask, DibWidth(slot.Image), DibHeight(slot.Image))) {
        tellNoMemory();
        return;
    }
    // The current float belongs to the picture being replaced.
    releaseFloat();
    raster::deldib(Image);
    Image = slot.Image;
    HasSelection = slot.HasSelection;
    if (slot.HasSelection) {
        raster::deldib(SelMask);
        SelMask = slot.SelMask;
        if (slot.Floating) {
            Background = slot.Background;
            FloatImage = slot.FloatImage;
            FloatMask = slot.FloatMask;
            FloatTransparent = slot.FloatTransparent;
            FloatHasMask = slot.FloatHasMask;
            FloatLeft = slot.FloatLeft;
            FloatTop = slot.FloatTop;
            FloatPlaced = true;
            Floating = true;
        }
    } else if (newMask.Bits) {
        raster::deldib(SelMask);
        SelMask = newMask;
    } else if (SelMask.Bits) {
        std::memset(SelMask.Bits, 0, DibSizeImage(SelMask));
    }
    slot = UndoSnapshot{};
    --UndoCount;
    if (sizeChanged)
        m_host->SetZoom(ZoomNum, ZoomDen);
    UpdateSelddib();
    m_host->repaintColorBar();
    // Setting both colours again repaints the swatches against the restored picture's palette.
    setcol1(Col1);
    setcol2(Col2);
    m_host->repaintImage({});
    m_host->UpdateMenuItems();
}

void Document::FreeUndoBuffer(int k)
{
    // k counts from 1, the oldest step. Example: with three steps, k = 1 frees slot 0, moves slots
    // 1 and 2 down, clears slot 2 and leaves two steps.
    if (UndoCount <= 0 || k < 1 || k > UndoCount)
        return;
    releaseSnapshot(UndoSlots[size_t(k - 1)]);
    for (int i = k; i < UndoCount; ++i)
        UndoSlots[size_t(i - 1)] = UndoSlots[size_t(i)];
    UndoSlots[size_t(UndoCount - 1)] = UndoSnapshot{};
    --UndoCount;
}

void Document::EmptyUndo()
{
    // Frees the newest step first, so no shifting is needed.
    while (UndoCount > 0)
        FreeUndoBuffer(UndoCount);
}

bool Document::SetNewSizedDib(const TDibRecord& newImage)
{
    // The guard frees newImage on every early return, so the caller gives it up in any case.
    raster::DibGuard image(newImage);
    if (!image)
        return false;
    TDibRecord mask;
    if (!makeEmptyMask(mask, DibWidth(newImage), DibHeight(newImage))) {
        tellNoMemory();
        return false;
    }
    // The undo step is taken only after the mask exists, so a failed mask does not leave an undo
    // step behind for an edit that never happened.
    if (!SaveForUndo()) {
        raster::deldib(mask);
        return false;
    }
    // A float lies on the picture being replaced; the snapshot keeps it.
    releaseFloat();
    HasSelection = false;
    raster::deldib(Image);
    Image = image.release();
    Outline.clear();
    raster::deldib(SelMask);
    SelMask = mask;
    m_host->SetZoom(ZoomNum, ZoomDen);
    UpdateSelddib();
    m_host->repaintImage({});
    return true;
}

bool Document::SelectAll()
{
    // Nothing changes when the undo step is refused. The float is then merged into the picture
    // before the mask changes.
    if (!Image.Bits || !SelMask.Bits || !SaveForUndo())
        return false;
    FinishDraging();
    std::memset(SelMask.Bits, 0xFF, DibSizeImage(SelMask));
    UpdateSelddib();
    return true;
}

bool Document::SelectNone()
{
    if (!Image.Bits || !SelMask.Bits || !SaveForUndo())
        return false;
    FinishDraging();
    ClearSelection();
    m_host->UpdateMenuItems();
    return true;
}

bool Document::InvertSelection()
{
    if (!Image.Bits || !SelMask.Bits || !SaveForUndo())
        return false;
    FinishDraging();
    const uint32_t size = DibSizeImage(SelMask);
    // Padding bits beyond the picture's width are flipped as well; UpdateSelddib reads only
    // columns inside the width.
    for (uint32_t i = 0; i < size; ++i)
        SelMask.Bits[i] = uint8_t(~SelMask.Bits[i]);
    UpdateSelddib();
    return true;
}

bool Document::DetachSelection()
{
    return MakeSelectionDragable();
}

bool Document::MergeSelection()
{
    // False with no float to merge. Otherwise FinishDraging leaves the float's pixels in the
    // picture and frees its images.
    if (!Floating)
        return false;
    FinishDraging();
    return true;
}

platform::COLORREF Document::SwatchColour(uint32_t colour) const
{
    // In a palette picture a colour is an index, and its low byte picks the palette entry. Other
    // pictures use the colour value as it is.
    if (Image.Bits && DibColorCount(Image) <= 256) {
        const auto& entry = Image.LogPal.palPalEntry[colour & 0xFF];
        return platform::RGB(entry.peRed, entry.peGreen, entry.peBlue);
    }
    return colour;
}

void Document::setcol1(uint32_t colour)
{
    Col1 = colour;
    m_host->paintSwatch(1, SwatchColour(colour));
}

void Document::setcol2(uint32_t colour)
{
    Col2 = colour;
    m_host->paintSwatch(2, SwatchColour(colour));
}

QString Document::CaptionText() const
{
    // For example "Lumivox: Pictorion - x* [2:1]", with the star shown only while the picture is
    // modified.
    return QStringLiteral("Lumivox: Pictorion - ") + DocName + (Modified ? QStringLiteral("*") : QString()) +
           QStringLiteral(" [") + QString::number(ZoomNum) + QLatin1Char(':') + QString::number(ZoomDen) +
           QLatin1Char(']');
}

void Document::UpdateCaption()
{
    m_host->setCaption(CaptionText());
}

QString Document::SizeStatusText(bool overView) const
{
    if (!Image.Bits)
        return QStringLiteral("Bild: keins");
    // The size is shown in whole KBytes: 921600 bytes >> 10 gives 900. overView appends three
    // spaces.
    return QStringLiteral("Bild: %1 x %2 x %3 - %4 KByte%5")
        .arg(DibWidth(Image))
        .arg(DibHeight(Image))
        .arg(DibColorCount(Image))
        .arg(DibSizeImage(Image) >> 10)
        .arg(overView ? QStringLiteral("   ") : QString());
}

QString Document::PositionText(int32_t x, int32_t y) const
{
    // While a line, a shape or a rectangle selection is dragged, the start, the current point and
    // the inclusive extent are shown. If toImage(4) is 4, a start x of 10 and a current x of 14
    // give a width of 5.
    if (Tracking && (DragMode == DragLine || DragMode == DragShape || DragMode == DragSelectRect)) {
        return QStringLiteral("( %1 , %2 ) ->( %3 , %4 ) = ( %5 x %6 )")
            .arg(toImage(StartX))
            .arg(toImage(StartY))
            .arg(toImage(x))
            .arg(toImage(y))
            .arg(toImage(std::abs(x - StartX)) + 1)
            .arg(toImage(std::abs(y - StartY)) + 1);
    }
    return QStringLiteral("( %1 , %2 )").arg(toImage(x)).arg(toImage(y));
}

} // namespace imageeditor
