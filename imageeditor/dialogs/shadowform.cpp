/*
 * Builds the "Schatten hinzufügen" dialog from effectwidgets helpers: a colour box, transparency
 * and softness rows in one group, horizontal and vertical offset rows in another. It reads no
 * settings, so each construction starts from the same values. The caller reads the chosen values
 * from the public fields.
 */
#include "imageeditor/dialogs/shadowform.h"

#include "imageeditor/dialogs/effectwidgets.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace imageeditor {

TShadowForm::TShadowForm(int bitCount, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TShadowForm"));
    setWindowTitle(QStringLiteral("Schatten hinzuf\u00fcgen"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);

    auto* properties = new QGroupBox(QStringLiteral("Eigenschaften"), this);
    properties->setObjectName(QStringLiteral("GroupBox1"));
    layout->addWidget(properties);
    auto* grid = new QGridLayout(properties);
    ColorBox = effectwidgets::makeColorBox(properties);
    auto* colourLabel = new QLabel(QStringLiteral("Farbe:"), properties);
    colourLabel->setBuddy(ColorBox);
    grid->addWidget(colourLabel, 0, 0);
    grid->addWidget(ColorBox, 0, 1);
    TransEd = effectwidgets::addSpinRow(grid, 1, QStringLiteral("Transparenz:"), "TransEd", 0, 100, 10);
    BlurEd = effectwidgets::addSpinRow(grid, 2, QStringLiteral("Weichheit:"), "BlurEd", 0, 100, 10);
    // A palette picture gets the plain colour index: nothing is mixed.
    TransEd->setEnabled(bitCount > 8);
    BlurEd->setEnabled(bitCount > 8);

    auto* position = new QGroupBox(QStringLiteral("Position"), this);
    position->setObjectName(QStringLiteral("GroupBox2"));
    layout->addWidget(position);
    auto* place = new QGridLayout(position);
    HorzEd = effectwidgets::addSpinRow(place, 0, QStringLiteral("Horizontal:"), "HorzEd", -100, 100, 5);
    VertEd = effectwidgets::addSpinRow(place, 1, QStringLiteral("Vertikal:"), "VertEd", -100, 100, 5);
    // Both groups' fields line up: their label columns are as wide as the
    // widest label of either.
    int labelWidth = 0;
    // findChildren searches the whole widget tree, so the labels of both group boxes, the colour
    // label included, are measured.
    for (const QLabel* label : findChildren<QLabel*>())
        labelWidth = std::max(labelWidth, label->sizeHint().width());
    for (QGridLayout* g : {grid, place}) {
        g->setColumnMinimumWidth(0, labelWidth);
        // Column 1 takes the spare width, so the fields stretch rather than the labels.
        g->setColumnStretch(1, 1);
    }

    effectwidgets::addOkCancel(*this, layout, OkBtn, CancelBtn);
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    // The dialog keeps its size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool SaveShadowFormShot(const QString& path)
{
    // 24 bits so the shot shows transparency and softness enabled.
    TShadowForm form(24);
    return effectwidgets::saveShot(form, path);
}

} // namespace imageeditor
