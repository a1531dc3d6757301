/*
 * Converts between a slide font and Qt's font dialog. ChooseSlideFont puts a QFontDialog and a
 * ColorBox into one dialog, and on OK SlideFontOf turns the chosen QFont and colour back into a
 * slide font built on the old one.
 */
#include "editor/fontdialog.h"

#include "editor/colorbox.h"
#include "platform/dialogscript.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace editor {

show::TSlideFont SlideFontOf(const QFont& font, platform::COLORREF colour, const show::TSlideFont& base)
{
    show::TSlideFont result = base;
    result.Name = font.family();
    if (font.pointSize() > 0) {
        result.Size = font.pointSize();
    } else if (font.pixelSize() > 0) {
        const int ppi = base.PixelsPerInch > 0 ? base.PixelsPerInch : 96;
        result.Size = int32_t(std::lround(font.pixelSize() * 72.0 / ppi));
    }
    // Style is rebuilt from zero, so any style the QFont lacks is cleared.
    result.Style = 0;
    if (font.bold())
        result.Style |= show::TSlideFont::Bold;
    if (font.italic())
        result.Style |= show::TSlideFont::Italic;
    if (font.underline())
        result.Style |= show::TSlideFont::Underline;
    if (font.strikeOut())
        result.Style |= show::TSlideFont::StrikeOut;
    result.Color = colour & 0xFFFFFF;
    return result;
}

bool ChooseSlideFont(QWidget* parent, show::TSlideFont& font)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("FontDialog"));
    dialog.setWindowTitle(QStringLiteral("Schriftart"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* chooser = new QFontDialog(&dialog);
    chooser->setObjectName(QStringLiteral("FontChooser"));
    // Qt::Widget and NoButtons make the chooser a plain part of this dialog, whose own OK and
    // cancel decide the result.
    chooser->setWindowFlags(Qt::Widget);
    chooser->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    QFont shown = font.toQFont();
    // The dialog speaks in points.
    shown.setPointSize(std::max(1, std::abs(font.Size)));
    chooser->setCurrentFont(shown);
    layout->addWidget(chooser);
    auto* colourRow = new QHBoxLayout;
    colourRow->addWidget(new QLabel(QStringLiteral("Farbe:"), &dialog));
    auto* colourBox = new ColorBox("FontColorBox", &dialog);
    colourBox->setColour(font.Color);
    colourRow->addWidget(colourBox);
    colourRow->addStretch(1);
    layout->addLayout(colourRow);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // A cancelled dialog returns false and leaves font untouched.
    if (platform::ExecDialog(dialog) != QDialog::Accepted)
        return false;
    font = SlideFontOf(chooser->currentFont(), colourBox->colour(), font);
    return true;
}

} // namespace editor
