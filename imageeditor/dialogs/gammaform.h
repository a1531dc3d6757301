#pragma once
// "Gamma Korrektur": the gamma GammaEdit, 0.1..8.9 in steps of 0.1, 1.8 by
// default (1.0 leaves the colours).

#include "imageeditor/dialogs/colourpreviewform.h"

class QDoubleSpinBox;

namespace imageeditor {

class TGammaForm : public ColourPreviewForm {
    Q_OBJECT
public:
    explicit TGammaForm(QWidget* parent = nullptr);

    static constexpr double DefaultGamma = 1.8;

    PreviewSession::Operation operation() const override;
    void setDefaults() override;
    void rememberValues() const override;

    QDoubleSpinBox* GammaEdit = nullptr; // "Gamma Korrektur:"

protected:
    void loadValues() override;
};

// The dialog with its defaults, saved as PNG; false when it could not be
// written.
bool SaveTGammaFormShot(const QString& path);

} // namespace imageeditor
