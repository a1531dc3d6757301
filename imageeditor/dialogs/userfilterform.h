#pragma once
// "Benutzerdefinierte Filter": the list of the user's own filters, kept in
// UserFilt.dat, with "&Neu...", "B&earbeiten..." and "&Löschen" to change
// it and "Anwenden" to choose the filter to apply. The list is written
// back whenever the dialog closes, "A&bbrechen" included.

#include "filters/filterrecord.h"
#include "imageeditor/dialogs/userfilterlist.h"

#include <QDialog>
#include <QString>

#include <optional>

class QListWidget;
class QPushButton;

namespace imageeditor {

class TUserFilterForm : public QDialog {
    Q_OBJECT
public:
    // Reads the list from files; its first entry is chosen.
    explicit TUserFilterForm(const UserFilterFiles& files, QWidget* parent = nullptr);

    QListWidget* ListBox1 = nullptr;
    QPushButton* ApplyBtn = nullptr;  // "Anwenden", the default button
    QPushButton* CancelBtn = nullptr;
    QPushButton* NewBtn = nullptr;
    QPushButton* EditBtn = nullptr;
    QPushButton* DelBtn = nullptr;

    const UserFilterList& list() const { return m_list; }

    void NewBtnClick();
    void EditBtnClick();
    void DelBtnClick();
    void ApplyBtnClick();

    // The dialog has closed: writes the list and gives the chosen filter.
    std::optional<filters::TFilterRecord> Finish() { return m_list.close(); }

    // Runs the dialog: the filter chosen with "Anwenden", none on Cancel.
    // The list is written back in both cases.
    static std::optional<filters::TFilterRecord> Execute(QWidget* parent, const UserFilterFiles& files);

private:
    // Fills the list box anew; no entry is chosen afterwards.
    void rebuild();

    UserFilterList m_list;
};

// The dialog with a few filters in its list, saved as PNG; false when it
// could not be written.
bool SaveUserFilterFormShot(const QString& path);

} // namespace imageeditor
