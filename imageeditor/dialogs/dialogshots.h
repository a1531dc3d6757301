#pragma once
// Every dialog of Pictorion's menus on one sheet, for the program's run
// without a display: each as it opens with its defaults, under its name.

#include <QString>

namespace imageeditor {

// Writes the sheet as a PNG; the number of dialogs on it (0 when the file
// could not be written).
int SaveDialogContactSheet(const QString& path);

} // namespace imageeditor
