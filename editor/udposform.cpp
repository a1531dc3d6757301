/*
 * A modal, fixed-size dialog with two spin boxes for a position in percent and OK and Cancel
 * buttons that end it with accept or reject. The caller reads RxSpinEdit1 and RxSpinEdit2 once
 * exec returns; showEvent centres the dialog each time it appears.
 */
#include "editor/udposform.h"

#include "editor/banner.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace editor {

TUDPosForm::TUDPosForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TUDPosForm"));
    setWindowTitle(QStringLiteral("Benutzerdefiniere Position"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    RxSpinEdit1 = new QSpinBox(this);
    RxSpinEdit1->setObjectName(QStringLiteral("RxSpinEdit1"));
    RxSpinEdit2 = new QSpinBox(this);
    RxSpinEdit2->setObjectName(QStringLiteral("RxSpinEdit2"));
    // Both axes share the range 0 to 95, and a larger value typed in is clamped by the spin box.
    for (QSpinBox* box : {RxSpinEdit1, RxSpinEdit2})
        box->setRange(0, 95);
    grid->addWidget(new QLabel(QStringLiteral("X-Position vom linken Rand in %:"), this), 0, 0);
    grid->addWidget(RxSpinEdit1, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Y-Position vom oberen Rand in %:"), this), 1, 0);
    grid->addWidget(RxSpinEdit2, 1, 1);
    auto* note = new QLabel(QStringLiteral("Achtung: diese Einstellung gilt nur, wenn auch \"Benutzerdefiniert\" "
                                           "als Methode  ausgew\u00e4hlt ist!"),
                            this);
    note->setObjectName(QStringLiteral("Note"));
    note->setWordWrap(true);
    layout->addWidget(note);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The dialog takes the size its contents need, and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setModal(true);
}

void TUDPosForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centred after the base class has handled the show, when the dialog has its final size.
    CentreOnScreen(*this);
}

} // namespace editor
