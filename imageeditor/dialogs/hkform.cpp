/*
 * Builds the brightness, contrast and saturation dialog from three sliders on the shared colour
 * preview form. Its operation captures the slider positions when operation() is called and runs
 * Apply with them on each picture it gets.
 */
#include "imageeditor/dialogs/hkform.h"

#include "filters/colour.h"

#include <QSlider>

namespace imageeditor {

THKForm::THKForm(QWidget* parent)
    : ColourPreviewForm(parent, "THKForm", QStringLiteral("Helligkeit, Kontrast und S\u00e4ttigung"))
{
    TrackBar1 = addSlider("TrackBar1", QStringLiteral("Helligkeit:"), -127, 127, 0);
    TrackBar2 = addSlider("TrackBar2", QStringLiteral("Kontrast:"), 0, 200, 100);
    TrackBar3 = addSlider("TrackBar3", QStringLiteral("S\u00e4ttigung:"), -100, 100, 0);
    finish();
}

void THKForm::Apply(raster::TDibRecord& picture, int32_t brightness, int32_t contrast, int32_t saturation,
                    const filters::FilterContext& context)
{
    // Each filter runs only when its value is off neutral: 0 for brightness and saturation, 100
    // for contrast. These neutral values are also the sliders' starting positions.
    if (brightness != 0)
        filters::Helligkeit(picture, brightness, context);
    if (contrast != 100)
        filters::Kontrast(picture, contrast, context);
    if (saturation != 0)
        filters::Saettigung(picture, saturation, context);
}

PreviewSession::Operation THKForm::operation() const
{
    return [b = TrackBar1->value(), c = TrackBar2->value(), s = TrackBar3->value()](
               raster::TDibRecord& picture, const raster::TDibRecord&, const filters::FilterContext& context) {
        Apply(picture, b, c, s, context);
    };
}

bool SaveTHKFormShot(const QString& path)
{
    THKForm form;
    form.setDefaults();
    form.adjustSize();
    return form.grab().save(path, "PNG");
}

} // namespace imageeditor
