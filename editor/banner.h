#pragma once
// The furniture every editor page shares: the banner along the top that
// says what the page is for, and the tool buttons with icon and text.

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QToolButton>

namespace editor {

QLabel* MakeBanner(const QString& text, QWidget* parent);

// A tool button with its icon beside the text and the hint as tool tip.
// A file name box with its browse button ("<name>Btn") beside it, as a
// row; the box takes the room.
QHBoxLayout* MakeFileBox(QWidget* parent, const char* name, const QString& hint, QLineEdit*& box,
                         QToolButton*& browse);

// Moves a dialog that is being shown to the middle of the screen.
void CentreOnScreen(QWidget& window);

QToolButton* MakeToolButton(QWidget* parent, const char* name, const QString& text, QStyle::StandardPixmap icon,
                            const QString& hint);

} // namespace editor
