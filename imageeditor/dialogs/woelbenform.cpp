/*
 * Provides the "Wölben" dialog, which lets the user choose a bulge mode and a strength, previews
 * each change through a GeometryPreview and stores both settings under one settings section. The
 * constructor builds the widgets, restores the stored values and only then connects the signals.
 * Each signal runs changed(), which hands operation() to the preview. operation() reads
 * horizontal(), vertical() and exponent() into a lambda that calls filters::Woelben. accept()
 * finishes the preview before it saves the settings, and reject() cancels the preview.
 */
#include "imageeditor/dialogs/woelbenform.h"

#include "filters/geometry.h"
#include "imageeditor/dialogs/geometryrules.h"
#include "platform/settings.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace imageeditor {

namespace {
// Section name under which the mode and the strength are read in the constructor and written in
// accept().
const QString Section = QStringLiteral("TWoelbenForm");

// Makes a radio button with an object name, so each control can be found by its name.
QRadioButton* radio(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QRadioButton(text, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

// Turning auto-default off leaves OK, marked default below, as the only button that reacts to
// Enter; otherwise a focused button could take Enter instead.
QPushButton* button(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}
} // namespace

TWoelbenForm::TWoelbenForm(PreviewSession* session, const filters::FilterContext& context, QWidget* parent)
    : QDialog(parent), m_preview(session, context)
{
    setObjectName(QStringLiteral("TWoelbenForm"));
    setWindowTitle(QStringLiteral("W\u00f6lben"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);

    auto* mode = new QGroupBox(QStringLiteral("Arbeitsmodus"), this);
    mode->setObjectName(QStringLiteral("ArbeitsmodusBox"));
    auto* modeLayout = new QHBoxLayout(mode);
    BothCheck = radio(mode, "BothCheck", QStringLiteral("Normal"));
    HorzCheck = radio(mode, "HorzCheck", QStringLiteral("Horizontal"));
    VertCheck = radio(mode, "VertCheck", QStringLiteral("Vertikal"));
    modeLayout->addWidget(BothCheck);
    modeLayout->addWidget(HorzCheck);
    modeLayout->addWidget(VertCheck);
    modeLayout->addStretch(1);
    layout->addWidget(mode);

    auto* settings = new QGroupBox(QStringLiteral("Einstellungen"), this);
    settings->setObjectName(QStringLiteral("EinstellungenBox"));
    auto* grid = new QGridLayout(settings);
    StarkED2 = new QDoubleSpinBox(settings);
    StarkED2->setObjectName(QStringLiteral("StarkED2"));
    StarkED2->setRange(0.01, 10);
    StarkED2->setDecimals(2);
    StarkED2->setSingleStep(0.1);
    auto* note = new QLabel(QStringLiteral("Hinweis: Werte gr\u00f6\u00dfer 1 w\u00f6lben das Bild nach au\u00dfen. "
                                           "Werte kleiner 1 w\u00f6lben das Bild nach innen."),
                            settings);
    note->setObjectName(QStringLiteral("HinweisLabel"));
    note->setWordWrap(true);
    note->setMinimumWidth(note->fontMetrics().horizontalAdvance(QStringLiteral("Hinweis: Werte gr\u00f6\u00dfer 1 "
                                                                               "w\u00f6lben das Bild")));
    grid->addWidget(new QLabel(QStringLiteral("St\u00e4rke:"), settings), 0, 0);
    grid->addWidget(StarkED2, 0, 1);
    grid->setColumnStretch(2, 1);
    grid->addWidget(note, 1, 0, 1, 3);
    layout->addWidget(settings);

    auto* buttons = new QHBoxLayout;
    PreviewBtn = button(this, "PreviewBtn", QStringLiteral("&Vorschau"));
    ResetBtn = button(this, "ResetBtn", QStringLiteral("&Zur\u00fccksetzen"));
    OKBtn = button(this, "OKBtn", QStringLiteral("&OK"));
    OKBtn->setDefault(true);
    CancelBtn = button(this, "CancelBtn", QStringLiteral("A&bbrechen"));
    buttons->addWidget(PreviewBtn);
    buttons->addWidget(ResetBtn);
    buttons->addStretch(1);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Stored values are 1 for Horizontal and 2 for Vertikal; 0, a missing key or any other number
    // selects Normal.
    switch (platform::Settings::readInteger(Section, QStringLiteral("Arbeitsmodus"), 0)) {
    case 1: HorzCheck->setChecked(true); break;
    case 2: VertCheck->setChecked(true); break;
    default: BothCheck->setChecked(true); break;
    }
    bool ok = false;
    // The strength is stored as text; if it is missing or unparsable, ok stays false and the
    // default of 1.4 is used. The spin box clamps a parsed value into 0.01..10, so a stored 25
    // shows as 10.
    const double kept = platform::Settings::readString(Section, QStringLiteral("StarkED2"), QString()).toDouble(&ok);
    StarkED2->setValue(ok ? kept : DefaultStrength);

    // The connections are made after the values are restored, so restoring them starts no live
    // preview.
    connect(StarkED2, &QDoubleSpinBox::valueChanged, this, &TWoelbenForm::changed);
    for (QRadioButton* r : {BothCheck, HorzCheck, VertCheck})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                changed();
        });
    // Previews on the whole picture, whereas changed() previews live on what the view shows.
    connect(PreviewBtn, &QPushButton::clicked, this, [this] { m_preview.Preview(operation()); });
    // Resetting goes through setValue, so valueChanged triggers a live preview of the default
    // strength.
    connect(ResetBtn, &QPushButton::clicked, this, [this] { StarkED2->setValue(DefaultStrength); });
    connect(OKBtn, &QPushButton::clicked, this, &TWoelbenForm::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &TWoelbenForm::reject);
}

// Both horizontal() and vertical() are true for Normal; Horizontal gives true and false, Vertikal
// gives false and true.
bool TWoelbenForm::horizontal() const
{
    return !VertCheck->isChecked();
}

bool TWoelbenForm::vertical() const
{
    return !HorzCheck->isChecked();
}

double TWoelbenForm::exponent() const
{
    return BulgeExponent(StarkED2->value());
}

PreviewSession::Operation TWoelbenForm::operation() const
{
    // The mode and the exponent are captured when operation() is called, so the lambda never reads
    // the widgets later, even if the preview runs it after they change.
    return [horizontal = horizontal(), vertical = vertical(), e = exponent()](
               raster::TDibRecord& picture, const raster::TDibRecord& original,
               const filters::FilterContext& context) {
        filters::Woelben(picture, original, horizontal, e, vertical, context);
    };
}

void TWoelbenForm::changed()
{
    m_preview.Live(operation());
}

void TWoelbenForm::accept()
{
    // If a preview is running and Ok() fails, the dialog closes as rejected without saving the
    // settings. It calls the base reject() so that Cancel() is not run on the session as well.
    if (m_preview.active() && !m_preview.Ok(operation())) {
        QDialog::reject();
        return;
    }
    // Stores the same 0/1/2 code that the constructor reads back.
    platform::Settings::writeInteger(Section, QStringLiteral("Arbeitsmodus"),
                                     HorzCheck->isChecked() ? 1 : VertCheck->isChecked() ? 2 : 0);
    // Two decimals match the spin box's precision, so the stored text reads back to the shown
    // value.
    platform::Settings::writeString(Section, QStringLiteral("StarkED2"), QString::number(StarkED2->value(), 'f', 2));
    QDialog::accept();
}

void TWoelbenForm::reject()
{
    // Cancel comes before closing, so the session can restore the picture while the dialog still
    // exists.
    m_preview.Cancel();
    QDialog::reject();
}

bool SaveTWoelbenFormShot(const QString& path)
{
    // Built with no session and an empty context, so the dialog previews nothing while it is
    // captured.
    TWoelbenForm form(nullptr, {});
    // Shown off the screen, so every control shows its value as on screen.
    form.setAttribute(Qt::WA_DontShowOnScreen);
    form.show();
    // Sizes the form before grab(); the layout's fixed size constraint decides the size. The
    // result is whether the PNG could be written.
    form.adjustSize();
    return form.grab().save(path, "PNG");
}

} // namespace imageeditor
