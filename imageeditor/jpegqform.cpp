/*
 * Builds a modal dialog for choosing a JPEG quality from 1 to 99. It has a slider, a label that
 * echoes the slider's value, and OK and Cancel buttons. The constructor fills the slider from the
 * remembered setting, and accept writes the slider's value back before closing. Ask runs the
 * dialog through platform::ExecDialog and passes the value out only on acceptance.
 * SaveJPEGQFormShot builds an instance with no parent and renders it to a PNG file.
 */
#include "imageeditor/jpegqform.h"

#include "platform/dialogscript.h"
#include "platform/settings.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

namespace imageeditor {

namespace {
// The constructor reads this section and key pair and accept writes it, so renaming either one
// loses the remembered quality.
const QString Section = QStringLiteral("Pictorion");
const QString QualityKey = QStringLiteral("JPEGQuality");
constexpr int DefaultQuality = 75;
} // namespace

TJPEGQForm::TJPEGQForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TJPEGQForm"));
    setWindowTitle(QStringLiteral("JPEG-Speicherqualit\u00e4t setzen"));
    auto* layout = new QVBoxLayout(this);
    QualLabel = new QLabel(this);
    QualLabel->setObjectName(QStringLiteral("QualLabel"));
    layout->addWidget(QualLabel);
    QualED1 = new QSlider(Qt::Horizontal, this);
    QualED1->setObjectName(QStringLiteral("QualED1"));
    // The range matches the clamp below, so 0 and 100 can never be chosen or stored.
    QualED1->setRange(1, 99);
    QualED1->setPageStep(10);
    QualED1->setTickPosition(QSlider::TicksBelow);
    QualED1->setTickInterval(10);
    QualED1->setMinimumWidth(260);
    layout->addWidget(QualED1);
    auto* ends = new QGridLayout;
    ends->addWidget(new QLabel(QStringLiteral("kleine Datei"), this), 0, 0, Qt::AlignLeft);
    ends->addWidget(new QLabel(QStringLiteral("hohe Qualit\u00e4t"), this), 0, 1, Qt::AlignRight);
    layout->addLayout(ends);
    connect(QualED1, &QSlider::valueChanged, this,
            [this](int value) { QualLabel->setText(QStringLiteral("Qualit\u00e4t: ") + QString::number(value)); });
    // A remembered value outside the range (an edited store) is taken as
    // the nearest end.
    QualED1->setValue(std::clamp(platform::Settings::readInteger(Section, QualityKey, DefaultQuality), 1, 99));
    // setRange already moved the slider from 0 to 1 before the connection existed, so a stored 1
    // makes setValue emit nothing. The label is therefore set here directly.
    QualLabel->setText(QStringLiteral("Qualit\u00e4t: ") + QString::number(QualED1->value()));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("Buttons"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setModal(true);
}

int TJPEGQForm::quality() const
{
    return QualED1->value();
}

// The value is stored before the dialog closes. Cancel goes through reject, which is not
// overridden, so it stores nothing.
void TJPEGQForm::accept()
{
    platform::Settings::writeInteger(Section, QualityKey, quality());
    QDialog::accept();
}

// On cancel the caller's quality is left untouched and false is returned.
bool TJPEGQForm::Ask(QWidget* parent, int& quality)
{
    TJPEGQForm form(parent);
    if (platform::ExecDialog(form) != QDialog::Accepted)
        return false;
    quality = form.quality();
    return true;
}

bool SaveJPEGQFormShot(const QString& path)
{
    // The form has no parent, and adjustSize applies the fixed-size layout so that grab captures
    // the dialog at the size it opens with.
    TJPEGQForm form;
    form.adjustSize();
    return form.grab().save(path, "PNG");
}

} // namespace imageeditor
