/*
 * Builds the modal "Rand hinzufügen" dialog: four spin boxes, each limited to 0..16000, and the
 * "Sym&metrisch" box. Every edit's change goes through sizeChanged, which asks BordersAfterChange
 * for all four values and writes them back into the edits. Ask runs the dialog and copies sizes()
 * out only when it is accepted. The box's state is read from the settings in the constructor and
 * written only by accept, so Cancel leaves the stored choice as it was.
 */
#include "imageeditor/dialogs/addbform.h"

#include "imageeditor/dialogs/dialogbuttons.h"

#include "platform/dialogscript.h"
#include "platform/settings.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace imageeditor {

namespace {
const QString Section = QStringLiteral("TAddBForm");
constexpr int MaxBorder = 16000;
} // namespace

TAddBForm::TAddBForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TAddBForm"));
    setWindowTitle(QStringLiteral("Rand hinzuf\u00fcgen"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Randgr\u00f6\u00dfe"), this);
    group->setObjectName(QStringLiteral("RandgroesseBox"));
    auto* grid = new QGridLayout(group);
    SymCheck = new QCheckBox(QStringLiteral("Sym&metrisch"), group);
    SymCheck->setObjectName(QStringLiteral("SymCheck"));
    grid->addWidget(SymCheck, 0, 0, 1, 4);
    // Each row holds a reference to the member pointer, so the loop stores each new spin box
    // straight into TopEdit, BottomEdit, LeftEdit or RightEdit.
    struct Row {
        QSpinBox*& edit;
        const char* name;
        const char* text;
        BorderSide side;
        int row, column;
    };
    const Row rows[] = {
        {TopEdit, "TopEdit", "Oben:", BorderSide::Top, 1, 0},
        {BottomEdit, "BottomEdit", "Unten:", BorderSide::Bottom, 2, 0},
        {LeftEdit, "LeftEdit", "Links:", BorderSide::Left, 1, 2},
        {RightEdit, "RightEdit", "Rechts:", BorderSide::Right, 2, 2},
    };
    for (const Row& r : rows) {
        r.edit = new QSpinBox(group);
        r.edit->setObjectName(QLatin1String(r.name));
        r.edit->setRange(0, MaxBorder);
        grid->addWidget(new QLabel(QString::fromUtf8(r.text), group), r.row, r.column);
        grid->addWidget(r.edit, r.row, r.column + 1);
        // The side is copied into the lambda, because the rows array is gone once the constructor
        // returns.
        const BorderSide side = r.side;
        connect(r.edit, &QSpinBox::valueChanged, this, [this, side](int value) { sizeChanged(side, value); });
    }
    layout->addWidget(group);

    addOkCancelRow(*this, layout, OKBtn, CancelBtn, {"OKBtn", "OK", "CancelBtn", "Abbrechen"});
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Nothing is stored on the first run, so the box starts unticked. Ticking it later does not
    // change the edits until one of them changes.
    SymCheck->setChecked(platform::Settings::readBool(Section, QStringLiteral("SymCheck"), false));
    connect(OKBtn, &QPushButton::clicked, this, &TAddBForm::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

BorderSizes TAddBForm::sizes() const
{
    return {TopEdit->value(), BottomEdit->value(), LeftEdit->value(), RightEdit->value()};
}

void TAddBForm::sizeChanged(BorderSide side, int value)
{
    // Setting an edit to the value it shows reports no change, so the
    // copies end here.
    const BorderSizes next = BordersAfterChange(sizes(), side, value, SymCheck->isChecked());
    // Each setValue that changes an edit fires valueChanged, which re-enters sizeChanged with the
    // values as they are at that moment.
    TopEdit->setValue(next.top);
    BottomEdit->setValue(next.bottom);
    LeftEdit->setValue(next.left);
    RightEdit->setValue(next.right);
}

void TAddBForm::accept()
{
    platform::Settings::writeBool(Section, QStringLiteral("SymCheck"), SymCheck->isChecked());
    QDialog::accept();
}

// On Cancel the caller's sizes stay as they were, and the result is false.
bool TAddBForm::Ask(QWidget* parent, BorderSizes& sizes)
{
    TAddBForm form(parent);
    if (platform::ExecDialog(form) != QDialog::Accepted)
        return false;
    sizes = form.sizes();
    return true;
}

bool SaveTAddBFormShot(const QString& path)
{
    // The form has no parent and is built with its stored box state, just as Ask would open it.
    TAddBForm form;
    // Shown off the screen, so every control shows its value as on screen.
    form.setAttribute(Qt::WA_DontShowOnScreen);
    form.show();
    // adjustSize runs after show so the grab has the fixed layout's final size.
    form.adjustSize();
    return form.grab().save(path, "PNG");
}

} // namespace imageeditor
