#pragma once
// Controls the effect dialogs share: a labelled number field, the colour
// box of the button and shadow dialogs, and the row of "&OK" and
// "A&bbrechen".

#include <QString>

class QComboBox;
class QDialog;
class QGridLayout;
class QPushButton;
class QSpinBox;
class QVBoxLayout;
class QWidget;

namespace imageeditor::effectwidgets {

// A number field named name with its range and value, and its label in
// column 0 of grid row row (the field in column 1).
QSpinBox* addSpinRow(QGridLayout* grid, int row, const QString& label, const char* name, int minimum, int maximum,
                     int value);

// The colour box "ColorBox" with its entries, "Hintergrundfarbe" chosen.
QComboBox* makeColorBox(QWidget* parent);

// "&OK" (OkBtn, the default button) and "A&bbrechen" (CancelBtn) at the
// right end of a row at the foot of layout; Cancel rejects. OK is left to
// the dialog to connect.
void addOkCancel(QDialog& dialog, QVBoxLayout* layout, QPushButton*& ok, QPushButton*& cancel);

// Saves the dialog, laid out at its size, as PNG.
bool saveShot(QDialog& dialog, const QString& path);

} // namespace imageeditor::effectwidgets
