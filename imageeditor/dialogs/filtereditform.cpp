/*
 * Builds the user filter editor: a name field, 25 matrix fields, the divisor and the bias, then OK
 * and Cancel. setRecord loads a record into the fields, and record() assembles one back through
 * MakeUserFilter. OkBtnClick checks the name and divisor with FilterEditErrors, shows each error
 * and accepts only when there are none.
 */
#include "imageeditor/dialogs/filtereditform.h"

#include "imageeditor/dialogs/effectwidgets.h"
#include "imageeditor/dialogs/userfilterlist.h"
#include "platform/msgbox.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <limits>

namespace imageeditor {

namespace {
constexpr int kMaxNameLength = 256;
// The matrix and bias fields accept the whole signed 32-bit range.
constexpr int kMinInt = std::numeric_limits<int32_t>::min();
constexpr int kMaxInt = std::numeric_limits<int32_t>::max();

QSpinBox* cell(QWidget* parent, int index)
{
    auto* spin = new QSpinBox(parent);
    // The index is appended to the name, so the fields run from RxSpinEdit0 to RxSpinEdit24.
    spin->setObjectName(QStringLiteral("RxSpinEdit") + QString::number(index));
    spin->setRange(kMinInt, kMaxInt);
    spin->setValue(0);
    spin->setAlignment(Qt::AlignRight);
    // Room for a few digits; longer weights scroll inside the field.
    spin->setFixedWidth(spin->fontMetrics().horizontalAdvance(QStringLiteral("-00000")) + 40);
    return spin;
}
} // namespace

TFilterEditForm::TFilterEditForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFilterEditForm"));
    setWindowTitle(QStringLiteral("Benutzerdefinierter Filter"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);

    auto* nameLabel = new QLabel(QStringLiteral("Name des Filters:"), this);
    NameEdit = new QLineEdit(this);
    NameEdit->setObjectName(QStringLiteral("NameEdit"));
    NameEdit->setMaxLength(kMaxNameLength);
    nameLabel->setBuddy(NameEdit);
    layout->addWidget(nameLabel);
    layout->addWidget(NameEdit);

    auto* matrix = new QGroupBox(QStringLiteral("Filter Matrix:"), this);
    matrix->setObjectName(QStringLiteral("MatrixBox"));
    layout->addWidget(matrix);
    auto* cells = new QGridLayout(matrix);
    for (int i = 0; i < 25; ++i) {
        RxSpinEdit[size_t(i)] = cell(matrix, i);
        // Field i goes to row i % 5 and column i / 5. For example, i = 7 lands in row 2 of column
        // 1.
        cells->addWidget(RxSpinEdit[size_t(i)], i % 5, i / 5);
    }

    auto* numbers = new QGridLayout;
    layout->addLayout(numbers);
    // The divisor starts at 1 and is held to 1..255 by the field.
    DivEdit = effectwidgets::addSpinRow(numbers, 0, QStringLiteral("Divisor:"), "DivEdit", 1, 255, 1);
    BiasEdit = effectwidgets::addSpinRow(numbers, 1, QStringLiteral("Verschiebung:"), "BiasEdit", kMinInt, kMaxInt, 0);
    // The empty third column takes the extra width, so both fields keep their size at the left.
    numbers->setColumnStretch(2, 1);

    effectwidgets::addOkCancel(*this, layout, OkBtn, CancelBtn);
    // The plain "OK" replaces the "&OK" set by addOkCancel, so this button has no mnemonic.
    OkBtn->setText(QStringLiteral("OK"));
    connect(OkBtn, &QPushButton::clicked, this, &TFilterEditForm::OkBtnClick);
    // The dialog stays fixed at its layout's size hint.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TFilterEditForm::setRecord(const filters::TFilterRecord& record)
{
    NameEdit->setText(filters::filterName(record));
    // QSpinBox clamps out-of-range values, so a record with divisor 0 shows 1 here and one above
    // 255 shows 255.
    DivEdit->setValue(record.Divisor);
    BiasEdit->setValue(record.Bias);
    for (int i = 0; i < 25; ++i)
        RxSpinEdit[size_t(i)]->setValue(record.Matrix[i]);
}

filters::TFilterRecord TFilterEditForm::record() const
{
    // The array is zero-initialised and then filled in matrix order from the 25 fields.
    std::array<int32_t, 25> values{};
    for (int i = 0; i < 25; ++i)
        values[size_t(i)] = RxSpinEdit[size_t(i)]->value();
    return MakeUserFilter(NameEdit->text(), DivEdit->value(), BiasEdit->value(), values);
}

void TFilterEditForm::OkBtnClick()
{
    // Every error is shown as its own message. With an empty list the dialog closes as accepted,
    // otherwise it stays open.
    const QStringList errors = FilterEditErrors(NameEdit->text(), DivEdit->value());
    for (const QString& error : errors)
        platform::ShowError(error);
    if (errors.isEmpty())
        accept();
}

bool SaveFilterEditFormShot(const QString& path)
{
    // The dialog keeps its new-filter defaults for the shot.
    TFilterEditForm form;
    return effectwidgets::saveShot(form, path);
}

} // namespace imageeditor
