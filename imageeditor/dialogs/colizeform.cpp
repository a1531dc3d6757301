/*
 * Builds "Colorieren..." on top of ColourPreviewForm: two sliders and a colour sample added to the
 * shared grid. operation() gives the preview a callable that runs filters::Colorize on the picture
 * with the hue and saturation it captured; the second raster passed in is not used. updateSample
 * turns the hue and saturation, at luminance 128, into RGB and paints Shape1 through its Window
 * palette role.
 */
#include "imageeditor/dialogs/colizeform.h"

#include "filters/colour.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QSlider>

namespace imageeditor {

TColizeForm::TColizeForm(QWidget* parent) : ColourPreviewForm(parent, "TColizeForm", QStringLiteral("Colorieren..."))
{
    TrackBar1 = addSlider("TrackBar1", QStringLiteral("Farbton:"), 0, 255, 128);
    TrackBar2 = addSlider("TrackBar2", QStringLiteral("S\u00e4ttigung:"), 0, 255, 128);
    Shape1 = new QFrame(this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setFrameShape(QFrame::Box);
    Shape1->setFixedSize(64, 32);
    // Without automatic background filling, the Window colour set in updateSample would never be
    // painted.
    Shape1->setAutoFillBackground(true);
    // The sample goes on the row after the two sliders, before finish() completes the form.
    const int row = grid()->rowCount();
    grid()->addWidget(new QLabel(QStringLiteral("Farbe:"), this), row, 0);
    grid()->addWidget(Shape1, row, 1, Qt::AlignLeft);
    for (QSlider* s : {TrackBar1, TrackBar2})
        connect(s, &QSlider::valueChanged, this, &TColizeForm::updateSample);
    finish();
    updateSample();
}

PreviewSession::Operation TColizeForm::operation() const
{
    // The slider values are copied when operation() is called, so moving a slider later does not
    // change a callable already handed out.
    return [hue = TrackBar1->value(), sat = TrackBar2->value()](
               raster::TDibRecord& picture, const raster::TDibRecord&, const filters::FilterContext& context) {
        filters::Colorize(picture, hue, sat, context);
    };
}

void TColizeForm::updateSample()
{
    const filters::RgbColour c = filters::HueSatLumToRgb(TrackBar1->value(), TrackBar2->value(), 128);
    m_sample = QColor(c.R, c.G, c.B);
    QPalette palette = Shape1->palette();
    palette.setColor(QPalette::Window, m_sample);
    Shape1->setPalette(palette);
}

void TColizeForm::showEvent(QShowEvent* event)
{
    updateSample();
    ColourPreviewForm::showEvent(event);
}

bool SaveTColizeFormShot(const QString& path)
{
    TColizeForm form;
    // The shot is taken with the sliders at their defaults, so the sample shows hue 128 and
    // saturation 128.
    form.setDefaults();
    form.adjustSize();
    return form.grab().save(path, "PNG");
}

} // namespace imageeditor
