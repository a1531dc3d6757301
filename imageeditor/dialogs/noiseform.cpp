/*
 * Builds the add-noise dialog: strength 1..256 and probability 1..100 %, plus OK and Cancel.
 * Nothing is loaded or stored, so each new form starts at 96 and 50. The caller reads StarkEd and
 * WahrEd once the dialog is accepted.
 */
#include "imageeditor/dialogs/noiseform.h"

#include "imageeditor/dialogs/effectwidgets.h"

#include <QGridLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace imageeditor {

TNoiseForm::TNoiseForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TNoiseForm"));
    setWindowTitle(QStringLiteral("St\u00f6rungen hinzuf\u00fcgen"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    StarkEd = effectwidgets::addSpinRow(grid, 0, QStringLiteral("St\u00e4rke:"), "StarkEd", 1, 256, 96);
    WahrEd = effectwidgets::addSpinRow(grid, 1, QStringLiteral("Wahrscheinlichkeit in %:"), "WahrEd", 1, 100, 50);
    effectwidgets::addOkCancel(*this, layout, OkBtn, CancelBtn);
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    // With a fixed size constraint the dialog takes its layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool SaveNoiseFormShot(const QString& path)
{
    TNoiseForm form;
    return effectwidgets::saveShot(form, path);
}

} // namespace imageeditor
