#pragma once
// The row of OK and Cancel at the foot of Pictorion's dialogs.

class QBoxLayout;
class QDialog;
class QPushButton;

namespace imageeditor {

struct DialogButtonNames {
    const char* ok;         // objectName
    const char* okText;     // UTF-8
    const char* cancel;
    const char* cancelText;
};

// OK (the default button) and Cancel at the right end of a row added to
// layout. Connecting them is left to the dialog.
void addOkCancelRow(QDialog& dialog, QBoxLayout* layout, QPushButton*& ok, QPushButton*& cancel,
                    const DialogButtonNames& names);

} // namespace imageeditor
