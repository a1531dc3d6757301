#pragma once
// The image editor window's tool option pages: "Optionen" with the
// options of the chosen tool (the figure, tolerance, line width, clone and
// retouch modes, the fill's style and direction, the pattern button and the
// zoom list) and "Pinselspitze" with the pen's tip and its presets. Every
// change goes straight into the view's ToolOptions.
//
// A number field keeps the keys of the picture's commands (Ctrl+Z, Ctrl+C,
// Ctrl+X, Ctrl+V, Ctrl+A, Del) for its text only while the user is typing
// in it; once the edit is done (Enter, or the field left) they go to the
// picture.

#include "imageeditor/menurules.h"

#include <QSet>
#include <QTabWidget>

#include <functional>

class QComboBox;
class QPushButton;
class QSpinBox;

namespace imageeditor {

struct ToolOptions;

class ToolOptionPages : public QTabWidget {
public:
    explicit ToolOptionPages(ToolOptions& options, QWidget* parent = nullptr);

    // Shows only the chosen tool's controls, and "Pinselspitze" when it
    // uses the pen's tip.
    void showFor(ToolButton tool);

    QWidget* OptionsPage = nullptr;
    QWidget* BrushPage = nullptr;
    QComboBox* TypBox = nullptr;
    QComboBox* StilBox = nullptr;
    QSpinBox* TolEdit = nullptr;
    QSpinBox* BreitEdit = nullptr;
    QComboBox* CloneBox = nullptr;
    QComboBox* RetouchBox = nullptr;
    QComboBox* FillStyleBox = nullptr;
    QComboBox* DirectBox = nullptr;
    QPushButton* LoadPattBtn = nullptr;
    QComboBox* ZoomBox = nullptr;
    QComboBox* BrushTypBox = nullptr;
    QComboBox* FormBox = nullptr;
    QSpinBox* SizeEdit = nullptr;
    QSpinBox* HardEdit = nullptr;
    QSpinBox* DensEdit = nullptr;
    QSpinBox* OpaCityEdit = nullptr;

    // Called when the user picks a zoom list entry, and when "Muster
    // &laden" is pressed.
    std::function<void(int index)> onZoomEntry;
    std::function<void()> onLoadPattern;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addRow(QWidget* page, const QString& label, QWidget* control);
    void store();

    ToolOptions& m_options;
    QSet<QObject*> m_editing; // the number fields being typed in
};

} // namespace imageeditor
