/*
 * Builds the highlight, middle and shadow dialog from three 0..255 sliders on the shared colour
 * preview form. Its operation passes the three values, captured when operation() is called, to
 * filters::HighMidShadow.
 */
#include "imageeditor/dialogs/lightform.h"

#include "filters/colour.h"

#include <QSlider>

namespace imageeditor {

TLightForm::TLightForm(QWidget* parent)
    : ColourPreviewForm(parent, "TLightForm", QStringLiteral("Glanzlicht, Mitte, Schatten"))
{
    // The starting values 255, 128 and 0 send nothing to white or black early and give the middle
    // a shift of 0.
    TrackBar1 = addSlider("TrackBar1", QStringLiteral("Glanzlicht:"), 0, 255, 255);
    TrackBar2 = addSlider("TrackBar2", QStringLiteral("Mitte:"), 0, 255, 128);
    TrackBar3 = addSlider("TrackBar3", QStringLiteral("Schatten:"), 0, 255, 0);
    finish();
}

PreviewSession::Operation TLightForm::operation() const
{
    return [high = TrackBar1->value(), mid = TrackBar2->value(), shadow = TrackBar3->value()](
               raster::TDibRecord& picture, const raster::TDibRecord&, const filters::FilterContext& context) {
        filters::HighMidShadow(picture, high, mid, shadow, context);
    };
}

bool SaveTLightFormShot(const QString& path)
{
    TLightForm form;
    form.setDefaults();
    form.adjustSize();
    return form.grab().save(path, "PNG");
}

} // namespace imageeditor
