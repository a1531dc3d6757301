#pragma once
// The dialog that asks for the comment's own position, in percent of the
// screen from its left and top edges.

#include <QDialog>

class QSpinBox;

namespace editor {

class TUDPosForm : public QDialog {
    Q_OBJECT
public:
    explicit TUDPosForm(QWidget* parent);

    QSpinBox* RxSpinEdit1 = nullptr; // X, percent of the width
    QSpinBox* RxSpinEdit2 = nullptr; // Y, percent of the height

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace editor
