/*
 * Checks GDI drawing calls carried out on Qt against pixel values worked out independently.
 * Pictures come from testutil as bottom-up DIBs, and testutil::rgbPixels flattens them into
 * top-down RGB triples that colourAt reads. Each test compares one of three targets against those
 * triples: a GdiBitmap canvas read through pixel(), a QImage under a WindowDC, or a printed PDF.
 * Device contexts wrap a bitmap, a painter or a printer painter, and they keep the selected
 * bitmap, palette and stretch mode between calls. The last two tests force each vector path in
 * turn through PathsInForce and compare with Qt's conversion or a plain per-pixel loop.
 */
#include "platform/gdi.h"
#include "platform/cpu.h"
#include "platform/palette.h"
#include "raster/dibguard.h"
#include "raster/rasterio.h"
#include "tests/testutil.h"

#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>

using namespace platform;
using raster::DibGuard;
using raster::TDibRecord;

namespace {

// An unusual colour for untouched canvas, so a pixel a transfer must leave alone is told apart
// from one overwritten with black or a picture colour.
constexpr COLORREF kBackground = RGB(10, 200, 30);

// The colour of picture pixel (x, y from the top) as 0x00BBGGRR.
COLORREF colourAt(const std::vector<uint8_t>& rgb, int width, int x, int y)
{
    // Three bytes per pixel, rows of width pixels from the top: in a 7-pixel-wide picture, pixel
    // (2, 1) starts at byte 3 * (1 * 7 + 2) = 27.
    const size_t i = 3 * (size_t(y) * size_t(width) + size_t(x));
    return RGB(rgb[i], rgb[i + 1], rgb[i + 2]);
}

// One StretchDIBits call: the destination rectangle on the canvas, whose width or height may be
// negative, and the source rectangle in the picture.
struct Transfer {
    int x, y, w, h;
    int srcX, srcY, srcW, srcH; // srcY from the picture's bottom row
};

// What a nearest-neighbour stretched transfer leaves at canvas pixel
// (cx, cy): destination column i of n takes source column srcX + i*srcW/n,
// negative extents mirror; pixels mapping outside the picture keep their
// colour.
COLORREF expectedStretch(const Transfer& t, const TDibRecord& image, const std::vector<uint8_t>& rgb, int cx,
                         int cy, COLORREF before)
{
    // Negative extents become a positive rectangle plus a flip: x = 20, w = -14 turns into x = 6,
    // w = 14 mirrored, covering canvas columns 6..19.
    int x = t.x, w = t.w, y = t.y, h = t.h;
    bool flipX = false, flipY = false;
    if (w < 0) {
        x += w;
        w = -w;
        flipX = true;
    }
    if (h < 0) {
        y += h;
        h = -h;
        flipY = true;
    }
    if (cx < x || cx >= x + w || cy < y || cy >= y + h)
        return before;
    // A flipped axis counts from the far edge, so the rectangle's last column takes source offset
    // 0.
    const int i = flipX ? x + w - 1 - cx : cx - x;
    const int j = flipY ? y + h - 1 - cy : cy - y;
    const int width = raster::DibWidth(image), height = raster::DibHeight(image);
    // Integer division floors, giving nearest-neighbour picks: with srcX 1, srcW 5 and w 17,
    // destination column i = 4 takes 1 + 20 / 17 = column 2.
    const int col = t.srcX + i * t.srcW / w;
    // srcY counts from the picture's bottom row, so the source rectangle's top row, counted from
    // the top, is height - srcY - srcH.
    const int row = (height - t.srcY - t.srcH) + j * t.srcH / h;
    // In the last case, height 5, srcY -2, srcH 5 and h 10 give row 2 + j / 2, so j 6..9 map to
    // rows 5 and 6 and keep the background; srcX 3, srcW 10 and w 20 push columns i 8 and up past
    // the width.
    if (col < 0 || col >= width || row < 0 || row >= height)
        return before;
    return colourAt(rgb, width, col, row);
}

} // namespace

TEST(Gdi, StretchDIBitsOnABitmapIsNearestNeighbourForEveryDepth)
{
    const std::vector<Transfer> cases = {
        {2, 3, 17, 11, 1, 1, 5, 3},    // enlarged, odd factors
        {0, 0, 4, 3, 0, 0, 7, 5},      // shrunk
        {-3, -2, 7, 5, 0, 0, 7, 5},    // 1:1, off the top-left
        {26, 17, 14, 10, 0, 0, 7, 5},  // off the bottom-right
        {1, 15, 14, -10, 0, 0, 7, 5},  // negative height: rows 5..14, upside down
        {20, 1, -14, 10, 0, 0, 7, 5},  // negative width: columns 6..19, mirrored
        {0, 0, 20, 10, 3, -2, 10, 5},  // source rectangle reaching past the picture
    };
    // Palette-indexed pictures of 1, 4 and 8 bits and direct 24-bit ones must all give the same
    // nearest-neighbour result.
    for (int bitCount : {1, 4, 8, 24}) {
        DibGuard image(testutil::patternImage(7, 5, bitCount, 3));
        const auto rgb = testutil::rgbPixels(image.get());
        for (size_t c = 0; c < cases.size(); ++c) {
            const Transfer& t = cases[c];
            // A fresh canvas per case, so pixels left by an earlier case cannot pass for this one.
            GdiBitmap canvas(30, 20);
            canvas.fill(kBackground);
            BitmapDC dc(&canvas);
            const int lines = StretchDIBits(&dc, t.x, t.y, t.w, t.h, t.srcX, t.srcY, t.srcW, t.srcH,
                                            image->Bits, image->Info, DIB_RGB_COLORS, SRCCOPY);
            EXPECT_NE(lines, GDI_ERROR);
            // Every canvas pixel is checked, including those the transfer must leave alone; ASSERT
            // ends the test at the first wrong pixel.
            for (int cy = 0; cy < 20; ++cy)
                for (int cx = 0; cx < 30; ++cx)
                    ASSERT_EQ(canvas.pixel(cx, cy), expectedStretch(t, image.get(), rgb, cx, cy, kBackground))
                        << "depth " << bitCount << " case " << c << " at " << cx << "," << cy;
        }
    }
}

TEST(Gdi, UnreadableDibsAreRefused)
{
    DibGuard image(testutil::patternImage(4, 4, 8));
    GdiBitmap canvas(8, 8);
    BitmapDC dc(&canvas);
    // Colour tables given as palette indices are refused with GDI_ERROR.
    EXPECT_EQ(StretchDIBits(&dc, 0, 0, 4, 4, 0, 0, 4, 4, image->Bits, image->Info, DIB_PAL_COLORS, SRCCOPY),
              GDI_ERROR);
    // A compressed picture is refused by both calls: StretchDIBits answers GDI_ERROR,
    // SetDIBitsToDevice 0 lines.
    image->Info->bmiHeader.biCompression = BI_RLE8;
    EXPECT_EQ(StretchDIBits(&dc, 0, 0, 4, 4, 0, 0, 4, 4, image->Bits, image->Info, DIB_RGB_COLORS, SRCCOPY),
              GDI_ERROR);
    EXPECT_EQ(SetDIBitsToDevice(&dc, 0, 0, 4, 4, 0, 0, 0, 4, image->Bits, image->Info, DIB_RGB_COLORS), 0);
    // Back to uncompressed, so the next two calls fail for their device context alone: one with no
    // bitmap selected, then a null one.
    image->Info->bmiHeader.biCompression = BI_RGB;
    BitmapDC unselected;
    EXPECT_EQ(StretchDIBits(&unselected, 0, 0, 4, 4, 0, 0, 4, 4, image->Bits, image->Info, DIB_RGB_COLORS,
                            SRCCOPY),
              GDI_ERROR);
    EXPECT_EQ(StretchDIBits(nullptr, 0, 0, 4, 4, 0, 0, 4, 4, image->Bits, image->Info, DIB_RGB_COLORS, SRCCOPY),
              GDI_ERROR);
    // The canvas was never filled, so a refused call that drew anyway would show in this pixel.
    EXPECT_EQ(canvas.pixel(0, 0), 0u);
}

TEST(Gdi, SetDIBitsToDeviceDrawsOnlyTheScanLinesHandedOver)
{
    DibGuard image(testutil::patternImage(7, 5, 24, 9));
    const auto rgb = testutil::rgbPixels(image.get());
    GdiBitmap canvas(10, 8);
    canvas.fill(kBackground);
    BitmapDC dc(&canvas);
    // Scan lines 1 and 2 (counted from the bottom) are rows 3 and 2 from the top.
    const uint8_t* band = image->Bits + image->BytesPerRow;
    EXPECT_EQ(SetDIBitsToDevice(&dc, 2, 1, 7, 5, 0, 0, 1, 2, band, image->Info, DIB_RGB_COLORS), 2);
    for (int cy = 0; cy < 8; ++cy) {
        for (int cx = 0; cx < 10; ++cx) {
            const int t = cy - 1, c = cx - 2;
            // Picture row t lands on canvas row t + 1, so only picture rows 2 and 3, at canvas
            // rows 3 and 4, are drawn.
            const bool drawn = (t == 2 || t == 3) && c >= 0 && c < 7;
            ASSERT_EQ(canvas.pixel(cx, cy), drawn ? colourAt(rgb, 7, c, t) : kBackground) << cx << "," << cy;
        }
    }
}

TEST(Gdi, RasterOperationsCombineSourceAndDestination)
{
    struct Case {
        uint32_t rop;
        uint8_t (*expected)(uint8_t s, uint8_t d);
    };
    // Each function works on one 8-bit channel and is applied to red, green and blue separately,
    // which holds because these operations act bit by bit.
    const Case cases[] = {
        {SRCCOPY, [](uint8_t s, uint8_t) { return s; }},
        {SRCINVERT, [](uint8_t s, uint8_t d) { return uint8_t(s ^ d); }},
        {SRCAND, [](uint8_t s, uint8_t d) { return uint8_t(s & d); }},
        {SRCPAINT, [](uint8_t s, uint8_t d) { return uint8_t(s | d); }},
        {NOTSRCCOPY, [](uint8_t s, uint8_t) { return uint8_t(~s); }},
        {DSTINVERT, [](uint8_t, uint8_t d) { return uint8_t(~d); }},
        {BLACKNESS, [](uint8_t, uint8_t) { return uint8_t(0); }},
        {WHITENESS, [](uint8_t, uint8_t) { return uint8_t(255); }},
    };
    DibGuard image(testutil::patternImage(6, 4, 24, 5));
    const auto rgb = testutil::rgbPixels(image.get());
    // A base colour whose channels mix set and clear bits, so AND, OR and XOR have something to
    // combine in every channel.
    const COLORREF base = RGB(0x5A, 0xC3, 0x0F);
    for (const Case& c : cases) {
        // A new canvas per operation, since each one changes the destination the next would read.
        GdiBitmap canvas(6, 4);
        canvas.fill(base);
        BitmapDC dc(&canvas);
        StretchDIBits(&dc, 0, 0, 6, 4, 0, 0, 6, 4, image->Bits, image->Info, DIB_RGB_COLORS, c.rop);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 6; ++x) {
                const COLORREF s = colourAt(rgb, 6, x, y);
                const COLORREF want = RGB(c.expected(GetRValue(s), GetRValue(base)),
                                          c.expected(GetGValue(s), GetGValue(base)),
                                          c.expected(GetBValue(s), GetBValue(base)));
                ASSERT_EQ(canvas.pixel(x, y), want) << std::hex << c.rop << " at " << x << "," << y;
            }
        }
    }
}

TEST(Gdi, BitmapRowsCopyToAndFromDibs)
{
    for (int bitCount : {1, 4, 8, 24}) {
        DibGuard image(testutil::patternImage(9, 6, bitCount, 11));
        const auto rgb = testutil::rgbPixels(image.get());
        GdiBitmap bitmap(9, 6);
        // With a null device context SetDIBits still copies, answering the number of rows, 6 of 6,
        // at every depth.
        EXPECT_EQ(SetDIBits(nullptr, &bitmap, 0, 6, image->Bits, image->Info, DIB_RGB_COLORS), 6);
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 9; ++x)
                ASSERT_EQ(bitmap.pixel(x, y), colourAt(rgb, 9, x, y)) << bitCount << " " << x << "," << y;

        // Back into a 24-bit bottom-up DIB: the same colours, rows from the bottom.
        DibGuard back;
        raster::newdib(back.out(), 9, 6, 24, nullptr, 0);
        // Bytes GetDIBits must overwrite, such as row padding, start as 0xEE so a skipped one
        // stands out.
        std::memset(back->Bits, 0xEE, back->Info->bmiHeader.biSizeImage);
        EXPECT_EQ(GetDIBits(nullptr, &bitmap, 0, 6, back->Bits, back->Info, DIB_RGB_COLORS), 6);
        EXPECT_EQ(testutil::rgbPixels(back.get()), rgb);
        // A 9-pixel 24-bit row holds 27 bytes padded to the next multiple of 4, 28, so Bits[27] is
        // the first stored row's padding byte.
        EXPECT_EQ(back->Bits[27], 0) << "row padding is cleared";
    }

    GdiBitmap bitmap(9, 6);
    DibGuard wrong;
    raster::newdib(wrong.out(), 8, 6, 24, nullptr, 0);
    // A picture one pixel narrower than the bitmap is refused both ways with 0 rows.
    EXPECT_EQ(SetDIBits(nullptr, &bitmap, 0, 6, wrong->Bits, wrong->Info, DIB_RGB_COLORS), 0);
    EXPECT_EQ(GetDIBits(nullptr, &bitmap, 0, 6, wrong->Bits, wrong->Info, DIB_RGB_COLORS), 0);
}

TEST(Gdi, BitmapResizeFillAndSharing)
{
    GdiBitmap bitmap;
    EXPECT_TRUE(bitmap.isEmpty());
    // resize answers true and gives a 24-bit BGR image; pixel (4, 2) reads 0 before any fill.
    ASSERT_TRUE(bitmap.resize(5, 3));
    EXPECT_EQ(bitmap.image().format(), QImage::Format_BGR888);
    EXPECT_EQ(bitmap.pixel(4, 2), 0u);
    bitmap.fill(RGB(1, 2, 3));
    EXPECT_EQ(bitmap.pixel(4, 2), RGB(1, 2, 3));
    EXPECT_EQ(bitmap.image().pixelColor(4, 2), QColor(1, 2, 3));
    // Column 5 lies past the width of 5, and the read answers 0.
    EXPECT_EQ(bitmap.pixel(5, 0), 0u);

    EXPECT_TRUE(bitmap.resize(5, 3));
    EXPECT_EQ(bitmap.pixel(0, 0), RGB(1, 2, 3)) << "the same size keeps the pixels";

    // The copy shares pixels with bitmap until one is written; invertPoints writes bitmap only, so
    // the copy keeps 1, 2, 3.
    GdiBitmap copy = bitmap;
    BitmapDC dc(&bitmap);
    const std::array<QPoint, 1> point{QPoint(0, 0)};
    dc.invertPoints(point);
    // Inversion flips every bit of each channel: 255 - 1 = 254, 255 - 2 = 253, 255 - 3 = 252.
    EXPECT_EQ(bitmap.pixel(0, 0), RGB(254, 253, 252));
    EXPECT_EQ(copy.pixel(0, 0), RGB(1, 2, 3)) << "a copy keeps its own pixels once either is written";

    // A new size drops the old pixels, and a zero width leaves the bitmap empty while resize still
    // answers true.
    EXPECT_TRUE(bitmap.resize(7, 2));
    EXPECT_EQ(bitmap.pixel(0, 0), 0u);
    EXPECT_TRUE(bitmap.resize(0, 4));
    EXPECT_TRUE(bitmap.isEmpty());
}

TEST(Gdi, StretchBltCopiesFromTheBitmapOfAMemoryContext)
{
    // Counts live handles, so the test can see the compatible bitmap and memory context each add
    // one and are freed at the end.
    const int live = liveGdiObjectCount();
    DibGuard image(testutil::patternImage(6, 5, 24, 2));
    const auto rgb = testutil::rgbPixels(image.get());
    GdiBitmap canvas(20, 12);
    canvas.fill(kBackground);
    BitmapDC dc(&canvas);

    HBITMAP bitmap = CreateCompatibleBitmap(&dc, 6, 5);
    ASSERT_NE(bitmap, nullptr);
    HDC memory = CreateCompatibleDC(&dc);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(liveGdiObjectCount(), live + 2);
    ASSERT_EQ(SetDIBits(&dc, bitmap, 0, 5, image->Bits, image->Info, DIB_RGB_COLORS), 5);
    // A memory context with no selected bitmap has no source, so StretchBlt answers false.
    EXPECT_FALSE(StretchBlt(&dc, 0, 0, 12, 10, memory, 0, 0, 6, 5, SRCCOPY)) << "nothing selected yet";
    // SelectObject answers the bitmap it replaces, here none; that value is selected back before
    // DeleteDC.
    HBITMAP previous = SelectObject(memory, bitmap);
    EXPECT_EQ(previous, nullptr);
    // Source rows counted from the bitmap's top: rows 1..4, columns 2..5, doubled.
    ASSERT_TRUE(StretchBlt(&dc, 3, 2, 8, 8, memory, 2, 1, 4, 4, SRCCOPY));
    for (int cy = 0; cy < 12; ++cy) {
        for (int cx = 0; cx < 20; ++cx) {
            const bool inside = cx >= 3 && cx < 11 && cy >= 2 && cy < 10;
            // Each source pixel covers 2 x 2 canvas pixels, with source rows counted from the top:
            // canvas (4, 3) maps to (2 + 1 / 2, 1 + 1 / 2) = (2, 1).
            const COLORREF want = inside ? colourAt(rgb, 6, 2 + (cx - 3) / 2, 1 + (cy - 2) / 2) : kBackground;
            ASSERT_EQ(canvas.pixel(cx, cy), want) << cx << "," << cy;
        }
    }
    EXPECT_EQ(SelectObject(memory, previous), bitmap);
    EXPECT_TRUE(DeleteDC(memory));
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_EQ(liveGdiObjectCount(), live);
}

TEST(Gdi, BitmapCopiedOntoItselfReadsTheOriginalPixels)
{
    DibGuard image(testutil::patternImage(8, 4, 24, 4));
    const auto rgb = testutil::rgbPixels(image.get());
    GdiBitmap bitmap(8, 4);
    SetDIBits(nullptr, &bitmap, 0, 4, image->Bits, image->Info, DIB_RGB_COLORS);
    BitmapDC dc(&bitmap);
    // Shift right by two pixels: an in-place copy that read its own output
    // would smear the first two columns.
    ASSERT_TRUE(dc.stretchBlt(2, 0, 6, 4, bitmap, 0, 0, 6, 4, SRCCOPY));
    // Columns 0 and 1 lie outside the copy and are not checked.
    for (int y = 0; y < 4; ++y)
        for (int x = 2; x < 8; ++x)
            ASSERT_EQ(bitmap.pixel(x, y), colourAt(rgb, 8, x - 2, y)) << x << "," << y;
}

TEST(Gdi, DevicesAnswerTheirCapabilities)
{
    QImage surface(40, 30, QImage::Format_RGB32);
    QPainter painter(&surface);
    // The second argument sets the depth the window reports; at 8 bits it also claims palette
    // support alongside DIB transfers.
    WindowDC window(&painter, 8);
    EXPECT_EQ(GetDeviceCaps(&window, TECHNOLOGY), DT_RASDISPLAY);
    EXPECT_EQ(GetDeviceCaps(&window, BITSPIXEL), 8);
    EXPECT_EQ(GetDeviceCaps(&window, RASTERCAPS) & (RC_DIBTODEV | RC_PALETTE), RC_DIBTODEV | RC_PALETTE);
    // HORZRES is the painted surface's width, 40.
    EXPECT_EQ(GetDeviceCaps(&window, HORZRES), 40);
    WindowDC screen(&painter);
    EXPECT_GT(GetDeviceCaps(&screen, BITSPIXEL), 8);

    GdiBitmap bitmap(12, 7);
    BitmapDC memory(&bitmap);
    EXPECT_EQ(GetDeviceCaps(&memory, TECHNOLOGY), DT_RASDISPLAY);
    EXPECT_EQ(GetDeviceCaps(&memory, BITSPIXEL), 24);
    // A bitmap context reports 24 bits and DIB transfers but no palette.
    EXPECT_EQ(GetDeviceCaps(&memory, RASTERCAPS) & (RC_DIBTODEV | RC_PALETTE), RC_DIBTODEV);
    EXPECT_EQ(GetDeviceCaps(&memory, VERTRES), 7);
    EXPECT_EQ(GetDeviceCaps(nullptr, TECHNOLOGY), 0);

    // SetStretchBltMode answers the mode it replaces: BLACKONWHITE for a new context, then the
    // COLORONCOLOR just set.
    EXPECT_EQ(SetStretchBltMode(&memory, COLORONCOLOR), BLACKONWHITE);
    EXPECT_EQ(SetStretchBltMode(&memory, HALFTONE), COLORONCOLOR);

    LOGPALETTE256 log{};
    log.palVersion = 0x300;
    log.palNumEntries = 16;
    HPALETTE palette = CreatePalette(log);
    // SelectPalette answers the palette replaced; RealizePalette answers the selected palette's 16
    // entries, and 0 once none is selected.
    EXPECT_EQ(SelectPalette(&memory, palette, true), nullptr);
    EXPECT_EQ(RealizePalette(&memory), 16);
    EXPECT_EQ(SelectPalette(&memory, nullptr, true), palette);
    EXPECT_EQ(RealizePalette(&memory), 0);
    DeletePalette(palette);
}

TEST(Gdi, WindowTransfersAreNeverSmoothed)
{
    // A 2 x 2 picture of four colours, enlarged eight times onto a painter:
    // every pixel keeps one of the four colours, by quadrant.
    DibGuard image;
    raster::newdib(image.out(), 2, 2, 24, nullptr, 0);
    const COLORREF colours[4] = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 255)};
    // Colour i goes to column i % 2, row i / 2, so colours[0] and colours[1] form the top row.
    for (int i = 0; i < 4; ++i)
        raster::setpixel(image.get(), i % 2, i / 2, colours[i]);
    QImage surface(24, 20, QImage::Format_RGB32);
    surface.fill(Qt::black);
    {
        QPainter painter(&surface);
        WindowDC dc(&painter);
        // The 2 x 2 picture fills 16 x 16 pixels at (4, 2), 8 per source pixel; the call answers
        // 2, the picture's height in lines.
        EXPECT_EQ(StretchDIBits(&dc, 4, 2, 16, 16, 0, 0, 2, 2, image->Bits, image->Info, DIB_RGB_COLORS, SRCCOPY),
                  2);
        // One row through SetDIBitsToDevice, below the square: the top picture row.
        EXPECT_EQ(SetDIBitsToDevice(&dc, 0, 19, 2, 1, 0, 1, 0, 2, image->Bits, image->Info, DIB_RGB_COLORS), 2);
    }
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 24; ++x) {
            QColor want = Qt::black;
            if (x >= 4 && x < 20 && y >= 2 && y < 18) {
                // Quadrants by whole 8-pixel blocks: (13, 11) gives ((11 - 2) / 8) * 2 + (13 - 4)
                // / 8 = 3, white; a blended colour at a block edge fails here.
                const COLORREF c = colours[((y - 2) / 8) * 2 + (x - 4) / 8];
                want = QColor(GetRValue(c), GetGValue(c), GetBValue(c));
            } else if (y == 19 && x < 2) {
                want = QColor(GetRValue(colours[x]), GetGValue(colours[x]), GetBValue(colours[x]));
            }
            ASSERT_EQ(surface.pixelColor(x, y), want) << x << "," << y;
        }
    }
}

TEST(Gdi, WindowInvertsPointsAndAppliesXor)
{
    QImage surface(4, 2, QImage::Format_RGB32);
    surface.fill(QColor(0x12, 0x34, 0x56));
    DibGuard image;
    raster::newdib(image.out(), 1, 1, 24, nullptr, 0);
    raster::setpixel(image.get(), 0, 0, RGB(0xFF, 0x0F, 0x00));
    {
        QPainter painter(&surface);
        WindowDC dc(&painter);
        const std::array<QPoint, 2> points{QPoint(0, 0), QPoint(3, 1)};
        dc.invertPoints(points);
        // SRCINVERT XORs the one picture pixel, stretched over columns 1 and 2: 0x12 ^ 0xFF =
        // 0xED, 0x34 ^ 0x0F = 0x3B, 0x56 ^ 0x00 = 0x56.
        StretchDIBits(&dc, 1, 0, 2, 1, 0, 0, 1, 1, image->Bits, image->Info, DIB_RGB_COLORS, SRCINVERT);
    }
    // Inverted points: 0x12, 0x34, 0x56 become 0xFF minus each, 0xED, 0xCB, 0xA9.
    EXPECT_EQ(surface.pixelColor(0, 0), QColor(0xED, 0xCB, 0xA9));
    EXPECT_EQ(surface.pixelColor(3, 1), QColor(0xED, 0xCB, 0xA9));
    EXPECT_EQ(surface.pixelColor(1, 0), QColor(0xED, 0x3B, 0x56));
    EXPECT_EQ(surface.pixelColor(2, 0), QColor(0xED, 0x3B, 0x56));
    // Pixel (0, 1) was neither inverted nor drawn, so it keeps the fill.
    EXPECT_EQ(surface.pixelColor(0, 1), QColor(0x12, 0x34, 0x56));
}

TEST(Gdi, PrinterPagesGetThePicture)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("page.pdf");
    // Two blocks of colour; the page's JPEG keeps them, except for a few
    // columns along the border between them.
    DibGuard image;
    raster::newdib(image.out(), 32, 16, 24, nullptr, 0);
    // Red over columns 0..15 and blue over 16..31, one sharp vertical border at column 16.
    raster::recht_filled(image.get(), 0, 0, 15, 15, RGB(220, 30, 40));
    raster::recht_filled(image.get(), 16, 0, 31, 15, RGB(20, 60, 230));
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        QPainter painter;
        ASSERT_TRUE(painter.begin(&printer));
        PrinterDC dc(&painter);
        EXPECT_EQ(GetDeviceCaps(&dc, TECHNOLOGY), DT_RASPRINTER);
        EXPECT_EQ(GetDeviceCaps(&dc, BITSPIXEL), 24);
        EXPECT_NE(GetDeviceCaps(&dc, RASTERCAPS) & RC_DIBTODEV, 0);
        EXPECT_GT(GetDeviceCaps(&dc, HORZRES), 1000);
        // The call answers the picture's 16 lines although it covers 2000 x 1000 page units.
        EXPECT_EQ(StretchDIBits(&dc, 100, 100, 2000, 1000, 0, 0, 32, 16, image->Bits, image->Info, DIB_RGB_COLORS,
                                SRCCOPY),
                  16);
        painter.end();
    }
    const QByteArray pdf = testutil::readFile(file);
    ASSERT_TRUE(pdf.startsWith("%PDF"));
    // The picture goes in at its own 32 x 16 pixels, for the printer to enlarge.
    const qsizetype object = pdf.indexOf("/Subtype /Image");
    ASSERT_GE(object, 0);
    const qsizetype streamAt = pdf.indexOf("stream", object);
    // The stream data starts after the line end following the "stream" keyword and runs up to
    // "endstream".
    const qsizetype start = pdf.indexOf('\n', streamAt) + 1;
    const qsizetype end = pdf.indexOf("endstream", start);
    ASSERT_GT(streamAt, object);
    ASSERT_GT(end, start);
    const QByteArray dict = pdf.mid(object, streamAt - object);
    EXPECT_TRUE(dict.contains("/Width 32"));
    EXPECT_TRUE(dict.contains("/Height 16"));
    // DCTDecode marks the stream as JPEG, so QImage can decode it directly.
    ASSERT_TRUE(dict.contains("/DCTDecode")) << dict.toStdString();
    const QImage embedded = QImage::fromData(pdf.mid(start, end - start), "JPEG");
    ASSERT_EQ(embedded.size(), QSize(32, 16));
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 32; ++x) {
            // Columns 13..18 straddle the border, where JPEG compression may blend the two
            // colours.
            if (x >= 13 && x < 19)
                continue;
            const QColor want = x < 16 ? QColor(220, 30, 40) : QColor(20, 60, 230);
            const QColor got = embedded.pixelColor(x, y);
            // Elsewhere the summed channel difference may reach 24, room for JPEG rounding.
            ASSERT_LE(std::abs(got.red() - want.red()) + std::abs(got.green() - want.green()) +
                          std::abs(got.blue() - want.blue()),
                      24)
                << x << "," << y;
        }
    }
}

// The conversion to the screen's format on each of the processor's paths:
// AVX-512 (where there is one), SSSE3 and the plain one, for rows that end
// anywhere in a vector.
enum class Paths { Widest, Ssse3, Plain };

// Chooses the conversion path for its lifetime: Plain forces plain code, Widest allows AVX-512,
// and Ssse3 neither forces plain code nor allows AVX-512. The destructor resets the plain setting
// and allows AVX-512 again, so later tests are unaffected.
struct PathsInForce {
    explicit PathsInForce(Paths paths)
    {
        platform::SetPlainPathsOnly(paths == Paths::Plain);
        platform::SetAvx512Allowed(paths == Paths::Widest);
    }
    ~PathsInForce()
    {
        platform::ResetPlainPaths();
        platform::SetAvx512Allowed(true);
    }
};

// Labels the path in SCOPED_TRACE messages so a failure shows which one produced it.
const char* pathsName(Paths paths)
{
    return paths == Paths::Widest ? "widest" : paths == Paths::Ssse3 ? "ssse3" : "plain";
}

TEST(Gdi, ScreenImagesHaveTheBitmapsColours)
{
    for (const Paths paths : {Paths::Widest, Paths::Ssse3, Paths::Plain})
        for (int width : {1, 3, 4, 5, 7, 15, 16, 17, 33, 47, 64, 65, 1029}) {
            SCOPED_TRACE(testing::Message() << width << " " << pathsName(paths));
            platform::GdiBitmap bitmap(width, 3);
            for (int y = 0; y < 3; ++y) {
                uint8_t* row = bitmap.image().scanLine(y);
                for (int i = 0; i < 3 * width; ++i)
                    row[i] = uint8_t(i * 37 + y * 11 + width);
            }
            QImage screen(5, 5, QImage::Format_RGB32); // a size that must be replaced
            {
                const PathsInForce inForce(paths);
                bitmap.toScreenImage(screen);
            }
            ASSERT_EQ(screen.format(), QImage::Format_RGB32);
            // Qt's own conversion of the same bitmap is the reference, size included.
            EXPECT_EQ(screen, bitmap.image().convertToFormat(QImage::Format_RGB32));
        }
}

// Pixels picked from two rows by bits: each from the row its bit names, and
// nothing written beyond the n asked for. The rows hold exactly n pixels,
// so a read beyond them shows under the address sanitizer.
TEST(Gdi, PickedPixelsComeFromTheRowTheirBitNames)
{
    // A fixed start, so every run checks the same bit patterns.
    uint64_t bits = 0x9E3779B97F4A7C15ull;
    for (const Paths paths : {Paths::Widest, Paths::Ssse3, Paths::Plain})
        for (int n = 0; n <= 64; ++n) {
            SCOPED_TRACE(testing::Message() << n << " " << pathsName(paths));
            // One step of a 64-bit linear congruential generator gives each n fresh selection
            // bits.
            bits = bits * 6364136223846793005ull + 1442695040888963407ull;
            // Multiples of 32 (0, 32, 64) take every pixel from a, other multiples of 16 (16, 48)
            // every pixel from b, the rest a generated mix.
            const uint64_t take = n % 16 == 0 ? (n % 32 == 0 ? 0 : ~uint64_t(0)) : bits;
            std::vector<uint8_t> a(size_t(3 * n)), b(size_t(3 * n));
            for (size_t i = 0; i < a.size(); ++i) {
                a[i] = uint8_t(i * 7 + 1);
                b[i] = uint8_t(i * 13 + 200);
            }
            // One slot past n holds a marker that catches an extra write.
            std::vector<uint32_t> out(size_t(n) + 1, 0x12345678u);
            {
                const PathsInForce inForce(paths);
                platform::BgrPickToRgb32(a.data(), b.data(), take, out.data(), n);
            }
            for (int i = 0; i < n; ++i) {
                const uint8_t* from = ((take >> i) & 1 ? b.data() : a.data()) + 3 * i;
                // The expected word is opaque 0xFFRRGGBB built from the BGR bytes: blue at offset
                // 0, green 1, red 2.
                const uint32_t want = 0xFF000000u | uint32_t(from[2]) << 16 | uint32_t(from[1]) << 8 | from[0];
                ASSERT_EQ(out[size_t(i)], want) << "pixel " << i;
            }
            EXPECT_EQ(out[size_t(n)], 0x12345678u) << "written beyond the pixels";
        }
}
