/*
 * Builds the modal "Neues Bild" dialog that asks for width, height and colour depth, and makes the
 * blank picture those values describe. Ask runs the dialog and, on acceptance, reads both spin
 * boxes and maps the depth box's index to a bit count through BitCountOfTiefe; the caller then
 * hands those values to MakeNewImage. MaxSide bounds both the spin boxes and MakeNewImage's own
 * check, so sizes taken from the dialog pass that check. SaveNewFormShot renders the dialog with
 * its defaults to a PNG.
 */
#include "imageeditor/newform.h"

#include "filters/depth.h"
#include "platform/dialogscript.h"
#include "raster/dibguard.h"
#include "raster/rasterio.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cstring>
#include <span>
#include <vector>

namespace imageeditor {

namespace {
constexpr int MaxSide = 32767;
}

int BitCountOfTiefe(int index)
{
    switch (index) {
    case 0: return 1;
    case 1: return 4;
    case 2: return 8;
    case 3: return 24;
    default: return 0;
    }
}

raster::TDibRecord MakeNewImage(int width, int height, int bitCount)
{
    // Out-of-range sizes are refused before anything is allocated; the empty record is the failure
    // answer.
    if (width < 1 || width > MaxSide || height < 1 || height > MaxSide)
        return {};
    // Only 4 and 8 bits get a standard palette; for 1 and 24 bits the table stays empty, so info
    // holds just a header and newdib receives a null colour table and a count of 0.
    std::span<const platform::PALETTEENTRY> table;
    if (bitCount == 4)
        table = filters::standardPalette16();
    else if (bitCount == 8)
        table = filters::standardPalette256();
    // newdib takes the colours as a colour table behind a header.
    std::vector<uint8_t> info(sizeof(platform::BITMAPINFOHEADER) + sizeof(platform::RGBQUAD) * table.size());
    // The colour table starts right after the header, as in a BITMAPINFO; each PALETTEENTRY is
    // reordered into RGBQUAD's blue, green, red order with the reserved byte zeroed.
    auto* colours = reinterpret_cast<platform::RGBQUAD*>(info.data() + sizeof(platform::BITMAPINFOHEADER));
    for (size_t i = 0; i < table.size(); ++i)
        colours[i] = platform::RGBQUAD{table[i].peBlue, table[i].peGreen, table[i].peRed, 0};
    raster::DibGuard image;
    raster::newdib(image.out(), width, height, bitCount,
                   table.empty() ? nullptr : reinterpret_cast<const platform::BITMAPINFO*>(info.data()),
                   int32_t(table.size()));
    if (!image)
        return {};
    // Every byte from Bits on is set to 0xFF; for 4 and 8 bits that makes each pixel index the
    // last standard palette entry (15 or 255).
    std::memset(image->Bits, 0xFF, raster::DibSizeImage(image.get()));
    // release gives up the guard's ownership so the picture outlives this function.
    return image.release();
}

TNewForm::TNewForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TNewForm"));
    setWindowTitle(QStringLiteral("Neues Bild"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    BreitEdit = new QSpinBox(this);
    BreitEdit->setObjectName(QStringLiteral("BreitEdit"));
    HochEdit = new QSpinBox(this);
    HochEdit->setObjectName(QStringLiteral("HochEdit"));
    for (QSpinBox* box : {BreitEdit, HochEdit}) {
        box->setRange(1, MaxSide);
        box->setSuffix(QStringLiteral(" Pixel"));
    }
    BreitEdit->setValue(320);
    HochEdit->setValue(200);
    TiefeBox = new QComboBox(this);
    TiefeBox->setObjectName(QStringLiteral("TiefeBox"));
    // BitCountOfTiefe depends on this order: index 3, selected below as the default, gives 24
    // bits.
    TiefeBox->addItems({QStringLiteral("2 Bit - Schwarz/Wei\u00df"), QStringLiteral("4 Bit - 16 Farben"),
                        QStringLiteral("8 Bit - 256 Farben"), QStringLiteral("24 Bit - 16,7 Mio. Farben")});
    TiefeBox->setCurrentIndex(3);
    form->addRow(QStringLiteral("&Breite:"), BreitEdit);
    form->addRow(QStringLiteral("&H\u00f6he:"), HochEdit);
    form->addRow(QStringLiteral("&Farbtiefe:"), TiefeBox);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("Buttons"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The fixed size constraint keeps the dialog at its contents' size, so it cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setModal(true);
}

int TNewForm::bitCount() const
{
    return BitCountOfTiefe(TiefeBox->currentIndex());
}

bool TNewForm::Ask(QWidget* parent, int& width, int& height, int& bitCount)
{
    TNewForm form(parent);
    // On cancel the function returns before touching width, height or bitCount.
    if (platform::ExecDialog(form) != QDialog::Accepted)
        return false;
    width = form.BreitEdit->value();
    height = form.HochEdit->value();
    bitCount = form.bitCount();
    return true;
}

bool SaveNewFormShot(const QString& path)
{
    // A parentless form with its default values; adjustSize settles its size before grab renders
    // it into a pixmap.
    TNewForm form;
    form.adjustSize();
    return form.grab().save(path, "PNG");
}

} // namespace imageeditor
