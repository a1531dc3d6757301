// The two lists of slides, "Bilder hinzufügen"'s ImageList and "Bild
// Einstellungen"'s ImageBox, after every control that changes the order or
// the number of slides: both name the slides in their order, so a command
// that acts on a row of either list acts on the slide the row shows.

#include "editor/mainform.h"
#include "platform/filedialog.h"
#include "raster/rasterio.h"
#include "show/slide.h"
#include "tests/testutil.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>
#include <gtest/gtest.h>

namespace {

// The editor with slides a.jpg .. e.jpg.
struct Editor {
    QTemporaryDir dir;
    std::unique_ptr<editor::TMainForm> form;

    Editor()
    {
        // The form gets no files to open and the temporary folder as its working folder. dir is
        // declared before form, so it is built first and removed only after the form is gone.
        form = std::make_unique<editor::TMainForm>(QStringList(), dir.path());
        // Each slide gets a name from 'a' + i and a colour that differs by i. For example, i = 2
        // gives /bilder/c.jpg in colour 0x203042.
        for (int i = 0; i < 5; ++i)
            show::AddNewSlide(form->document(), testutil::solidImage(8, 6, 0x203040 + uint32_t(i)),
                              QStringLiteral("/bilder/%1.jpg").arg(QChar('a' + i)));
        // The slides go into the document directly, so the lists are filled from it once all five
        // are in.
        form->UpdateListBox();
    }
    // The destructor body runs before the members are destroyed, so the slides are cleared while
    // the form still exists.
    ~Editor() { show::ClearSlides(form->document().Slides); }

    template <typename T> T* find(const char* name) const
    {
        // A missing widget fails the test with its name, but the null pointer is still returned to
        // the caller.
        T* widget = form->findChild<T*>(QLatin1String(name));
        EXPECT_TRUE(widget) << name;
        return widget;
    }
    QListWidget* imageList() const { return find<QListWidget>("ImageList"); }
    QTreeWidget* imageBox() const { return find<QTreeWidget>("ImageBox"); }
    QStringList slides() const
    {
        QStringList names;
        for (uint32_t i = 0; i < form->document().Slides.Count(); ++i)
            names << show::StringText(form->document().slide(i)->FileName).section('/', -1);
        return names;
    }
    QStringList imageListNames() const
    {
        QStringList names;
        for (int i = 0; i < imageList()->count(); ++i)
            names << imageList()->item(i)->text();
        return names;
    }
    QStringList imageBoxNames() const
    {
        QStringList names;
        for (int i = 0; i < imageBox()->topLevelItemCount(); ++i)
            names << imageBox()->topLevelItem(i)->text(0);
        return names;
    }
    void selectInImageBox(int row) const
    {
        // Clearing first leaves exactly one selected row, so a command acts on that row alone.
        imageBox()->clearSelection();
        imageBox()->topLevelItem(row)->setSelected(true);
    }
    void selectInImageList(const QString& name) const
    {
        imageList()->clearSelection();
        const auto items = imageList()->findItems(name, Qt::MatchExactly);
        // An assertion in a void helper returns from the helper only. The exact name must match
        // exactly one row.
        ASSERT_EQ(items.size(), 1) << name.toStdString();
        // ClearAndSelect makes the row both current and the only one selected.
        imageList()->setCurrentItem(items[0], QItemSelectionModel::ClearAndSelect);
    }
};

// Each case has a label for SCOPED_TRACE, the action run through the controls, and the slide order
// expected afterwards.
struct Change {
    const char* what;
    std::function<void(Editor&)> act;
    QStringList order;
};

} // namespace

TEST(SlideLists, EveryChangeOfOrderOrCountRebuildsBothLists)
{
    QTemporaryDir pictures;
    {
        raster::DibGuard picture(testutil::solidImage(8, 8, 0x00FF00));
        ASSERT_EQ(raster::SaveDib(picture.get(), pictures.filePath("f.jpg"), 7, nullptr), 1);
    }
    const std::vector<Change> changes = {
        {"Dias: up",
         [](Editor& e) {
             e.selectInImageBox(1);
             e.find<QToolButton>("UpSBtn")->click();
         },
         {"b.jpg", "a.jpg", "c.jpg", "d.jpg", "e.jpg"}},
        {"Dias: down",
         [](Editor& e) {
             e.selectInImageBox(2);
             e.find<QToolButton>("DownSBtn")->click();
         },
         {"a.jpg", "b.jpg", "d.jpg", "c.jpg", "e.jpg"}},
        {"Dias: remove",
         [](Editor& e) {
             e.selectInImageBox(3);
             e.find<QToolButton>("DelPic")->click();
         },
         {"a.jpg", "b.jpg", "c.jpg", "e.jpg"}},
        {"Dias: add pictures",
         [&](Editor& e) {
             platform::FileDialogScript files;
             files.choose(QStringList{pictures.filePath("f.jpg")});
             e.find<QToolButton>("AddFilesBtn")->click();
         },
         {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg"}},
        {"Bilder hinzufügen: remove",
         [](Editor& e) {
             e.selectInImageList("b.jpg");
             e.find<QPushButton>("DelBtn")->click();
         },
         {"a.jpg", "c.jpg", "d.jpg", "e.jpg"}},
        {"Bilder hinzufügen: Delete key",
         [](Editor& e) {
             e.selectInImageList("e.jpg");
             QTest::keyClick(e.imageList(), Qt::Key_Delete);
         },
         {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}},
        {"Sichten: up",
         [](Editor& e) {
             // The review index counts from 1: index 4 is d.jpg, which "up" moves before c.jpg.
             e.form->SetReviewIndex(4);
             e.find<QToolButton>("UpBtn2")->click();
         },
         {"a.jpg", "b.jpg", "d.jpg", "c.jpg", "e.jpg"}},
        {"Sichten: down",
         [](Editor& e) {
             // Index 1 is a.jpg, which "down" moves after b.jpg.
             e.form->SetReviewIndex(1);
             e.find<QToolButton>("DownBtn2")->click();
         },
         {"b.jpg", "a.jpg", "c.jpg", "d.jpg", "e.jpg"}},
        {"Sichten: remove",
         [](Editor& e) {
             e.form->SetReviewIndex(2);
             e.find<QToolButton>("DelPic2")->click();
         },
         {"a.jpg", "c.jpg", "d.jpg", "e.jpg"}},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        // Every case starts from a fresh editor holding a.jpg to e.jpg, so the expected orders
        // never depend on an earlier case.
        Editor e;
        change.act(e);
        // The document order is asserted first. If it is wrong, the assertion ends the whole test
        // before the list names are compared.
        ASSERT_EQ(e.slides(), change.order);
        EXPECT_EQ(e.imageListNames(), change.order);
        EXPECT_EQ(e.imageBoxNames(), change.order);
        // A row of "Bilder hinzufügen" removes the slide it names.
        const QString last = change.order.constLast();
        // Every expected order is non-empty, so constLast always has a row to pick, and removing
        // it must shorten all three lists alike.
        e.selectInImageList(last);
        e.find<QPushButton>("DelBtn")->click();
        QStringList rest = change.order;
        rest.removeLast();
        EXPECT_EQ(e.slides(), rest);
        EXPECT_EQ(e.imageListNames(), rest);
        EXPECT_EQ(e.imageBoxNames(), rest);
    }
}

TEST(SlideLists, RemovingOnBilderHinzufuegenAfterAMoveOnDiasRemovesTheChosenSlide)
{
    Editor e;
    // Row 1 is b.jpg. Moving it up makes the order b, a, c, d, e.
    e.selectInImageBox(1);
    e.find<QToolButton>("UpSBtn")->click(); // b.jpg before a.jpg
    // a.jpg is looked up by name, so the row that names it is removed even though that row is no
    // longer row 1.
    e.selectInImageList("a.jpg");
    e.find<QPushButton>("DelBtn")->click();
    EXPECT_EQ(e.slides(), (QStringList{"b.jpg", "c.jpg", "d.jpg", "e.jpg"}));
    // The moved slide is still the one selected on "Dias" after the lists
    // were rebuilt, and its settings are in the controls.
    e.selectInImageBox(2);
    e.find<QToolButton>("DownSBtn")->click();
    EXPECT_EQ(e.slides(), (QStringList{"b.jpg", "c.jpg", "e.jpg", "d.jpg"}));
    ASSERT_EQ(e.imageBox()->selectedItems().size(), 1);
    EXPECT_EQ(e.imageBox()->selectedItems()[0]->text(0), "d.jpg");
    // The document's current slide must be the one at index 3, where d.jpg now sits.
    EXPECT_EQ(e.form->document().Slides.Current(), e.form->document().slide(3));
}
