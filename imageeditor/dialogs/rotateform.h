#pragma once
// "Bild rotieren...": the direction ("Links" or "Rechts") and the angle (90,
// 180, 270 degrees or a free angle of 0.01..359.99) of "&Rotieren...".
// Every choice is remembered for the next time (on OK).

#include "imageeditor/dialogs/geometryrules.h"
#include "imageeditor/rotatecommand.h"

#include <QDialog>

class QCheckBox;
class QDoubleSpinBox;
class QPushButton;
class QRadioButton;

namespace imageeditor {

class TRotateForm : public QDialog {
public:
    explicit TRotateForm(QWidget* parent = nullptr);

    QRadioButton* RotLeftCheck = nullptr;  // "Links" (default)
    QRadioButton* RotRightCheck = nullptr; // "Rechts"
    QRadioButton* Grad90Check = nullptr;
    QRadioButton* Grad180Check = nullptr;
    QRadioButton* Grad270Check = nullptr;
    QRadioButton* FreiGradCheck = nullptr; // "Frei:" (default)
    QDoubleSpinBox* GradEdit = nullptr;    // 0.01..359.99, 45
    // Never shown; enabled only for 24-bit pictures (the free turn takes
    // the nearest pixels either way).
    QCheckBox* InterpolCheck = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    // Sets the dialog up for a picture of bitCount bits.
    void Prepare(int bitCount);
    RotateAngle angle() const;
    RotateChoice choice() const;

    // Remembers the choice.
    void accept() override;

    // Shows the dialog for a picture of bitCount bits; true and the choice
    // on OK.
    static bool Ask(QWidget* parent, int bitCount, RotateChoice& choice);
};

// The dialog with its defaults, saved as PNG; false when it could not be
// written.
bool SaveTRotateFormShot(const QString& path);

} // namespace imageeditor
