/*
 * Tests the image editor's clipboard commands: copy, paste as a new image, paste as a float,
 * delete, cut and crop, plus unpacking of damaged blocks. Each test builds a Document through Doc
 * and runs a command against the one application clipboard. It then checks the packed bytes, float
 * fields, undo count and message boxes against values worked out here by blockPixel, expectedCopy
 * and floatShown. The fixture empties the clipboard around every test, so no test sees another
 * test's data. Shortage of memory is simulated with an allocation limit, and message boxes are
 * captured by a script object.
 */
#include "imageeditor/clipboard.h"

#include "imageeditor/compatible.h"
#include "imageeditor/document.h"
#include "platform/msgbox.h"
#include "raster/rasterio.h"
#include "tests/imageeditor/floatcheck.h"
#include "tests/testutil.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <vector>

using namespace imageeditor;
using platform::BITMAPINFOHEADER;
using raster::DibBitCount;
using raster::DibGuard;
using raster::DibHeight;
using raster::DibWidth;
using raster::getpixel;
using raster::setpixel;
using raster::TDibRecord;

namespace {

// The two texts that WithoutMemoryNothingChanges expects as the only box of a failed command; the
// second belongs to the crop alone.
const QString kNoMemory = QStringLiteral("Fehler: nicht genug Speicher f\u00fcr diese Operation!");
const QString kNoImage = QStringLiteral("Fehler: Konnte Bild nicht erstellen! (Zuwenig Speicher?)");

// All tests share this single application clipboard, so a QGuiApplication must already exist when
// it is first called.
QClipboard& clipboard() { return *QGuiApplication::clipboard(); }

// Document is given its host's address, so host must stay declared before doc: members are built
// in declaration order and destroyed in reverse, so the host outlives the document.
struct Doc {
    DocumentHost host;
    Document doc{&host};
    // A failed TakeImage only counts as a test failure; the Doc still exists and the test goes on
    // with it.
    explicit Doc(const TDibRecord& image) { EXPECT_TRUE(doc.TakeImage(image, QStringLiteral("NONAME"))); }
};

// Every test starts and ends with an empty clipboard.
class ImageClipboard : public testing::Test {
protected:
    void SetUp() override { clipboard().clear(); }
    void TearDown() override { clipboard().clear(); }
};

// Gives a null QByteArray when the clipboard has no mime data at all, and otherwise whatever is
// stored under the type, which is empty when the type is absent.
QByteArray clipData(const char* type)
{
    const QMimeData* data = clipboard().mimeData();
    return data ? data->data(QString::fromLatin1(type)) : QByteArray();
}

// Builds one QMimeData holding a hand-made packed bitmap and, optionally, a mask block;
// setMimeData hands the object to the clipboard, so it is not deleted here.
void putBlocks(const QByteArray& dib, const QByteArray& mask = {})
{
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kDibMimeType), dib);
    // The default argument is a null array, which leaves the mask type out; a non-null but empty
    // block would still be stored.
    if (!mask.isNull())
        data->setData(QString::fromLatin1(kSelectionMimeType), mask);
    clipboard().setMimeData(data);
}

// Blocks shorter than 40 bytes give an all-zero header instead of a read past their end, so
// damaged-block cases can still be inspected.
BITMAPINFOHEADER headerOf(const QByteArray& block)
{
    BITMAPINFOHEADER h{};
    if (block.size() >= 40)
        std::memcpy(&h, block.constData(), 40);
    return h;
}

// A pixel of a packed bitmap, read straight from its bytes: rows bottom-up
// behind the header and the full colour table (or behind the 52 header
// bytes of the mask format).
uint32_t blockPixel(const QByteArray& block, int x, int y, int headerBytes = -1)
{
    const BITMAPINFOHEADER h = headerOf(block);
    const int bits = h.biBitCount;
    // By default the colour table has 4 bytes per colour: 2 entries at 1 bit (8 bytes), 64 bytes
    // at 4 bits, 1024 at 8 bits, and none at 24 bits.
    if (headerBytes < 0)
        headerBytes = 40 + (bits <= 8 ? 4 << bits : 0);
    // Rows are padded to whole 4-byte words; for example, 13 pixels at 4 bits are 52 bits, (52 +
    // 31) / 32 = 2 words, so each row takes 8 bytes.
    const int stride = ((h.biWidth * bits + 31) / 32) * 4;
    // The rows are stored bottom-up, so picture row y is stored as row biHeight - 1 - y from the
    // start of the pixels.
    const auto* row = reinterpret_cast<const uint8_t*>(block.constData()) + headerBytes +
                      ptrdiff_t(h.biHeight - 1 - y) * stride;
    switch (bits) {
    // The bytes are stored blue, green, red; the value is rebuilt with red in the low byte, which
    // is the order colourOf reads it back in.
    case 24: return uint32_t(row[3 * x + 2]) | uint32_t(row[3 * x + 1]) << 8 | uint32_t(row[3 * x]) << 16;
    case 8: return row[x];
    // At 4 bits, an even x is the high nibble of its byte; the default case is 1 bit, where the
    // leftmost pixel is bit 7.
    case 4: return (row[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F;
    default: return (row[x / 8] >> (7 - x % 8)) & 1;
    }
}

// Turns a pixel value of dib into a QRgb: at 24 bits red is the low byte, while indexed values are
// looked up in the logical palette and must lie inside it.
QRgb colourOf(const TDibRecord& dib, uint32_t value)
{
    if (DibBitCount(dib) == 24)
        return qRgb(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
    const auto& e = dib.LogPal.palPalEntry[value];
    return qRgb(e.peRed, e.peGreen, e.peBlue);
}

void selectEllipse(Document& doc, int x1, int y1, int x2, int y2)
{
    // The mask takes value 1 inside the ellipse; UpdateSelddib runs afterwards, and the tests then
    // expect HasSelection and selectionRect to follow the new mask.
    raster::FilledEllipse(doc.SelMask, x1, y1, x2, y2, 1);
    doc.UpdateSelddib();
}

// What a copy of the document's selection box must hold: the selected
// pixels, 0 elsewhere (the whole picture without a selection).
TDibRecord expectedCopy(const Document& doc)
{
    // QRect's right() and bottom() are inclusive, which is why the loops below run up to and
    // including them.
    const QRect box = doc.HasSelection ? doc.selectionRect() : QRect(0, 0, DibWidth(doc.Image), DibHeight(doc.Image));
    TDibRecord out;
    const int bits = DibBitCount(doc.Image);
    // The copy takes the image's colour table and 2^bits palette entries, so an index means the
    // same colour in the copy as in the image.
    raster::newdib(&out, box.width(), box.height(), bits, doc.Image.Info, bits <= 8 ? 1 << bits : 0);
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (!doc.HasSelection || getpixel(doc.SelMask, x, y) == 1)
                setpixel(out, x - box.left(), y - box.top(), getpixel(doc.Image, x, y));
    return out;
}

// A block placed so that its last byte is the last readable byte before a
// page the process may not touch: reading beyond it crashes the test.
class GuardedBlock {
public:
    explicit GuardedBlock(const QByteArray& bytes)
    {
        // For example, with 4096-byte pages a 5000-byte block takes 2 pages plus 1 guard page,
        // which makes m_pages 3.
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        m_pages = (size_t(bytes.size()) + page - 1) / page + 1;
        m_base = static_cast<uint8_t*>(mmap(nullptr, m_pages * page, PROT_READ | PROT_WRITE,
                                            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        m_size = page * m_pages;
        // The last page becomes unreadable, and m_data is placed so the block's final byte is the
        // last byte before it; an empty block starts right at the guard page.
        mprotect(m_base + (m_pages - 1) * page, page, PROT_NONE);
        m_data = m_base + (m_pages - 1) * page - size_t(bytes.size());
        std::memcpy(m_data, bytes.constData(), size_t(bytes.size()));
        // The view points at the mapped bytes and copies nothing, so the code under test reads
        // exactly this placement.
        m_view = QByteArrayView(m_data, bytes.size());
    }
    ~GuardedBlock() { munmap(m_base, m_size); }
    // Copying is deleted because the destructor unmaps the pages, and a copy would unmap them a
    // second time.
    GuardedBlock(const GuardedBlock&) = delete;
    GuardedBlock& operator=(const GuardedBlock&) = delete;
    QByteArrayView view() const { return m_view; }

private:
    uint8_t* m_base = nullptr;
    uint8_t* m_data = nullptr;
    size_t m_pages = 0;
    size_t m_size = 0;
    QByteArrayView m_view;
};

} // namespace

// Copy and paste at every depth, of the whole picture and of an elliptic
// selection: the packed bitmap's header, colour table, pixels and mask
// bits, the standard image for other programs, and what both pastes make
// of it.
TEST_F(ImageClipboard, CopyAndPasteRoundTripAtEveryDepth)
{
    for (int bits : {1, 4, 8, 24}) {
        for (bool ellipse : {false, true}) {
            SCOPED_TRACE(testing::Message() << bits << " bits" << (ellipse ? ", ellipse" : ""));
            // 13 columns: every depth's rows have padding.
            TDibRecord picture = testutil::patternImage(13, 11, bits, uint32_t(bits));
            // At 24 bits a 13-pixel row holds 39 bytes in a 40-byte stride, so index 39 is that
            // row's single padding byte.
            if (bits == 24)
                for (int y = 0; y < 11; ++y)
                    raster::DibRow(picture, y)[39] = 0xAB; // the padding byte travels too
            Doc d(picture);
            Document& doc = d.doc;
            if (ellipse)
                selectEllipse(doc, 2, 1, 11, 8);
            // The ellipse drawn from (2, 1) to (11, 8) with inclusive corners gives a box 10 wide
            // and 8 tall.
            const QRect box = ellipse ? QRect(2, 1, 10, 8) : QRect(0, 0, 13, 11);
            ASSERT_EQ(doc.HasSelection, ellipse);

            ASSERT_TRUE(CopyItemClick(doc, clipboard()));
            EXPECT_TRUE(ClipboardHasPicture(clipboard()));
            const QByteArray block = clipData(kDibMimeType);
            const BITMAPINFOHEADER h = headerOf(block);
            const int table = bits <= 8 ? 4 << bits : 0;
            // For example, at 24 bits the full width gives (13 * 24 + 31) / 32 = 10 words, i.e. 40
            // bytes per row; the 10-pixel ellipse box gives 8 words, i.e. 32 bytes.
            const int stride = ((box.width() * bits + 31) / 32) * 4;
            EXPECT_EQ(h.biSize, 40u);
            EXPECT_EQ(h.biWidth, box.width());
            EXPECT_EQ(h.biHeight, box.height());
            EXPECT_EQ(h.biBitCount, bits);
            EXPECT_EQ(h.biCompression, 0u);
            EXPECT_EQ(h.biSizeImage, uint32_t(stride * box.height()));
            // The block must be header, table and pixels with nothing behind them.
            ASSERT_EQ(block.size(), 40 + table + stride * box.height());
            // The colour table follows the header (64 bytes at 4 bits).
            EXPECT_EQ(0, std::memcmp(block.constData() + 40, doc.Image.Info->bmiColors, size_t(table)));
            // Offset 40 is where the pixels start only at 24 bits, which has no table; with a
            // selection, the unselected pixels are 0, so a raw comparison holds only for the whole
            // picture.
            if (!ellipse && bits == 24) {
                // The whole pixel block, row by row, padding included.
                EXPECT_EQ(0, std::memcmp(block.constData() + 40, doc.Image.Bits, raster::DibSizeImage(doc.Image)));
            }
            // The standard image offered to other programs has the size of the copied box.
            const QImage standard = clipboard().mimeData()->imageData().value<QImage>();
            ASSERT_EQ(standard.size(), box.size());
            const QByteArray maskBlock = clipData(kSelectionMimeType);
            // A mask block is offered only when there is a selection.
            EXPECT_EQ(maskBlock.isEmpty(), !ellipse);
            if (ellipse) {
                const BITMAPINFOHEADER mh = headerOf(maskBlock);
                EXPECT_EQ(mh.biBitCount, 1);
                EXPECT_EQ(mh.biWidth, box.width());
                EXPECT_EQ(mh.biHeight, box.height());
                // The mask block has 52 header bytes followed by its pixels, and the last four
                // header bytes must be zero.
                ASSERT_EQ(maskBlock.size(), 52 + int(mh.biSizeImage));
                EXPECT_EQ(maskBlock.mid(48, 4), QByteArray(4, '\0'));
            }
            int outside = 0;
            for (int y = 0; y < box.height(); ++y) {
                for (int x = 0; x < box.width(); ++x) {
                    const bool selected = !ellipse || doc.selectedAt(box.left() + x, box.top() + y);
                    outside += !selected;
                    const uint32_t value = getpixel(doc.Image, box.left() + x, box.top() + y);
                    // Pixels outside the mask are 0 in the block, in the standard image
                    // (transparent black there), and 0 in the mask block.
                    ASSERT_EQ(blockPixel(block, x, y), selected ? value : 0u) << x << ", " << y;
                    if (ellipse) {
                        ASSERT_EQ(blockPixel(maskBlock, x, y, 52), selected ? 1u : 0u) << x << ", " << y;
                    }
                    ASSERT_EQ(standard.pixel(x, y), selected ? colourOf(doc.Image, value) : 0u) << x << ", " << y;
                }
            }
            // An ellipse always leaves the corners of its box unselected; the whole picture has no
            // unselected pixel.
            EXPECT_EQ(outside > 0, ellipse);

            // As a new image: the copied box, exactly.
            DibGuard expected(expectedCopy(doc));
            // DibGuard frees the returned bitmap when it goes out of scope.
            DibGuard pasted(AlsBild1Click(clipboard()));
            ASSERT_TRUE(pasted);
            EXPECT_TRUE(testutil::identical(pasted.get(), expected.get()));

            // As a float into a document of the same depth and colours: the
            // same pixels, with the copied mask.
            Doc target(raster::MakeDIBCopy(doc.Image));
            // A paste does not draw the float at once: the document waits in DragPlaceFloat,
            // tracking the mouse, with one undo snapshot taken.
            ASSERT_TRUE(PasteAlsAuswahl(target.doc, clipboard(), false));
            EXPECT_EQ(target.doc.DragMode, DragPlaceFloat);
            EXPECT_TRUE(target.doc.Tracking);
            EXPECT_EQ(target.doc.UndoCount, 1);
            EXPECT_TRUE(testutil::identical(target.doc.FloatImage, expected.get()));
            EXPECT_EQ(target.doc.FloatHasMask, ellipse);
            if (ellipse) {
                for (int y = 0; y < box.height(); ++y)
                    for (int x = 0; x < box.width(); ++x)
                        ASSERT_EQ(getpixel(target.doc.FloatMask, x, y), blockPixel(maskBlock, x, y, 52));
            }
        }
    }
}

// A paste brings the picture to the document's depth and colours before
// the float appears; the float follows the mouse and lands where clicked.
TEST_F(ImageClipboard, PasteConvertsToTheDocumentAndPlacesTheFloat)
{
    struct Case {
        const char* name;
        int docBits;
        std::function<void()> put; // puts the picture on the clipboard
        std::function<TDibRecord()> source; // the picture as it went there
    };
    // The returned closure puts a fresh 6 x 5 pattern on the clipboard; an ASSERT inside it only
    // leaves the lambda, not the test.
    auto copied = [](int bits, uint32_t seed) {
        return [bits, seed] {
            Doc from(testutil::patternImage(6, 5, bits, seed));
            ASSERT_TRUE(CopyItemClick(from.doc, clipboard()));
        };
    };
    // Each case's source must rebuild exactly the picture its put copied, with the same depth and
    // seed.
    const Case cases[] = {
        {"24 bits into 8", 8, copied(24, 3), [] { return testutil::patternImage(6, 5, 24, 3); }},
        {"8 bits into 24", 24, copied(8, 4), [] { return testutil::patternImage(6, 5, 8, 4); }},
        {"4 bits into 8", 8, copied(4, 5), [] { return testutil::patternImage(6, 5, 4, 5); }},
        // Same depth, other colours: the colours are kept, not the indices.
        {"8 bits, other palette", 8, copied(8, 6), [] { return testutil::patternImage(6, 5, 8, 6); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case puts its own picture, so whatever the previous case left on the clipboard is
        // cleared first.
        clipboard().clear();
        c.put();
        Doc d(testutil::patternImage(20, 16, c.docBits, 99));
        Document& doc = d.doc;
        DibGuard before(raster::MakeDIBCopy(doc.Image));
        DibGuard source(c.source());
        // The float must equal CompatibleCopy of the source, i.e. the picture already brought to
        // the document's depth and colours.
        DibGuard expected(CompatibleCopy(doc.Image, source.get()));
        ASSERT_TRUE(PasteAlsAuswahl(doc, clipboard(), false));
        EXPECT_TRUE(testutil::identical(doc.FloatImage, expected.get()));
        EXPECT_FALSE(doc.FloatHasMask);
        EXPECT_FALSE(doc.FloatTransparent);
        EXPECT_EQ(doc.DragMode, DragPlaceFloat);
        EXPECT_TRUE(testutil::identical(doc.Image, before.get())); // not drawn before the mouse moves
        // The drop point becomes the float's top-left corner: dropping at (7, 2) gives the box 7,
        // 2, 6, 5 and puts float pixel (0, 0) at (7, 2).
        doc.DragMove(3, 4);
        doc.DragEnd(7, 2);
        EXPECT_TRUE(doc.Floating);
        EXPECT_EQ(doc.floatRect(), QRect(7, 2, 6, 5));
        EXPECT_TRUE(testutil::floatShown(doc));
        EXPECT_EQ(getpixel(doc.Image, 7, 2), getpixel(expected.get(), 0, 0));
        // After the drop, the selection covers exactly the float's box.
        EXPECT_EQ(doc.selectionRect(), QRect(7, 2, 6, 5));
    }
}

// A transparent paste leaves out the pixels of Col2 when dropped; the
// plain one draws them.
TEST_F(ImageClipboard, TransparentPasteLeavesOutCol2)
{
    // The piece is green with a white rectangle from (1, 0) to (2, 2); dropped at (5, 5), its
    // pixel (1, 0) lands on (6, 5) and its pixel (3, 2) on (8, 7).
    TDibRecord piece = testutil::solidImage(4, 3, 0x00FF00);
    raster::recht_filled(piece, 1, 0, 2, 2, 0xFFFFFF);
    {
        Doc from(piece);
        ASSERT_TRUE(CopyItemClick(from.doc, clipboard()));
    }
    for (bool transparent : {false, true}) {
        SCOPED_TRACE(transparent ? "transparent" : "plain");
        Doc d(testutil::solidImage(10, 10, 0x0000FF));
        Document& doc = d.doc;
        // Setting Col2 to white makes the rectangle's pixels the ones a transparent paste leaves
        // out.
        doc.setcol2(0xFFFFFF);
        ASSERT_TRUE(PasteAlsAuswahl(doc, clipboard(), transparent));
        EXPECT_EQ(doc.FloatTransparent, transparent);
        // A drop without a prior DragMove places the float straight at the given point.
        doc.DragEnd(5, 5);
        EXPECT_EQ(getpixel(doc.Image, 5, 5), 0x00FF00u);
        EXPECT_EQ(getpixel(doc.Image, 6, 5), transparent ? 0x0000FFu : 0xFFFFFFu);
        EXPECT_EQ(getpixel(doc.Image, 8, 7), 0x00FF00u);
        // Left-out Col2 pixels are also left out of the selection.
        EXPECT_EQ(doc.selectedAt(6, 5), !transparent);
        EXPECT_TRUE(doc.selectedAt(8, 7));
    }
}

// A picture another program put there as a standard image: colours kept,
// transparency over white, an indexed picture as 8 bits with its table.
TEST_F(ImageClipboard, PastesAStandardImageFromAnotherProgram)
{
    QImage rgba(3, 2, QImage::Format_ARGB32);
    rgba.setPixel(0, 0, qRgba(255, 0, 0, 255));
    // Fully transparent blue is expected to come out white, since transparency is laid over white.
    rgba.setPixel(1, 0, qRgba(0, 0, 255, 0));
    // Half-transparent black over white: 255 * (255 - 128) / 255 = 127, so the expected pixel is
    // grey 127.
    rgba.setPixel(2, 0, qRgba(0, 0, 0, 128));
    rgba.setPixel(0, 1, qRgba(10, 20, 30, 255));
    rgba.setPixel(1, 1, qRgba(200, 100, 50, 255));
    rgba.setPixel(2, 1, qRgba(255, 255, 255, 255));
    QImage indexed(5, 2, QImage::Format_Indexed8);
    // Entry 2 is fully transparent, so the expected palette has white in its place.
    indexed.setColorTable({qRgb(1, 2, 3), qRgb(250, 128, 7), qRgba(0, 0, 0, 0)});
    const uchar indices[2][5] = {{0, 1, 2, 1, 0}, {2, 2, 1, 0, 1}};
    for (int y = 0; y < 2; ++y)
        std::memcpy(indexed.scanLine(y), indices[y], 5);

    clipboard().setImage(rgba);
    EXPECT_TRUE(ClipboardHasPicture(clipboard()));
    {
        DibGuard pasted(AlsBild1Click(clipboard()));
        ASSERT_TRUE(pasted);
        EXPECT_EQ(DibBitCount(pasted.get()), 24);
        // The expected values are row-major: the top row first, then the bottom row.
        const std::vector<uint32_t> expected = {platform::RGB(255, 0, 0),   platform::RGB(255, 255, 255),
                                                platform::RGB(127, 127, 127), platform::RGB(10, 20, 30),
                                                platform::RGB(200, 100, 50),  platform::RGB(255, 255, 255)};
        EXPECT_EQ(testutil::pixelValues(pasted.get()), expected);
    }

    clipboard().setImage(indexed);
    {
        DibGuard pasted(AlsBild1Click(clipboard()));
        ASSERT_TRUE(pasted);
        EXPECT_EQ(DibBitCount(pasted.get()), 8);
        // An indexed picture keeps its indices as an 8-bit image instead of being expanded to
        // colours.
        EXPECT_EQ(testutil::pixelValues(pasted.get()), std::vector<uint32_t>({0, 1, 2, 1, 0, 2, 2, 1, 0, 1}));
        const auto& pal = pasted->LogPal.palPalEntry;
        EXPECT_EQ(std::vector<int>({pal[0].peRed, pal[0].peGreen, pal[0].peBlue, pal[1].peRed, pal[1].peGreen,
                                    pal[1].peBlue, pal[2].peRed, pal[2].peGreen, pal[2].peBlue}),
                  std::vector<int>({1, 2, 3, 250, 128, 7, 255, 255, 255}));
        // The bitmap's own colour table must agree with the logical palette.
        EXPECT_EQ(pasted->Info->bmiColors[1].rgbRed, 250);
    }

    // Into a 24-bit document as a float.
    clipboard().setImage(rgba);
    Doc d(testutil::solidImage(8, 8, 0));
    ASSERT_TRUE(PasteAlsAuswahl(d.doc, clipboard(), false));
    // Float pixel (1, 1) is the standard image's fully opaque (200, 100, 50), unchanged.
    EXPECT_EQ(getpixel(d.doc.FloatImage, 1, 1), platform::RGB(200, 100, 50));
    EXPECT_FALSE(d.doc.FloatHasMask);

    // Text or nothing there: no picture, nothing happens.
    platform::MessageBoxScript boxes;
    clipboard().setText(QStringLiteral("Hallo"));
    EXPECT_FALSE(ClipboardHasPicture(clipboard()));
    EXPECT_FALSE(AlsBild1Click(clipboard()).Bits);
    ClearClipboard(clipboard());
    EXPECT_FALSE(ClipboardHasPicture(clipboard()));
    EXPECT_FALSE(AlsBild1Click(clipboard()).Bits);
    Doc e(testutil::solidImage(8, 8, 0));
    EXPECT_FALSE(PasteAlsAuswahl(e.doc, clipboard(), false));
    // A paste with nothing to paste takes no undo snapshot and creates no float.
    EXPECT_EQ(e.doc.UndoCount, 0);
    EXPECT_FALSE(e.doc.FloatImage.Bits);
    EXPECT_TRUE(boxes.texts().isEmpty());
}

// Delete and cut: the selected pixels (all without a selection) become
// Col2; with a float the picture under it comes back.
TEST_F(ImageClipboard, DeleteAndCut)
{
    enum class Shape { Whole, Ellipse, Float };
    for (Shape shape : {Shape::Whole, Shape::Ellipse, Shape::Float}) {
        for (bool cut : {false, true}) {
            // A float is only deleted, never cut, in this test.
            if (shape == Shape::Float && cut)
                continue;
            SCOPED_TRACE(testing::Message() << int(shape) << (cut ? " cut" : " delete"));
            Doc d(testutil::patternImage(16, 12, 8, 7));
            Document& doc = d.doc;
            // Col2 is palette index 201 in this 8-bit picture; every cleared pixel must take that
            // value.
            doc.setcol2(201);
            DibGuard original(raster::MakeDIBCopy(doc.Image));
            if (shape == Shape::Ellipse)
                selectEllipse(doc, 3, 2, 12, 9);
            if (shape == Shape::Float) {
                Doc from(testutil::solidImage(5, 4, 7, 8));
                ASSERT_TRUE(CopyItemClick(from.doc, clipboard()));
                ASSERT_TRUE(PasteAlsAuswahl(doc, clipboard(), false));
                doc.DragEnd(4, 3);
                ASSERT_TRUE(doc.Floating);
                // The placed float must change a pixel, so that getting the original picture back
                // is visible.
                ASSERT_NE(getpixel(doc.Image, 4, 3), getpixel(original.get(), 4, 3));
            }
            // The expected cut is computed before the command, from the image as it is with the
            // float on it.
            DibGuard copied(expectedCopy(doc));
            std::vector<uint32_t> expected = testutil::pixelValues(original.get());
            // With a float, nothing is cleared: the expected result is the picture as it was
            // before the paste.
            if (shape != Shape::Float)
                for (int y = 0; y < 12; ++y)
                    for (int x = 0; x < 16; ++x)
                        if (shape == Shape::Whole || doc.selectedAt(x, y))
                            expected[size_t(y * 16 + x)] = 201;
            // Each command must add exactly one undo snapshot.
            const int undo = doc.UndoCount;

            ASSERT_TRUE(cut ? Cut(doc, clipboard()) : Lschen1Click(doc));
            EXPECT_EQ(testutil::pixelValues(doc.Image), expected);
            EXPECT_EQ(doc.UndoCount, undo + 1);
            if (shape == Shape::Float) {
                EXPECT_FALSE(doc.Floating);
                EXPECT_FALSE(doc.FloatImage.Bits);
                EXPECT_FALSE(doc.Background.Bits);
                EXPECT_FALSE(doc.HasSelection);
            } else {
                EXPECT_EQ(doc.HasSelection, shape == Shape::Ellipse);
            }
            if (cut) {
                DibGuard pasted(AlsBild1Click(clipboard()));
                ASSERT_TRUE(pasted);
                EXPECT_TRUE(testutil::identical(pasted.get(), copied.get()));
            }
            // Undo must bring back the original image; for the float case the restored state is
            // not compared.
            doc.LoadFromUndo();
            if (shape != Shape::Float) {
                EXPECT_TRUE(testutil::identical(doc.Image, original.get()));
            }
        }
    }
}

// The crop keeps the selection's box with its selected pixels, 0 outside
// the mask, and reports its rows; a one-row selection reports 100 for its
// only row.
TEST_F(ImageClipboard, CropToSelection)
{
    struct Case {
        int bits;
        QRect ellipse; // the selected ellipse's box
        // Every value passed to the callback, in order; for example, five rows report 0, 25, 50,
        // 75, 100 and then a closing 0.
        std::vector<int> progress;
    };
    const Case cases[] = {
        {24, QRect(3, 2, 10, 5), {0, 25, 50, 75, 100, 0}},
        {4, QRect(1, 1, 9, 3), {0, 50, 100, 0}},
        {8, QRect(2, 6, 7, 1), {0, 100, 0}},
        {1, QRect(5, 4, 1, 1), {0, 100, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits");
        Doc d(testutil::patternImage(16, 12, c.bits, 11));
        Document& doc = d.doc;
        selectEllipse(doc, c.ellipse.left(), c.ellipse.top(), c.ellipse.right(), c.ellipse.bottom());
        ASSERT_EQ(doc.selectionRect(), c.ellipse);
        DibGuard expected(expectedCopy(doc));
        std::vector<int> progress;
        ASSERT_TRUE(CropToSelection(doc, [&](int p) { progress.push_back(p); }));
        EXPECT_EQ(progress, c.progress);
        EXPECT_TRUE(testutil::identical(doc.Image, expected.get()));
        EXPECT_FALSE(doc.HasSelection);
        // The selection mask is cut to the new image's size, and the selection itself is gone.
        EXPECT_EQ(DibWidth(doc.SelMask), c.ellipse.width());
        EXPECT_EQ(DibHeight(doc.SelMask), c.ellipse.height());
        EXPECT_EQ(doc.UndoCount, 1);
        // Only ellipses taller than two rows are sure to leave the box's top-left corner
        // unselected.
        if (c.ellipse.height() > 2) {
            EXPECT_EQ(getpixel(doc.Image, 0, 0), 0u); // the corner lies outside the ellipse
        }
    }

    // Without a selection nothing happens.
    Doc d(testutil::patternImage(16, 12, 24, 11));
    std::vector<int> progress;
    // Without a selection, the crop reports no progress and changes neither the image nor the undo
    // count.
    EXPECT_FALSE(CropToSelection(d.doc, [&](int p) { progress.push_back(p); }));
    EXPECT_TRUE(progress.empty());
    EXPECT_EQ(DibWidth(d.doc.Image), 16);
    EXPECT_EQ(d.doc.UndoCount, 0);
}

// Damaged packed bitmaps and masks are no picture: nothing is read beyond
// the block, nothing is pasted, nothing is shown.
TEST_F(ImageClipboard, DamagedBlocksAreNoPicture)
{
    TDibRecord source = testutil::patternImage(5, 3, 8, 2);
    const QByteArray good = PackDib(source);
    raster::deldib(source);
    TDibRecord maskSource = testutil::solidImage(5, 3, 1, 1);
    const QByteArray goodMask = PackSelectionMask(maskSource);
    raster::deldib(maskSource);

    // Copies a block and rewrites its first 40 bytes with a changed header; the block must hold at
    // least 40 bytes.
    auto withHeader = [&](const QByteArray& block, const std::function<void(BITMAPINFOHEADER&)>& change) {
        QByteArray out = block;
        BITMAPINFOHEADER h = headerOf(out);
        change(h);
        std::memcpy(out.data(), &h, 40);
        return out;
    };
    struct Case {
        const char* name;
        QByteArray block;
    };
    // The good block is 5 x 3 at 8 bits: 8-byte rows, 24 pixel bytes, a 1024-byte table, so 40 +
    // 512 cuts into the table.
    const std::vector<Case> dibs = {
        {"empty", QByteArray()},
        {"short header", good.left(39)},
        {"header only", good.left(40)},
        {"cut in the colour table", good.left(40 + 512)},
        {"one byte short", good.left(good.size() - 1)},
        {"core header", withHeader(good, [](auto& h) { h.biSize = 12; })},
        {"version 5 header", withHeader(good, [](auto& h) { h.biSize = 124; })},
        {"16 bits", withHeader(good, [](auto& h) { h.biBitCount = 16; })},
        {"32 bits", withHeader(good, [](auto& h) { h.biBitCount = 32; })},
        {"0 bits", withHeader(good, [](auto& h) { h.biBitCount = 0; })},
        {"run-length coded", withHeader(good, [](auto& h) { h.biCompression = platform::BI_RLE8; })},
        {"bit fields", withHeader(good, [](auto& h) { h.biCompression = platform::BI_BITFIELDS; })},
        {"width 0", withHeader(good, [](auto& h) { h.biWidth = 0; })},
        {"negative width", withHeader(good, [](auto& h) { h.biWidth = -5; })},
        {"height 0", withHeader(good, [](auto& h) { h.biHeight = 0; })},
        {"top-down rows", withHeader(good, [](auto& h) { h.biHeight = -3; })},
        {"wider than its rows", withHeader(good, [](auto& h) { h.biWidth = 9; })},
        {"taller than its rows", withHeader(good, [](auto& h) { h.biHeight = 4; })},
        {"huge width", withHeader(good, [](auto& h) { h.biWidth = 0x7FFFFFFF; })},
        {"huge both", withHeader(good, [](auto& h) { h.biWidth = h.biHeight = 65535; })},
        {"more than the limit", withHeader(good, [](auto& h) { h.biWidth = h.biHeight = 0x10000; })},
        {"10000 x 10000", withHeader(good, [](auto& h) { h.biWidth = h.biHeight = 10000; })},
        {"huge at 24 bits", withHeader(good, [](auto& h) { h.biBitCount = 24, h.biWidth = h.biHeight = 40000; })},
    };
    platform::MessageBoxScript boxes;
    Doc d(testutil::solidImage(8, 8, 0));
    for (const Case& c : dibs) {
        SCOPED_TRACE(c.name);
        // Each damaged block is placed against a guard page, so any read past its end crashes the
        // test.
        GuardedBlock guarded(c.block);
        DibGuard out;
        // A rejected block must leave out empty as well as report no picture.
        EXPECT_EQ(UnpackDib(guarded.view(), out), ClipRead::NoPicture);
        EXPECT_FALSE(out);
        // The intact mask is paired with each damaged block, so the rejection comes from the
        // picture and not from the mask.
        putBlocks(c.block, goodMask);
        EXPECT_FALSE(AlsBild1Click(clipboard()).Bits);
        EXPECT_FALSE(PasteAlsAuswahl(d.doc, clipboard(), false));
    }
    // No case in the loop may have created a float or an undo snapshot, and none may have shown a
    // box.
    EXPECT_EQ(d.doc.UndoCount, 0);
    EXPECT_FALSE(d.doc.FloatImage.Bits);
    EXPECT_TRUE(boxes.texts().isEmpty());

    // Beside a damaged block, a standard image is taken.
    {
        auto* data = new QMimeData;
        // A packed bitmap cut off after 60 bytes sits beside an intact standard image, and the
        // standard image must be the one pasted.
        data->setData(QString::fromLatin1(kDibMimeType), good.left(60));
        QImage standard(2, 1, QImage::Format_RGB32);
        standard.fill(qRgb(9, 8, 7));
        data->setImageData(standard);
        clipboard().setMimeData(data);
        DibGuard pasted(AlsBild1Click(clipboard()));
        ASSERT_TRUE(pasted);
        EXPECT_EQ(testutil::pixelValues(pasted.get()), std::vector<uint32_t>(2, platform::RGB(9, 8, 7)));
    }

    // The intact block reads back exactly, also from a guarded block and
    // with bytes to spare behind it.
    for (const QByteArray& block : {good, good + QByteArray(7, 'x')}) {
        GuardedBlock guarded(block);
        DibGuard out;
        ASSERT_EQ(UnpackDib(guarded.view(), out), ClipRead::Picture);
        EXPECT_EQ(PackDib(out.get()), good);
    }

    // A damaged or mismatched mask is left out: the float has no mask.
    const std::vector<Case> masks = {
        {"short mask", goodMask.left(goodMask.size() - 1)},
        {"mask header only", goodMask.left(52)},
        {"8-bit mask", withHeader(goodMask, [](auto& h) { h.biBitCount = 8; })},
        {"mask of another size", withHeader(goodMask, [](auto& h) { h.biWidth = 4; })},
        {"huge mask", withHeader(goodMask, [](auto& h) { h.biWidth = h.biHeight = 60000; })},
    };
    for (const Case& c : masks) {
        SCOPED_TRACE(c.name);
        GuardedBlock guarded(c.block);
        DibGuard out;
        // Only the mask of another size unpacks on its own; it is still dropped when pasted with
        // the 5-wide picture.
        EXPECT_EQ(UnpackSelectionMask(guarded.view(), out) == ClipRead::Picture,
                  std::string(c.name) == "mask of another size");
        putBlocks(good, c.block);
        Doc target(testutil::solidImage(8, 8, 0, 8));
        ASSERT_TRUE(PasteAlsAuswahl(target.doc, clipboard(), false));
        EXPECT_FALSE(target.doc.FloatHasMask);
        // The paste itself still succeeds: the float has the picture's width, just without a mask.
        EXPECT_EQ(DibWidth(target.doc.FloatImage), 5);
    }
    // The intact mask, by contrast, does give the float a mask.
    putBlocks(good, goodMask);
    Doc target(testutil::solidImage(8, 8, 0, 8));
    ASSERT_TRUE(PasteAlsAuswahl(target.doc, clipboard(), false));
    EXPECT_TRUE(target.doc.FloatHasMask);
    EXPECT_TRUE(boxes.texts().isEmpty());
}

// Without memory: the refused snapshot, the copy, the crop and the pastes
// change nothing and say so.
TEST_F(ImageClipboard, WithoutMemoryNothingChanges)
{
    Doc d(testutil::patternImage(100, 100, 24, 5));
    Document& doc = d.doc;
    selectEllipse(doc, 10, 10, 79, 69);
    DibGuard before(raster::MakeDIBCopy(doc.Image));
    // The selection mask is saved as well, since no failed command may change it.
    DibGuard mask(raster::MakeDIBCopy(doc.SelMask));
    {
        Doc from(testutil::patternImage(20, 20, 24, 6));
        ASSERT_TRUE(CopyItemClick(from.doc, clipboard()));
    }
    // The 20 x 20 picture that is on the clipboard before the commands; no command may replace it.
    const QByteArray onClipboard = clipData(kDibMimeType);

    struct Case {
        const char* name;
        uint64_t limit;
        std::function<bool()> command;
        QString message;
    };
    // Each limit is chosen so that its command fails at the step named in the case.
    const Case cases[] = {
        {"paste, refused snapshot", 20000, [&] { return PasteAlsAuswahl(doc, clipboard(), false); }, kNoMemory},
        {"delete, refused snapshot", 20000, [&] { return Lschen1Click(doc); }, kNoMemory},
        {"cut, copy failed", 5000, [&] { return Cut(doc, clipboard()); }, kNoMemory},
        {"crop", 5000, [&] { return CropToSelection(doc); }, kNoImage},
        {"paste, no picture", 1000, [&] { return PasteAlsAuswahl(doc, clipboard(), true); }, kNoMemory},
        {"paste as new image", 1000, [&] { return AlsBild1Click(clipboard()).Bits != nullptr; }, kNoMemory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::MessageBoxScript boxes;
        {
            // The limit is released at the end of this block, so the checks below can allocate
            // again.
            testutil::AllocationLimit limit(c.limit);
            EXPECT_FALSE(c.command());
        }
        // Exactly one box is shown, with the case's message.
        EXPECT_EQ(boxes.texts(), QStringList{c.message});
        EXPECT_EQ(doc.UndoCount, 0);
        EXPECT_FALSE(doc.FloatImage.Bits);
        EXPECT_TRUE(testutil::identical(doc.Image, before.get()));
        EXPECT_TRUE(testutil::identical(doc.SelMask, mask.get()));
        // The failed cut must leave the earlier clipboard content untouched.
        EXPECT_EQ(clipData(kDibMimeType), onClipboard);
    }
}
