#pragma once
// "Helligkeit, Kontrast und Sättigung": brightness TrackBar1 (-127..127,
// 0), contrast TrackBar2 (0..200, 100 leaves the colours) and saturation
// TrackBar3 (-100..100, 0), applied in that order.

#include "imageeditor/dialogs/colourpreviewform.h"

namespace imageeditor {

class THKForm : public ColourPreviewForm {
    Q_OBJECT
public:
    explicit THKForm(QWidget* parent = nullptr);

    // Brightness, then contrast, then saturation; a neutral value is
    // skipped (it would leave every colour as it is).
    static void Apply(raster::TDibRecord& picture, int32_t brightness, int32_t contrast, int32_t saturation,
                      const filters::FilterContext& context);

    PreviewSession::Operation operation() const override;

    QSlider* TrackBar1 = nullptr; // "Helligkeit:"
    QSlider* TrackBar2 = nullptr; // "Kontrast:"
    QSlider* TrackBar3 = nullptr; // "Sättigung:"
};

// The dialog with its defaults, saved as PNG; false when it could not be
// written.
bool SaveTHKFormShot(const QString& path);

} // namespace imageeditor
