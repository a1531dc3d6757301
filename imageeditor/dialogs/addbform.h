#pragma once
// "Rand hinzufügen": the four border sizes of "R&and hinzufügen..." (0..16000
// each), all four the same while "Sym&metrisch" is ticked; the box is
// remembered for the next time (on OK).

#include "imageeditor/dialogs/geometryrules.h"

#include <QDialog>

class QCheckBox;
class QPushButton;
class QSpinBox;

namespace imageeditor {

class TAddBForm : public QDialog {
public:
    explicit TAddBForm(QWidget* parent = nullptr);

    QCheckBox* SymCheck = nullptr;
    QSpinBox* TopEdit = nullptr;
    QSpinBox* BottomEdit = nullptr;
    QSpinBox* LeftEdit = nullptr;
    QSpinBox* RightEdit = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    BorderSizes sizes() const;

    void accept() override;

    static bool Ask(QWidget* parent, BorderSizes& sizes);

private:
    void sizeChanged(BorderSide side, int value);
};

bool SaveTAddBFormShot(const QString& path);

} // namespace imageeditor
