// The editor's main window as a user meets it: the file commands and their
// questions, the caption, the progress panel, adding pictures through the
// file browser, the favourite folders, and the start-up list of windows.

#include "editor/addpicturespage.h"
#include "editor/mainform.h"
#include "editor/startupforms.h"
#include "imageeditor/dibmainform.h"
#include "platform/filedialog.h"
#include "platform/messages.h"
#include "platform/msgbox.h"
#include "platform/scanner.h"
#include "raster/codec.h"
#include "raster/dibguard.h"
#include "raster/rasterio.h"
#include "show/picturestore.h"
#include "show/progresspanel.h"
#include "show/showfile.h"
#include "show/showform.h"
#include "tests/testutil.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QWheelEvent>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>

using platform::MsgAnswer;

namespace {

// The caption the window carries while no show file is named; the tests compare against it after
// New, before a command-line show is read, and when a window starts with no arguments.
const QString kUntitled = QStringLiteral("KOR-VAN Lumivox 3.0 - [Unbenannt.sli]");

// The editor with a program folder of its own, so that its folders.dat is
// the test's.
struct Editor {
    // The form's program folder, so its folders.dat lands here. Members are destroyed in reverse
    // order of declaration, so the form below goes before this folder is removed.
    QTemporaryDir dir;
    // Built in the constructor once the folder exists, and held by pointer so that a test can pass
    // its own command line.
    std::unique_ptr<editor::TMainForm> form;

    // The arguments are the form's command line; the default empty list opens no show at start.
    explicit Editor(const QStringList& arguments = {})
    {
        form = std::make_unique<editor::TMainForm>(arguments, dir.path());
    }
    // Only joins the name onto the temporary folder; it creates no file.
    QString path(const QString& name) const { return dir.filePath(name); }
    // Searches every descendant of the form by object name. A missing widget is recorded as a
    // failure that names it, and null is returned.
    template <typename T> T* find(const char* name) const
    {
        T* widget = form->findChild<T*>(QLatin1String(name));
        EXPECT_TRUE(widget) << name;
        return widget;
    }
    // The texts of the ImageList rows in list order. As the tests show, a row holds only the
    // file's name: a slide stored as "/bilder/a.jpg" is listed as "a.jpg".
    QStringList imageList() const
    {
        QStringList names;
        auto* list = find<QListWidget>("ImageList");
        for (int i = 0; i < list->count(); ++i)
            names << list->item(i)->text();
        return names;
    }
    // The slides' FileName strings exactly as the document stores them, with any folder, in slide
    // order; compare with imageList.
    QStringList slideNames() const
    {
        QStringList names;
        for (uint32_t i = 0; i < form->document().Slides.Count(); ++i)
            names << show::StringText(form->document().slide(i)->FileName);
        return names;
    }
};

// A picture of one colour, written through SaveDib, which must return 1; on failure the message
// names the path.
void writeJpeg(const QString& path, int width, int height, uint32_t colour)
{
    raster::DibGuard picture(testutil::solidImage(width, height, colour));
    ASSERT_EQ(raster::SaveDib(picture.get(), path, 7, nullptr), 1) << path.toStdString();
}

// Each name becomes a slide with the same small picture. The music file is set so that a test can
// tell these settings from the window's own after a failed open.
void writeShow(const QString& path, const QStringList& names)
{
    show::ShowDocument show;
    for (const QString& name : names)
        show::AddNewSlide(show, testutil::solidImage(8, 6, 0x336699), name);
    show.Settings.MusicFile = QStringLiteral("/musik/titel.mid");
    ASSERT_TRUE(show::SaveFile(show, path, false));
    show::ClearSlides(show.Slides);
}

// Runs the event loop until done() holds; fails after a generous bound.
template <typename Done> bool waitFor(Done done)
{
    QDeadlineTimer deadline(30000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more after the loop, so the caller's assertion reflects the state the loop ended
    // in.
    return done();
}

} // namespace

// Takes one show through Save on an untitled show, Save to its known name, New, and Open, checking
// the caption and the questions at each step.
TEST(EditorMainForm, FileCommandsSetTheCaptionAndAskFirst)
{
    Editor e;
    EXPECT_EQ(e.form->windowTitle(), kUntitled);
    EXPECT_EQ(e.form->document().Slides.GrowBy(), 100u);
    show::AddNewSlide(e.form->document(), testutil::solidImage(8, 6, 0x112233), QStringLiteral("/bilder/a.jpg"));
    e.form->document().Settings.MusicFile = QStringLiteral("/musik/lied.mp3");
    // The document was changed directly, so the window's lists are refreshed from it before any
    // command reads them.
    e.form->UpdateListBox();

    // Save on an untitled show is Save as; the chosen name gets ".sli".
    {
        // The script answers the next file dialog with this path and records each dialog it sees;
        // it ends with its block.
        platform::FileDialogScript files;
        files.choose(e.path("urlaub"));
        e.find<QToolButton>("SaveBtn")->click();
        ASSERT_EQ(files.shown().size(), 1u);
        EXPECT_EQ(files.shown()[0].kind, platform::FileDialogKind::Save);
        EXPECT_EQ(files.shown()[0].options.filter, "Lumivox-Dateien|*.sli");
    }
    // "urlaub" was chosen, so the file and the caption carry "urlaub.sli".
    EXPECT_EQ(e.form->windowTitle(), "KOR-VAN Lumivox 3.0 - [urlaub.sli]");
    // A show file starts with the same text the caption starts with.
    EXPECT_TRUE(testutil::readFile(e.path("urlaub.sli")).startsWith("KOR-VAN Lumivox 3.0"));

    // Save now writes to that name without asking.
    {
        platform::FileDialogScript files;
        // The file is removed first, so its presence afterwards proves that Save wrote it again
        // rather than left the old one.
        QFile::remove(e.path("urlaub.sli"));
        e.find<QToolButton>("SaveBtn")->click();
        EXPECT_TRUE(files.shown().empty());
        EXPECT_TRUE(QFile::exists(e.path("urlaub.sli")));
    }

    // New asks; Cancel changes nothing, OK empties the show but keeps its
    // settings.
    {
        platform::MessageBoxScript boxes;
        // Cancel answers the first question, Ok the second; both boxes go through the same script,
        // so shown() lists two.
        boxes.answer(MsgAnswer::Cancel);
        e.find<QToolButton>("NewBtn")->click();
        EXPECT_EQ(e.form->document().Slides.Count(), 1u);
        boxes.answer(MsgAnswer::Ok);
        e.find<QToolButton>("NewBtn")->click();
        ASSERT_EQ(boxes.shown().size(), 2u);
        EXPECT_EQ(boxes.shown()[0].text, "Hiermit gehen alle nicht gespeicherten Informationen verloren.");
        EXPECT_EQ(boxes.shown()[0].caption, "Datei/Neu");
        EXPECT_EQ(boxes.shown()[0].icon, platform::MsgIcon::Information);
        EXPECT_EQ(boxes.shown()[0].buttons, platform::MsgButtons::OkCancel);
    }
    // After New: no slides, the music setting kept, the caption back to untitled, and DelBtn
    // disabled for the empty list.
    EXPECT_EQ(e.form->document().Slides.Count(), 0u);
    EXPECT_EQ(e.form->document().Settings.MusicFile, "/musik/lied.mp3");
    EXPECT_EQ(e.form->windowTitle(), kUntitled);
    EXPECT_TRUE(e.imageList().isEmpty());
    EXPECT_FALSE(e.find<QPushButton>("DelBtn")->isEnabled());

    // Open asks, then reads the chosen show.
    {
        // Open shows the question box first, then the file dialog; both scripts are needed.
        platform::MessageBoxScript boxes;
        platform::FileDialogScript files;
        files.choose(e.path("urlaub.sli"));
        e.find<QToolButton>("OpenBtn")->click();
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].caption, QString::fromUtf8("Datei/\u00d6ffnen"));
        EXPECT_EQ(files.shown()[0].kind, platform::FileDialogKind::Open);
    }
    EXPECT_EQ(e.form->windowTitle(), "KOR-VAN Lumivox 3.0 - [urlaub.sli]");
    // The slide was saved as "/bilder/a.jpg"; the list shows only "a.jpg".
    EXPECT_EQ(e.imageList(), QStringList{"a.jpg"});
    EXPECT_TRUE(e.find<QPushButton>("DelBtn")->isEnabled());
    // Every test releases its document's slides with ClearSlides before the document goes.
    show::ClearSlides(e.form->document().Slides);
}

// Three failing commands in a row, each with its own message, and none of them may touch the show
// that is open.
TEST(EditorMainForm, AFailedOpenOrSaveKeepsTheShowItsNameAndCaption)
{
    Editor e;
    writeShow(e.path("alt.sli"), {QStringLiteral("/bilder/eins.jpg"), QStringLiteral("/bilder/zwei.jpg")});
    ASSERT_TRUE(e.form->OpenFile(e.path("alt.sli")));
    // The header differs from a real one only in case ("LUMIVOX" against the "Lumivox" the saved
    // files start with), and that is enough to reject it.
    testutil::writeFile(e.path("kaputt.sli"), "KOR-VAN LUMIVOX 3.0 und mehr");
    {
        platform::MessageBoxScript boxes;
        EXPECT_FALSE(e.form->OpenFile(e.path("kaputt.sli")));
        EXPECT_FALSE(e.form->OpenFile(e.path("fehlt.sli")));
        // The folder "kein/ordner" does not exist and the save does not create it.
        EXPECT_FALSE(e.form->SaveFile(e.path("kein/ordner/neu.sli"), false));
        // One message for each call in call order; each names the file by its name alone, not its
        // path.
        EXPECT_EQ(boxes.texts(),
                  (QStringList{QString::fromUtf8("Die Datei ist keine g\u00fcltige \"Lumivox 3\"-Datei!"),
                               QString::fromUtf8("Lumivox \u00f6ffnen: Konnte die Datei fehlt.sli nicht \u00f6ffnen!"),
                               QStringLiteral("Lumivox speichern: Konnte die Datei neu.sli nicht erstellen!")}));
    }
    // After all three failures the caption, the saved name, the list and the music setting still
    // come from alt.sli.
    EXPECT_EQ(e.form->windowTitle(), "KOR-VAN Lumivox 3.0 - [alt.sli]");
    EXPECT_EQ(e.form->SavedFileName(), e.path("alt.sli"));
    EXPECT_EQ(e.imageList(), (QStringList{"eins.jpg", "zwei.jpg"}));
    EXPECT_EQ(e.form->document().Settings.MusicFile, "/musik/titel.mid");
    show::ClearSlides(e.form->document().Slides);
}

// Saving a show whose pictures must be encoded leaves the window running:
// what is posted to it is delivered while the show is written, the
// progress panel moves on slide by slide, and a scan that finishes
// meanwhile joins the show only once it is written.
TEST(EditorMainForm, SavingLetsTheWindowRunAndShowsProgress)
{
    // Six slides of 240 by 180 pixels that are not yet encoded, so writing them takes work on each
    // slide.
    Editor e;
    constexpr int kSlides = 6;
    for (int i = 0; i < kSlides; ++i)
        show::AddNewSlide(e.form->document(), testutil::patternImage(240, 180, 24, uint32_t(i)),
                          QStringLiteral("/bilder/%1.png").arg(i));
    e.form->UpdateListBox();
    const QString target = e.path("gross.sli");

    // Counts the WM_SCANREADY window messages that reach the form; it returns false, so each
    // message still goes on to the form.
    struct ScanRecorder : QObject {
        int seen = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == platform::WindowMessageEvent::eventType() &&
                static_cast<platform::WindowMessageEvent*>(event)->message() == platform::WM_SCANREADY)
                ++seen;
            return false;
        }
    } scans;
    e.form->installEventFilter(&scans);
    // Looks at the window whenever its thread is free, until the show is
    // written; the first look also announces a finished scan.
    std::vector<int> progress;
    // Re-queues itself on the form, so it runs each time the form's event loop is free, until the
    // target file exists. The first run posts the scan message; every run records the panel's
    // value.
    std::function<void()> look = [&] {
        if (QFile::exists(target))
            return;
        if (progress.empty())
            platform::PostMessage(e.form.get(), platform::WM_SCANREADY, 0);
        progress.push_back(e.form->ProStatus());
        QMetaObject::invokeMethod(e.form.get(), look, Qt::QueuedConnection);
    };
    // Queued before the click, so it can only run if saving itself lets the event loop run.
    QMetaObject::invokeMethod(e.form.get(), look, Qt::QueuedConnection);
    // With the name set, Save writes straight to it and shows no dialog.
    e.form->Setsavedfilename(target);
    e.find<QToolButton>("SaveBtn")->click();
    // The scan was posted during the save, yet it has not been delivered once the save returns.
    EXPECT_EQ(scans.seen, 0);
    EXPECT_EQ(e.form->windowTitle(), "KOR-VAN Lumivox 3.0 - [gross.sli]");
    // The panel is back to zero once the show is written.
    EXPECT_EQ(e.form->ProStatus(), 0);

    // Every slide's share was on the panel while the window ran.
    std::vector<int> shares;
    // Drops zeros and repeats, leaving each share that was shown once.
    for (const int p : progress)
        if (p != 0 && (shares.empty() || shares.back() != p))
            shares.push_back(p);
    std::vector<int> expected;
    // With six slides integer division gives 16, 33, 50, 66, 83 and 100: for example 1 * 100 / 6 =
    // 16 and 4 * 100 / 6 = 66.
    for (int k = 1; k <= kSlides; ++k)
        expected.push_back(k * 100 / kSlides);
    EXPECT_EQ(shares, expected);
    // The panel never went back while the show was written.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));

    QCoreApplication::processEvents();
    // One more pass of the event loop delivers the held scan message.
    EXPECT_EQ(scans.seen, 1);
    show::ShowDocument back;
    ASSERT_TRUE(show::OpenFile(back, target));
    ASSERT_EQ(back.Slides.Count(), uint32_t(kSlides));
    // The last slide's picture came back at its full 240 pixels.
    EXPECT_EQ(raster::DibWidth(show::FullPicture(*back.slide(kSlides - 1)).dib()), 240);
    e.form->removeEventFilter(&scans);
    show::ClearSlides(e.form->document().Slides);
}

// A relative name on the command line is read against the folder that was current when the window
// was built; the folder is restored right after, so the name must be resolved by then.
TEST(EditorMainForm, TheCommandLineShowOpensOnceRelativeToTheWorkingFolder)
{
    QTemporaryDir work;
    writeShow(work.filePath("start.sli"), {QStringLiteral("/bilder/x.jpg")});
    const QString previous = QDir::currentPath();
    QDir::setCurrent(work.path());
    Editor e({QStringLiteral("start.sli")});
    QDir::setCurrent(previous);
    // Not read at construction: the caption is still untitled until the window is shown and its
    // events run.
    EXPECT_EQ(e.form->windowTitle(), kUntitled);
    e.form->show();
    ASSERT_TRUE(waitFor([&] { return e.form->document().Slides.Count() == 1; }));
    EXPECT_EQ(e.form->windowTitle(), "KOR-VAN Lumivox 3.0 - [start.sli]");

    // Shown again later, the window does not read the file again.
    writeShow(work.filePath("start.sli"), {QStringLiteral("/bilder/y.jpg"), QStringLiteral("/bilder/z.jpg")});
    e.form->hide();
    e.form->show();
    QCoreApplication::processEvents();
    // Two passes give a deferred open every chance to run.
    QCoreApplication::processEvents();
    EXPECT_EQ(e.slideNames(), QStringList{"/bilder/x.jpg"});
    e.form->hide();
    show::ClearSlides(e.form->document().Slides);

    // A window with no arguments, once shown, stays untitled and empty.
    Editor plain;
    plain.form->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(plain.form->windowTitle(), kUntitled);
    EXPECT_EQ(plain.form->document().Slides.Count(), 0u);
    plain.form->hide();
}

// The end button asks first. Cancel keeps the window; with Ok, close() hides it.
TEST(EditorMainForm, ClosingAsksAndCancelKeepsTheWindow)
{
    Editor e;
    e.form->show();
    platform::MessageBoxScript boxes;
    boxes.answer(MsgAnswer::Cancel);
    e.find<QToolButton>("endebtn")->click();
    EXPECT_TRUE(e.form->isVisible());
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text,
              "Hiermit beenden Sie das Programm! Alle nicht gespeicherten Daten gehen verloren!");
    EXPECT_EQ(boxes.shown()[0].caption, "Programm beenden");
    boxes.answer(MsgAnswer::Ok);
    e.form->close();
    EXPECT_FALSE(e.form->isVisible());
}

// Each step gives a value, whether the panel clears, and the value stored. A value below the
// stored one clears (70, then 30), an equal one does not, 150 is stored as 100, and -5 is stored
// as 0 and clears because it is below 100.
TEST(EditorMainForm, ProgressClearsOnlyWhenItGoesBack)
{
    struct Step {
        int percent;
        bool clears;
        int stored;
    };
    const Step steps[] = {{30, false, 30}, {70, false, 70}, {70, false, 70}, {30, true, 30},
                          {0, true, 0},    {150, false, 100}, {-5, true, 0}};
    show::ProgressRule rule;
    for (const Step& s : steps) {
        EXPECT_EQ(rule.SetProStatus(s.percent), s.clears) << s.percent;
        EXPECT_EQ(rule.percent(), s.stored);
    }

    // What the panel shows: navy over the reported share of its 50 pixels.
    Editor e;
    e.form->show();
    // The panel is looked up by name under the form, not through the helper, so a missing panel
    // stops the test here.
    auto* panel = e.form->findChild<QWidget*>("ProgressPanel");
    ASSERT_TRUE(panel);
    for (int percent : {70, 30}) {
        e.form->SetProStatus(percent);
        const QImage image = panel->grab().toImage();
        // The filled width is the panel's width times the share: at 70 percent on a 50-pixel panel
        // that is 35, so pixel 34 is navy and pixel 36 is not.
        const int filled = panel->width() * percent / 100;
        EXPECT_EQ(image.pixelColor(filled - 1, image.height() / 2), QColor(0, 0, 0x80)) << percent;
        EXPECT_NE(image.pixelColor(filled + 1, image.height() / 2), QColor(0, 0, 0x80)) << percent;
    }
    // The raster library's progress messages reach it.
    platform::SendMessage(e.form.get(), platform::WM_USER, 40);
    EXPECT_EQ(e.form->ProStatus(), 40);
    e.form->hide();
}

TEST(EditorMainForm, AddingFilesFromTheBrowser)
{
    Editor e;
    QTemporaryDir pictures;
    // Absolute, with a trailing slash, the form in which the favourites list stores the folder.
    const QString folder = QDir(pictures.path()).absolutePath() + QChar('/');
    writeJpeg(folder + "b.jpg", 40, 30, 0x0000FF);
    writeJpeg(folder + "a.jpg", 30, 40, 0x00FF00);
    // c.jpg is no picture but keeps its picture name, so the browser lists it; notiz.txt is not
    // listed. That leaves three rows.
    testutil::writeFile(folder + "c.jpg", "kein Bild");
    testutil::writeFile(folder + "notiz.txt", "wird nicht gezeigt");

    e.form->show();
    auto* list = e.find<QTreeView>("JamShellList1");
    // The browser goes to the folder and lists its pictures only.
    e.find<editor::AddPicturesPage>("AddPicturesPage")->SetFolder(folder);
    const QAbstractItemModel* model = list->model();
    // The model lists a folder and sorts it on its own time.
    ASSERT_TRUE(waitFor([&] {
        return model->rowCount(list->rootIndex()) == 3 &&
               model->index(0, 0, list->rootIndex()).data().toString() == "a.jpg";
    }));
    list->selectAll();
    {
        platform::MessageBoxScript boxes;
        // Only the unreadable file brings up a box, with no icon and just Ok, naming c.jpg in its
        // caption or its text.
        e.find<QPushButton>("AddBtn")->click();
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].icon, platform::MsgIcon::None);
        EXPECT_EQ(boxes.shown()[0].buttons, platform::MsgButtons::Ok);
        EXPECT_TRUE(boxes.shown()[0].caption.contains("c.jpg") || boxes.shown()[0].text.contains("c.jpg"));
    }
    // In list order; the unreadable file added nothing.
    EXPECT_EQ(e.slideNames(), (QStringList{folder + "a.jpg", folder + "b.jpg"}));
    EXPECT_EQ(e.imageList(), (QStringList{"a.jpg", "b.jpg"}));
    auto* imageList = e.find<QListWidget>("ImageList");
    // The last slide added becomes the current row and the only selected one.
    EXPECT_EQ(imageList->currentRow(), 1);
    EXPECT_EQ(imageList->selectedItems().size(), 1);
    // Slide 1 is b.jpg, which is 40 pixels wide.
    EXPECT_EQ(raster::DibWidth(show::FullPicture(*e.form->document().slide(1)).dib()), 40);
    // Adding three files from one folder leaves that folder in the list once.
    EXPECT_EQ(e.form->favourites().folders(), QStringList{folder});
    EXPECT_EQ(e.form->ProStatus(), 0);

    // The Delete key removes the selected slides.
    imageList->setFocus();
    // Row 0 is made the only selected row, so the key removes a.jpg alone.
    imageList->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(imageList, &del);
    EXPECT_EQ(e.slideNames(), QStringList{folder + "b.jpg"});
    e.form->hide();
    show::ClearSlides(e.form->document().Slides);
}

// The favourites list the most recently used folder first and tell folders apart by case.
TEST(EditorMainForm, FavouritesKeepTheirOrderInFoldersDat)
{
    Editor e;
    QTemporaryDir root;
    const QString a = root.path() + "/Urlaub/";
    const QString b = root.path() + "/Feier/";
    const QString aOtherCase = root.path() + "/urlaub/";
    // Three folders that differ only in case or name, each with one picture to add.
    for (const QString& folder : {a, b, aOtherCase}) {
        QDir().mkpath(folder);
        writeJpeg(folder + "bild.jpg", 8, 8, 0x808080);
    }
    // Trace: a gives [a]; b gives [b, a]; a again moves it to the front, [a, b]; the other case of
    // a is a new folder, [aOtherCase, a, b].
    for (const QString& folder : {a, b, a, aOtherCase})
        ASSERT_TRUE(e.form->AddFile(folder + "bild.jpg"));
    EXPECT_EQ(e.form->favourites().folders(), (QStringList{aOtherCase, a, b}));
    // Written as one folder per line, each ending in CR LF, in list order.
    EXPECT_EQ(testutil::readFile(e.path("folders.dat")),
              (aOtherCase + "\r\n" + a + "\r\n" + b + "\r\n").toUtf8());
    auto* pref = e.find<QListWidget>("PrefListBox");
    ASSERT_EQ(pref->count(), 3);
    EXPECT_EQ(pref->item(0)->text(), aOtherCase);

    // A new window reads them back, empty lines too.
    testutil::writeFile(e.path("folders.dat"), QByteArray("/eins/\r\n\r\n/drei/\r\n"));
    Editor again;
    testutil::writeFile(again.path("folders.dat"), QByteArray("/eins/\r\n\r\n/drei/\r\n"));
    // Read straight from again's folder; the empty line comes back as an empty entry between the
    // two others.
    editor::Favourites read(again.path("folders.dat"));
    read.load();
    EXPECT_EQ(read.folders(), (QStringList{"/eins/", "", "/drei/"}));
    show::ClearSlides(e.form->document().Slides);
}

TEST(EditorMainForm, TheStartUpListOfWindows)
{
    Editor e;
    // Making the windows a second time, below, must change nothing.
    e.form->CreateStartupForms();
    const auto& forms = e.form->StartupForms();
    // The windows that live for the whole program, made once in this order;
    // no empty stand-ins beside them.
    ASSERT_EQ(forms.size(), 2);
    // The image editor window comes first, the show window second.
    EXPECT_TRUE(dynamic_cast<imageeditor::TDIBMainForm*>(forms[0]));
    EXPECT_EQ(forms[1], static_cast<QWidget*>(e.form->ShowForm()));
    ASSERT_TRUE(e.form->ShowForm());
    // Both windows belong to the main form.
    for (QWidget* form : forms)
        EXPECT_EQ(form->parent(), e.form.get());
    EXPECT_EQ(forms[0]->windowTitle(), "Lumivox: Pictorion - NONAME [1:1]");
    e.form->CreateStartupForms(); // once only
    EXPECT_EQ(e.form->StartupForms(), forms);
    // Only one image editor window exists after both calls.
    EXPECT_EQ(e.form->findChildren<QWidget*>(QStringLiteral("TDIBMainForm")).size(), 1);
    // These windows are never made at start.
    for (const char* unused : {"TDistributeForm", "TUDPosForm", "TResizeForm", "TFreeDepthForm"})
        EXPECT_FALSE(e.form->findChild<QWidget*>(QLatin1String(unused))) << unused;

    // The three tabs, their pages in order.
    auto* tabs = e.find<QTabWidget>("MainPages");
    QStringList captions;
    for (int i = 0; i < tabs->count(); ++i) {
        captions << tabs->tabText(i) + ":";
        auto* pages = qobject_cast<QTabWidget*>(tabs->widget(i));
        ASSERT_TRUE(pages);
        for (int k = 0; k < pages->count(); ++k)
            captions << pages->tabText(k);
    }
    EXPECT_EQ(captions, (QStringList{"Bilder:", QString::fromUtf8("Bilder hinzuf\u00fcgen"), "Scannen", "Sichten",
                                     "Retuschieren", "Dias:", "Bild Einstellungen", "Show:", "SlideShow",
                                     "Video-Export", "Web FotoAlbum", "Web Vorschau"}));
}

TEST(EditorMainForm, TheDiasPagesOpenDialogAddsTheChosenFilesInOrder)
{
    Editor e;
    QTemporaryDir pictures;
    writeJpeg(pictures.filePath("z.jpg"), 12, 8, 0x0000FF);
    writeJpeg(pictures.filePath("m.jpg"), 8, 12, 0xFF0000);
    {
        platform::FileDialogScript files;
        // The chosen order is z before m, and the slides keep it; they are not sorted.
        files.choose(QStringList{pictures.filePath("z.jpg"), pictures.filePath("m.jpg")});
        e.find<QToolButton>("AddFilesBtn")->click();
        ASSERT_EQ(files.shown().size(), 1u);
        EXPECT_EQ(files.shown()[0].kind, platform::FileDialogKind::OpenMany);
        // One dialog that picks many files, with the raster library's filter for pictures.
        EXPECT_EQ(files.shown()[0].options.filter, raster::GetDIBOpenFilter());
        // The second click is cancelled and adds nothing, so the show ends with two slides.
        files.cancel();
        e.find<QToolButton>("AddFilesBtn")->click();
    }
    EXPECT_EQ(e.slideNames(), (QStringList{pictures.filePath("z.jpg"), pictures.filePath("m.jpg")}));
    EXPECT_EQ(e.imageList(), (QStringList{"z.jpg", "m.jpg"}));
    show::ClearSlides(e.form->document().Slides);
}

TEST(EditorMainForm, AScanBecomesASlideNamedScannedJpg)
{
    Editor e;
    QTemporaryDir pictures;
    writeJpeg(pictures.filePath("vorher.jpg"), 8, 8, 0x00FF00);
    // A slide from a file, so the favourites list already holds one folder before the scan.
    ASSERT_TRUE(e.form->AddFile(pictures.filePath("vorher.jpg")));
    e.form->show();
    // SANE's file reader stands for the scanner: it scans a known picture.
    const QString picture = testutil::sourcePath("tests/fixtures/sane/pictures/colour.ppm");
    platform::ScannerDialogScript script;
    // The pnm device reads the picture named by the filename option; the other options are passed
    // to the device as they stand.
    script.device = QStringLiteral("pnm:0");
    script.deviceOptions = {{"status", "1"}, {"three-pass", "0"}, {"hand-scanner", "0"}, {"grayify", "0"},
                            {"filename", picture.toUtf8()}};
    e.find<QToolButton>("TSetupBtn")->click();
    e.find<QToolButton>("ScanBtn")->click();
    // Scanning ends in the background, so this waits for the second slide and for the scanner to
    // be idle.
    ASSERT_TRUE(waitFor([&] { return e.form->document().Slides.Count() == 2 && !platform::scannerBusy(); }));
    EXPECT_EQ(e.imageList(), (QStringList{"vorher.jpg", "scanned.jpg"}));
    auto* imageList = e.find<QListWidget>("ImageList");
    EXPECT_EQ(imageList->currentRow(), 1);
    ASSERT_EQ(imageList->selectedItems().size(), 1);
    EXPECT_EQ(imageList->selectedItems()[0]->text(), "scanned.jpg");
    testutil::Rgb expected;
    ASSERT_TRUE(testutil::readPnm(testutil::readFile(picture), expected));
    // The slide's picture matches the scanned file pixel for pixel.
    EXPECT_EQ(testutil::maxDifference(show::FullPicture(*e.form->document().slide(1)).dib(), expected), 0);
    // A scan has no folder: the favourites are those of the file.
    EXPECT_EQ(e.form->favourites().folders().size(), 1);
    e.form->hide();
    show::ClearSlides(e.form->document().Slides);
}

TEST(EditorMainForm, CancellingTheDiasPagesOpenDialogKeepsTheSelection)
{
    Editor e;
    for (int i = 0; i < 3; ++i)
        show::AddNewSlide(e.form->document(), testutil::solidImage(8, 6, 0x102030),
                          QStringLiteral("/bilder/%1.jpg").arg(i));
    e.form->UpdateListBox();
    auto* box = e.find<QTreeWidget>("ImageBox");
    box->clearSelection();
    // Rows 1 and 2 selected, row 0 not; a cancelled dialog must leave exactly this.
    box->topLevelItem(1)->setSelected(true);
    box->topLevelItem(2)->setSelected(true);
    {
        platform::FileDialogScript files;
        files.cancel();
        e.find<QToolButton>("AddFilesBtn")->click();
    }
    EXPECT_FALSE(box->topLevelItem(0)->isSelected());
    EXPECT_TRUE(box->topLevelItem(1)->isSelected());
    EXPECT_TRUE(box->topLevelItem(2)->isSelected());
    show::ClearSlides(e.form->document().Slides);
}

TEST(EditorMainForm, TouchpadTurnsOverSichtenAddUpToNotches)
{
    Editor e;
    // Sixty slides, so the grid is tall enough to scroll.
    for (int i = 0; i < 60; ++i)
        show::AddNewSlide(e.form->document(), testutil::solidImage(8, 6, 0x102030),
                          QStringLiteral("/bilder/%1.jpg").arg(i));
    e.form->UpdateListBox();
    e.form->resize(800, 600);
    e.form->show();
    auto* tabs = e.find<QTabWidget>("MainPages");
    auto* pictureTabs = e.find<QTabWidget>("BilderPages");
    tabs->setCurrentWidget(pictureTabs);
    pictureTabs->setCurrentWidget(e.find<QWidget>("ReviewPage"));
    QApplication::processEvents();
    auto* scroll = e.find<QScrollArea>("ScrollBox2");
    // Starting value; each full notch below moves it 20.
    scroll->verticalScrollBar()->setValue(100);
    // A turn in parts of a notch, over the grid and over another control
    // of the window, as a touchpad sends it.
    auto turn = [&](QWidget* over, int delta) {
        QWheelEvent wheel(QPointF(10, 10), over->mapToGlobal(QPointF(10, 10)), QPoint(0, delta / 4),
                          QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::ScrollUpdate, false);
        QApplication::sendEvent(over, &wheel);
    };
    for (int i = 0; i < 3; ++i)
        turn(scroll->viewport(), -40);
    // Three turns of -40 add up to -120, one notch: the value goes from 100 to 120.
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 120);
    for (int i = 0; i < 6; ++i)
        turn(e.find<QWidget>("PaintBox2"), -30);
    // Six turns of -30 add up to -180: one more notch, to 140, with -60 carried over.
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 140);
    turn(tabs, 90);
    turn(scroll->viewport(), 90);
    // The values match one count shared by all these controls: -60 carried, +90 over the tabs and
    // +90 over the grid make +120, one notch back to 120.
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 120);
    e.form->hide();
    show::ClearSlides(e.form->document().Slides);
}

// Copies of big pictures made in the background move the progress panel
// while they are made, and it clears when they are done.
TEST(EditorMainForm, BackgroundCopiesOfPicturesMoveTheProgressPanel)
{
    Editor e;
    const QString path = e.path("gross.sli");
    {
        show::ShowDocument made;
        for (uint32_t i = 0; i < 2; ++i) {
            // Two large JPEG photos, so making their copies takes long enough to watch.
            raster::DibGuard photo(testutil::patternImage(1600, 1000, 24, i + 1));
            std::vector<uint8_t> jpeg;
            raster::EncodeOptions options;
            options.format = raster::FormatJIF;
            ASSERT_EQ(raster::encodeImage(photo.get(), raster::FormatJIF, jpeg, options), raster::ImageError::None);
            show::TSlideRecord* slide = show::AddBlankSlide(made);
            show::SetNewSlideValues(*slide);
            slide->Picture = show::StoreEncoded(show::kShowPictureJpeg, jpeg);
            slide->FileName = show::NewString(QStringLiteral("foto%1.jpg").arg(i));
        }
        ASSERT_TRUE(show::SaveFile(made, path, false));
        show::ClearSlides(made.Slides);
    }
    show::PictureStore& store = show::PictureStore::instance();
    // Holds the background copies unfinished, so the panel can be seen between 0 and 100.
    store.holdPrefetchesForTest(true);
    e.form->show();
    ASSERT_TRUE(e.form->OpenFile(path));
    // Tab 1 holds the slide's preview, which asks for the copy of its picture.
    e.find<QTabWidget>("MainPages")->setCurrentIndex(1); // the slide's preview asks for its copy
    // Waits with qWait, which also runs timers and events, for up to 20 s.
    const auto waitFor = [&](const std::function<bool()>& done) {
        QDeadlineTimer deadline(20000);
        while (!done() && !deadline.hasExpired())
            QTest::qWait(20);
        return done();
    };
    EXPECT_TRUE(waitFor([&] { return e.form->ProStatus() > 0; }));
    EXPECT_LT(e.form->ProStatus(), 100);
    // Releases the copies and lets them finish; after that the panel must clear and nothing may
    // still be asked for.
    store.holdPrefetchesForTest(false);
    store.finishPrefetches();
    EXPECT_TRUE(waitFor([&] { return e.form->ProStatus() == 0; }));
    EXPECT_EQ(store.backgroundProgress().Asked, 0);
}
