// The pages "Web FotoAlbum" and "Web Vorschau": the controls with their
// defaults, and the album written from the editor the user's way, shown in
// the preview and handed to the browser.

#include "editor/colorbox.h"
#include "editor/mainform.h"
#include "editor/retouchpage.h"
#include "editor/webalbumpage.h"
#include "editor/webpreviewpage.h"
#include "platform/filedialog.h"
#include "platform/msgbox.h"
#include "raster/rasterio.h"
#include "show/picturestore.h"
#include "show/showfile.h"
#include "show/slide.h"
#include "tests/testutil.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace editor;
using raster::DibGuard;

namespace {

// The text of the label that names control.
QString labelOf(QWidget& page, QWidget* control)
{
    // findChildren searches the whole widget tree by default, so labels nested in tab pages are
    // found too; the first label whose buddy is control wins.
    for (QLabel* label : page.findChildren<QLabel*>())
        if (label->buddy() == control)
            return label->text();
    // No label names control: the empty text makes the label check fail with a visible mismatch
    // instead of a crash.
    return QString();
}

// Reads the whole file as UTF-8; a file that cannot be opened gives an empty string, so contains()
// checks on a missing page simply fail.
QString readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Copies the design folder of the sources into folder/template/name.
void copyDesign(const QString& name, const QString& folder)
{
    // The design comes from the source tree, so the editor, given folder as its program folder in
    // EditorWithShow, lists it under template/.
    const QString from = testutil::sourcePath(QStringLiteral("template/") + name);
    const QString to = folder + QStringLiteral("/template/") + name;
    // A fatal assertion in a void helper only returns from the helper; the constructor goes on,
    // and the count check on the design box in the tests then fails.
    ASSERT_TRUE(QDir().mkpath(to));
    // Only plain files are copied; subfolders of a design are not.
    for (const QString& file : QDir(from).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(from + QChar('/') + file, to + QChar('/') + file));
}

// A show of two pictures opened in the editor, whose program folder holds
// one album design.
struct EditorWithShow {
    // Holds the design, photos, show file and every album written, and is removed with the
    // fixture; declared before form, so the form is destroyed first.
    QTemporaryDir dir;
    std::unique_ptr<TMainForm> form;

    // The design is copied before the form is built, since the tests expect the form's design box
    // to list it right away.
    EditorWithShow()
    {
        copyDesign(QStringLiteral("Klassisch"), dir.path());
        show::ShowDocument made;
        for (int i = 0; i < 2; ++i) {
            // Two solid 160 x 120 photos of different colours, so a retouched one can be told from
            // the other by a pixel.
            DibGuard photo(testutil::solidImage(160, 120, i == 0 ? 0x2040C0 : 0x20A040));
            const QString file = dir.filePath(QStringLiteral("foto%1.jpg").arg(i + 1));
            EXPECT_EQ(raster::SaveDib(photo.get(), file, raster::FormatJIF, nullptr), 1);
            show::LoadedPicture loaded = show::LoadPicture(file);
            // Each photo becomes one slide of made, in order: foto1 is slide 0, foto2 slide 1.
            EXPECT_TRUE(show::AddPictureSlide(made, loaded, file));
        }
        const QString showPath = dir.filePath(QStringLiteral("urlaub.sli"));
        EXPECT_TRUE(show::SaveFile(made, showPath, false));
        // Once made is on disk its slides are cleared; the form reads the show back from the file.
        show::ClearSlides(made.Slides);
        // dir is passed as the folder in which the form finds template/Klassisch, as the
        // design-box checks of the tests show.
        form = std::make_unique<TMainForm>(QStringList{}, dir.path());
        EXPECT_TRUE(form->OpenFile(showPath));
        // Sized and shown so its widgets have real geometry; the link test turns text positions
        // into mouse coordinates.
        form->resize(1000, 700);
        form->show();
    }
    // Runs before the members are destroyed, so the form's slides are cleared while the form still
    // exists.
    ~EditorWithShow() { show::ClearSlides(form->document().Slides); }

    template <typename T>
    T* find(const char* name)
    {
        // Looks anywhere under the form; a missing widget is reported by name but not fatal, so
        // callers assert on the pointers before using them.
        T* widget = form->findChild<T*>(QLatin1String(name));
        EXPECT_TRUE(widget) << name;
        return widget;
    }
};

// Records what would be opened in the browser while it lives.
struct BrowserRecorder {
    // Local files are recorded as paths and other addresses as full URLs, so tests compare with
    // plain file names.
    QStringList opened;
    // Restored on destruction, so recorders nest and later tests get the hook that was in place
    // before.
    BrowserOpenHook previous;
    BrowserRecorder()
    {
        // Returns true for every address and starts no browser.
        previous = SetBrowserOpenHook([this](const QUrl& address) {
            opened << (address.isLocalFile() ? address.toLocalFile() : address.toString());
            return true;
        });
    }
    ~BrowserRecorder() { SetBrowserOpenHook(previous); }
};

} // namespace

TEST(EditorWebAlbumPage, ControlsShowTheirLabelsRangesAndDefaults)
{
    // Built without a parent or show, so these are the page's own defaults before any design is
    // loaded.
    WebAlbumPage page(nullptr);
    struct SpinCase {
        const char* name;
        const char* label;
        int low, high, value;
    };
    // Each entry: object name, exact label text, minimum, maximum and starting value.
    const SpinCase spins[] = {
        {"AnzEd", "Anzahl pro Zeilte:", 1, 50, 5},     {"BorderEd", "Rahmenbreite:", 0, 10, 3},
        {"WebBreitEd", "Breite:", 1, 1000, 90},        {"WebHochEd", "H\u00f6he:", 1, 1000, 90},
        {"Border2ED", "Rahmenbreite:", 0, 10, 3},
    };
    // Every box must exist, carry its label through a buddy, and have the listed range and value.
    for (const SpinCase& c : spins) {
        auto* box = page.findChild<QSpinBox*>(QLatin1String(c.name));
        ASSERT_TRUE(box) << c.name;
        EXPECT_EQ(labelOf(page, box), QString::fromUtf8(c.label)) << c.name;
        EXPECT_EQ(box->minimum(), c.low) << c.name;
        EXPECT_EQ(box->maximum(), c.high) << c.name;
        EXPECT_EQ(box->value(), c.value) << c.name;
    }
    auto* caption = page.findChild<QLineEdit*>(QStringLiteral("CaptionED"));
    auto* caption2 = page.findChild<QLineEdit*>(QStringLiteral("Caption2ED"));
    auto* freeText = page.findChild<QPlainTextEdit*>(QStringLiteral("FreeText"));
    auto* backlink = page.findChild<QCheckBox*>(QStringLiteral("backlink"));
    auto* colour = page.findChild<ColorBox*>(QStringLiteral("BKColorBox"));
    auto* colour2 = page.findChild<ColorBox*>(QStringLiteral("BKColorBox2"));
    auto* designs = page.findChild<QComboBox*>(QStringLiteral("TemplateBox"));
    auto* go = page.findChild<QToolButton*>(QStringLiteral("WebgoBtn"));
    auto* tabs = page.findChild<QTabWidget*>(QStringLiteral("WebPages"));
    ASSERT_TRUE(caption && caption2 && freeText && backlink && colour && colour2 && designs && go && tabs);
    EXPECT_EQ(caption->text(), QStringLiteral("Web FotoAlbum"));
    EXPECT_EQ(labelOf(page, caption), QString::fromUtf8("Überschrift:"));
    EXPECT_EQ(caption2->text(), QStringLiteral("Web FotoAlbum"));
    EXPECT_EQ(labelOf(page, caption2), QString::fromUtf8("Überschrift:"));
    EXPECT_EQ(freeText->toPlainText(),
              QString::fromUtf8("Klicken Sie auf die Bilder, um sie in Originalgröße zu sehen."));
    EXPECT_EQ(labelOf(page, freeText), QStringLiteral("Freier Text:"));
    EXPECT_TRUE(backlink->isChecked());
    EXPECT_EQ(backlink->text(), QString::fromUtf8("Link zur KOR-VAN Homepage einfügen - vielen Dank!"));
    EXPECT_EQ(colour->colour(), 0xC0C0C0u);
    EXPECT_EQ(labelOf(page, colour), QStringLiteral("Hintergrundfarbe:"));
    EXPECT_EQ(colour2->colour(), 0xFFFFFFu);
    EXPECT_EQ(labelOf(page, colour2), QStringLiteral("Hintergrundfarbe 2:"));
    EXPECT_EQ(labelOf(page, designs), QStringLiteral("Desgin-Vorlage:"));
    EXPECT_EQ(go->toolTip(), QStringLiteral("Web FotoAlbum erstellen"));
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabText(0), QString::fromUtf8("Übersicht"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Detail Seite"));
    EXPECT_EQ(tabs->tabText(2), QStringLiteral("Informationen zum Hochladen"));
    // The two caption boxes share one label; the second is told apart by sitting on the second
    // tab.
    EXPECT_TRUE(tabs->widget(1)->isAncestorOf(caption2));

    // The designs are the template folder's subfolders, the first selected;
    // files beside them are no designs.
    QTemporaryDir dir;
    // The designs are made in reverse order of their names, and a plain file is put beside them.
    for (const char* name : {"Zart", "Abend"})
        ASSERT_TRUE(QDir(dir.path()).mkpath(QLatin1String(name)));
    QFile stray(dir.filePath(QStringLiteral("liesmich.txt")));
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.close();
    // LoadDesigns gets the folder with a trailing slash.
    page.LoadDesigns(dir.path() + QChar('/'));
    ASSERT_EQ(designs->count(), 2);
    // Sorted by name, so Abend comes first though made second; liesmich.txt is left out.
    EXPECT_EQ(designs->itemText(0), QStringLiteral("Abend"));
    EXPECT_EQ(designs->itemText(1), QStringLiteral("Zart"));
    EXPECT_EQ(designs->currentIndex(), 0);

    // The page hands on what the controls say.
    caption->setText(QStringLiteral("Urlaub"));
    page.findChild<QSpinBox*>(QStringLiteral("AnzEd"))->setValue(7);
    backlink->setChecked(false);
    colour2->setColour(0x123456);
    designs->setCurrentIndex(1);
    // Options() reads the controls when called, so the changes just made must show in it.
    const exports::AlbumOptions options = page.Options();
    EXPECT_EQ(options.Caption, QStringLiteral("Urlaub"));
    EXPECT_EQ(options.PerRow, 7);
    EXPECT_FALSE(options.BackLink);
    EXPECT_EQ(options.BackColor2, 0x123456u);
    // Both paths are cleaned, so the trailing slash given to LoadDesigns or a doubled one does not
    // matter.
    EXPECT_EQ(QDir::cleanPath(options.DesignFolder), QDir::cleanPath(dir.filePath(QStringLiteral("Zart"))));
}

// The user's way: the caption and the thumbnails per row set on the page,
// the button pressed, the save dialog first cancelled (nothing written),
// then answered; the album's files are there, the preview shows the
// overview and its button hands the file to the browser.
TEST(EditorWebAlbumPage, WebgoBtnWritesTheAlbumAndShowsItInThePreview)
{
    EditorWithShow e;
    // Set up before any click, so no real browser opens during the test.
    BrowserRecorder browser;
    auto* caption = e.find<QLineEdit>("CaptionED");
    auto* perRow = e.find<QSpinBox>("AnzEd");
    auto* go = e.find<QToolButton>("WebgoBtn");
    auto* designs = e.find<QComboBox>("TemplateBox");
    auto* tabs = e.find<QTabWidget>("ShowPages");
    auto* preview = e.find<QWidget>("WebPreviewPage");
    auto* browserView = e.find<QTextBrowser>("WebBrowser");
    auto* open = e.find<QToolButton>("OpenBrowserBtn");
    ASSERT_TRUE(caption && perRow && go && designs && tabs && preview && browserView && open);
    // Only Klassisch was copied into the program folder.
    ASSERT_EQ(designs->count(), 1);
    EXPECT_EQ(designs->currentText(), QStringLiteral("Klassisch"));
    // No album exists yet, so there is nothing to open.
    EXPECT_FALSE(open->isEnabled());

    // The ö checks that the written page holds it as an HTML entity while the preview shows it as
    // ö again.
    caption->setText(QString::fromUtf8("Ferien in Köln"));
    perRow->setValue(1);
    const QString folder = e.dir.filePath(QStringLiteral("album"));
    const QString overview = folder + QStringLiteral("/index.htm");
    // The scripts answer message boxes and file dialogs in the user's place and record each one
    // shown while they live.
    platform::MessageBoxScript messages;
    platform::FileDialogScript dialogs;
    dialogs.cancel();
    go->click();
    // A cancelled dialog writes no folder and does not switch to the preview.
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_NE(tabs->currentWidget(), preview);

    dialogs.choose(overview);
    go->click();
    // The cancelled dialog counts too, so the answered one is the second.
    ASSERT_EQ(dialogs.shown().size(), 2u);
    EXPECT_EQ(dialogs.shown()[1].kind, platform::FileDialogKind::Save);
    EXPECT_EQ(dialogs.shown()[1].options.filter, QStringLiteral("HTML Dateien (*.htm)|*.htm; *.html"));
    EXPECT_EQ(dialogs.shown()[1].options.defaultExt, QStringLiteral("htm"));
    // No message box at all on a successful write.
    EXPECT_TRUE(messages.shown().empty());
    EXPECT_EQ(e.form->ProStatus(), 0);

    // The overview links thumbnails in mini/ and detail pages in html/ by relative paths; each
    // detail page reaches its picture in pics/ through ../pics/.
    const QString page = readFile(overview);
    EXPECT_TRUE(page.contains(QStringLiteral("Ferien in K&ouml;ln"))) << page.toStdString();
    for (const char* name : {"foto1", "foto2"}) {
        const QString base = QLatin1String(name);
        EXPECT_TRUE(page.contains(QStringLiteral("./mini/") + base + QStringLiteral(".jpg"))) << name;
        EXPECT_TRUE(page.contains(QStringLiteral("./html/") + base + QStringLiteral(".htm"))) << name;
        EXPECT_TRUE(readFile(folder + QStringLiteral("/html/") + base + QStringLiteral(".htm"))
                        .contains(QStringLiteral("../pics/") + base + QStringLiteral(".jpg")))
            << name;
        DibGuard picture;
        DibGuard thumb;
        raster::OpenDib(picture.out(), folder + QStringLiteral("/pics/") + base + QStringLiteral(".jpg"),
                        raster::FormatAuto, nullptr);
        raster::OpenDib(thumb.out(), folder + QStringLiteral("/mini/") + base + QStringLiteral(".jpg"),
                        raster::FormatAuto, nullptr);
        // The full picture keeps the photo's 160 width; the thumbnail is 90 wide, the width box's
        // default, and 120 * 90 / 160 = 67.5 gives 67 high, so the aspect is kept rather than the
        // 90 of the height box.
        EXPECT_EQ(raster::DibWidth(picture.get()), 160) << name;
        EXPECT_EQ(raster::DibWidth(thumb.get()), 90) << name;
        EXPECT_EQ(raster::DibHeight(thumb.get()), 67) << name;
    }

    // After writing, the editor turns to the preview and loads the overview there.
    EXPECT_EQ(tabs->currentWidget(), preview);
    EXPECT_EQ(browserView->source(), QUrl::fromLocalFile(overview));
    EXPECT_TRUE(browserView->toPlainText().contains(QString::fromUtf8("Ferien in Köln")))
        << browserView->toPlainText().toStdString();
    // Only once an album is shown does the open button hand it to the browser.
    ASSERT_TRUE(open->isEnabled());
    open->click();
    EXPECT_EQ(browser.opened, QStringList{overview});
}

// A picture retouched in the editor goes into the album as retouched, also
// after the show was saved and opened again; an untouched one gives the
// picture its file gives.
TEST(EditorWebAlbumPage, RetouchedPicturesGoIntoTheAlbumAsRetouched)
{
    EditorWithShow e;
    BrowserRecorder browser;
    auto* tabs = e.find<QTabWidget>("BilderPages");
    auto* retouch = e.find<RetouchPage>("RetouchPage");
    ASSERT_TRUE(tabs && retouch);
    // With review index 1 the rotation lands on slide 0, the blue photo, as the width check below
    // shows.
    e.form->SetReviewIndex(1);
    tabs->setCurrentWidget(retouch);
    // Triggered through its action by object name, as from the menu.
    retouch->findChild<QAction*>(QStringLiteral("N90nachlinksrotieren1"))->trigger();
    const show::PictureHold turnedHold = show::FullPicture(*e.form->document().slide(0));
    const raster::TDibRecord& turned = turnedHold.dib();
    // A quarter turn of the 160 x 120 photo makes it 120 wide.
    ASSERT_EQ(raster::DibWidth(turned), 120);

    // What the untouched second photo's file gives as an album picture.
    const QString fromFile = e.dir.filePath(QStringLiteral("vomfile.jpg"));
    {
        DibGuard read;
        raster::OpenDib(read.out(), e.dir.filePath(QStringLiteral("foto2.jpg")), raster::FormatAuto, nullptr);
        ASSERT_EQ(raster::SaveDib(read.get(), fromFile, raster::FormatJPG, nullptr), 1);
    }
    // Fresh scripts for each album, so each writing sees only its own boxes; returns the pics
    // folder with a trailing slash.
    const auto writeAlbum = [&](const QString& name) {
        platform::MessageBoxScript messages;
        platform::FileDialogScript dialogs;
        dialogs.choose(e.dir.filePath(name + QStringLiteral("/index.htm")));
        e.find<QToolButton>("WebgoBtn")->click();
        EXPECT_TRUE(messages.shown().empty());
        return e.dir.filePath(name + QStringLiteral("/pics/"));
    };
    const auto expectAlbum = [&](const QString& pics) {
        DibGuard picture;
        raster::OpenDib(picture.out(), pics + QStringLiteral("foto1.jpg"), raster::FormatAuto, nullptr);
        ASSERT_TRUE(picture);
        // 120 x 160: the turned photo, not the file on disk.
        EXPECT_EQ(raster::DibWidth(picture.get()), 120);
        EXPECT_EQ(raster::DibHeight(picture.get()), 160);
        // The middle of the 120 x 160 picture; a tolerance of 8 allows for JPEG loss.
        const uint32_t colour = raster::getpixel(picture.get(), 60, 80);
        EXPECT_NEAR(int(colour & 0xFF), 0xC0, 8); // the photo's 0x2040C0, turned
        EXPECT_NEAR(int((colour >> 16) & 0xFF), 0x20, 8);
        EXPECT_EQ(testutil::readFile(pics + QStringLiteral("foto2.jpg")), testutil::readFile(fromFile));
    };
    expectAlbum(writeAlbum(QStringLiteral("eins")));

    // Saves the show with its retouch and opens it again, so the second album is built from what
    // was saved.
    e.find<QToolButton>("SaveBtn")->click();
    ASSERT_TRUE(e.form->OpenFile(e.dir.filePath(QStringLiteral("urlaub.sli"))));
    expectAlbum(writeAlbum(QStringLiteral("zwei")));
}

// A folder that cannot be made is told in a message; the preview stays as
// it was.
TEST(EditorWebAlbumPage, AFolderThatCannotBeMadeIsToldAndNothingIsShown)
{
    EditorWithShow e;
    // A plain file named datei stands where the album's parent folder would have to be, so making
    // datei/album fails.
    QFile blocker(e.dir.filePath(QStringLiteral("datei")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    platform::MessageBoxScript messages;
    platform::FileDialogScript dialogs;
    dialogs.choose(e.dir.filePath(QStringLiteral("datei/album/index.htm")));
    e.find<QToolButton>("WebgoBtn")->click();
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].text, QStringLiteral("Konnte das Verzeichnis nicht erstellen!"));
    EXPECT_EQ(messages.shown()[0].caption, QStringLiteral("Fehler"));
    EXPECT_EQ(messages.shown()[0].icon, platform::MsgIcon::Error);
    // The preview never loaded anything, so its open button stays disabled.
    EXPECT_TRUE(e.find<QTextBrowser>("WebBrowser")->source().isEmpty());
    EXPECT_FALSE(e.find<QToolButton>("OpenBrowserBtn")->isEnabled());
}

// Clicks on the preview's links: the album's own pages open in the preview,
// an outside address in the user's browser, and the preview stays.
TEST(EditorWebAlbumPage, OutsideLinksOpenInTheBrowserAndThePreviewStays)
{
    EditorWithShow e;
    BrowserRecorder browser;
    platform::MessageBoxScript messages;
    platform::FileDialogScript dialogs;
    const QString overview = e.dir.filePath(QStringLiteral("album/index.htm"));
    auto* showPages = e.find<QTabWidget>("ShowPages");
    // Both tab levels brought to the web album page, as the user would, so the preview it turns to
    // is on screen.
    e.find<QTabWidget>("MainPages")->setCurrentWidget(showPages);
    showPages->setCurrentWidget(e.find<QWidget>("WebAlbumPage"));
    dialogs.choose(overview);
    e.find<QToolButton>("WebgoBtn")->click();
    auto* view = e.find<QTextBrowser>("WebBrowser");
    ASSERT_EQ(view->source(), QUrl::fromLocalFile(overview));
    // Lets pending layout and paint events run before text positions are turned into mouse
    // coordinates.
    QApplication::processEvents();

    // Clicks the middle of the first piece of text linking to an address
    // that satisfies wanted.
    auto clickLink = [&](const std::function<bool(const QString&)>& wanted) {
        // A link may span several fragments, runs of one format; the first fragment whose anchor
        // passes wanted is clicked.
        for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (!fragment.charFormat().isAnchor() || !wanted(fragment.charFormat().anchorHref()))
                    continue;
                QTextCursor cursor(view->document());
                cursor.setPosition(fragment.position() + fragment.length() / 2);
                view->setTextCursor(cursor);
                // Scrolls the link into view; otherwise the point could lie outside the viewport.
                view->ensureCursorVisible();
                const QPoint at = view->cursorRect(cursor).center();
                // The click goes to the viewport, where QTextBrowser handles mouse input.
                QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(clickLink([](const QString& href) { return href.startsWith(QLatin1String("http")); }));
    // Exactly one address reached the recorder, and the preview keeps the overview.
    ASSERT_EQ(browser.opened.size(), 1);
    EXPECT_TRUE(browser.opened[0].startsWith(QLatin1String("http"))) << browser.opened[0].toStdString();
    EXPECT_EQ(view->source(), QUrl::fromLocalFile(overview));
    EXPECT_TRUE(view->toPlainText().contains(QStringLiteral("Web FotoAlbum")));

    ASSERT_TRUE(clickLink([](const QString& href) { return href.startsWith(QLatin1String("./html/")); }));
    // The album's own page opens in the preview with no further browser call; in document order
    // the first ./html/ link is foto1's.
    EXPECT_EQ(browser.opened.size(), 1);
    EXPECT_EQ(view->source(), QUrl::fromLocalFile(e.dir.filePath(QStringLiteral("album/html/foto1.htm"))));
    EXPECT_TRUE(messages.shown().empty());
}

// A design with a file missing is told before a name is asked for.
TEST(EditorWebAlbumPage, AMissingDesignFileIsToldBeforeTheNameIsAsked)
{
    EditorWithShow e;
    const QString missing = e.dir.filePath(QStringLiteral("template/Klassisch/detail.htm"));
    // Removed from the copied design only; the source folder stays whole.
    ASSERT_TRUE(QFile::remove(missing));
    platform::MessageBoxScript messages;
    platform::FileDialogScript dialogs;
    dialogs.choose(e.dir.filePath(QStringLiteral("album/index.htm")));
    e.find<QToolButton>("WebgoBtn")->click();
    // No save dialog was shown: the design is checked before a name is asked for, so no folder is
    // made either.
    EXPECT_TRUE(dialogs.shown().empty());
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_TRUE(messages.shown()[0].text.startsWith(QStringLiteral("Fehler: Die Vorlagen-Datei ")))
        << messages.shown()[0].text.toStdString();
    EXPECT_TRUE(messages.shown()[0].text.contains(QStringLiteral("detail.htm")));
    EXPECT_FALSE(QFileInfo::exists(e.dir.filePath(QStringLiteral("album"))));
}

// Pictures of both pages for a look at their layout (run by name).
TEST(EditorWebAlbumPage, DISABLED_Shots)
{
    // LUMIVOX_SHOT_DIR picks the folder, /tmp otherwise; the DISABLED_ prefix keeps gtest from
    // running this test unless disabled tests are asked for.
    const QString folder = qEnvironmentVariable("LUMIVOX_SHOT_DIR", QStringLiteral("/tmp"));
    EXPECT_TRUE(SaveWebAlbumPageShot(folder + QStringLiteral("/webalbumpage.png")));
    EXPECT_TRUE(SaveWebPreviewPageShot(folder + QStringLiteral("/webpreviewpage.png")));
}
