/*
 * Builds the pieces the editor's dialogs share: a bold white banner label on a dark fill, tool
 * buttons with icon and text, a row holding a file name box and its browse button, and the
 * centring of a shown window on the primary screen.
 */
#include "editor/banner.h"

#include <QGuiApplication>
#include <QScreen>

namespace editor {

QLabel* MakeBanner(const QString& text, QWidget* parent)
{
    auto* banner = new QLabel(text, parent);
    banner->setObjectName(QStringLiteral("Banner"));
    // Plain text, so a banner text is never read as rich text markup.
    banner->setTextFormat(Qt::PlainText);
    banner->setMargin(6);
    // Without filling its background the label would not paint the Window colour set in the
    // palette below.
    banner->setAutoFillBackground(true);
    QPalette palette = banner->palette();
    palette.setColor(QPalette::Window, QColor(0x00, 0x00, 0x80));
    palette.setColor(QPalette::WindowText, Qt::white);
    banner->setPalette(palette);
    QFont font = banner->font();
    font.setBold(true);
    banner->setFont(font);
    return banner;
}

QToolButton* MakeToolButton(QWidget* parent, const char* name, const QString& text, QStyle::StandardPixmap icon,
                            const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setToolTip(hint);
    return b;
}

QHBoxLayout* MakeFileBox(QWidget* parent, const char* name, const QString& hint, QLineEdit*& box,
                         QToolButton*& browse)
{
    // The row has no parent: the caller adds it to a layout of its own, and gets box and browse
    // back through the reference parameters.
    auto* row = new QHBoxLayout;
    box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setMinimumWidth(320);
    browse = new QToolButton(parent);
    browse->setObjectName(QLatin1String(name) + QStringLiteral("Btn"));
    browse->setIcon(parent->style()->standardIcon(QStyle::SP_DirOpenIcon));
    browse->setToolTip(hint);
    row->addWidget(box, 1);
    row->addWidget(browse);
    return row;
}

void CentreOnScreen(QWidget& window)
{
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // The frame geometry takes in the window's frame; with no primary screen the window stays
        // where it is.
        QRect r = window.frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        window.move(r.topLeft());
    }
}

} // namespace editor
