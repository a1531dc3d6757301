#pragma once
// "Größe verändern": the new width and height of "&Größe ändern..."
// (1..32767 each, preset to the picture's size), linked while
// "Seitenverhältnis beibehalten" is ticked, and "Farbwerte interpolieren"
// (enabled only for pictures of more than 8 bits). The two check boxes are
// remembered for the next time (on OK).

#include "imageeditor/dialogs/geometryrules.h"

#include <QDialog>

class QCheckBox;
class QPushButton;
class QSpinBox;

namespace imageeditor {

class TResizeForm : public QDialog {
public:
    // For a picture width x height of bitCount bits.
    TResizeForm(int width, int height, int bitCount, QWidget* parent = nullptr);

    QSpinBox* BreitEdit = nullptr;
    QSpinBox* HochEdit = nullptr;
    QCheckBox* SverhCheck = nullptr;    // "Seitenverhältnis beibehalten", on
    QCheckBox* InterpolCheck = nullptr; // "Farbwerte interpolieren", on
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    // What the dialog does as it comes up.
    void FormActivate();
    // Interpolating was asked for (and is possible for the picture).
    bool interpolate() const;

    void accept() override;

    struct Answer {
        int width = 0;
        int height = 0;
        bool interpolate = false;
    };
    // Shows the dialog; true and the answer on OK.
    static bool Ask(QWidget* parent, int width, int height, int bitCount, Answer& answer);

private:
    void BreitEditChange();
    void HochEditChange();
    void SverhCheckClick();

    AspectLink m_link;
};

bool SaveTResizeFormShot(const QString& path);

} // namespace imageeditor
