#pragma once
// The page "Web Vorschau" of the tab "Show": the overview page of the album
// just written, and a button that opens it in the user's web browser.

#include <QWidget>

#include <functional>

class QLabel;
class QTextBrowser;
class QToolButton;
class QUrl;

namespace editor {

// Opens an address (a local file, or a page on the web) in the user's web
// browser; true when it was handed over.
using BrowserOpenHook = std::function<bool(const QUrl& address)>;
// Replaces it (tests never launch a browser); an empty function brings back
// the program's own. Returns the one that was in place.
BrowserOpenHook SetBrowserOpenHook(BrowserOpenHook hook);

class WebPreviewPage : public QWidget {
    Q_OBJECT
public:
    explicit WebPreviewPage(QWidget* parent);

    // Shows the page file (an absolute path) and lets the button open it.
    void Navigate(const QString& file);
    // The file shown; "" before the first album.
    QString PageFile() const { return m_file; }

    void OpenBrowserBtnClick();
    // A link clicked in the preview: the album's own pages open in the
    // preview, every other address in the user's browser.
    void WebBrowserAnchorClicked(const QUrl& link);

private:
    QString m_file;
    QLabel* PageLabel = nullptr;
    QTextBrowser* WebBrowser = nullptr;
    QToolButton* OpenBrowserBtn = nullptr;
};

// The page showing a small sample album written to a temporary folder, as
// a PNG at path.
bool SaveWebPreviewPageShot(const QString& path);

} // namespace editor
