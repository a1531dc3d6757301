// Editing a slide's picture in Pictorion from the editor: the hand-over
// from the review grid, the slide list and the retouch page, the
// placeholder while Pictorion is open, the picture coming back whatever was
// done to it, and the show saved with it.

#include "editor/mainform.h"
#include "editor/printform.h"
#include "editor/retouchpage.h"
#include "filters/depth.h"
#include "imageeditor/clipboard.h"
#include "imageeditor/dibmainform.h"
#include "imageeditor/document.h"
#include "imageeditor/mdichild.h"
#include "imageeditor/toolpages.h"
#include "platform/dialogscript.h"
#include "platform/filedialog.h"
#include "platform/msgbox.h"
#include "platform/scanner.h"
#include "raster/rasterio.h"
#include "retouch/retouchview.h"
#include "show/picturestore.h"
#include "show/showfile.h"
#include "show/slide.h"
#include "tests/keptbytes.h"
#include "tests/testutil.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <vector>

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

    raster::DibGuard own(raster::MakeDIBCopy(show::FullPicture(e.slide(0)).dib()));
    bool placeholderShown = false;
    platform::DialogScript dialogs({[&](QDialog& dialog) {
        TDIBMainForm& p = pictorionOf(dialog);
        const show::PictureHold meanwhileHold = show::FullPicture(e.slide(0));
        const raster::TDibRecord& meanwhile = meanwhileHold.dib();
        placeholderShown = DibWidth(meanwhile) == 320 && DibHeight(meanwhile) == 200 &&
                           getpixel(meanwhile, 100, 100) == 0xFFFFFFu;
        EXPECT_TRUE(testutil::identical(p.document().Image, own.get())); // the slide's picture
        p.toolButton(imageeditor::ToolButton::ShapeBtn)->click();
        p.ToolPages->TypBox->setCurrentText(QStringLiteral("Rechteck"));
        p.ToolPages->StilBox->setCurrentText(QStringLiteral("Gefüllt"));
        p.document().setcol1(0x0000FF);
        QWidget* box = p.MDIChild1->PaintBox1;
        mouse(box, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
        mouse(box, QEvent::MouseMove, {20, 18}, Qt::LeftButton);
        mouse(box, QEvent::MouseMove, {30, 25}, Qt::LeftButton);
        mouse(box, QEvent::MouseButtonRelease, {30, 25}, Qt::LeftButton);
        p.action(QStringLiteral("ZurckzuLumivox1"))->trigger();
        return int(QDialog::Accepted);
    }});
    mouse(grid, QEvent::MouseButtonDblClick, {20, 20}, Qt::LeftButton);
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_TRUE(placeholderShown);
    EXPECT_EQ(getpixel(show::FullPicture(e.slide(0)).dib(), 15, 15), 0x0000FFu);
    e.form->findChild<QToolButton*>(QStringLiteral("SaveBtn"))->click();

    show::ShowDocument reread;
    ASSERT_TRUE(show::OpenFile(reread, e.showPath));
    const show::PictureHold pictureHold = show::FullPicture(*reread.slide(0));
    const raster::TDibRecord& picture = pictureHold.dib();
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

// The hand-over's edges: unchanged, the slide keeps its picture (and the
// bytes it is saved with);
// a picture reduced to 256 colours comes back with 8 bits and is saved as
// GIF; Pictorion's document is left black 320 x 200 without undo; the
// retouch view marks the whole picture.
TEST(EditorPictorion, HandOverEdges)
{
    EditorWithShow e;
    ASSERT_TRUE(e.form->Pictorion());
    const uint64_t own = show::SlidePictureIdentity(e.slide(1));
    show::PictureStore::instance().releaseUnheld();
    const int liveBefore = raster::liveImageCount();
    {
        platform::DialogScript dialogs({[](QDialog& dialog) {
            pictorionOf(dialog).action(QStringLiteral("ZurckzuLumivox1"))->trigger();
            return int(QDialog::Accepted);
        }});
        e.form->EditSlidePicture(1);
    }
    EXPECT_EQ(show::SlidePictureIdentity(e.slide(1)), own);
    show::PictureStore::instance().releaseUnheld();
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
            p.action(QStringLiteral("ZurckzuLumivox1"))->trigger();
            return int(QDialog::Accepted);
        }});
        e.form->EditSlidePicture(0);
    }
    EXPECT_EQ(raster::DibBitCount(show::FullPicture(e.slide(0)).dib()), 8);
    EXPECT_EQ(pictorion->document().UndoCount, 0);
    const retouch::TMarkRect whole{0, 0, 80, 60};
    EXPECT_EQ(retouch->view().MarkRect(), whole);

    ASSERT_TRUE(e.form->SaveFile(e.showPath, false));
    show::ShowDocument reread;
    ASSERT_TRUE(show::OpenFile(reread, e.showPath));
    ASSERT_TRUE(testutil::unchangedBytes(*reread.slide(0)));
    EXPECT_EQ(testutil::unchangedBytes(*reread.slide(0))->Format, 1); // GIF
    EXPECT_EQ(testutil::unchangedBytes(*reread.slide(1))->Format, 0); // JPEG
    EXPECT_EQ(raster::DibBitCount(show::FullPicture(*reread.slide(0)).dib()), 8);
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
    pictorion->action(QStringLiteral("Drucken1"))->trigger();
    EXPECT_EQ(dialogs.shown(), QStringList{QStringLiteral("Bild drucken...")});
    ASSERT_TRUE(QFile::exists(pdf));
    QByteArray title("\xFE\xFF", 2);
    for (QChar c : QStringLiteral("Lumivox: Pictorion Bild"))
        title.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    EXPECT_TRUE(testutil::readFile(pdf).contains("/Title (" + title + ")"));
    printer.setOutputFileName(QString());
}

// A picture handed over from a slide has no file to save to: after slide
// 1's picture was saved as "x.jpg", slide 2's picture asks for a name on
// "S&peichern" and on "Ja" to the save question, and "x.jpg" stays as it
// was.
TEST(EditorPictorion, AHandedOverPictureAsksWhereToSave)
{
    EditorWithShow e;
    const QString saved = e.dir.filePath(QStringLiteral("x.jpg"));
    platform::FileDialogScript files;
    platform::MessageBoxScript boxes;
    platform::DialogScript dialogs({[&](QDialog& dialog) {
        TDIBMainForm& p = pictorionOf(dialog);
        p.action(QStringLiteral("Farbenumkehren1"))->trigger();
        files.choose(saved, 6);
        platform::DialogScript quality({[](QDialog&) { return int(QDialog::Accepted); }});
        p.action(QStringLiteral("Speichernunter1"))->trigger();
        EXPECT_EQ(quality.shown(), QStringList{QStringLiteral("JPEG-Speicherqualität setzen")});
        p.action(QStringLiteral("ZurckzuLumivox1"))->trigger();
        return int(QDialog::Accepted);
    }});
    e.form->EditSlidePicture(0);
    ASSERT_EQ(files.shown().size(), 1u);
    const QByteArray first = testutil::readFile(saved);
    ASSERT_FALSE(first.isEmpty());

    dialogs.answer([&](QDialog& dialog) {
        TDIBMainForm& p = pictorionOf(dialog);
        EXPECT_EQ(p.windowTitle(), QStringLiteral("Lumivox: Pictorion - NONAME [1:1]"));
        p.action(QStringLiteral("Vertikalspiegeln1"))->trigger();
        // Would a save go to "x.jpg", its quality would be asked and given.
        const auto keep = [](QDialog&) { return int(QDialog::Accepted); };
        platform::DialogScript quality({keep, keep});
        files.cancel();
        p.action(QStringLiteral("Speichern1"))->trigger();
        files.cancel();
        boxes.answer(platform::MsgAnswer::Yes); // "Änderungen in NONAME speichern?"
        p.action(QStringLiteral("ffnen1"))->trigger();
        EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Änderungen in NONAME speichern?")});
        EXPECT_TRUE(p.document().Modified);
        EXPECT_TRUE(quality.shown().isEmpty());
        p.action(QStringLiteral("ZurckzuLumivox1"))->trigger();
        return int(QDialog::Accepted);
    });
    e.form->EditSlidePicture(1);
    ASSERT_EQ(files.shown().size(), 3u); // both saves asked for a name; the open did not go on
    EXPECT_EQ(files.shown()[1].kind, platform::FileDialogKind::Save);
    EXPECT_EQ(files.shown()[2].kind, platform::FileDialogKind::Save);
    EXPECT_EQ(testutil::readFile(saved), first);
}

namespace {

// The document as a menu item needs it before it runs (48 x 32 pictures).
enum class Given {
    Plain,     // 24 bits
    Dim,       // 24 bits, every channel within 64..191
    Selected,  // 24 bits, the rectangle (8, 6)-(27, 19) selected
    Floating,  // that selection lifted into a float
    Undoable,  // 24 bits, inverted by "Farben &umkehren" (one undo step)
    Clipboard, // 24 bits, a 12 x 9 picture on the clipboard
    Zoomed,    // 24 bits at 2:1
    Palette8,
    Bits4,
    Mono,
};

// What the user sees the item do.
enum class Shows {
    Pixels,       // the picture changed, with one undo step
    Bits,         // the picture's depth became `what` bits, with one undo step
    Size,         // the picture became `what` ("w x h") in size
    Dialog,       // the dialog titled `what` (answered Cancel); the picture as it was
    FileDialog,   // a file dialog (cancelled); the picture as it was
    ColourCount,  // "Es werden ... Farben im Bild benutzt."; picture, undo and mark as they were
    Caption,      // the caption ends with `what`
    Undone,       // the picture before the inverting, no undo step left
    Copied,       // the clipboard holds a picture; the picture as it was
    CutOut,       // the clipboard holds a picture; the selection became Col2
    ClipboardGone,
    Placing,      // a picture follows the mouse over the document
    SelectedAll,
    Unselected,
    Inverted,
    Floats,
    Merged,
    ScannerChoice,
    ScanSettings,
    Closed,
};

struct ItemCase {
    QString name;
    QString menu; // objectName of the menu it sits in
    Given given;
    Shows shows;
    QString what;
};

std::vector<ItemCase> everyMenuItem()
{
    using G = Given;
    using S = Shows;
    auto c = [](const char* name, const char* menu, Given given, Shows shows, const char* what = "") {
        return ItemCase{QString::fromLatin1(name), QString::fromLatin1(menu), given, shows, QString::fromUtf8(what)};
    };
    std::vector<ItemCase> cases = {
        c("Neu1", "Datei1", G::Plain, S::Dialog, "Neues Bild"),
        c("ffnen1", "Datei1", G::Plain, S::FileDialog),
        c("Speichern1", "Datei1", G::Plain, S::FileDialog), // no file yet: "Speichern unter"
        c("Speichernunter1", "Datei1", G::Plain, S::FileDialog),
        c("Scannerauswhlen1", "Datei1", G::Plain, S::ScannerChoice),
        c("Bildscannen1", "Datei1", G::Plain, S::ScanSettings),
        c("Drucken1", "Datei1", G::Plain, S::Dialog, "Bild drucken..."),
        c("Druckereinrichten1", "Datei1", G::Plain, S::Dialog, "Drucker einrichten"),
        c("ZurckzuLumivox1", "Datei1", G::Plain, S::Closed),
        c("Rckgngig1", "Bearbeiten1", G::Undoable, S::Undone),
        c("Ausschneiden1", "Bearbeiten1", G::Selected, S::CutOut),
        c("CopyItem", "Bearbeiten1", G::Selected, S::Copied),
        c("AlsBild1", "Einfgen1", G::Clipboard, S::Size, "12 x 9"),
        c("AlsAuswahl1", "Einfgen1", G::Clipboard, S::Placing),
        c("AlsTransparenteAuswahl1", "Einfgen1", G::Clipboard, S::Placing),
        c("Lschen1", "Bearbeiten1", G::Selected, S::Pixels),
        c("Zwischenablagelschen1", "Bearbeiten1", G::Clipboard, S::ClipboardGone),
        c("Nichtvergrert1", "Betrachten1", G::Zoomed, S::Caption, "[1:1]"),
        c("Werkzeugleisten1", "Betrachten1", G::Plain, S::Dialog, "Werkzeugleisten"),
        c("Horizontalspiegeln1", "Bild1", G::Plain, S::Pixels),
        c("Vertikalspiegeln1", "Bild1", G::Plain, S::Pixels),
        c("Rotieren1", "Bild1", G::Plain, S::Dialog, "Bild rotieren..."),
        c("ZurAuswahlverkleinern1", "Bild1", G::Selected, S::Size, "20 x 14"),
        c("Randhinzufgen1", "Bild1", G::Plain, S::Dialog, "Rand hinzufügen"),
        c("Leinwandgrendern1", "Bild1", G::Plain, S::Dialog, "Leinwandgröße ändern"),
        c("Grendern1", "Bild1", G::Plain, S::Dialog, "Größe verändern"),
        c("HelligkeitKontrast1", "Anpassen1", G::Plain, S::Dialog, "Helligkeit, Kontrast und Sättigung"),
        c("GammaKorrektur1", "Anpassen1", G::Plain, S::Dialog, "Gamma Korrektur"),
        c("GlanzlichtMitteSchatten1", "Anpassen1", G::Plain, S::Dialog, "Glanzlicht, Mitte, Schatten"),
        c("RotGrnBlau1", "Anpassen1", G::Plain, S::Dialog, "Rot, Grün, Blau"),
        c("Colorieren1", "Farben1", G::Plain, S::Dialog, "Colorieren..."),
        c("Graustufen1", "Farben1", G::Plain, S::Pixels),
        c("Farbverteilungoptimieren1", "Farben1", G::Dim, S::Pixels),
        c("Farbenumkehren1", "Farben1", G::Plain, S::Pixels),
        c("Tiefebeschrnken1", "Farben1", G::Plain, S::Dialog, "Tiefe beschränken..."),
        c("Solarisieren1", "Farben1", G::Plain, S::Dialog, "Solarisieren..."),
        c("N2Farben1Bit1", "Farbtiefeverkleinern1", G::Plain, S::Dialog, "Farbtiefe verkleinern..."),
        c("N16Farben4Bit1", "Farbtiefeverkleinern1", G::Plain, S::Dialog, "Farbtiefe verkleinern..."),
        c("N256Farben8Bit1", "Farbtiefeverkleinern1", G::Plain, S::Dialog, "Farbtiefe verkleinern..."),
        c("XFarben1", "Farbtiefeverkleinern1", G::Plain, S::Dialog, "Farbtiefe verkleinern..."),
        c("N16Farben4Bit2", "Farbtiefevergrern1", G::Mono, S::Bits, "4"),
        c("N256Farben8Bit2", "Farbtiefevergrern1", G::Bits4, S::Bits, "8"),
        c("N16MillionenFarben1", "Farbtiefevergrern1", G::Palette8, S::Bits, "24"),
        c("PaletteladenBildanpassen1", "Farben1", G::Palette8, S::FileDialog),
        c("Paletteladen1", "Farben1", G::Palette8, S::FileDialog),
        c("Palettespeichern1", "Farben1", G::Palette8, S::FileDialog),
        c("Paletteeditieren1", "Farben1", G::Palette8, S::Dialog, "Farbpalette editieren"),
        c("BenutzteFarbenzhlen1", "Farben1", G::Plain, S::ColourCount),
        c("Eckenhervorheben1", "EckFilter1", G::Plain, S::Pixels),
        c("Eckenfinden1", "EckFilter1", G::Plain, S::Pixels),
        c("HorizontaleEckenfinden1", "EckFilter1", G::Plain, S::Pixels),
        c("VertikaleEckenfinden1", "EckFilter1", G::Plain, S::Pixels),
        c("Konturenzeichnen1", "EckFilter1", G::Plain, S::Pixels),
        c("SchwachWeichzeichnen1", "FokussierungsFilter1", G::Plain, S::Pixels),
        c("Soften1", "FokussierungsFilter1", G::Plain, S::Pixels),
        c("StarkSoften1", "FokussierungsFilter1", G::Plain, S::Pixels),
        c("Sharpen1", "FokussierungsFilter1", G::Plain, S::Pixels),
        c("StarkSchrfen1", "FokussierungsFilter1", G::Plain, S::Pixels),
        c("Emboss1", "SpezialFilter1", G::Plain, S::Pixels),
        c("EmbossVertikal1", "SpezialFilter1", G::Plain, S::Pixels),
        c("Erweitern1", "SpezialFilter1", G::Plain, S::Pixels),
        c("Auswaschen1", "SpezialFilter1", G::Plain, S::Pixels),
        c("MosaikEffekt1", "SpezialFilter1", G::Plain, S::Dialog, "Mosaik Effekt..."),
        c("Hinzufgen1", "Strungen1", G::Plain, S::Dialog, "Störungen hinzufügen"),
        c("Entfernen1", "Strungen1", G::Plain, S::Dialog, "Störungen entfernen"),
        c("PerspektiveSchrgstellen1", "Deformationen1", G::Plain, S::Dialog, "Perspektive/Schrägstellen"),
        c("Wlben1", "Deformationen1", G::Plain, S::Dialog, "Wölben"),
        c("Druckknopferstellen1", "Effekte1", G::Plain, S::Dialog, "Druckknopf erstellen"),
        c("Schattenhinzufgen1", "Effekte1", G::Plain, S::Dialog, "Schatten hinzufügen"),
        c("BenutzerdefinierteFilter1", "Effekte1", G::Plain, S::Dialog, "Benutzerdefinierte Filter"),
        c("Allesauswhlen1", "Auswahl1", G::Plain, S::SelectedAll),
        c("Nichtauswhlen1", "Auswahl1", G::Selected, S::Unselected),
        c("Auswahlumkehren1", "Auswahl1", G::Selected, S::Inverted),
        c("VomUntergrundlsen1", "Auswahl1", G::Selected, S::Floats),
        c("MitUntergrundverschmelzen1", "Auswahl1", G::Floating, S::Merged),
    };
    for (int n = 2; n <= 16; ++n) {
        cases.push_back({QStringLiteral("Zoom%1zu1").arg(n), QStringLiteral("Vergrert1"), Given::Plain, Shows::Caption,
                         QStringLiteral("[%1:1]").arg(n)});
        cases.push_back({QStringLiteral("Zoom1zu%1").arg(n), QStringLiteral("Verkleinert1"), Given::Plain,
                         Shows::Caption, QStringLiteral("[1:%1]").arg(n)});
    }
    return cases;
}

// Every menu item with the objectName of the menu it sits in, as the
// menu bar holds them.
void collectItems(const QList<QAction*>& actions, const QString& menu, std::vector<std::pair<QAction*, QString>>& out)
{
    for (QAction* a : actions) {
        if (a->isSeparator())
            continue;
        if (QMenu* sub = a->menu())
            collectItems(sub->actions(), sub->objectName(), out);
        else
            out.emplace_back(a, menu);
    }
}

void give(TDIBMainForm& p, Given given)
{
    imageeditor::Document& doc = p.document();
    const int bits = given == Given::Palette8 ? 8 : given == Given::Bits4 ? 4 : given == Given::Mono ? 1 : 24;
    raster::TDibRecord picture = testutil::patternImage(48, 32, bits, 11);
    if (given == Given::Dim)
        for (uint32_t i = 0; i < raster::DibSizeImage(picture); ++i)
            picture.Bits[i] = uint8_t(64 + picture.Bits[i] / 2);
    ASSERT_TRUE(p.NewWindow(picture, QStringLiteral("NONAME")));
    doc.Modified = false;
    QGuiApplication::clipboard()->clear();
    if (given == Given::Selected || given == Given::Floating) {
        raster::recht_filled(doc.SelMask, 8, 6, 27, 19, 1);
        doc.UpdateSelddib();
        if (given == Given::Floating) {
            ASSERT_TRUE(doc.MakeSelectionDragable());
        }
    }
    if (given == Given::Undoable)
        p.action(QStringLiteral("Farbenumkehren1"))->trigger();
    if (given == Given::Clipboard) {
        DibGuard piece(testutil::solidImage(12, 9, 0x00FF00));
        QGuiApplication::clipboard()->setImage(imageeditor::DibToQImage(piece.get()));
    }
    if (given == Given::Zoomed)
        p.SetZoom(2, 1);
    p.UpdateMenuItems();
}

} // namespace

// Every item of Pictorion's menus sits where the user looks for it and,
// chosen, shows what it did: its dialog or file dialog, its message, the
// changed picture with its undo step, the new zoom, the selection, the
// clipboard. Items are found by their objectNames; the texts are only shown.
TEST(EditorPictorion, EveryMenuItemShowsWhatItDid)
{
    QTemporaryDir dir;
    TMainForm form({}, dir.path());
    TDIBMainForm* p = form.Pictorion();
    ASSERT_TRUE(p);
    p->resize(700, 500);
    p->show();
    imageeditor::Document& doc = p->document();
    std::map<QString, ItemCase> expected;
    for (const ItemCase& c : everyMenuItem())
        expected.emplace(c.name, c);
    std::vector<std::pair<QAction*, QString>> items;
    collectItems(p->MainMenu->actions(), QString(), items);
    std::set<QString> seen;
    for (const auto& [action, menu] : items) {
        const QString name = action->objectName();
        SCOPED_TRACE(name.toStdString() + " \"" + action->text().toStdString() + "\"");
        seen.insert(name);
        const auto found = expected.find(name);
        if (found == expected.end()) {
            ADD_FAILURE() << "a menu item without an expected outcome";
            continue;
        }
        const ItemCase& c = found->second;
        EXPECT_EQ(menu, c.menu);
        give(*p, c.given);
        p->setResult(0);
        DibGuard before(raster::MakeDIBCopy(doc.Image));
        const int undoBefore = doc.UndoCount;
        const bool modifiedBefore = doc.Modified;
        EXPECT_TRUE(action->isEnabled());

        platform::DialogScript dialogs;
        platform::FileDialogScript files;
        platform::MessageBoxScript boxes;
        platform::ScannerDialogScript scanner;
        scanner.scan = false;
        action->trigger();

        QStringList shown = dialogs.shown();
        for (size_t i = 0; i < files.shown().size(); ++i)
            shown << QStringLiteral("Dateiauswahl");
        shown << boxes.texts();
        const bool unchanged = testutil::identical(doc.Image, before.get());
        switch (c.shows) {
        case Shows::Pixels:
            EXPECT_FALSE(unchanged);
            EXPECT_EQ(doc.UndoCount, undoBefore + 1);
            break;
        case Shows::Bits:
            EXPECT_EQ(raster::DibBitCount(doc.Image), c.what.toInt());
            EXPECT_EQ(doc.UndoCount, undoBefore + 1);
            break;
        case Shows::Size:
            EXPECT_EQ(QStringLiteral("%1 x %2").arg(DibWidth(doc.Image)).arg(DibHeight(doc.Image)), c.what);
            break;
        case Shows::Dialog:
            EXPECT_EQ(shown, QStringList{c.what});
            break;
        case Shows::FileDialog:
            EXPECT_EQ(shown, QStringList{QStringLiteral("Dateiauswahl")});
            break;
        case Shows::ColourCount:
            EXPECT_EQ(boxes.shown().size(), 1u);
            for (const platform::ShownMessage& box : boxes.shown()) {
                EXPECT_TRUE(box.text.startsWith(QStringLiteral("Es werden ")));
                EXPECT_TRUE(box.text.endsWith(QStringLiteral(" Farben im Bild benutzt.")));
                EXPECT_EQ(box.caption, QStringLiteral("Benutzte Farben"));
            }
            EXPECT_EQ(doc.UndoCount, undoBefore);
            EXPECT_EQ(doc.Modified, modifiedBefore);
            break;
        case Shows::Caption:
            EXPECT_TRUE(p->windowTitle().endsWith(c.what)) << p->windowTitle().toStdString();
            break;
        case Shows::Undone:
            EXPECT_EQ(getpixel(doc.Image, 5, 7), ~getpixel(before.get(), 5, 7) & 0xFFFFFFu);
            EXPECT_EQ(doc.UndoCount, 0);
            break;
        case Shows::Copied:
            EXPECT_TRUE(imageeditor::ClipboardHasPicture(*QGuiApplication::clipboard()));
            EXPECT_EQ(doc.UndoCount, undoBefore);
            break;
        case Shows::CutOut:
            EXPECT_TRUE(imageeditor::ClipboardHasPicture(*QGuiApplication::clipboard()));
            EXPECT_EQ(getpixel(doc.Image, 10, 10), doc.Col2);
            EXPECT_EQ(doc.UndoCount, undoBefore + 1);
            break;
        case Shows::ClipboardGone:
            EXPECT_FALSE(imageeditor::ClipboardHasPicture(*QGuiApplication::clipboard()));
            break;
        case Shows::Placing: {
            QMouseEvent move(QEvent::MouseMove, QPointF(20, 12), p->MDIChild1->PaintBox1->mapToGlobal(QPointF(20, 12)),
                             Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(p->MDIChild1->PaintBox1, &move);
            EXPECT_FALSE(testutil::identical(doc.Image, before.get()));
            break;
        }
        case Shows::SelectedAll: EXPECT_EQ(doc.selectionRect(), QRect(0, 0, 48, 32)); break;
        case Shows::Unselected: EXPECT_FALSE(doc.HasSelection); break;
        case Shows::Inverted:
            EXPECT_TRUE(doc.selectedAt(0, 0));
            EXPECT_FALSE(doc.selectedAt(10, 10));
            break;
        case Shows::Floats: EXPECT_TRUE(doc.Floating); break;
        case Shows::Merged: EXPECT_FALSE(doc.Floating); break;
        case Shows::ScannerChoice: EXPECT_EQ(scanner.deviceChoices, 1); break;
        case Shows::ScanSettings: EXPECT_EQ(scanner.scanSettings, 1); break;
        case Shows::Closed: EXPECT_EQ(p->result(), int(QDialog::Accepted)); break;
        }
        // Nothing is shown but what the item shows.
        if (c.shows != Shows::Dialog && c.shows != Shows::FileDialog && c.shows != Shows::ColourCount) {
            EXPECT_TRUE(shown.isEmpty()) << shown.join(QStringLiteral(" | ")).toStdString();
        }
        // What shows a dialog or a file dialog and is cancelled changes nothing.
        if (c.shows == Shows::Dialog || c.shows == Shows::FileDialog || c.shows == Shows::ColourCount ||
            c.shows == Shows::Copied) {
            EXPECT_TRUE(unchanged);
            EXPECT_EQ(doc.UndoCount, undoBefore);
        }
    }
    for (const auto& [name, c] : expected)
        EXPECT_TRUE(seen.count(name)) << name.toStdString() << " is not in the menus";
    p->hide();
    QGuiApplication::clipboard()->clear();
}
