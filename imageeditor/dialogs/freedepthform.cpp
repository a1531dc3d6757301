/*
 * Builds the free colour-count dialog and keeps the count's range in step with the system colours
 * box. freeDepthRange derives the range from the picture's bit count and the box. The constructor
 * restores the method and the box from the settings, sets the range and clamps the starting count
 * into it, and only then connects the box's toggle to WinColCheckClick. accept stores the choices
 * before closing, options turns the fields into depth-reduction options, and Ask runs the dialog
 * and fills the options only on OK.
 */
#include "imageeditor/dialogs/freedepthform.h"

#include "platform/dialogscript.h"
#include "platform/settings.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace imageeditor {

namespace {

// Section and keys under which the method and the system colours box are stored.
const QString Section = QStringLiteral("FreeDepthForm");
const QString MethodKey = QStringLiteral("Method");
const QString WinColKey = QStringLiteral("WindowsColours");
// Starting count, clamped into the range each time the dialog opens.
constexpr int32_t PresetCount = 64;
// The lowest count allowed while the system colours are kept.
constexpr int32_t WindowsColoursMinimum = 22;

// Creates a text control parented to parent and sets its objectName to name.
template <typename T>
T* control(QWidget* parent, const char* name, const QString& text)
{
    auto* c = new T(text, parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

// Only a bit count of exactly 8 withholds the system colours. Any other value, 24 as well as 1 or
// 4, offers them.
bool systemColoursOffered(int32_t bitCount)
{
    return bitCount != 8;
}

} // namespace

// With bitCount 8 the range is 2..16, whatever windowsColours says. Otherwise a ticked box gives
// 22..256 and a cleared box 2..256.
FreeDepthRange freeDepthRange(int32_t bitCount, bool windowsColours)
{
    FreeDepthRange range;
    if (!systemColoursOffered(bitCount))
        range.maximum = 16;
    else if (windowsColours)
        range.minimum = WindowsColoursMinimum;
    return range;
}

TFreeDepthForm::TFreeDepthForm(int32_t bitCount, QWidget* parent) : QDialog(parent), m_bitCount(bitCount)
{
    setObjectName(QStringLiteral("TFreeDepthForm"));
    setWindowTitle(QStringLiteral("Farbtiefe verkleinern..."));

    MethodGroup = new QGroupBox(QStringLiteral("Methode"), this);
    MethodGroup->setObjectName(QStringLiteral("MethodGroup"));
    NearCheck = control<QRadioButton>(MethodGroup, "NearCheck", QStringLiteral("Am besten &passenste Farbe"));
    FSErrCheck = control<QRadioButton>(MethodGroup, "FSErrCheck", QStringLiteral("&Floyd-Steinberg Fehlerverteilung"));
    auto* methods = new QVBoxLayout(MethodGroup);
    methods->addWidget(NearCheck);
    methods->addWidget(FSErrCheck);

    OptionsGroup = new QGroupBox(QStringLiteral("Optionen"), this);
    OptionsGroup->setObjectName(QStringLiteral("OptionsGroup"));
    WinColCheck = control<QCheckBox>(OptionsGroup, "WinColCheck", QStringLiteral("&Windows Farben einbinden"));
    auto* options = new QVBoxLayout(OptionsGroup);
    options->addWidget(WinColCheck);

    PaletteGroup = new QGroupBox(QStringLiteral("Palette"), this);
    PaletteGroup->setObjectName(QStringLiteral("PaletteGroup"));
    NumColLabel = control<QLabel>(PaletteGroup, "NumColLabel", QStringLiteral("Anzahl der Farben:"));
    NumColEd = new QSpinBox(PaletteGroup);
    NumColEd->setObjectName(QStringLiteral("NumColEd"));
    NumColLabel->setBuddy(NumColEd);
    auto* count = new QHBoxLayout(PaletteGroup);
    count->addWidget(NumColLabel);
    count->addWidget(NumColEd);
    count->addStretch();

    OKBtn = control<QPushButton>(this, "OKBtn", QStringLiteral("OK"));
    OKBtn->setDefault(true);
    CancelBtn = control<QPushButton>(this, "CancelBtn", QStringLiteral("A&bbrechen"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MethodGroup);
    layout->addWidget(OptionsGroup);
    layout->addWidget(PaletteGroup);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // ErrorDiffusion is the default. Any stored value other than NearestColour selects
    // Floyd-Steinberg.
    const bool nearest =
        platform::Settings::readInteger(Section, MethodKey, filters::ErrorDiffusion) == filters::NearestColour;
    (nearest ? NearCheck : FSErrCheck)->setChecked(true);
    // An 8-bit picture is offered no system colours: the box is cleared
    // and disabled (the remembered choice stays for other pictures).
    const bool offered = systemColoursOffered(bitCount);
    WinColCheck->setEnabled(offered);
    // When nothing is stored yet, the box starts ticked.
    WinColCheck->setChecked(offered && platform::Settings::readBool(Section, WinColKey, true));
    const FreeDepthRange range = freeDepthRange(bitCount, WinColCheck->isChecked());
    NumColEd->setRange(range.minimum, range.maximum);
    // For a 24-bit picture with the box ticked, the range is 22..256 and the count starts at 64.
    // For an 8-bit picture the range is 2..16 and the clamp starts the count at 16.
    NumColEd->setValue(std::clamp(PresetCount, range.minimum, range.maximum));

    // Connecting after the initial setChecked keeps the slot from running during construction,
    // where the range is already set.
    connect(WinColCheck, &QCheckBox::toggled, this, &TFreeDepthForm::WinColCheckClick);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    setModal(true);
}

void TFreeDepthForm::WinColCheckClick()
{
    // Ticking raises the minimum and with it a smaller count; clearing
    // lowers the minimum and leaves the count.
    const FreeDepthRange range = freeDepthRange(m_bitCount, WinColCheck->isChecked());
    // setRange clamps the current value. A count of 10 becomes 22 when the box is ticked and stays
    // 22 when it is cleared again.
    NumColEd->setRange(range.minimum, range.maximum);
}

filters::DepthDownOptions TFreeDepthForm::options() const
{
    // The box counts only while it is enabled, so for an 8-bit picture the system colours are
    // never requested.
    return filters::freeDepthOptions(NumColEd->value(), WinColCheck->isEnabled() && WinColCheck->isChecked(),
                                     NearCheck->isChecked() ? filters::NearestColour : filters::ErrorDiffusion);
}

void TFreeDepthForm::accept()
{
    // The method is written on every OK.
    platform::Settings::writeInteger(Section, MethodKey,
                                     NearCheck->isChecked() ? filters::NearestColour : filters::ErrorDiffusion);
    // A disabled box is not stored, so clearing it for an 8-bit picture leaves the remembered
    // choice for other pictures.
    if (WinColCheck->isEnabled())
        platform::Settings::writeBool(Section, WinColKey, WinColCheck->isChecked());
    QDialog::accept();
}

bool TFreeDepthForm::Ask(QWidget* parent, int32_t bitCount, filters::DepthDownOptions& options)
{
    TFreeDepthForm form(bitCount, parent);
    // On anything but OK, options is left untouched and false is returned.
    if (platform::ExecDialog(form) != QDialog::Accepted)
        return false;
    options = form.options();
    return true;
}

bool SaveFreeDepthFormShot(const QString& path)
{
    // At 24 bits the box is enabled and shows the stored choice, so the shot depends on the
    // current settings.
    TFreeDepthForm form(24);
    form.adjustSize();
    return form.grab().save(path, "PNG");
}

} // namespace imageeditor
