#pragma once
// "Leinwandgröße ändern": the new canvas of "&Leinwandgröße ändern...":
// width 320..32767 and height 200..32767 preset to the picture's size, the
// old size shown beside them, and where the picture goes ("Links:",
// "Oben:", -16000..16000), kept centred while "Horizontal zentrieren" and
// "Vertikal zentrieren" are ticked. The two boxes are remembered for the
// next time (on OK).

#include <QDialog>

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace imageeditor {

class TCanvasSForm : public QDialog {
public:
    // For a picture width x height.
    TCanvasSForm(int width, int height, QWidget* parent = nullptr);

    QSpinBox* BreitEdit = nullptr; // "Neue Breite:"
    QSpinBox* HochEdit = nullptr;  // "Neue Höhe:"
    QLabel* OldBreitLabel = nullptr;
    QLabel* OldHochLabel = nullptr;
    QCheckBox* ZentHCheck = nullptr;
    QCheckBox* ZentVCheck = nullptr;
    QSpinBox* LeftEdit = nullptr;
    QSpinBox* TopEdit = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    // What the dialog does as it comes up: the centring rules run.
    void FormActivate();

    void accept() override;

    struct Answer {
        int width = 0;
        int height = 0;
        int left = 0;
        int top = 0;
    };
    static bool Ask(QWidget* parent, int width, int height, Answer& answer);

private:
    void BreitEditChange();
    void HochEditChange();

    int m_oldWidth;
    int m_oldHeight;
};

bool SaveTCanvasSFormShot(const QString& path);

} // namespace imageeditor
