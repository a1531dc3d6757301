#pragma once
// "Farbtiefe verkleinern...": how a picture is lowered to 2, 16 or 256
// colours. Group "Palette": the optimised palette (the picture's most
// popular colours) or the standard one; group "Methode": the nearest
// colour, the ordered dither (standard 256-colour palette only) or
// Floyd-Steinberg error diffusion; group "Optionen": whether an optimised
// 256-colour palette keeps the twenty system colours. What the target
// allows follows TDepthChangeForm. The choices confirmed with OK are
// remembered between runs of the program.

#include "filters/depth.h"
#include "imageeditor/dialogs/depthchangeform.h"

#include <QDialog>

#include <cstdint>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace imageeditor {

class TDepthDownForm : public QDialog {
    Q_OBJECT
public:
    // For target 1, 4 or 8 bits.
    explicit TDepthDownForm(int32_t target, QWidget* parent = nullptr);

    QGroupBox* PaletteGroup = nullptr;
    QRadioButton* OptPalCheck = nullptr; // "&Optimierte Palette"
    QRadioButton* StdPalCheck = nullptr; // "&Standart-Palette"
    QGroupBox* MethodGroup = nullptr;
    QRadioButton* NearCheck = nullptr;   // "Am besten &passenste Farbe"
    QRadioButton* DitherCheck = nullptr; // "&Dithering für Standart-Palette"
    QRadioButton* FSErrCheck = nullptr;  // "&Floyd-Steinberg Fehlerverteilung"
    QGroupBox* OptionsGroup = nullptr;
    QCheckBox* WinColCheck = nullptr;    // "&Windows Farben einbinden"
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

    const TDepthChangeForm& rules() const { return m_rules; }
    filters::DepthDownOptions options() const { return m_rules.options(); }

    // OK remembers the choices.
    void accept() override;

    // Shows the dialog for target; on OK options is set and the answer is
    // true.
    static bool Ask(QWidget* parent, int32_t target, filters::DepthDownOptions& options);

private:
    // The controls show the rules' choices and what they allow.
    void showRules();

    TDepthChangeForm m_rules;
    bool m_showing = false;
};

// The dialog as it opens for 256 colours, saved as PNG; false when it could
// not be written.
bool SaveDepthDownFormShot(const QString& path);

} // namespace imageeditor
