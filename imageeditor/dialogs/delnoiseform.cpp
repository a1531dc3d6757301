/*
 * Builds the "Störungen entfernen" dialog: one spin box for the threshold, a wrapped note and
 * OK/Cancel, plus a helper that renders the dialog into a PNG without showing it. Nothing here
 * reads stored values, so each construction starts at 50.
 */
#include "imageeditor/dialogs/delnoiseform.h"

#include "imageeditor/dialogs/effectwidgets.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace imageeditor {

TDelNoiseForm::TDelNoiseForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TDelNoiseForm"));
    setWindowTitle(QStringLiteral("St\u00f6rungen entfernen"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    GrenzEd = effectwidgets::addSpinRow(grid, 0, QStringLiteral("Grenzwert (5x5 Pixel Radius):"), "GrenzEd", 1, 255,
                                        50);
    auto* note = new QLabel(QStringLiteral("Hinweis: Je kleiner der Grenzwert, desto mehr St\u00f6rungen werden "
                                           "entfernt und desto unsch\u00e4rfer wird das Bild."),
                            this);
    note->setObjectName(QStringLiteral("HinweisLabel"));
    note->setWordWrap(true);
    // The fixed width makes word wrap break the note into lines instead of widening the dialog.
    note->setFixedWidth(300);
    layout->addWidget(note);
    effectwidgets::addOkCancel(*this, layout, OkBtn, CancelBtn);
    connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool SaveDelNoiseFormShot(const QString& path)
{
    // A parentless form that is never executed: saveShot captures it exactly as constructed, with
    // the threshold at 50.
    TDelNoiseForm form;
    return effectwidgets::saveShot(form, path);
}

} // namespace imageeditor
