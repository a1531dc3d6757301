/*
 * Builds the "Rot, Grün, Blau" dialog on ColourPreviewForm: three sliders, each -100..100 and 0 at
 * first, are turned into an operation that runs filters::RedGreenBlue with the three values on the
 * picture.
 */
#include "imageeditor/dialogs/rgbform.h"

#include "filters/colour.h"

#include <QSlider>

namespace imageeditor {

TRGBForm::TRGBForm(QWidget* parent) : ColourPreviewForm(parent, "TRGBForm", QStringLiteral("Rot, Gr\u00fcn, Blau"))
{
    TrackBar1 = addSlider("TrackBar1", QStringLiteral("Rot:"), -100, 100, 0);
    TrackBar2 = addSlider("TrackBar2", QStringLiteral("Gr\u00fcn:"), -100, 100, 0);
    TrackBar3 = addSlider("TrackBar3", QStringLiteral("Blau:"), -100, 100, 0);
    finish();
}

PreviewSession::Operation TRGBForm::operation() const
{
    // The values are captured when operation() is called, so a later slider move only counts once
    // operation() is called again; the second, unnamed picture is ignored.
    return [r = TrackBar1->value(), g = TrackBar2->value(), b = TrackBar3->value()](
               raster::TDibRecord& picture, const raster::TDibRecord&, const filters::FilterContext& context) {
        filters::RedGreenBlue(picture, r, g, b, context);
    };
}

bool SaveTRGBFormShot(const QString& path)
{
    TRGBForm form;
    // The defaults are set so the saved picture shows the sliders at 0.
    form.setDefaults();
    form.adjustSize();
    return form.grab().save(path, "PNG");
}

} // namespace imageeditor
