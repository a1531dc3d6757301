// Pictorion's colour dialogs driven through the window's menus: what OK,
// "&Vorschau", "&Zurücksetzen" and "A&bbrechen" leave in the picture, what
// a slider shows in the view at once, and the values the dialogs remember.

#include "filters/colour.h"
#include "imageeditor/dialogs/colizeform.h"
#include "imageeditor/dibmainform.h"
#include "imageeditor/document.h"
#include "imageeditor/mdichild.h"
#include "platform/dialogscript.h"
#include "platform/msgbox.h"
#include "platform/settings.h"
#include "raster/dibguard.h"
#include "raster/rasterio.h"
#include "tests/imageeditor/viewfixture.h"
#include "tests/testutil.h"

#include <QAction>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <utility>
#include <vector>

using namespace imageeditor;
using raster::DibGuard;
using raster::TDibRecord;

namespace {

using Values = std::vector<std::pair<const char*, double>>;

// The value of a slider or spin box of the dialog, by name.
double valueOf(QDialog& dialog, const char* name)
{
    if (auto* s = dialog.findChild<QSlider*>(QLatin1String(name)))
        return s->value();
    if (auto* s = dialog.findChild<QDoubleSpinBox*>(QLatin1String(name)))
        return s->value();
    if (auto* s = dialog.findChild<QSpinBox*>(QLatin1String(name)))
        return s->value();
    ADD_FAILURE() << "no control " << name;
    return -1;
}

void set(QDialog& dialog, const Values& values)
{
    for (const auto& [name, value] : values) {
        if (auto* s = dialog.findChild<QSlider*>(QLatin1String(name)))
            s->setValue(int(value));
        else if (auto* d = dialog.findChild<QDoubleSpinBox*>(QLatin1String(name)))
            d->setValue(value);
        else if (auto* i = dialog.findChild<QSpinBox*>(QLatin1String(name)))
            i->setValue(int(value));
        else
            ADD_FAILURE() << "no control " << name;
    }
}

void expectValues(QDialog& dialog, const Values& values)
{
    for (const auto& [name, value] : values)
        EXPECT_DOUBLE_EQ(valueOf(dialog, name), value) << name;
}

// Presses a button of the dialog by name and answers what it closed with.
int press(QDialog& dialog, const char* name)
{
    auto* button = dialog.findChild<QPushButton*>(QLatin1String(name));
    if (!button) {
        ADD_FAILURE() << "no button " << name;
        return QDialog::Rejected;
    }
    button->click();
    return dialog.result();
}

// Same pixel bytes, and for palette pictures the same colour table and
// logical palette.
testing::AssertionResult sameBytes(const TDibRecord& a, const TDibRecord& b)
{
    testing::AssertionResult same = testutil::identical(a, b);
    if (!same)
        return same;
    if (std::memcmp(a.Bits, b.Bits, raster::DibSizeImage(a)) != 0)
        return testing::AssertionFailure() << "pixel bytes differ";
    if (raster::DibBitCount(a) <= 8 && std::memcmp(&a.LogPal, &b.LogPal, sizeof(a.LogPal)) != 0)
        return testing::AssertionFailure() << "logical palettes differ";
    return testing::AssertionSuccess();
}

uint32_t rgb(int r, int g, int b)
{
    return platform::RGB(uint8_t(r), uint8_t(g), uint8_t(b));
}

struct PreviewCase {
    const char* menu;
    const char* caption;
    Values defaults;
    Values chosen;
    // The adjustment with the chosen values, applied straight to a picture.
    std::function<void(TDibRecord&, const filters::FilterContext&)> direct;
};

const std::vector<PreviewCase>& previewCases()
{
    static const std::vector<PreviewCase> cases = {
        {"HelligkeitKontrast1", "Helligkeit, Kontrast und Sättigung",
         {{"TrackBar1", 0}, {"TrackBar2", 100}, {"TrackBar3", 0}},
         {{"TrackBar1", 25}, {"TrackBar2", 140}, {"TrackBar3", -30}},
         [](TDibRecord& p, const filters::FilterContext& c) {
             filters::Helligkeit(p, 25, c);
             filters::Kontrast(p, 140, c);
             filters::Saettigung(p, -30, c);
         }},
        {"GammaKorrektur1", "Gamma Korrektur", {{"GammaEdit", 1.8}}, {{"GammaEdit", 2.5}},
         [](TDibRecord& p, const filters::FilterContext& c) { filters::Gamma(p, 2.5, c); }},
        {"GlanzlichtMitteSchatten1", "Glanzlicht, Mitte, Schatten",
         {{"TrackBar1", 255}, {"TrackBar2", 128}, {"TrackBar3", 0}},
         {{"TrackBar1", 200}, {"TrackBar2", 150}, {"TrackBar3", 40}},
         [](TDibRecord& p, const filters::FilterContext& c) { filters::HighMidShadow(p, 200, 150, 40, c); }},
        {"RotGrnBlau1", "Rot, Grün, Blau", {{"TrackBar1", 0}, {"TrackBar2", 0}, {"TrackBar3", 0}},
         {{"TrackBar1", 40}, {"TrackBar2", -60}, {"TrackBar3", 100}},
         [](TDibRecord& p, const filters::FilterContext& c) { filters::RedGreenBlue(p, 40, -60, 100, c); }},
        {"Colorieren1", "Colorieren...", {{"TrackBar1", 128}, {"TrackBar2", 128}},
         {{"TrackBar1", 30}, {"TrackBar2", 200}},
         [](TDibRecord& p, const filters::FilterContext& c) { filters::Colorize(p, 30, 200, c); }},
    };
    return cases;
}

} // namespace

// Every preview dialog, on a 24-bit and an 8-bit picture: the first opening
// shows the defaults; "&Vorschau" twice applies the values once; Cancel
// gives back every byte and colour and remembers nothing; OK applies the
// values to the whole picture exactly as the adjustment itself does, after
// one undo snapshot, and the next opening shows them; "&Zurücksetzen"
// brings the defaults back without touching the picture.
TEST(ColourDialogs, PreviewDialogsApplyCancelAndRemember)
{
    for (const PreviewCase& c : previewCases()) {
        for (int bits : {24, 8}) {
            SCOPED_TRACE(std::string(c.menu) + " " + std::to_string(bits));
            TDIBMainForm form;
            form.show();
            Document& doc = form.document();
            ASSERT_TRUE(form.NewWindow(testutil::patternImage(61, 37, bits, 5), QStringLiteral("NONAME")));
            DibGuard original(raster::MakeDIBCopy(doc.Image));
            DibGuard expected(raster::MakeDIBCopy(doc.Image));
            c.direct(expected.get(), {});
            ASSERT_FALSE(sameBytes(expected.get(), original.get())) << "the case changes nothing";

            platform::DialogScript dialogs;
            dialogs.answer([&](QDialog& dialog) {
                expectValues(dialog, c.defaults);
                set(dialog, c.chosen);
                EXPECT_TRUE(sameBytes(doc.Image, original.get())) << "a control changed the picture";
                press(dialog, "PreviewBitBtn2");
                press(dialog, "PreviewBitBtn2");
                EXPECT_TRUE(sameBytes(doc.Image, expected.get())) << "after two previews";
                return press(dialog, "CancelBitBtn4");
            });
            dialogs.answer([&](QDialog& dialog) {
                expectValues(dialog, c.defaults); // Cancel remembered nothing
                set(dialog, c.chosen);
                return press(dialog, "OkBitBtn1");
            });
            dialogs.answer([&](QDialog& dialog) {
                expectValues(dialog, c.chosen);
                press(dialog, "BacksetBitBtn3");
                expectValues(dialog, c.defaults);
                EXPECT_TRUE(sameBytes(doc.Image, expected.get())) << "reset touched the picture";
                return press(dialog, "CancelBitBtn4");
            });

            form.action(QString::fromUtf8(c.menu))->trigger();
            EXPECT_EQ(dialogs.shown(), QStringList{QString::fromUtf8(c.caption)});
            EXPECT_TRUE(sameBytes(doc.Image, original.get())) << "after Cancel";
            EXPECT_EQ(doc.UndoCount, 0);

            form.action(QString::fromUtf8(c.menu))->trigger();
            EXPECT_TRUE(sameBytes(doc.Image, expected.get())) << "after OK";
            EXPECT_EQ(doc.UndoCount, 1);
            EXPECT_EQ(form.ShowProzent->value(), 0);

            form.action(QString::fromUtf8(c.menu))->trigger();
            EXPECT_TRUE(sameBytes(doc.Image, expected.get())) << "after the third run's Cancel";
            EXPECT_EQ(doc.UndoCount, 1);
            doc.LoadFromUndo();
            EXPECT_TRUE(sameBytes(doc.Image, original.get())) << "undone";
            // The next depth starts without remembered values.
            for (const char* section : {"THKForm", "TGammaForm", "TLightForm", "TRGBForm", "TColizeForm"})
                platform::Settings::remove(QLatin1String(section));
        }
    }
}

// The three sliders work in the order brightness, contrast, saturation,
// and only on the selection of a 24-bit picture: (100, 150, 200) with +20,
// 150, +20 becomes (120, 170, 220), then (60, 213, 238), then (47, 230,
// 255).
TEST(ColourDialogs, BrightnessContrastSaturationInOrderOnTheSelection)
{
    TDIBMainForm form;
    Document& doc = form.document();
    ASSERT_TRUE(form.NewWindow(testutil::solidImage(20, 10, rgb(100, 150, 200)), QStringLiteral("NONAME")));
    raster::recht_filled(doc.SelMask, 5, 2, 9, 6, 1);
    doc.UpdateSelddib();
    ASSERT_TRUE(doc.HasSelection);
    platform::DialogScript dialogs({[](QDialog& dialog) {
        set(dialog, {{"TrackBar1", 20}, {"TrackBar2", 150}, {"TrackBar3", 20}});
        return press(dialog, "OkBitBtn1");
    }});
    form.action(QStringLiteral("HelligkeitKontrast1"))->trigger();
    EXPECT_EQ(raster::getpixel(doc.Image, 5, 2), rgb(47, 230, 255));
    EXPECT_EQ(raster::getpixel(doc.Image, 9, 6), rgb(47, 230, 255));
    EXPECT_EQ(raster::getpixel(doc.Image, 4, 2), rgb(100, 150, 200));
    EXPECT_EQ(raster::getpixel(doc.Image, 10, 6), rgb(100, 150, 200));
    EXPECT_EQ(raster::getpixel(doc.Image, 5, 7), rgb(100, 150, 200));
}

// A slider moved shows its effect in the view at once while the picture
// stays as it was; "&Zurücksetzen" after a preview leaves the previewed
// picture alone; Cancel takes every preview back.
TEST(ColourDialogs, ASliderShowsItsEffectInTheViewAtOnce)
{
    TDIBMainForm form;
    form.resize(500, 400);
    form.show();
    Document& doc = form.document();
    ASSERT_TRUE(form.NewWindow(testutil::patternImage(700, 600, 24, 3), QStringLiteral("NONAME")));
    DibGuard original(raster::MakeDIBCopy(doc.Image));
    DibGuard brighter(raster::MakeDIBCopy(doc.Image));
    filters::Helligkeit(brighter.get(), 60, {});
    const auto shownAt = [&](int x, int y) {
        return form.MDIChild1->PaintBox1->grab(QRect(x, y, 1, 1)).toImage().pixel(0, 0) & 0xFFFFFF;
    };
    platform::DialogScript dialogs({[&](QDialog& dialog) {
        dialog.findChild<QSlider*>(QStringLiteral("TrackBar1"))->setValue(60);
        EXPECT_TRUE(sameBytes(doc.Image, original.get()));
        for (const QPoint p : {QPoint(3, 4), QPoint(40, 30)})
            EXPECT_EQ(shownAt(p.x(), p.y()), testutil::screen(raster::getpixel(brighter.get(), p.x(), p.y())) & 0xFFFFFF)
                << p.x() << "," << p.y();
        press(dialog, "PreviewBitBtn2");
        EXPECT_TRUE(sameBytes(doc.Image, brighter.get()));
        press(dialog, "BacksetBitBtn3");
        EXPECT_EQ(valueOf(dialog, "TrackBar1"), 0);
        EXPECT_TRUE(sameBytes(doc.Image, brighter.get()));
        // The view follows the controls: the defaults show the picture as
        // it was.
        EXPECT_EQ(shownAt(3, 4), testutil::screen(raster::getpixel(original.get(), 3, 4)) & 0xFFFFFF);
        return press(dialog, "CancelBitBtn4");
    }});
    form.action(QStringLiteral("HelligkeitKontrast1"))->trigger();
    EXPECT_TRUE(sameBytes(doc.Image, original.get()));
    EXPECT_EQ(shownAt(3, 4), testutil::screen(raster::getpixel(original.get(), 3, 4)) & 0xFFFFFF);
    EXPECT_EQ(doc.UndoCount, 0);
}

// The colourise sample shows hue and saturation at middle luminance: hue
// 0 at full saturation (255, 1, 1), hue 128 (1, 253, 255); it shows the
// remembered values when the dialog opens again.
TEST(ColourDialogs, TheColouriseSampleFollowsTheSliders)
{
    TDIBMainForm form;
    ASSERT_TRUE(form.NewWindow(testutil::solidImage(8, 8, rgb(90, 90, 90)), QStringLiteral("NONAME")));
    platform::DialogScript dialogs;
    dialogs.answer([](QDialog& dialog) {
        auto& colize = dynamic_cast<TColizeForm&>(dialog);
        colize.TrackBar1->setValue(0);
        colize.TrackBar2->setValue(255);
        EXPECT_EQ(colize.sampleColour(), QColor(255, 1, 1));
        EXPECT_EQ(colize.Shape1->palette().color(QPalette::Window), QColor(255, 1, 1));
        colize.TrackBar1->setValue(128);
        EXPECT_EQ(colize.sampleColour(), QColor(1, 253, 255));
        return press(dialog, "OkBitBtn1");
    });
    dialogs.answer([](QDialog& dialog) {
        EXPECT_EQ(dynamic_cast<TColizeForm&>(dialog).sampleColour(), QColor(1, 253, 255));
        return press(dialog, "CancelBitBtn4");
    });
    form.action(QStringLiteral("Colorieren1"))->trigger();
    form.action(QStringLiteral("Colorieren1"))->trigger();
    EXPECT_EQ(dialogs.shown().size(), 2);
}

// Values kept in an edited store that the controls cannot show: the
// nearest end of a range, the default for a gamma that is no number.
TEST(ColourDialogs, AnEditedStoreGivesUsableValues)
{
    platform::Settings::writeInteger(QStringLiteral("THKForm"), QStringLiteral("TrackBar1"), 900);
    platform::Settings::writeString(QStringLiteral("TGammaForm"), QStringLiteral("GammaEdit"), QStringLiteral("viel"));
    platform::Settings::writeInteger(QStringLiteral("TPosterFaktor"), QStringLiteral("PosterEdit"), -3);
    TDIBMainForm form;
    ASSERT_TRUE(form.NewWindow(testutil::solidImage(8, 8, rgb(90, 90, 90)), QStringLiteral("NONAME")));
    platform::DialogScript dialogs({[](QDialog& dialog) {
                                        expectValues(dialog, {{"TrackBar1", 127}});
                                        return int(QDialog::Rejected);
                                    },
                                    [](QDialog& dialog) {
                                        expectValues(dialog, {{"GammaEdit", 1.8}});
                                        return int(QDialog::Rejected);
                                    },
                                    [](QDialog& dialog) {
                                        expectValues(dialog, {{"PosterEdit", 1}});
                                        return int(QDialog::Rejected);
                                    }});
    form.action(QStringLiteral("HelligkeitKontrast1"))->trigger();
    form.action(QStringLiteral("GammaKorrektur1"))->trigger();
    form.action(QStringLiteral("Tiefebeschrnken1"))->trigger();
    EXPECT_EQ(dialogs.shown().size(), 3);
}

// Without memory for the saved copy the user is told and no dialog opens;
// the picture stays.
TEST(ColourDialogs, NoDialogWithoutTheSavedCopy)
{
    TDIBMainForm form;
    Document& doc = form.document();
    ASSERT_TRUE(form.NewWindow(testutil::patternImage(200, 100, 24, 4), QStringLiteral("NONAME")));
    DibGuard original(raster::MakeDIBCopy(doc.Image));
    platform::DialogScript dialogs;
    platform::MessageBoxScript boxes;
    {
        testutil::AllocationLimit limit(20000);
        form.action(QStringLiteral("GammaKorrektur1"))->trigger();
    }
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Fehler: Konnte Bild nicht erstellen! (Zuwenig Speicher?)")});
    EXPECT_TRUE(sameBytes(doc.Image, original.get()));
    EXPECT_EQ(doc.UndoCount, 0);
}

// Posterise and solarise: Cancel changes nothing and remembers nothing; OK
// takes one undo snapshot and applies the value, which the next opening
// shows. The picture: left (200, 150, 120), right (100, 100, 100).
// Two bits per channel keep 192, 128, 64 and 64; threshold 100 (limit
// 465) inverts the left colour (sum 470) only.
TEST(ColourDialogs, PosteriseAndSolariseApplyOnOk)
{
    struct Case {
        const char* menu;
        const char* caption;
        const char* edit;
        int defaultValue;
        int chosen;
        uint32_t left, right;
    };
    const Case cases[] = {
        {"Tiefebeschrnken1", "Tiefe beschränken...", "PosterEdit", 4, 2, rgb(192, 128, 64), rgb(64, 64, 64)},
        {"Solarisieren1", "Solarisieren...", "SolarEdit", 128, 100, rgb(55, 105, 135), rgb(100, 100, 100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menu);
        TDIBMainForm form;
        Document& doc = form.document();
        TDibRecord picture = testutil::solidImage(6, 3, rgb(100, 100, 100));
        raster::recht_filled(picture, 0, 0, 2, 2, rgb(200, 150, 120));
        ASSERT_TRUE(form.NewWindow(picture, QStringLiteral("NONAME")));
        DibGuard original(raster::MakeDIBCopy(doc.Image));
        platform::DialogScript dialogs;
        dialogs.answer([&](QDialog& dialog) {
            expectValues(dialog, {{c.edit, double(c.defaultValue)}});
            set(dialog, {{c.edit, double(c.chosen)}});
            return press(dialog, "CancelBitBtn4");
        });
        dialogs.answer([&](QDialog& dialog) {
            expectValues(dialog, {{c.edit, double(c.defaultValue)}});
            set(dialog, {{c.edit, double(c.chosen)}});
            return press(dialog, "OkBitBtn1");
        });
        dialogs.answer([&](QDialog& dialog) {
            expectValues(dialog, {{c.edit, double(c.chosen)}});
            return press(dialog, "CancelBitBtn4");
        });
        form.action(QString::fromUtf8(c.menu))->trigger();
        EXPECT_TRUE(sameBytes(doc.Image, original.get()));
        EXPECT_EQ(doc.UndoCount, 0);
        form.action(QString::fromUtf8(c.menu))->trigger();
        EXPECT_EQ(raster::getpixel(doc.Image, 0, 0), c.left);
        EXPECT_EQ(raster::getpixel(doc.Image, 2, 2), c.left);
        EXPECT_EQ(raster::getpixel(doc.Image, 3, 0), c.right);
        EXPECT_EQ(doc.UndoCount, 1);
        form.action(QString::fromUtf8(c.menu))->trigger();
        EXPECT_EQ(dialogs.shown(), QStringList(3, QString::fromUtf8(c.caption)));
        EXPECT_EQ(doc.UndoCount, 1);
    }
}
