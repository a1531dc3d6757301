#pragma once
// "Tiefe beschränken...": how many bits each colour channel keeps,
// PosterEdit 1..7, 4 by default. The value confirmed with OK is offered
// again at the next opening.

#include <QDialog>

class QPushButton;
class QSpinBox;

namespace imageeditor {

class TPosterFaktor : public QDialog {
    Q_OBJECT
public:
    explicit TPosterFaktor(QWidget* parent = nullptr);

    static constexpr int DefaultBits = 4;

    // The bits per channel, the text being typed included.
    int bits() const;
    // The shift the posterisation takes: 8 - bits.
    int shift() const { return 8 - bits(); }

    void setDefaults();
    void rememberValues() const;

    QSpinBox* PosterEdit = nullptr;
    QPushButton* OkBitBtn1 = nullptr;     // "&OK"
    QPushButton* CancelBitBtn4 = nullptr; // "A&bbrechen"
};

// The dialog with its default, saved as PNG; false when it could not be
// written.
bool SaveTPosterFaktorShot(const QString& path);

} // namespace imageeditor
