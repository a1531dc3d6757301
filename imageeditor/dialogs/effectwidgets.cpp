/*
 * Small builders that let the effect dialogs lay out their controls alike. They provide a labelled
 * spin box in a two-column grid, the colour box, the OK and Cancel row with Cancel already wired,
 * and a PNG grab of a dialog for the contact sheet.
 */
#include "imageeditor/dialogs/effectwidgets.h"

#include "imageeditor/dialogs/dialogbuttons.h"

#include "imageeditor/dialogs/colorchoice.h"

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace imageeditor::effectwidgets {

QSpinBox* addSpinRow(QGridLayout* grid, int row, const QString& label, const char* name, int minimum, int maximum,
                     int value)
{
    // The controls take the grid's widget as parent. The grid must already be set on a widget, or
    // added to a layout that is, for them to be owned.
    QWidget* parent = grid->parentWidget();
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(QLatin1String(name));
    spin->setRange(minimum, maximum);
    spin->setValue(value);
    spin->setAlignment(Qt::AlignRight);
    spin->setMinimumWidth(80);
    auto* text = new QLabel(label, parent);
    // The buddy lets the label's mnemonic move focus to the field.
    text->setBuddy(spin);
    grid->addWidget(text, row, 0);
    grid->addWidget(spin, row, 1);
    return spin;
}

QComboBox* makeColorBox(QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("ColorBox"));
    box->addItems(ColorBoxItems());
    // The box opens on ColorBoxDefault whatever was chosen the last time.
    box->setCurrentIndex(ColorBoxDefault);
    return box;
}

void addOkCancel(QDialog& dialog, QVBoxLayout* layout, QPushButton*& ok, QPushButton*& cancel)
{
    addOkCancelRow(dialog, layout, ok, cancel, {"OkBtn", "&OK", "CancelBtn", "A&bbrechen"});
    // Only Cancel is connected. OK is left so each dialog can check its fields before it accepts.
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
}

bool saveShot(QDialog& dialog, const QString& path)
{
    // adjustSize gives the dialog, which may never have been shown, its layout size before grab
    // renders it.
    dialog.adjustSize();
    return dialog.grab().save(path, "PNG");
}

} // namespace imageeditor::effectwidgets
