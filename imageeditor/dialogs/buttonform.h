#pragma once
// "Druckknopf erstellen": the colour, transparency, kind of edge and width
// of the bevelled frame drawn inside the selection. Every run starts from
// the defaults, except the choice between "Feste Umrandung" and
// "Transparente Umrandung", which OK remembers for the next run.

#include <QDialog>
#include <QString>

class QComboBox;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace imageeditor {

class TButtonForm : public QDialog {
    Q_OBJECT
public:
    explicit TButtonForm(QWidget* parent = nullptr);

    QComboBox* ColorBox = nullptr;     // the colour box entries (colorchoice.h)
    QSpinBox* TransED = nullptr;       // transparency %, 0..100
    QRadioButton* SolidCheck = nullptr; // "Feste Umrandung"
    QRadioButton* TransCheck = nullptr; // "Transparente Umrandung"
    QSpinBox* BreitEd = nullptr;       // frame width, 0..100
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    // OK remembers the kind of edge.
    void accept() override;
};

// The dialog as it opens, saved as PNG; false when it could not be written.
bool SaveButtonFormShot(const QString& path);

} // namespace imageeditor
