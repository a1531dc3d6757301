#pragma once
// "Farbtiefe verkleinern..." for a free number of colours: group "Methode"
// (the nearest colour or Floyd-Steinberg error diffusion), group
// "Optionen" (keep the twenty system colours), group "Palette" with the
// number of colours, 2..256. The palette is always the picture's most
// popular colours; above 16 colours the picture gets 8 bits, else 4.
//
// An 8-bit picture can only become a 4-bit one: its count is 2..16 and the
// system colours are not offered (they need 22 colours at least). The
// method and the system colours box are remembered between runs; the count
// starts at 64 (16 for an 8-bit picture) every time.

#include "filters/depth.h"

#include <QDialog>

#include <cstdint>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace imageeditor {

// The count's range: 2..256, 2..16 for an 8-bit picture; at least 22 with
// the system colours.
struct FreeDepthRange {
    int32_t minimum = 2;
    int32_t maximum = 256;
};
FreeDepthRange freeDepthRange(int32_t bitCount, bool windowsColours);

class TFreeDepthForm : public QDialog {
    Q_OBJECT
public:
    // For a picture of bitCount bits.
    explicit TFreeDepthForm(int32_t bitCount, QWidget* parent = nullptr);

    QGroupBox* MethodGroup = nullptr;
    QRadioButton* NearCheck = nullptr;  // "Am besten &passenste Farbe"
    QRadioButton* FSErrCheck = nullptr; // "&Floyd-Steinberg Fehlerverteilung"
    QGroupBox* OptionsGroup = nullptr;
    QCheckBox* WinColCheck = nullptr;   // "&Windows Farben einbinden"
    QGroupBox* PaletteGroup = nullptr;
    QLabel* NumColLabel = nullptr;      // "Anzahl der Farben:"
    QSpinBox* NumColEd = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    filters::DepthDownOptions options() const;

    // OK remembers the method and, when it could be used, the system
    // colours box.
    void accept() override;

    static bool Ask(QWidget* parent, int32_t bitCount, filters::DepthDownOptions& options);

private:
    void WinColCheckClick();

    int32_t m_bitCount;
};

// The dialog as it opens for a 24-bit picture, saved as PNG; false when it
// could not be written.
bool SaveFreeDepthFormShot(const QString& path);

} // namespace imageeditor
