// Undo and redo as a user meets them in the editor's main window: every
// action through the controls is one step, undone to the show as it was and
// redone to the show as the action left it (compared as written files),
// named in the buttons' hints; the changed mark and the questions that offer
// to save.

#include "editor/mainform.h"
#include "imageeditor/dibmainform.h"
#include "imageeditor/document.h"
#include "platform/dialogscript.h"
#include "platform/filedialog.h"
#include "platform/msgbox.h"
#include "platform/random.h"
#include "raster/dibguard.h"
#include "raster/rasterio.h"
#include "show/picturestore.h"
#include "show/showfile.h"
#include "tests/testutil.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

using platform::MsgAnswer;

namespace {

struct Editor {
    QTemporaryDir dir;
    std::unique_ptr<editor::TMainForm> form;
    QString showPath;

    Editor()
    {
        // A show of four slides on disk, opened as a user opens it.
        show::ShowDocument made;
        for (uint32_t i = 0; i < 4; ++i)
            show::AddNewSlide(made, testutil::patternImage(64, 48, 24, i + 1), dir.filePath("bild%1.jpg").arg(i));
        showPath = dir.filePath("reise.sli");
        EXPECT_TRUE(show::SaveFile(made, showPath, false));
        show::ClearSlides(made.Slides);
        form = std::make_unique<editor::TMainForm>(QStringList(), dir.path());
        form->show();
        EXPECT_TRUE(form->OpenFile(showPath));
    }
    ~Editor() { form.reset(); }

    template <typename T> T* find(const char* name) const
    {
        T* widget = form->findChild<T*>(QLatin1String(name));
        EXPECT_TRUE(widget) << name;
        return widget;
    }
    // The show as a file, written aside (the window keeps its file name).
    QByteArray file()
    {
        show::ShowDocument& show = form->document();
        const QString name = show.ShowFileName;
        const QString path = dir.filePath("aside.sli");
        EXPECT_TRUE(show::SaveFile(show, path, false));
        show.ShowFileName = name;
        return testutil::readFile(path);
    }
    // The event loop runs until it has nothing more to do, as after any
    // user action.
    static void idle()
    {
        QEventLoop loop;
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
    }
    void clickRow(int row)
    {
        form->findChild<QTabWidget*>(QStringLiteral("MainPages"))->setCurrentIndex(1);
        auto* box = find<QTreeWidget>("ImageBox");
        const QRect r = box->visualItemRect(box->topLevelItem(row));
        QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, r.center());
    }
    QString changedMark() const { return find<QLabel>("ChangedPanel")->text(); }
    QString undoHint() const { return find<QToolButton>("UndoBtn")->toolTip(); }
};

struct Action {
    const char* name;
    const char* step;
    std::function<void(Editor&)> run;
};

} // namespace

// Each action through the controls, then Ctrl+Z and Ctrl+Y: the file after
// undo is the file before the action, after redo the file after it.
TEST(Undo, EveryActionThroughTheControlsIsOneStepBackAndForth)
{
    const std::vector<Action> actions = {
        {"effect chosen", "Effekt \u00e4ndern",
         [](Editor& e) {
             e.clickRow(1);
             auto* list = e.find<QComboBox>("EffektList");
             list->setCurrentIndex(list->currentIndex() == 5 ? 6 : 5);
         }},
        {"keep aspect clicked", "Bildposition \u00e4ndern",
         [](Editor& e) {
             e.clickRow(2);
             auto* check = e.find<QCheckBox>("SVerhCheck");
             QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(8, check->height() / 2));
         }},
        {"pause typed", "Anzeigedauer \u00e4ndern",
         [](Editor& e) {
             e.clickRow(0);
             auto* box = e.find<QSpinBox>("StopED");
             box->setFocus();
             box->selectAll();
             QTest::keyClicks(box, QStringLiteral("7"));
         }},
        {"comment typed", "Kommentar \u00e4ndern",
         [](Editor& e) {
             e.clickRow(3);
             auto* memo = e.find<QPlainTextEdit>("ComMemo");
             memo->setFocus();
             QTest::keyClicks(memo, QStringLiteral("Am Meer"));
         }},
        {"slide moved up", "Dias verschieben",
         [](Editor& e) {
             e.clickRow(2);
             QTest::mouseClick(e.find<QToolButton>("UpSBtn"), Qt::LeftButton);
         }},
        {"slide removed", "Dia entfernen",
         [](Editor& e) {
             e.clickRow(1);
             QTest::mouseClick(e.find<QToolButton>("DelPic"), Qt::LeftButton);
         }},
        {"end mode", "Show-Einstellungen \u00e4ndern",
         [](Editor& e) {
             e.form->findChild<QTabWidget*>(QStringLiteral("MainPages"))->setCurrentIndex(2);
             auto* quit = e.find<QRadioButton>("QuitCheck");
             QTest::mouseClick(quit, Qt::LeftButton, {}, QPoint(8, quit->height() / 2));
             ASSERT_TRUE(quit->isChecked());
         }},
        {"pictures added", "Bilder hinzuf\u00fcgen",
         [](Editor& e) {
             QStringList files;
             for (int k = 0; k < 3; ++k) {
                 files << e.dir.filePath(QStringLiteral("neu%1.jpg").arg(k));
                 raster::DibGuard picture(testutil::patternImage(40, 30, 24, 20 + uint32_t(k)));
                 ASSERT_EQ(raster::SaveDib(picture.get(), files.back(), 7, nullptr), 1);
             }
             platform::FileDialogScript dialogs;
             dialogs.choose(files);
             e.form->findChild<QTabWidget*>(QStringLiteral("MainPages"))->setCurrentIndex(1);
             QTest::mouseClick(e.find<QToolButton>("AddFilesBtn"), Qt::LeftButton);
             ASSERT_EQ(e.form->document().Slides.Count(), 7u);
         }},
        {"Pictorion session", "Bild in Pictorion bearbeiten",
         [](Editor& e) {
             ASSERT_TRUE(e.form->Pictorion());
             platform::DialogScript dialogs({[](QDialog& dialog) {
                 auto& pictorion = static_cast<imageeditor::TDIBMainForm&>(dialog);
                 pictorion.document().SaveForUndo();
                 raster::setpixel(pictorion.document().Image, 3, 3, 0x00FF00);
                 pictorion.action(QStringLiteral("ZurckzuLumivox1"))->trigger();
                 return int(QDialog::Accepted);
             }});
             e.form->EditSlidePicture(2);
         }},
        {"picture mirrored", "Bild bearbeiten",
         [](Editor& e) {
             e.form->SetReviewIndex(2);
             e.find<QAction>("Horizontalspiegeln1")->trigger();
         }},
        {"picture brightened", "Bild bearbeiten",
         [](Editor& e) {
             e.form->SetReviewIndex(3);
             e.find<QAction>("Effekt2")->trigger(); // kept: the script answers Ja
         }},
    };
    for (const Action& action : actions) {
        SCOPED_TRACE(action.name);
        Editor e;
        platform::MessageBoxScript boxes;
        boxes.answer(MsgAnswer::Yes);
        const QByteArray before = e.file();
        EXPECT_EQ(e.changedMark(), QString());
        action.run(e);
        Editor::idle();
        const QByteArray after = e.file();
        ASSERT_NE(after, before);
        EXPECT_EQ(e.changedMark(), QStringLiteral("Ge\u00e4ndert"));

        QTest::keyClick(e.form.get(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(e.file(), before);
        EXPECT_EQ(e.changedMark(), QString());
        EXPECT_EQ(e.find<QToolButton>("RedoBtn")->toolTip(),
                  QStringLiteral("Wiederholen: ") + QString::fromUtf8(action.step) + QStringLiteral(" (Strg+Y)"));
        QTest::keyClick(e.form.get(), Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(e.file(), after);
        EXPECT_EQ(e.undoHint(),
                  QStringLiteral("R\u00fcckg\u00e4ngig: ") + QString::fromUtf8(action.step) + QStringLiteral(" (Strg+Z)"));
        QTest::keyClick(e.form.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(e.file(), after); // nothing more to redo
        EXPECT_FALSE(e.find<QToolButton>("RedoBtn")->isEnabled());
    }
}

// A step is made when the action is complete: typing once it pauses or a
// click follows, not key by key; a drag of the mouse once the button is let
// go.
TEST(Undo, TypingAndDraggingAreOneStepEach)
{
    Editor e;
    e.clickRow(0);
    auto* memo = e.find<QPlainTextEdit>("ComMemo");
    memo->setFocus();
    QTest::keyClicks(memo, QStringLiteral("Hallo"));
    Editor::idle();
    EXPECT_EQ(e.form->history().stateCount(), 1u); // still typing
    QTest::keyClicks(memo, QStringLiteral(" Welt"));
    e.clickRow(1); // the click ends the typing
    Editor::idle();
    EXPECT_EQ(e.form->history().stateCount(), 2u);
    EXPECT_EQ(e.form->history().undoName(), QStringLiteral("Kommentar \u00e4ndern"));

    // A frame dragged in the preview over several moves: one step.
    auto* preview = e.find<QWidget>("PaintBox1");
    const QPoint centre = preview->rect().center();
    QTest::mousePress(preview, Qt::LeftButton, {}, centre);
    for (int k = 1; k <= 5; ++k) {
        QTest::mouseMove(preview, centre + QPoint(4 * k, 3 * k));
        Editor::idle();
    }
    const size_t during = e.form->history().stateCount();
    QTest::mouseRelease(preview, Qt::LeftButton, {}, centre + QPoint(20, 15));
    Editor::idle();
    EXPECT_EQ(during, 2u);
    EXPECT_EQ(e.form->history().stateCount(), 3u);
    EXPECT_EQ(e.form->history().undoName(), QStringLiteral("Rahmen \u00e4ndern"));

    // Undone three times: the show as opened, unchanged.
    for (int k = 0; k < 3; ++k)
        e.find<QToolButton>("UndoBtn")->click();
    EXPECT_FALSE(e.form->Modified());
    EXPECT_EQ(show::StringText(e.form->document().slide(0)->Comment), QString());
}

// With unsaved changes the questions before the show is given up offer to
// save first; Speichern saves and goes on, without changes there is no
// such offer.
TEST(Undo, TheQuestionsOfferToSaveUnsavedChanges)
{
    Editor e;
    {
        platform::MessageBoxScript boxes;
        boxes.answer(MsgAnswer::Cancel);
        e.find<QToolButton>("NewBtn")->click();
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].buttons, platform::MsgButtons::OkCancel); // nothing changed
    }
    e.clickRow(2);
    QTest::mouseClick(e.find<QToolButton>("DelPic"), Qt::LeftButton);
    Editor::idle();
    {
        platform::MessageBoxScript boxes;
        boxes.answer(MsgAnswer::Save);
        QTest::keyClick(e.form.get(), Qt::Key_N, Qt::ControlModifier);
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("Hiermit gehen alle nicht gespeicherten Informationen verloren."));
        EXPECT_EQ(boxes.shown()[0].buttons, platform::MsgButtons::SaveOkCancel);
    }
    // Saved into its own file, then a new show.
    show::ShowDocument back;
    ASSERT_TRUE(show::OpenFile(back, e.showPath));
    EXPECT_EQ(back.Slides.Count(), 3u);
    EXPECT_EQ(e.form->document().Slides.Count(), 0u);
    EXPECT_EQ(e.changedMark(), QString());
    EXPECT_FALSE(e.find<QToolButton>("UndoBtn")->isEnabled()); // a new show's history starts empty
}

// Two hundred random actions through the controls, undone with the button
// to the start: the show as it was opened, byte for byte; redone to the
// end: the show as the last action left it.
TEST(Undo, TwoHundredRandomActionsUndoToTheOpenedShow)
{
    Editor e;
    platform::MessageBoxScript boxes;
    const QByteArray opened = e.file();
    const QString added = e.dir.filePath(QStringLiteral("neu.jpg"));
    {
        raster::DibGuard picture(testutil::patternImage(40, 30, 24, 99));
        ASSERT_EQ(raster::SaveDib(picture.get(), added, 7, nullptr), 1);
    }
    auto* pages = e.form->findChild<QTabWidget*>(QStringLiteral("MainPages"));
    uint32_t seed = 4711;
    const auto random = [&](int n) { return int(platform::Random(seed, n)); };
    for (int k = 0; k < 200; ++k) {
        const int count = int(e.form->document().Slides.Count());
        const int row = random(count);
        switch (random(8)) {
        case 0:
            e.clickRow(row);
            e.find<QComboBox>("EffektList")->setCurrentIndex(random(37));
            break;
        case 1: {
            e.clickRow(row);
            auto* check = e.find<QCheckBox>("SVerhCheck");
            QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(8, check->height() / 2));
            break;
        }
        case 2: {
            e.clickRow(row);
            auto* memo = e.find<QPlainTextEdit>("ComMemo");
            memo->setFocus();
            QTest::keyClicks(memo, QStringLiteral("%1 ").arg(k));
            break;
        }
        case 3:
            e.clickRow(row);
            QTest::mouseClick(e.find<QToolButton>(random(2) ? "UpSBtn" : "DownSBtn"), Qt::LeftButton);
            break;
        case 4:
            if (count > 2) {
                e.clickRow(row);
                QTest::mouseClick(e.find<QToolButton>("DelPic"), Qt::LeftButton);
            }
            break;
        case 5: {
            pages->setCurrentIndex(2);
            auto* radio = e.find<QRadioButton>(random(2) ? "QuitCheck" : "RepeatCheck");
            QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(8, radio->height() / 2));
            break;
        }
        case 6: {
            platform::FileDialogScript dialogs;
            dialogs.choose(QStringList{added});
            pages->setCurrentIndex(1);
            QTest::mouseClick(e.find<QToolButton>("AddFilesBtn"), Qt::LeftButton);
            break;
        }
        default:
            e.form->SetReviewIndex(row + 1);
            e.find<QAction>(random(2) ? "Horizontalspiegeln1" : "N90nachlinksrotieren1")->trigger();
            break;
        }
        Editor::idle();
    }
    const QByteArray last = e.file();
    ASSERT_NE(last, opened);
    auto* undo = e.find<QToolButton>("UndoBtn");
    int steps = 0;
    for (; undo->isEnabled() && steps < 1000; ++steps)
        QTest::mouseClick(undo, Qt::LeftButton);
    EXPECT_GT(steps, 100);
    EXPECT_EQ(e.file(), opened);
    EXPECT_EQ(e.changedMark(), QString());
    auto* redo = e.find<QToolButton>("RedoBtn");
    while (redo->isEnabled())
        QTest::mouseClick(redo, Qt::LeftButton);
    EXPECT_EQ(e.file(), last);
}
