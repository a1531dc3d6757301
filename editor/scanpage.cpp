/*
 * Builds the scan page: a banner, a column of two buttons and a preview box. The buttons hand the
 * choice of device and the fetching of a picture to the platform's TWAIN calls, and the preview
 * box draws from the picture function it is given. The page keeps the scan window object only to
 * pass it to those calls. RepaintPreview asks for a new paint of the preview box.
 */
#include "editor/scanpage.h"

#include "editor/banner.h"
#include "platform/scanner.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace editor {

namespace {
// Like MakeToolButton, but at least 140 pixels wide, so the two buttons line up in their column.
QToolButton* scanButton(QWidget* parent, const char* name, const QString& text, QStyle::StandardPixmap icon,
                        const QString& hint)
{
    QToolButton* b = MakeToolButton(parent, name, text, icon, hint);
    b->setMinimumWidth(140);
    return b;
}
} // namespace

ScanPage::ScanPage(QObject* scanWindow, SlidePreviewBox::PictureOf picture, QWidget* parent)
    : QWidget(parent), m_scanWindow(scanWindow)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(MakeBanner(QStringLiteral("Motiv von einem Scanner oder einer Digitalkamera einlesen..."), this));
    auto* row = new QHBoxLayout;
    layout->addLayout(row, 1);
    auto* buttons = new QVBoxLayout;
    row->addLayout(buttons);
    TSetupBtn = scanButton(this, "TSetupBtn", QStringLiteral("Ger\u00e4t w\u00e4hlen..."), QStyle::SP_ComputerIcon,
                           QStringLiteral("Klicken Sie hier, um das Ger\u00e4t zu w\u00e4hlen, von dem das Bild geholt werden soll"));
    ScanBtn = scanButton(this, "ScanBtn", QStringLiteral("Bild holen..."), QStyle::SP_ArrowDown,
                         QStringLiteral("Klicken Sie hier, um das Benutzerinterface des Ger\u00e4tes zu starten"));
    buttons->addWidget(TSetupBtn);
    buttons->addWidget(ScanBtn);
    buttons->addStretch(1);
    // The picture function is moved into the box, which keeps it; the page keeps none.
    ScanPaintBox = new SlidePreviewBox(std::move(picture), this);
    ScanPaintBox->setObjectName(QStringLiteral("ScanPaintBox"));
    row->addWidget(ScanPaintBox, 1);

    connect(TSetupBtn, &QToolButton::clicked, this, &ScanPage::TSetupBtnClick);
    connect(ScanBtn, &QToolButton::clicked, this, &ScanPage::ScanBtnClick);
}

void ScanPage::TSetupBtnClick()
{
    // The scan window object is passed on unchanged; what it receives comes from the platform
    // layer.
    platform::TWAIN_SelectScanner(m_scanWindow);
}

void ScanPage::ScanBtnClick()
{
    platform::TWAIN_ScanImage(m_scanWindow);
}

void ScanPage::RepaintPreview()
{
    // Asks only for a later paint; nothing is drawn at once.
    ScanPaintBox->update();
}

} // namespace editor
