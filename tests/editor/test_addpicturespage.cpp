// What a new user meets on "Bilder hinzufügen" and in the file dialogs:
// where the browser and each dialog start, the file list following the
// folder tree and the favourites however they are chosen, the preview of a
// file before it is added, and the file list's German columns.

#include "editor/addpicturespage.h"
#include "editor/filepreview.h"
#include "editor/mainform.h"
#include "platform/filedialog.h"
#include "platform/language.h"
#include "platform/msgbox.h"
#include "raster/rasterio.h"
#include "show/showfile.h"
#include "tests/testutil.h"
#include "tests/userhome.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

#include <atomic>
#include <semaphore>

namespace {

// The editor with a program folder of its own (which no dialog and no
// browser may start in).
struct Editor {
    QTemporaryDir dir;
    std::unique_ptr<editor::TMainForm> form;

    Editor() { form = std::make_unique<editor::TMainForm>(QStringList{}, dir.path()); }
    ~Editor() { show::ClearSlides(form->document().Slides); }
    template <typename T> T* find(const char* name) const
    {
        T* widget = form->findChild<T*>(QLatin1String(name));
        EXPECT_TRUE(widget) << name;
        return widget;
    }
    editor::AddPicturesPage* page() const { return find<editor::AddPicturesPage>("AddPicturesPage"); }
    QTreeView* tree() const { return find<QTreeView>("JamShellTree1"); }
    QTreeView* files() const { return find<QTreeView>("JamShellList1"); }
    // The folder the tree's current entry is, with a trailing "/".
    QString treeFolder() const
    {
        const auto* model = static_cast<const QFileSystemModel*>(tree()->model());
        return model->filePath(tree()->currentIndex()) + QChar('/');
    }
    // The names the file list shows, in its order.
    QStringList listed() const
    {
        QStringList names;
        const QAbstractItemModel* model = files()->model();
        for (int row = 0; row < model->rowCount(files()->rootIndex()); ++row)
            names << model->index(row, 0, files()->rootIndex()).data().toString();
        return names;
    }
    // The row of the file list showing name (invalid when none).
    QModelIndex row(const QString& name) const
    {
        const QAbstractItemModel* model = files()->model();
        for (int row = 0; row < model->rowCount(files()->rootIndex()); ++row) {
            const QModelIndex index = model->index(row, 0, files()->rootIndex());
            if (index.data().toString() == name)
                return index;
        }
        return {};
    }
};

void writeJpeg(const QString& path, int width, int height, uint32_t colour)
{
    raster::DibGuard picture(testutil::solidImage(width, height, colour));
    ASSERT_EQ(raster::SaveDib(picture.get(), path, 7, nullptr), 1) << path.toStdString();
}

// Runs the event loop until done() holds; false after a generous bound.
template <typename Done> bool waitFor(Done done)
{
    QDeadlineTimer deadline(30000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

void click(QAbstractItemView* view, const QModelIndex& index)
{
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
}

// The colour at (x, y) of what the widget shows.
QColor shownColour(QWidget* widget, int x, int y)
{
    return widget->grab().toImage().pixelColor(x, y);
}

bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 &&
           std::abs(a.blue() - b.blue()) <= 8;
}

} // namespace

TEST(EditorFolders, TheBrowserOpensWherePicturesWereLastAddedFrom)
{
    testutil::PrivateHome home;
    QTemporaryDir root;
    const QString holiday = QDir(root.path()).canonicalPath() + QStringLiteral("/Urlaub/");
    QDir().mkpath(holiday);
    writeJpeg(holiday + "strand.jpg", 16, 12, 0x0000FF);

    // At first in the user's pictures folder, never the program's.
    {
        Editor e;
        EXPECT_EQ(e.page()->Folder(), home.pictures());
        EXPECT_EQ(e.treeFolder(), home.pictures());
        // Pictures added from a folder through the browser...
        ASSERT_TRUE(e.page()->SetFolder(holiday));
        ASSERT_TRUE(waitFor([&] { return e.listed() == QStringList{"strand.jpg"}; }));
        e.files()->selectAll();
        e.find<QPushButton>("AddBtn")->click();
        ASSERT_EQ(e.form->document().Slides.Count(), 1u);
    }
    // ... are where it opens next time.
    {
        Editor e;
        EXPECT_EQ(e.page()->Folder(), holiday);
        EXPECT_EQ(e.treeFolder(), holiday);
    }
    // A folder that is gone gives way to the pictures folder, and without
    // one to the home folder.
    ASSERT_TRUE(QDir(holiday).removeRecursively());
    {
        Editor e;
        EXPECT_EQ(e.page()->Folder(), home.pictures());
    }
    {
        testutil::PrivateHome bare(false);
        Editor e;
        EXPECT_EQ(e.page()->Folder(), bare.path());
    }
}

TEST(EditorFolders, EachKindOfDialogStartsInItsOwnFolder)
{
    testutil::PrivateHome home;
    QTemporaryDir root;
    const QString base = QDir(root.path()).canonicalPath() + QChar('/');
    for (const char* folder : {"shows", "bilder", "musik", "export"})
        QDir(base).mkpath(QLatin1String(folder));
    writeJpeg(base + "bilder/a.jpg", 8, 6, 0x00FF00);

    struct Dialog {
        const char* button;
        QString firstStart; // in a new user's editor
        QString chosen;     // the file chosen there
        QString nextStart;  // in the next editor
    };
    const Dialog dialogs[] = {
        {"OpenBtn", home.path(), base + "shows/reise.sli", base + "shows/"},
        {"AddFilesBtn", home.pictures(), base + "bilder/a.jpg", base + "bilder/"},
        {"MidiNameBtn", home.path(), base + "musik/lied.mid", base + "musik/"},
        // The same kind as "Öffnen...": where the show was looked for.
        {"SaveAsBtn", base + "shows/", QString(), base + "shows/"},
        // A slide's sound starts where the music was taken from.
        {"SoundFBtn", base + "musik/", QString(), base + "musik/"},
    };
    for (int round = 0; round < 2; ++round) {
        Editor e;
        platform::MessageBoxScript boxes; // "Datei/Öffnen", and the show that is not there
        boxes.answer(platform::MsgAnswer::Ok); // go on without saving the slide added here
        show::AddNewSlide(e.form->document(), testutil::solidImage(8, 6, 0x102030), base + "bilder/b.jpg");
        e.form->UpdateListBox(); // the sound box works on a slide
        for (const Dialog& d : dialogs) {
            platform::FileDialogScript script;
            if (round == 0 && !d.chosen.isEmpty())
                script.choose(d.chosen);
            auto* button = e.find<QAbstractButton>(d.button);
            ASSERT_TRUE(button && button->isEnabled()) << d.button;
            button->click();
            ASSERT_EQ(script.shown().size(), 1u) << d.button;
            EXPECT_EQ(script.shown()[0].startFolder, round == 0 ? d.firstStart : d.nextStart) << d.button;
        }
    }
}

TEST(EditorFolders, TheFileListFollowsTheTreeAndTheFavourites)
{
    testutil::PrivateHome home;
    QTemporaryDir root;
    const QString base = QDir(root.path()).canonicalPath() + QChar('/');
    QDir(base).mkpath("a");
    QDir(base).mkpath("b");
    writeJpeg(base + "a/eins.jpg", 8, 6, 0x0000FF);
    writeJpeg(base + "b/zwei.jpg", 8, 6, 0x00FF00);
    Editor e;
    e.form->show();
    auto* tree = e.tree();
    ASSERT_TRUE(e.page()->SetFolder(base + "a"));
    // The tree lists a folder and sorts it on its own time.
    const QModelIndex parent = tree->currentIndex().parent();
    ASSERT_TRUE(waitFor([&] {
        return tree->model()->rowCount(parent) == 2 && tree->model()->index(1, 0, parent).data().toString() == "b";
    }));

    // The arrow key moves the tree to "b": the list shows b's files, and
    // "Hinzufügen" adds from there.
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_Down);
    ASSERT_EQ(e.treeFolder(), base + "b/");
    EXPECT_EQ(e.page()->Folder(), base + "b/");
    ASSERT_TRUE(waitFor([&] { return e.listed() == QStringList{"zwei.jpg"}; }));
    e.files()->selectAll();
    e.find<QPushButton>("AddBtn")->click();
    ASSERT_EQ(e.form->document().Slides.Count(), 1u);
    EXPECT_EQ(show::StringText(e.form->document().slide(0)->FileName), base + "b/zwei.jpg");

    // Up and Enter: back on "a".
    QTest::keyClick(tree, Qt::Key_Up);
    QTest::keyClick(tree, Qt::Key_Return);
    EXPECT_EQ(e.page()->Folder(), base + "a/");
    ASSERT_TRUE(waitFor([&] { return e.listed() == QStringList{"eins.jpg"}; }));

    // One click on a favourite: the tree goes there and the list shows its
    // files. A favourite that is gone changes nothing.
    auto* favourites = e.find<QListWidget>("PrefListBox");
    ASSERT_EQ(favourites->count(), 1);
    EXPECT_EQ(favourites->item(0)->text(), base + "b/");
    click(favourites, favourites->model()->index(0, 0));
    EXPECT_EQ(e.page()->Folder(), base + "b/");
    EXPECT_EQ(e.treeFolder(), base + "b/");
    ASSERT_TRUE(waitFor([&] { return e.listed() == QStringList{"zwei.jpg"}; }));
    favourites->addItem(base + "weg/");
    click(favourites, favourites->model()->index(1, 0));
    EXPECT_EQ(e.page()->Folder(), base + "b/");
    EXPECT_EQ(e.listed(), QStringList{"zwei.jpg"});
    e.form->hide();
}

TEST(EditorAddPictures, APictureShowsBeforeItIsAdded)
{
    testutil::PrivateHome home;
    QTemporaryDir root;
    const QString base = QDir(root.path()).canonicalPath() + QChar('/');
    // Photos as they come from a camera, 3 megapixels each.
    writeJpeg(base + "rot.jpg", 2000, 1500, 0x0000FF);
    writeJpeg(base + "gruen.jpg", 2000, 1500, 0x00FF00);
    writeJpeg(base + "blau.jpg", 1500, 2000, 0xFF0000);
    Editor e;
    e.form->resize(1000, 700);
    e.form->show();
    auto* page = e.page();
    auto* preview = e.find<QWidget>("DibPrevPaint");
    auto* files = e.files();
    ASSERT_TRUE(page->SetFolder(base));
    ASSERT_TRUE(waitFor([&] { return e.listed().size() == 3; }));

    // Three files chosen one after the other, faster than they are read:
    // the last one is shown, and stays.
    files->setFocus();
    click(files, e.row("rot.jpg"));
    click(files, e.row("blau.jpg"));
    click(files, e.row("gruen.jpg"));
    ASSERT_TRUE(waitFor([&] { return page->PreviewedFile() == base + "gruen.jpg"; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(page->PreviewedFile(), base + "gruen.jpg");
    EXPECT_TRUE(near(shownColour(preview, 5, 5), QColor(0, 255, 0)));
    // Nothing full-size is kept for the preview.
    EXPECT_EQ(raster::liveImageCount(), 0);

    // The arrow key chooses as well.
    QTest::keyClick(files, Qt::Key_Down); // "gruen.jpg" is followed by "rot.jpg"
    ASSERT_TRUE(waitFor([&] { return page->PreviewedFile() == base + "rot.jpg"; }));
    EXPECT_TRUE(near(shownColour(preview, 5, 5), QColor(255, 0, 0)));

    // Adding it shows the new slide; a slide focused in the list of slides
    // is shown again after a file was.
    e.find<QPushButton>("AddBtn")->click();
    ASSERT_EQ(e.form->document().Slides.Count(), 1u);
    EXPECT_EQ(page->PreviewedFile(), "");
    EXPECT_TRUE(near(shownColour(preview, 5, 5), QColor(255, 0, 0)));
    click(files, e.row("blau.jpg"));
    ASSERT_TRUE(waitFor([&] { return page->PreviewedFile() == base + "blau.jpg"; }));
    EXPECT_TRUE(near(shownColour(preview, 5, 5), QColor(0, 0, 255)));
    click(files, e.row("blau.jpg")); // once more: it stays, read once
    EXPECT_EQ(page->PreviewedFile(), base + "blau.jpg");
    auto* slides = e.find<QListWidget>("ImageList");
    click(slides, slides->model()->index(0, 0));
    EXPECT_EQ(page->PreviewedFile(), "");
    EXPECT_TRUE(near(shownColour(preview, 5, 5), QColor(255, 0, 0)));
    e.form->hide();
}

// Only the newest request is ever delivered, as a copy no larger than the
// bounds, also when older ones were being read meanwhile; a file that is no
// picture gives a null copy.
TEST(EditorAddPictures, ThePreviewReaderDeliversTheNewestOnly)
{
    QTemporaryDir root;
    const QString base = QDir(root.path()).canonicalPath() + QChar('/');
    writeJpeg(base + "rot.jpg", 2000, 1500, 0x0000FF);
    writeJpeg(base + "gruen.jpg", 2000, 1500, 0x00FF00);
    testutil::writeFile(base + "kaputt.jpg", "kein Bild");
    // The first file is held in the reader until the others were asked for.
    std::atomic<bool> reading{false};
    std::binary_semaphore go{0};
    const auto reader = [&](const QString& path, QSize bounds) {
        if (path.endsWith("rot.jpg")) {
            reading = true;
            go.acquire();
        }
        return editor::FilePreviewLoader::ReadPreview(path, bounds);
    };
    editor::FilePreviewLoader loader(QSize(400, 400), reader);
    QSignalSpy delivered(&loader, &editor::FilePreviewLoader::ready);
    loader.request(base + "rot.jpg");
    ASSERT_TRUE(waitFor([&] { return reading.load(); }));
    loader.request(base + "kaputt.jpg");
    loader.request(base + "gruen.jpg");
    go.release();
    ASSERT_TRUE(waitFor([&] { return !loader.busy(); }));
    QCoreApplication::processEvents();
    ASSERT_EQ(delivered.size(), 1);
    EXPECT_EQ(delivered[0][0].toString(), base + "gruen.jpg");
    const QImage copy = delivered[0][1].value<QImage>();
    EXPECT_EQ(copy.size(), QSize(400, 300));
    EXPECT_TRUE(near(copy.pixelColor(200, 150), QColor(0, 255, 0)));
    EXPECT_EQ(raster::liveImageCount(), 0);

    loader.request(base + "kaputt.jpg");
    ASSERT_TRUE(waitFor([&] { return !loader.busy(); }));
    ASSERT_EQ(delivered.size(), 2);
    EXPECT_TRUE(delivered[1][1].value<QImage>().isNull());
    EXPECT_EQ(editor::FitWithin(QSize(300, 200), QSize(400, 400)), QSize(300, 200)); // never enlarged
}

TEST(EditorAddPictures, TheFileListSpeaksGerman)
{
    const platform::GermanLanguage german;
    QTemporaryDir root;
    const QString base = QDir(root.path()).canonicalPath() + QChar('/');
    writeJpeg(base + "foto.jpg", 64, 48, 0x808080);
    QFile photo(base + "foto.jpg");
    ASSERT_TRUE(photo.open(QIODevice::ReadWrite));
    ASSERT_TRUE(photo.setFileTime(QDateTime(QDate(2024, 3, 5), QTime(14, 7)), QFileDevice::FileModificationTime));
    photo.close();
    Editor e;
    ASSERT_TRUE(e.page()->SetFolder(base));
    QModelIndex row;
    ASSERT_TRUE(waitFor([&] {
        row = e.row("foto.jpg");
        return row.isValid() && !row.siblingAtColumn(2).data().toString().isEmpty();
    }));
    const QAbstractItemModel* model = e.files()->model();
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QString::fromUtf8("Gr\u00f6\u00dfe"));
    EXPECT_EQ(row.siblingAtColumn(2).data().toString(), "JPEG-Bild");
    // Day before month, as in 05.03.24.
    EXPECT_TRUE(row.siblingAtColumn(3).data().toString().startsWith("05.03.")) << row.siblingAtColumn(3).data().toString().toStdString();
    EXPECT_FALSE(row.siblingAtColumn(1).data().toString().contains("iB")) << row.siblingAtColumn(1).data().toString().toStdString();
}
