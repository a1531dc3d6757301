/*
 * Builds the shared frame of the colour preview dialogs: a subclass constructor adds slider rows
 * with addSlider and then calls finish, which adds the button row and loads the remembered values.
 * Each slider change updates the value label beside it and, unless it happens inside quietly, asks
 * the session for a live preview of operation(). The m_quiet flag is the state shared by the
 * handlers, setDefaults, loadValues and the reset button.
 */
#include "imageeditor/dialogs/colourpreviewform.h"

#include "platform/settings.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

namespace imageeditor {

namespace {
// Auto-default is off so that Enter keeps pressing OK, the only default button, even while another
// button has focus.
QPushButton* button(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}
} // namespace

ColourPreviewForm::ColourPreviewForm(QWidget* parent, const char* name, const QString& caption) : QDialog(parent)
{
    setObjectName(QLatin1String(name));
    setWindowTitle(caption);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    m_grid = new QGridLayout;
    m_grid->setColumnStretch(1, 1);
    layout->addLayout(m_grid);
}

QSlider* ColourPreviewForm::addSlider(const char* name, const QString& label, int minimum, int maximum,
                                      int defaultValue)
{
    const int row = m_grid->rowCount();
    auto* slider = new QSlider(Qt::Horizontal, this);
    slider->setObjectName(QLatin1String(name));
    slider->setRange(minimum, maximum);
    // The page step is a tenth of the range, but at least 1: 0..255 gives 25, and 0..5 gives 5 /
    // 10 = 0, so it becomes 1.
    slider->setPageStep(std::max(1, (maximum - minimum) / 10));
    slider->setMinimumWidth(280);
    auto* value = new QLabel(this);
    value->setObjectName(QLatin1String(name) + QStringLiteral("Value"));
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("-127")) + 6);
    auto* caption = new QLabel(label, this);
    caption->setBuddy(slider);
    m_grid->addWidget(caption, row, 0);
    m_grid->addWidget(slider, row, 1);
    m_grid->addWidget(value, row, 2);
    // The slider previews while it is dragged too.
    connect(slider, &QSlider::valueChanged, this, [this, value](int v) {
        value->setText(QString::number(v));
        ControlChange();
    });
    quietly([&] { slider->setValue(defaultValue); });
    // When the default equals the value the slider already has (range 1..255 with default 1, where
    // setRange has already clamped 0 to 1), valueChanged does not fire, so the label is filled
    // here.
    value->setText(QString::number(slider->value()));
    m_sliders.push_back({slider, value, defaultValue});
    return slider;
}

void ColourPreviewForm::finish()
{
    auto* buttons = new QHBoxLayout;
    static_cast<QVBoxLayout*>(layout())->addLayout(buttons);
    PreviewBitBtn2 = button(this, "PreviewBitBtn2", QStringLiteral("&Vorschau"));
    BacksetBitBtn3 = button(this, "BacksetBitBtn3", QStringLiteral("&Zur\u00fccksetzen"));
    OkBitBtn1 = button(this, "OkBitBtn1", QStringLiteral("&OK"));
    OkBitBtn1->setDefault(true);
    CancelBitBtn4 = button(this, "CancelBitBtn4", QStringLiteral("A&bbrechen"));
    buttons->addWidget(PreviewBitBtn2);
    buttons->addWidget(BacksetBitBtn3);
    buttons->addStretch(1);
    buttons->addWidget(OkBitBtn1);
    buttons->addWidget(CancelBitBtn4);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    connect(PreviewBitBtn2, &QPushButton::clicked, this, &ColourPreviewForm::PreviewBitBtn2Click);
    connect(BacksetBitBtn3, &QPushButton::clicked, this, &ColourPreviewForm::BacksetBitBtn3Click);
    connect(OkBitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBitBtn4, &QPushButton::clicked, this, &QDialog::reject);
    // Must come after the last addSlider, because loadValues walks only the sliders listed at that
    // point.
    quietly([this] { loadValues(); });
}

void ColourPreviewForm::setDefaults()
{
    quietly([this] {
        for (const SliderEntry& s : m_sliders)
            s.slider->setValue(s.defaultValue);
    });
}

void ColourPreviewForm::loadValues()
{
    // A value outside the slider's range (an edited store) is taken as the
    // nearest end.
    for (const SliderEntry& s : m_sliders)
        s.slider->setValue(platform::Settings::readInteger(section(), s.slider->objectName(), s.defaultValue));
}

void ColourPreviewForm::rememberValues() const
{
    // The key is the slider's objectName, the same key loadValues reads, so a name passed to
    // addSlider must stay the same for its stored value to be found.
    for (const SliderEntry& s : m_sliders)
        platform::Settings::writeInteger(section(), s.slider->objectName(), s.slider->value());
}

void ColourPreviewForm::ControlChange()
{
    if (!m_quiet && m_session)
        m_session->PreviewLive(operation());
}

void ColourPreviewForm::PreviewBitBtn2Click()
{
    if (m_session)
        m_session->Preview(operation());
}

void ColourPreviewForm::BacksetBitBtn3Click()
{
    // quietly saves and restores the previous flag, so the nested quietly inside setDefaults
    // leaves m_quiet set until this one ends; one ControlChange then previews the final state
    // instead of one preview per slider.
    quietly([this] { setDefaults(); });
    // The view shows what the controls now say; the picture is untouched.
    ControlChange();
}

} // namespace imageeditor
