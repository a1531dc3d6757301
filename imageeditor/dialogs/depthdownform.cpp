/*
 * Builds "Farbtiefe verkleinern..." around a TDepthChangeForm that holds the real state. The
 * constructor seeds it from the settings and applies the target, and showRules copies its choices
 * and enabled flags into the controls. Every user toggle goes to the rules and then to showRules
 * again, while m_showing stops the toggles that showRules itself causes from going back to the
 * rules. accept stores the choices before closing, and Ask wraps construction, execution and
 * reading options().
 */
#include "imageeditor/dialogs/depthdownform.h"

#include "platform/dialogscript.h"
#include "platform/settings.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace imageeditor {

namespace {

// Shared by the constructor's reads and accept's writes; renaming one of them loses the stored
// choices.
const QString Section = QStringLiteral("DepthDownForm");
const QString StandardKey = QStringLiteral("StandardPalette");
const QString MethodKey = QStringLiteral("Method");
const QString WinColKey = QStringLiteral("WindowsColours");

template <typename T>
T* control(QWidget* parent, const char* name, const QString& text)
{
    auto* c = new T(text, parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

QGroupBox* group(QWidget* parent, const char* name, const QString& title)
{
    auto* g = new QGroupBox(title, parent);
    g->setObjectName(QString::fromLatin1(name));
    new QVBoxLayout(g);
    return g;
}

} // namespace

// Without stored settings the choices match the default TDepthChangeForm; a stored method other
// than nearest colour or dither falls back to error diffusion.
TDepthDownForm::TDepthDownForm(int32_t target, QWidget* parent)
    : QDialog(parent),
      m_rules(platform::Settings::readBool(Section, StandardKey, false),
              platform::Settings::readInteger(Section, MethodKey, filters::ErrorDiffusion),
              platform::Settings::readBool(Section, WinColKey, true))
{
    setObjectName(QStringLiteral("TDepthDownForm"));
    setWindowTitle(QStringLiteral("Farbtiefe verkleinern..."));
    // Must precede showRules, since it applies the rule for the target (anything other than 1 or 4
    // counts as 8).
    m_rules.Prepare(target);

    PaletteGroup = group(this, "PaletteGroup", QStringLiteral("Palette"));
    OptPalCheck = control<QRadioButton>(PaletteGroup, "OptPalCheck", QStringLiteral("&Optimierte Palette"));
    StdPalCheck = control<QRadioButton>(PaletteGroup, "StdPalCheck", QStringLiteral("&Standart-Palette"));
    PaletteGroup->layout()->addWidget(OptPalCheck);
    PaletteGroup->layout()->addWidget(StdPalCheck);

    MethodGroup = group(this, "MethodGroup", QStringLiteral("Methode"));
    NearCheck = control<QRadioButton>(MethodGroup, "NearCheck", QStringLiteral("Am besten &passenste Farbe"));
    DitherCheck =
        control<QRadioButton>(MethodGroup, "DitherCheck", QStringLiteral("&Dithering f\u00fcr Standart-Palette"));
    FSErrCheck = control<QRadioButton>(MethodGroup, "FSErrCheck", QStringLiteral("&Floyd-Steinberg Fehlerverteilung"));
    MethodGroup->layout()->addWidget(NearCheck);
    MethodGroup->layout()->addWidget(DitherCheck);
    MethodGroup->layout()->addWidget(FSErrCheck);

    OptionsGroup = group(this, "OptionsGroup", QStringLiteral("Optionen"));
    WinColCheck = control<QCheckBox>(OptionsGroup, "WinColCheck", QStringLiteral("&Windows Farben einbinden"));
    OptionsGroup->layout()->addWidget(WinColCheck);

    OKBtn = control<QPushButton>(this, "OKBtn", QStringLiteral("OK"));
    OKBtn->setDefault(true);
    CancelBtn = control<QPushButton>(this, "CancelBtn", QStringLiteral("A&bbrechen"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PaletteGroup);
    layout->addWidget(MethodGroup);
    layout->addWidget(OptionsGroup);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    showRules();

    // Every change of a control goes through the rules, and the controls
    // then show what the rules made of it.
    const auto onChoice = [this](QRadioButton* button, auto change) {
        // Only the button that turns on is handled; the one turning off in the same group emits
        // toggled(false) too, and handling both would apply a choice twice.
        connect(button, &QRadioButton::toggled, this, [this, change](bool on) {
            // setChecked inside showRules emits toggled, and without this guard a button checked
            // there would feed back into the rules.
            if (!on || m_showing)
                return;
            change();
            // Needed after every change because the rules may alter more than was clicked:
            // choosing the optimised palette at 8 bits with dither selected leaves FSErrCheck
            // checked.
            showRules();
        });
    };
    onChoice(OptPalCheck, [this] { m_rules.PaletteClick(false); });
    onChoice(StdPalCheck, [this] { m_rules.PaletteClick(true); });
    onChoice(NearCheck, [this] { m_rules.MethodClick(filters::NearestColour); });
    onChoice(DitherCheck, [this] { m_rules.MethodClick(filters::OrderedDither); });
    onChoice(FSErrCheck, [this] { m_rules.MethodClick(filters::ErrorDiffusion); });
    connect(WinColCheck, &QCheckBox::toggled, this, [this](bool on) {
        if (m_showing)
            return;
        m_rules.WinColClick(on);
        showRules();
    });
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    setModal(true);
}

void TDepthDownForm::showRules()
{
    const TDepthChangeForm::Enabled& on = m_rules.enabled();
    m_showing = true;
    OptPalCheck->setEnabled(on.OptPalCheck);
    StdPalCheck->setEnabled(on.StdPalCheck);
    NearCheck->setEnabled(on.NearCheck);
    DitherCheck->setEnabled(on.DitherCheck);
    FSErrCheck->setEnabled(on.FSErrCheck);
    WinColCheck->setEnabled(on.WinColCheck);
    (m_rules.standard() ? StdPalCheck : OptPalCheck)->setChecked(true);
    (m_rules.method() == filters::NearestColour   ? NearCheck
     : m_rules.method() == filters::OrderedDither ? DitherCheck
                                                  : FSErrCheck)
        ->setChecked(true);
    // Shows the kept state even while disabled: the box can be ticked at 4 bits, yet options()
    // leaves the system colours out.
    WinColCheck->setChecked(m_rules.windowsColours());
    m_showing = false;
}

void TDepthDownForm::accept()
{
    // Written only on OK; Cancel keeps whatever was stored before.
    platform::Settings::writeBool(Section, StandardKey, m_rules.standard());
    platform::Settings::writeInteger(Section, MethodKey, m_rules.method());
    platform::Settings::writeBool(Section, WinColKey, m_rules.windowsColours());
    QDialog::accept();
}

bool TDepthDownForm::Ask(QWidget* parent, int32_t target, filters::DepthDownOptions& options)
{
    TDepthDownForm form(target, parent);
    if (platform::ExecDialog(form) != QDialog::Accepted)
        return false;
    options = form.options();
    return true;
}

bool SaveDepthDownFormShot(const QString& path)
{
    // Parentless, for 8 bits, with the stored choices; adjustSize lays out the dialog that is
    // never shown, before grab renders it.
    TDepthDownForm form(8);
    form.adjustSize();
    return form.grab().save(path, "PNG");
}

} // namespace imageeditor
