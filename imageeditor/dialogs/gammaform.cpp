/*
 * Builds the gamma dialog on the shared colour preview form. It has one spin box, and each change
 * of the spin box goes to ControlChange. Its operation runs filters::Gamma with the value read
 * when operation() is called. The value is stored as text under GammaKey in the form's settings
 * section and read back from there.
 */
#include "imageeditor/dialogs/gammaform.h"

#include "filters/colour.h"
#include "platform/settings.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>

#include <cmath>

namespace imageeditor {

namespace {
// The settings key, spelled the same as the spin box's object name.
const QString GammaKey = QStringLiteral("GammaEdit");
}

TGammaForm::TGammaForm(QWidget* parent) : ColourPreviewForm(parent, "TGammaForm", QStringLiteral("Gamma Korrektur"))
{
    GammaEdit = new QDoubleSpinBox(this);
    GammaEdit->setObjectName(QStringLiteral("GammaEdit"));
    // With one decimal the spin box rounds what it is given to tenths, and a value outside
    // 0.1..8.9 is held at the nearer end.
    GammaEdit->setRange(0.1, 8.9);
    GammaEdit->setSingleStep(0.1);
    GammaEdit->setDecimals(1);
    GammaEdit->setValue(DefaultGamma);
    // Typing previews once the number is complete, not at every key.
    GammaEdit->setKeyboardTracking(false);
    auto* label = new QLabel(QStringLiteral("Gamma Korrektur:"), this);
    label->setBuddy(GammaEdit);
    grid()->addWidget(label, 0, 0);
    GammaEdit->setMinimumWidth(100);
    grid()->addWidget(GammaEdit, 0, 1, Qt::AlignLeft);
    connect(GammaEdit, &QDoubleSpinBox::valueChanged, this, &TGammaForm::ControlChange);
    finish();
}

PreviewSession::Operation TGammaForm::operation() const
{
    // The gamma is copied into the lambda here, so later edits of the spin box do not change an
    // operation already handed out.
    return [g = GammaEdit->value()](raster::TDibRecord& picture, const raster::TDibRecord&,
                                    const filters::FilterContext& context) { filters::Gamma(picture, g, context); };
}

void TGammaForm::setDefaults()
{
    quietly([this] { GammaEdit->setValue(DefaultGamma); });
}

void TGammaForm::loadValues()
{
    // Kept as text with a point; anything unreadable gives the default, a
    // number out of range the nearest end.
    bool ok = false;
    const double g =
        platform::Settings::readString(section(), GammaKey, QString::number(DefaultGamma)).toDouble(&ok);
    GammaEdit->setValue(ok && std::isfinite(g) ? g : DefaultGamma);
}

void TGammaForm::rememberValues() const
{
    // QString::number always writes a point, so the stored text reads back the same in any locale.
    platform::Settings::writeString(section(), GammaKey, QString::number(GammaEdit->value()));
}

bool SaveTGammaFormShot(const QString& path)
{
    // A form with no parent; setDefaults puts the gamma at 1.8 before the grab.
    TGammaForm form;
    form.setDefaults();
    form.adjustSize();
    return form.grab().save(path, "PNG");
}

} // namespace imageeditor
