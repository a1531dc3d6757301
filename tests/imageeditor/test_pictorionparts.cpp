// Pieces of the image editor's window: the colour panel, the cursors, and
// the dialogs for a new picture, the JPEG quality and the tool bars.

#include "filters/colour.h"
#include "filters/depth.h"
#include "imageeditor/colorpanel.h"
#include "imageeditor/configbars.h"
#include "imageeditor/cursors.h"
#include "imageeditor/document.h"
#include "imageeditor/jpegqform.h"
#include "imageeditor/newform.h"
#include "platform/dialogscript.h"
#include "platform/msgbox.h"
#include "platform/palette.h"
#include "platform/settings.h"
#include "raster/dibguard.h"
#include "raster/rasterio.h"
#include "tests/testutil.h"

#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <tuple>

using namespace imageeditor;
using platform::COLORREF;
using platform::RGB;

namespace {

// Turns a COLORREF into an opaque QRgb (qRgb sets alpha 255), the form that grabbed widget pixels
// compare against.
QRgb screen(COLORREF c)
{
    return qRgb(platform::GetRValue(c), platform::GetGValue(c), platform::GetBValue(c));
}

// Reads palette entry index of the picture's logical palette as a COLORREF, to compare with
// swatches and the bar.
COLORREF entryColour(const raster::TDibRecord& image, int index)
{
    const auto& e = image.LogPal.palPalEntry[index];
    return RGB(e.peRed, e.peGreen, e.peBlue);
}

// The panel with a document whose swatch, bar and read-out requests reach
// it, as they do through the editor window.
struct Panel {
    // Forwards the document's swatch, colour-bar and read-out requests to the panel. panel is null
    // until Panel's constructor sets it, so any callback before that would dereference null.
    struct Host : DocumentHost {
        ColorPanel* panel = nullptr;
        void paintSwatch(int which, COLORREF colour) override { panel->paintSwatch(which, colour); }
        void repaintColorBar() override { panel->repaintColorBar(); }
        void showColourUnder(int32_t index, COLORREF colour) override { panel->showColourUnder(index, colour); }
    };
    ColorPanel panel;
    Host host;
    // Members are built in declaration order, so host exists before doc is constructed with its
    // address.
    Document doc{&host};

    Panel()
    {
        // The host is pointed at the panel before the document is attached, so requests the
        // document sends already reach the panel.
        host.panel = &panel;
        panel.setDocument(&doc);
    }
    // The document takes a picture of the given depth with distinct colours.
    void load(int bitCount, int width = 16, int height = 8)
    {
        EXPECT_TRUE(doc.TakeImage(testutil::patternImage(width, height, bitCount), QStringLiteral("NONAME")));
    }
    QWidget* child(const char* name) { return panel.findChild<QWidget*>(QLatin1String(name)); }
    QString label(const char* name) { return panel.findChild<QLabel*>(QLatin1String(name))->text(); }
    QStringList readout() { return {label("RLabel"), label("GLabel"), label("BLabel"), label("ILabel")}; }
    void send(const char* name, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::NoButton)
    {
        QWidget* target = child(name);
        // The local position is at and the global one is mapped from the target. Buttons count as
        // held only on a press; releases and moves report none.
        QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), button,
                          type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::MouseButtons(),
                          Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }
    void click(const char* name, QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        send(name, QEvent::MouseButtonPress, at, button);
        send(name, QEvent::MouseButtonRelease, at, button);
    }
    void move(const char* name, QPoint at) { send(name, QEvent::MouseMove, at); }
    // Converting the grab to RGB32 lets pixel() be compared directly with qRgb values.
    QImage bar() { return panel.PalPaintBox->grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

} // namespace

// ---- the colour bar's geometry ----

TEST(PictorionColourBar, SizeFollowsTheColourCount)
{
    // Palette bars are two cells across on a 12-pixel pitch after a 5-pixel margin, 5 + 24 = 29
    // wide, and 5 + 12 per row tall. 16 colours make 8 rows, 5 + 96 = 101; 256 make 128 rows,
    // 1541; zero colours leave only 5. 24 bits gets the 52 x 96 rainbow.
    const struct {
        int32_t colours;
        QSize size;
    } cases[] = {
        {2, {29, 17}}, {16, {29, 101}}, {256, {29, 1541}}, {16777216, {52, 96}}, {0, {29, 5}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ColorBarSize(c.colours), c.size) << c.colours;
}

TEST(PictorionColourBar, CellsTakeTheirEdgesAndNothingBetween)
{
    // Each case is x, y, colour count and the expected cell, -1 for none. Cell columns pick x
    // 5..15 and 17..27, and rows go down by 12 the same way. The index is row * 2 + column:
    // (10,17) with 16 colours is row 1, column 0, index 2, and (27,99) is row 7, column 1, index
    // 15.
    const struct {
        int x, y, colours, index;
    } cases[] = {
        {5, 5, 2, 0},     {15, 15, 2, 0},   {10, 10, 2, 0},  // first cell, both far edges included
        {16, 10, 2, -1},  {4, 10, 2, -1},   {10, 4, 2, -1},  // gap, left margin, top margin
        {17, 5, 2, 1},    {27, 15, 2, 1},   {28, 10, 2, -1}, // second cell and past the bar
        {10, 17, 2, -1},  {10, 17, 16, 2},  {10, 16, 16, -1}, // a second row only with more colours
        {27, 99, 16, 15}, {17, 101, 16, -1},                 // last cell of 16, the row below
        {22, 5 + 12 * 127 + 3, 256, 255}, {22, 5 + 12 * 128, 256, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PaletteCellAt(c.x, c.y, c.colours), c.index) << c.x << "," << c.y << " of " << c.colours;
    // Every drawn pixel of every cell answers its own index.
    for (int k = 0; k < 256; ++k) {
        // Both corners of each drawn 10 x 10 cell must map back to its own index through
        // PaletteCellAt.
        const QRect cell = PaletteCellRect(k);
        EXPECT_EQ(cell.size(), QSize(10, 10));
        EXPECT_EQ(PaletteCellAt(cell.left(), cell.top(), 256), k);
        EXPECT_EQ(PaletteCellAt(cell.right(), cell.bottom(), 256), k);
    }
}

TEST(PictorionColourBar, RainbowRunsHueDownAndLightnessAcross)
{
    COLORREF c = 0x123456;
    // Columns 1 and 49 and rows 96 and -1 lie outside the rainbow: the call returns false and must
    // leave c untouched.
    EXPECT_FALSE(RainbowColourAt(1, 10, c));
    EXPECT_FALSE(RainbowColourAt(49, 10, c));
    EXPECT_FALSE(RainbowColourAt(10, 96, c));
    EXPECT_FALSE(RainbowColourAt(10, -1, c));
    EXPECT_EQ(c, 0x123456u);
    auto brightest = [](COLORREF colour) {
        return std::max({platform::GetRValue(colour), platform::GetGValue(colour), platform::GetBValue(colour)});
    };
    ASSERT_TRUE(RainbowColourAt(2, 50, c));
    // Column 2, the left end of the picking area, is black.
    EXPECT_LE(brightest(c), 2) << "black at the left";
    // The middle of the lightness at the top, a third and two thirds down:
    // red, green and blue lead.
    const struct {
        int y;
        // Index of the channel that must exceed the other two by more than 150.
        int leader; // 0 red, 1 green, 2 blue
    } hues[] = {{0, 0}, {32, 1}, {64, 2}, {95, 0}};
    for (const auto& h : hues) {
        ASSERT_TRUE(RainbowColourAt(26, h.y, c));
        const int channel[3] = {platform::GetRValue(c), platform::GetGValue(c), platform::GetBValue(c)};
        for (int k = 0; k < 3; ++k)
            if (k != h.leader) {
                EXPECT_GT(channel[h.leader], channel[k] + 150) << "row " << h.y;
            }
    }
    // Column 48, the right end, is near white even in the top row.
    ASSERT_TRUE(RainbowColourAt(48, 0, c));
    EXPECT_GT(platform::GetGValue(c), 230) << "near white at the right";

    // The panel draws this 48 x 96 24-bit image. Column 0 is black and column 47 pure white on
    // every row.
    raster::DibGuard image(MakeColorBarImage());
    ASSERT_TRUE(image);
    EXPECT_EQ(raster::DibWidth(image.get()), 48);
    EXPECT_EQ(raster::DibHeight(image.get()), 96);
    EXPECT_EQ(raster::DibBitCount(image.get()), 24);
    for (int y = 0; y < 96; ++y) {
        EXPECT_LE(brightest(raster::getpixel(image.get(), 0, y)), 2);
        EXPECT_EQ(raster::getpixel(image.get(), 47, y), 0xFFFFFFu);
    }
    // Columns 23 and 24 straddle the middle lightness: pure hues there.
    EXPECT_GT(platform::GetRValue(raster::getpixel(image.get(), 24, 0)), 200);
    EXPECT_LT(platform::GetGValue(raster::getpixel(image.get(), 24, 0)), 30);
    EXPECT_GT(platform::GetBValue(raster::getpixel(image.get(), 24, 64)), 200);
}

TEST(PictorionColourBar, ReadoutTexts)
{
    // The index read-out is padded with two spaces, and -1 shows "--".
    EXPECT_EQ(ColourReadoutText('R', 12), "R 12");
    EXPECT_EQ(ColourReadoutText('G', 0), "G 0");
    EXPECT_EQ(ColourReadoutText('B', -1), "B --");
    EXPECT_EQ(ColourReadoutText('I', 7), "I  7");
    EXPECT_EQ(ColourReadoutText('I', -1), "I  --");
}

// ---- the panel ----

TEST(PictorionColourPanel, ControlsAndTheRainbowItOwns)
{
    // liveImageCount counts the images alive, so the difference shows the panel owns exactly one,
    // the rainbow, and frees it when destroyed.
    const int before = raster::liveImageCount();
    {
        Panel p;
        EXPECT_EQ(p.panel.objectName(), "RightSidePanel");
        for (const char* name : {"Shape1", "Shape2", "ColorChangeBtn", "PalPaintBox", "AColShape"})
            EXPECT_NE(p.child(name), nullptr) << name;
        EXPECT_NE(p.panel.findChild<QTimer*>(QStringLiteral("AColTimer1")), nullptr);
        // The read-out timer runs for 3000 ms.
        EXPECT_EQ(p.panel.AColTimer1->interval(), 3000);
        EXPECT_EQ(p.readout(), QStringList({"R --", "G --", "B --", "I  --"}));
        EXPECT_TRUE(p.panel.AColShape->isHidden());
        EXPECT_EQ(raster::liveImageCount(), before + 1) << "the rainbow";
        EXPECT_EQ(raster::DibWidth(p.panel.colorBarImage()), 48);
        // The bar's cursor is drawing 9 of the editor's cursor set.
        EXPECT_EQ(p.panel.PalPaintBox->cursor().pixmap().toImage(), PictorionCursorImage(9));
    }
    EXPECT_EQ(raster::liveImageCount(), before);
}

TEST(PictorionColourPanel, WithoutMemoryForTheRainbowTheUserIsTold)
{
    platform::MessageBoxScript boxes;
    Panel* p = nullptr;
    {
        testutil::AllocationLimit limit(1000);
        // The panel is built under a 1000-byte allocation limit, so its rainbow image cannot be
        // made; the limit ends with the block, before load.
        p = new Panel;
    }
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, QString::fromUtf8("Fehler: Zuwenig Speicher! Dieses Programm wird mit so wenig "
                                                       "Speicher nicht richtig arbeiten können!"));
    EXPECT_EQ(boxes.shown()[0].icon, platform::MsgIcon::Error);
    // With the limit in place the rainbow image stays empty, and exactly one error box was shown.
    EXPECT_FALSE(p->panel.colorBarImage().Bits);
    // The 24-bit bar stays empty and picks nothing.
    p->load(24);
    const COLORREF col1 = p->doc.Col1;
    // Picking still changes Col1, because the colour comes from RainbowColourAt rather than the
    // missing image.
    p->click("PalPaintBox", {20, 40});
    EXPECT_NE(p->doc.Col1, col1) << "picking works from the formula";
    const QImage bar = p->bar();
    EXPECT_EQ(bar.pixel(20, 40), bar.pixel(0, 0));
    // The panel was created with new so it could outlive the limit's block, and is deleted here by
    // hand.
    delete p;
}

TEST(PictorionColourPanel, PaletteBarShowsAndPicksTheCells)
{
    Panel p;
    p.load(8);
    const raster::TDibRecord& image = p.doc.Image;
    // An 8-bit picture gives 256 cells in 128 rows, 29 x 1541.
    EXPECT_EQ(p.panel.PalPaintBox->size(), QSize(29, 1541));
    const QImage bar = p.bar();
    for (int k : {0, 1, 7, 128, 255}) {
        const QRect cell = PaletteCellRect(k);
        EXPECT_EQ(bar.pixel(cell.center()), screen(entryColour(image, k))) << k;
        // A cell's centre shows its palette entry, and its corner pixels are black.
        EXPECT_EQ(bar.pixel(cell.topLeft()), qRgb(0, 0, 0)) << k;
        EXPECT_EQ(bar.pixel(cell.bottomRight()), qRgb(0, 0, 0)) << k;
    }
    // (16,10) lies in the gap between the two cells and must match (1,1) in the margin.
    EXPECT_EQ(bar.pixel(16, 10), bar.pixel(1, 1)) << "the gap shows the ground";

    // A left click sets Col1 and a right click sets Col2; for palette pictures both hold the
    // index, here 5 and 200.
    p.click("PalPaintBox", PaletteCellRect(5).center());
    p.click("PalPaintBox", PaletteCellRect(200).center(), Qt::RightButton);
    EXPECT_EQ(p.doc.Col1, 5u);
    EXPECT_EQ(p.doc.Col2, 200u);
    EXPECT_EQ(p.panel.swatchColour(1), entryColour(image, 5));
    EXPECT_EQ(p.panel.swatchColour(2), entryColour(image, 200));
    // The first swatch is painted in the colour of entry 5.
    EXPECT_EQ(p.child("Shape1")->grab().toImage().pixel(14, 14), screen(entryColour(image, 5)));
    // Between cells and with the middle button nothing is picked.
    p.click("PalPaintBox", {16, 10});
    // With a middle-button click and a click in the gap, Col1 and Col2 keep 5 and 200.
    p.click("PalPaintBox", PaletteCellRect(9).center(), Qt::MiddleButton);
    EXPECT_EQ(p.doc.Col1, 5u);
    EXPECT_EQ(p.doc.Col2, 200u);

    // The read-out follows the mouse, and the timer takes it back.
    p.move("PalPaintBox", PaletteCellRect(7).center());
    // Hovering over cell 7 fills the read-out with that entry's channels and its index, shows the
    // sample shape, and starts the timer.
    const COLORREF c7 = entryColour(image, 7);
    EXPECT_EQ(p.readout(), QStringList({"R " + QString::number(platform::GetRValue(c7)),
                                        "G " + QString::number(platform::GetGValue(c7)),
                                        "B " + QString::number(platform::GetBValue(c7)), "I  7"}));
    EXPECT_FALSE(p.panel.AColShape->isHidden());
    EXPECT_EQ(p.panel.sampleColour(), c7);
    EXPECT_TRUE(p.panel.AColTimer1->isActive());
    // Hovering over the gap does not clear the read-out; only the timer does.
    p.move("PalPaintBox", {16, 10}); // the gap leaves the read-out
    EXPECT_EQ(p.label("ILabel"), "I  7");
    // Calling the timer handler directly stands in for waiting the 3000 ms. It clears the
    // read-out, hides the sample, resets its colour to 0x808080 and stops the timer.
    p.panel.AColTimer1Timer();
    EXPECT_EQ(p.readout(), QStringList({"R --", "G --", "B --", "I  --"}));
    EXPECT_TRUE(p.panel.AColShape->isHidden());
    EXPECT_EQ(p.panel.sampleColour(), 0x808080u);
    EXPECT_FALSE(p.panel.AColTimer1->isActive());
}

TEST(PictorionColourPanel, OneBitPictureHasOneRowOfTwoCells)
{
    Panel p;
    p.load(1);
    // Two colours fill a single row of two cells, 29 x 17.
    EXPECT_EQ(p.panel.PalPaintBox->size(), QSize(29, 17));
    p.click("PalPaintBox", PaletteCellRect(1).center());
    EXPECT_EQ(p.doc.Col1, 1u);
    // (10,20) lies below the only row, where PaletteCellAt finds no cell, so Col2 equals 1 without
    // being picked there.
    p.click("PalPaintBox", {10, 20}, Qt::RightButton);
    EXPECT_EQ(p.doc.Col2, 1u) << "below the only row";
}

TEST(PictorionColourPanel, RainbowBarShowsAndPicksColours)
{
    Panel p;
    p.load(24);
    // The 48-column rainbow is drawn 50 columns wide from column 2, giving the 52 x 96 bar.
    EXPECT_EQ(p.panel.PalPaintBox->size(), QSize(52, 96));
    const QImage bar = p.bar();
    // The rainbow stretched from 48 to 50 columns, drawn from column 2.
    for (int y : {0, 31, 95})
        for (int x : {0, 10, 25, 49}) {
            // Bar column 2 + x shows image column x * 48 / 50: x = 25 gives 24, and x = 49 gives
            // 47.
            const COLORREF expected = raster::getpixel(p.panel.colorBarImage(), x * 48 / 50, y);
            EXPECT_EQ(bar.pixel(2 + x, y), screen(expected)) << x << "," << y;
        }
    EXPECT_NE(bar.pixel(1, 40), qRgb(0, 0, 0)) << "column 1 is ground, not rainbow";

    COLORREF expected1 = 0, expected2 = 0;
    // Clicks pick in view coordinates through RainbowColourAt, so the expected colours come from
    // the same call with the same points.
    ASSERT_TRUE(RainbowColourAt(26, 10, expected1));
    ASSERT_TRUE(RainbowColourAt(40, 70, expected2));
    p.click("PalPaintBox", {26, 10});
    p.click("PalPaintBox", {40, 70}, Qt::RightButton);
    EXPECT_EQ(p.doc.Col1, expected1);
    EXPECT_EQ(p.doc.Col2, expected2);
    EXPECT_EQ(p.panel.swatchColour(1), expected1);
    EXPECT_EQ(p.child("Shape2")->grab().toImage().pixel(14, 14), screen(expected2));
    // Column 50 is past column 48, the last one RainbowColourAt accepts, so Col1 stays as it was.
    p.click("PalPaintBox", {50, 10});
    EXPECT_EQ(p.doc.Col1, expected1) << "right of the picking area";

    // Rainbow colours have no palette index, so the index read-out shows "--".
    p.move("PalPaintBox", {40, 70});
    EXPECT_EQ(p.readout(), QStringList({"R " + QString::number(platform::GetRValue(expected2)),
                                        "G " + QString::number(platform::GetGValue(expected2)),
                                        "B " + QString::number(platform::GetBValue(expected2)), "I  --"}));
}

TEST(PictorionColourPanel, BarFollowsTheDepthAndScrollsWhenTall)
{
    Panel p;
    p.panel.resize(90, 400);
    p.panel.show();
    p.load(24);
    QApplication::processEvents();
    // The 96-pixel rainbow fits the 400-pixel panel, so the bar does not scroll.
    EXPECT_EQ(p.panel.PalScrollBox->verticalScrollBar()->maximum(), 0);
    p.load(8);
    QApplication::processEvents();
    EXPECT_EQ(p.panel.PalPaintBox->size(), QSize(29, 1541));
    // The 1541-pixel palette bar overflows the panel, so the scroll bar gains a range.
    EXPECT_GT(p.panel.PalScrollBox->verticalScrollBar()->maximum(), 1000);
    // After the 8-bit load, Col2 holds the last index, 255, and its swatch shows that entry.
    EXPECT_EQ(p.doc.Col2, 255u);
    EXPECT_EQ(p.panel.swatchColour(2), entryColour(p.doc.Image, 255));
}

TEST(PictorionColourPanel, SwatchesShowTheirColourAndSwap)
{
    Panel p;
    p.load(8);
    p.doc.setcol1(3);
    p.doc.setcol2(40);
    // Hovering over the second swatch shows its colour and index in the read-out.
    p.move("Shape2", {5, 5});
    const COLORREF c40 = entryColour(p.doc.Image, 40);
    EXPECT_EQ(p.readout(), QStringList({"R " + QString::number(platform::GetRValue(c40)),
                                        "G " + QString::number(platform::GetGValue(c40)),
                                        "B " + QString::number(platform::GetBValue(c40)), "I  40"}));
    // The swap button exchanges Col1 and Col2, and both swatches are repainted.
    p.click("ColorChangeBtn", {5, 5});
    EXPECT_EQ(p.doc.Col1, 40u);
    EXPECT_EQ(p.doc.Col2, 3u);
    EXPECT_EQ(p.panel.swatchColour(1), c40);
    EXPECT_EQ(p.panel.swatchColour(2), entryColour(p.doc.Image, 3));

    p.load(24);
    p.doc.setcol1(RGB(1, 2, 3));
    p.move("Shape1", {5, 5});
    EXPECT_EQ(p.readout(), QStringList({"R 1", "G 2", "B 3", "I  --"}));
    // The pipette's read-out.
    p.panel.showColourUnder(-1, RGB(9, 8, 7));
    EXPECT_EQ(p.readout(), QStringList({"R 9", "G 8", "B 7", "I  --"}));
    p.panel.showColourUnder(12, RGB(0, 0, 255));
    EXPECT_EQ(p.label("ILabel"), "I  12");
}

TEST(PictorionColourPanel, SwatchClickChoosesAColour)
{
    // The standard 16 colours: (250, 5, 5) is nearest to entry 9, red.
    const struct {
        // Each case gives the picture depth, the swatch clicked, the colour set first, the colour
        // the dialog picks, whether it is accepted, and the colour expected afterwards. At 4 bits
        // the pick becomes the nearest of the standard 16, so (250,250,250) gives 15.
        int bits;
        const char* swatch;
        uint32_t start;
        QColor chosen;
        bool accept;
        uint32_t expected;
    } cases[] = {
        {24, "Shape1", RGB(10, 200, 30), QColor(10, 20, 30), true, RGB(10, 20, 30)},
        {24, "Shape2", RGB(10, 200, 30), QColor(10, 20, 30), false, RGB(10, 200, 30)},
        {4, "Shape2", 3, QColor(250, 5, 5), true, 9},
        {4, "Shape1", 3, QColor(250, 250, 250), true, 15},
        {4, "Shape1", 3, QColor(250, 250, 250), false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, " << c.swatch);
        Panel p;
        // MakeNewImage gives the 4-bit cases the standard 16 colours that the nearest-colour match
        // relies on.
        raster::TDibRecord image = MakeNewImage(8, 8, c.bits);
        ASSERT_TRUE(p.doc.TakeImage(image, QStringLiteral("NONAME")));
        const bool first = QLatin1String(c.swatch) == QLatin1String("Shape1");
        first ? p.doc.setcol1(c.start) : p.doc.setcol2(c.start);
        QColor shown;
        // The script runs this lambda in place of showing the dialog. It records the preset
        // colour, sets the choice, and returns accept or reject.
        platform::DialogScript dialogs{[&](QDialog& d) {
            auto& colours = dynamic_cast<QColorDialog&>(d);
            shown = colours.currentColor();
            colours.setCurrentColor(c.chosen);
            return c.accept ? QDialog::Accepted : QDialog::Rejected;
        }};
        p.click(c.swatch, {5, 5});
        ASSERT_EQ(dialogs.shown().size(), 1u);
        // The dialog opens preset with the swatch's current colour; at palette depths that is the
        // entry of the start index.
        EXPECT_EQ(shown.rgb(), screen(p.doc.SwatchColour(c.start))) << "preset with the swatch's colour";
        EXPECT_EQ(first ? p.doc.Col1 : p.doc.Col2, c.expected);
        EXPECT_EQ(p.panel.swatchColour(first ? 1 : 2), p.doc.SwatchColour(c.expected));
    }
    // A right click opens nothing.
    Panel p;
    // After a right click on a swatch, the script has recorded no dialog.
    p.load(24);
    platform::DialogScript dialogs;
    p.click("Shape1", {5, 5}, Qt::RightButton);
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

// ---- cursors ----

TEST(PictorionCursors, EighteenDistinctDrawingsWithTheirHotSpots)
{
    // Names of cursors 1 to 18 in order; numbers outside 1..18 have no name.
    const char* names[] = {"MYSB_DRAGC", "MYSB_LUPE",  "MYSB_BRUSHC", "MYKREUZ",    "LINECURS",  "SHAPECURS",
                           "GEOSELC",    "FREESELC",   "DROPCURS",    "TXTCURS",    "MAGICWAND", "FLOODFILLC",
                           "MAGICWANDP", "MAGICWANDM", "GEOSELCP",    "GEOSELCM",   "FREESELCP", "FREESELCM"};
    std::vector<QImage> images;
    for (int n = 1; n <= 18; ++n) {
        SCOPED_TRACE(names[n - 1]);
        EXPECT_EQ(PictorionCursorName(n), names[n - 1]);
        const QImage image = PictorionCursorImage(n).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(32, 32));
        const QPoint hot = PictorionCursorHotSpot(n);
        EXPECT_TRUE(QRect(0, 0, 32, 32).contains(hot));
        // Black strokes, each edged in white: no black pixel touches a
        // transparent one, so the cursor shows on black and white alike.
        int black = 0, white = 0;
        // Every pixel must be transparent, white or black. No black pixel may have a transparent
        // 4-neighbour, which the loop checks within the image bounds.
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const QRgb px = image.pixel(x, y);
                if (qAlpha(px) == 0)
                    continue;
                if (px == qRgb(255, 255, 255)) {
                    ++white;
                    continue;
                }
                ASSERT_EQ(px, qRgb(0, 0, 0)) << "only black, white and clear at " << x << "," << y;
                ++black;
                for (QPoint d : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                    const QPoint q = QPoint(x, y) + d;
                    if (image.rect().contains(q)) {
                        EXPECT_NE(qAlpha(image.pixel(q)), 0) << "bare black at " << x << "," << y;
                    }
                }
            }
        EXPECT_GT(black, 15);
        EXPECT_GT(white, 15);
        // The hot spot lies on or right beside the drawing.
        bool near = false;
        // The hot spot passes when any pixel within 2 of it, inside the image, is not fully
        // transparent.
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                near = near || (image.rect().contains(hot + QPoint(dx, dy)) && qAlpha(image.pixel(hot + QPoint(dx, dy))));
        EXPECT_TRUE(near);
        // Each image is compared with all earlier ones, so the 18 drawings are pairwise distinct.
        for (const QImage& other : images)
            EXPECT_NE(image, other);
        images.push_back(image);

        const QCursor cursor = PictorionCursor(n);
        EXPECT_EQ(cursor.hotSpot(), hot);
        EXPECT_EQ(cursor.pixmap().toImage().convertToFormat(QImage::Format_ARGB32), image);
        // A second call returns a pixmap with the same cache key, so each cursor is built once and
        // reused.
        EXPECT_EQ(PictorionCursor(n).pixmap().cacheKey(), cursor.pixmap().cacheKey()) << "made once";
    }
    for (int n : {0, 19, -1}) {
        // Numbers outside 1..18 give the arrow cursor and an empty name.
        EXPECT_EQ(PictorionCursor(n).shape(), Qt::ArrowCursor);
        EXPECT_TRUE(PictorionCursorName(n).isEmpty());
    }
}

TEST(PictorionCursors, PlusAndMinusVariantsDifferOnlyByTheirSign)
{
    // The sign lives in the top-right box x 20..31, y 0..10; the plus and minus drawings may
    // differ from the plain one only there.
    const QRect sign(20, 0, 12, 11);
    // Pairs by the names above: 11 MAGICWAND with 13 and 14, 7 FREESELC with 15 and 16, 8 GEOSELC
    // with 17 and 18.
    for (auto [plain, plus, minus] : {std::tuple{11, 13, 14}, {7, 15, 16}, {8, 17, 18}}) {
        const QImage base = PictorionCursorImage(plain);
        for (int variant : {plus, minus}) {
            const QImage image = PictorionCursorImage(variant);
            int inside = 0;
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x) {
                    if (image.pixel(x, y) == base.pixel(x, y))
                        continue;
                    EXPECT_TRUE(sign.contains(x, y)) << variant << " differs at " << x << "," << y;
                    ++inside;
                }
            // More than 10 differing pixels means a sign is actually drawn, and the hot spot is
            // the plain cursor's.
            EXPECT_GT(inside, 10) << variant;
            EXPECT_EQ(PictorionCursorHotSpot(variant), PictorionCursorHotSpot(plain));
        }
        EXPECT_NE(PictorionCursorImage(plus), PictorionCursorImage(minus));
    }
}

// ---- "Neues Bild" ----

TEST(PictorionNewForm, ControlsAndTheirDefaults)
{
    TNewForm form;
    EXPECT_EQ(form.windowTitle(), "Neues Bild");
    auto* breit = form.findChild<QSpinBox*>("BreitEdit");
    auto* hoch = form.findChild<QSpinBox*>("HochEdit");
    auto* tiefe = form.findChild<QComboBox*>("TiefeBox");
    ASSERT_TRUE(breit && hoch && tiefe);
    // The defaults are 320 x 200 at 24 bits (index 3), each side limited to 1..32767.
    EXPECT_EQ(breit->value(), 320);
    EXPECT_EQ(hoch->value(), 200);
    for (QSpinBox* box : {breit, hoch}) {
        EXPECT_EQ(box->minimum(), 1);
        EXPECT_EQ(box->maximum(), 32767);
    }
    QStringList entries;
    for (int i = 0; i < tiefe->count(); ++i)
        entries << tiefe->itemText(i);
    EXPECT_EQ(entries, QStringList({QString::fromUtf8("2 Bit - Schwarz/Weiß"), "4 Bit - 16 Farben",
                                    "8 Bit - 256 Farben", "24 Bit - 16,7 Mio. Farben"}));
    EXPECT_EQ(tiefe->currentIndex(), 3);
    // Depth list index 0..3 maps to 1, 4, 8 and 24 bits; any other index gives 0.
    const int bits[] = {1, 4, 8, 24};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(BitCountOfTiefe(i), bits[i]);
    EXPECT_EQ(BitCountOfTiefe(4), 0);
    EXPECT_EQ(BitCountOfTiefe(-1), 0);
}

TEST(PictorionNewForm, OkGivesTheChoiceAndCancelNothing)
{
    int width = 7, height = 8, bits = 9;
    {
        platform::DialogScript dialogs{[](QDialog& d) {
            d.findChild<QSpinBox*>("BreitEdit")->setValue(640);
            // QSpinBox clamps setValue to its range, so 40000 comes back as 32767.
            d.findChild<QSpinBox*>("HochEdit")->setValue(40000); // held to the range
            d.findChild<QComboBox*>("TiefeBox")->setCurrentIndex(1);
            return QDialog::Accepted;
        }};
        // Ask returns true on OK and writes the dialog's values into the three references.
        ASSERT_TRUE(TNewForm::Ask(nullptr, width, height, bits));
        EXPECT_EQ(dialogs.shown(), QStringList({"Neues Bild"}));
    }
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 32767);
    EXPECT_EQ(bits, 4);
    platform::DialogScript dialogs{[](QDialog& d) {
        d.findChild<QComboBox*>("TiefeBox")->setCurrentIndex(0);
        return QDialog::Rejected;
    }};
    // On Cancel, Ask returns false and leaves the references as they were, although the depth list
    // was changed inside the dialog.
    EXPECT_FALSE(TNewForm::Ask(nullptr, width, height, bits));
    EXPECT_EQ(bits, 4);
    EXPECT_EQ(width, 640);
}

TEST(PictorionNewForm, NewPicturesAreWhiteInTheirStandardColours)
{
    // The 16 colours as red, green, blue.
    const uint8_t sixteen[16][3] = {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},     {128, 128, 0},
                                    {0, 0, 128},   {128, 0, 128}, {0, 128, 128},   {192, 192, 192},
                                    {128, 128, 128}, {255, 0, 0}, {0, 255, 0},     {255, 255, 0},
                                    {0, 0, 255},   {255, 0, 255}, {0, 255, 255},   {255, 255, 255}};
    const struct {
        int width, height, bits;
        uint32_t pixel;
    } cases[] = {{13, 5, 1, 1}, {7, 3, 4, 15}, {5, 4, 8, 255}, {3, 2, 24, 0xFFFFFF}, {320, 200, 24, 0xFFFFFF}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits");
        raster::DibGuard image(MakeNewImage(c.width, c.height, c.bits));
        ASSERT_TRUE(image);
        EXPECT_EQ(raster::DibWidth(image.get()), c.width);
        EXPECT_EQ(raster::DibHeight(image.get()), c.height);
        EXPECT_EQ(raster::DibBitCount(image.get()), c.bits);
        const uint32_t size = raster::DibSizeImage(image.get());
        // All bytes of the pixel data are 0xFF, row padding included, which makes every pixel the
        // highest index or white.
        EXPECT_EQ(std::count(image->Bits, image->Bits + size, uint8_t(0xFF)), std::ptrdiff_t(size))
            << "every byte, padding included";
        for (uint32_t v : testutil::pixelValues(image.get()))
            ASSERT_EQ(v, c.pixel);
        // 24-bit pictures carry no palette, so the palette checks are skipped.
        if (c.bits == 24) {
            EXPECT_EQ(image->Palette, nullptr);
            continue;
        }
        const int n = 1 << c.bits;
        ASSERT_NE(image->Palette, nullptr);
        EXPECT_EQ(image->Palette->entryCount, n);
        for (int i = 0; i < n; ++i) {
            uint8_t rgb[3];
            if (c.bits == 1) {
                // The 1-bit palette is black then white (i * 255).
                rgb[0] = rgb[1] = rgb[2] = uint8_t(i * 255);
            } else if (c.bits == 4) {
                std::copy(sixteen[i], sixteen[i] + 3, rgb);
            } else {
                const auto e = filters::standardPalette256()[size_t(i)];
                rgb[0] = e.peRed, rgb[1] = e.peGreen, rgb[2] = e.peBlue;
            }
            // The logical palette, the bitmap info table and the palette handle must all hold the
            // same colours.
            const auto& log = image->LogPal.palPalEntry[i];
            const auto& table = image->Info->bmiColors[i];
            const auto& handle = image->Palette->entries[size_t(i)];
            EXPECT_EQ(std::tuple(log.peRed, log.peGreen, log.peBlue), std::tuple(rgb[0], rgb[1], rgb[2])) << i;
            EXPECT_EQ(std::tuple(table.rgbRed, table.rgbGreen, table.rgbBlue), std::tuple(rgb[0], rgb[1], rgb[2]))
                << i;
            EXPECT_EQ(std::tuple(handle.peRed, handle.peGreen, handle.peBlue), std::tuple(rgb[0], rgb[1], rgb[2]))
                << i;
        }
    }
    // Sizes and depths that cannot be made give no picture.
    const struct {
        int width, height, bits;
    } refused[] = {{0, 10, 24}, {10, -1, 8}, {32768, 1, 1}, {10, 10, 7}, {32767, 32767, 24}};
    for (const auto& r : refused) {
        raster::DibGuard image(MakeNewImage(r.width, r.height, r.bits));
        EXPECT_FALSE(image) << r.width << " x " << r.height << " x " << r.bits;
    }
}

// ---- "JPEG-Speicherqualität setzen" ----

TEST(PictorionJPEGQForm, QualityIsRememberedOnOkOnly)
{
    // The stored settings are removed first so the form starts from its default of 75.
    platform::Settings::remove(QStringLiteral("Pictorion"));
    {
        TJPEGQForm form;
        EXPECT_EQ(form.windowTitle(), QString::fromUtf8("JPEG-Speicherqualität setzen"));
        auto* slider = form.findChild<QSlider*>("QualED1");
        ASSERT_TRUE(slider);
        EXPECT_EQ(slider->minimum(), 1);
        EXPECT_EQ(slider->maximum(), 99);
        EXPECT_EQ(form.quality(), 75);
        // The label follows the slider: moving it to 12 rewrites the text straight away.
        EXPECT_EQ(form.QualLabel->text(), QString::fromUtf8("Qualität: 75"));
        slider->setValue(12);
        EXPECT_EQ(form.QualLabel->text(), QString::fromUtf8("Qualität: 12"));
    }
    // Builds a script step that sets the slider and then accepts or rejects. d.result() then
    // reports that choice to Ask.
    auto setTo = [](int value, bool ok) {
        return [value, ok](QDialog& d) {
            d.findChild<QSlider*>("QualED1")->setValue(value);
            if (ok)
                d.accept();
            else
                d.reject();
            return d.result();
        };
    };
    int quality = 0;
    int offered[3] = {0, 0, 0};
    // The four steps answer the four Ask calls in order; offered records the value each dialog
    // opened with.
    platform::DialogScript dialogs{
        setTo(40, true),
        [&](QDialog& d) {
            offered[0] = d.findChild<QSlider*>("QualED1")->value();
            return setTo(90, false)(d);
        },
        [&](QDialog& d) {
            offered[1] = d.findChild<QSlider*>("QualED1")->value();
            return setTo(100, true)(d); // held to 99
        },
        [&](QDialog& d) {
            offered[2] = d.findChild<QSlider*>("QualED1")->value();
            d.reject();
            return d.result();
        },
    };
    // First call: 40 with OK, so quality is 40 and 40 is remembered for the next dialog.
    ASSERT_TRUE(TJPEGQForm::Ask(nullptr, quality));
    EXPECT_EQ(quality, 40);
    // Second call: it opens at the remembered 40, sets 90 and cancels, so quality stays 40.
    EXPECT_FALSE(TJPEGQForm::Ask(nullptr, quality));
    EXPECT_EQ(quality, 40);
    // Third call: it opens at 40, since Cancel stored nothing. Setting 100 gives 99, the slider's
    // maximum, and OK stores it.
    ASSERT_TRUE(TJPEGQForm::Ask(nullptr, quality));
    EXPECT_EQ(quality, 99);
    EXPECT_FALSE(TJPEGQForm::Ask(nullptr, quality));
    EXPECT_EQ(offered[0], 40);
    EXPECT_EQ(offered[1], 40) << "Cancel remembers nothing";
    EXPECT_EQ(offered[2], 99);

    // A remembered value out of range is taken as the nearest end.
    platform::Settings::writeInteger(QStringLiteral("Pictorion"), QStringLiteral("JPEGQuality"), 0);
    EXPECT_EQ(TJPEGQForm().quality(), 1);
    platform::Settings::remove(QStringLiteral("Pictorion"));
}

// ---- "Werkzeugleisten" ----

TEST(PictorionConfigBars, PresetAndOkApplies)
{
    const QStringList texts = {QString::fromUtf8("Standart Werkzeugleiste (Öffnen,...)"), "Zeichenwerkzeugleiste",
                               "Farbpalette"};
    {
        // The three constructor flags set the check states of the three list rows in order.
        TConfigBars form(true, false, true);
        EXPECT_EQ(form.windowTitle(), "Werkzeugleisten");
        auto* list = form.findChild<QListWidget*>("BarList");
        ASSERT_TRUE(list);
        ASSERT_EQ(list->count(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(list->item(i)->text(), texts[i]);
            EXPECT_EQ(list->item(i)->checkState(), i == 1 ? Qt::Unchecked : Qt::Checked) << i;
        }
    }
    auto toggle = [](int result) {
        return [result](QDialog& d) {
            auto* list = d.findChild<QListWidget*>("BarList");
            list->item(0)->setCheckState(Qt::Unchecked);
            list->item(1)->setCheckState(Qt::Checked);
            return result;
        };
    };
    bool standard = true, drawing = false, colours = true;
    {
        platform::DialogScript dialogs{toggle(QDialog::Rejected)};
        // On Cancel, Ask returns false and the three flags keep their values, although the dialog
        // toggled two rows.
        EXPECT_FALSE(TConfigBars::Ask(nullptr, standard, drawing, colours));
    }
    EXPECT_EQ(std::tuple(standard, drawing, colours), std::tuple(true, false, true));
    platform::DialogScript dialogs{toggle(QDialog::Accepted)};
    // On OK the rows' check states are copied out: the first cleared and the second set.
    EXPECT_TRUE(TConfigBars::Ask(nullptr, standard, drawing, colours));
    EXPECT_EQ(std::tuple(standard, drawing, colours), std::tuple(false, true, true));
}

// ---- screenshots ----

TEST(PictorionParts, ScreenshotsAreWritten)
{
    // The temporary directory and its files are removed when dir goes out of scope.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString shots[] = {"panel24.png", "panel8.png", "cursors.png", "new.png", "jpeg.png", "bars.png"};
    EXPECT_TRUE(SaveColorPanelShot(dir.filePath(shots[0]), 24));
    EXPECT_TRUE(SaveColorPanelShot(dir.filePath(shots[1]), 8));
    EXPECT_TRUE(SavePictorionCursorsShot(dir.filePath(shots[2])));
    EXPECT_TRUE(SaveNewFormShot(dir.filePath(shots[3])));
    EXPECT_TRUE(SaveJPEGQFormShot(dir.filePath(shots[4])));
    EXPECT_TRUE(SaveConfigBarsShot(dir.filePath(shots[5])));
    // Each file must load back as an image larger than 60 x 60 on both sides.
    for (const QString& name : shots) {
        const QImage image(dir.filePath(name));
        EXPECT_GT(image.width(), 60) << name.toStdString();
        EXPECT_GT(image.height(), 60) << name.toStdString();
    }
}
