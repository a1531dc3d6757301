#pragma once
// "Solarisieren...": the threshold SolarEdit, 1..255, 128 by default;
// colours whose channels add up to at least 765 - 3 x threshold are
// inverted. The value confirmed with OK is offered again at the next
// opening.

#include <QDialog>

class QPushButton;
class QSpinBox;

namespace imageeditor {

class TSolarfaktor : public QDialog {
    Q_OBJECT
public:
    explicit TSolarfaktor(QWidget* parent = nullptr);

    static constexpr int DefaultThreshold = 128;

    // The threshold, the text being typed included.
    int threshold() const;

    void setDefaults();
    void rememberValues() const;

    QSpinBox* SolarEdit = nullptr;
    QPushButton* OkBitBtn1 = nullptr;     // "&OK"
    QPushButton* CancelBitBtn4 = nullptr; // "A&bbrechen"
};

// The dialog with its default, saved as PNG; false when it could not be
// written.
bool SaveTSolarfaktorShot(const QString& path);

} // namespace imageeditor
