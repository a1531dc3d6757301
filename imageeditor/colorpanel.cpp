/*
 * Builds the colour panel's widgets and routes mouse input on them to the panel. The two swatches
 * and the read-out sample are ColourShape widgets whose callbacks call ShapeMouseDown and
 * ShapeMouseMove. The bar is a ColorBar that hands its painting and mouse events to
 * PalPaintBoxPaint and the PalPaintBox handlers. ColorBarSize, PaletteCellRect and PaletteCellAt
 * share one grid of 12-pixel steps from a 5-pixel origin, so drawing and hit testing agree. Picked
 * colours go to the document through setcol1 and setcol2. The panel keeps the document pointer,
 * the rainbow picture, the two swatch colours and the sample colour, which the read-out timer
 * resets.
 */
#include "imageeditor/colorpanel.h"

#include "filters/colour.h"
#include "filters/depth.h"
#include "imageeditor/cursors.h"
#include "imageeditor/document.h"
#include "imageeditor/tool.h"
#include "platform/dialogscript.h"
#include "platform/gdi.h"
#include "platform/msgbox.h"
#include "raster/dibguard.h"
#include "raster/drawdib.h"
#include "raster/rasterio.h"

#include <QColorDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <span>

namespace imageeditor {

using platform::COLORREF;

namespace {

// The bar for the rainbow is 52 wide, room for the picture drawn from x 2 onward, 50 pixels
// across.
constexpr int32_t RainbowWidth = 48;
constexpr int32_t RainbowHeight = 96;
constexpr int32_t RainbowBarWidth = 52;
// Palette grid: cell k's square starts at 5 + 12 * column, 5 + 12 * row and is 10 pixels wide,
// leaving a 2-pixel gap before the next cell.
constexpr int32_t CellStep = 12;
constexpr int32_t CellOrigin = 5;
constexpr int32_t CellSize = 10;
// How long the read-out stays after the last showColourUnder; each call restarts the timer.
constexpr int ReadoutMilliseconds = 3000;
// The sample's resting colour, the same as m_sample's initial value.
constexpr COLORREF SampleGrey = 0x808080;

// COLORREF keeps red in the low byte, then green, then blue (0x00BBGGRR); these two helpers
// convert to and from QColor, dropping alpha.
QColor qcolour(COLORREF c)
{
    return QColor(platform::GetRValue(c), platform::GetGValue(c), platform::GetBValue(c));
}

COLORREF colourRef(const QColor& c)
{
    return platform::RGB(uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue()));
}

// A filled rectangle with a black edge, as the swatches and the sample are
// drawn; the mouse over it goes to the panel.
class ColourShape : public QWidget {
public:
    // Mouse tracking delivers moves with no button held, so the read-out can follow the mouse over
    // the swatches.
    ColourShape(QWidget* parent, const QString& name) : QWidget(parent)
    {
        setObjectName(name);
        setMouseTracking(true);
    }
    void setColour(COLORREF colour)
    {
        m_colour = colour;
        update();
    }
    // Set by the panel for the two swatches only; the read-out sample leaves both empty and so
    // ignores the mouse.
    std::function<void(Qt::MouseButton)> pressed;
    std::function<void()> moved;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        // The whole rectangle is filled black first, then the colour inset by one pixel on every
        // side, leaving a one-pixel frame.
        p.fillRect(rect().adjusted(1, 1, -1, -1), qcolour(m_colour));
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (pressed)
            pressed(event->button());
    }
    void mouseMoveEvent(QMouseEvent*) override
    {
        if (moved)
            moved();
    }

private:
    COLORREF m_colour = 0;
};

class ColorBar : public QWidget {
public:
    // Created without a parent; PalScrollBox->setWidget in the panel's constructor takes it over.
    explicit ColorBar(ColorPanel* panel) : QWidget(nullptr), m_panel(panel)
    {
        setObjectName(QStringLiteral("PalPaintBox"));
        setMouseTracking(true);
        setCursor(PictorionCursor(CursorPipette));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        m_panel->PalPaintBoxPaint(p);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        m_panel->PalPaintBoxMouseDown(event->button(), event->position().toPoint());
    }
    void mouseMoveEvent(QMouseEvent* event) override { m_panel->PalPaintBoxMouseMove(event->position().toPoint()); }

private:
    ColorPanel* m_panel;
};

// The two arrows of the swap button.
QIcon swapIcon()
{
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.2));
    p.drawLine(QPointF(1.5, 3.5), QPointF(10.5, 3.5));
    p.drawLine(QPointF(8, 1), QPointF(10.5, 3.5));
    p.drawLine(QPointF(8, 6), QPointF(10.5, 3.5));
    p.drawLine(QPointF(1.5, 8.5), QPointF(10.5, 8.5));
    p.drawLine(QPointF(4, 6), QPointF(1.5, 8.5));
    p.drawLine(QPointF(4, 11), QPointF(1.5, 8.5));
    return QIcon(pixmap);
}

// Valid only for widgets created as ColourShape: Shape1, Shape2 and AColShape.
ColourShape* shape(QWidget* widget) { return static_cast<ColourShape*>(widget); }

} // namespace

// Example: 16 colours give 29 x (8 * 12 + 5) = 29 x 101. 256 colours give 29 x 1541, which
// PalScrollBox scrolls. Negative counts are treated as 0.
QSize ColorBarSize(int32_t colourCount)
{
    if (colourCount > 256)
        return QSize(RainbowBarWidth, RainbowHeight);
    return QSize(29, std::max(colourCount, 0) / 2 * CellStep + CellOrigin);
}

QRect PaletteCellRect(int32_t index)
{
    // Entries run two to a row: index 5 is row 2, column 1, so its square starts at (17, 29).
    const int32_t i = index / 2, j = index % 2;
    return QRect(CellOrigin + CellStep * j, CellOrigin + CellStep * i, CellSize, CellSize);
}

int32_t PaletteCellAt(int32_t x, int32_t y, int32_t colourCount)
{
    if (x < CellOrigin || y < CellOrigin)
        return -1;
    // Example: (20, 30) gives j = 15 / 12 = 1, remainder 3, and i = 25 / 12 = 2, remainder 1. Both
    // remainders are within the cell, so the index is 5.
    const int32_t j = (x - CellOrigin) / CellStep, i = (y - CellOrigin) / CellStep;
    // The cell's far edge is one pixel past its drawn square, the next
    // cell's near edge two pixels further on.
    if (j > 1 || (x - CellOrigin) % CellStep > CellSize || (y - CellOrigin) % CellStep > CellSize)
        return -1;
    const int32_t index = 2 * i + j;
    // Only rows below colourCount / 2 exist: with 16 colours rows 0 to 7 are hit, and a point
    // below them gives -1.
    return i < colourCount / 2 ? index : -1;
}

bool RainbowColourAt(int32_t x, int32_t y, COLORREF& colour)
{
    // x 2..48 maps to lightness 0..255 over 47 steps and y 0..95 to hue 0..255. For example, (25,
    // 47) gives hue 47 * 255 / 95 = 126 and lightness 23 * 255 / 47 = 124.
    if (x < 2 || x > 48 || y < 0 || y > 95)
        return false;
    const filters::RgbColour c = filters::HueSatLumToRgb(y * 255 / 95, 255, (x - 2) * 255 / 47);
    colour = platform::RGB(uint8_t(c.R), uint8_t(c.G), uint8_t(c.B));
    return true;
}

raster::TDibRecord MakeColorBarImage()
{
    raster::DibGuard image;
    // The guard holds the new picture, so it is freed if the function returns early; release
    // passes it out to the caller.
    raster::newdib(image.out(), RainbowWidth, RainbowHeight, 24, nullptr, 0);
    if (!image)
        return {};
    for (int32_t y = 0; y < RainbowHeight; ++y)
        for (int32_t x = 0; x < RainbowWidth; ++x) {
            // Every pixel is computed once here, so painting the 24-bit bar only copies this
            // picture.
            const filters::RgbColour c = filters::HueSatLumToRgb(y * 255 / 95, 255, x * 255 / 47);
            raster::setpixel(image.get(), x, y, platform::RGB(uint8_t(c.R), uint8_t(c.G), uint8_t(c.B)));
        }
    return image.release();
}

QString ColourReadoutText(char channel, int32_t value)
{
    const QString prefix = channel == 'I' ? QStringLiteral("I  ") : QString(QLatin1Char(channel)) + QLatin1Char(' ');
    return prefix + (value < 0 ? QStringLiteral("--") : QString::number(value));
}

ColorPanel::ColorPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RightSidePanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(2);

    // The swatches overlap, Col1's in front; the swap button sits at the
    // top right.
    auto* swatches = new QWidget(this);
    // The swatches have fixed places in a 52 x 46 box. Shape2 is created before Shape1, so Shape1
    // is drawn over it where they overlap.
    swatches->setFixedSize(52, 46);
    auto* shape2 = new ColourShape(swatches, QStringLiteral("Shape2"));
    shape2->setGeometry(20, 16, 28, 28);
    auto* shape1 = new ColourShape(swatches, QStringLiteral("Shape1"));
    shape1->setGeometry(2, 2, 28, 28);
    Shape1 = shape1;
    Shape2 = shape2;
    ColorChangeBtn = new QToolButton(swatches);
    ColorChangeBtn->setObjectName(QStringLiteral("ColorChangeBtn"));
    ColorChangeBtn->setIcon(swapIcon());
    ColorChangeBtn->setIconSize(QSize(12, 12));
    ColorChangeBtn->setAutoRaise(true);
    ColorChangeBtn->setToolTip(QStringLiteral("Farben vertauschen"));
    ColorChangeBtn->setGeometry(34, 0, 16, 15);
    layout->addWidget(swatches, 0, Qt::AlignHCenter);
    // Only a left press opens the colour dialog; moving over either swatch shows its colour in the
    // read-out.
    for (int which : {1, 2}) {
        ColourShape* s = shape(which == 1 ? Shape1 : Shape2);
        s->pressed = [this, which](Qt::MouseButton button) {
            if (button == Qt::LeftButton)
                ShapeMouseDown(which);
        };
        s->moved = [this, which] { ShapeMouseMove(which); };
    }
    connect(ColorChangeBtn, &QToolButton::clicked, this, [this] { ColorChangeBtnClick(); });

    auto makeLabel = [&](const char* name) {
        auto* label = new QLabel(this);
        label->setObjectName(QLatin1String(name));
        layout->addWidget(label);
        return label;
    };
    RLabel = makeLabel("RLabel");
    GLabel = makeLabel("GLabel");
    BLabel = makeLabel("BLabel");
    ILabel = makeLabel("ILabel");
    auto* sample = new ColourShape(this, QStringLiteral("AColShape"));
    sample->setFixedSize(44, 14);
    // Keeping its size while hidden stops the widgets below from shifting each time the timer
    // hides the sample.
    QSizePolicy keep = sample->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    sample->setSizePolicy(keep);
    AColShape = sample;
    layout->addWidget(sample);
    layout->addSpacing(4);

    PalScrollBox = new QScrollArea(this);
    PalScrollBox->setObjectName(QStringLiteral("PalScrollBox"));
    PalScrollBox->setFrameShape(QFrame::NoFrame);
    PalScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    PalScrollBox->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    PalScrollBox->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The bar keeps the fixed size repaintColorBar gives it; the area scrolls it vertically
    // instead of resizing it.
    PalScrollBox->setWidgetResizable(false);
    PalPaintBox = new ColorBar(this);
    PalScrollBox->setWidget(PalPaintBox);
    // Wide enough for the 52-pixel rainbow bar plus a vertical scroll bar, so the bar is not
    // squeezed when scrolling starts.
    PalScrollBox->setFixedWidth(RainbowBarWidth + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2);
    layout->addWidget(PalScrollBox, 1);

    AColTimer1 = new QTimer(this);
    AColTimer1->setObjectName(QStringLiteral("AColTimer1"));
    AColTimer1->setInterval(ReadoutMilliseconds);
    connect(AColTimer1, &QTimer::timeout, this, [this] { AColTimer1Timer(); });
    // Puts the read-out into its resting state before anything is shown: dashes, grey sample
    // hidden, timer stopped.
    AColTimer1Timer();

    // Built once per panel and reused for every 24-bit picture; if it is missing, PalPaintBoxPaint
    // leaves the 24-bit bar empty.
    m_colorBarImage = MakeColorBarImage();
    if (!m_colorBarImage.Bits)
        platform::ShowError(QStringLiteral("Fehler: Zuwenig Speicher! Dieses Programm wird mit so wenig Speicher "
                                           "nicht richtig arbeiten k\u00f6nnen!"));
    // With no document yet, this sizes the bar as empty, 29 x 5.
    repaintColorBar();
}

ColorPanel::~ColorPanel()
{
    raster::deldib(m_colorBarImage);
}

void ColorPanel::setDocument(Document* document)
{
    m_document = document;
    repaintColorBar();
}

COLORREF ColorPanel::swatchColour(int which) const
{
    // Any value other than 2 selects the first swatch.
    return m_swatch[which == 2 ? 1 : 0];
}

int32_t ColorPanel::colourCount() const
{
    // A count of 0 makes the bar's paint and mouse handlers and the swatch handlers do nothing, so
    // none of them touches a null document.
    if (!m_document || !m_document->Image.Bits)
        return 0;
    return raster::DibColorCount(m_document->Image);
}

COLORREF ColorPanel::paletteColour(int32_t index) const
{
    // Masking to the low byte keeps the lookup inside the 256-entry table; callers pass indices
    // below colourCount, which is at most 256 here.
    const platform::PALETTEENTRY& e = m_document->Image.LogPal.palPalEntry[index & 0xFF];
    return platform::RGB(e.peRed, e.peGreen, e.peBlue);
}

void ColorPanel::repaintColorBar()
{
    // The bar is resized first so the scroll range matches the picture's depth. The swatches are
    // repainted only when a picture exists, from SwatchColour of the document's current Col1 and
    // Col2.
    PalPaintBox->setFixedSize(ColorBarSize(colourCount()));
    PalPaintBox->update();
    if (m_document && m_document->Image.Bits) {
        paintSwatch(1, m_document->SwatchColour(m_document->Col1));
        paintSwatch(2, m_document->SwatchColour(m_document->Col2));
    }
}

void ColorPanel::paintSwatch(int which, COLORREF colour)
{
    // Stored before painting so swatchColour reports what the swatch shows.
    m_swatch[which == 2 ? 1 : 0] = colour;
    shape(which == 2 ? Shape2 : Shape1)->setColour(colour);
}

void ColorPanel::showColourUnder(int32_t index, COLORREF colour)
{
    // The timer restarts on every call, so the read-out stays while the mouse keeps moving over
    // colours and clears 3000 ms after the last one.
    RLabel->setText(ColourReadoutText('R', platform::GetRValue(colour)));
    GLabel->setText(ColourReadoutText('G', platform::GetGValue(colour)));
    BLabel->setText(ColourReadoutText('B', platform::GetBValue(colour)));
    ILabel->setText(ColourReadoutText('I', index < 0 ? -1 : index));
    m_sample = colour;
    shape(AColShape)->setColour(colour);
    AColShape->show();
    AColTimer1->start();
}

void ColorPanel::AColTimer1Timer()
{
    for (auto [label, channel] : {std::pair{RLabel, 'R'}, {GLabel, 'G'}, {BLabel, 'B'}, {ILabel, 'I'}})
        label->setText(ColourReadoutText(channel, -1));
    m_sample = SampleGrey;
    shape(AColShape)->setColour(SampleGrey);
    AColShape->hide();
    // Stopping here makes the repeating timer fire only once after each showColourUnder.
    AColTimer1->stop();
}

void ColorPanel::ColorChangeBtnClick()
{
    if (!m_document)
        return;
    // Col1 is saved before setcol1 overwrites it. The values are palette indices or 24-bit colours
    // depending on the picture; the swap is the same for both.
    const uint32_t first = m_document->Col1;
    m_document->setcol1(m_document->Col2);
    m_document->setcol2(first);
}

void ColorPanel::PalPaintBoxPaint(QPainter& painter)
{
    // Clears the whole bar to the window colour before drawing, since its content and size change
    // with the picture.
    painter.fillRect(QRect(QPoint(0, 0), PalPaintBox->size()), palette().color(QPalette::Window));
    const int32_t count = colourCount();
    if (count == 0)
        return;
    if (count > 256) {
        if (!m_colorBarImage.Bits)
            return;
        platform::WindowDC dc(&painter);
        // Draws the 48 x 96 rainbow picture into the 50 x 96 area starting at x 2.
        raster::DrawDib(&dc, 2, 0, 50, RainbowHeight, m_colorBarImage, 0, 0, RainbowWidth, RainbowHeight, true,
                        platform::SRCCOPY, false, nullptr);
        return;
    }
    // Each cell is filled black, then with its colour one pixel inside, as the swatches are.
    for (int32_t k = 0; k < count; ++k) {
        const QRect cell = PaletteCellRect(k);
        painter.fillRect(cell, Qt::black);
        painter.fillRect(cell.adjusted(1, 1, -1, -1), qcolour(paletteColour(k)));
    }
}

void ColorPanel::PalPaintBoxMouseDown(Qt::MouseButton button, QPoint at)
{
    if (!m_document || (button != Qt::LeftButton && button != Qt::RightButton))
        return;
    const int32_t count = colourCount();
    // picked is a palette index for pictures of up to 256 colours and a COLORREF for 24-bit ones;
    // setcol1 and setcol2 receive either form.
    uint32_t picked = 0;
    if (count > 256) {
        COLORREF colour = 0;
        if (!RainbowColourAt(at.x(), at.y(), colour))
            return;
        picked = colour;
    } else {
        const int32_t index = PaletteCellAt(at.x(), at.y(), count);
        if (index < 0)
            return;
        picked = uint32_t(index);
    }
    if (button == Qt::LeftButton)
        m_document->setcol1(picked);
    else
        m_document->setcol2(picked);
}

void ColorPanel::PalPaintBoxMouseMove(QPoint at)
{
    const int32_t count = colourCount();
    if (count > 256) {
        COLORREF colour = 0;
        if (RainbowColourAt(at.x(), at.y(), colour))
            showColourUnder(-1, colour);
    } else if (count > 0) {
        const int32_t index = PaletteCellAt(at.x(), at.y(), count);
        if (index >= 0)
            showColourUnder(index, paletteColour(index));
    }
}

void ColorPanel::ShapeMouseMove(int which)
{
    const int32_t count = colourCount();
    if (count == 0)
        return;
    const uint32_t colour = which == 2 ? m_document->Col2 : m_document->Col1;
    showColourUnder(count <= 256 ? int32_t(colour) : -1, m_document->SwatchColour(colour));
}

void ColorPanel::ShapeMouseDown(int which)
{
    const int32_t count = colourCount();
    // This guard also covers a null document, since colourCount is 0 then, before m_document is
    // dereferenced below.
    if (count == 0)
        return;
    Document& doc = *m_document;
    // The dialog opens on the swatch's colour as RGB, whatever the picture's depth; count is kept
    // to detect a change while the dialog is modal.
    QColorDialog dialog(qcolour(doc.SwatchColour(which == 2 ? doc.Col2 : doc.Col1)), this);
    dialog.setObjectName(QStringLiteral("ColorDialog"));
    dialog.setWindowTitle(QStringLiteral("Farbe"));
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (platform::ExecDialog(dialog) != QDialog::Accepted)
        return;
    // The document may have been given another picture meanwhile.
    if (m_document != &doc || colourCount() != count)
        return;
    // For 24-bit pictures the chosen RGB is set as is. For palette pictures it is replaced by the
    // index of the nearest entry among the first count entries.
    const QColor chosen = dialog.currentColor();
    uint32_t colour = colourRef(chosen);
    if (count <= 256)
        colour = uint32_t(filters::nearestEntry(
            std::span<const platform::PALETTEENTRY>(doc.Image.LogPal.palPalEntry, size_t(count)), chosen.red(),
            chosen.green(), chosen.blue()));
    if (which == 2)
        doc.setcol2(colour);
    else
        doc.setcol1(colour);
}

namespace {

// Hands the document's swatch and bar requests to the panel, as the editor
// window does.
struct PanelHost : DocumentHost {
    // Must point at the panel before the document sends any request through the host.
    ColorPanel* panel = nullptr;
    void paintSwatch(int which, COLORREF colour) override { panel->paintSwatch(which, colour); }
    void repaintColorBar() override { panel->repaintColorBar(); }
    void showColourUnder(int32_t index, COLORREF colour) override { panel->showColourUnder(index, colour); }
};

} // namespace

bool SaveColorPanelShot(const QString& path, int bitCount)
{
    raster::DibGuard image;
    // A 320 x 200 picture of the requested depth. For 4 and 8 bits the standard 16- or 256-colour
    // table is written entry by entry and then refreshed.
    raster::newdib(image.out(), 320, 200, bitCount, nullptr, 0);
    if (!image)
        return false;
    if (bitCount == 4 || bitCount == 8) {
        const auto table = bitCount == 4 ? std::span<const platform::PALETTEENTRY>(filters::standardPalette16())
                                         : std::span<const platform::PALETTEENTRY>(filters::standardPalette256());
        for (size_t i = 0; i < table.size(); ++i)
            raster::setPaletteEntry(image.get(), int(i), table[i].peRed, table[i].peGreen, table[i].peBlue);
        raster::refreshPalette(image.get());
    }
    // Panel, host and document live only for this shot; the host routes the document's swatch, bar
    // and read-out requests to this panel.
    ColorPanel panel;
    PanelHost host;
    host.panel = &panel;
    Document document(&host);
    panel.setDocument(&document);
    // release is called only after TakeImage succeeded, so on the failing path the guard still
    // frees the picture.
    if (!document.TakeImage(image.get(), QStringLiteral("NONAME")))
        return false;
    image.release();
    // A colour picked, and the read-out of another one.
    if (bitCount == 24) {
        document.setcol1(platform::RGB(200, 40, 40));
        panel.showColourUnder(-1, platform::RGB(40, 90, 200));
    } else {
        // Entry 9 where the palette has one, else the last entry: a 1-bit picture with 2 colours
        // uses index 1.
        const int32_t index = std::min(9, raster::DibColorCount(document.Image) - 1);
        document.setcol1(uint32_t(index));
        panel.showColourUnder(index, document.SwatchColour(uint32_t(index)));
    }
    // A fixed height of 360 gives the bar's scroll area room; the width is what the layout asks
    // for.
    panel.resize(panel.sizeHint().width(), 360);
    return panel.grab().save(path, "PNG");
}

} // namespace imageeditor
