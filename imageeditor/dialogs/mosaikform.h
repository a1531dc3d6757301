#pragma once
// "Mosaik Effekt...": the width and height of the mosaic's blocks, 1..100
// pixels each. Every run starts from 4 x 4.

#include <QDialog>
#include <QString>

class QPushButton;
class QSpinBox;

namespace imageeditor {

class TMosaikForm : public QDialog {
    Q_OBJECT
public:
    explicit TMosaikForm(QWidget* parent = nullptr);

    QSpinBox* BreitEd = nullptr; // block width
    QSpinBox* HochEd = nullptr;  // block height
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
};

// The dialog as it opens, saved as PNG; false when it could not be written.
bool SaveMosaikFormShot(const QString& path);

} // namespace imageeditor
