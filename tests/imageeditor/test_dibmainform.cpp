// Pictorion's window: its menus' enabling, the tool pages, zoom, the file
// commands with their dialogs and messages, and the commands on the pixels.

#include "imageeditor/dibmainform.h"
#include "imageeditor/clipboard.h"
#include "imageeditor/colorpanel.h"
#include "imageeditor/dialogs/previewsession.h"
#include "imageeditor/document.h"
#include "imageeditor/mdichild.h"
#include "imageeditor/menucommands.h"
#include "imageeditor/menurules.h"
#include "imageeditor/toolpages.h"
#include "platform/dialogscript.h"
#include "platform/filedialog.h"
#include "platform/msgbox.h"
#include "platform/scanner.h"
#include "raster/dibguard.h"
#include "raster/rasterio.h"
#include "filters/colour.h"
#include "tests/imageeditor/viewfixture.h"
#include "tests/testutil.h"

#include <QAction>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QComboBox>
#include <QDialog>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>
#include <QProgressBar>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <map>

using namespace imageeditor;
using raster::DibGuard;
using raster::getpixel;
using raster::TDibRecord;

namespace {

// Flattens the pairs from MenuEnabling into a map keyed by item text; if the rules list an item
// twice, the later value wins. Items the rules never list are simply absent, which stateOf reports
// as "-".
std::map<QString, bool> enablingOf(const DocumentFacts& facts)
{
    std::map<QString, bool> out;
    for (const auto& [text, on] : MenuEnabling(facts))
        out[text] = on;
    return out;
}

// The state of item: "on", "off", or "-" when the rules leave it alone.
std::string stateOf(const std::map<QString, bool>& states, const char* item)
{
    const auto found = states.find(QString::fromUtf8(item));
    // Absent gives "-", so a test can tell "left alone" apart from "explicitly off".
    return found == states.end() ? "-" : found->second ? "on" : "off";
}

} // namespace

TEST(PictorionMenus, EnablingFollowsTheDocument)
{
    // The depth menus by bit count: down, its four items, up, its three.
    struct DepthCase {
        int bits;
        std::vector<std::string> states;
    };
    // The order of these names fixes the columns of each states vector below: the depth-down menu
    // and its four items, then the depth-up menu and its three items.
    const char* depthItems[] = {"Farbtiefeverkleinern1", "N2Farben1Bit1", "N16Farben4Bit1",
                                "N256Farben8Bit1", "XFarben1", "Farbtiefevergrern1",
                                "N16Farben4Bit2", "N256Farben8Bit2", "N16MillionenFarben1"};
    // Read a row against depthItems. At 1 bit the down menu is off and its items are left alone,
    // while the up menu and all its items are on. At 24 bits it is the other way round: the up
    // menu is off and its items are "-".
    const DepthCase depths[] = {
        {1, {"off", "-", "-", "-", "-", "on", "on", "on", "on"}},
        {4, {"on", "on", "off", "off", "off", "on", "off", "on", "on"}},
        {8, {"on", "on", "on", "off", "on", "on", "off", "off", "on"}},
        {24, {"on", "on", "on", "on", "on", "off", "-", "-", "-"}},
    };
    // Each case starts from a default DocumentFacts with only bitCount changed, so every other
    // fact keeps its default.
    for (const DepthCase& c : depths) {
        DocumentFacts facts;
        facts.bitCount = c.bits;
        const auto states = enablingOf(facts);
        std::vector<std::string> got;
        for (const char* item : depthItems)
            got.push_back(stateOf(states, item));
        EXPECT_EQ(got, c.states) << c.bits << " bits";
        // The corner filter is on only at 24 bits, palette editing only at 4 or 8 bits, and
        // grayscale at every depth except 1.
        EXPECT_EQ(stateOf(states, "EckFilter1"), c.bits == 24 ? "on" : "off");
        EXPECT_EQ(stateOf(states, "Paletteeditieren1"), c.bits == 4 || c.bits == 8 ? "on" : "off");
        EXPECT_EQ(stateOf(states, "Graustufen1"), c.bits == 1 ? "off" : "on");
    }

    struct StateCase {
        const char* what;
        DocumentFacts facts;
        std::vector<std::pair<const char*, const char*>> items;
    };
    // Each fact set differs from the default in one respect, except floating, which also needs a
    // selection.
    DocumentFacts plain, withUndo, selected, floating, zoomed, clip;
    withUndo.undoCount = 2;
    selected.hasSelection = true;
    // The chained assignment sets both hasSelection and floating to true.
    floating.hasSelection = floating.floating = true;
    // A zoom other than 1:1 is what enables the "Nichtvergrert1" (back to 1:1) item.
    zoomed.zoomOneToOne = false;
    clip.clipboardHasPicture = true;
    // The plain case records the defaults. Every other case checks only the items its changed fact
    // should flip, for example a floating selection turns merging on and turns lifting and
    // Effekte1 off.
    const StateCase cases[] = {
        {"plain", plain,
         {{"Rckgngig1", "off"}, {"Einfgen1", "off"}, {"Nichtauswhlen1", "off"}, {"VomUntergrundlsen1", "off"},
          {"MitUntergrundverschmelzen1", "off"}, {"Nichtvergrert1", "off"}, {"CopyItem", "on"},
          {"Effekte1", "on"}}},
        {"undo", withUndo, {{"Rckgngig1", "on"}}},
        {"selection", selected,
         {{"Nichtauswhlen1", "on"}, {"VomUntergrundlsen1", "on"}, {"MitUntergrundverschmelzen1", "off"}}},
        {"float", floating,
         {{"VomUntergrundlsen1", "off"}, {"MitUntergrundverschmelzen1", "on"}, {"Effekte1", "off"}}},
        {"zoom", zoomed, {{"Nichtvergrert1", "on"}}},
        {"clipboard", clip, {{"Einfgen1", "on"}, {"AlsBild1", "on"}, {"Zwischenablagelschen1", "on"}}},
    };
    // Items not listed in a case are not checked at all for that case.
    for (const StateCase& c : cases) {
        const auto states = enablingOf(c.facts);
        for (const auto& [item, want] : c.items)
            EXPECT_EQ(stateOf(states, item), want) << c.what << ": " << item;
    }
}

TEST(PictorionMenus, FormatsOfNamesAndSaveEntries)
{
    // Only the last path part counts, so "/a/b/bild.bmp" gives 3. Extensions match regardless of
    // case (".DIB", ".JPG"). The long forms ".jpeg" and ".tiff", unknown ones such as ".png", and
    // a name with no extension all give 0, meaning no known save format.
    const std::pair<const char*, int> names[] = {
        {"/a/b/bild.bmp", 3}, {"x.DIB", 4}, {"x.gif", 5}, {"x.iff", 6}, {"x.jif", 7}, {"x.JPG", 8}, {"x.lbm", 9},
        {"x.pcx", 10}, {"x.rle", 11}, {"x.tga", 12}, {"x.tif", 13}, {"x.jpeg", 0}, {"x.tiff", 0}, {"x.png", 0},
        {"ohne", 0},
    };
    for (const auto& [name, format] : names)
        EXPECT_EQ(DocFormatOfName(QString::fromUtf8(name)), format) << name;
    // Save-dialog entries map to upper-case extensions: entry 6 to ".JPG", 11 to ".TIF". Entry 12
    // yields an empty string, so nothing is appended.
    EXPECT_EQ(SaveExtensionOfEntry(6), QStringLiteral(".JPG"));
    EXPECT_EQ(SaveExtensionOfEntry(11), QStringLiteral(".TIF"));
    EXPECT_EQ(SaveExtensionOfEntry(12), QString());
}

// Each tool shows its own option controls; the presets set the tip.
TEST(PictorionWindow, ToolPagesShowTheToolsOptions)
{
    TDIBMainForm form;
    form.show();
    ToolOptionPages& pages = *form.ToolPages;
    // These are the only option controls checked. Each one must exist under the pages, because
    // findChild's result is used without a check.
    const QStringList all = {"TypBox", "TolEdit", "CloneBox", "RetouchBox", "FillStyleBox", "DirectBox",
                             "LoadPattBtn", "BreitEdit", "StilBox", "ZoomBox"};
    // Every tool is reached through ToolButton(i) for i from 0 up to ToolButtonCount, and each is
    // clicked as a user would.
    for (int i = 0; i < ToolButtonCount; ++i) {
        const ToolButton tool = ToolButton(i);
        form.toolButton(tool)->click();
        EXPECT_EQ(form.currentTool(), tool);
        const ToolOptionControls want = OptionControlsFor(tool);
        QStringList shown;
        // isVisibleTo(&pages) asks whether the control would show relative to the pages widget.
        for (const QString& name : all)
            if (pages.findChild<QWidget*>(name)->isVisibleTo(&pages))
                shown << name;
        // Both lists are sorted so that only the set of controls is compared, not their order.
        shown.sort();
        QStringList expected = want.controls;
        expected.sort();
        EXPECT_EQ(shown, expected) << toolButtonName(tool).toStdString();
        // A brush page counts as present when indexOf finds it among the pages, and it must be
        // there only for tools whose OptionControlsFor sets brushPage.
        EXPECT_EQ(pages.indexOf(pages.BrushPage) >= 0, want.brushPage) << toolButtonName(tool).toStdString();
    }
    // The fill tool's list is pinned to literal names, so a change in OptionControlsFor cannot
    // pass merely by agreeing with the pages.
    EXPECT_EQ(OptionControlsFor(ToolButton::FillBtn).controls,
              (QStringList{"TolEdit", "FillStyleBox", "DirectBox", "LoadPattBtn"}));

    // Choosing the "Spreedose" preset writes hardness 0, density 90 and opacity 87 into the
    // controls. The same values reach MDIChild1's tool options, which the lines after this check.
    pages.BrushTypBox->setCurrentText(QStringLiteral("Spreedose"));
    EXPECT_EQ(pages.HardEdit->value(), 0);
    EXPECT_EQ(pages.DensEdit->value(), 90);
    EXPECT_EQ(pages.OpaCityEdit->value(), 87);
    const ToolOptions& options = form.MDIChild1->toolOptions();
    EXPECT_EQ(options.Brush.Hardness, 0);
    EXPECT_EQ(options.Brush.Density, 90);
    EXPECT_EQ(options.Brush.Transparency, 87);
    // Switching back to "Normal" leaves density at 90, so a preset sets values but does not reset
    // them.
    pages.BrushTypBox->setCurrentText(QStringLiteral("Normal"));
    EXPECT_EQ(options.Brush.Density, 90);
    // The shape type and fill style reach the options as ShapeKind::Kreis and Filled.
    pages.TypBox->setCurrentText(QStringLiteral("Kreis"));
    pages.StilBox->setCurrentText(QStringLiteral("Gefüllt"));
    EXPECT_EQ(options.Typ, ShapeKind::Kreis);
    EXPECT_TRUE(options.Filled);
}

TEST(PictorionWindow, ZoomFromTheListAndTheMenu)
{
    TDIBMainForm form;
    form.show();
    Document& doc = form.document();
    ToolOptionPages& pages = *form.ToolPages;
    // setCurrentIndex alone does not emit activated, so the test emits it to act as a user's
    // choice. Entry 17 means 1:3.
    pages.ZoomBox->setCurrentIndex(17);
    emit pages.ZoomBox->activated(17);
    EXPECT_EQ(std::make_pair(doc.ZoomNum, doc.ZoomDen), std::make_pair(1, 3));
    EXPECT_TRUE(form.action(QStringLiteral("Nichtvergrert1"))->isEnabled());
    // The menu command sets the document's zoom and moves the list to match ("4:1").
    form.action(QStringLiteral("Zoom4zu1"))->trigger();
    EXPECT_EQ(std::make_pair(doc.ZoomNum, doc.ZoomDen), std::make_pair(4, 1));
    EXPECT_EQ(pages.ZoomBox->currentText(), QStringLiteral("4:1"));
    form.action(QStringLiteral("Zoom1zu3"))->trigger();
    EXPECT_EQ(std::make_pair(doc.ZoomNum, doc.ZoomDen), std::make_pair(1, 3));
    EXPECT_EQ(pages.ZoomBox->currentIndex(), 17);
    // Returning to 1:1 disables the item that would do exactly that.
    form.action(QStringLiteral("Nichtvergrert1"))->trigger();
    EXPECT_EQ(std::make_pair(doc.ZoomNum, doc.ZoomDen), std::make_pair(1, 1));
    EXPECT_FALSE(form.action(QStringLiteral("Nichtvergrert1"))->isEnabled());
    // The caption has the form "Lumivox: Pictorion - <name> [num:den]".
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Lumivox: Pictorion - NONAME [1:1]"));
}

// New asks to save a changed picture first, then makes the picture the
// dialog asks for.
TEST(PictorionWindow, NewAsksToSaveAndMakesThePicture)
{
    TDIBMainForm form;
    Document& doc = form.document();
    ASSERT_TRUE(doc.SaveForUndo()); // a change: the picture is modified
    // MessageBoxScript returns scripted answers instead of waiting for a user. Cancel to the save
    // question stops New before its dialog appears, which is why no dialog is shown.
    platform::MessageBoxScript boxes;
    boxes.answer(platform::MsgAnswer::Cancel);
    platform::DialogScript dialogs;
    form.NewItemClick();
    ASSERT_EQ(boxes.texts(), QStringList{QStringLiteral("Änderungen in NONAME speichern?")});
    EXPECT_EQ(boxes.shown()[0].caption, QStringLiteral("Lumivox: Pictorion"));
    EXPECT_EQ(boxes.shown()[0].buttons, platform::MsgButtons::YesNoCancel);
    EXPECT_TRUE(dialogs.shown().isEmpty());

    // No skips saving and goes on to the "Neues Bild" dialog. The script sets width 17, height 9
    // and depth entry 1, which the asserts below show to be 4 bits.
    boxes.answer(platform::MsgAnswer::No);
    dialogs.answer([](QDialog& d) {
        d.findChild<QSpinBox*>(QStringLiteral("BreitEdit"))->setValue(17);
        d.findChild<QSpinBox*>(QStringLiteral("HochEdit"))->setValue(9);
        d.findChild<QComboBox*>(QStringLiteral("TiefeBox"))->setCurrentIndex(1);
        return int(QDialog::Accepted);
    });
    form.NewItemClick();
    EXPECT_EQ(dialogs.shown(), QStringList{QStringLiteral("Neues Bild")});
    ASSERT_EQ(raster::DibBitCount(doc.Image), 4);
    EXPECT_EQ(raster::DibWidth(doc.Image), 17);
    EXPECT_EQ(raster::DibHeight(doc.Image), 9);
    // The new 4-bit picture is filled with index 15. Col1 and Col2 are 0 and 15, swatch 1 is
    // RGB(128,0,0), and the undo history starts empty.
    EXPECT_EQ(getpixel(doc.Image, 5, 5), 15u);
    EXPECT_EQ(doc.SwatchColour(1), platform::RGB(128, 0, 0));
    EXPECT_EQ(doc.Col1, 0u);
    EXPECT_EQ(doc.Col2, 15u);
    EXPECT_EQ(doc.UndoCount, 0);
}

// Open and Save: a name the save does not know leaves no save target;
// Save As appends the entry's extension and asks the JPEG quality, Cancel
// there saving nothing; a failed save keeps the document's identity.
TEST(PictorionWindow, OpenSaveAndSaveAs)
{
    QTemporaryDir dir;
    const QString jpeg = dir.filePath(QStringLiteral("foto.jpeg"));
    {
        // The block scope frees the 40 x 30 test picture once it is written. The ".jpeg" extension
        // is chosen on purpose: DocFormatOfName gives 0 for it.
        DibGuard picture(testutil::patternImage(40, 30, 24, 5));
        ASSERT_EQ(raster::SaveDib(picture.get(), jpeg, raster::FormatJPG, nullptr), 1);
    }
    TDIBMainForm form;
    Document& doc = form.document();
    platform::FileDialogScript files;
    platform::DialogScript dialogs;
    platform::MessageBoxScript boxes;

    // The file opens, but because its name has format 0, HasDocPath stays false and the document
    // has no save target.
    files.choose(jpeg);
    form.OpenItemClick();
    EXPECT_EQ(raster::DibWidth(doc.Image), 40);
    EXPECT_EQ(doc.DocName, QStringLiteral("foto.jpeg"));
    EXPECT_FALSE(doc.HasDocPath);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Lumivox: Pictorion - foto.jpeg [1:1]"));

    // Save without a target runs Save As: entry 6 without an extension,
    // then Cancel in the quality dialog.
    const QString named = dir.filePath(QStringLiteral("neu"));
    // Entry 6 with an extensionless name makes the save append ".JPG" and ask for the JPEG
    // quality.
    files.choose(named, 6);
    dialogs.answer([](QDialog&) { return int(QDialog::Rejected); });
    // SaveForUndo marks the document modified, so the Save really has changes to write.
    ASSERT_TRUE(doc.SaveForUndo());
    form.SaveItemClick();
    EXPECT_EQ(dialogs.shown(), QStringList{QStringLiteral("JPEG-Speicherqualität setzen")});
    EXPECT_FALSE(QFile::exists(named + QStringLiteral(".JPG")));
    EXPECT_TRUE(doc.Modified);

    // The second attempt accepts quality 90. The file is written, Modified clears, and the
    // document takes the new name, full path and format 8 (".JPG" in the names table).
    files.choose(named, 6);
    dialogs.answer([](QDialog& d) {
        d.findChild<QSlider*>(QStringLiteral("QualED1"))->setValue(90);
        return int(QDialog::Accepted);
    });
    form.SaveItemClick();
    ASSERT_TRUE(QFile::exists(named + QStringLiteral(".JPG")));
    EXPECT_FALSE(doc.Modified);
    EXPECT_TRUE(doc.HasDocPath);
    EXPECT_EQ(doc.DocFormat, 8);
    EXPECT_EQ(doc.DocName, QStringLiteral("neu.JPG"));
    EXPECT_EQ(doc.DocPath, named + QStringLiteral(".JPG"));
    DibGuard saved;
    // Reopening the saved file shows it is a readable picture 40 pixels wide.
    raster::OpenDib(saved.out(), named + QStringLiteral(".JPG"), 0, nullptr);
    EXPECT_EQ(raster::DibWidth(saved.get()), 40);

    // A save into a folder that is gone fails and keeps it all.
    const QString gone = dir.filePath(QStringLiteral("weg/bild.bmp"));
    // Entry 1 with a ".bmp" name in a folder that does not exist fails. An Information box reports
    // the failure, and format, name and the changed mark all stay as they were.
    files.choose(gone, 1);
    ASSERT_TRUE(doc.SaveForUndo());
    form.SaveAsItemClick();
    EXPECT_EQ(boxes.texts().last(), QStringLiteral("Fehler: Datei konnte nicht gespeichert werden!"));
    EXPECT_EQ(boxes.shown().back().icon, platform::MsgIcon::Information);
    EXPECT_TRUE(doc.Modified);
    EXPECT_EQ(doc.DocFormat, 8);
    EXPECT_EQ(doc.DocName, QStringLiteral("neu.JPG"));

    // A file that cannot be read: its error, the picture kept.
    const QString bad = dir.filePath(QStringLiteral("kaputt.bmp"));
    // The file starts with "BM" but cannot be read as a picture.
    testutil::writeFile(bad, "BMkaputt");
    files.choose(bad);
    // The document is still modified, so Open first asks to save, and this answer skips that.
    boxes.answer(platform::MsgAnswer::No); // the save question
    form.OpenItemClick();
    // The error box caption includes the path of the failed file in parentheses, while the 40-wide
    // picture stays.
    EXPECT_EQ(boxes.shown().back().caption, QStringLiteral("Fehler beim Laden (") + bad + ')');
    EXPECT_EQ(raster::DibWidth(doc.Image), 40);
    EXPECT_EQ(form.ShowProzent->value(), 0);

    // A good open moves the bar and leaves it at 0.
    int highest = 0;
    // The highest value the progress bar reaches is recorded. A good open goes up to 100 and then
    // returns the bar to 0.
    QObject::connect(form.ShowProzent, &QProgressBar::valueChanged, [&](int v) { highest = std::max(highest, v); });
    files.choose(named + QStringLiteral(".JPG"));
    boxes.answer(platform::MsgAnswer::No); // the save question
    form.OpenItemClick();
    EXPECT_EQ(doc.DocPath, named + QStringLiteral(".JPG"));
    EXPECT_EQ(highest, 100);
    EXPECT_EQ(form.ShowProzent->value(), 0);
}

// The commands on the pixels take their snapshot first; the preview
// protocol puts the saved picture back on Cancel, byte for byte.
TEST(PictorionWindow, PixelCommandsAndThePreviewProtocol)
{
    TDIBMainForm form;
    Document& doc = form.document();
    TDibRecord image = testutil::patternImage(30, 20, 24, 9);
    DibGuard original(raster::MakeDIBCopy(image));
    // NewWindow makes this 30 x 20 picture the document.
    form.NewWindow(image, QStringLiteral("NONAME"));
    form.action(QStringLiteral("Horizontalspiegeln1"))->trigger();
    // Mirroring maps x to 29 - x at width 30, so pixel 0 takes the original pixel 29.
    EXPECT_EQ(getpixel(doc.Image, 0, 3), getpixel(original.get(), 29, 3));
    EXPECT_TRUE(form.action(QStringLiteral("Rckgngig1"))->isEnabled());
    // Undo gives back the picture byte for byte and disables itself again, since the one step is
    // used up.
    form.action(QStringLiteral("Rckgngig1"))->trigger();
    EXPECT_TRUE(testutil::identical(doc.Image, original.get()));
    EXPECT_FALSE(form.action(QStringLiteral("Rckgngig1"))->isEnabled());

    // For 24 bits the rules leave this item alone ("-" in the depth table), and triggering it
    // changes nothing.
    form.action(QStringLiteral("N256Farben8Bit2"))->trigger(); // not for 24 bits: nothing
    EXPECT_EQ(raster::DibBitCount(doc.Image), 24);

}

// The preview protocol: a live preview shows the part of the picture in
// view without touching the picture; "&Vorschau" is never cumulative;
// Cancel puts back every byte and colour; OK applies once, after its
// snapshot.
TEST(PictorionWindow, ThePreviewProtocol)
{
    // The protocol is run at 8 bits as well, where the palette must also be restored.
    for (int bits : {24, 8}) {
        SCOPED_TRACE(bits);
        TDIBMainForm form;
        // The 500 x 400 window is smaller than the 600 x 500 picture, so only part of the picture
        // is in view.
        form.resize(500, 400);
        form.show();
        Document& doc = form.document();
        ASSERT_TRUE(form.NewWindow(testutil::patternImage(600, 500, bits, 9), QStringLiteral("NONAME")));
        DibGuard original(raster::MakeDIBCopy(doc.Image));
        // The operation uses only the picture and the context and ignores its second argument.
        const PreviewSession::Operation invert = [](TDibRecord& picture, const TDibRecord&,
                                                    const filters::FilterContext& context) {
            filters::DibInvert(picture, context);
        };
        {
            // BeginPreview must give a session here; ASSERT stops the case if it returns none.
            std::unique_ptr<PreviewSession> session = form.BeginPreview();
            ASSERT_TRUE(session);
            // PreviewLive must leave doc.Image unchanged while the view paints the inverted
            // result.
            session->PreviewLive(invert);
            EXPECT_TRUE(testutil::identical(doc.Image, original.get()));
            // The view shows the inverted colour where the picture is shown.
            const QImage shown = form.MDIChild1->PaintBox1->grab(QRect(0, 0, 40, 40)).toImage();
            const uint32_t c = testutil::colourAt(original.get(), 5, 5);
            // The alpha byte is masked off on both sides, and the expected colour is the inverse
            // as testutil::screen maps it for display.
            EXPECT_EQ(shown.pixel(5, 5) & 0xFFFFFF, uint32_t(testutil::screen(~c & 0xFFFFFF)) & 0xFFFFFF);
            // Preview writes into doc.Image, but two calls still give one inversion, so each call
            // must start again from the saved picture.
            session->Preview(invert);
            session->Preview(invert); // not twice inverted
            EXPECT_EQ(testutil::colourAt(doc.Image, 5, 5), ~testutil::colourAt(original.get(), 5, 5) & 0xFFFFFF);
            // Cancel must restore every byte, and the palette too at 8 bits; checks after the
            // block confirm this.
            session->Cancel();
        }
        EXPECT_TRUE(testutil::identical(doc.Image, original.get()));
        EXPECT_EQ(std::memcmp(&doc.Image.LogPal, &original->LogPal, sizeof(doc.Image.LogPal)), 0);
        // Neither Cancel nor a preview takes an undo snapshot.
        EXPECT_EQ(doc.UndoCount, 0);
        {
            std::unique_ptr<PreviewSession> session = form.BeginPreview();
            session->Preview(invert);
            // Ok applies the operation once, after a single snapshot. The Preview before it does
            // not stack, so pixel (7,3) is inverted exactly once and UndoCount is 1.
            ASSERT_TRUE(session->Ok(invert));
        }
        EXPECT_EQ(testutil::colourAt(doc.Image, 7, 3), ~testutil::colourAt(original.get(), 7, 3) & 0xFFFFFF);
        EXPECT_EQ(doc.UndoCount, 1);
        // Loading that snapshot returns the original picture.
        doc.LoadFromUndo();
        EXPECT_TRUE(testutil::identical(doc.Image, original.get()));
    }
}

// "Bild &scannen...": the scanned picture becomes the document.
TEST(PictorionWindow, AScanBecomesTheDocument)
{
    TDIBMainForm form;
    form.show();
    const QString picture = testutil::sourcePath("tests/fixtures/sane/pictures/colour.ppm");
    // The script supplies the scanner dialog's choices: the "pnm:0" device, whose "filename"
    // option points at the fixture PPM.
    platform::ScannerDialogScript script;
    script.device = QStringLiteral("pnm:0");
    script.deviceOptions = {{"status", "1"}, {"three-pass", "0"}, {"hand-scanner", "0"}, {"grayify", "0"},
                            {"filename", picture.toUtf8()}};
    // A scanner has to be chosen first; the scan command is triggered after the choice.
    form.action(QStringLiteral("Scannerauswhlen1"))->trigger();
    form.action(QStringLiteral("Bildscannen1"))->trigger();
    testutil::Rgb expected;
    ASSERT_TRUE(testutil::readPnm(testutil::readFile(picture), expected));
    // The scan finishes only while the event loop runs. Events are processed in 20 ms slices until
    // the picture has the fixture's width and the scanner is no longer busy, or until 30 seconds
    // have passed.
    QDeadlineTimer deadline(30000);
    while (!(raster::DibWidth(form.document().Image) == expected.width && !platform::scannerBusy()) &&
           !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The scanned picture must match the fixture exactly, and a fresh scan has no undo steps.
    EXPECT_EQ(testutil::maxDifference(form.document().Image, expected), 0);
    EXPECT_EQ(form.document().UndoCount, 0);
}

// "Muster &laden" loads the bucket's pattern, or tells why not;
// "Werkzeugleisten..." shows and hides the bars.
TEST(PictorionWindow, PatternAndToolBars)
{
    QTemporaryDir dir;
    const QString patternFile = dir.filePath(QStringLiteral("muster.bmp"));
    {
        DibGuard pattern(testutil::patternImage(6, 4, 8, 2));
        // A 6 x 4, 8-bit pattern is saved as BMP for the bucket to load.
        ASSERT_EQ(raster::SaveDib(pattern.get(), patternFile, raster::FormatBMP, nullptr), 1);
    }
    TDIBMainForm form;
    form.show();
    platform::FileDialogScript files;
    platform::MessageBoxScript boxes;
    files.choose(patternFile);
    form.ToolPages->LoadPattBtn->click();
    EXPECT_EQ(raster::DibWidth(form.PatternImage()), 6);
    // The child's options hold the very same Bits pointer as the form's pattern, not a separate
    // buffer.
    EXPECT_EQ(form.MDIChild1->toolOptions().Pattern.Bits, form.PatternImage().Bits);
    const QString bad = dir.filePath(QStringLiteral("kaputt.bmp"));
    testutil::writeFile(bad, "BMkaputt");
    files.choose(bad);
    // A failed load shows the message and leaves the options with no pattern bits.
    form.LoadPattBtnClick();
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Fehler beim Laden des Bildes!")});
    EXPECT_FALSE(form.MDIChild1->toolOptions().Pattern.Bits);

    // Unchecking item 2 (the colour palette bar) hides only RightSidePanel; the other bars stay
    // visible.
    platform::DialogScript dialogs({[](QDialog& d) {
        auto* list = d.findChild<QListWidget*>(QStringLiteral("BarList"));
        list->item(2)->setCheckState(Qt::Unchecked); // "Farbpalette"
        return int(QDialog::Accepted);
    }});
    form.action(QStringLiteral("Werkzeugleisten1"))->trigger();
    EXPECT_FALSE(form.RightSidePanel->isVisible());
    EXPECT_TRUE(form.SpeedBar1->isVisible());
    EXPECT_TRUE(form.SpeedPanel->isVisible());
}

namespace {

// Pictorion on the screen, active, holding a 60 x 40 picture, with the
// mouse and keys as a user uses them.
struct ActivePictorion {
    TDIBMainForm form;
    // This reference is initialised after form because members are initialised in declaration
    // order.
    Document& doc = form.document();

    ActivePictorion()
    {
        EXPECT_TRUE(form.NewWindow(testutil::patternImage(60, 40, 24, 3), QStringLiteral("NONAME")));
        form.resize(700, 500);
        form.show();
        // The window must be active so that key clicks reach its focus widget.
        form.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    }
    QWidget* box() const { return form.MDIChild1->PaintBox1; }
    void mouse(QEvent::Type type, QPoint at)
    {
        // Moves carry no button, while press and release use the left button.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        // Only a press reports the left button as held; a release reports no buttons, as after a
        // real release. The event goes straight to the paint box through sendEvent.
        QMouseEvent event(type, QPointF(at), box()->mapToGlobal(QPointF(at)), button,
                          type == QEvent::MouseButtonPress ? Qt::MouseButtons(Qt::LeftButton) : Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(box(), &event);
    }
    // A key as the user presses it: to the widget with the focus.
    void key(int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* focus = QApplication::focusWidget();
        // If nothing has focus the key goes to the form itself.
        QTest::keyClick(focus ? focus : &form, Qt::Key(code), modifiers);
    }
};

} // namespace

// Escape never closes Pictorion: while a pasted picture or a text follows
// the mouse it gives the placing up, the picture, undo steps and changed
// mark as before; otherwise it does nothing.
TEST(PictorionKeys, EscapeGivesUpPlacingAndNeverCloses)
{
    // The clipboard is cleared here so content from other tests cannot enable pasting.
    QGuiApplication::clipboard()->clear();
    enum class Placing { Paste, Text };
    for (Placing placing : {Placing::Paste, Placing::Text}) {
        SCOPED_TRACE(placing == Placing::Paste ? "paste" : "text");
        ActivePictorion p;
        {
            DibGuard piece(testutil::solidImage(12, 9, 0x00FF00));
            // A 12 x 9 green piece is put on the clipboard for the paste case.
            QGuiApplication::clipboard()->setImage(DibToQImage(piece.get()));
        }
        // Inverting makes one undo step. Modified is then cleared and the caption refreshed, so
        // that Escape can be shown to keep both the step and the unchanged mark.
        p.form.action(QStringLiteral("Farbenumkehren1"))->trigger(); // one undo step before
        p.doc.Modified = false;
        p.doc.UpdateCaption();
        DibGuard before(raster::MakeDIBCopy(p.doc.Image));
        // The text dialog script enters "Test" for the text case.
        platform::DialogScript texts({[](QDialog& d) {
            d.findChild<QPlainTextEdit*>(QStringLiteral("TxtMemo"))->setPlainText(QStringLiteral("Test"));
            return int(QDialog::Accepted);
        }});
        if (placing == Placing::Paste) {
            p.form.action(QStringLiteral("AlsAuswahl1"))->trigger();
        } else {
            p.form.toolButton(ToolButton::TxtBtn)->click();
            p.mouse(QEvent::MouseButtonPress, {5, 5});
            p.mouse(QEvent::MouseButtonRelease, {5, 5});
        }
        // Moving the mouse draws the pasted piece or the text into the picture at its new place.
        p.mouse(QEvent::MouseMove, {20, 12});
        ASSERT_FALSE(testutil::identical(p.doc.Image, before.get())); // it follows the mouse

        p.key(Qt::Key_Escape);
        EXPECT_TRUE(p.form.isVisible());
        EXPECT_TRUE(testutil::identical(p.doc.Image, before.get()));
        EXPECT_EQ(p.doc.UndoCount, 1);
        EXPECT_FALSE(p.doc.Modified);
        EXPECT_EQ(p.form.windowTitle(), QStringLiteral("Lumivox: Pictorion - NONAME [1:1]"));
        // With placing given up there is no floating piece left to merge.
        EXPECT_FALSE(p.form.action(QStringLiteral("MitUntergrundverschmelzen1"))->isEnabled());
        // The mouse moves on without it.
        p.mouse(QEvent::MouseMove, {30, 20});
        EXPECT_TRUE(testutil::identical(p.doc.Image, before.get()));

        // A second Escape, with nothing left to give up, changes nothing and still does not close
        // the window.
        p.key(Qt::Key_Escape);
        EXPECT_TRUE(p.form.isVisible());
        EXPECT_TRUE(testutil::identical(p.doc.Image, before.get()));
        EXPECT_EQ(p.doc.UndoCount, 1);
    }
    QGuiApplication::clipboard()->clear();
}

// Enter in a number field of the tool pages ends its edit and presses no
// button ("Muster &laden" would open its file dialog).
TEST(PictorionKeys, EnterInANumberFieldPressesNoButton)
{
    ActivePictorion p;
    // The fill tool is chosen so that "Muster &laden" is visible and could be hit by Enter.
    p.form.toolButton(ToolButton::FillBtn)->click();
    ASSERT_TRUE(p.form.ToolPages->LoadPattBtn->isVisible());
    platform::FileDialogScript files;
    QSpinBox* tolerance = p.form.ToolPages->TolEdit;
    tolerance->setFocus();
    tolerance->selectAll();
    QTest::keyClicks(tolerance, QStringLiteral("40"));
    // Return must not reach the pattern button: no file dialog is shown and the typed tolerance 40
    // arrives in the options.
    QTest::keyClick(tolerance, Qt::Key_Return);
    EXPECT_TRUE(files.shown().empty());
    EXPECT_EQ(p.form.MDIChild1->toolOptions().Brush.Tolerance, 40);
    EXPECT_TRUE(p.form.isVisible());
}

// Once its edit is done a number field hands the picture's keys to the
// picture's commands; while the user types they edit the field.
TEST(PictorionKeys, NumberFieldsHandThePicturesKeysOnOnceEdited)
{
    QGuiApplication::clipboard()->clear();
    ActivePictorion p;
    DibGuard original(raster::MakeDIBCopy(p.doc.Image));
    // Inverting gives one undo step for Ctrl+Z to take back later.
    p.form.action(QStringLiteral("Farbenumkehren1"))->trigger();
    p.form.toolButton(ToolButton::LineBtn)->click();
    QSpinBox* width = p.form.ToolPages->BreitEdit;
    width->setFocus();
    width->selectAll();
    QTest::keyClicks(width, QStringLiteral("35"));
    // While the field is still being typed in, Ctrl+Z acts on the field, so the document keeps its
    // one undo step.
    p.key(Qt::Key_Z, Qt::ControlModifier); // still typing: the field's own undo
    EXPECT_EQ(p.doc.UndoCount, 1);
    QTest::keyClicks(width, QStringLiteral("4"));
    // Return ends the edit and leaves focus in the field. Whatever value results is kept so it can
    // be compared at the end.
    p.key(Qt::Key_Return);
    ASSERT_EQ(QApplication::focusWidget(), width);
    const int lineWidth = width->value();

    // Once the edit has ended, Ctrl+Z goes to the picture and removes the invert.
    p.key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(p.doc.UndoCount, 0);
    EXPECT_TRUE(testutil::identical(p.doc.Image, original.get()));
    // Ctrl+A selects the whole 60 x 40 picture and Ctrl+C copies it.
    p.key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(p.doc.selectionRect(), QRect(0, 0, 60, 40));
    p.key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_TRUE(ClipboardHasPicture(*QGuiApplication::clipboard()));
    p.doc.setcol2(0x123456);
    // Delete fills the selection with Col2, so pixel (7,9) becomes 0x123456.
    p.key(Qt::Key_Delete);
    EXPECT_EQ(getpixel(p.doc.Image, 7, 9), 0x123456u);
    // Ctrl+V pastes the copy, taken before the delete, as a new picture: it is the original with
    // no undo steps.
    p.key(Qt::Key_V, Qt::ControlModifier); // as a new picture
    EXPECT_TRUE(testutil::identical(p.doc.Image, original.get()));
    EXPECT_EQ(p.doc.UndoCount, 0);
    p.doc.setcol2(0x123456);
    p.key(Qt::Key_A, Qt::ControlModifier);
    // Ctrl+X cuts the whole picture, leaving Col2 where it was.
    p.key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(getpixel(p.doc.Image, 30, 20), 0x123456u);
    // Through all these keys the field's value and focus stay as they were.
    EXPECT_EQ(width->value(), lineWidth);
    EXPECT_EQ(QApplication::focusWidget(), width);
    QGuiApplication::clipboard()->clear();
}
