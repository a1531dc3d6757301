// Pictorion's effect dialogs: the button frame, the shadow, the mosaic, the
// two noise dialogs, and the user filters with their editor and their file.

#include "filters/convolve.h"
#include "filters/effects.h"
#include "imageeditor/dialogs/buttonform.h"
#include "imageeditor/dialogs/colorchoice.h"
#include "imageeditor/dialogs/delnoiseform.h"
#include "imageeditor/dialogs/filtereditform.h"
#include "imageeditor/dialogs/mosaikform.h"
#include "imageeditor/dialogs/noiseform.h"
#include "imageeditor/dialogs/shadowform.h"
#include "imageeditor/dialogs/userfilterform.h"
#include "imageeditor/dialogs/userfilterlist.h"
#include "imageeditor/dibmainform.h"
#include "imageeditor/document.h"
#include "platform/dialogscript.h"
#include "platform/msgbox.h"
#include "platform/random.h"
#include "raster/dibguard.h"
#include "raster/rasterio.h"
#include "tests/testutil.h"

#include <QAction>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <map>

using namespace imageeditor;
using raster::DibGuard;
using raster::TDibRecord;

namespace {

// UserFilt.dat assembled by hand: little-endian numbers, the name in its
// 257 bytes, caption and unused bytes zero.
void put32(QByteArray& bytes, int32_t value)
{
    // Writes the value least significant byte first: 0x01020304 is appended as 04 03 02 01. The
    // cast to uint32_t before shifting makes negative values work too, so -7 gives F9 FF FF FF.
    for (int i = 0; i < 4; ++i)
        bytes.append(char((uint32_t(value) >> (8 * i)) & 0xFF));
}

// One user filter as the test lays it out in the file. The 25 cells of the 5×5 matrix are kept in
// the order they are stored.
struct FilterBytes {
    int32_t divisor;
    int32_t bias;
    std::array<int32_t, 25> cells;
    QByteArray name;
};

// Record layout is divisor, bias and 25 cells of four bytes each (108 bytes), then the name in 257
// bytes and 259 zero bytes, 624 bytes in all. FilterEditorFieldsAndOk compares this with the raw
// bytes of a TFilterRecord, so the two layouts must stay equal.
QByteArray recordBytes(const FilterBytes& f)
{
    QByteArray bytes;
    put32(bytes, f.divisor);
    put32(bytes, f.bias);
    for (int32_t v : f.cells)
        put32(bytes, v);
    QByteArray name = f.name;
    // resize pads the name with zero bytes up to 257, and would cut a longer one. The name's bytes
    // go in unchanged, one byte per character, as in "Kanten \xe4".
    name.resize(257, '\0');
    bytes += name;
    // The zero tail is the caption and unused part that the comment above the helpers describes.
    bytes.append(259, '\0');
    return bytes;
}

// The file is a 4-byte header, then the record count, then the records in order. An empty vector
// gives just 8 bytes. The length 4 is passed explicitly because the literal contains a zero byte,
// which would otherwise end it.
QByteArray fileBytes(const std::vector<FilterBytes>& records)
{
    QByteArray bytes("\x3B\x1F\x05\x00", 4);
    put32(bytes, int32_t(records.size()));
    for (const auto& r : records)
        bytes += recordBytes(r);
    return bytes;
}

// The name's bytes are read as Latin-1, which maps each byte to the same code point. So the \xe4
// in "Kanten \xe4" becomes "ä", matching the record that EditsAndTheFileAfterEach builds from a
// QString.
filters::TFilterRecord recordOf(const FilterBytes& f)
{
    return MakeUserFilter(QString::fromLatin1(f.name), f.divisor, f.bias, f.cells);
}

// Cell i holds from + i. For example, cellsCounting(-12) gives -12 … 12 with 0 in the centre cell
// 12, and cellsCounting(10) ends with 34 in cell 24.
std::array<int32_t, 25> cellsCounting(int32_t from)
{
    std::array<int32_t, 25> cells{};
    for (int i = 0; i < 25; ++i)
        cells[size_t(i)] = from + i;
    return cells;
}

// Every number field, colour box and radio button of a dialog as
// "name=value", sorted by name.
QString controlValues(QDialog& dialog)
{
    // The std::map keeps the pairs sorted by objectName, which fixes the order of the output
    // string. A disabled spin box gets "(aus)" after its number, as in "BlurEd=10(aus)". The edge
    // kind of the button dialog is read through its QRadioButtons.
    std::map<QString, QString> values;
    for (auto* spin : dialog.findChildren<QSpinBox*>())
        values[spin->objectName()] = QString::number(spin->value()) + (spin->isEnabled() ? "" : "(aus)");
    for (auto* box : dialog.findChildren<QComboBox*>())
        values[box->objectName()] = box->currentText();
    for (auto* radio : dialog.findChildren<QRadioButton*>())
        values[radio->objectName()] = radio->isChecked() ? "1" : "0";
    QStringList out;
    for (const auto& [name, value] : values)
        out << name + '=' + value;
    // Pairs are joined by single spaces, for example "BreitEd=4 HochEd=4".
    return out.join(' ');
}

// Looks a child up by objectName and records a failed expectation carrying that name when it is
// absent, but still returns nullptr. Callers that use the result at once depend on the name
// existing; CaptionsRangesAndDefaults asserts before using it.
template <class T>
T* child(QDialog& dialog, const char* name)
{
    T* found = dialog.findChild<T*>(QLatin1String(name));
    EXPECT_TRUE(found) << name;
    return found;
}

void setSpin(QDialog& dialog, const char* name, int value)
{
    child<QSpinBox>(dialog, name)->setValue(value);
}

// Returns the dialog's result after the click. A DialogScript answer returns this value as the
// dialog's outcome. A button that does not close the dialog, such as ApplyBtn with nothing to
// apply, leaves the result not Accepted.
int press(QDialog& dialog, const char* button)
{
    child<QPushButton>(dialog, button)->click();
    return dialog.result();
}

// Marks the rectangle with 1 in the selection mask, then has the document update from the mask
// before any effect runs. Both edges are passed as given, for example 10..29 by 8..21.
void selectRect(Document& doc, int left, int top, int right, int bottom)
{
    raster::recht_filled(doc.SelMask, left, top, right, bottom, 1);
    doc.UpdateSelddib();
}

} // namespace

// The colour box: the document's two colours as they are, the fixed
// colours as colour values, or in palette pictures the nearest entry.
TEST(EffectColorBox, EntriesGiveTheColourOfThePicture)
{
    // The order of the box fixes the indexes used below: 0 is the foreground colour, 1 the
    // background colour, 2 to 6 the fixed colours.
    EXPECT_EQ(ColorBoxItems(), (QStringList{"Vordergrundfarbe", "Hintergrundfarbe", "Schwarz", "Weiß", "Rot", "Grün",
                                            "Blau"}));
    // A 24-bit grey picture and a 4-bit picture whose 16 entries all start as grey 128.
    DibGuard truecolour(testutil::solidImage(4, 4, 0x808080, 24));
    DibGuard palette(testutil::solidImage(4, 4, 0, 4));
    for (int i = 0; i < 16; ++i)
        raster::setPaletteEntry(palette.get(), i, 128, 128, 128);
    // Entries 3, 5, 9, 11 and 13 become near-white, near-black, reddish, greenish and bluish. This
    // makes each fixed colour's nearest palette entry unique, while the grey entries stay far from
    // all of them.
    raster::setPaletteEntry(palette.get(), 3, 250, 250, 250);
    raster::setPaletteEntry(palette.get(), 5, 5, 5, 5);
    raster::setPaletteEntry(palette.get(), 9, 240, 10, 10);
    raster::setPaletteEntry(palette.get(), 11, 10, 240, 10);
    raster::setPaletteEntry(palette.get(), 13, 10, 10, 240);
    // The palette is refreshed after the entries change and before any lookup.
    raster::refreshPalette(palette.get());

    struct Case {
        int index;
        // For the 24-bit picture, "Rot" gives 0x0000FF and "Blau" gives 0xFF0000, so colour values
        // keep red in the low byte.
        uint32_t truecolour; // Col1 0x123456, Col2 0xABCDEF
        uint32_t palette;    // Col1 7, Col2 2
    };
    // Indexes -1 and 7 lie outside 0..6 and give the second colour, the same as the box's default
    // "Hintergrundfarbe".
    const Case cases[] = {
        {0, 0x123456, 7},  {1, 0xABCDEF, 2}, {2, 0x000000, 5}, {3, 0xFFFFFF, 3},
        {4, 0x0000FF, 9},  {5, 0x00FF00, 11}, {6, 0xFF0000, 13},
        {-1, 0xABCDEF, 2}, {7, 0xABCDEF, 2}, // outside the box: its default
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // The two document colours are passed as colour values for the 24-bit picture and as
        // palette indexes (7 and 2) for the palette picture. Indexes 0 and 1 return them
        // unchanged.
        EXPECT_EQ(ColorBoxColour(truecolour.get(), c.index, 0x123456, 0xABCDEF), c.truecolour);
        EXPECT_EQ(ColorBoxColour(palette.get(), c.index, 7, 2), c.palette);
    }
}

// Captions, fields, ranges and defaults of the five parameter dialogs.
TEST(EffectDialogs, CaptionsRangesAndDefaults)
{
    struct Field {
        const char* name;
        int minimum;
        int maximum;
        int value;
    };
    struct Case {
        // make returns a new dialog, which the loop owns through a unique_ptr.
        std::function<QDialog*()> make;
        QString caption;
        std::vector<Field> fields;
    };
    const Case cases[] = {
        {[] { return new TButtonForm; }, "Druckknopf erstellen", {{"TransED", 0, 100, 10}, {"BreitEd", 0, 100, 10}}},
        {[] { return new TShadowForm(24); },
         "Schatten hinzufügen",
         {{"TransEd", 0, 100, 10}, {"BlurEd", 0, 100, 10}, {"HorzEd", -100, 100, 5}, {"VertEd", -100, 100, 5}}},
        {[] { return new TMosaikForm; }, "Mosaik Effekt...", {{"BreitEd", 1, 100, 4}, {"HochEd", 1, 100, 4}}},
        {[] { return new TNoiseForm; }, "Störungen hinzufügen", {{"StarkEd", 1, 256, 96}, {"WahrEd", 1, 100, 50}}},
        {[] { return new TDelNoiseForm; }, "Störungen entfernen", {{"GrenzEd", 1, 255, 50}}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QDialog> dialog(c.make());
        SCOPED_TRACE(c.caption.toStdString());
        EXPECT_EQ(dialog->windowTitle(), c.caption);
        for (const Field& f : c.fields) {
            auto* spin = child<QSpinBox>(*dialog, f.name);
            // The field is asserted before it is read, because child only records the failure and
            // returns null.
            ASSERT_TRUE(spin);
            EXPECT_EQ(spin->minimum(), f.minimum) << f.name;
            EXPECT_EQ(spin->maximum(), f.maximum) << f.name;
            EXPECT_EQ(spin->value(), f.value) << f.name;
        }
        EXPECT_EQ(child<QPushButton>(*dialog, "OkBtn")->text(), "&OK");
        EXPECT_EQ(child<QPushButton>(*dialog, "CancelBtn")->text(), "A&bbrechen");
    }
    // The button dialog starts with the solid edge and the background colour.
    // ButtonFormRemembersTheKindOfEdgeOnOk relies on a fresh dialog starting this way.
    TButtonForm button;
    EXPECT_EQ(button.SolidCheck->text(), "Feste Umrandung");
    EXPECT_EQ(button.TransCheck->text(), "Transparente Umrandung");
    EXPECT_TRUE(button.SolidCheck->isChecked());
    EXPECT_EQ(button.ColorBox->currentText(), "Hintergrundfarbe");
    // Mixing and softness mean nothing to palette pictures.
    TShadowForm palette(8);
    EXPECT_FALSE(palette.TransEd->isEnabled());
    EXPECT_FALSE(palette.BlurEd->isEnabled());
    EXPECT_TRUE(palette.HorzEd->isEnabled());
    EXPECT_TRUE(TShadowForm(24).BlurEd->isEnabled());
}

// Each effect command through the window's menu: Cancel leaves every byte
// and takes no undo step; OK gives exactly what the algorithm gives with
// the dialog's values, as one undo step; the next run opens with the
// defaults again (the button dialog's kind of edge excepted).
TEST(EffectDialogs, MenuCommandsApplyTheDialogsValues)
{
    using Direct = std::function<void(TDibRecord&, const filters::FilterContext&)>;
    // item is the action's object name and bits the test picture's depth. set fills the dialog;
    // direct runs the algorithm itself with the same values; nextOpening is what controlValues
    // must read when the command is opened again.
    struct Case {
        const char* item;
        int bits;
        std::function<void(QDialog&)> set;
        Direct direct;
        QString nextOpening;
    };
    const Case cases[] = {
        {"Druckknopferstellen1", 24,
         [](QDialog& d) {
             // Index 4 is "Rot", so Buttonize gets 0x0000FF. Choosing TransCheck corresponds to
             // the false argument passed below.
             child<QComboBox>(d, "ColorBox")->setCurrentIndex(4); // "Rot"
             setSpin(d, "TransED", 30);
             setSpin(d, "BreitEd", 4);
             child<QRadioButton>(d, "TransCheck")->setChecked(true);
         },
         [](TDibRecord& image, const filters::FilterContext& context) {
             // Width 4 comes from BreitEd and 30 from TransED.
             filters::Buttonize(image, 4, 30, false, 0x0000FF, context);
         },
         "BreitEd=10 ColorBox=Hintergrundfarbe SolidCheck=0 TransCheck=1 TransED=10"},
        {"Schattenhinzufgen1", 24,
         [](QDialog& d) {
             // Index 0 takes the document's foreground colour, 0x204060 here, which direct reads
             // as context.Col1.
             child<QComboBox>(d, "ColorBox")->setCurrentIndex(0); // "Vordergrundfarbe"
             setSpin(d, "HorzEd", -3);
             setSpin(d, "VertEd", 4);
             setSpin(d, "TransEd", 20);
             setSpin(d, "BlurEd", 40);
         },
         [](TDibRecord& image, const filters::FilterContext& context) {
             filters::DrawShadow(image, -3, 4, 20, 40, context.Col1, context);
         },
         "BlurEd=10 ColorBox=Hintergrundfarbe HorzEd=5 TransEd=10 VertEd=5"},
        {"Schattenhinzufgen1", 8,
         [](QDialog& d) {
             // Index 6 is "Blau". In the 8-bit picture it resolves through effectColour to a
             // palette entry, and the disabled TransEd and BlurEd keep 10, so direct passes 10 and
             // 10.
             child<QComboBox>(d, "ColorBox")->setCurrentIndex(6); // "Blau"
             setSpin(d, "HorzEd", 6);
             setSpin(d, "VertEd", -2);
         },
         [](TDibRecord& image, const filters::FilterContext& context) {
             filters::DrawShadow(image, 6, -2, 10, 10,
                                 filters::effectColour(image, filters::EffectColour::Blau, context), context);
         },
         "BlurEd=10(aus) ColorBox=Hintergrundfarbe HorzEd=5 TransEd=10(aus) VertEd=5"},
        {"MosaikEffekt1", 24,
         [](QDialog& d) {
             setSpin(d, "BreitEd", 3);
             setSpin(d, "HochEd", 5);
         },
         [](TDibRecord& image, const filters::FilterContext& context) { filters::MosaikEffekt(image, 3, 5, context); },
         "BreitEd=4 HochEd=4"},
        {"Entfernen1", 24, [](QDialog& d) { setSpin(d, "GrenzEd", 20); },
         [](TDibRecord& image, const filters::FilterContext& context) { filters::DelNoise(image, 20, context); },
         "GrenzEd=50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " " + std::to_string(c.bits));
        // Each case gets its own temporary folder and window, so nothing a run leaves behind
        // reaches the next case.
        QTemporaryDir dir;
        TDIBMainForm form(nullptr, dir.path());
        Document& doc = form.document();
        ASSERT_TRUE(form.NewWindow(testutil::patternImage(40, 30, c.bits, 5), QStringLiteral("NONAME")));
        // The selection limits where both the menu command and the direct call work.
        selectRect(doc, 10, 8, 29, 21);
        // Col1 is a colour value for the 24-bit picture and palette index 3 for the 8-bit one.
        doc.Col1 = c.bits == 24 ? 0x204060 : 3;
        DibGuard original(raster::MakeDIBCopy(doc.Image));
        // expected is produced through the form's own context, so it sees the same selection and
        // colours as the menu command.
        DibGuard expected(raster::MakeDIBCopy(doc.Image));
        c.direct(expected.get(), form.MakeContext());
        // If the direct call changed nothing, the Cancel and OK checks could not tell the two
        // apart.
        ASSERT_FALSE(testutil::identical(expected.get(), original.get())); // the case shows something

        {
            // Each script sits in its own block, so it ends before the next one is made. The
            // answer fills in the values and then cancels.
            platform::DialogScript script({[&](QDialog& d) {
                c.set(d);
                return press(d, "CancelBtn");
            }});
            form.action(QString::fromUtf8(c.item))->trigger();
            // One trigger must show exactly one dialog.
            EXPECT_EQ(script.shown().size(), 1);
        }
        EXPECT_TRUE(testutil::identical(doc.Image, original.get()));
        // The palette is compared byte for byte as well, which matters for the 8-bit shadow case.
        EXPECT_EQ(std::memcmp(&doc.Image.LogPal, &original->LogPal, sizeof(doc.Image.LogPal)), 0);
        // Cancel leaves the undo count at 0.
        EXPECT_EQ(doc.UndoCount, 0);

        {
            platform::DialogScript script({[&](QDialog& d) {
                c.set(d);
                return press(d, "OkBtn");
            }});
            form.action(QString::fromUtf8(c.item))->trigger();
        }
        // After OK the result must match direct byte for byte and add exactly one undo step.
        EXPECT_TRUE(testutil::identical(doc.Image, expected.get()));
        EXPECT_EQ(doc.UndoCount, 1);

        QString opened;
        {
            platform::DialogScript script({[&](QDialog& d) {
                // The reopened dialog is only read, then cancelled, so it changes nothing.
                opened = controlValues(d);
                return press(d, "CancelBtn");
            }});
            form.action(QString::fromUtf8(c.item))->trigger();
        }
        EXPECT_EQ(opened, c.nextOpening);
        // One undo restores the original completely, so the whole effect is a single undo step.
        form.action(QStringLiteral("Rckgngig1"))->trigger();
        EXPECT_TRUE(testutil::identical(doc.Image, original.get()));
    }
}

// The button dialog remembers "Feste Umrandung" or "Transparente
// Umrandung" when it is left with OK, not with Cancel.
TEST(EffectDialogs, ButtonFormRemembersTheKindOfEdgeOnOk)
{
    {
        TButtonForm form;
        form.TransCheck->setChecked(true);
        form.CancelBtn->click();
    }
    EXPECT_TRUE(TButtonForm().SolidCheck->isChecked());
    {
        TButtonForm form;
        form.TransCheck->setChecked(true);
        form.OkBtn->click();
        EXPECT_EQ(form.result(), QDialog::Accepted);
    }
    EXPECT_TRUE(TButtonForm().TransCheck->isChecked());
    {
        TButtonForm form;
        form.SolidCheck->setChecked(true);
        form.OkBtn->click();
    }
    EXPECT_TRUE(TButtonForm().SolidCheck->isChecked());
}

// The noise is seeded from the clock: the result must be the one the
// algorithm gives with the dialog's strength and probability for a seed
// taken while the command ran.
TEST(EffectDialogs, NoiseCommandAddsTheDialogsNoise)
{
    // Milliseconds since midnight UTC. The range of seeds tried below is built from this value.
    const auto msOfDay = [] { return int64_t(QDateTime::currentDateTimeUtc().time().msecsSinceStartOfDay()); };
    TDIBMainForm form;
    Document& doc = form.document();
    ASSERT_TRUE(form.NewWindow(testutil::patternImage(24, 16, 24, 3), QStringLiteral("NONAME")));
    DibGuard original(raster::MakeDIBCopy(doc.Image));
    // before and after bracket the trigger, so the seed taken during the command lies between
    // them.
    const int64_t before = msOfDay();
    {
        platform::DialogScript script({[](QDialog& d) {
            setSpin(d, "StarkEd", 40);
            setSpin(d, "WahrEd", 70);
            return press(d, "OkBtn");
        }});
        form.action(QStringLiteral("Hinzufgen1"))->trigger();
    }
    int64_t after = msOfDay();
    if (after < before)
        after += 86400000; // past midnight
    EXPECT_FALSE(testutil::identical(doc.Image, original.get()));
    bool found = false;
    // Each candidate seed starts from a fresh copy of the original. The search stops at the first
    // copy that matches the window's picture.
    for (int64_t ms = before; ms <= after && !found; ++ms) {
        DibGuard candidate(raster::MakeDIBCopy(original.get()));
        // The global seed is set before every call, because addNoiseFromSeed reads it.
        platform::RandSeed = uint32_t(ms % 86400000);
        filters::addNoiseFromSeed(candidate.get(), 40, 70, form.MakeContext());
        found = testutil::identical(candidate.get(), doc.Image);
    }
    EXPECT_TRUE(found);
    // The noise command also counts as one undo step.
    EXPECT_EQ(doc.UndoCount, 1);
}

// The user filter list: every close writes the whole list, the records in
// list order; removing one moves the ones after it up.
TEST(UserFilterList, EditsAndTheFileAfterEach)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("UserFilt.dat"));
    const FilterBytes a{1, 0, cellsCounting(-12), "Relief"};
    const FilterBytes b{9, 5, cellsCounting(1), "Weich"};
    const FilterBytes b2{25, -7, cellsCounting(100), "Weicher"};
    // This record is only compared as file bytes; the list gets the same filter built from a
    // QString on a later line.
    const FilterBytes c{3, 128, cellsCounting(-1000), "Kanten \xe4"}; // "ä" in code page 1252

    {
        // With no file the list is empty, selected() is -1 and nothing can be applied.
        UserFilterList list(file); // no file yet: an empty list
        EXPECT_TRUE(list.names().isEmpty());
        EXPECT_EQ(list.selected(), -1);
        EXPECT_FALSE(list.canApply());
        list.add(recordOf(a));
        list.add(recordOf(b));
        // The name is given as the QString "Kanten ä". Matching fileBytes with c shows it is
        // written as a single byte.
        list.add(MakeUserFilter(QStringLiteral("Kanten ä"), c.divisor, c.bias, c.cells));
        EXPECT_EQ(list.selected(), -1);
        // close returns nothing when no entry is chosen, but still writes the file, as the next
        // check shows.
        EXPECT_FALSE(list.close()); // nothing chosen
    }
    EXPECT_EQ(testutil::readFile(file), fileBytes({a, b, c}));

    {
        UserFilterList list(file);
        EXPECT_EQ(list.names(), (QStringList{"Relief", "Weich", "Kanten ä"}));
        // A list read from a file starts with entry 0 selected.
        EXPECT_EQ(list.selected(), 0); // the first entry, as the dialog opens
        // Overwriting an entry clears the selection.
        list.overwrite(1, recordOf(b2));
        EXPECT_EQ(list.selected(), -1);
        list.select(2);
        // close returns the chosen record and writes the list with b2 in place of b.
        const auto chosen = list.close();
        ASSERT_TRUE(chosen);
        EXPECT_EQ(filters::filterName(*chosen), "Kanten ä");
        EXPECT_EQ(chosen->Divisor, 3);
    }
    EXPECT_EQ(testutil::readFile(file), fileBytes({a, b2, c}));

    {
        UserFilterList list(file);
        list.remove(0);
        // Removing an index that does not exist changes nothing.
        list.remove(7); // no such entry
        EXPECT_EQ(list.names(), (QStringList{"Weicher", "Kanten ä"}));
        list.select(0);
        // After removing entry 0, "Weicher" moves up to 0, so selecting 0 gives its bias of -7.
        EXPECT_EQ(list.close()->Bias, -7);
    }
    EXPECT_EQ(testutil::readFile(file), fileBytes({b2, c}));

    {
        UserFilterList list(file);
        list.remove(1);
        // Removing 1 and then 0 empties the list, and close writes a file with count 0.
        list.remove(0);
        EXPECT_FALSE(list.close());
    }
    EXPECT_EQ(testutil::readFile(file), fileBytes({}));
}

// A file of another kind is read as an empty list and overwritten on
// close; a file that cannot be written keeps what it held, and the chosen
// filter is still given.
TEST(UserFilterList, ForeignAndUnwritableFiles)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("UserFilt.dat"));
    QByteArray foreign = fileBytes({{1, 0, cellsCounting(0), "X"}});
    // Changing the first header byte makes the file unrecognised, so it is read as an empty list.
    foreign[0] = 'G';
    testutil::writeFile(file, foreign);
    {
        UserFilterList list(file);
        EXPECT_TRUE(list.names().isEmpty());
        EXPECT_EQ(list.selected(), -1);
        // close overwrites the unrecognised file with an empty list.
        list.close();
    }
    EXPECT_EQ(testutil::readFile(file), fileBytes({}));

    // Read from one file, and the place to write is taken by a folder.
    const FilterBytes a{2, 1, cellsCounting(3), "A"};
    testutil::writeFile(file, fileBytes({a}));
    const QString blocked = dir.filePath(QStringLiteral("blocked"));
    ASSERT_TRUE(QDir().mkpath(blocked));
    // Reads from file but writes to blocked, which is a folder, so saving fails. The loaded "A" is
    // entry 0 and the added copy is entry 1.
    UserFilterList list(UserFilterFiles{file, blocked});
    list.add(recordOf(a));
    list.select(1);
    EXPECT_FALSE(list.save());
    // A failed write still yields the chosen filter. Neither the folder nor the file it was read
    // from is changed.
    const auto chosen = list.close();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(filters::filterName(*chosen), "A");
    EXPECT_TRUE(QFileInfo(blocked).isDir());
    EXPECT_EQ(testutil::readFile(file), fileBytes({a}));
}

// Where the file lives: beside the program when its folder can be written,
// else in the user's data folder, reading a file that came with the
// program until the user has one of their own.
TEST(UserFilterList, FileBesideTheProgramOrInTheDataFolder)
{
    QTemporaryDir dir;
    // The trailing '/' is part of the program folder as UserFilterPaths expects it. Both expected
    // paths are that folder plus the file name.
    const QString program = dir.path() + '/';
    const UserFilterFiles writable = UserFilterPaths(program, true);
    EXPECT_EQ(writable.read, program + "UserFilt.dat");
    EXPECT_EQ(writable.write, program + "UserFilt.dat");

    // Removes a data-folder file a previous run might have left, so reading falls back to the
    // program's file.
    QFile::remove(UserFilterPaths(program, false).write); // left by an earlier run
    const UserFilterFiles readOnly = UserFilterPaths(program, false);
    EXPECT_EQ(readOnly.read, program + "UserFilt.dat");
    EXPECT_NE(readOnly.write, readOnly.read);
    EXPECT_TRUE(readOnly.write.endsWith("/UserFilt.dat"));
    EXPECT_FALSE(readOnly.write.startsWith(program));
    // Once the user's own file exists in the data folder, reads switch to it.
    testutil::writeFile(readOnly.write, fileBytes({}));
    EXPECT_EQ(UserFilterPaths(program, false).read, readOnly.write);
    QFile::remove(readOnly.write);
}

// The editor's checks, in order.
TEST(UserFilterList, EditorChecks)
{
    struct Case {
        QString name;
        int32_t divisor;
        QStringList messages;
    };
    const Case cases[] = {
        {"Relief", 1, {}},
        {"", 1, {"Sie müssen einen Namen eingeben!"}},
        {"Relief", 0, {"Die Division durch 0 ist nicht definiert!"}},
        {"", 0, {"Sie müssen einen Namen eingeben!", "Die Division durch 0 ist nicht definiert!"}},
    };
    // FilterEditErrors returns every failed check: the name check first, then the divisor check.
    // Both messages appear when both fail.
    for (const Case& c : cases)
        EXPECT_EQ(FilterEditErrors(c.name, c.divisor), c.messages) << c.name.toStdString() << c.divisor;
}

// The filter editor: the matrix fields column by column, the record they
// make, and OK refused without a name.
TEST(UserFilterDialogs, FilterEditorFieldsAndOk)
{
    TFilterEditForm form;
    EXPECT_EQ(form.windowTitle(), "Benutzerdefinierter Filter");
    // The divisor field starts at 1 and allows 1..255, so the editor itself never produces a
    // divisor of 0.
    EXPECT_EQ(form.DivEdit->minimum(), 1);
    EXPECT_EQ(form.DivEdit->maximum(), 255);
    EXPECT_EQ(form.DivEdit->value(), 1);
    EXPECT_EQ(form.BiasEdit->value(), 0);
    EXPECT_EQ(form.NameEdit->maxLength(), 256);
    auto* grid = qobject_cast<QGridLayout*>(form.findChild<QGroupBox*>("MatrixBox")->layout());
    ASSERT_TRUE(grid);
    // Spin i sits at row i % 5 and column i / 5, so the fields are numbered down the columns. For
    // example, RxSpinEdit6 is at row 1, column 1.
    for (int i = 0; i < 25; ++i) {
        auto* spin = form.findChild<QSpinBox*>(QStringLiteral("RxSpinEdit%1").arg(i));
        ASSERT_TRUE(spin) << i;
        EXPECT_EQ(spin->value(), 0);
        int row = -1, column = -1, rs = 0, cs = 0;
        grid->getItemPosition(grid->indexOf(spin), &row, &column, &rs, &cs);
        EXPECT_EQ(row, i % 5) << i;
        EXPECT_EQ(column, i / 5) << i;
    }

    const FilterBytes f{7, -40, cellsCounting(-3), "Mein Filter"};
    form.setRecord(recordOf(f));
    // setRecord puts cell i into RxSpinEdit i. Cell 6 of cellsCounting(-3) is -3 + 6 = 3.
    EXPECT_EQ(form.findChild<QSpinBox*>("RxSpinEdit6")->value(), 3);
    const filters::TFilterRecord made = form.record();
    // The record the editor makes must match recordBytes byte for byte, including the zeroed
    // caption and tail.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(&made), sizeof made), recordBytes(f));

    // The box script records every message box shown while it exists.
    platform::MessageBoxScript boxes;
    form.NameEdit->clear();
    // OK with an empty name shows one error box and leaves the dialog open.
    form.OkBtn->click();
    EXPECT_NE(form.result(), QDialog::Accepted);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Sie müssen einen Namen eingeben!");
    EXPECT_EQ(boxes.shown()[0].icon, platform::MsgIcon::Error);
    form.NameEdit->setText("X");
    // With a name set, OK accepts and no further box appears.
    form.OkBtn->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(boxes.shown().size(), 1u);
}

// The user filter command through the menu: a filter added and the dialog
// cancelled is in the file and in the list next time; "Anwenden" filters
// the picture as the convolution does with that record.
TEST(UserFilterDialogs, AddCancelReopenAndApply)
{
    QTemporaryDir dir;
    TDIBMainForm form(nullptr, dir.path());
    Document& doc = form.document();
    ASSERT_TRUE(form.NewWindow(testutil::patternImage(30, 20, 24, 7), QStringLiteral("NONAME")));
    selectRect(doc, 4, 3, 20, 15);
    DibGuard original(raster::MakeDIBCopy(doc.Image));
    const QString file = dir.filePath("UserFilt.dat");
    // The editor's answer below types this record in; the later Apply and the file check both rely
    // on it.
    const FilterBytes relief{2, 50, cellsCounting(-12), "Relief"};

    {
        platform::MessageBoxScript boxes;
        // The answers are used in order: the first for the filter list, the second for the editor
        // that NewBtn opens inside it.
        platform::DialogScript script;
        script.answer([&](QDialog& d) {
            auto* list = child<QListWidget>(d, "ListBox1");
            EXPECT_EQ(list->count(), 0);
            // ApplyBtn with an empty list shows the "kein Filter" error box and leaves the dialog
            // open.
            press(d, "ApplyBtn"); // nothing to apply: stays open
            EXPECT_NE(d.result(), QDialog::Accepted);
            press(d, "NewBtn");
            EXPECT_EQ(list->count(), 1);
            EXPECT_EQ(list->item(0)->text(), "Relief");
            // The new entry is listed but not selected, like overwrite in UserFilterList.
            EXPECT_TRUE(list->selectedItems().isEmpty());
            // Cancelling the list still leaves the new filter in the file and does not touch the
            // picture.
            return press(d, "CancelBtn");
        });
        script.answer([&](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), "Benutzerdefinierter Filter");
            child<QLineEdit>(d, "NameEdit")->setText("Relief");
            for (int i = 0; i < 25; ++i)
                d.findChild<QSpinBox*>(QStringLiteral("RxSpinEdit%1").arg(i))->setValue(relief.cells[size_t(i)]);
            setSpin(d, "DivEdit", 2);
            setSpin(d, "BiasEdit", 50);
            return press(d, "OkBtn");
        });
        form.action(QStringLiteral("BenutzerdefinierteFilter1"))->trigger();
        EXPECT_EQ(script.shown(), (QStringList{"Benutzerdefinierte Filter", "Benutzerdefinierter Filter"}));
        EXPECT_EQ(boxes.texts(), QStringList{"Sie haben keinen Filter ausgewählt!"});
        EXPECT_EQ(boxes.shown()[0].icon, platform::MsgIcon::Error);
    }
    EXPECT_EQ(testutil::readFile(file), fileBytes({relief}));
    EXPECT_TRUE(testutil::identical(doc.Image, original.get()));
    EXPECT_EQ(doc.UndoCount, 0);

    {
        platform::DialogScript script({[&](QDialog& d) {
            auto* list = child<QListWidget>(d, "ListBox1");
            EXPECT_EQ(list->count(), 1);
            // On reopening, the list holds the saved filter with row 0 current, so Apply needs no
            // selection step.
            EXPECT_EQ(list->currentRow(), 0);
            return press(d, "ApplyBtn");
        }});
        form.action(QStringLiteral("BenutzerdefinierteFilter1"))->trigger();
    }
    DibGuard expected(raster::MakeDIBCopy(original.get()));
    // DibFilter runs the same record with the form's context, including the selection set above.
    ASSERT_EQ(filters::DibFilter(expected.get(), recordOf(relief), form.MakeContext()), filters::FilterOutcome::Filtered);
    EXPECT_FALSE(testutil::identical(expected.get(), original.get()));
    EXPECT_TRUE(testutil::identical(doc.Image, expected.get()));
    EXPECT_EQ(doc.UndoCount, 1);
    // Applying writes the list back unchanged.
    EXPECT_EQ(testutil::readFile(file), fileBytes({relief}));
}

// "B&earbeiten..." fills the editor from the chosen filter and overwrites
// it; "&Löschen" asks first and moves the filters after it up.
TEST(UserFilterDialogs, EditAndDelete)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("UserFilt.dat");
    const FilterBytes a{1, 0, cellsCounting(0), "A"};
    const FilterBytes b{4, 2, cellsCounting(10), "B"};
    const FilterBytes c{5, 3, cellsCounting(20), "C"};
    testutil::writeFile(file, fileBytes({a, b, c}));
    const FilterBytes b2{6, 2, cellsCounting(10), "B neu"};

    platform::MessageBoxScript boxes;
    platform::DialogScript script;
    script.answer([&](QDialog& d) {
        auto* list = child<QListWidget>(d, "ListBox1");
        // Row 1 is "B". EditBtn opens the editor (the second answer) filled from B, and overwrites
        // the entry once OK is pressed.
        list->setCurrentRow(1);
        press(d, "EditBtn");
        // Overwriting clears the selection, so the next DelBtn has nothing to delete and asks
        // nothing.
        EXPECT_TRUE(list->selectedItems().isEmpty());
        EXPECT_EQ(list->item(1)->text(), "B neu");
        press(d, "DelBtn"); // nothing chosen: no question
        EXPECT_TRUE(boxes.shown().empty());
        list->setCurrentRow(0);
        // The reply is set before each DelBtn: No keeps all three entries, Yes removes row 0 and
        // moves "B neu" up.
        boxes.answer(platform::MsgAnswer::No);
        press(d, "DelBtn");
        EXPECT_EQ(list->count(), 3);
        boxes.answer(platform::MsgAnswer::Yes);
        press(d, "DelBtn");
        EXPECT_EQ(list->count(), 2);
        EXPECT_EQ(list->item(0)->text(), "B neu");
        list->setCurrentRow(1);
        // Row 1 is now "C", so Execute returns C.
        return press(d, "ApplyBtn");
    });
    script.answer([&](QDialog& d) {
        EXPECT_EQ(child<QLineEdit>(d, "NameEdit")->text(), "B");
        EXPECT_EQ(child<QSpinBox>(d, "DivEdit")->value(), 4);
        EXPECT_EQ(child<QSpinBox>(d, "BiasEdit")->value(), 2);
        // Cell 24 of cellsCounting(10) is 34, which shows the editor is filled from the chosen
        // record.
        EXPECT_EQ(child<QSpinBox>(d, "RxSpinEdit24")->value(), 34);
        child<QLineEdit>(d, "NameEdit")->setText("B neu");
        setSpin(d, "DivEdit", 6);
        return press(d, "OkBtn");
    });
    // The same path is used for reading and writing, so the edits land in the file checked at the
    // end.
    const auto chosen = TUserFilterForm::Execute(nullptr, {file, file});
    ASSERT_TRUE(chosen);
    EXPECT_EQ(filters::filterName(*chosen), "C");
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[0].text, "Sind Sie sicher, dass Sie den Filter löschen möchten?");
    EXPECT_EQ(boxes.shown()[0].caption, "Sicherheitsabfrage");
    EXPECT_EQ(boxes.shown()[0].buttons, platform::MsgButtons::YesNo);
    EXPECT_EQ(boxes.shown()[0].icon, platform::MsgIcon::Question);
    EXPECT_EQ(testutil::readFile(file), fileBytes({b2, c}));
}

// A record with divisor 0 (the editor never stores one) is refused before
// anything changes.
TEST(UserFilterDialogs, DivisorZeroIsNotApplied)
{
    QTemporaryDir dir;
    // A file is used because the editor refuses divisor 0, so it can never store such a record
    // itself.
    testutil::writeFile(dir.filePath("UserFilt.dat"), fileBytes({{0, 0, cellsCounting(1), "Null"}}));
    TDIBMainForm form(nullptr, dir.path());
    Document& doc = form.document();
    ASSERT_TRUE(form.NewWindow(testutil::patternImage(10, 8, 24, 2), QStringLiteral("NONAME")));
    DibGuard original(raster::MakeDIBCopy(doc.Image));
    platform::MessageBoxScript boxes;
    // On opening, entry 0 is already selected, so pressing Apply picks the "Null" filter.
    platform::DialogScript script({[](QDialog& d) { return press(d, "ApplyBtn"); }});
    form.action(QStringLiteral("BenutzerdefinierteFilter1"))->trigger();
    // The divisor message appears and the picture stays untouched with no undo step.
    EXPECT_EQ(boxes.texts(), QStringList{"Die Division durch 0 ist nicht definiert!"});
    EXPECT_TRUE(testutil::identical(doc.Image, original.get()));
    EXPECT_EQ(doc.UndoCount, 0);
}

// Every dialog's picture for the screenshot run.
TEST(EffectDialogs, Shots)
{
    QTemporaryDir dir;
    const std::pair<const char*, std::function<bool(const QString&)>> shots[] = {
        {"button", SaveButtonFormShot},     {"shadow", SaveShadowFormShot},     {"mosaik", SaveMosaikFormShot},
        {"noise", SaveNoiseFormShot},       {"delnoise", SaveDelNoiseFormShot}, {"userfilter", SaveUserFilterFormShot},
        {"filteredit", SaveFilterEditFormShot},
    };
    // Each function saves a dialog's picture to a PNG file, and the test asserts that it
    // succeeded. The file is read back, and its size must be more than 100 by 60 pixels.
    for (const auto& [name, save] : shots) {
        const QString path = dir.filePath(QString::fromLatin1(name) + ".png");
        ASSERT_TRUE(save(path)) << name;
        const QImage image(path);
        EXPECT_GT(image.width(), 100) << name;
        EXPECT_GT(image.height(), 60) << name;
    }
}
