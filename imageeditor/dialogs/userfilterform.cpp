/*
 * Shows the records of a UserFilterList in a list box and keeps the two in step. The box's
 * selection sets the list's chosen entry, and after every edit rebuild() refills the box from the
 * list and clears the choice. New and Edit run TFilterEditForm and take its record only on OK, and
 * Delete asks first. Execute() always calls Finish(), which writes the list, and returns the
 * chosen filter only when the dialog was accepted.
 */
#include "imageeditor/dialogs/userfilterform.h"

#include "imageeditor/dialogs/filtereditform.h"
#include "platform/dialogscript.h"
#include "platform/msgbox.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace imageeditor {

namespace {
QPushButton* button(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // Without auto-default, Enter never triggers a button merely because it has focus; only
    // ApplyBtn is the default.
    b->setAutoDefault(false);
    return b;
}
} // namespace

TUserFilterForm::TUserFilterForm(const UserFilterFiles& files, QWidget* parent) : QDialog(parent), m_list(files)
{
    setObjectName(QStringLiteral("TUserFilterForm"));
    setWindowTitle(QStringLiteral("Benutzerdefinierte Filter"));
    setModal(true);
    auto* layout = new QHBoxLayout(this);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox1->setMinimumSize(220, 200);
    layout->addWidget(ListBox1, 1);

    auto* column = new QVBoxLayout;
    layout->addLayout(column);
    ApplyBtn = button(this, "ApplyBtn", QStringLiteral("Anwenden"));
    ApplyBtn->setDefault(true);
    CancelBtn = button(this, "CancelBtn", QStringLiteral("A&bbrechen"));
    NewBtn = button(this, "NewBtn", QStringLiteral("&Neu..."));
    EditBtn = button(this, "EditBtn", QStringLiteral("B&earbeiten..."));
    DelBtn = button(this, "DelBtn", QStringLiteral("&L\u00f6schen"));
    column->addWidget(ApplyBtn);
    column->addWidget(CancelBtn);
    column->addSpacing(12);
    column->addWidget(NewBtn);
    column->addWidget(EditBtn);
    column->addWidget(DelBtn);
    column->addStretch(1);

    connect(ApplyBtn, &QPushButton::clicked, this, &TUserFilterForm::ApplyBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(NewBtn, &QPushButton::clicked, this, &TUserFilterForm::NewBtnClick);
    connect(EditBtn, &QPushButton::clicked, this, &TUserFilterForm::EditBtnClick);
    connect(DelBtn, &QPushButton::clicked, this, &TUserFilterForm::DelBtnClick);
    // The entry chosen in the box is the list's choice; clearing the
    // box's selection chooses none.
    connect(ListBox1, &QListWidget::itemSelectionChanged, this, [this] {
        const QList<QListWidgetItem*> items = ListBox1->selectedItems();
        // An empty selection gives -1; otherwise the row of the selected item becomes the list's
        // choice.
        m_list.select(items.isEmpty() ? -1 : ListBox1->row(items.front()));
    });

    rebuild();
    // An empty list leaves nothing chosen; otherwise row 0 is selected, whose selection signal
    // chooses entry 0 again after rebuild() cleared it.
    if (m_list.records().empty())
        return;
    ListBox1->setCurrentRow(0);
}

void TUserFilterForm::rebuild()
{
    {
        // Signals are blocked so clearing and refilling the box does not report selection changes
        // midway; the choice is reset once, after the block.
        const QSignalBlocker blocker(ListBox1);
        ListBox1->clear();
        ListBox1->addItems(m_list.names());
        ListBox1->setCurrentRow(-1);
        ListBox1->clearSelection();
    }
    m_list.select(-1);
}

void TUserFilterForm::NewBtnClick()
{
    TFilterEditForm editor(this);
    if (platform::ExecDialog(editor) != QDialog::Accepted)
        return;
    m_list.add(editor.record());
    rebuild();
}

void TUserFilterForm::EditBtnClick()
{
    // The index comes from the list, not the box; -1 means nothing is chosen, and then nothing
    // happens.
    const int index = m_list.selected();
    if (index < 0)
        return;
    TFilterEditForm editor(this);
    editor.setRecord(m_list.records()[size_t(index)]);
    if (platform::ExecDialog(editor) != QDialog::Accepted)
        return;
    // The record is replaced in place, so list order is kept; rebuild() then leaves nothing
    // chosen.
    m_list.overwrite(index, editor.record());
    rebuild();
}

void TUserFilterForm::DelBtnClick()
{
    const int index = m_list.selected();
    if (index < 0)
        return;
    // Only the Yes answer deletes; No or closing the message box keeps the filter.
    if (platform::MessageBox(deleteFilterQuestion(), deleteFilterCaption(), platform::MsgIcon::Question,
                             platform::MsgButtons::YesNo) != platform::MsgAnswer::Yes)
        return;
    m_list.remove(index);
    rebuild();
}

void TUserFilterForm::ApplyBtnClick()
{
    // With nothing chosen, the error is shown and the dialog stays open.
    if (!m_list.canApply()) {
        platform::ShowError(noFilterChosenText());
        return;
    }
    accept();
}

std::optional<filters::TFilterRecord> TUserFilterForm::Execute(QWidget* parent, const UserFilterFiles& files)
{
    TUserFilterForm form(files, parent);
    const bool ok = platform::ExecDialog(form) == QDialog::Accepted;
    // Finish() runs before the result is checked, so the list is written on Cancel as well; the
    // chosen record is dropped unless the dialog was accepted.
    std::optional<filters::TFilterRecord> chosen = form.Finish();
    if (!ok)
        return std::nullopt;
    return chosen;
}

bool SaveUserFilterFormShot(const QString& path)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return false;
    const QString file = dir.filePath(QString::fromLatin1(filters::kUserFilterFile));
    // Only the centre coefficient (index 12 of 25) is 1; the three samples differ in name, divisor
    // and bias.
    std::array<int32_t, 25> cells{};
    cells[12] = 1;
    const std::vector<filters::TFilterRecord> records = {
        MakeUserFilter(QStringLiteral("Weiches Relief"), 1, 128, cells),
        MakeUserFilter(QStringLiteral("Kanten betonen"), 1, 0, cells),
        MakeUserFilter(QStringLiteral("Unscharf 5x5"), 25, 0, cells),
    };
    if (!filters::writeUserFilters(file, records))
        return false;
    // Reads and writes the temporary file; Finish() is never called here, so nothing is written
    // back.
    TUserFilterForm form({file, file});
    form.adjustSize();
    return form.grab().save(path, "PNG");
}

} // namespace imageeditor
