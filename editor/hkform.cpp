/*
 * Builds the brightness and contrast dialog and hands both slider values to the preview that
 * Prepare sets. Each slider change updates the value labels and, unless Prepare is resetting the
 * sliders, previews at once. The preview button and OK preview too, and the reset button does so
 * through the slider changes it causes. Prepare, called before each run, sets the preview and puts
 * the sliders back.
 */
#include "editor/hkform.h"

#include "editor/banner.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <utility>

namespace editor {

namespace {
QSlider* slider(QWidget* parent, const char* name, int minimum, int maximum, int value)
{
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(QLatin1String(name));
    s->setRange(minimum, maximum);
    s->setValue(value);
    s->setMinimumWidth(260);
    return s;
}

QPushButton* button(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // Enter is taken only by OK, which is made the default below.
    b->setAutoDefault(false);
    return b;
}

QLabel* valueLabel(QWidget* parent, const char* name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Wide enough for the widest value, so the label keeps its width while a slider moves.
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(QStringLiteral("-127")) + 4);
    return label;
}
} // namespace

THKForm2::THKForm2(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("THKForm2"));
    setWindowTitle(QStringLiteral("Helligkeit und Kontrast"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    TrackBar1 = slider(this, "TrackBar1", -127, 127, 0);
    TrackBar2 = slider(this, "TrackBar2", 0, 200, 100);
    m_brightnessValue = valueLabel(this, "TrackBar1Value");
    m_contrastValue = valueLabel(this, "TrackBar2Value");
    grid->addWidget(new QLabel(QStringLiteral("Helligkeit:"), this), 0, 0);
    grid->addWidget(TrackBar1, 0, 1);
    grid->addWidget(m_brightnessValue, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Kontrast:"), this), 1, 0);
    grid->addWidget(TrackBar2, 1, 1);
    grid->addWidget(m_contrastValue, 1, 2);

    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    PreviewBitBtn2 = button(this, "PreviewBitBtn2", QStringLiteral("&Vorschau"));
    BacksetBitBtn3 = button(this, "BacksetBitBtn3", QStringLiteral("&Zur\u00fccksetzen"));
    OkBitBtn1 = button(this, "OkBitBtn1", QStringLiteral("OK"));
    OkBitBtn1->setDefault(true);
    CancelBitBtn4 = button(this, "CancelBitBtn4", QStringLiteral("A&bbrechen"));
    buttons->addWidget(PreviewBitBtn2);
    buttons->addWidget(BacksetBitBtn3);
    buttons->addStretch(1);
    buttons->addWidget(OkBitBtn1);
    buttons->addWidget(CancelBitBtn4);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // A slider moved is previewed at once, while it is dragged too.
    for (QSlider* s : {TrackBar1, TrackBar2}) {
        // Both sliders share one handler, which always previews with both values together.
        connect(s, &QSlider::valueChanged, this, [this] {
            showValues();
            if (!m_preparing)
                TrackBar1Change();
        });
    }
    connect(PreviewBitBtn2, &QPushButton::clicked, this, &THKForm2::TrackBar1Change);
    connect(BacksetBitBtn3, &QPushButton::clicked, this, &THKForm2::BacksetBitBtn3Click);
    connect(OkBitBtn1, &QPushButton::clicked, this, &THKForm2::OkBitBtn1Click);
    connect(CancelBitBtn4, &QPushButton::clicked, this, &QDialog::reject);
    // The sliders got their values before the handlers were connected, so the labels are first
    // filled here.
    showValues();
}

void THKForm2::Prepare(Preview preview)
{
    m_preview = std::move(preview);
    // Without the flag each reset would call the new preview for a change the user never made.
    m_preparing = true;
    TrackBar1->setValue(0);
    TrackBar2->setValue(100);
    m_preparing = false;
    showValues();
}

int THKForm2::Brightness() const
{
    return TrackBar1->value();
}

int THKForm2::Contrast() const
{
    return TrackBar2->value();
}

void THKForm2::TrackBar1Change()
{
    // Before Prepare has set a preview, nothing happens here.
    if (m_preview)
        m_preview(Brightness(), Contrast());
}

void THKForm2::BacksetBitBtn3Click()
{
    // Moving the sliders back previews the picture as it was.
    TrackBar1->setValue(0);
    TrackBar2->setValue(100);
}

void THKForm2::OkBitBtn1Click()
{
    // The last preview makes the picture match the accepted values before the dialog closes.
    TrackBar1Change();
    accept();
}

void THKForm2::showValues()
{
    m_brightnessValue->setText(QString::number(TrackBar1->value()));
    m_contrastValue->setText(QString::number(TrackBar2->value()));
}

void THKForm2::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    CentreOnScreen(*this);
}

} // namespace editor
