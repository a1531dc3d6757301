/*
 * Builds the "Solarisieren..." dialog with one threshold spin box limited to 1..255. The
 * constructor offers the value stored under section "TSolarfaktor", key "SolarEdit", or 128 when
 * none is stored. Only rememberValues() writes the threshold back, and the dialog itself never
 * calls it.
 */
#include "imageeditor/dialogs/solarfaktor.h"

#include "imageeditor/dialogs/dialogbuttons.h"

#include "platform/settings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace imageeditor {

namespace {
const QString Section = QStringLiteral("TSolarfaktor");
const QString Key = QStringLiteral("SolarEdit");
} // namespace

TSolarfaktor::TSolarfaktor(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TSolarfaktor"));
    setWindowTitle(QStringLiteral("Solarisieren..."));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    layout->addLayout(row);
    auto* label = new QLabel(QStringLiteral("Grenzwert:"), this);
    SolarEdit = new QSpinBox(this);
    SolarEdit->setObjectName(QStringLiteral("SolarEdit"));
    // A typed 0 or 300 is not accepted by the spin box.
    SolarEdit->setRange(1, 255);
    SolarEdit->setMinimumWidth(140);
    label->setBuddy(SolarEdit);
    row->addWidget(label);
    row->addWidget(SolarEdit, 1);
    addOkCancelRow(*this, layout, OkBitBtn1, CancelBitBtn4, {"OkBitBtn1", "&OK", "CancelBitBtn4", "A&bbrechen"});
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(OkBitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBitBtn4, &QPushButton::clicked, this, &QDialog::reject);
    // Out of range (an edited store): the nearest end.
    SolarEdit->setValue(platform::Settings::readInteger(Section, Key, DefaultThreshold));
}

int TSolarfaktor::threshold() const
{
    // Commits text still being typed, so a typed "200" that was never confirmed is returned as 200
    // rather than the previous value.
    SolarEdit->interpretText();
    return SolarEdit->value();
}

void TSolarfaktor::setDefaults()
{
    // Used by the shot so that a stored threshold does not appear in it.
    SolarEdit->setValue(DefaultThreshold);
}

void TSolarfaktor::rememberValues() const
{
    // Goes through threshold(), so text still being typed is stored too.
    platform::Settings::writeInteger(Section, Key, threshold());
}

bool SaveTSolarfaktorShot(const QString& path)
{
    TSolarfaktor form;
    form.setDefaults();
    form.adjustSize();
    return form.grab().save(path, "PNG");
}

} // namespace imageeditor
