#pragma once
// The user-defined filters as the dialog "Benutzerdefinierte Filter" keeps
// them: the records of UserFilt.dat in list order, the entry chosen in the
// list, the edits (append, overwrite, remove with the records after it
// moving up) and the close that writes the file back, whatever the way the
// dialog was left. Also the checks of the filter editor.

#include "filters/filterrecord.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace imageeditor {

// The messages of the two dialogs.
QString noFilterChosenText();    // "Sie haben keinen Filter ausgewählt!"
QString nameMissingText();       // "Sie müssen einen Namen eingeben!"
QString divisionByZeroText();    // "Die Division durch 0 ist nicht definiert!"
QString deleteFilterQuestion();  // "Sind Sie sicher, dass Sie den Filter löschen möchten?"
QString deleteFilterCaption();   // "Sicherheitsabfrage"

// What the filter editor's OK has to tell before it may close, in order:
// the missing name, then the division by 0. Empty when it may close.
QStringList FilterEditErrors(const QString& name, int32_t divisor);

// A user filter as the editor gives it: the name, the divisor, the bias
// and the 25 coefficients, element i in matrix column i div 5 and row
// i mod 5. The caption and the unused bytes are zeros.
filters::TFilterRecord MakeUserFilter(const QString& name, int32_t divisor, int32_t bias,
                                      const std::array<int32_t, 25>& cells);

// Where the user filters are written: UserFilt.dat in the program's folder
// when that can be written, else in the user's data folder. Read from there
// once the file exists; until then a UserFilt.dat that came with the
// program is read.
struct UserFilterFiles {
    QString read;
    QString write;
};
UserFilterFiles UserFilterPaths(const QString& programDir, bool programDirWritable);
UserFilterFiles UserFilterPaths(const QString& programDir);

class UserFilterList {
public:
    // The records are read at once from files.read: a file that cannot be
    // read or carries another magic gives an empty list. The first entry is
    // chosen (none in an empty list).
    explicit UserFilterList(const UserFilterFiles& files);
    // Reading and writing the same file.
    explicit UserFilterList(const QString& file) : UserFilterList(UserFilterFiles{file, file}) {}

    const std::vector<filters::TFilterRecord>& records() const { return m_records; }
    // The names as the list box shows them.
    QStringList names() const;

    // The chosen entry, -1 for none.
    int selected() const { return m_selected; }
    // Chooses an entry; anything outside the list chooses none.
    void select(int index);
    bool hasSelection() const { return m_selected >= 0; }

    // Edits; after each one no entry is chosen.
    void add(const filters::TFilterRecord& record);
    // Out-of-range indexes change nothing.
    void overwrite(int index, const filters::TFilterRecord& record);
    void remove(int index);

    // "Anwenden": may the dialog close with OK?
    bool canApply() const { return hasSelection(); }

    // The dialog is closing, in whatever way: the chosen record (none
    // without a chosen entry), after the whole list has been written to
    // files.write. A file that cannot be written is left as it was and
    // nothing is said: the changes are lost.
    std::optional<filters::TFilterRecord> close();
    // Writes the list; false when the file could not be written (it then
    // keeps its old content).
    bool save() const;

private:
    UserFilterFiles m_files;
    std::vector<filters::TFilterRecord> m_records;
    int m_selected = -1;
};

} // namespace imageeditor
