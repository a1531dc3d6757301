/*
 * Builds a modal check-list dialog with one row per bar, in the order of the Entry values, and
 * reads the check boxes back by row index. Ask presets the rows from the caller's flags, runs the
 * dialog, and writes the flags back only when it is accepted, leaving them untouched on Cancel.
 */
#include "imageeditor/configbars.h"

#include "platform/dialogscript.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace imageeditor {

TConfigBars::TConfigBars(bool standardBar, bool drawingBar, bool colourPanel, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TConfigBars"));
    setWindowTitle(QStringLiteral("Werkzeugleisten"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Angezeigte Werkzeugleisten:"), this));
    BarList = new QListWidget(this);
    BarList->setObjectName(QStringLiteral("BarList"));
    // The order here must match Entry, since isChecked looks rows up by the enum's value.
    const std::array<std::pair<QString, bool>, 3> entries = {{
        {QStringLiteral("Standart Werkzeugleiste (\u00d6ffnen,...)"), standardBar},
        {QStringLiteral("Zeichenwerkzeugleiste"), drawingBar},
        {QStringLiteral("Farbpalette"), colourPanel},
    }};
    for (const auto& [text, shown] : entries) {
        auto* item = new QListWidgetItem(text, BarList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(shown ? Qt::Checked : Qt::Unchecked);
    }
    BarList->setSpacing(1);
    // Room for the three entries and no more.
    BarList->setFixedHeight((BarList->sizeHintForRow(0) + 2) * 3 + 2 * BarList->frameWidth() + 2);
    BarList->setMinimumWidth(BarList->sizeHintForColumn(0) + 2 * BarList->frameWidth() + 16);
    layout->addWidget(BarList);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("Buttons"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // The dialog takes its layout's size and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setModal(true);
}

bool TConfigBars::isChecked(Entry entry) const
{
    const QListWidgetItem* item = BarList->item(int(entry));
    // A row that does not exist reads as unchecked.
    return item && item->checkState() == Qt::Checked;
}

bool TConfigBars::Ask(QWidget* parent, bool& standardBar, bool& drawingBar, bool& colourPanel)
{
    TConfigBars form(standardBar, drawingBar, colourPanel, parent);
    if (platform::ExecDialog(form) != QDialog::Accepted)
        return false;
    standardBar = form.isChecked(StandardBar);
    drawingBar = form.isChecked(DrawingBar);
    colourPanel = form.isChecked(ColourPanel);
    return true;
}

bool SaveConfigBarsShot(const QString& path)
{
    // Created without a parent and with all three rows checked; adjustSize gives it its layout
    // size because it is grabbed without ever being shown.
    TConfigBars form(true, true, true);
    form.adjustSize();
    return form.grab().save(path, "PNG");
}

} // namespace imageeditor
