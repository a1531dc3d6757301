#pragma once
// "Rot, Grün, Blau": the gain of each channel, TrackBar1 red, TrackBar2
// green, TrackBar3 blue, each -100..100 percent, 0 by default.

#include "imageeditor/dialogs/colourpreviewform.h"

namespace imageeditor {

class TRGBForm : public ColourPreviewForm {
    Q_OBJECT
public:
    explicit TRGBForm(QWidget* parent = nullptr);

    PreviewSession::Operation operation() const override;

    QSlider* TrackBar1 = nullptr; // "Rot:"
    QSlider* TrackBar2 = nullptr; // "Grün:"
    QSlider* TrackBar3 = nullptr; // "Blau:"
};

// The dialog with its defaults, saved as PNG; false when it could not be
// written.
bool SaveTRGBFormShot(const QString& path);

} // namespace imageeditor
