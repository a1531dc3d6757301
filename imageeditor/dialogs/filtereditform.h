#pragma once
// "Benutzerdefinierter Filter": the name, the 5 x 5 matrix, the divisor
// and the bias of one user filter. The matrix fields are laid out column
// by column: RxSpinEdit0 to RxSpinEdit4 form the left column from top to
// bottom, RxSpinEdit5 to RxSpinEdit9 the next, and so on, so field i edits
// coefficient element i of the filter record. OK closes only with a name
// and a divisor other than 0, and otherwise tells what is missing.

#include "filters/filterrecord.h"

#include <QDialog>
#include <QString>

#include <array>

class QLineEdit;
class QPushButton;
class QSpinBox;

namespace imageeditor {

class TFilterEditForm : public QDialog {
    Q_OBJECT
public:
    // Opens as for a new filter: no name, divisor 1, bias 0, every cell 0.
    explicit TFilterEditForm(QWidget* parent = nullptr);

    QLineEdit* NameEdit = nullptr; // at most 256 characters
    std::array<QSpinBox*, 25> RxSpinEdit{};
    QSpinBox* DivEdit = nullptr;   // 1..255
    QSpinBox* BiasEdit = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    // Fills the fields from a record ("B&earbeiten...").
    void setRecord(const filters::TFilterRecord& record);
    // The record the fields describe (caption and unused bytes zero).
    filters::TFilterRecord record() const;

    // OK: closes when the fields may be stored, else shows why not.
    void OkBtnClick();
};

// The dialog as it opens for a new filter, saved as PNG; false when it
// could not be written.
bool SaveFilterEditFormShot(const QString& path);

} // namespace imageeditor
