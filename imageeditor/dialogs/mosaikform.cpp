/*
 * Builds the mosaic block-size dialog: two spin boxes for width and height, plus OK and Cancel.
 * Nothing is loaded or stored, so each new form starts at 4 x 4. The caller reads BreitEd and
 * HochEd once the dialog is accepted.
 */
#include "imageeditor/dialogs/mosaikform.h"

#include "imageeditor/dialogs/effectwidgets.h"

#include <QGridLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace imageeditor {

TMosaikForm::TMosaikForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TMosaikForm"));
    setWindowTitle(QStringLiteral("Mosaik Effekt..."));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    BreitEd = effectwidgets::addSpinRow(grid, 0, QStringLiteral("Blockbreite:"), "BreitEd", 1, 100, 4);
    HochEd = effectwidgets::addSpinRow(grid, 1, QStringLiteral("Blockh\u00f6he:"), "HochEd", 1, 100, 4);
    effectwidgets::addOkCancel(*this, layout, OkBtn, CancelBtn);
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    // With a fixed size constraint the dialog takes its layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool SaveMosaikFormShot(const QString& path)
{
    TMosaikForm form;
    return effectwidgets::saveShot(form, path);
}

} // namespace imageeditor
