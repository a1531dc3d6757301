/*
 * Builds the OK and Cancel row shared by the dialogs. The two buttons are parented to the dialog
 * and handed back through the reference parameters, and no signals are connected here.
 */
#include "imageeditor/dialogs/dialogbuttons.h"

#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>

namespace imageeditor {

void addOkCancelRow(QDialog& dialog, QBoxLayout* layout, QPushButton*& ok, QPushButton*& cancel,
                    const DialogButtonNames& names)
{
    auto* row = new QHBoxLayout;
    // The stretch in front of the buttons pushes them to the right end of the row.
    row->addStretch(1);
    ok = new QPushButton(QString::fromUtf8(names.okText), &dialog);
    ok->setObjectName(QString::fromLatin1(names.ok));
    ok->setDefault(true);
    cancel = new QPushButton(QString::fromUtf8(names.cancelText), &dialog);
    cancel->setObjectName(QString::fromLatin1(names.cancel));
    // Cancel does not become the default button when it takes focus, so Enter keeps pressing OK.
    cancel->setAutoDefault(false);
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
}

} // namespace imageeditor
