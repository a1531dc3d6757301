// Pictorion's transform dialogs: the rules behind them, the flips of a
// selection, and each dialog driven through the window's menu as a user
// would, with its result, its messages and what it remembers.

#include "filters/geometry.h"
#include "imageeditor/dialogs/addbform.h"
#include "imageeditor/dialogs/canvassform.h"
#include "imageeditor/dialogs/flipcommand.h"
#include "imageeditor/dialogs/geometryrules.h"
#include "imageeditor/dialogs/perspform.h"
#include "imageeditor/dialogs/resizeform.h"
#include "imageeditor/dialogs/rotateform.h"
#include "imageeditor/dialogs/woelbenform.h"
#include "imageeditor/dibmainform.h"
#include "imageeditor/document.h"
#include "imageeditor/mdichild.h"
#include "platform/dialogscript.h"
#include "platform/msgbox.h"
#include "raster/dibguard.h"
#include "raster/rasterio.h"
#include "tests/imageeditor/floatcheck.h"
#include "tests/imageeditor/viewfixture.h"
#include "tests/testutil.h"

#include <QAction>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>

using namespace imageeditor;
using raster::DibGuard;
using raster::getpixel;
using raster::TDibRecord;

namespace {

template <typename T>
T* child(QDialog& dialog, const char* name)
{
    T* found = dialog.findChild<T*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

int press(QDialog& dialog, const char* name)
{
    child<QPushButton>(dialog, name)->click();
    return dialog.result();
}

// Same pixels and, for palette pictures, the same colours.
testing::AssertionResult unchanged(const TDibRecord& picture, const TDibRecord& before)
{
    if (auto same = testutil::identical(picture, before); !same)
        return same;
    if (std::memcmp(&picture.LogPal, &before.LogPal, sizeof(picture.LogPal)) != 0)
        return testing::AssertionFailure() << "the palette changed";
    return testing::AssertionSuccess();
}

// The window holding a copy of picture.
struct Window {
    TDIBMainForm form;
    DibGuard original;
    explicit Window(const TDibRecord& picture)
    {
        original.reset(raster::MakeDIBCopy(picture));
        EXPECT_TRUE(form.NewWindow(picture, QStringLiteral("NONAME")));
    }
    Document& doc() { return form.document(); }
    void run(const char* item) { form.action(QString::fromUtf8(item))->trigger(); }
};

} // namespace

// ---- The rules ----------------------------------------------------------

// "Rechts" turns clockwise: 90 degrees right puts the top-left pixel at the
// top-right; 270 right is 90 left; "Frei:" carries its angle.
TEST(GeometryRules, RotateChoiceTurnsTheWayItSays)
{
    DibGuard source(testutil::patternImage(5, 3, 24, 2));
    struct Case {
        bool rechts;
        RotateAngle angle;
        raster::TDibRecord (*expected)(const raster::TDibRecord&);
    };
    const Case cases[] = {
        {true, RotateAngle::Grad90, filters::RotRight},   {false, RotateAngle::Grad90, filters::RotLeft},
        {true, RotateAngle::Grad270, filters::RotLeft},   {false, RotateAngle::Grad270, filters::RotRight},
        {true, RotateAngle::Grad180, filters::Rot180},    {false, RotateAngle::Grad180, filters::Rot180},
    };
    for (const Case& c : cases) {
        DibGuard got(RotatedCopy(source.get(), RotateChoiceOf(c.rechts, c.angle, 12), 0));
        DibGuard want(c.expected(source.get()));
        EXPECT_TRUE(testutil::identical(got.get(), want.get())) << c.rechts << " " << int(c.angle);
    }
    DibGuard clockwise(RotatedCopy(source.get(), RotateChoiceOf(true, RotateAngle::Grad90, 0), 0));
    EXPECT_EQ(getpixel(clockwise.get(), 2, 0), getpixel(source.get(), 0, 0));
    EXPECT_EQ(getpixel(clockwise.get(), 0, 4), getpixel(source.get(), 4, 2));
    const RotateChoice free = RotateChoiceOf(false, RotateAngle::Free, 12.5);
    EXPECT_EQ(free.degrees, 0);
    EXPECT_FALSE(free.right);
    EXPECT_EQ(double(free.freeAngle), 12.5);
}

// The linked sizes: a typed side sets the other, the edit so set does not
// set the typed one back (333 x 100: width 100 gives height 30, whose own
// rule would give 99), and an edit that already shows the value arms
// nothing.
TEST(GeometryRules, ResizeKeepsTheAspectWithoutDrift)
{
    AspectLink link(400, 300);
    EXPECT_EQ(link.WidthChanged(100, 300, true), std::optional<int32_t>(75));
    EXPECT_EQ(link.HeightChanged(75, 100, true), std::nullopt); // its own change, ignored once
    EXPECT_EQ(link.HeightChanged(50, 100, true), std::optional<int32_t>(66));
    EXPECT_EQ(link.WidthChanged(66, 50, true), std::nullopt);
    EXPECT_EQ(link.WidthChanged(80, 50, false), std::nullopt); // not kept
    EXPECT_EQ(link.WidthChanged(1, 50, true), std::optional<int32_t>(1)); // 0.75 kept within the range
    link.Activate();                                                    // drops the pending ignore
    EXPECT_EQ(link.HeightChanged(3, 1, true), std::optional<int32_t>(4));

    AspectLink odd(333, 100);
    EXPECT_EQ(odd.WidthChanged(100, 100, true), std::optional<int32_t>(30));
    EXPECT_EQ(odd.HeightChanged(30, 100, true), std::nullopt);
    // Already fitting: nothing is set, so nothing is ignored afterwards.
    EXPECT_EQ(odd.WidthChanged(333, 100, true), std::nullopt);
    EXPECT_EQ(odd.HeightChanged(50, 333, true), std::optional<int32_t>(166));
    odd.Activate();
    EXPECT_EQ(odd.Ticked(200, 100), std::optional<int32_t>(60));
    EXPECT_EQ(odd.HeightChanged(60, 200, true), std::nullopt);
}

TEST(GeometryRules, CanvasCentringRoundsHalvesToEven)
{
    struct Case {
        int32_t newSize, oldSize;
        bool centred;
        int32_t current, expected;
    };
    const Case cases[] = {
        {1000, 900, true, 0, 50},  {905, 900, true, 0, 2},    {907, 900, true, 0, 4},
        {903, 900, true, 7, 2},    {899, 900, true, 5, 0},    {897, 900, true, 0, -2},
        {905, 900, false, 7, 7},   {32767, 320, true, 0, 16000}, {320, 32767, true, 0, -16000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CanvasOffset(c.newSize, c.oldSize, c.centred, c.current), c.expected)
            << c.newSize << " " << c.oldSize;
}

TEST(GeometryRules, BordersBulgeAndOutline)
{
    const BorderSizes start{1, 2, 3, 4};
    EXPECT_EQ(BordersAfterChange(start, BorderSide::Left, 9, true), (BorderSizes{9, 9, 9, 9}));
    EXPECT_EQ(BordersAfterChange(start, BorderSide::Left, 9, false), (BorderSizes{1, 2, 9, 4}));
    EXPECT_EQ(BordersAfterChange(start, BorderSide::Bottom, 0, false), (BorderSizes{1, 0, 3, 4}));
    EXPECT_TRUE(BorderSizes{}.empty());
    EXPECT_FALSE((BorderSizes{0, 0, 0, 1}.empty()));

    EXPECT_EQ(BulgeExponent(0), 0.01);
    EXPECT_EQ(BulgeExponent(-2), 0.01);
    EXPECT_EQ(BulgeExponent(std::nan("")), 0.01);
    EXPECT_EQ(BulgeExponent(1.4), 1.4);

    // Corners clockwise from the top-left in a 100 x 80 box.
    struct Case {
        int strength;
        bool horizontal, perspective;
        std::array<QPointF, 4> corners;
    };
    const Case cases[] = {
        {0, true, true, {QPointF(0, 0), QPointF(100, 0), QPointF(100, 80), QPointF(0, 80)}},
        {50, true, true, {QPointF(0, 0), QPointF(100, 20), QPointF(100, 60), QPointF(0, 80)}},
        {-50, true, true, {QPointF(0, 20), QPointF(100, 0), QPointF(100, 80), QPointF(0, 60)}},
        {100, false, true, {QPointF(0, 0), QPointF(100, 0), QPointF(50, 80), QPointF(50, 80)}},
        {-20, false, true, {QPointF(10, 0), QPointF(90, 0), QPointF(100, 80), QPointF(0, 80)}},
        {50, true, false, {QPointF(25, 0), QPointF(125, 0), QPointF(75, 80), QPointF(-25, 80)}},
        {50, false, false, {QPointF(0, 20), QPointF(100, -20), QPointF(100, 60), QPointF(0, 100)}},
    };
    for (const Case& c : cases) {
        const auto got = PerspectiveOutline(QSizeF(100, 80), c.strength, c.horizontal, c.perspective);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(got[i], c.corners[i]) << c.strength << " " << c.horizontal << " " << c.perspective << " " << i;
    }
}

// ---- The flips --------------------------------------------------------------

// A selection is lifted and mirrored where it lies; its shape is mirrored
// with it (an L-shaped selection), the rest of the picture stays; undo
// gives back the picture and the selection as they were.
TEST(GeometryFlips, ASelectionIsMirroredInPlace)
{
    for (const bool horizontal : {true, false}) {
        SCOPED_TRACE(horizontal);
        Document doc;
        ASSERT_TRUE(doc.TakeImage(testutil::patternImage(40, 30, 24, 5), QStringLiteral("NONAME")));
        DibGuard original(raster::MakeDIBCopy(doc.Image));
        // An L inside the box (6, 5)-(15, 12): a column and the bottom row.
        raster::recht_filled(doc.SelMask, 6, 5, 7, 12, 1);
        raster::recht_filled(doc.SelMask, 6, 11, 15, 12, 1);
        doc.UpdateSelddib();
        DibGuard maskBefore(raster::MakeDIBCopy(doc.SelMask));
        ASSERT_TRUE(FlipSelection(doc, horizontal));
        EXPECT_TRUE(doc.Floating);
        EXPECT_TRUE(testutil::floatShown(doc));
        EXPECT_EQ(doc.selectionRect(), QRect(6, 5, 10, 8));
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 40; ++x) {
                const bool inBox = x >= 6 && x <= 15 && y >= 5 && y <= 12;
                const int sx = inBox && horizontal ? 6 + 15 - x : x;
                const int sy = inBox && !horizontal ? 5 + 12 - y : y;
                const bool selected = getpixel(maskBefore.get(), sx, sy) == 1;
                ASSERT_EQ(getpixel(doc.SelMask, x, y), selected ? 1u : 0u) << x << "," << y;
                // Selected pixels come from their mirror place; the rest of
                // the picture is the picture as it was.
                ASSERT_EQ(getpixel(doc.Image, x, y), getpixel(original.get(), selected ? sx : x, selected ? sy : y))
                    << x << "," << y;
            }
        }
        doc.LoadFromUndo(); // the float as lifted, not mirrored
        doc.FinishDraging();
        EXPECT_TRUE(testutil::identical(doc.Image, original.get()));
        EXPECT_TRUE(testutil::identical(doc.SelMask, maskBefore.get()));
    }
}

// Through the menu: with a selection only the selection is mirrored (a
// float moved elsewhere where it now lies); without one the picture.
TEST(GeometryFlips, TheMenuItemsMirrorTheSelectionOrThePicture)
{
    Window w(testutil::patternImage(30, 20, 8, 3));
    Document& doc = w.doc();
    raster::recht_filled(doc.SelMask, 2, 2, 9, 5, 1);
    doc.UpdateSelddib();
    ASSERT_TRUE(doc.MakeSelectionDragable());
    std::memcpy(doc.Image.Bits, doc.Background.Bits, raster::DibSizeImage(doc.Image));
    std::memset(doc.SelMask.Bits, 0, raster::DibSizeImage(doc.SelMask));
    doc.DrawFloatAt(15, 10, true, true); // moved
    doc.UpdateSelddib();
    w.run("Vertikalspiegeln1");
    EXPECT_TRUE(testutil::floatShown(doc));
    EXPECT_EQ(doc.floatRect(), QRect(15, 10, 8, 4));
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(getpixel(doc.Image, 15 + x, 10), getpixel(w.original.get(), 2 + x, 5));
    EXPECT_EQ(getpixel(doc.Image, 2, 2), getpixel(w.original.get(), 2, 2));
    EXPECT_EQ(doc.UndoCount, 1);

    // No memory for the mirrored float: told, and nothing changes.
    DibGuard flippedOnce(raster::MakeDIBCopy(doc.Image));
    {
        platform::MessageBoxScript boxes;
        testutil::AllocationLimit limit(16);
        w.run("Horizontalspiegeln1");
        EXPECT_EQ(boxes.texts(), QStringList{QString::fromUtf8("Fehler: nicht genug Speicher für diese Operation!")});
    }
    EXPECT_TRUE(testutil::identical(doc.Image, flippedOnce.get()));
    EXPECT_EQ(doc.UndoCount, 1);

    w.run("Nichtauswhlen1");
    DibGuard before(raster::MakeDIBCopy(doc.Image));
    w.run("Horizontalspiegeln1");
    DibGuard want(filters::FlipH(before.get()));
    EXPECT_TRUE(testutil::identical(doc.Image, want.get()));
}

// ---- The dialogs through the menu ------------------------------------------

// "&Rotieren...": the dialog's choice turns the picture; Cancel leaves
// every byte; the choice is there at the next opening; the hidden
// interpolation box is enabled for 24-bit pictures only.
TEST(GeometryDialogs, RotateTurnsAndRemembers)
{
    Window w(testutil::patternImage(13, 7, 24, 4));
    w.doc().setcol2(0x2040A0);
    platform::DialogScript dialogs;
    dialogs.answer([](QDialog& d) {
        auto* interpol = child<QCheckBox>(d, "InterpolCheck");
        EXPECT_FALSE(interpol->isVisibleTo(&d));
        EXPECT_TRUE(interpol->isEnabled());
        EXPECT_TRUE(child<QRadioButton>(d, "RotLeftCheck")->isChecked());
        EXPECT_TRUE(child<QRadioButton>(d, "FreiGradCheck")->isChecked());
        EXPECT_EQ(child<QDoubleSpinBox>(d, "GradEdit")->value(), 45.0);
        child<QRadioButton>(d, "RotRightCheck")->setChecked(true);
        child<QRadioButton>(d, "Grad90Check")->setChecked(true);
        return press(d, "OKBtn");
    });
    w.run("Rotieren1");
    EXPECT_EQ(dialogs.shown(), QStringList{QStringLiteral("Bild rotieren...")});
    DibGuard right(filters::RotRight(w.original.get()));
    EXPECT_TRUE(testutil::identical(w.doc().Image, right.get()));

    dialogs.answer([](QDialog& d) {
        EXPECT_TRUE(child<QRadioButton>(d, "RotRightCheck")->isChecked());
        EXPECT_TRUE(child<QRadioButton>(d, "Grad90Check")->isChecked());
        EXPECT_FALSE(child<QDoubleSpinBox>(d, "GradEdit")->isEnabled());
        child<QRadioButton>(d, "Grad180Check")->setChecked(true);
        return press(d, "CancelBtn");
    });
    w.run("Rotieren1");
    EXPECT_TRUE(testutil::identical(w.doc().Image, right.get()));
    EXPECT_EQ(w.doc().UndoCount, 1);

    dialogs.answer([](QDialog& d) {
        EXPECT_TRUE(child<QRadioButton>(d, "Grad90Check")->isChecked()); // Cancel kept nothing
        child<QRadioButton>(d, "RotLeftCheck")->setChecked(true);
        child<QRadioButton>(d, "FreiGradCheck")->setChecked(true);
        child<QDoubleSpinBox>(d, "GradEdit")->setValue(30);
        return press(d, "OKBtn");
    });
    w.run("Rotieren1");
    DibGuard free(filters::DibRotxxx(right.get(), false, 30, 0x2040A0));
    EXPECT_TRUE(testutil::identical(w.doc().Image, free.get()));

    dialogs.answer([](QDialog& d) {
        EXPECT_TRUE(child<QRadioButton>(d, "RotLeftCheck")->isChecked());
        EXPECT_EQ(child<QDoubleSpinBox>(d, "GradEdit")->value(), 30.0);
        return press(d, "CancelBtn");
    });
    w.run("Rotieren1");

    Window palette(testutil::patternImage(8, 8, 8, 1));
    dialogs.answer([](QDialog& d) {
        EXPECT_FALSE(child<QCheckBox>(d, "InterpolCheck")->isEnabled());
        return press(d, "CancelBtn");
    });
    palette.run("Rotieren1");
    EXPECT_TRUE(unchanged(palette.doc().Image, palette.original.get()));
    EXPECT_EQ(dialogs.shown().size(), 5);
}

// "&Größe ändern...": preset to the picture's size, the height following
// the typed width, interpolation as ticked; the boxes are remembered; a
// float is merged first; a picture too large for memory is refused with
// its message and changes nothing.
TEST(GeometryDialogs, ResizeFollowsTheAspectAndRemembers)
{
    Window w(testutil::patternImage(400, 300, 24, 7));
    platform::DialogScript dialogs;
    dialogs.answer([](QDialog& d) {
        auto* width = child<QSpinBox>(d, "BreitEdit");
        auto* height = child<QSpinBox>(d, "HochEdit");
        EXPECT_EQ(width->value(), 400);
        EXPECT_EQ(height->value(), 300);
        EXPECT_TRUE(child<QCheckBox>(d, "InterpolCheck")->isEnabled());
        width->setValue(100);
        EXPECT_EQ(height->value(), 75);
        height->setValue(50);
        EXPECT_EQ(width->value(), 66);
        width->setValue(800);
        EXPECT_EQ(height->value(), 600);
        child<QCheckBox>(d, "InterpolCheck")->setChecked(false);
        return press(d, "OKBtn");
    });
    w.run("Grendern1");
    DibGuard plain(filters::Resize(w.original.get(), 800, 600, false));
    EXPECT_TRUE(testutil::identical(w.doc().Image, plain.get()));
    EXPECT_EQ(raster::DibWidth(w.doc().SelMask), 800);

    dialogs.answer([](QDialog& d) {
        EXPECT_FALSE(child<QCheckBox>(d, "InterpolCheck")->isChecked());
        auto* keep = child<QCheckBox>(d, "SverhCheck");
        EXPECT_TRUE(keep->isChecked());
        keep->setChecked(false);
        child<QSpinBox>(d, "HochEdit")->setValue(10);
        EXPECT_EQ(child<QSpinBox>(d, "BreitEdit")->value(), 800); // not linked
        keep->setChecked(true); // ticking fits the height to the width
        EXPECT_EQ(child<QSpinBox>(d, "HochEdit")->value(), 600);
        keep->setChecked(false);
        child<QSpinBox>(d, "HochEdit")->setValue(10);
        return press(d, "CancelBtn");
    });
    w.run("Grendern1");
    EXPECT_TRUE(testutil::identical(w.doc().Image, plain.get()));

    // Enlarging with interpolation; a float dropped into the picture first.
    Document& doc = w.doc();
    raster::recht_filled(doc.SelMask, 0, 0, 9, 9, 1);
    doc.UpdateSelddib();
    ASSERT_TRUE(doc.MakeSelectionDragable());
    std::memcpy(doc.Image.Bits, doc.Background.Bits, raster::DibSizeImage(doc.Image));
    doc.DrawFloatAt(100, 100, true, false);
    DibGuard merged(raster::MakeDIBCopy(doc.Image));
    dialogs.answer([](QDialog& d) {
        child<QCheckBox>(d, "InterpolCheck")->setChecked(true);
        child<QSpinBox>(d, "BreitEdit")->setValue(1000);
        return press(d, "OKBtn");
    });
    w.run("Grendern1");
    EXPECT_FALSE(doc.Floating);
    EXPECT_FALSE(doc.FloatImage.Bits);
    DibGuard smooth(filters::Resize(merged.get(), 1000, 750, true));
    EXPECT_TRUE(testutil::identical(doc.Image, smooth.get()));

    platform::MessageBoxScript boxes;
    {
        testutil::AllocationLimit limit(1 << 20);
        dialogs.answer([](QDialog& d) {
            child<QSpinBox>(d, "BreitEdit")->setValue(4000);
            return press(d, "OKBtn");
        });
        w.run("Grendern1");
    }
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, QString::fromUtf8("Fehler beim Ändern der Größe..."));
    EXPECT_EQ(boxes.shown()[0].icon, platform::MsgIcon::Error);
    EXPECT_TRUE(testutil::identical(doc.Image, smooth.get()));

    Window palette(testutil::patternImage(40, 30, 4, 2));
    dialogs.answer([](QDialog& d) {
        EXPECT_FALSE(child<QCheckBox>(d, "InterpolCheck")->isEnabled());
        child<QSpinBox>(d, "BreitEdit")->setValue(80);
        return press(d, "OKBtn");
    });
    palette.run("Grendern1");
    DibGuard doubled(filters::Resize(palette.original.get(), 80, 60, false));
    EXPECT_TRUE(unchanged(palette.doc().Image, doubled.get()));
}

// "&Leinwandgröße ändern...": the old size shown, the placement centred
// as the size changes (2.5 rounds to 2), the picture placed on the
// background colour; the centring boxes are remembered; a small picture
// starts at the least size, centred.
TEST(GeometryDialogs, CanvasCentresAndRemembers)
{
    Window w(testutil::patternImage(900, 240, 24, 8));
    w.doc().setcol2(0x00FF00);
    platform::DialogScript dialogs;
    dialogs.answer([](QDialog& d) {
        EXPECT_EQ(child<QLabel>(d, "OldBreitLabel")->text(), QStringLiteral("900"));
        EXPECT_EQ(child<QLabel>(d, "OldHochLabel")->text(), QStringLiteral("240"));
        auto* width = child<QSpinBox>(d, "BreitEdit");
        auto* left = child<QSpinBox>(d, "LeftEdit");
        EXPECT_EQ(width->value(), 900);
        EXPECT_EQ(left->value(), 0);
        width->setValue(1000);
        EXPECT_EQ(left->value(), 50);
        width->setValue(905);
        EXPECT_EQ(left->value(), 2);
        child<QSpinBox>(d, "HochEdit")->setValue(250);
        EXPECT_EQ(child<QSpinBox>(d, "TopEdit")->value(), 5);
        child<QCheckBox>(d, "ZentVCheck")->setChecked(false); // alone: nothing moves
        EXPECT_EQ(child<QSpinBox>(d, "TopEdit")->value(), 5);
        return press(d, "OKBtn");
    });
    w.run("Leinwandgrendern1");
    DibGuard want(filters::NewCanvas(w.original.get(), 905, 250, 2, 5, 0x00FF00));
    EXPECT_TRUE(testutil::identical(w.doc().Image, want.get()));
    EXPECT_EQ(getpixel(w.doc().Image, 0, 0), 0x00FF00u);

    dialogs.answer([](QDialog& d) {
        EXPECT_TRUE(child<QCheckBox>(d, "ZentHCheck")->isChecked());
        EXPECT_FALSE(child<QCheckBox>(d, "ZentVCheck")->isChecked());
        child<QSpinBox>(d, "HochEdit")->setValue(300); // not centred: "Oben:" stays
        EXPECT_EQ(child<QSpinBox>(d, "TopEdit")->value(), 0);
        child<QSpinBox>(d, "TopEdit")->setValue(-20); // crops the top
        return press(d, "OKBtn");
    });
    w.run("Leinwandgrendern1");
    DibGuard cropped(filters::NewCanvas(want.get(), 905, 300, 0, -20, 0x00FF00));
    EXPECT_TRUE(testutil::identical(w.doc().Image, cropped.get()));
    EXPECT_EQ(w.doc().UndoCount, 2);

    Window small(testutil::patternImage(100, 50, 8, 2));
    dialogs.answer([](QDialog& d) {
        EXPECT_EQ(child<QSpinBox>(d, "BreitEdit")->value(), 320);
        EXPECT_EQ(child<QSpinBox>(d, "HochEdit")->value(), 200);
        EXPECT_EQ(child<QSpinBox>(d, "LeftEdit")->value(), 110);
        EXPECT_EQ(child<QSpinBox>(d, "TopEdit")->value(), 0); // vertical centring is off now
        return press(d, "CancelBtn");
    });
    small.run("Leinwandgrendern1");
    EXPECT_TRUE(unchanged(small.doc().Image, small.original.get()));
    EXPECT_EQ(small.doc().UndoCount, 0);
}

// "R&and hinzufügen...": symmetric sizes copy into all four; 10 on each
// side of 100 x 50 gives 120 x 70 with the picture at (10, 10); all four 0
// does nothing; a picture too large is refused with its message.
TEST(GeometryDialogs, BordersAreAddedSymmetricallyOrNot)
{
    Window w(testutil::patternImage(100, 50, 24, 6));
    w.doc().setcol2(0x0000FF);
    platform::DialogScript dialogs;
    dialogs.answer([](QDialog& d) {
        EXPECT_FALSE(child<QCheckBox>(d, "SymCheck")->isChecked());
        child<QCheckBox>(d, "SymCheck")->setChecked(true);
        child<QSpinBox>(d, "LeftEdit")->setValue(10);
        for (const char* name : {"TopEdit", "BottomEdit", "RightEdit"})
            EXPECT_EQ(child<QSpinBox>(d, name)->value(), 10) << name;
        return press(d, "OKBtn");
    });
    w.run("Randhinzufgen1");
    ASSERT_EQ(raster::DibWidth(w.doc().Image), 120);
    ASSERT_EQ(raster::DibHeight(w.doc().Image), 70);
    DibGuard inner(filters::NewCanvas(w.doc().Image, 100, 50, -10, -10, 0));
    EXPECT_TRUE(testutil::identical(inner.get(), w.original.get()));
    EXPECT_EQ(getpixel(w.doc().Image, 5, 5), 0x0000FFu);
    EXPECT_EQ(getpixel(w.doc().Image, 115, 65), 0x0000FFu);

    dialogs.answer([](QDialog& d) {
        EXPECT_TRUE(child<QCheckBox>(d, "SymCheck")->isChecked()); // remembered
        child<QCheckBox>(d, "SymCheck")->setChecked(false);
        child<QSpinBox>(d, "TopEdit")->setValue(3);
        child<QSpinBox>(d, "RightEdit")->setValue(1);
        EXPECT_EQ(child<QSpinBox>(d, "BottomEdit")->value(), 0);
        return press(d, "OKBtn");
    });
    w.run("Randhinzufgen1");
    EXPECT_EQ(raster::DibWidth(w.doc().Image), 121);
    EXPECT_EQ(raster::DibHeight(w.doc().Image), 73);
    EXPECT_EQ(w.doc().UndoCount, 2);

    dialogs.answer([](QDialog& d) { return press(d, "OKBtn"); }); // all 0
    w.run("Randhinzufgen1");
    EXPECT_EQ(w.doc().UndoCount, 2);

    DibGuard before(raster::MakeDIBCopy(w.doc().Image));
    platform::MessageBoxScript boxes;
    {
        testutil::AllocationLimit limit(1 << 20);
        dialogs.answer([](QDialog& d) {
            child<QSpinBox>(d, "TopEdit")->setValue(16000);
            return press(d, "OKBtn");
        });
        w.run("Randhinzufgen1");
    }
    EXPECT_EQ(boxes.texts(), QStringList{QString::fromUtf8("Fehler beim Ändern der Größe...")});
    EXPECT_TRUE(testutil::identical(w.doc().Image, before.get()));
}

// "&Perspektive/Schrägstellen...": moving the slider previews without
// touching the picture; OK gives what the transform gives on the picture
// itself; Cancel after a full preview gives back every byte; the choices
// are remembered; "&Zurücksetzen" sets the strength to 0.
TEST(GeometryDialogs, PerspectivePreviewsAppliesAndRemembers)
{
    Window w(testutil::patternImage(120, 90, 24, 3));
    w.form.resize(600, 500);
    w.form.show();
    w.doc().setcol2(0x808080);
    platform::DialogScript dialogs;
    dialogs.answer([&](QDialog& d) {
        auto* slider = child<QSlider>(d, "StarkED1");
        auto* edit = child<QSpinBox>(d, "StarkEd2");
        EXPECT_EQ(slider->value(), 50);
        EXPECT_EQ(edit->value(), 50);
        EXPECT_TRUE(child<QRadioButton>(d, "PerspCheck")->isChecked());
        EXPECT_TRUE(child<QRadioButton>(d, "HorzCheck")->isChecked());
        edit->setValue(-30);
        EXPECT_EQ(slider->value(), -30);
        slider->setValue(70);
        EXPECT_EQ(edit->value(), 70);
        child<QRadioButton>(d, "SkewCheck")->setChecked(true);
        child<QRadioButton>(d, "VertCheck")->setChecked(true);
        EXPECT_TRUE(testutil::identical(w.doc().Image, w.original.get())); // live: the picture untouched
        press(d, "PreviewBtn");
        EXPECT_FALSE(testutil::identical(w.doc().Image, w.original.get()));
        return press(d, "CancelBtn");
    });
    w.run("PerspektiveSchrgstellen1");
    EXPECT_TRUE(unchanged(w.doc().Image, w.original.get()));
    EXPECT_EQ(w.doc().UndoCount, 0);

    dialogs.answer([](QDialog& d) {
        EXPECT_EQ(child<QSlider>(d, "StarkED1")->value(), 50); // Cancel kept nothing
        child<QRadioButton>(d, "SkewCheck")->setChecked(true);
        child<QRadioButton>(d, "VertCheck")->setChecked(true);
        child<QSlider>(d, "StarkED1")->setValue(-40);
        return press(d, "OKBtn");
    });
    w.run("PerspektiveSchrgstellen1");
    DibGuard want(raster::MakeDIBCopy(w.original.get()));
    filters::FilterContext context;
    context.Col2 = 0x808080;
    filters::Perspektive(want.get(), w.original.get(), -40, false, false, context);
    EXPECT_TRUE(testutil::identical(w.doc().Image, want.get()));
    EXPECT_EQ(w.doc().UndoCount, 1);

    dialogs.answer([](QDialog& d) {
        EXPECT_TRUE(child<QRadioButton>(d, "SkewCheck")->isChecked());
        EXPECT_TRUE(child<QRadioButton>(d, "VertCheck")->isChecked());
        EXPECT_EQ(child<QSlider>(d, "StarkED1")->value(), -40);
        press(d, "ResetBtn");
        EXPECT_EQ(child<QSpinBox>(d, "StarkEd2")->value(), 0);
        return press(d, "OKBtn");
    });
    w.run("PerspektiveSchrgstellen1");
    EXPECT_TRUE(testutil::identical(w.doc().Image, want.get())); // strength 0 changes nothing
}

// "&Wölben...": the strength and mode previewed and applied as the
// transform gives them; 1.0 leaves the picture; a palette picture is left
// alone, colours included; the choices are remembered.
TEST(GeometryDialogs, BulgePreviewsAppliesAndRemembers)
{
    Window w(testutil::patternImage(90, 70, 24, 4));
    w.form.resize(600, 500);
    w.form.show();
    platform::DialogScript dialogs;
    dialogs.answer([&](QDialog& d) {
        auto* strength = child<QDoubleSpinBox>(d, "StarkED2");
        EXPECT_DOUBLE_EQ(strength->value(), 1.4);
        EXPECT_TRUE(child<QRadioButton>(d, "BothCheck")->isChecked());
        EXPECT_DOUBLE_EQ(strength->minimum(), 0.01);
        EXPECT_DOUBLE_EQ(strength->maximum(), 10);
        strength->setValue(3);
        press(d, "PreviewBtn");
        press(d, "PreviewBtn"); // never cumulative
        DibGuard previewed(raster::MakeDIBCopy(w.original.get()));
        filters::Woelben(previewed.get(), w.original.get(), true, 3, true, {});
        EXPECT_TRUE(testutil::identical(w.doc().Image, previewed.get()));
        press(d, "ResetBtn");
        EXPECT_DOUBLE_EQ(strength->value(), 1.4);
        return press(d, "CancelBtn");
    });
    w.run("Wlben1");
    EXPECT_TRUE(unchanged(w.doc().Image, w.original.get()));

    dialogs.answer([](QDialog& d) {
        child<QRadioButton>(d, "HorzCheck")->setChecked(true);
        child<QDoubleSpinBox>(d, "StarkED2")->setValue(0.5);
        return press(d, "OKBtn");
    });
    w.run("Wlben1");
    DibGuard want(raster::MakeDIBCopy(w.original.get()));
    filters::Woelben(want.get(), w.original.get(), true, 0.5, false, {});
    EXPECT_TRUE(testutil::identical(w.doc().Image, want.get()));
    EXPECT_FALSE(testutil::identical(w.doc().Image, w.original.get()));

    dialogs.answer([](QDialog& d) {
        EXPECT_TRUE(child<QRadioButton>(d, "HorzCheck")->isChecked());
        EXPECT_DOUBLE_EQ(child<QDoubleSpinBox>(d, "StarkED2")->value(), 0.5);
        child<QRadioButton>(d, "BothCheck")->setChecked(true);
        child<QDoubleSpinBox>(d, "StarkED2")->setValue(1.0);
        return press(d, "OKBtn");
    });
    w.run("Wlben1");
    EXPECT_TRUE(testutil::identical(w.doc().Image, want.get()));

    Window palette(testutil::patternImage(60, 40, 8, 5));
    dialogs.answer([](QDialog& d) {
        child<QDoubleSpinBox>(d, "StarkED2")->setValue(4);
        return press(d, "OKBtn");
    });
    palette.run("Wlben1");
    EXPECT_TRUE(unchanged(palette.doc().Image, palette.original.get()));
}

// Zoomed in on part of a picture, the live preview shows that part as the
// transform of the whole picture makes it, not the part bent about its own
// middle; with a selection (the upper half) the rest stays as it is.
TEST(GeometryDialogs, TheLivePreviewOfAPartFollowsTheWholePicture)
{
    for (const bool withSelection : {false, true}) {
        SCOPED_TRACE(withSelection);
        // Upright stripes 30 pixels wide, alternately black and white.
        TDibRecord stripes = testutil::solidImage(900, 300, 0xFFFFFF);
        for (int x = 0; x < 900; x += 60)
            raster::recht_filled(stripes, x, 0, x + 29, 299, 0x000000);
        Window w(stripes);
        w.form.resize(600, 500);
        w.form.show();
        filters::FilterContext context;
        if (withSelection) {
            raster::recht_filled(w.doc().SelMask, 0, 0, 899, 149, 1);
            w.doc().UpdateSelddib();
            context.selection = {true, w.doc().SelMask, 0, 0, 899, 149};
        }
        const QRect shown = w.form.MDIChild1->visibleViewRect();
        ASSERT_LT(shown.width(), 900); // only a part is in view
        ASSERT_GT(shown.bottom(), 230);
        DibGuard whole(raster::MakeDIBCopy(w.original.get()));
        filters::Woelben(whole.get(), w.original.get(), true, 2, false, context);

        // Pixels of row y in view that differ from the whole result.
        std::map<int, int> differing;
        platform::DialogScript dialogs;
        dialogs.answer([&](QDialog& d) {
            child<QRadioButton>(d, "HorzCheck")->setChecked(true);
            child<QDoubleSpinBox>(d, "StarkED2")->setValue(2);
            const QImage view = w.form.MDIChild1->PaintBox1->grab(shown).toImage();
            for (const int y : {75, 225}) {
                differing[y] = 0;
                for (int x = 0; x < shown.width(); ++x) {
                    const uint32_t want = getpixel(whole.get(), shown.left() + x, shown.top() + y);
                    if ((view.pixel(x, y) & 0xFFFFFF) != (testutil::screen(want) & 0xFFFFFF))
                        ++differing[y];
                }
            }
            return press(d, "CancelBtn");
        });
        w.run("Wlben1");
        ASSERT_EQ(differing.size(), 2u);
        // A preview with fewer pixels than the picture may put a stripe's
        // edge a pixel or two off; pixels left alone are exact.
        EXPECT_LT(differing[75], shown.width() / 10);
        if (withSelection)
            EXPECT_EQ(differing[225], 0);
        else
            EXPECT_LT(differing[225], shown.width() / 10);
        EXPECT_TRUE(unchanged(w.doc().Image, w.original.get()));
    }
}

// Each dialog's picture is written.
TEST(GeometryDialogs, Screenshots)
{
    QTemporaryDir dir;
    const std::pair<const char*, std::function<bool(const QString&)>> shots[] = {
        {"rotate", SaveTRotateFormShot}, {"resize", SaveTResizeFormShot}, {"canvas", SaveTCanvasSFormShot},
        {"borders", SaveTAddBFormShot},  {"persp", SaveTPerspFormShot},   {"bulge", SaveTWoelbenFormShot},
    };
    for (const auto& [name, save] : shots) {
        const QString path = dir.filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
        ASSERT_TRUE(save(path)) << name;
        const QImage image(path);
        EXPECT_GT(image.width(), 150) << name;
        EXPECT_GT(image.height(), 80) << name;
    }
}
