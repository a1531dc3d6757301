/*
 * Builds the bit-depth dialog with a 1..7 spin box and OK/Cancel, preloads the stored value, and
 * offers bits() and shift() to the caller, which decides when to call rememberValues to write
 * bits() back under the same settings key.
 */
#include "imageeditor/dialogs/posterfaktor.h"

#include "imageeditor/dialogs/dialogbuttons.h"

#include "platform/settings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace imageeditor {

namespace {
const QString Section = QStringLiteral("TPosterFaktor");
const QString Key = QStringLiteral("PosterEdit");
} // namespace

TPosterFaktor::TPosterFaktor(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TPosterFaktor"));
    setWindowTitle(QStringLiteral("Tiefe beschr\u00e4nken..."));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    layout->addLayout(row);
    auto* label = new QLabel(QStringLiteral("Farbe auf X Bits pro Kanal beschr\u00e4nken:"), this);
    PosterEdit = new QSpinBox(this);
    PosterEdit->setObjectName(QStringLiteral("PosterEdit"));
    // With 1..7 bits, shift() = 8 - bits runs from 7 down to 1; for example, 4 bits gives a shift
    // of 4.
    PosterEdit->setRange(1, 7);
    label->setBuddy(PosterEdit);
    row->addWidget(label);
    row->addWidget(PosterEdit);
    addOkCancelRow(*this, layout, OkBitBtn1, CancelBitBtn4, {"OkBitBtn1", "&OK", "CancelBitBtn4", "A&bbrechen"});
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(OkBitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBitBtn4, &QPushButton::clicked, this, &QDialog::reject);
    // Out of range (an edited store): the nearest end.
    PosterEdit->setValue(platform::Settings::readInteger(Section, Key, DefaultBits));
}

int TPosterFaktor::bits() const
{
    // interpretText commits text still being edited, so pressing OK right after typing 6 returns 6
    // rather than the value from before the typing.
    PosterEdit->interpretText();
    return PosterEdit->value();
}

void TPosterFaktor::setDefaults()
{
    PosterEdit->setValue(DefaultBits);
}

void TPosterFaktor::rememberValues() const
{
    platform::Settings::writeInteger(Section, Key, bits());
}

bool SaveTPosterFaktorShot(const QString& path)
{
    TPosterFaktor form;
    form.setDefaults();
    form.adjustSize();
    return form.grab().save(path, "PNG");
}

} // namespace imageeditor
