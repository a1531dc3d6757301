#pragma once
// "JPEG-Speicherqualität setzen": the quality of the JPEG file about to be
// saved, 1..99. The last quality confirmed with OK is remembered between
// runs of the program and offered again (75 the first time).

#include <QDialog>
#include <QString>

class QLabel;
class QSlider;

namespace imageeditor {

class TJPEGQForm : public QDialog {
    Q_OBJECT
public:
    explicit TJPEGQForm(QWidget* parent = nullptr);

    QSlider* QualED1 = nullptr;  // the quality, 1..99
    QLabel* QualLabel = nullptr; // "Qualität: " and the slider's value

    int quality() const;

    // OK remembers the quality.
    void accept() override;

    // Shows the dialog; on OK quality is set and the answer is true.
    static bool Ask(QWidget* parent, int& quality);
};

// The dialog as it opens, saved as PNG; false when it could not be written.
bool SaveJPEGQFormShot(const QString& path);

} // namespace imageeditor
