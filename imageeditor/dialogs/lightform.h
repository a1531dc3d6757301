#pragma once
// "Glanzlicht, Mitte, Schatten": colours at or above the highlight
// TrackBar1 (0..255, 255) become white, at or below the shadow TrackBar3
// (0..255, 0) black, the rest are shifted by the middle TrackBar2 (0..255,
// 128) less 128.

#include "imageeditor/dialogs/colourpreviewform.h"

namespace imageeditor {

class TLightForm : public ColourPreviewForm {
    Q_OBJECT
public:
    explicit TLightForm(QWidget* parent = nullptr);

    PreviewSession::Operation operation() const override;

    QSlider* TrackBar1 = nullptr; // "Glanzlicht:"
    QSlider* TrackBar2 = nullptr; // "Mitte:"
    QSlider* TrackBar3 = nullptr; // "Schatten:"
};

// The dialog with its defaults, saved as PNG; false when it could not be
// written.
bool SaveTLightFormShot(const QString& path);

} // namespace imageeditor
