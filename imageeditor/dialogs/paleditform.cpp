/*
 * Shows up to 256 palette entries as a grid of swatches, 16 to a row, and lets the user recolour
 * one through a colour dialog. SwatchBox forwards paint, hover and left clicks to the form. The
 * form turns points into indices with PalEditIndexAt and changes only its own copy, m_palette.
 * WritePaletteBack copies a palette into a 16- or 256-colour picture, into both its logical
 * palette and its bmiColors.
 */
#include "imageeditor/dialogs/paleditform.h"

#include "filters/depth.h"
#include "platform/dialogscript.h"
#include "raster/rasterio.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace imageeditor {

namespace {

// The grid is 16 swatches wide.
constexpr int32_t BoxWidth = 16 * PalEditGrid;

// Swatches per row, at least 1, so the division and modulo that use it never meet zero.
int32_t perRow(int32_t boxWidth)
{
    return std::max<int32_t>(1, boxWidth / PalEditGrid);
}

// The swatch grid, handing paint and mouse to the form.
class SwatchBox : public QWidget {
public:
    explicit SwatchBox(TPaleditForm* form) : QWidget(form), m_form(form)
    {
        // Mouse tracking sends move events with no button held, so the info line follows the
        // pointer.
        setMouseTracking(true);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        m_form->PaintBox1Paint(painter);
    }
    void mouseMoveEvent(QMouseEvent* event) override { m_form->PaintBox1MouseMove(event->position().toPoint()); }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            m_form->PaintBox1MouseDown(event->position().toPoint());
    }

private:
    TPaleditForm* m_form;
};

} // namespace

QRect PalEditSwatchRect(int32_t index, int32_t boxWidth)
{
    const int32_t n = perRow(boxWidth);
    // For example, with 16 to a row, index 35 sits in column 3 of row 2, at (3 * PalEditGrid, 2 *
    // PalEditGrid).
    return QRect((index % n) * PalEditGrid, (index / n) * PalEditGrid, PalEditSwatch, PalEditSwatch);
}

int32_t PalEditIndexAt(QPoint at, int32_t boxWidth, int32_t count)
{
    if (at.x() < 0 || at.y() < 0)
        return -1;
    const int32_t n = perRow(boxWidth);
    const int32_t column = at.x() / PalEditGrid;
    // A point past the last column would otherwise land on an index in the next row.
    if (column >= n)
        return -1;
    const int32_t index = (at.y() / PalEditGrid) * n + column;
    // index >= count rejects the empty end of the last row, and the rectangle test rejects points
    // in any space between swatches.
    if (index >= count || !PalEditSwatchRect(index, boxWidth).contains(at))
        return -1;
    return index;
}

QString PalEditInfoText(int32_t index, const platform::PALETTEENTRY& entry)
{
    return QStringLiteral("Index: ") + QString::number(index) + QStringLiteral(" ; R: ") +
           QString::number(entry.peRed) + QStringLiteral(" G:") + QString::number(entry.peGreen) +
           QStringLiteral(" B:") + QString::number(entry.peBlue);
}

bool WritePaletteBack(raster::TDibRecord& image, const platform::LOGPALETTE256& palette)
{
    if (!image.Bits)
        return false;
    const int32_t count = raster::DibColorCount(image);
    // Only 16- and 256-colour pictures take a palette back, and the entry count must match
    // exactly.
    if ((count != 16 && count != 256) || palette.palNumEntries != count)
        return false;
    image.LogPal = palette;
    for (int32_t i = 0; i < count; ++i) {
        const platform::PALETTEENTRY& e = palette.palPalEntry[i];
        // bmiColors entries are in the order blue, green, red, then a zero byte, the reverse of
        // PALETTEENTRY.
        image.Info->bmiColors[i] = {e.peBlue, e.peGreen, e.peRed, 0};
    }
    raster::refreshPalette(image);
    return true;
}

TPaleditForm::TPaleditForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TPaleditForm"));
    setWindowTitle(QStringLiteral("Farbpalette editieren"));

    PaintBox1 = new SwatchBox(this);
    PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
    InfoLabel = new QLabel(this);
    InfoLabel->setObjectName(QStringLiteral("InfoLabel"));
    // Room for the longest text, so the dialog keeps its size.
    InfoLabel->setMinimumWidth(InfoLabel->fontMetrics().horizontalAdvance(
                                   QStringLiteral("Index: 255 ; R: 255 G:255 B:255")) +
                               8);
    InfoLabel->setMinimumHeight(InfoLabel->fontMetrics().height());
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("A&bbrechen"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PaintBox1, 0, Qt::AlignHCenter);
    layout->addWidget(InfoLabel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    sizePaintBox();
    setModal(true);
}

void TPaleditForm::setPalette(const platform::LOGPALETTE256& palette)
{
    m_palette = palette;
    sizePaintBox();
    PaintBox1->update();
}

int32_t TPaleditForm::count() const
{
    // Never more than 256, whatever palNumEntries says.
    return std::min<int32_t>(m_palette.palNumEntries, 256);
}

void TPaleditForm::sizePaintBox()
{
    // Rows are rounded up, with at least one. For example, 16 entries give 1 row and 256 give 16.
    const int32_t rows = std::max<int32_t>(1, (count() + perRow(BoxWidth) - 1) / perRow(BoxWidth));
    PaintBox1->setFixedSize(BoxWidth, rows * PalEditGrid);
}

void TPaleditForm::PaintBox1Paint(QPainter& painter)
{
    for (int32_t i = 0; i < count(); ++i) {
        const platform::PALETTEENTRY& e = m_palette.palPalEntry[i];
        // Swatch positions come from the box's actual width, the same width used for hit tests, so
        // painted and clicked swatches agree.
        const QRect r = PalEditSwatchRect(i, PaintBox1->width());
        painter.fillRect(r, QColor(e.peRed, e.peGreen, e.peBlue));
        painter.setPen(Qt::black);
        // The outline is drawn one pixel in, so it stays inside the swatch rectangle.
        painter.drawRect(r.adjusted(0, 0, -1, -1));
    }
}

void TPaleditForm::PaintBox1MouseMove(QPoint at)
{
    const int32_t index = PalEditIndexAt(at, PaintBox1->width(), count());
    // Away from any swatch the label keeps its last text.
    if (index >= 0)
        InfoLabel->setText(PalEditInfoText(index, m_palette.palPalEntry[index]));
}

void TPaleditForm::PaintBox1MouseDown(QPoint at)
{
    const int32_t index = PalEditIndexAt(at, PaintBox1->width(), count());
    if (index < 0)
        return;
    platform::PALETTEENTRY& e = m_palette.palPalEntry[index];
    // The colour dialog opens on the swatch's current colour; cancelling leaves the entry as it
    // was.
    QColorDialog ColorDialog1(QColor(e.peRed, e.peGreen, e.peBlue), this);
    ColorDialog1.setObjectName(QStringLiteral("ColorDialog1"));
    ColorDialog1.setWindowTitle(QStringLiteral("Farbe"));
    ColorDialog1.setOption(QColorDialog::DontUseNativeDialog);
    if (platform::ExecDialog(ColorDialog1) != QDialog::Accepted)
        return;
    const QColor chosen = ColorDialog1.currentColor();
    // Only the form's copy changes here; no picture is touched.
    e.peRed = uint8_t(chosen.red());
    e.peGreen = uint8_t(chosen.green());
    e.peBlue = uint8_t(chosen.blue());
    InfoLabel->setText(PalEditInfoText(index, e));
    PaintBox1->update();
}

bool SavePaleditFormShot(const QString& path)
{
    platform::LOGPALETTE256 palette{};
    palette.palVersion = 0x0300;
    palette.palNumEntries = 256;
    const auto standard = filters::standardPalette256();
    std::copy(standard.begin(), standard.end(), palette.palPalEntry);
    TPaleditForm form;
    form.setPalette(palette);
    // One entry's text is set so the grab shows a filled info line.
    form.InfoLabel->setText(PalEditInfoText(139, palette.palPalEntry[139]));
    form.adjustSize();
    return form.grab().save(path, "PNG");
}

} // namespace imageeditor
