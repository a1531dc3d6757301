#pragma once
// "Werkzeugleisten": which of the image editor's bars are shown, the
// standard tool bar, the drawing tools and the colour panel, as a check
// list.

#include <QDialog>
#include <QString>

#include <array>

class QListWidget;

namespace imageeditor {

class TConfigBars : public QDialog {
    Q_OBJECT
public:
    // The entries, in order.
    enum Entry { StandardBar = 0, DrawingBar = 1, ColourPanel = 2 };

    // The list checked as the bars are shown now.
    TConfigBars(bool standardBar, bool drawingBar, bool colourPanel, QWidget* parent = nullptr);

    QListWidget* BarList = nullptr;

    // Whether entry is checked.
    bool isChecked(Entry entry) const;

    // Shows the dialog preset from the three; on OK they are set from the
    // list and the answer is true, on Cancel they stay.
    static bool Ask(QWidget* parent, bool& standardBar, bool& drawingBar, bool& colourPanel);
};

// The dialog with every bar shown, saved as PNG; false when it could not be
// written.
bool SaveConfigBarsShot(const QString& path);

} // namespace imageeditor
