// Editing a slide's picture in Pictorion from the editor: the hand-over
// from the review grid, the slide list and the retouch page, the
// placeholder while Pictorion is open, the picture coming back whatever was
// done to it, and the show saved with it.

#include "editor/mainform.h"
#include "editor/printform.h"
#include "editor/retouchpage.h"
#include "filters/depth.h"
#include "imageeditor/dibmainform.h"
#include "imageeditor/document.h"
#include "imageeditor/mdichild.h"
#include "imageeditor/toolpages.h"
#include "platform/dialogscript.h"
#include "raster/rasterio.h"
#include "retouch/retouchview.h"
#include "show/showfile.h"
#include "show/slide.h"
#include "tests/testutil.h"

#include <QAction>
#include <QComboBox>
#include <QMouseEvent>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

using namespace editor;
using imageeditor::TDIBMainForm;
using raster::DibGuard;
using raster::DibHeight;
using raster::DibWidth;
using raster::getpixel;

namespace {

void mouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// A show of two slides from white 24-bit JPEG files, saved and opened in
// the editor.
struct EditorWithShow {
    QTemporaryDir dir;
    QString showPath;
    std::unique_ptr<TMainForm> form;

    EditorWithShow()
    {
        QStringList files;
        for (int i = 0; i < 2; ++i) {
            DibGuard photo(testutil::solidImage(80, 60, 0xFFFFFF));
            files << dir.filePath(QStringLiteral("foto%1.jpg").arg(i + 1));
            EXPECT_EQ(raster::SaveDib(photo.get(), files.last(), raster::FormatJIF, nullptr), 1);
        }
        showPath = dir.filePath(QStringLiteral("urlaub.sli"));
        show::ShowDocument made;
        for (const QString& f : files) {
            show::LoadedPicture loaded = show::LoadPicture(f);
            EXPECT_TRUE(show::AddPictureSlide(made, loaded, f));
        }
        EXPECT_TRUE(show::SaveFile(made, showPath, false));
        show::ClearSlides(made.Slides);
        form = std::make_unique<TMainForm>(QStringList{}, dir.path());
        EXPECT_TRUE(form->OpenFile(showPath));
        form->resize(1000, 700);
        form->show();
    }
    ~EditorWithShow() { show::ClearSlides(form->document().Slides); }
    show::TSlideRecord& slide(int i) { return *form->document().slide(uint32_t(i)); }
};

TDIBMainForm& pictorionOf(QDialog& dialog)
{
    return dynamic_cast<TDIBMainForm&>(dialog);
}

} // namespace

// The user's way: a double-click on slide 1 in the review opens it in
// Pictorion; a filled red rectangle drawn with the shape tool; back to
// Lumivox; the show saved and opened again holds the rectangle.
TEST(EditorPictorion, ARectangleDrawnInPictorionIsSavedWithTheShow)
{
    EditorWithShow e;
    auto* tabs = e.form->findChild<QTabWidget*>(QStringLiteral("BilderPages"));
    auto* grid = e.form->findChild<QWidget*>(QStringLiteral("PaintBox2"));
    ASSERT_TRUE(tabs && grid);
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->widget(i)->isAncestorOf(grid))
            tabs->setCurrentIndex(i);
    QCoreApplication::processEvents();

    const uint8_t* own = e.slide(0).Dib.Bits;
    bool placeholderShown = false;
    platform::DialogScript dialogs({[&](QDialog& dialog) {
        TDIBMainForm& p = pictorionOf(dialog);
        const raster::TDibRecord& meanwhile = e.slide(0).Dib;
        placeholderShown = DibWidth(meanwhile) == 320 && DibHeight(meanwhile) == 200 &&
                           getpixel(meanwhile, 100, 100) == 0xFFFFFFu;
        EXPECT_EQ(p.document().Image.Bits, own); // the slide's own storage, not a copy
        p.toolButton(imageeditor::ToolButton::ShapeBtn)->click();
        p.ToolPages->TypBox->setCurrentText(QStringLiteral("Rechteck"));
        p.ToolPages->StilBox->setCurrentText(QStringLiteral("Gefüllt"));
        p.document().setcol1(0x0000FF);
        QWidget* box = p.MDIChild1->PaintBox1;
        mouse(box, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
        mouse(box, QEvent::MouseMove, {20, 18}, Qt::LeftButton);
        mouse(box, QEvent::MouseMove, {30, 25}, Qt::LeftButton);
        mouse(box, QEvent::MouseButtonRelease, {30, 25}, Qt::LeftButton);
        p.action(QStringLiteral("&Zurück zu Lumivox..."))->trigger();
        return int(QDialog::Accepted);
    }});
    mouse(grid, QEvent::MouseButtonDblClick, {20, 20}, Qt::LeftButton);
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_TRUE(placeholderShown);
    EXPECT_EQ(getpixel(e.slide(0).Dib, 15, 15), 0x0000FFu);
    e.form->findChild<QToolButton*>(QStringLiteral("SaveBtn"))->click();

    show::ShowDocument reread;
    ASSERT_TRUE(show::OpenFile(reread, e.showPath));
    const raster::TDibRecord& picture = reread.slide(0)->Dib;
    auto near = [&](int x, int y, uint32_t want) {
        const uint32_t got = getpixel(picture, x, y);
        for (int shift : {0, 8, 16})
            if (std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > 24)
                return false;
        return true;
    };
    EXPECT_TRUE(near(15, 14, 0x0000FF)); // inside, clear of the JPEG's softened edges
    EXPECT_TRUE(near(25, 20, 0x0000FF));
    EXPECT_TRUE(near(40, 40, 0xFFFFFF));
    EXPECT_TRUE(near(5, 5, 0xFFFFFF));
    EXPECT_TRUE(near(20, 50, 0xFFFFFF)); // below the rectangle
    show::ClearSlides(reread.Slides);
}

// The hand-over's edges: unchanged, the slide gets its own storage back;
// a picture reduced to 256 colours comes back with 8 bits and is saved as
// GIF; Pictorion's document is left black 320 x 200 without undo; the
// retouch view marks the whole picture.
TEST(EditorPictorion, HandOverEdges)
{
    EditorWithShow e;
    ASSERT_TRUE(e.form->Pictorion());
    const int liveBefore = raster::liveImageCount();
    const uint8_t* own = e.slide(1).Dib.Bits;
    {
        platform::DialogScript dialogs({[](QDialog& dialog) {
            pictorionOf(dialog).action(QStringLiteral("&Zurück zu Lumivox..."))->trigger();
            return int(QDialog::Accepted);
        }});
        e.form->EditSlidePicture(1);
    }
    EXPECT_EQ(e.slide(1).Dib.Bits, own);
    EXPECT_EQ(raster::liveImageCount(), liveBefore); // the placeholder is gone
    TDIBMainForm* pictorion = e.form->Pictorion();
    ASSERT_TRUE(pictorion);
    const imageeditor::Document& doc = pictorion->document();
    EXPECT_EQ(DibWidth(doc.Image), 320);
    EXPECT_EQ(DibHeight(doc.Image), 200);
    EXPECT_EQ(getpixel(doc.Image, 7, 7), 0u);
    EXPECT_EQ(doc.UndoCount, 0);
    EXPECT_FALSE(doc.Modified);
    EXPECT_EQ(DibWidth(doc.SelMask), 320);

    // The retouch page has marked a part of the review slide's picture;
    // after an edit of the same size the mark covers it whole.
    auto* retouch = e.form->findChild<RetouchPage*>(QStringLiteral("RetouchPage"));
    ASSERT_TRUE(retouch);
    e.form->SetReviewIndex(1);
    retouch->refresh();
    retouch->view().SetMarkRect({10, 10, 40, 30});
    {
        platform::DialogScript dialogs({[](QDialog& dialog) {
            TDIBMainForm& p = pictorionOf(dialog);
            p.document().SaveForUndo();
            filters::DepthDownOptions options;
            options.target = 8;
            filters::FilterContext context;
            EXPECT_TRUE(filters::DepthDownTo(p.document().Image, options, context));
            p.action(QStringLiteral("&Zurück zu Lumivox..."))->trigger();
            return int(QDialog::Accepted);
        }});
        e.form->EditSlidePicture(0);
    }
    EXPECT_EQ(raster::DibBitCount(e.slide(0).Dib), 8);
    EXPECT_EQ(pictorion->document().UndoCount, 0);
    const retouch::TMarkRect whole{0, 0, 80, 60};
    EXPECT_EQ(retouch->view().MarkRect(), whole);

    ASSERT_TRUE(e.form->SaveFile(e.showPath, false));
    show::ShowDocument reread;
    ASSERT_TRUE(show::OpenFile(reread, e.showPath));
    ASSERT_TRUE(reread.slide(0)->PictureBytes);
    EXPECT_EQ(reread.slide(0)->PictureBytes->Format, 1); // GIF
    EXPECT_EQ(reread.slide(1)->PictureBytes->Format, 0); // JPEG
    EXPECT_EQ(raster::DibBitCount(reread.slide(0)->Dib), 8);
    show::ClearSlides(reread.Slides);
}

// Pictorion's "&Drucken..." prints its picture through the print dialog
// under its own job title.
TEST(EditorPictorion, PrintsThePictureUnderItsTitle)
{
    QTemporaryDir dir;
    TMainForm form({}, dir.path());
    TDIBMainForm* pictorion = form.Pictorion();
    ASSERT_TRUE(pictorion);
    const QString pdf = dir.filePath(QStringLiteral("pictorion.pdf"));
    QPrinter& printer = ProgramPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setOutputFileName(pdf);
    platform::DialogScript dialogs({[](QDialog& d) {
        d.findChild<QPushButton*>(QStringLiteral("OkBtn"))->click();
        return d.result();
    }});
    pictorion->action(QStringLiteral("&Drucken..."))->trigger();
    EXPECT_EQ(dialogs.shown(), QStringList{QStringLiteral("Bild drucken...")});
    ASSERT_TRUE(QFile::exists(pdf));
    QByteArray title("\xFE\xFF", 2);
    for (QChar c : QStringLiteral("Lumivox: Pictorion Bild"))
        title.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    EXPECT_TRUE(testutil::readFile(pdf).contains("/Title (" + title + ")"));
    printer.setOutputFileName(QString());
}
