#pragma once
// "Störungen entfernen": the threshold (1..255) above which a pixel that
// differs from the mean of its 5 x 5 neighbourhood is replaced by it, with
// a note on what a small threshold does. Every run starts from 50.

#include <QDialog>
#include <QString>

class QPushButton;
class QSpinBox;

namespace imageeditor {

class TDelNoiseForm : public QDialog {
    Q_OBJECT
public:
    explicit TDelNoiseForm(QWidget* parent = nullptr);

    QSpinBox* GrenzEd = nullptr; // threshold
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
};

// The dialog as it opens, saved as PNG; false when it could not be written.
bool SaveDelNoiseFormShot(const QString& path);

} // namespace imageeditor
