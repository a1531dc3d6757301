#include "imageeditor/addtextform.h"
#include "imageeditor/mdichild.h"
#include "imageeditor/texttool.h"
#include "imageeditor/viewtools.h"

#include "platform/dialogscript.h"
#include "platform/msgbox.h"
#include "platform/settings.h"
#include "raster/rasterio.h"
#include "tests/imageeditor/viewfixture.h"
#include "tests/testutil.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFontDialog>
#include <QFontInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <optional>

using namespace imageeditor;
using raster::DibGuard;
using raster::getpixel;
using raster::TDibRecord;

namespace {

// The view holding a picture, with the text tool chosen.
struct View : testutil::View {
    explicit View(const TDibRecord& image) : testutil::View(image, {260, 180}) { view.setTool(&text); }
};

QFont testFont()
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(20);
    return font;
}

template <typename T>
T* control(QDialog& dialog, const char* name)
{
    T* widget = dialog.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// An answer for the text dialog: the text, the alignment button and the
// font, then OK.
platform::DialogScript::Answer typeText(const QString& text, const char* alignButton, const QFont& font)
{
    return [=](QDialog& dialog) {
        control<QPlainTextEdit>(dialog, "TxtMemo")->setPlainText(text);
        control<QRadioButton>(dialog, alignButton)->setChecked(true);
        dynamic_cast<TAddTextForm&>(dialog).setTextFont(font);
        return int(QDialog::Accepted);
    };
}

const QString MemoryText = QStringLiteral("Fehler: nicht genug Speicher f\u00fcr diese Operation!");

} // namespace

// Typing a text and placing it: where the letters of the block lie (with
// the picture's top-left at the click that places it) the picture holds
// Col1, everywhere else it is as before; one undo brings the picture back
// byte for byte. A float lying on the picture is merged where it lies first
// and comes back with the undo.
TEST(TextTool, PlacesTheTypedTextWhereClicked)
{
    struct Case {
        int bits;
        uint32_t col1;
        TextAlign align;
        const char* button;
        bool floatBefore;
    };
    const Case cases[] = {
        {24, 0x1080F0, TextAlign::Right, "Rightb", false},
        {8, 200, TextAlign::Center, "Zentr", false},
        {24, 0x00FF00, TextAlign::Left, "Leftb", true},
    };
    const QString text = QStringLiteral("Ab\nLumivox");
    const QPoint place(40, 30);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, button " << c.button);
        platform::Settings::remove(QStringLiteral("AddText"));
        View v(testutil::patternImage(160, 100, c.bits, 5));
        v.doc().setcol1(c.col1);
        int undoBefore = 0;
        if (c.floatBefore) {
            // A part of the picture cut out and moved over where the text goes.
            v.view.setTool(&v.select);
            v.drag(QPoint(10, 60), QPoint(40, 90));
            v.drag(QPoint(20, 70), QPoint(50, 40));
            ASSERT_TRUE(v.doc().Floating);
            undoBefore = v.doc().UndoCount;
            v.view.setTool(&v.text);
        }
        DibGuard before(raster::MakeDIBCopy(v.doc().Image));

        platform::DialogScript script{typeText(text, c.button, testFont())};
        v.click(QPoint(3, 3));
        EXPECT_EQ(script.shown(), QStringList{QStringLiteral("Text hinzuf\u00fcgen")});
        v.send(QEvent::MouseMove, QPoint(90, 70));
        v.send(QEvent::MouseMove, place);
        v.click(place);
        EXPECT_FALSE(v.doc().Tracking);

        TDibRecord piece, mask;
        ASSERT_EQ(RenderText(text, testFont(), c.align, v.doc().Image, c.col1, &piece, &mask), TextOutcome::Done);
        DibGuard pieceGuard(piece), maskGuard(mask);
        const QRect block(place, QSize(raster::DibWidth(mask), raster::DibHeight(mask)));
        int letters = 0, wrongLetters = 0, wrongElsewhere = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 160; ++x) {
                const bool letter = block.contains(x, y) && getpixel(mask, x - place.x(), y - place.y()) == 1;
                const uint32_t value = getpixel(v.doc().Image, x, y);
                letters += letter;
                if (letter)
                    wrongLetters += value != c.col1;
                else
                    wrongElsewhere += value != getpixel(before.get(), x, y);
            }
        EXPECT_GT(letters, 60);
        EXPECT_EQ(wrongLetters, 0);
        EXPECT_EQ(wrongElsewhere, 0);
        // The placed text is the selection, ready to be moved again.
        EXPECT_TRUE(v.doc().Floating);
        EXPECT_TRUE(v.doc().HasSelection);

        ASSERT_EQ(v.doc().UndoCount, undoBefore + 1);
        v.doc().LoadFromUndo();
        EXPECT_TRUE(testutil::identical(v.doc().Image, before.get()));
        EXPECT_EQ(v.doc().Floating, c.floatBefore);
    }
}

// Cancel, a text without letters and a text there is no memory for leave
// the picture, its selection and the undo stack alone; only the last one
// tells the user.
TEST(TextTool, CancelEmptyTextOrNoMemoryChangeNothing)
{
    enum class Kind { Cancel, Empty, NoMemory };
    for (Kind kind : {Kind::Cancel, Kind::Empty, Kind::NoMemory}) {
        SCOPED_TRACE(int(kind));
        platform::Settings::remove(QStringLiteral("AddText"));
        View v(testutil::patternImage(120, 80, 24, 2));
        ASSERT_TRUE(v.doc().SelectAll());
        const int undoBefore = v.doc().UndoCount;
        DibGuard before(raster::MakeDIBCopy(v.doc().Image));

        platform::MessageBoxScript boxes;
        platform::DialogScript script;
        if (kind == Kind::Cancel)
            script.answer([](QDialog&) { return int(QDialog::Rejected); });
        else
            script.answer(typeText(kind == Kind::Empty ? QStringLiteral("\n") : QStringLiteral("Test"), "Leftb",
                                   testFont()));
        {
            std::optional<testutil::AllocationLimit> limit;
            if (kind == Kind::NoMemory)
                limit.emplace(64);
            v.click(QPoint(10, 10));
        }
        v.send(QEvent::MouseMove, QPoint(30, 30));
        v.click(QPoint(30, 30));

        EXPECT_EQ(boxes.texts(), kind == Kind::NoMemory ? QStringList{MemoryText} : QStringList{});
        EXPECT_TRUE(testutil::identical(v.doc().Image, before.get()));
        EXPECT_EQ(v.doc().UndoCount, undoBefore);
        EXPECT_TRUE(v.doc().HasSelection);
        EXPECT_FALSE(v.doc().Floating);
        EXPECT_FALSE(v.doc().Tracking);
    }
}

// The dialog opens with "Test", left aligned, the first time, and with the
// text, font and alignment of the last confirmed run after that; a
// cancelled run is forgotten.
TEST(AddTextForm, RemembersTextFontAndAlignment)
{
    platform::Settings::remove(QStringLiteral("AddText"));
    View v(testutil::solidImage(200, 120, 0xFFFFFF));
    v.send(QEvent::MouseMove, QPoint(5, 5));
    EXPECT_EQ(v.view.cursorNumber(), CursorText);

    struct Seen {
        QString text, label;
        bool left = false, centre = false, right = false;
    };
    auto look = [](QDialog& dialog) {
        return Seen{control<QPlainTextEdit>(dialog, "TxtMemo")->toPlainText(),
                    control<QLabel>(dialog, "FntLabel")->text(), control<QRadioButton>(dialog, "Leftb")->isChecked(),
                    control<QRadioButton>(dialog, "Zentr")->isChecked(),
                    control<QRadioButton>(dialog, "Rightb")->isChecked()};
    };
    const QString kept = QStringLiteral("Hallo\nWelt");
    std::vector<Seen> seen;
    platform::DialogScript script{
        [&](QDialog& dialog) {
            seen.push_back(look(dialog));
            return typeText(kept, "Zentr", QFont(QStringLiteral("Liberation Serif"), 18))(dialog);
        },
        [&](QDialog& dialog) {
            seen.push_back(look(dialog));
            control<QPlainTextEdit>(dialog, "TxtMemo")->setPlainText(QStringLiteral("Verworfen"));
            control<QRadioButton>(dialog, "Rightb")->setChecked(true);
            return int(QDialog::Rejected);
        },
        [&](QDialog& dialog) {
            seen.push_back(look(dialog));
            return int(QDialog::Rejected);
        },
    };
    v.click(QPoint(5, 5));
    v.click(QPoint(20, 20)); // places the first text
    v.click(QPoint(5, 5));
    v.click(QPoint(5, 5));
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].text, QStringLiteral("Test"));
    EXPECT_TRUE(seen[0].left && !seen[0].centre && !seen[0].right);
    // "Arial" as the system resolves it, so the font dialog finds it in its list.
    EXPECT_EQ(seen[0].label, QFontInfo(QFont(QStringLiteral("Arial"))).family() + QStringLiteral(" ; Gr\u00f6\u00dfe:24"));
    for (int run : {1, 2}) {
        SCOPED_TRACE(run);
        EXPECT_EQ(seen[size_t(run)].text, kept);
        EXPECT_TRUE(!seen[size_t(run)].left && seen[size_t(run)].centre && !seen[size_t(run)].right);
        EXPECT_EQ(seen[size_t(run)].label, QStringLiteral("Liberation Serif ; Gr\u00f6\u00dfe:18"));
    }
}

// A colour chosen in the font dialog becomes Col1: the colour itself on a
// 24-bit picture, the nearest entry of a palette picture's own colour table
// (a 4-bit picture's 16 entries only). The dialogs open with the current
// font and Col1's colour; the form's label and preview show the new font
// and the colour the picture will really get.
TEST(AddTextForm, FontDialogColourBecomesCol1)
{
    struct Case {
        int bits;
        QColor asked;
        uint32_t col1;     // expected Col1
        QColor shown;      // what the picture gets
    };
    const Case cases[] = {
        {24, QColor(200, 30, 90), platform::RGB(200, 30, 90), QColor(200, 30, 90)},
        {8, QColor(200, 30, 90), 173, QColor(201, 31, 89)},
        // No black in the 16 entries: the nearest of them, never an unused one.
        {4, QColor(0, 0, 0), 0, QColor(100, 120, 140)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        platform::Settings::remove(QStringLiteral("AddText"));
        TDibRecord picture = testutil::solidImage(100, 60, 3, c.bits);
        if (c.bits == 8) {
            for (int i = 0; i < 256; ++i)
                raster::setPaletteEntry(picture, i, uint8_t(i), uint8_t(255 - i), 77);
            raster::setPaletteEntry(picture, 173, 201, 31, 89);
        } else if (c.bits == 4) {
            for (int i = 0; i < 16; ++i)
                raster::setPaletteEntry(picture, i, uint8_t(100 + 9 * i), 120, uint8_t(140 + 5 * i));
        }
        if (c.bits <= 8)
            raster::refreshPalette(picture);
        View v(picture);
        v.doc().setcol1(c.bits == 24 ? platform::RGB(10, 20, 30) : 5);
        const QColor startColour = c.bits == 24 ? QColor(10, 20, 30)
                                   : c.bits == 8 ? QColor(5, 250, 77)
                                                 : QColor(145, 120, 165);
        DibGuard before(raster::MakeDIBCopy(v.doc().Image));

        QString chooserFamily;
        QColor colourShownFirst;
        QString label;
        int previewPixels = 0;
        platform::DialogScript script{
            [&](QDialog& form) {
                control<QPushButton>(form, "SelFont")->click();
                form.adjustSize();
                label = control<QLabel>(form, "FntLabel")->text();
                const QImage preview = control<QWidget>(form, "FontPaintBox")->grab().toImage();
                for (int y = 0; y < preview.height(); ++y)
                    for (int x = 0; x < preview.width(); ++x)
                        previewPixels += preview.pixelColor(x, y).rgb() == c.shown.rgb();
                return int(QDialog::Rejected);
            },
            [&](QDialog& chooser) {
                auto* fonts = control<QFontDialog>(chooser, "FontChooser");
                chooserFamily = fonts->currentFont().family();
                fonts->setCurrentFont(QFont(QStringLiteral("Liberation Serif"), 30));
                control<QPushButton>(chooser, "FontColorBtn")->click();
                return int(QDialog::Accepted);
            },
            [&](QDialog& colours) {
                colourShownFirst = dynamic_cast<QColorDialog&>(colours).currentColor();
                dynamic_cast<QColorDialog&>(colours).setCurrentColor(c.asked);
                return int(QDialog::Accepted);
            },
        };
        v.click(QPoint(5, 5));
        ASSERT_EQ(script.shown().size(), 3);
        EXPECT_EQ(chooserFamily, QFontInfo(QFont(QStringLiteral("Arial"))).family());
        EXPECT_EQ(colourShownFirst.rgb(), startColour.rgb());
        EXPECT_EQ(label, QStringLiteral("Liberation Serif ; Gr\u00f6\u00dfe:30"));
        EXPECT_GT(previewPixels, 50);
        EXPECT_EQ(v.doc().Col1, c.col1);
        EXPECT_EQ(v.window.swatch[1],
                  platform::RGB(uint8_t(c.shown.red()), uint8_t(c.shown.green()), uint8_t(c.shown.blue())));
        // The text dialog was cancelled: the picture is untouched.
        EXPECT_TRUE(testutil::identical(v.doc().Image, before.get()));
        EXPECT_EQ(v.doc().UndoCount, 0);
    }
}

// The dialog's picture for the manual, written to LUMIVOX_SHOT_DIR when
// that is set.
TEST(AddTextForm, Screenshot)
{
    platform::Settings::remove(QStringLiteral("AddText"));
    QTemporaryDir temp;
    const QString folder = qEnvironmentVariableIsSet("LUMIVOX_SHOT_DIR")
                               ? qEnvironmentVariable("LUMIVOX_SHOT_DIR")
                               : temp.path();
    const QString path = QDir(folder).filePath(QStringLiteral("Text_hinzufuegen.png"));
    ASSERT_TRUE(SaveAddTextFormShot(path));
    const QImage shot(path);
    EXPECT_GE(shot.width(), 380);
    EXPECT_GE(shot.height(), 200);
}
