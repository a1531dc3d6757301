// The print dialog and the picture viewer as a user meets them: the
// dialog's controls, its preview of the page, the linked percentages, the
// values it remembers, printing and cancelling; the viewer's zoom, its
// picture at any zoom, dragging and the wheel, and "Öffnen...". Both also
// from the slide list of the main window.

#include "editor/mainform.h"
#include "editor/printform.h"
#include "editor/viewpicform.h"
#include "platform/dialogscript.h"
#include "platform/msgbox.h"
#include "platform/settings.h"
#include "raster/rasterio.h"
#include "tests/testutil.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

using editor::TPrintForm;
using editor::TViewPicForm;

namespace {

// Settings section in which the print dialog keeps the choices it remembers. PrintFormTest empties
// it around every test, so values stored by one test cannot turn up as another test's defaults.
const QString kSection = QStringLiteral("Drucken");

// A4 as the PDF printer has it (595 x 842 points) at 600 dots per inch:
// 4958 x 7017 device pixels.
void setUpPdf(QPrinter& printer, const QString& file, QPageLayout::Orientation orientation = QPageLayout::Portrait)
{
    // PDF output writes a file that the tests can look for and read, so no real printer is needed.
    printer.setOutputFormat(QPrinter::PdfFormat);
    // 595 / 72 * 600 = 4958.3 and 842 / 72 * 600 = 7016.7, which the printer gives as 4958 and
    // 7017 device pixels. The preview and percentage figures below are all worked from these.
    printer.setResolution(600);
    printer.setPageSize(QPageSize(QPageSize::A4));
    // Landscape swaps the two sides to 7017 x 4958, which the set-up step later reads back through
    // PageSize.
    printer.setPageOrientation(orientation);
    // Full-page mode lays the page over the whole sheet without printer margins, so the page size
    // is the paper's own.
    printer.setFullPage(true);
    // Pointing this at a folder that does not exist makes the job fail to start, which the
    // printing test uses for its error case.
    printer.setOutputFileName(file);
}

// Looks a widget up by object name. A missing one is recorded with EXPECT and returned as null,
// because gtest's ASSERT macros can only be used in functions returning void.
template <typename T> T* child(const QWidget& parent, const char* name)
{
    T* widget = parent.findChild<T*>(QLatin1String(name));
    EXPECT_TRUE(widget) << name;
    return widget;
}

// Puts the program's own printer set-up back after a test replaced it.
struct SetupScope {
    // The hook replaces the printer set-up dialog. It receives the printer to change and the
    // parent window, and returns whether the set-up was accepted.
    explicit SetupScope(editor::PrinterSetup setup) { editor::SetPrinterSetup(std::move(setup)); }
    // Installing an empty function brings the default set-up back; the destructor does this when
    // the enclosing scope ends.
    ~SetupScope() { editor::SetPrinterSetup({}); }
};

// Same pattern for the hook that hands a file name to the desktop. The tests install one that
// records the path and reports whether opening worked; the empty hook is put back on destruction.
struct OpenScope {
    explicit OpenScope(editor::OpenFileHook hook) { editor::SetOpenFileHook(std::move(hook)); }
    ~OpenScope() { editor::SetOpenFileHook({}); }
};

// A fresh settings section for the dialog, and none left behind.
struct PrintFormTest : testing::Test {
    // Clearing in SetUp as well lets each test start from the dialog's defaults, whatever is
    // stored before it.
    void SetUp() override { platform::Settings::remove(kSection); }
    void TearDown() override { platform::Settings::remove(kSection); }
};

// Grabs the preview as it is drawn now, so each call sees the last option change; x and y are
// inside the 190 x 190 box.
QRgb previewPixel(TPrintForm& form, int x, int y)
{
    return form.PrintPaintBox->grab().toImage().pixel(x, y);
}

// The sheet in the preview is drawn in this white.
const QRgb kWhite = qRgb(255, 255, 255);
// Test pictures made with 0x0000FF, which has 255 in its lowest byte, appear in the preview in
// this red.
const QRgb kRed = qRgb(255, 0, 0);

// The raw PDF holds its title as UTF-16 with a byte-order mark.
bool pdfHasTitle(const QString& pdf, const QString& title)
{
    // A big-endian byte-order mark, followed by each UTF-16 unit as its high byte and then its low
    // byte.
    QByteArray utf16("\xFE\xFF", 2);
    for (QChar c : title) {
        utf16.append(char(c.unicode() >> 8));
        utf16.append(char(c.unicode() & 0xFF));
    }
    // Searches the raw file bytes for the title entry, so no PDF parsing is involved.
    return testutil::readFile(pdf).contains("/Title (" + utf16 + ")");
}

} // namespace

TEST_F(PrintFormTest, ControlsAsTheDialogOpens)
{
    // The folder, and the PDF path inside it, disappear when the test ends.
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    setUpPdf(printer, dir.filePath("x.pdf"));
    raster::DibGuard picture(testutil::solidImage(300, 200, 0x0000FF));
    // The dialog is built on the picture and the printer without being shown, so its controls and
    // values can be read directly.
    TPrintForm form(picture.get(), printer, nullptr);

    EXPECT_EQ(form.windowTitle(), "Bild drucken...");
    // The preview keeps this square size whatever the orientation; the sheet is fitted inside it.
    EXPECT_EQ(child<QWidget>(form, "PrintPaintBox")->size(), QSize(190, 190));
    auto* full = child<QRadioButton>(form, "UseFullCheck");
    auto* userdef = child<QRadioButton>(form, "UserdefCheck");
    auto* breit = child<QSpinBox>(form, "BreitEdit");
    auto* hoch = child<QSpinBox>(form, "HochEdit");
    auto* sverh = child<QCheckBox>(form, "SverhCheck");
    auto* zentr = child<QCheckBox>(form, "ZentrCheck");
    EXPECT_EQ(full->text(), "Seite voll nutzen");
    EXPECT_TRUE(full->isChecked());
    EXPECT_EQ(userdef->text(), "Benutzerdefiniert");
    EXPECT_FALSE(userdef->isChecked());
    EXPECT_EQ(sverh->text(), QString::fromUtf8("Seitenverh\u00e4ltnis beibehalten"));
    EXPECT_TRUE(sverh->isChecked());
    EXPECT_EQ(zentr->text(), "Zentrierte Ausgabe");
    EXPECT_TRUE(zentr->isChecked());
    // Each percentage is a share of the sheet's width or height, so both are limited to 1..100.
    for (QSpinBox* box : {breit, hoch}) {
        EXPECT_EQ(box->minimum(), 1);
        EXPECT_EQ(box->maximum(), 100);
    }
    // The width starts at 50 and the height follows the picture on the
    // page: 200/300 * 50 * 4958/7017 = 23.55.
    EXPECT_EQ(breit->value(), 50);
    // 23.55 becomes 23: the linked height is cut down to a whole percent, not rounded.
    EXPECT_EQ(hoch->value(), 23);
    EXPECT_EQ(child<QPushButton>(form, "PrintSetupBtn")->text(), "Drucker &einrichten...");
    EXPECT_EQ(child<QPushButton>(form, "OkBtn")->text(), "&OK");
    EXPECT_EQ(child<QPushButton>(form, "CancelBtn")->text(), "A&bbrechen");

    // The labels and group boxes carry no object names, so they are found by their text among all
    // children.
    QStringList labels, groups;
    for (const QLabel* label : form.findChildren<QLabel*>())
        labels << label->text();
    for (const QGroupBox* group : form.findChildren<QGroupBox*>())
        groups << group->title();
    EXPECT_TRUE(labels.contains("Vorschau:"));
    EXPECT_TRUE(labels.contains("Breite in %:"));
    EXPECT_TRUE(labels.contains(QString::fromUtf8("H\u00f6he in %:")));
    EXPECT_TRUE(groups.contains(QString::fromUtf8("Druckgr\u00f6\u00dfe")));
    EXPECT_TRUE(groups.contains("Druckoptionen"));
}

TEST_F(PrintFormTest, PreviewFollowsTheOptionsAndThePrinterSetup)
{
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    setUpPdf(printer, dir.filePath("x.pdf"));
    raster::DibGuard picture(testutil::solidImage(300, 200, 0x0000FF));
    TPrintForm form(picture.get(), printer, nullptr);
    // The part of the box outside the sheet keeps the widget's window colour.
    const QRgb background = form.PrintPaintBox->palette().color(QPalette::Window).rgb();

    // A4 upright: the sheet is 134 x 190 at x = 28; the picture fills its
    // width, 89 high, centred at y = 50.
    EXPECT_EQ(previewPixel(form, 10, 95), background);
    // 190 * 4958 / 7017 = 134.2 gives the sheet width 134, and (190 - 134) / 2 = 28 its left edge.
    // The picture is 134 * 200 / 300 = 89.3, so 89 rows high, and (190 - 89) / 2 = 50.5 puts it at
    // row 50.
    EXPECT_EQ(previewPixel(form, 95, 20), kWhite);
    EXPECT_EQ(previewPixel(form, 30, 51), kRed);
    // Just inside the picture's far corner: the picture ends before 28 + 134 = 162 and 50 + 89 =
    // 139.
    EXPECT_EQ(previewPixel(form, 160, 137), kRed);
    // Row 141 is past the picture's end at 139, so it shows the blank sheet.
    EXPECT_EQ(previewPixel(form, 95, 141), kWhite);

    // Not centred: at the sheet's top.
    child<QCheckBox>(form, "ZentrCheck")->click();
    // Without centring the picture takes rows 0 to 88, so row 2 is red and row 95 is blank sheet.
    EXPECT_EQ(previewPixel(form, 95, 2), kRed);
    EXPECT_EQ(previewPixel(form, 95, 95), kWhite);
    // Clicking again turns centring back on for the steps that follow.
    child<QCheckBox>(form, "ZentrCheck")->click();

    // 50 x 23 % of the sheet: 67 x 44 at (61, 73).
    child<QRadioButton>(form, "UserdefCheck")->click();
    // 134 * 50 % = 67 wide and 190 * 23 % = 43.7, drawn 44 high. Centred, 28 + (134 - 67) / 2 =
    // 61.5 gives x 61, and (190 - 44) / 2 = 73 gives y 73. The picture therefore ends at 61 + 67 -
    // 1 = 127 and 73 + 44 - 1 = 116.
    EXPECT_EQ(previewPixel(form, 61, 73), kRed);
    EXPECT_EQ(previewPixel(form, 127, 116), kRed);
    // Two columns left of the picture, and two rows below it, the sheet shows white.
    EXPECT_EQ(previewPixel(form, 59, 95), kWhite);
    EXPECT_EQ(previewPixel(form, 95, 118), kWhite);

    // The set-up turns the page: the sheet lies across, the picture 95 x 31
    // at (47, 79).
    int setups = 0;
    // The hook stands in for a user who turns the page in the set-up dialog and accepts it.
    SetupScope scope([&](QPrinter& p, QWidget* parent) {
        ++setups;
        EXPECT_EQ(parent, &form);
        p.setPageOrientation(QPageLayout::Landscape);
        return true;
    });
    child<QPushButton>(form, "PrintSetupBtn")->click();
    // The set-up button runs the hook exactly once, with the dialog as parent.
    EXPECT_EQ(setups, 1);
    // PageSize gives the turned page in device pixels, with the upright figures swapped.
    EXPECT_EQ(form.PageSize(), QSize(7017, 4958));
    // Turned, the sheet is 190 wide and 134 high from row 28. The picture is 190 * 50 % = 95 wide
    // and 134 * 23 % = 30.8, so 31, high. It sits at x (190 - 95) / 2 = 47.5, so 47, and at y 28 +
    // (134 - 31) / 2 = 79. Its last pixel is (141, 109).
    EXPECT_EQ(previewPixel(form, 5, 95), kWhite);
    EXPECT_EQ(previewPixel(form, 95, 10), background);
    EXPECT_EQ(previewPixel(form, 47, 79), kRed);
    EXPECT_EQ(previewPixel(form, 141, 109), kRed);
    EXPECT_EQ(previewPixel(form, 45, 95), kWhite);
}

TEST_F(PrintFormTest, PercentagesFollowEachOtherWhileTheAspectIsKept)
{
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    // Landscape gives 7017 x 4958 device pixels, so the page is wider than it is high.
    setUpPdf(printer, dir.filePath("x.pdf"), QPageLayout::Landscape);
    // A portrait picture on a landscape page.
    raster::DibGuard picture(testutil::solidImage(200, 300, 0x0000FF));
    TPrintForm form(picture.get(), printer, nullptr);
    auto* breit = child<QSpinBox>(form, "BreitEdit");
    auto* hoch = child<QSpinBox>(form, "HochEdit");
    // The size is edited in the user-defined mode.
    child<QRadioButton>(form, "UserdefCheck")->click();

    // Typing 100 would need a height of 212 %: the height stops at 100 and
    // the width comes back to 47.
    breit->setFocus();
    // With the focus set and the text selected, the typed digits replace the 50 already shown.
    breit->selectAll();
    // Each key changes the value, so the link runs for 1, then 10, then 100. The height needs 1.5
    // * 7017 / 4958 = 2.12 times the width. 100 * 2.12 = 212 is over the maximum, so the height is
    // held at 100 and the width becomes 100 / 2.12 = 47.1, cut to 47.
    QTest::keyClicks(breit, "100");
    EXPECT_EQ(hoch->value(), 100);
    EXPECT_EQ(breit->value(), 47);

    // The height leads the width the same way: 30 % needs 14 % of the width.
    hoch->setValue(30);
    // 30 / 2.12 = 14.1 gives 14.
    EXPECT_EQ(breit->value(), 14);

    // Without the aspect each stays as set.
    child<QCheckBox>(form, "SverhCheck")->click();
    breit->setValue(80);
    EXPECT_EQ(hoch->value(), 30);
    hoch->setValue(60);
    EXPECT_EQ(breit->value(), 80);
}

TEST_F(PrintFormTest, OkRemembersTheChoiceAndCancelDoesNot)
{
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    setUpPdf(printer, dir.filePath("x.pdf"));
    raster::DibGuard picture(testutil::solidImage(300, 200, 0x0000FF));
    {
        // The block ends this dialog's life before the next one is built, so that one reads
        // whatever OK stored.
        TPrintForm form(picture.get(), printer, nullptr);
        child<QRadioButton>(form, "UserdefCheck")->click();
        // The aspect is turned off first, so the 40 and 70 set below stay as typed instead of
        // being linked to each other.
        child<QCheckBox>(form, "SverhCheck")->click();
        child<QCheckBox>(form, "ZentrCheck")->click();
        child<QSpinBox>(form, "BreitEdit")->setValue(40);
        child<QSpinBox>(form, "HochEdit")->setValue(70);
        child<QPushButton>(form, "OkBtn")->click();
        EXPECT_EQ(form.result(), QDialog::Accepted);
    }
    // Each call builds a new dialog, which takes its starting values from the stored settings.
    // Options() returns the choices it would print with.
    const auto expectStored = [&](const char* when) {
        TPrintForm form(picture.get(), printer, nullptr);
        EXPECT_TRUE(child<QRadioButton>(form, "UserdefCheck")->isChecked()) << when;
        EXPECT_FALSE(child<QRadioButton>(form, "UseFullCheck")->isChecked()) << when;
        EXPECT_FALSE(child<QCheckBox>(form, "SverhCheck")->isChecked()) << when;
        EXPECT_FALSE(child<QCheckBox>(form, "ZentrCheck")->isChecked()) << when;
        EXPECT_EQ(child<QSpinBox>(form, "BreitEdit")->value(), 40) << when;
        EXPECT_EQ(child<QSpinBox>(form, "HochEdit")->value(), 70) << when;
        return form.Options();
    };
    const exports::PrintOptions options = expectStored("next opening");
    EXPECT_FALSE(options.fullPage);
    EXPECT_EQ(options.widthPercent, 40);
    EXPECT_EQ(options.heightPercent, 70);

    {
        // Every kind of control is changed here, and then everything is thrown away with Cancel.
        TPrintForm form(picture.get(), printer, nullptr);
        child<QRadioButton>(form, "UseFullCheck")->click();
        child<QCheckBox>(form, "ZentrCheck")->click();
        child<QSpinBox>(form, "BreitEdit")->setValue(90);
        child<QPushButton>(form, "CancelBtn")->click();
        EXPECT_EQ(form.result(), QDialog::Rejected);
    }
    expectStored("after a cancelled change");
}

TEST_F(PrintFormTest, PrintWithDialogPrintsOnlyOnOk)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath("bild.pdf");
    // ProgramPrinter is the printer that PrintWithDialog prints on; here its output goes to the
    // PDF in the temporary folder.
    setUpPdf(editor::ProgramPrinter(), pdf);
    raster::DibGuard picture(testutil::solidImage(300, 200, 0x000000));
    // Records message boxes instead of showing them, so any message the printing raises can be
    // checked.
    platform::MessageBoxScript boxes;

    {
        // Each dialog the code opens is handed to this function instead of being run, and its
        // return value is taken as the dialog's result.
        platform::DialogScript dialogs{[](QDialog& d) {
            child<QPushButton>(d, "CancelBtn")->click();
            return d.result();
        }};
        // Cancel makes PrintWithDialog return false, and the print dialog was the only dialog
        // opened.
        EXPECT_FALSE(editor::PrintWithDialog(picture.get(), QStringLiteral("Lumivox Bild"), nullptr));
        EXPECT_EQ(dialogs.shown(), QStringList{"Bild drucken..."});
    }
    // No file means nothing was sent to the printer.
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_TRUE(boxes.shown().empty());

    {
        // The whole page, stretched.
        platform::DialogScript dialogs{[](QDialog& d) {
            // The full page is chosen by default; unticking the aspect stretches the picture over
            // the whole sheet.
            child<QCheckBox>(d, "SverhCheck")->click();
            child<QPushButton>(d, "OkBtn")->click();
            return d.result();
        }};
        EXPECT_TRUE(editor::PrintWithDialog(picture.get(), QStringLiteral("Lumivox Bild"), nullptr));
    }
    ASSERT_TRUE(QFile::exists(pdf));
    // The title passed to PrintWithDialog becomes the document's title.
    EXPECT_TRUE(pdfHasTitle(pdf, QStringLiteral("Lumivox Bild")));
    EXPECT_TRUE(boxes.shown().empty());
    testutil::Rgb page;
    // Runs only where the helper can rasterise the PDF with that tool, at 72 dots per inch. A4
    // then comes out about 595 pixels wide, well over 90.
    if (testutil::readWith(QStringLiteral("pdftoppm"), {"-r", "72", "-gray", pdf}, page)) {
        ASSERT_GT(page.width, 90);
        int light = 0;
        // Counts the first byte of each three-byte pixel that is brighter than 60. Any such pixel
        // would be page left uncovered by the black picture.
        for (size_t i = 0; i < page.pixels.size(); i += 3)
            light += page.pixels[i] > 60;
        EXPECT_EQ(light, 0) << "the black picture covers the page";
    }

    // A printer that cannot take the job says so, and nothing counts as printed.
    setUpPdf(editor::ProgramPrinter(), dir.filePath("fehlt/bild.pdf"));
    {
        platform::DialogScript dialogs{[](QDialog& d) {
            child<QPushButton>(d, "OkBtn")->click();
            return d.result();
        }};
        // The printer now points into the folder "fehlt", which does not exist, so the job is
        // refused and false is returned.
        EXPECT_FALSE(editor::PrintWithDialog(picture.get(), QStringLiteral("Lumivox Bild"), nullptr));
    }
    // Exactly one box is shown, with the caption and text below.
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, QString::fromUtf8("Der Drucker hat den Auftrag nicht angenommen. Bitte "
                                                        "pr\u00fcfen Sie die Druckereinrichtung."));
    EXPECT_EQ(boxes.shown()[0].caption, "Fehler");

    // Without a picture there is nothing to ask about.
    boxes.clear();
    {
        platform::DialogScript dialogs;
        // An empty picture record stops PrintWithDialog before any dialog opens, and produces the
        // message checked below.
        EXPECT_FALSE(editor::PrintWithDialog(raster::TDibRecord{}, QStringLiteral("Lumivox Bild"), nullptr));
        EXPECT_TRUE(dialogs.shown().empty());
    }
    EXPECT_EQ(boxes.texts(), QStringList{"Es ist kein Bild zum Drucken da."});
}

// --- The viewer -----------------------------------------------------------

TEST(ViewPicForm, ZoomSizesThePaintBox)
{
    struct Case {
        QSize picture;
        int zoom;
        QSize expected;
    };
    // The paint box is the picture's size times zoom / 100, cut down to whole pixels. 3 * 150 % =
    // 4.5 gives 4, and 7 * 150 % = 10.5 gives 10. At 5 %, both sides of the 3 x 7 picture come to
    // 0.
    const Case cases[] = {
        {{40, 40}, 5, {2, 2}},          {{40, 40}, 100, {40, 40}},     {{40, 40}, 250, {100, 100}},
        {{40, 40}, 9000, {3600, 3600}}, {{3, 7}, 150, {4, 10}},        {{3, 7}, 5, {0, 0}},
    };
    for (const Case& c : cases) {
        raster::DibGuard picture(testutil::solidImage(c.picture.width(), c.picture.height(), 0x00FF00));
        TViewPicForm form(picture.get(), QString(), nullptr);
        auto* zoom = child<QSpinBox>(form, "ZoomEd");
        // Each viewer, newly built for its case, starts at 100 %.
        EXPECT_EQ(zoom->value(), 100);
        EXPECT_EQ(zoom->minimum(), 5);
        EXPECT_EQ(zoom->maximum(), 9000);
        EXPECT_EQ(zoom->singleStep(), 10);
        zoom->setValue(c.zoom);
        EXPECT_EQ(child<QWidget>(form, "PaintBox1")->size(), c.expected) << c.zoom;
    }
}

TEST(ViewPicForm, AnyPartShowsWhatTheWholePictureShows)
{
    // At 150 % one picture column takes one or two screen columns; a part
    // drawn on its own must land on the same ones.
    for (int bits : {24, 8, 4, 1}) {
        // The same pattern is built at each depth, so the drawing through 8-, 4- and 1-bit
        // palettes is checked along with 24 bits.
        raster::DibGuard picture(testutil::patternImage(13, 9, bits, 7));
        // Reference colours, three bytes a pixel and 13 pixels a row, as the index s below
        // assumes.
        const std::vector<uint8_t> rgb = testutil::rgbPixels(picture.get());
        TViewPicForm form(picture.get(), QString(), nullptr);
        child<QSpinBox>(form, "ZoomEd")->setValue(150);
        QWidget* box = child<QWidget>(form, "PaintBox1");
        // 13 * 1.5 = 19.5 and 9 * 1.5 = 13.5, cut down to 19 x 13.
        ASSERT_EQ(box->size(), QSize(19, 13));
        for (const QRect part : {QRect(0, 0, 19, 13), QRect(3, 2, 5, 4), QRect(7, 5, 1, 1), QRect(10, 1, 9, 12)}) {
            QImage shown(box->size(), QImage::Format_RGB32);
            // The image is filled with a colour beforehand, so a pixel the paint leaves out keeps
            // that colour and counts as wrong.
            shown.fill(qRgb(1, 2, 3));
            // Only the part's region is painted, at its own place in the image, so the widget
            // paints with that part as its clip.
            box->render(&shown, part.topLeft(), QRegion(part));
            int wrong = 0;
            for (int y = 0; y < part.height(); ++y)
                for (int x = 0; x < part.width(); ++x) {
                    const int X = part.x() + x, Y = part.y() + y;
                    // Each screen pixel maps back to picture column X * 13 / 19 and row Y * 9 /
                    // 13, using integer division. For X = 18 that is 234 / 19 = 12, the last
                    // column.
                    const size_t s = (size_t(Y * 9 / 13) * 13 + size_t(X * 13 / 19)) * 3;
                    wrong += shown.pixel(part.x() + x, part.y() + y) != qRgb(rgb[s], rgb[s + 1], rgb[s + 2]);
                }
            EXPECT_EQ(wrong, 0) << bits << " bit, part " << part.x() << "," << part.y() << " " << part.width()
                                << "x" << part.height();
        }
    }
}

namespace {

void sendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    // A move names no button of its own, while a press or release names the left one. The buttons
    // argument gives the buttons held, which the drag reads.
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void sendWheel(QWidget* widget, int angle)
{
    // Only the vertical angle delta is set, and the pixel delta is empty. 120 units is one notch
    // of a standard wheel.
    QWheelEvent event(QPointF(10, 10), widget->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, angle),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

} // namespace

TEST(ViewPicForm, DraggingAndTheWheelScrollWithinTheRange)
{
    raster::DibGuard picture(testutil::patternImage(400, 300, 24, 3));
    TViewPicForm form(picture.get(), QString(), nullptr);
    // 300 % makes the box 1200 x 900, larger than the scroll area in both directions.
    child<QSpinBox>(form, "ZoomEd")->setValue(300);
    form.show();
    // Showing the window and processing events lays the scroll area out, so the scroll bars get
    // their ranges.
    QCoreApplication::processEvents();
    QWidget* box = child<QWidget>(form, "PaintBox1");
    QScrollBar* h = form.ScrollBox1->horizontalScrollBar();
    QScrollBar* v = form.ScrollBox1->verticalScrollBar();
    ASSERT_EQ(box->size(), QSize(1200, 900));
    ASSERT_GT(h->maximum(), 500);
    ASSERT_GT(v->maximum(), 400);
    const auto at = [&] { return QPoint(h->value(), v->value()); };

    // The picture follows the mouse: moving left and up scrolls right and down.
    sendMouse(box, QEvent::MouseButtonPress, {300, 200}, Qt::LeftButton);
    sendMouse(box, QEvent::MouseMove, {250, 180}, Qt::LeftButton);
    EXPECT_EQ(at(), QPoint(50, 20));
    // The points are in the box's own coordinates, and the box moves as it scrolls. At scroll (50,
    // 20) the box point (100, 100) is (50, 80) in the viewport, which is 250 left of and 120 above
    // the press at (300, 200). The scroll therefore reaches (250, 120).
    sendMouse(box, QEvent::MouseMove, {100, 100}, Qt::LeftButton);
    EXPECT_EQ(at(), QPoint(250, 120));
    // Never beyond the range, never below 0.
    sendMouse(box, QEvent::MouseMove, {-5000, -5000}, Qt::LeftButton);
    // Scroll values are clamped to each bar's range in both directions.
    EXPECT_EQ(at(), QPoint(h->maximum(), v->maximum()));
    sendMouse(box, QEvent::MouseMove, {5000, 5000}, Qt::LeftButton);
    EXPECT_EQ(at(), QPoint(0, 0));
    // At scroll 0 the box point (250, 180) is again 50 left of and 20 above the press, so the
    // scroll returns to (50, 20) and stays there after the release.
    sendMouse(box, QEvent::MouseMove, {250, 180}, Qt::LeftButton);
    sendMouse(box, QEvent::MouseButtonRelease, {250, 180}, Qt::NoButton);
    EXPECT_EQ(at(), QPoint(50, 20));
    // Released, a move scrolls nothing.
    sendMouse(box, QEvent::MouseMove, {0, 0}, Qt::NoButton);
    EXPECT_EQ(at(), QPoint(50, 20));

    // The wheel: 20 pixels a notch, down is further down; half notches add up.
    sendWheel(form.ScrollBox1->viewport(), -120);
    // Events on the viewport reach the scroll area. -120 is one notch towards the user, moving
    // down 20 pixels from 20 to 40.
    EXPECT_EQ(v->value(), 40);
    sendWheel(form.ScrollBox1->viewport(), 240);
    // Two notches up take 40 back to 0, and a further notch cannot go below 0.
    EXPECT_EQ(v->value(), 0);
    sendWheel(form.ScrollBox1->viewport(), 120);
    EXPECT_EQ(v->value(), 0);
    // Elsewhere over the window (a sent wheel event stays with its
    // receiver, so the window gets it itself).
    sendWheel(&form, -60);
    // Half a notch moves nothing. The second half completes a notch and scrolls 20, so partial
    // deltas are kept between events; the horizontal position stays at 50.
    EXPECT_EQ(v->value(), 0);
    sendWheel(&form, -60);
    EXPECT_EQ(v->value(), 20);
    EXPECT_EQ(h->value(), 50);
    // Five pixels short of the end, a 20-pixel notch stops at the maximum.
    v->setValue(v->maximum() - 5);
    sendWheel(form.ScrollBox1->viewport(), -120);
    EXPECT_EQ(v->value(), v->maximum());
}

TEST(ViewPicForm, OpenHandsTheFileToTheDesktop)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("wiese.jpg");
    // The file only has to exist; the hook never reads it.
    testutil::writeFile(file, "jpeg");
    raster::DibGuard picture(testutil::solidImage(20, 10, 0x00FF00));
    QStringList opened;
    // Tells the hook whether to report success; it is set to false below for the failure cases.
    bool accepts = true;
    OpenScope scope([&](const QString& path) {
        opened << path;
        return accepts;
    });
    platform::MessageBoxScript boxes;

    TViewPicForm form(picture.get(), file, nullptr);
    EXPECT_EQ(form.windowTitle(), "Bild betrachten...");
    // The viewer opens at 532 x 420.
    EXPECT_EQ(form.size(), QSize(532, 420));
    auto* open = child<QToolButton>(form, "OpenBtn");
    EXPECT_EQ(open->text(), QString::fromUtf8("\u00d6ffnen..."));
    EXPECT_EQ(child<QToolButton>(form, "BackBtn")->text(), QString::fromUtf8("Zur\u00fcck..."));
    EXPECT_EQ(child<QToolButton>(form, "PrintBtn")->text(), "&Drucken");
    // Öffnen passes the picture's file name to the hook unchanged, and no message follows when the
    // hook reports success.
    open->click();
    EXPECT_EQ(opened, QStringList{file});
    EXPECT_TRUE(boxes.shown().empty());

    // No program for it, or the file gone: the user is told.
    accepts = false;
    // The hook is called but reports failure, which gives the message about no program.
    open->click();
    QFile::remove(file);
    open->click();
    // After the file was removed, the click did not call the hook, so the hook ran only twice.
    // Each failure gave its own message, in the order of the clicks.
    EXPECT_EQ(opened, (QStringList{file, file}));
    const QString noProgram = QString::fromUtf8("Die Datei \"%1\" konnte mit keinem Programm ge\u00f6ffnet werden.");
    const QString missing = QStringLiteral("Die Datei \"%1\" wurde nicht gefunden.");
    EXPECT_EQ(boxes.texts(), (QStringList{noProgram.arg(file), missing.arg(file)}));

    // Without a file name there is nothing to open.
    TViewPicForm nameless(picture.get(), QString(), nullptr);
    // A viewer built without a file name disables Öffnen.
    EXPECT_FALSE(child<QToolButton>(nameless, "OpenBtn")->isEnabled());
}

TEST_F(PrintFormTest, ViewerPrintsUnderItsOwnTitle)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath("bild.pdf");
    // The viewer prints on the program printer, here sent to this PDF.
    setUpPdf(editor::ProgramPrinter(), pdf);
    raster::DibGuard picture(testutil::solidImage(30, 20, 0x00FF00));
    TViewPicForm form(picture.get(), QString(), nullptr);
    platform::DialogScript dialogs{[](QDialog& d) {
        child<QPushButton>(d, "OkBtn")->click();
        return d.result();
    }};
    // The viewer's Drucken opens the same print dialog, but prints under the viewer's own document
    // title, not the one the other callers pass.
    child<QToolButton>(form, "PrintBtn")->click();
    EXPECT_EQ(dialogs.shown(), QStringList{"Bild drucken..."});
    EXPECT_TRUE(pdfHasTitle(pdf, QStringLiteral("FotoAlbum Bild")));
}

TEST_F(PrintFormTest, SlideListViewsAndPrintsTheSelectedSlide)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("wiese.jpg");
    {
        raster::DibGuard picture(testutil::solidImage(60, 40, 0x00FF00));
        // The picture is written to disk and freed before the main window loads the file as a
        // slide.
        ASSERT_EQ(raster::SaveDib(picture.get(), file, 7, nullptr), 1);
    }
    editor::TMainForm main({}, dir.path());
    // AddFile loads the saved file as the show's first slide.
    ASSERT_TRUE(main.AddFile(file));
    auto* list = child<QListWidget>(main, "ImageList");
    QStringList opened;
    OpenScope scope([&](const QString& path) {
        opened << path;
        return true;
    });
    const QString pdf = dir.filePath("bild.pdf");
    setUpPdf(editor::ProgramPrinter(), pdf);

    // Nothing selected: neither window opens.
    list->clearSelection();
    // With neither a selected nor a current row, both buttons do nothing and open no dialog.
    list->setCurrentRow(-1);
    {
        platform::DialogScript dialogs;
        child<QPushButton>(main, "ViewBtn")->click();
        child<QPushButton>(main, "PrintBtn")->click();
        EXPECT_TRUE(dialogs.shown().empty());
    }

    // Row 0 is made current and selected, so the buttons act on the slide from the saved file.
    list->setCurrentRow(0);
    list->item(0)->setSelected(true);
    {
        QSize shown;
        // The viewer, handed to the script instead of being run, reports its paint box size: 60 x
        // 40 at the default 100 %. It then clicks Öffnen, which passes the slide's file to the
        // hook.
        platform::DialogScript dialogs{[&](QDialog& d) {
            shown = child<QWidget>(d, "PaintBox1")->size();
            child<QToolButton>(d, "OpenBtn")->click();
            return int(QDialog::Accepted);
        }};
        child<QPushButton>(main, "ViewBtn")->click();
        EXPECT_EQ(dialogs.shown(), QStringList{"Bild betrachten..."});
        EXPECT_EQ(shown, QSize(60, 40));
    }
    EXPECT_EQ(opened, QStringList{file});

    {
        platform::DialogScript dialogs{[](QDialog& d) {
            child<QPushButton>(d, "OkBtn")->click();
            return d.result();
        }};
        // Printing from the list opens the same dialog and prints under the main window's document
        // title.
        child<QPushButton>(main, "PrintBtn")->click();
        EXPECT_EQ(dialogs.shown(), QStringList{"Bild drucken..."});
    }
    EXPECT_TRUE(pdfHasTitle(pdf, QStringLiteral("Lumivox Bild")));
}

TEST(PrintViewerShots, SaveBothWindows)
{
    QTemporaryDir dir;
    // Each call writes a picture of the window, showing a sample photo, to the given file and
    // returns whether it succeeded.
    ASSERT_TRUE(editor::SavePrintFormShot(dir.filePath("print.png")));
    ASSERT_TRUE(editor::SaveViewPicFormShot(dir.filePath("view.png")));
    const QImage print(dir.filePath("print.png")), view(dir.filePath("view.png"));
    // The print shot is at least the 190-pixel preview plus 150 more pixels wide.
    EXPECT_GE(print.width(), 190 + 150);
    EXPECT_EQ(view.size(), QSize(532, 420));
    // Both windows show the sample photo: its sky and its meadow are on
    // screen, the sky above the meadow.
    auto sky = [](QRgb c) { return qBlue(c) >= 200 && qBlue(c) > qRed(c) + 15 && qBlue(c) > qGreen(c); };
    // A sky pixel is blue of at least 200, more than 15 above red and above green. A meadow pixel
    // is more than 40 greener than both red and blue.
    auto meadow = [](QRgb c) { return qGreen(c) > qRed(c) + 40 && qGreen(c) > qBlue(c) + 40; };
    for (const QImage& shot : {print, view}) {
        int skyPixels = 0, meadowPixels = 0;
        // Row numbers are summed per kind, so dividing by the counts gives each kind's mean row.
        long skyRows = 0, meadowRows = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QRgb c = shot.pixel(x, y);
                if (sky(c)) {
                    ++skyPixels;
                    skyRows += y;
                } else if (meadow(c)) {
                    ++meadowPixels;
                    meadowRows += y;
                }
            }
        EXPECT_GT(skyPixels, 1000);
        EXPECT_GT(meadowPixels, 500);
        if (skyPixels > 0 && meadowPixels > 0) {
            // The sky's mean row is the smaller one, meaning higher on screen.
            EXPECT_LT(skyRows / skyPixels, meadowRows / meadowPixels);
        }
    }
    // When this environment variable names a folder, both shots are also written there.
    if (qEnvironmentVariableIsSet("LUMIVOX_SHOT_DIR")) {
        const QString out = qEnvironmentVariable("LUMIVOX_SHOT_DIR");
        editor::SavePrintFormShot(out + "/printform.png");
        editor::SaveViewPicFormShot(out + "/viewpicform.png");
    }
}
