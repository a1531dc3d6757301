/*
 * Builds the perspective/skew dialog, restores the remembered mode, direction and strength, and
 * wires every control so that a change repaints the outline box and hands the current transform to
 * the GeometryPreview member. operation() freezes the three values read by strength(),
 * horizontal() and perspective() into a filter call. changed() passes it to the live preview, the
 * Vorschau button to Preview, and accept() to Ok. OutlineBox keeps a reference to the form and
 * reads the same getters on every paint, so it must not outlive the dialog.
 */
#include "imageeditor/dialogs/perspform.h"

#include "filters/geometry.h"
#include "imageeditor/dialogs/geometryrules.h"
#include "platform/settings.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace imageeditor {

namespace {
const QString Section = QStringLiteral("TPerspForm");
constexpr int DefaultStrength = 50;

QRadioButton* radio(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QRadioButton(text, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

// autoDefault is turned off on every button, so only OKBtn, marked default below, answers Enter;
// in a dialog a focused auto-default push button would otherwise take it.
QPushButton* button(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

// Draws the outline the picture will take, in the box's own size.
class OutlineBox : public QWidget {
public:
    OutlineBox(QWidget* parent, const TPerspForm& form) : QWidget(parent), m_form(form)
    {
        setFixedSize(120, 90);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Base));
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        // The outline is computed one pixel smaller in each direction, 119 x 89 for the 120 x 90
        // box, so its corners fall on the last column and row rather than beyond them.
        const auto corners = PerspectiveOutline(QSizeF(width() - 1, height() - 1), m_form.strength(),
                                                m_form.horizontal(), m_form.perspective());
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(palette().color(QPalette::Text), 1.5));
        painter.drawPolygon(corners.data(), int(corners.size()));
    }

private:
    // A reference, not a copy: every repaint reads the form's current slider and radio states.
    const TPerspForm& m_form;
};
} // namespace

TPerspForm::TPerspForm(PreviewSession* session, const filters::FilterContext& context, QWidget* parent)
    : QDialog(parent), m_preview(session, context)
{
    setObjectName(QStringLiteral("TPerspForm"));
    setWindowTitle(QStringLiteral("Perspektive/Schr\u00e4gstellen"));
    setModal(true);
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    layout->addLayout(left, 1);

    auto* mode = new QGroupBox(QStringLiteral("Arbeitsmodus"), this);
    mode->setObjectName(QStringLiteral("ArbeitsmodusBox"));
    auto* modeLayout = new QHBoxLayout(mode);
    PerspCheck = radio(mode, "PerspCheck", QStringLiteral("Perspektive"));
    SkewCheck = radio(mode, "SkewCheck", QStringLiteral("Schr\u00e4gstellen"));
    modeLayout->addWidget(PerspCheck);
    modeLayout->addWidget(SkewCheck);
    modeLayout->addStretch(1);
    left->addWidget(mode);

    auto* settings = new QGroupBox(QStringLiteral("Einstellungen"), this);
    settings->setObjectName(QStringLiteral("EinstellungenBox"));
    auto* grid = new QGridLayout(settings);
    StarkED1 = new QSlider(Qt::Horizontal, settings);
    StarkED1->setObjectName(QStringLiteral("StarkED1"));
    StarkED1->setRange(-100, 100);
    StarkED1->setPageStep(10);
    StarkED1->setMinimumWidth(200);
    StarkEd2 = new QSpinBox(settings);
    StarkEd2->setObjectName(QStringLiteral("StarkEd2"));
    StarkEd2->setRange(-100, 100);
    HorzCheck = radio(settings, "HorzCheck", QStringLiteral("Horizontal"));
    VertCheck = radio(settings, "VertCheck", QStringLiteral("Vertikal"));
    grid->addWidget(new QLabel(QStringLiteral("St\u00e4rke:"), settings), 0, 0);
    grid->addWidget(StarkED1, 0, 1);
    grid->addWidget(StarkEd2, 0, 2);
    auto* direction = new QHBoxLayout;
    direction->addWidget(HorzCheck);
    direction->addWidget(VertCheck);
    direction->addStretch(1);
    grid->addLayout(direction, 1, 1, 1, 2);
    left->addWidget(settings);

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
    left->addLayout(buttons);

    auto* outline = new QVBoxLayout;
    outline->addWidget(new QLabel(QStringLiteral("Neuer Umriss:"), this));
    PaintBox1 = new OutlineBox(this, *this);
    PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
    outline->addWidget(PaintBox1);
    outline->addStretch(1);
    layout->addLayout(outline);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Two groups of radio buttons in one dialog.
    auto* modes = new QButtonGroup(this);
    modes->addButton(PerspCheck);
    modes->addButton(SkewCheck);
    auto* directions = new QButtonGroup(this);
    directions->addButton(HorzCheck);
    directions->addButton(VertCheck);

    (platform::Settings::readBool(Section, QStringLiteral("SkewCheck"), false) ? SkewCheck : PerspCheck)
        ->setChecked(true);
    (platform::Settings::readBool(Section, QStringLiteral("VertCheck"), false) ? VertCheck : HorzCheck)
        ->setChecked(true);
    // A stored strength is clamped into the slider's range, so a stored 250 becomes 100 and -300
    // becomes -100; the spin box then copies the slider. All these initial values are set before
    // any signal is connected, so restoring them triggers no preview.
    const int kept = platform::Settings::readInteger(Section, QStringLiteral("StarkED1"), DefaultStrength);
    StarkED1->setValue(std::clamp(kept, -100, 100));
    StarkEd2->setValue(StarkED1->value());

    // The edit and the slider follow each other; the slider's change
    // previews.
    connect(StarkED1, &QSlider::valueChanged, StarkEd2, &QSpinBox::setValue);
    // The two-way link cannot loop, because setValue with the value already held emits no
    // valueChanged; the echo from the other control stops after one round.
    connect(StarkEd2, &QSpinBox::valueChanged, StarkED1, &QSlider::setValue);
    // Only the slider is connected to changed, so a value typed into the spin box previews once,
    // through the slider it sets.
    connect(StarkED1, &QSlider::valueChanged, this, &TPerspForm::changed);
    for (QRadioButton* r : {PerspCheck, SkewCheck, HorzCheck, VertCheck})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            // toggled fires for the button switched off as well as for the one switched on;
            // filtering on 'on' runs changed once per switch.
            if (on)
                changed();
        });
    connect(PreviewBtn, &QPushButton::clicked, this, [this] { m_preview.Preview(operation()); });
    // Setting 0 goes through the slider's valueChanged, so the spin box, the outline and the
    // preview follow; when the slider is already at 0 nothing is emitted.
    connect(ResetBtn, &QPushButton::clicked, this, [this] { StarkED1->setValue(0); });
    connect(OKBtn, &QPushButton::clicked, this, &TPerspForm::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &TPerspForm::reject);
}

int TPerspForm::strength() const
{
    return StarkED1->value();
}

bool TPerspForm::horizontal() const
{
    return HorzCheck->isChecked();
}

bool TPerspForm::perspective() const
{
    return PerspCheck->isChecked();
}

PreviewSession::Operation TPerspForm::operation() const
{
    // The values are captured by value when operation() is called, so a transform already handed
    // to the preview keeps them even if the controls change afterwards.
    return [strength = strength(), horizontal = horizontal(), perspective = perspective()](
               raster::TDibRecord& picture, const raster::TDibRecord& original,
               const filters::FilterContext& context) {
        filters::Perspektive(picture, original, strength, horizontal, perspective, context);
    };
}

void TPerspForm::changed()
{
    PaintBox1->update();
    m_preview.Live(operation());
}

void TPerspForm::accept()
{
    // When the preview is active but Ok returns false, the dialog closes as rejected through
    // QDialog::reject directly; the values are not remembered and this class's reject, with its
    // Cancel, does not run.
    if (m_preview.active() && !m_preview.Ok(operation())) {
        QDialog::reject();
        return;
    }
    // Only an accepted dialog stores the mode, direction and strength for the next opening.
    platform::Settings::writeBool(Section, QStringLiteral("SkewCheck"), SkewCheck->isChecked());
    platform::Settings::writeBool(Section, QStringLiteral("VertCheck"), VertCheck->isChecked());
    platform::Settings::writeInteger(Section, QStringLiteral("StarkED1"), StarkED1->value());
    QDialog::accept();
}

void TPerspForm::reject()
{
    m_preview.Cancel();
    QDialog::reject();
}

bool SaveTPerspFormShot(const QString& path)
{
    // The form is built without a session and with an empty context; the constructor still reads
    // the stored settings, so the shot shows the remembered values.
    TPerspForm form(nullptr, {});
    // Shown off the screen, so every control shows its value as on screen.
    form.setAttribute(Qt::WA_DontShowOnScreen);
    form.show();
    form.adjustSize();
    return form.grab().save(path, "PNG");
}

} // namespace imageeditor
