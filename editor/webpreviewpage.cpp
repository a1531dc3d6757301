/*
 * Shows the overview page of a written album in a QTextBrowser and hands addresses to the user's
 * browser through a replaceable hook. The hook lives in one function-local static shared by every
 * page: SetBrowserOpenHook swaps it, and both the button and links leading outside the album call
 * it. Until Navigate gets a file, the button stays disabled and the preview shows its placeholder.
 */
#include "editor/webpreviewpage.h"

#include "editor/banner.h"
#include "export/webalbum.h"
#include "show/slide.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace editor {

namespace {

bool desktopOpen(const QUrl& address)
{
    return QDesktopServices::openUrl(address);
}

BrowserOpenHook& browserOpenHook()
{
    static BrowserOpenHook hook = desktopOpen;
    return hook;
}

} // namespace

BrowserOpenHook SetBrowserOpenHook(BrowserOpenHook hook)
{
    // The current hook is copied out before it is replaced, so a caller can put it back by passing
    // the returned value.
    BrowserOpenHook previous = browserOpenHook();
    browserOpenHook() = hook ? std::move(hook) : BrowserOpenHook(desktopOpen);
    return previous;
}

WebPreviewPage::WebPreviewPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("WebPreviewPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(MakeBanner(QStringLiteral("Web Vorschau - So sieht Ihr Web FotoAlbum aus"), this));

    auto* bar = new QHBoxLayout;
    OpenBrowserBtn = MakeToolButton(this, "OpenBrowserBtn", QStringLiteral("Im Browser \u00f6ffnen"),
                                    QStyle::SP_DirOpenIcon,
                                    QStringLiteral("Das Web FotoAlbum in Ihrem Web-Browser \u00f6ffnen"));
    OpenBrowserBtn->setEnabled(false);
    PageLabel = new QLabel(this);
    PageLabel->setObjectName(QStringLiteral("PageLabel"));
    PageLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bar->addWidget(OpenBrowserBtn);
    bar->addWidget(PageLabel, 1);
    layout->addLayout(bar);

    WebBrowser = new QTextBrowser(this);
    WebBrowser->setObjectName(QStringLiteral("WebBrowser"));
    // The preview follows links itself: it cannot show pages on the web.
    WebBrowser->setOpenLinks(false);
    WebBrowser->setPlaceholderText(
        QStringLiteral("Hier erscheint Ihr Web FotoAlbum, sobald Sie es auf der Seite \"Web FotoAlbum\" erstellt haben."));
    layout->addWidget(WebBrowser, 1);

    connect(OpenBrowserBtn, &QToolButton::clicked, this, &WebPreviewPage::OpenBrowserBtnClick);
    connect(WebBrowser, &QTextBrowser::anchorClicked, this, &WebPreviewPage::WebBrowserAnchorClicked);
}

void WebPreviewPage::Navigate(const QString& file)
{
    m_file = file;
    // Without clearing, the preview's history would still hold pages of the album shown before.
    WebBrowser->clearHistory();
    WebBrowser->setSource(QUrl::fromLocalFile(file));
    PageLabel->setText(QDir::toNativeSeparators(file));
    OpenBrowserBtn->setEnabled(!file.isEmpty());
}

void WebPreviewPage::OpenBrowserBtnClick()
{
    if (!m_file.isEmpty())
        browserOpenHook()(QUrl::fromLocalFile(m_file));
}

void WebPreviewPage::WebBrowserAnchorClicked(const QUrl& link)
{
    const QUrl address = WebBrowser->source().resolved(link);
    // Only local files open in the preview; other addresses go to the hook, whose result is
    // ignored, so a failed hand-over leaves the preview as it is.
    if (address.isLocalFile())
        WebBrowser->setSource(address);
    else
        browserOpenHook()(address);
}

bool SaveWebPreviewPageShot(const QString& path)
{
    // A small album of three blank slides in the first design shipped.
    QTemporaryDir dir;
    const QString templates = exports::TemplateFolder();
    const QStringList designs = exports::DesignNames(templates);
    // The page is declared after the temporary folder, so it is destroyed first and the album
    // files still exist while it is grabbed.
    WebPreviewPage page(nullptr);
    // Without a temporary folder or any design, the shot shows the empty page with its
    // placeholder.
    if (dir.isValid() && !designs.isEmpty()) {
        show::ShowDocument album;
        for (int i = 0; i < 3; ++i)
            show::AddBlankSlide(album);
        exports::AlbumOptions options;
        options.DesignFolder = templates + designs.first();
        const exports::AlbumOutcome outcome = exports::ExportAlbum(album, dir.filePath(QStringLiteral("index.htm")), options);
        show::ClearSlides(album.Slides);
        if (outcome.Written)
            page.Navigate(outcome.OverviewFile);
    }
    page.resize(900, 560);
    page.show();
    QApplication::processEvents();
    return page.grab().save(path, "PNG");
}

} // namespace editor
