/*
 * Builds the modal "Druckknopf erstellen" dialog: a colour box, spin rows for transparency and
 * frame width (0..100, starting at 10), and two radio buttons for the kind of edge. The rows and
 * buttons come from the effectwidgets helpers. Only the edge choice is kept between runs: the
 * constructor reads it, defaulting to "Feste Umrandung", and accept writes it back.
 */
#include "imageeditor/dialogs/buttonform.h"

#include "imageeditor/dialogs/effectwidgets.h"
#include "platform/settings.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace imageeditor {

namespace {
// These are the settings section and key under which the edge choice is stored.
const QString Section = QStringLiteral("Druckknopf");
const QString SolidKey = QStringLiteral("FesteUmrandung");
} // namespace

TButtonForm::TButtonForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TButtonForm"));
    setWindowTitle(QStringLiteral("Druckknopf erstellen"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Eigenschaften"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    layout->addWidget(group);
    auto* grid = new QGridLayout(group);
    ColorBox = effectwidgets::makeColorBox(group);
    auto* colourLabel = new QLabel(QStringLiteral("Farbe:"), group);
    colourLabel->setBuddy(ColorBox);
    grid->addWidget(colourLabel, 0, 0);
    grid->addWidget(ColorBox, 0, 1);
    TransED = effectwidgets::addSpinRow(grid, 1, QStringLiteral("Transparenz:"), "TransED", 0, 100, 10);
    SolidCheck = new QRadioButton(QStringLiteral("Feste Umrandung"), group);
    SolidCheck->setObjectName(QStringLiteral("SolidCheck"));
    TransCheck = new QRadioButton(QStringLiteral("Transparente Umrandung"), group);
    TransCheck->setObjectName(QStringLiteral("TransCheck"));
    // Both radio buttons are children of the same group box, so Qt's automatic exclusivity lets
    // only one be checked at a time.
    grid->addWidget(SolidCheck, 2, 0, 1, 2);
    grid->addWidget(TransCheck, 3, 0, 1, 2);
    BreitEd = effectwidgets::addSpinRow(grid, 4, QStringLiteral("Rahmenbreite:"), "BreitEd", 0, 100, 10);
    // Exactly one of the two buttons is checked from the start, whatever the settings hold.
    if (platform::Settings::readBool(Section, SolidKey, true))
        SolidCheck->setChecked(true);
    else
        TransCheck->setChecked(true);

    effectwidgets::addOkCancel(*this, layout, OkBtn, CancelBtn);
    // OK goes through the overridden accept, so the edge choice is saved before the dialog closes.
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TButtonForm::accept()
{
    platform::Settings::writeBool(Section, SolidKey, SolidCheck->isChecked());
    QDialog::accept();
}

bool SaveButtonFormShot(const QString& path)
{
    TButtonForm form;
    // The shot shows the dialog with the stored edge choice and every other control at its
    // default.
    return effectwidgets::saveShot(form, path);
}

} // namespace imageeditor
