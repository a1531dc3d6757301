/*
 * Builds the modal "Leinwandgröße ändern" dialog for a picture of the given size. The picture's
 * size is kept in m_oldWidth and m_oldHeight for the placement rule. Each change of the new width
 * or height runs CanvasOffset with the old size, the matching centring box and the current offset,
 * and puts the result into "Links:" or "Oben:". The edits are preset before their signals are
 * connected, so the constructor computes no placement; FormActivate runs both rules once, and Ask
 * and the shot call it before showing the form. Both centring boxes are read from the settings
 * (defaulting to ticked) and written only on OK.
 */
#include "imageeditor/dialogs/canvassform.h"

#include "imageeditor/dialogs/dialogbuttons.h"

#include "imageeditor/dialogs/geometryrules.h"
#include "platform/dialogscript.h"
#include "platform/settings.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace imageeditor {

namespace {
const QString Section = QStringLiteral("TCanvasSForm");

// Makes a spin box with the given object name and range. A preset outside the range is clamped, so
// a 100-pixel-wide picture opens with 320 as the new width.
QSpinBox* edit(QWidget* parent, const char* name, int minimum, int maximum)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(minimum, maximum);
    return box;
}

QLabel* label(QWidget* parent, const QString& text)
{
    return new QLabel(text, parent);
}
} // namespace

TCanvasSForm::TCanvasSForm(int width, int height, QWidget* parent)
    : QDialog(parent), m_oldWidth(width), m_oldHeight(height)
{
    setObjectName(QStringLiteral("TCanvasSForm"));
    setWindowTitle(QStringLiteral("Leinwandgr\u00f6\u00dfe \u00e4ndern"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);

    auto* size = new QGroupBox(QStringLiteral("Gr\u00f6\u00dfe"), this);
    size->setObjectName(QStringLiteral("GroesseBox"));
    auto* sizeGrid = new QGridLayout(size);
    BreitEdit = edit(size, "BreitEdit", 320, 32767);
    HochEdit = edit(size, "HochEdit", 200, 32767);
    OldBreitLabel = new QLabel(QString::number(width), size);
    OldBreitLabel->setObjectName(QStringLiteral("OldBreitLabel"));
    OldHochLabel = new QLabel(QString::number(height), size);
    OldHochLabel->setObjectName(QStringLiteral("OldHochLabel"));
    sizeGrid->addWidget(label(size, QStringLiteral("Neue Breite:")), 0, 0);
    sizeGrid->addWidget(BreitEdit, 0, 1);
    sizeGrid->addWidget(label(size, QStringLiteral("Alte Breite:")), 0, 2);
    sizeGrid->addWidget(OldBreitLabel, 0, 3);
    sizeGrid->addWidget(label(size, QStringLiteral("Neue H\u00f6he:")), 1, 0);
    sizeGrid->addWidget(HochEdit, 1, 1);
    sizeGrid->addWidget(label(size, QStringLiteral("Alte H\u00f6he:")), 1, 2);
    sizeGrid->addWidget(OldHochLabel, 1, 3);
    // Column 3 is kept at least as wide as five digits in the label's font, so the old sizes line
    // up however many digits they have.
    sizeGrid->setColumnMinimumWidth(3, OldBreitLabel->fontMetrics().horizontalAdvance(QStringLiteral("00000")));
    layout->addWidget(size);

    auto* place = new QGroupBox(QStringLiteral("Bild Platzierung"), this);
    place->setObjectName(QStringLiteral("PlatzierungBox"));
    auto* placeGrid = new QGridLayout(place);
    ZentHCheck = new QCheckBox(QStringLiteral("Horizontal zentrieren"), place);
    ZentHCheck->setObjectName(QStringLiteral("ZentHCheck"));
    ZentVCheck = new QCheckBox(QStringLiteral("Vertikal zentrieren"), place);
    ZentVCheck->setObjectName(QStringLiteral("ZentVCheck"));
    // The offsets can go either way from the canvas origin, up to MaxCanvasOffset, so the picture
    // may start left of or above the new canvas.
    LeftEdit = edit(place, "LeftEdit", -MaxCanvasOffset, MaxCanvasOffset);
    TopEdit = edit(place, "TopEdit", -MaxCanvasOffset, MaxCanvasOffset);
    placeGrid->addWidget(ZentHCheck, 0, 0, 1, 2);
    placeGrid->addWidget(ZentVCheck, 1, 0, 1, 2);
    placeGrid->addWidget(label(place, QStringLiteral("Links:")), 2, 0);
    placeGrid->addWidget(LeftEdit, 2, 1);
    placeGrid->addWidget(label(place, QStringLiteral("Oben:")), 3, 0);
    placeGrid->addWidget(TopEdit, 3, 1);
    // The empty third column takes up the spare width, keeping the placement edits narrow and at
    // the left.
    placeGrid->setColumnStretch(2, 1);
    layout->addWidget(place);

    addOkCancelRow(*this, layout, OKBtn, CancelBtn, {"OKBtn", "OK", "CancelBtn", "Abbrechen"});
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Preset to the picture's size, which the edits' least values may
    // raise; the placement follows once the dialog comes up.
    BreitEdit->setValue(width);
    HochEdit->setValue(height);
    ZentHCheck->setChecked(platform::Settings::readBool(Section, QStringLiteral("ZentHCheck"), true));
    ZentVCheck->setChecked(platform::Settings::readBool(Section, QStringLiteral("ZentVCheck"), true));

    // The connections come after the presets, so setting the width and height above did not touch
    // LeftEdit or TopEdit.
    connect(BreitEdit, &QSpinBox::valueChanged, this, &TCanvasSForm::BreitEditChange);
    connect(HochEdit, &QSpinBox::valueChanged, this, &TCanvasSForm::HochEditChange);
    connect(OKBtn, &QPushButton::clicked, this, &TCanvasSForm::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TCanvasSForm::BreitEditChange()
{
    // The new LeftEdit comes from CanvasOffset. Ticking or clearing ZentHCheck alone does not run
    // this; only a change of the width does.
    LeftEdit->setValue(CanvasOffset(BreitEdit->value(), m_oldWidth, ZentHCheck->isChecked(), LeftEdit->value()));
}

void TCanvasSForm::HochEditChange()
{
    // The same rule as for the width, applied to the height, ZentVCheck and TopEdit.
    TopEdit->setValue(CanvasOffset(HochEdit->value(), m_oldHeight, ZentVCheck->isChecked(), TopEdit->value()));
}

void TCanvasSForm::FormActivate()
{
    BreitEditChange();
    HochEditChange();
}

void TCanvasSForm::accept()
{
    platform::Settings::writeBool(Section, QStringLiteral("ZentHCheck"), ZentHCheck->isChecked());
    platform::Settings::writeBool(Section, QStringLiteral("ZentVCheck"), ZentVCheck->isChecked());
    QDialog::accept();
}

// The placement is settled before the dialog opens, so OK without any edit still returns offsets
// worked out for the preset size.
bool TCanvasSForm::Ask(QWidget* parent, int width, int height, Answer& answer)
{
    TCanvasSForm form(width, height, parent);
    form.FormActivate();
    if (platform::ExecDialog(form) != QDialog::Accepted)
        return false;
    // The answer is written only on OK, with the values clamped to the edits' ranges.
    answer = {form.BreitEdit->value(), form.HochEdit->value(), form.LeftEdit->value(), form.TopEdit->value()};
    return true;
}

bool SaveTCanvasSFormShot(const QString& path)
{
    // The shot uses a sample picture of 640 x 480, which fits above both least values, so the
    // edits show it unchanged.
    TCanvasSForm form(640, 480);
    form.FormActivate();
    // Shown off the screen, so every control shows its value as on screen.
    form.setAttribute(Qt::WA_DontShowOnScreen);
    form.show();
    form.adjustSize();
    return form.grab().save(path, "PNG");
}

} // namespace imageeditor
