/*
 * Builds the resize dialog with width and height edits, a keep-aspect box and an interpolation
 * box, and leaves the aspect arithmetic to the AspectLink member. Each edit's change, and ticking
 * the box, asks the link for a matching value for the other edit and sets it only when one is
 * returned. Ask and the shot function both call FormActivate before the dialog is shown. Ask fills
 * in the chosen size and interpolation only when the dialog was accepted.
 */
#include "imageeditor/dialogs/resizeform.h"

#include "imageeditor/dialogs/dialogbuttons.h"

#include "platform/dialogscript.h"
#include "platform/settings.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace imageeditor {

namespace {
const QString Section = QStringLiteral("TResizeForm");
}

TResizeForm::TResizeForm(int width, int height, int bitCount, QWidget* parent)
    : QDialog(parent), m_link(width, height)
{
    setObjectName(QStringLiteral("TResizeForm"));
    setWindowTitle(QStringLiteral("Gr\u00f6\u00dfe ver\u00e4ndern"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    BreitEdit = new QSpinBox(this);
    BreitEdit->setObjectName(QStringLiteral("BreitEdit"));
    HochEdit = new QSpinBox(this);
    HochEdit->setObjectName(QStringLiteral("HochEdit"));
    for (QSpinBox* edit : {BreitEdit, HochEdit})
        edit->setRange(AspectLink::MinSide, AspectLink::MaxSide);
    BreitEdit->setValue(width);
    HochEdit->setValue(height);
    form->addRow(QStringLiteral("Neue Breite:"), BreitEdit);
    form->addRow(QStringLiteral("Neue H\u00f6he:"), HochEdit);

    SverhCheck = new QCheckBox(QStringLiteral("Seitenverh\u00e4ltnis beibehalten"), this);
    SverhCheck->setObjectName(QStringLiteral("SverhCheck"));
    SverhCheck->setChecked(platform::Settings::readBool(Section, QStringLiteral("SverhCheck"), true));
    InterpolCheck = new QCheckBox(QStringLiteral("Farbwerte interpolieren"), this);
    InterpolCheck->setObjectName(QStringLiteral("InterpolCheck"));
    InterpolCheck->setChecked(platform::Settings::readBool(Section, QStringLiteral("InterpolCheck"), true));
    // Interpolation is offered only above 8 bits per pixel; for palette pictures interpolate()
    // returns false whatever the box's stored state.
    InterpolCheck->setEnabled(bitCount > 8);
    layout->addWidget(SverhCheck);
    layout->addWidget(InterpolCheck);

    addOkCancelRow(*this, layout, OKBtn, CancelBtn, {"OKBtn", "OK", "CancelBtn", "Abbrechen"});
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(BreitEdit, &QSpinBox::valueChanged, this, &TResizeForm::BreitEditChange);
    connect(HochEdit, &QSpinBox::valueChanged, this, &TResizeForm::HochEditChange);
    connect(SverhCheck, &QCheckBox::toggled, this, &TResizeForm::SverhCheckClick);
    connect(OKBtn, &QPushButton::clicked, this, &TResizeForm::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TResizeForm::FormActivate()
{
    m_link.Activate();
}

bool TResizeForm::interpolate() const
{
    return InterpolCheck->isEnabled() && InterpolCheck->isChecked();
}

void TResizeForm::BreitEditChange()
{
    if (const auto height = m_link.WidthChanged(BreitEdit->value(), HochEdit->value(), SverhCheck->isChecked()))
        HochEdit->setValue(*height);
}

void TResizeForm::HochEditChange()
{
    if (const auto width = m_link.HeightChanged(HochEdit->value(), BreitEdit->value(), SverhCheck->isChecked()))
        BreitEdit->setValue(*width);
}

void TResizeForm::SverhCheckClick()
{
    // Ticking the box fits the height to the width, which stays.
    if (!SverhCheck->isChecked())
        return;
    if (const auto height = m_link.Ticked(BreitEdit->value(), HochEdit->value()))
        HochEdit->setValue(*height);
}

void TResizeForm::accept()
{
    platform::Settings::writeBool(Section, QStringLiteral("SverhCheck"), SverhCheck->isChecked());
    // The box's checked state is stored even while the box is disabled, so a palette picture keeps
    // the preference for the next picture with more bits.
    platform::Settings::writeBool(Section, QStringLiteral("InterpolCheck"), InterpolCheck->isChecked());
    QDialog::accept();
}

bool TResizeForm::Ask(QWidget* parent, int width, int height, int bitCount, Answer& answer)
{
    TResizeForm form(width, height, bitCount, parent);
    form.FormActivate();
    if (platform::ExecDialog(form) != QDialog::Accepted)
        return false;
    // The edits' values are read only after acceptance; on rejection answer is left untouched.
    answer = {form.BreitEdit->value(), form.HochEdit->value(), form.interpolate()};
    return true;
}

bool SaveTResizeFormShot(const QString& path)
{
    // A 640 x 480, 24-bit picture enables the interpolation box in the shot.
    TResizeForm form(640, 480, 24);
    form.FormActivate();
    // Shown off the screen, so every control shows its value as on screen.
    form.setAttribute(Qt::WA_DontShowOnScreen);
    form.show();
    form.adjustSize();
    return form.grab().save(path, "PNG");
}

} // namespace imageeditor
