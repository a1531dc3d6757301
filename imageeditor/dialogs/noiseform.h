#pragma once
// "Störungen hinzufügen": the strength of the noise (1..256) and the
// share of pixels it hits (1..100 %). Every run starts from 96 and 50 %.

#include <QDialog>
#include <QString>

class QPushButton;
class QSpinBox;

namespace imageeditor {

class TNoiseForm : public QDialog {
    Q_OBJECT
public:
    explicit TNoiseForm(QWidget* parent = nullptr);

    QSpinBox* StarkEd = nullptr; // strength
    QSpinBox* WahrEd = nullptr;  // probability in %
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
};

// The dialog as it opens, saved as PNG; false when it could not be written.
bool SaveNoiseFormShot(const QString& path);

} // namespace imageeditor
