#pragma once
// "Schatten hinzufügen": the colour, transparency and softness of the
// shadow behind the selection and how far it lies from it. Transparency
// and softness only matter for pictures of more than 8 bits and are
// enabled only for them. Every run starts from the defaults.

#include <QDialog>
#include <QString>

class QComboBox;
class QPushButton;
class QSpinBox;

namespace imageeditor {

class TShadowForm : public QDialog {
    Q_OBJECT
public:
    // bitCount: the picture's bits per pixel.
    explicit TShadowForm(int bitCount, QWidget* parent = nullptr);

    QComboBox* ColorBox = nullptr; // the colour box entries (colorchoice.h)
    QSpinBox* TransEd = nullptr;   // transparency %, 0..100
    QSpinBox* BlurEd = nullptr;    // softness %, 0..100
    QSpinBox* HorzEd = nullptr;    // -100..100
    QSpinBox* VertEd = nullptr;    // -100..100
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
};

// The dialog as it opens for a 24-bit picture, saved as PNG; false when it
// could not be written.
bool SaveShadowFormShot(const QString& path);

} // namespace imageeditor
