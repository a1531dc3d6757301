/*
 * Builds the "Bild rotieren..." dialog: direction radios, angle radios with a free-angle spin box,
 * and a hidden interpolation box. The constructor restores direction, angle choice and free angle
 * from the settings section "TRotateForm", and accept() writes them back, so a cancelled run
 * leaves the stored values as they were. Ask() prepares the dialog for a bit depth, runs it, and
 * on OK turns the checked buttons and the free angle into a RotateChoice through RotateChoiceOf.
 */
#include "imageeditor/dialogs/rotateform.h"

#include "imageeditor/dialogs/dialogbuttons.h"

#include "platform/dialogscript.h"
#include "platform/settings.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace imageeditor {

namespace {
// Settings section holding the keys "RotRightCheck", "Winkel" and "GradEdit".
const QString Section = QStringLiteral("TRotateForm");
constexpr double DefaultAngle = 45;

QRadioButton* radio(QWidget* parent, const char* name, const QString& text)
{
    // The object name lets the button be looked up by name.
    auto* button = new QRadioButton(text, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}
} // namespace

TRotateForm::TRotateForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TRotateForm"));
    setWindowTitle(QStringLiteral("Bild rotieren..."));
    setModal(true);
    auto* layout = new QVBoxLayout(this);

    auto* direction = new QGroupBox(QStringLiteral("Richtung"), this);
    direction->setObjectName(QStringLiteral("RichtungBox"));
    auto* directionLayout = new QVBoxLayout(direction);
    // Radio buttons are exclusive only among siblings with the same parent, so direction and angle
    // each form their own group inside their group box.
    RotLeftCheck = radio(direction, "RotLeftCheck", QStringLiteral("Links"));
    RotRightCheck = radio(direction, "RotRightCheck", QStringLiteral("Rechts"));
    directionLayout->addWidget(RotLeftCheck);
    directionLayout->addWidget(RotRightCheck);

    auto* angles = new QGroupBox(QStringLiteral("Winkel in Grad"), this);
    angles->setObjectName(QStringLiteral("WinkelBox"));
    auto* anglesLayout = new QVBoxLayout(angles);
    Grad90Check = radio(angles, "Grad90Check", QStringLiteral("90"));
    Grad180Check = radio(angles, "Grad180Check", QStringLiteral("180"));
    Grad270Check = radio(angles, "Grad270Check", QStringLiteral("270"));
    FreiGradCheck = radio(angles, "FreiGradCheck", QStringLiteral("Frei:"));
    GradEdit = new QDoubleSpinBox(angles);
    GradEdit->setObjectName(QStringLiteral("GradEdit"));
    // With two decimals the range keeps both 0 and 360 from being entered.
    GradEdit->setRange(0.01, 359.99);
    GradEdit->setDecimals(2);
    GradEdit->setSingleStep(1);
    GradEdit->setValue(DefaultAngle);
    anglesLayout->addWidget(Grad90Check);
    anglesLayout->addWidget(Grad180Check);
    anglesLayout->addWidget(Grad270Check);
    auto* freeRow = new QHBoxLayout;
    freeRow->addWidget(FreiGradCheck);
    freeRow->addWidget(GradEdit, 1);
    anglesLayout->addLayout(freeRow);

    auto* groups = new QHBoxLayout;
    groups->addWidget(direction);
    groups->addWidget(angles);
    layout->addLayout(groups);

    InterpolCheck = new QCheckBox(QStringLiteral("Farbwerte interpolieren"), this);
    InterpolCheck->setObjectName(QStringLiteral("InterpolCheck"));
    InterpolCheck->setChecked(true);
    InterpolCheck->setVisible(false);

    addOkCancelRow(*this, layout, OKBtn, CancelBtn, {"OKBtn", "OK", "CancelBtn", "Abbrechen"});
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The angle is typed only for a free turn.
    connect(FreiGradCheck, &QRadioButton::toggled, GradEdit, &QWidget::setEnabled);
    connect(OKBtn, &QPushButton::clicked, this, &TRotateForm::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    (platform::Settings::readBool(Section, QStringLiteral("RotRightCheck"), false) ? RotRightCheck : RotLeftCheck)
        ->setChecked(true);
    // The angle is stored as the int of RotateAngle; any other stored number, like the default
    // Free, checks "Frei:".
    switch (platform::Settings::readInteger(Section, QStringLiteral("Winkel"), int(RotateAngle::Free))) {
    case int(RotateAngle::Grad90): Grad90Check->setChecked(true); break;
    case int(RotateAngle::Grad180): Grad180Check->setChecked(true); break;
    case int(RotateAngle::Grad270): Grad270Check->setChecked(true); break;
    default: FreiGradCheck->setChecked(true); break;
    }
    bool ok = false;
    // Stored as text with two decimals; text that does not parse (ok false) falls back to 45.
    const double kept =
        platform::Settings::readString(Section, QStringLiteral("GradEdit"), QString()).toDouble(&ok);
    GradEdit->setValue(ok ? kept : DefaultAngle); // an edited store's value is taken to the range
    // Needed because toggled only fires on a change: if a fixed angle was restored, "Frei:" never
    // toggled and GradEdit would stay enabled.
    GradEdit->setEnabled(FreiGradCheck->isChecked());
}

void TRotateForm::Prepare(int bitCount)
{
    // The box is enabled only for exactly 24 bits; 8, 16 or 32 bits leave it disabled.
    InterpolCheck->setEnabled(bitCount == 24);
}

RotateAngle TRotateForm::angle() const
{
    // The first checked fixed angle wins; with none checked the turn is Free.
    if (Grad90Check->isChecked())
        return RotateAngle::Grad90;
    if (Grad180Check->isChecked())
        return RotateAngle::Grad180;
    if (Grad270Check->isChecked())
        return RotateAngle::Grad270;
    return RotateAngle::Free;
}

RotateChoice TRotateForm::choice() const
{
    // The free angle is passed whatever the angle choice; RotateChoiceOf gets all three values.
    return RotateChoiceOf(RotRightCheck->isChecked(), angle(), GradEdit->value());
}

void TRotateForm::accept()
{
    platform::Settings::writeBool(Section, QStringLiteral("RotRightCheck"), RotRightCheck->isChecked());
    platform::Settings::writeInteger(Section, QStringLiteral("Winkel"), int(angle()));
    platform::Settings::writeString(Section, QStringLiteral("GradEdit"), QString::number(GradEdit->value(), 'f', 2));
    QDialog::accept();
}

bool TRotateForm::Ask(QWidget* parent, int bitCount, RotateChoice& choice)
{
    TRotateForm form(parent);
    form.Prepare(bitCount);
    // On Cancel, choice is left unchanged and false is returned.
    if (platform::ExecDialog(form) != QDialog::Accepted)
        return false;
    choice = form.choice();
    return true;
}

bool SaveTRotateFormShot(const QString& path)
{
    TRotateForm form;
    // 24 bits so the interpolation box is enabled as for a 24-bit picture.
    form.Prepare(24);
    // Shown off the screen, so every control shows its value as on screen.
    form.setAttribute(Qt::WA_DontShowOnScreen);
    form.show();
    // Sizes the form to its contents after it has been shown and before it is grabbed.
    form.adjustSize();
    return form.grab().save(path, "PNG");
}

} // namespace imageeditor
