#pragma once
// "Colorieren...": every colour takes the hue TrackBar1 (0..255, 128) and
// the saturation TrackBar2 (0..255, 128) at its own luminance. The sample
// Shape1 ("Farbe:") shows the hue and saturation at middle luminance; it
// follows the sliders and is set again whenever the dialog is shown.

#include "imageeditor/dialogs/colourpreviewform.h"

#include <QColor>

class QFrame;

namespace imageeditor {

class TColizeForm : public ColourPreviewForm {
    Q_OBJECT
public:
    explicit TColizeForm(QWidget* parent = nullptr);

    PreviewSession::Operation operation() const override;

    // The sample's fill colour.
    QColor sampleColour() const { return m_sample; }

    QSlider* TrackBar1 = nullptr; // "Farbton:"
    QSlider* TrackBar2 = nullptr; // "Sättigung:"
    QFrame* Shape1 = nullptr;     // "Farbe:"

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateSample();

    QColor m_sample;
};

// The dialog with its defaults, saved as PNG; false when it could not be
// written.
bool SaveTColizeFormShot(const QString& path);

} // namespace imageeditor
