// Pictorion's colour depth and palette dialogs and their menu commands:
// the depth dialogs' rules and remembered choices, the conversions they
// start, the palette files through the menus, and the palette editor.

#include "filters/depth.h"
#include "filters/palfile.h"
#include "imageeditor/colorpanel.h"
#include "imageeditor/dialogs/depthchangeform.h"
#include "imageeditor/dialogs/depthdownform.h"
#include "imageeditor/dialogs/freedepthform.h"
#include "imageeditor/dialogs/paleditform.h"
#include "imageeditor/dibmainform.h"
#include "imageeditor/document.h"
#include "platform/dialogscript.h"
#include "platform/filedialog.h"
#include "platform/msgbox.h"
#include "platform/palette.h"
#include "platform/settings.h"
#include "raster/dibguard.h"
#include "raster/rasterio.h"
#include "tests/testutil.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace imageeditor;
using filters::DepthDownOptions;
using platform::COLORREF;
using platform::RGB;
using raster::DibGuard;
using raster::TDibRecord;

namespace {

const QString OneBit = QStringLiteral("N2Farben1Bit1");
const QString FourBit = QStringLiteral("N16Farben4Bit1");
const QString EightBit = QStringLiteral("N256Farben8Bit1");
const QString FreeCount = QStringLiteral("XFarben1");
const QString LoadAdjust = QStringLiteral("PaletteladenBildanpassen1");
const QString Load = QStringLiteral("Paletteladen1");
const QString Save = QStringLiteral("Palettespeichern1");
const QString Edit = QStringLiteral("Paletteeditieren1");
const QString Undo = QStringLiteral("Rckgngig1");

template <typename T>
T* child(QDialog& d, const char* name)
{
    T* c = d.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// Presses the dialog's OK button, as the user does: the answer for a
// DialogScript.
int pressOk(QDialog& d)
{
    child<QPushButton>(d, "OKBtn")->click();
    return d.result();
}

// The picture and its palette, byte for byte.
testing::AssertionResult sameWithPalette(const TDibRecord& a, const TDibRecord& b)
{
    testing::AssertionResult same = testutil::identical(a, b);
    if (!same)
        return same;
    if (std::memcmp(&a.LogPal, &b.LogPal, sizeof a.LogPal) != 0)
        return testing::AssertionFailure() << "the logical palettes differ";
    return testing::AssertionSuccess();
}

// What DepthDownTo makes of a copy of source with these options.
DibGuard converted(const TDibRecord& source, const DepthDownOptions& options)
{
    DibGuard copy(raster::MakeDIBCopy(source));
    filters::FilterContext context;
    EXPECT_TRUE(filters::DepthDownTo(copy.get(), options, context));
    return copy;
}

COLORREF entryColour(const TDibRecord& image, int index)
{
    const auto& e = image.LogPal.palPalEntry[index];
    return RGB(e.peRed, e.peGreen, e.peBlue);
}

QRgb barColourOf(TDIBMainForm& form, int index)
{
    return form.RightSidePanel->PalPaintBox->grab().toImage().pixel(PaletteCellRect(index).center());
}

void mouse(QWidget* widget, QEvent::Type type, QPoint at)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), button,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// The states of the depth dialog's six controls, "E" enabled or "-"
// disabled, with "*" behind the checked ones: OptPal StdPal Near Dither
// FSErr WinCol.
std::string statesOf(QDialog& d)
{
    std::string out;
    for (const char* name : {"OptPalCheck", "StdPalCheck", "NearCheck", "DitherCheck", "FSErrCheck", "WinColCheck"}) {
        const auto* b = d.findChild<QAbstractButton*>(QString::fromLatin1(name));
        if (!b)
            return std::string("no ") + name;
        out += b->isEnabled() ? "E" : "-";
        out += b->isChecked() ? "* " : " ";
    }
    out.pop_back();
    return out;
}

// A palette file written byte by byte: version 768, count, then the
// entries' red, green, blue and flags.
QByteArray paletteFile(uint16_t version, uint16_t count, const platform::PALETTEENTRY* entries)
{
    QByteArray bytes;
    bytes.append(char(version & 0xFF)).append(char(version >> 8));
    bytes.append(char(count & 0xFF)).append(char(count >> 8));
    for (int i = 0; i < 256; ++i) {
        const platform::PALETTEENTRY e = i < count ? entries[i] : platform::PALETTEENTRY{0, 0, 0, 0};
        bytes.append(char(e.peRed)).append(char(e.peGreen)).append(char(e.peBlue)).append(char(e.peFlags));
    }
    return bytes;
}

} // namespace

// The depth dialog's rule for every target and palette, and what clicks do
// to a chosen dither.
TEST(DepthDialogs, TheDepthDialogsRuleByTargetAndPalette)
{
    using E = TDepthChangeForm::Enabled;
    struct Case {
        int target;
        bool standard;
        int method; // before Prepare
        E enabled;
        int methodAfter;
        int colours;
    };
    const int Near = filters::NearestColour, Fs = filters::ErrorDiffusion, Dither = filters::OrderedDither;
    const Case cases[] = {
        // target 1: no palette choice, no dither, no system colours
        {1, false, Dither, {false, false, true, false, true, false}, Fs, 2},
        {1, true, Near, {false, false, true, false, true, false}, Near, 2},
        // target 4: both palettes, no dither, no system colours
        {4, true, Dither, {true, true, true, false, true, false}, Fs, 16},
        {4, false, Near, {true, true, true, false, true, false}, Near, 16},
        // target 8: dither only with the standard palette, system colours
        // only with the optimised one
        {8, false, Dither, {true, true, true, false, true, true}, Fs, 256},
        {8, true, Dither, {true, true, true, true, true, false}, Dither, 256},
        {8, true, Near, {true, true, true, true, true, false}, Near, 256},
        // anything else counts as 8
        {24, true, Dither, {true, true, true, true, true, false}, Dither, 256},
    };
    for (const Case& c : cases) {
        TDepthChangeForm rules(c.standard, c.method, true);
        rules.Prepare(c.target);
        SCOPED_TRACE(testing::Message() << "target " << c.target << " standard " << c.standard);
        EXPECT_EQ(rules.enabled(), c.enabled);
        EXPECT_EQ(rules.method(), c.methodAfter);
        EXPECT_EQ(rules.colourCount(), c.colours);
        EXPECT_EQ(rules.options().colours, c.colours);
        EXPECT_EQ(rules.options().optimised, !c.standard);
        EXPECT_EQ(rules.options().windowsColours, c.enabled.WinColCheck);
    }

    // Clicks for 256 colours: the dither follows the standard palette and
    // is handed to error diffusion when the optimised one is chosen again.
    TDepthChangeForm rules;
    rules.Prepare(8);
    rules.MethodClick(Dither); // disabled with the optimised palette
    EXPECT_EQ(rules.method(), Fs);
    rules.PaletteClick(true);
    rules.MethodClick(Dither);
    EXPECT_EQ(rules.method(), Dither);
    rules.WinColClick(false); // disabled: the box keeps its state
    EXPECT_TRUE(rules.windowsColours());
    rules.PaletteClick(false);
    EXPECT_EQ(rules.method(), Fs);
    EXPECT_TRUE(rules.enabled().WinColCheck);
    rules.WinColClick(false);
    EXPECT_FALSE(rules.options().windowsColours);
    // For 2 colours the palette cannot be clicked.
    rules.Prepare(1);
    rules.PaletteClick(true);
    EXPECT_FALSE(rules.standard());
}

// Each lowering item through the window: the dialog as it opens, the
// choice set by its controls, OK converting exactly as the algorithm does
// after one undo step, colours and colour bar following; Cancel keeping
// every byte and taking no undo step.
TEST(DepthDialogs, LoweringTheDepthThroughTheDialogs)
{
    struct Case {
        QString item;
        const char* opening;            // statesOf as the dialog opens (fresh settings)
        std::vector<const char*> click; // buttons clicked in this order
        DepthDownOptions expected;
    };
    const Case cases[] = {
        {OneBit, "-* - E - E* -*", {"NearCheck"}, {1, 2, true, filters::NearestColour, false}},
        {OneBit, "-* - E - E* -*", {}, {1, 2, true, filters::ErrorDiffusion, false}},
        {FourBit, "E* E E - E* -*", {"StdPalCheck", "NearCheck"}, {4, 16, false, filters::NearestColour, false}},
        {FourBit, "E* E E - E* -*", {}, {4, 16, true, filters::ErrorDiffusion, false}},
        {EightBit, "E* E E - E* E*", {"StdPalCheck", "DitherCheck"}, {8, 256, false, filters::OrderedDither, false}},
        {EightBit, "E* E E - E* E*", {"NearCheck"}, {8, 256, true, filters::NearestColour, true}},
        {EightBit, "E* E E - E* E*", {"WinColCheck", "NearCheck"}, {8, 256, true, filters::NearestColour, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item.toStdString() + " " + std::to_string(c.click.size()));
        platform::Settings::remove(QStringLiteral("DepthDownForm"));
        TDIBMainForm form;
        Document& doc = form.document();
        DibGuard original(testutil::patternImage(37, 23, 24, 3));
        ASSERT_TRUE(form.NewWindow(raster::MakeDIBCopy(original.get()), QStringLiteral("NONAME")));
        ASSERT_TRUE(form.action(c.item)->isEnabled());

        platform::DialogScript dialogs;
        std::string opening;
        dialogs.answer([&](QDialog& d) {
            opening = statesOf(d);
            return int(QDialog::Rejected);
        });
        form.action(c.item)->trigger();
        EXPECT_EQ(dialogs.shown(), QStringList{QStringLiteral("Farbtiefe verkleinern...")});
        EXPECT_EQ(opening, c.opening);
        EXPECT_TRUE(sameWithPalette(doc.Image, original.get()));
        EXPECT_FALSE(form.action(Undo)->isEnabled());

        dialogs.answer([&](QDialog& d) {
            for (const char* name : c.click)
                child<QAbstractButton>(d, name)->click();
            return pressOk(d);
        });
        form.action(c.item)->trigger();
        DibGuard expected = converted(original.get(), c.expected);
        EXPECT_TRUE(sameWithPalette(doc.Image, expected.get()));
        const int last = raster::DibColorCount(doc.Image) - 1;
        EXPECT_EQ(doc.Col1, 0u);
        EXPECT_EQ(doc.Col2, uint32_t(last));
        EXPECT_EQ(form.RightSidePanel->swatchColour(1), entryColour(doc.Image, 0));
        EXPECT_EQ(form.RightSidePanel->swatchColour(2), entryColour(doc.Image, last));
        EXPECT_EQ(form.RightSidePanel->PalPaintBox->size(), ColorBarSize(last + 1));
        EXPECT_EQ(barColourOf(form, last), QColor(platform::GetRValue(entryColour(doc.Image, last)),
                                                  platform::GetGValue(entryColour(doc.Image, last)),
                                                  platform::GetBValue(entryColour(doc.Image, last)))
                                               .rgb());

        form.action(Undo)->trigger();
        EXPECT_TRUE(sameWithPalette(doc.Image, original.get()));
    }
}

// The depth dialog offers again what was confirmed with OK, within what the
// target allows; Cancel remembers nothing.
TEST(DepthDialogs, TheDepthDialogRemembersItsChoices)
{
    const auto statesFor = [](int target) {
        std::string states;
        platform::DialogScript dialogs({[&](QDialog& d) {
            states = statesOf(d);
            return int(QDialog::Rejected);
        }});
        DepthDownOptions unused;
        EXPECT_FALSE(TDepthDownForm::Ask(nullptr, target, unused));
        return states;
    };
    {
        platform::DialogScript dialogs({[](QDialog& d) {
            child<QRadioButton>(d, "StdPalCheck")->click();
            child<QRadioButton>(d, "DitherCheck")->click();
            child<QCheckBox>(d, "WinColCheck")->setChecked(false); // disabled now: stays as it is
            return pressOk(d);
        }});
        DepthDownOptions options;
        ASSERT_TRUE(TDepthDownForm::Ask(nullptr, 8, options));
        EXPECT_EQ(options.method, filters::OrderedDither);
        EXPECT_FALSE(options.optimised);
    }
    EXPECT_EQ(statesFor(8), "E E* E E* E -*");
    // For 16 colours the dither is not offered: error diffusion instead.
    EXPECT_EQ(statesFor(4), "E E* E - E* -*");
    EXPECT_EQ(statesFor(1), "- -* E - E* -*");
    {
        // Cancel after changes keeps the remembered choice.
        platform::DialogScript dialogs({[](QDialog& d) {
            child<QRadioButton>(d, "OptPalCheck")->click();
            child<QRadioButton>(d, "NearCheck")->click();
            return int(QDialog::Rejected);
        }});
        DepthDownOptions unused;
        EXPECT_FALSE(TDepthDownForm::Ask(nullptr, 8, unused));
    }
    EXPECT_EQ(statesFor(8), "E E* E E* E -*");
}

// The free count: its range by depth and system colours, the conversion on
// OK, the method and system colours remembered, the count not.
TEST(DepthDialogs, TheFreeCountDialog)
{
    platform::DialogScript dialogs;
    DepthDownOptions options;

    // A 24-bit picture, system colours on as the default: 22..256, 64.
    dialogs.answer([](QDialog& d) {
        auto* count = child<QSpinBox>(d, "NumColEd");
        auto* winCol = child<QCheckBox>(d, "WinColCheck");
        EXPECT_TRUE(winCol->isEnabled() && winCol->isChecked());
        EXPECT_TRUE(child<QRadioButton>(d, "FSErrCheck")->isChecked());
        EXPECT_EQ(child<QLabel>(d, "NumColLabel")->text(), QStringLiteral("Anzahl der Farben:"));
        EXPECT_EQ(count->minimum(), 22);
        EXPECT_EQ(count->maximum(), 256);
        EXPECT_EQ(count->value(), 64);
        winCol->click();
        count->setValue(10);
        EXPECT_EQ(count->value(), 10);
        winCol->click(); // ticking raises the count to 22
        EXPECT_EQ(count->minimum(), 22);
        EXPECT_EQ(count->value(), 22);
        winCol->click();
        EXPECT_EQ(count->minimum(), 2);
        EXPECT_EQ(count->value(), 22);
        count->setValue(12);
        child<QRadioButton>(d, "NearCheck")->click();
        return pressOk(d);
    });
    ASSERT_TRUE(TFreeDepthForm::Ask(nullptr, 24, options));
    EXPECT_EQ(options.target, 4);
    EXPECT_EQ(options.colours, 12);
    EXPECT_TRUE(options.optimised);
    EXPECT_EQ(options.method, filters::NearestColour);
    EXPECT_FALSE(options.windowsColours);

    // An 8-bit picture: 2..16, preset 16, no system colours (the box shows
    // cleared even when they are remembered on), and nearest colour
    // remembered.
    platform::Settings::writeBool(QStringLiteral("FreeDepthForm"), QStringLiteral("WindowsColours"), true);
    dialogs.answer([](QDialog& d) {
        auto* count = child<QSpinBox>(d, "NumColEd");
        auto* winCol = child<QCheckBox>(d, "WinColCheck");
        EXPECT_FALSE(winCol->isEnabled());
        EXPECT_FALSE(winCol->isChecked());
        EXPECT_TRUE(child<QRadioButton>(d, "NearCheck")->isChecked());
        EXPECT_EQ(count->minimum(), 2);
        EXPECT_EQ(count->maximum(), 16);
        EXPECT_EQ(count->value(), 16);
        child<QRadioButton>(d, "FSErrCheck")->click();
        return pressOk(d);
    });
    ASSERT_TRUE(TFreeDepthForm::Ask(nullptr, 8, options));
    EXPECT_EQ(options.target, 4);
    EXPECT_EQ(options.colours, 16);
    EXPECT_EQ(options.method, filters::ErrorDiffusion);
    EXPECT_FALSE(options.windowsColours);

    // A 24-bit picture again: the system colours as remembered before,
    // error diffusion as chosen last, the count preset anew.
    dialogs.answer([](QDialog& d) {
        EXPECT_TRUE(child<QCheckBox>(d, "WinColCheck")->isChecked());
        EXPECT_TRUE(child<QRadioButton>(d, "FSErrCheck")->isChecked());
        EXPECT_EQ(child<QSpinBox>(d, "NumColEd")->value(), 64);
        child<QRadioButton>(d, "NearCheck")->click();
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(TFreeDepthForm::Ask(nullptr, 24, options));
    dialogs.answer([](QDialog& d) {
        EXPECT_TRUE(child<QRadioButton>(d, "FSErrCheck")->isChecked());
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(TFreeDepthForm::Ask(nullptr, 24, options));
}

// "&X Farben (4 Bit/8 Bit)..." through the window: 40 colours with the
// system colours give an 8-bit picture, then 16 colours of that a 4-bit
// one; Cancel changes nothing.
TEST(DepthDialogs, TheFreeCountThroughTheMenu)
{
    TDIBMainForm form;
    Document& doc = form.document();
    DibGuard original(testutil::patternImage(41, 19, 24, 8));
    ASSERT_TRUE(form.NewWindow(raster::MakeDIBCopy(original.get()), QStringLiteral("NONAME")));
    platform::DialogScript dialogs;

    dialogs.answer([](QDialog&) { return int(QDialog::Rejected); });
    form.action(FreeCount)->trigger();
    EXPECT_TRUE(sameWithPalette(doc.Image, original.get()));
    EXPECT_FALSE(form.action(Undo)->isEnabled());

    dialogs.answer([](QDialog& d) {
        child<QSpinBox>(d, "NumColEd")->setValue(40);
        return pressOk(d);
    });
    form.action(FreeCount)->trigger();
    DibGuard eight = converted(original.get(), {8, 40, true, filters::ErrorDiffusion, true});
    EXPECT_TRUE(sameWithPalette(doc.Image, eight.get()));
    EXPECT_EQ(doc.Col2, 255u);
    // The twenty system colours are kept.
    for (int i : {0, 9, 246, 255})
        EXPECT_EQ(entryColour(doc.Image, i), RGB(filters::standardPalette256()[size_t(i)].peRed,
                                                 filters::standardPalette256()[size_t(i)].peGreen,
                                                 filters::standardPalette256()[size_t(i)].peBlue));

    dialogs.answer([](QDialog& d) {
        EXPECT_EQ(child<QSpinBox>(d, "NumColEd")->maximum(), 16);
        return pressOk(d);
    });
    form.action(FreeCount)->trigger();
    DibGuard four = converted(eight.get(), {4, 16, true, filters::ErrorDiffusion, false});
    EXPECT_EQ(raster::DibBitCount(doc.Image), 4);
    EXPECT_TRUE(sameWithPalette(doc.Image, four.get()));
    EXPECT_EQ(doc.Col2, 15u);
    EXPECT_FALSE(form.action(FreeCount)->isEnabled());
}

// Saving and loading palette files through the menus: the file's bytes,
// the dialogs' folder, filter and extension, loading back, a file that does
// not fit, a short file, Cancel, and the commands that have nothing to do.
TEST(DepthDialogs, PaletteFilesThroughTheMenus)
{
    QTemporaryDir dir;
    TDIBMainForm form(nullptr, dir.path());
    Document& doc = form.document();
    DibGuard original(testutil::patternImage(20, 12, 8, 4));
    ASSERT_TRUE(form.NewWindow(raster::MakeDIBCopy(original.get()), QStringLiteral("NONAME")));
    platform::FileDialogScript files;
    platform::MessageBoxScript boxes;

    // Save: a name without extension gets ".PAL"; no undo step.
    files.choose(dir.filePath(QStringLiteral("farben")));
    form.action(Save)->trigger();
    ASSERT_EQ(files.shown().size(), 1u);
    EXPECT_EQ(files.shown()[0].kind, platform::FileDialogKind::Save);
    // Palettes are the user's: not in the program's folder, at home.
    EXPECT_EQ(files.shown()[0].startFolder, platform::DefaultFolder(platform::FileKind::Palettes));
    EXPECT_EQ(files.shown()[0].options.filter, QStringLiteral("Tintora Paletten|*.PAL"));
    EXPECT_EQ(files.shown()[0].options.defaultExt, QStringLiteral("PAL"));
    const QString saved = dir.filePath(QStringLiteral("farben.PAL"));
    EXPECT_EQ(testutil::readFile(saved), paletteFile(0x300, 256, original->LogPal.palPalEntry));
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_FALSE(form.action(Undo)->isEnabled());
    EXPECT_FALSE(doc.Modified);

    // Loading it back changes nothing but takes its undo step.
    files.choose(saved);
    form.action(Load)->trigger();
    EXPECT_EQ(files.shown().back().kind, platform::FileDialogKind::Open);
    EXPECT_EQ(QDir(files.shown().back().startFolder), QDir(dir.path())); // where the last one went
    EXPECT_TRUE(sameWithPalette(doc.Image, original.get()));
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_TRUE(form.action(Undo)->isEnabled());

    // Other colours: the pixels keep their indices, the swatches and the
    // colour table take the new colours; undo brings the old ones back.
    platform::PALETTEENTRY reversed[256];
    for (int i = 0; i < 256; ++i)
        reversed[i] = original->LogPal.palPalEntry[255 - i];
    const QString other = dir.filePath(QStringLiteral("andere.PAL"));
    testutil::writeFile(other, paletteFile(0x300, 256, reversed));
    doc.setcol1(3);
    files.choose(other);
    form.action(Load)->trigger();
    EXPECT_EQ(testutil::pixelValues(doc.Image), testutil::pixelValues(original.get()));
    for (int i : {0, 3, 128, 255}) {
        EXPECT_EQ(entryColour(doc.Image, i), entryColour(original.get(), 255 - i));
        const platform::RGBQUAD q = raster::DibColors(doc.Image)[i];
        EXPECT_EQ(RGB(q.rgbRed, q.rgbGreen, q.rgbBlue), entryColour(original.get(), 255 - i));
    }
    EXPECT_EQ(doc.Col1, 3u);
    EXPECT_EQ(form.RightSidePanel->swatchColour(1), entryColour(original.get(), 252));
    form.action(Undo)->trigger();
    EXPECT_TRUE(sameWithPalette(doc.Image, original.get()));

    // Failures: each with its message, the picture kept.
    struct Failure {
        QByteArray bytes;
        QString item;
        QString message;
    };
    const Failure failures[] = {
        {paletteFile(0x300, 256, reversed).left(1027), Load, QStringLiteral("Fehler beim Laden der Palette!")},
        {paletteFile(0x300, 16, reversed), Load, QStringLiteral("Palette paßt nicht zum Bild oder illegale Palette!")},
        {paletteFile(0x301, 256, reversed), Load, QStringLiteral("Palette paßt nicht zum Bild oder illegale Palette!")},
        {paletteFile(0x300, 256, reversed).left(100), LoadAdjust, QStringLiteral("Fehler beim Laden der Palette!")},
        {paletteFile(0x300, 17, reversed), LoadAdjust, QStringLiteral("Illegale Palette!")},
    };
    const QString bad = dir.filePath(QStringLiteral("schlecht.PAL"));
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.message.toStdString());
        testutil::writeFile(bad, f.bytes);
        boxes.clear();
        files.choose(bad);
        form.action(f.item)->trigger();
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text, f.message);
        EXPECT_EQ(boxes.shown()[0].icon, platform::MsgIcon::Error);
        EXPECT_TRUE(sameWithPalette(doc.Image, original.get()));
    }

    // Cancel in the open dialog: nothing, not even an undo step.
    while (form.action(Undo)->isEnabled())
        form.action(Undo)->trigger();
    boxes.clear();
    for (const QString& item : {Load, LoadAdjust, Save}) {
        files.cancel();
        form.action(item)->trigger();
    }
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_FALSE(form.action(Undo)->isEnabled());
    EXPECT_TRUE(sameWithPalette(doc.Image, original.get()));

    // A 256-colour file does not fit a 16-colour picture.
    ASSERT_TRUE(form.NewWindow(testutil::patternImage(8, 8, 4, 2), QStringLiteral("NONAME")));
    files.choose(saved);
    form.action(Load)->trigger();
    EXPECT_EQ(boxes.texts().last(), QStringLiteral("Palette paßt nicht zum Bild oder illegale Palette!"));

    // A 24-bit picture has no palette to save: no dialog, no file.
    ASSERT_TRUE(form.NewWindow(testutil::patternImage(8, 8, 24, 2), QStringLiteral("NONAME")));
    const size_t dialogsBefore = files.shown().size();
    files.choose(dir.filePath(QStringLiteral("nichts.PAL")));
    form.action(Save)->setEnabled(true); // the menu disables it; the command must not rely on that
    form.action(Save)->trigger();
    EXPECT_EQ(files.shown().size(), dialogsBefore);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("nichts.PAL"))));
}

// "&Palette laden + Bild anpassen...": the question, then nearest colour
// (No) or error diffusion (Yes) into a picture of the file's palette.
TEST(DepthDialogs, LoadingAPaletteAdjustsThePicture)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("sechzehn.PAL"));
    const auto standard = filters::standardPalette16();
    testutil::writeFile(file, paletteFile(0x300, 16, standard.data()));

    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        TDIBMainForm form;
        Document& doc = form.document();
        DibGuard original(testutil::patternImage(23, 17, 24, 6));
        ASSERT_TRUE(form.NewWindow(raster::MakeDIBCopy(original.get()), QStringLiteral("NONAME")));
        platform::FileDialogScript files;
        platform::MessageBoxScript boxes;
        boxes.answer(yes ? platform::MsgAnswer::Yes : platform::MsgAnswer::No);
        files.choose(file);
        form.action(LoadAdjust)->trigger();

        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text,
                  QStringLiteral("Wollen Sie das Bild durch Floyd-Steinberg Fehlerverteilung (Dithering) anpassen?"));
        EXPECT_EQ(boxes.shown()[0].caption, QStringLiteral("Farbpalette laden?"));
        EXPECT_EQ(boxes.shown()[0].buttons, platform::MsgButtons::YesNo);
        ASSERT_EQ(raster::DibBitCount(doc.Image), 4);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(entryColour(doc.Image, i), RGB(standard[size_t(i)].peRed, standard[size_t(i)].peGreen,
                                                     standard[size_t(i)].peBlue));
        if (!yes) {
            const std::vector<uint8_t> rgb = testutil::rgbPixels(original.get());
            const std::vector<uint32_t> got = testutil::pixelValues(doc.Image);
            for (size_t p = 0; p < got.size(); ++p)
                ASSERT_EQ(got[p], uint32_t(filters::nearestEntry(standard, rgb[3 * p], rgb[3 * p + 1], rgb[3 * p + 2])))
                    << "pixel " << p;
        } else {
            DibGuard expected(raster::MakeDIBCopy(original.get()));
            filters::FilterContext context;
            ASSERT_EQ(filters::loadpal0(expected.get(), file, context, [] { return true; }),
                      filters::PaletteOutcome::Done);
            EXPECT_TRUE(sameWithPalette(doc.Image, expected.get()));
        }
        EXPECT_EQ(doc.Col1, 0u);
        EXPECT_EQ(doc.Col2, 15u);
        EXPECT_EQ(form.RightSidePanel->swatchColour(2), RGB(255, 255, 255));
        EXPECT_EQ(form.RightSidePanel->PalPaintBox->size(), ColorBarSize(16));
        form.action(Undo)->trigger();
        EXPECT_TRUE(sameWithPalette(doc.Image, original.get()));
    }
}

// The palette editor's grid, read-out and colour dialog on its own copy.
TEST(DepthDialogs, ThePaletteEditorsSwatches)
{
    struct Hit {
        QPoint at;
        int index; // -1: no swatch
    };
    const Hit hits[] = {
        {{0, 0}, 0},   {{14, 14}, 0},   {{15, 5}, -1}, {{18, 0}, 1},      {{5, 17}, -1},
        {{18 * 15 + 3, 2}, 15}, {{3, 18 + 3}, 16}, {{18 * 16 + 1, 1}, -1}, {{-1, 3}, -1},
    };
    for (const Hit& h : hits)
        EXPECT_EQ(PalEditIndexAt(h.at, 288, 256), h.index) << h.at.x() << "," << h.at.y();
    EXPECT_EQ(PalEditIndexAt({3, 18 + 3}, 288, 16), -1); // the second row is empty for 16 entries
    EXPECT_EQ(PalEditSwatchRect(17, 288), QRect(18, 18, 15, 15));

    platform::LOGPALETTE256 palette{};
    palette.palVersion = 0x300;
    palette.palNumEntries = 16;
    for (int i = 0; i < 16; ++i)
        palette.palPalEntry[i] = {uint8_t(i * 16), uint8_t(255 - i), uint8_t(i), 0};
    TPaleditForm form;
    form.setPalette(palette);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Farbpalette editieren"));
    EXPECT_EQ(form.OKBtn->text(), QStringLiteral("OK"));
    EXPECT_EQ(form.CancelBtn->text(), QStringLiteral("A&bbrechen"));

    // The swatches show the entries.
    const QImage grid = form.PaintBox1->grab().toImage();
    EXPECT_EQ(grid.pixel(PalEditSwatchRect(5, form.PaintBox1->width()).center()), qRgb(80, 250, 5));

    mouse(form.PaintBox1, QEvent::MouseMove, PalEditSwatchRect(5, form.PaintBox1->width()).center());
    EXPECT_EQ(form.InfoLabel->text(), QStringLiteral("Index: 5 ; R: 80 G:250 B:5"));

    platform::DialogScript dialogs;
    QColor offered;
    dialogs.answer([&](QDialog& d) {
        auto& colours = dynamic_cast<QColorDialog&>(d);
        EXPECT_EQ(colours.objectName(), QStringLiteral("ColorDialog1"));
        offered = colours.currentColor();
        colours.setCurrentColor(QColor(1, 2, 3));
        return int(QDialog::Accepted);
    });
    dialogs.answer([](QDialog& d) {
        dynamic_cast<QColorDialog&>(d).setCurrentColor(QColor(9, 9, 9));
        return int(QDialog::Rejected);
    });
    mouse(form.PaintBox1, QEvent::MouseButtonPress, PalEditSwatchRect(7, form.PaintBox1->width()).center());
    EXPECT_EQ(offered, QColor(112, 248, 7));
    EXPECT_EQ(form.palette().palPalEntry[7].peRed, 1);
    EXPECT_EQ(form.palette().palPalEntry[7].peGreen, 2);
    EXPECT_EQ(form.palette().palPalEntry[7].peBlue, 3);
    EXPECT_EQ(form.InfoLabel->text(), QStringLiteral("Index: 7 ; R: 1 G:2 B:3"));
    EXPECT_EQ(form.PaintBox1->grab().toImage().pixel(PalEditSwatchRect(7, form.PaintBox1->width()).center()),
              qRgb(1, 2, 3));
    // A Cancel in the colour dialog, and a click beside the swatches,
    // change nothing.
    const platform::LOGPALETTE256 before = form.palette();
    mouse(form.PaintBox1, QEvent::MouseButtonPress, PalEditSwatchRect(2, form.PaintBox1->width()).center());
    mouse(form.PaintBox1, QEvent::MouseButtonPress, {16, 16});
    EXPECT_EQ(dialogs.shown().size(), 2u);
    EXPECT_EQ(std::memcmp(&before, &form.palette(), sizeof before), 0);
    // The copy is the dialog's: the palette given is untouched.
    EXPECT_EQ(palette.palPalEntry[7].peRed, 112);
}

// "Palette &editieren..." through the window: OK writes the edited entry
// into the logical palette, the colour table, the device palette, the
// colour bar and the swatch, and marks the picture changed; Cancel keeps
// every byte.
TEST(DepthDialogs, ThePaletteEditorWritesBack)
{
    TDIBMainForm form;
    Document& doc = form.document();
    DibGuard original(testutil::patternImage(16, 10, 8, 7));
    ASSERT_TRUE(form.NewWindow(raster::MakeDIBCopy(original.get()), QStringLiteral("NONAME")));
    doc.setcol1(3);
    platform::DialogScript dialogs;

    const auto editEntry3 = [&](bool ok) {
        dialogs.answer([ok](QDialog& d) {
            auto& editor = dynamic_cast<TPaleditForm&>(d);
            EXPECT_EQ(editor.count(), 256);
            mouse(editor.PaintBox1, QEvent::MouseButtonPress, PalEditSwatchRect(3, editor.PaintBox1->width()).center());
            (ok ? editor.OKBtn : editor.CancelBtn)->click();
            return d.result();
        });
        dialogs.answer([](QDialog& d) {
            dynamic_cast<QColorDialog&>(d).setCurrentColor(QColor(10, 20, 30));
            return int(QDialog::Accepted);
        });
        form.action(Edit)->trigger();
    };

    editEntry3(false);
    EXPECT_EQ(dialogs.shown(), (QStringList{QStringLiteral("Farbpalette editieren"), QStringLiteral("Farbe")}));
    EXPECT_TRUE(sameWithPalette(doc.Image, original.get()));
    EXPECT_FALSE(doc.Modified);

    editEntry3(true);
    EXPECT_EQ(entryColour(doc.Image, 3), RGB(10, 20, 30));
    const platform::RGBQUAD q = raster::DibColors(doc.Image)[3];
    EXPECT_EQ(RGB(q.rgbRed, q.rgbGreen, q.rgbBlue), RGB(10, 20, 30));
    EXPECT_EQ(entryColour(doc.Image, 4), entryColour(original.get(), 4));
    EXPECT_EQ(testutil::pixelValues(doc.Image), testutil::pixelValues(original.get()));
    // The device palette was made anew from the edited colours.
    ASSERT_NE(doc.Image.Palette, nullptr);
    EXPECT_EQ(doc.Image.Palette->entryCount, 256);
    EXPECT_EQ(doc.Image.Palette->entries[3].peRed, 10);
    EXPECT_EQ(doc.Image.Palette->entries[3].peBlue, 30);
    EXPECT_EQ(barColourOf(form, 3), qRgb(10, 20, 30));
    EXPECT_EQ(form.RightSidePanel->swatchColour(1), RGB(10, 20, 30));
    EXPECT_TRUE(doc.Modified);
    EXPECT_FALSE(form.action(Undo)->isEnabled());
}

TEST(DepthDialogs, ScreenshotsAreWritten)
{
    QTemporaryDir dir;
    QString out = dir.path();
    if (qEnvironmentVariableIsSet("LUMIVOX_SHOT_DIR"))
        out = qEnvironmentVariable("LUMIVOX_SHOT_DIR");
    const QString depth = out + QStringLiteral("/depthdownform.png");
    const QString free = out + QStringLiteral("/freedepthform.png");
    const QString palette = out + QStringLiteral("/paleditform.png");
    ASSERT_TRUE(SaveDepthDownFormShot(depth));
    ASSERT_TRUE(SaveFreeDepthFormShot(free));
    ASSERT_TRUE(SavePaleditFormShot(palette));
    for (const QString& name : {depth, free}) {
        const QImage image(name);
        EXPECT_GT(image.width(), 150) << name.toStdString();
        EXPECT_GT(image.height(), 150) << name.toStdString();
    }
    // The whole grid of 256 swatches is in the picture.
    const QImage grid(palette);
    EXPECT_GE(grid.width(), 16 * 18);
    EXPECT_GE(grid.height(), 16 * 18);
}
