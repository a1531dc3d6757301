// The retouch page: the view's geometry and mouse, what every command does
// to the review slide's picture and what it tells the user, the brightness
// dialog's preview, the effects with their questions, and a show edited
// through the main window, saved and read back.

#include "editor/editorhost.h"
#include "editor/hkform.h"
#include "editor/mainform.h"
#include "retouch/retouchcommands.h"
#include "editor/retouchpage.h"
#include "retouch/retouchview.h"
#include "filters/colour.h"
#include "filters/convolve.h"
#include "platform/dialogscript.h"
#include "platform/filedialog.h"
#include "platform/msgbox.h"
#include "raster/rasterio.h"
#include "raster/testhooks.h"
#include "show/picturestore.h"
#include "show/showfile.h"
#include "show/slide.h"
#include "tests/keptbytes.h"
#include "tests/testutil.h"

#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <functional>

using namespace editor;
using namespace retouch;
using platform::MsgAnswer;
using raster::DibBitCount;
using raster::DibHeight;
using raster::DibWidth;
using raster::getpixel;

namespace {

// The main window as far as the page sees it. EditSlidePicture runs
// whatever the test gives it.
class RetouchHost : public EditorHost {
public:
    // The host owns the show, and its slides are cleared when the host goes away.
    ~RetouchHost() override { show::ClearSlides(m_show.Slides); }

    show::ShowDocument& document() override { return m_show; }
    // Review indices are one-based here: 1 is slide(0), and 0 means no review slide.
    int ReviewIndex() const override { return review; }
    void SetReviewIndex(int index) override { review = index; }
    // The page is told that no update is in progress. List updates, status text and file adding
    // are ignored.
    bool UpdateGuard() const override { return false; }
    void SetUpdateGuard(bool) override {}
    void UpdateListBox() override {}
    bool AddFile(const QString&) override { return false; }
    void SetStatusText(const QString&) override {}
    // Each value is kept in order, and the highest so far in peak, so the tests can check that
    // work reports rising values and ends at 0.
    void SetProStatus(int percent) override
    {
        progress.push_back(percent);
        if (percent > peak)
            peak = percent;
    }
    // Receives a zero-based slide index, unlike ReviewIndex, so review 1 arrives as 0. It records
    // the index and runs edit, which stands in for the image editor.
    void EditSlidePicture(int index) override
    {
        edited.push_back(index);
        if (edit)
            edit(*m_show.slide(uint32_t(index)));
    }
    void ViewSlidePicture(int) override {}
    void PrintSlidePicture(int) override {}
    QString ProgramFolder() const override { return QStringLiteral("/tmp/"); }

    // Adds a slide of the picture under the default name and returns it.
    show::TSlideRecord& add(const raster::TDibRecord& picture, const QString& name = QStringLiteral("/b/x.jpg"))
    {
        return *show::AddNewSlide(m_show, picture, name);
    }
    // The slide's full picture (the store keeps it while nothing else is
    // decoded).
    raster::TDibRecord& picture(int i = 0) { return show::FullPicture(*m_show.slide(uint32_t(i))).editable(); }

    // Starts on the first slide, so a page on a host with one slide has a picture to work on.
    int review = 1;
    std::vector<int> progress;
    int peak = 0;
    std::vector<int> edited;
    // Empty by default, in which case editing only records the index.
    std::function<void(show::TSlideRecord&)> edit;

private:
    show::ShowDocument m_show;
};

// The host is declared first, so it is built before the page that refers to it and destroyed after
// it.
struct Page {
    RetouchHost host;
    RetouchPage page{host, nullptr};

    // As with child() in the print tests, a missing object is recorded with EXPECT and returned as
    // null.
    template <typename T> T* find(const char* name) const
    {
        T* child = page.findChild<T*>(QLatin1String(name));
        EXPECT_TRUE(child) << name;
        return child;
    }
    // Actions are triggered directly, as a menu choice would trigger them, without showing the
    // menu.
    void trigger(const char* action) const { find<QAction>(action)->trigger(); }
};

// A 24-bit picture whose every pixel has its own colour.
raster::TDibRecord coordinateImage(int width, int height)
{
    raster::TDibRecord dib;
    raster::newdib(&dib, width, height, 24, nullptr, 0);
    // Red is x, green is y and blue is (x + y) mod 256, in the value's three low bytes. A pixel
    // moved by a command therefore shows where it came from.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            raster::setpixel(dib, x, y, uint32_t(x) | uint32_t(y) << 8 | uint32_t(x + y) % 256 << 16);
    return dib;
}

// Every byte of the pixel block, the colour table and the logical palette.
struct PictureBytes {
    int width = 0, height = 0, bits = 0;
    std::vector<uint8_t> pixels, colours, logPal;
    // The defaulted comparison is equal only when the sizes, the depth and every byte match.
    bool operator==(const PictureBytes&) const = default;
};
PictureBytes bytesOf(const raster::TDibRecord& dib)
{
    // The palette vectors stay empty for 24 bits.
    PictureBytes b{DibWidth(dib), DibHeight(dib), DibBitCount(dib), {}, {}, {}};
    const auto* p = dib.Bits;
    // Whole rows are copied, padding included, so two pictures compare equal only if their padding
    // bytes match too.
    b.pixels.assign(p, p + size_t(dib.BytesPerRow) * size_t(b.height));
    if (b.bits <= 8) {
        const auto* c = reinterpret_cast<const uint8_t*>(raster::DibColors(dib));
        // Four bytes a colour, and 2, 16 or 256 colours for 1, 4 or 8 bits. The logical palette is
        // compared over the same count.
        b.colours.assign(c, c + 4 * (size_t(1) << b.bits));
        const auto* l = reinterpret_cast<const uint8_t*>(dib.LogPal.palPalEntry);
        b.logPal.assign(l, l + 4 * (size_t(1) << b.bits));
    }
    return b;
}

uint32_t colourAt(const raster::TDibRecord& dib, int x, int y)
{
    // The pixel value is the colour for 24 bits and a palette index otherwise.
    const uint32_t v = getpixel(dib, x, y);
    if (DibBitCount(dib) == 24)
        return v;
    const raster::RGBQUAD c = raster::DibColors(dib)[v];
    // Packed the way 24-bit pixel values are: red lowest, blue in the third byte.
    return uint32_t(c.rgbRed) | uint32_t(c.rgbGreen) << 8 | uint32_t(c.rgbBlue) << 16;
}

void mouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    // The left button is always named as the cause; buttons gives the ones held, which the page's
    // drag reads.
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace

TEST(RetouchView, PaintBoxSizeAndFit)
{
    struct Case {
        double zoom;
        QSize scrollBox;
        QSize paintBox;
    };
    // The paint box is zoom times the scroll box less 10 on each side. 1.0 gives 590 x 390, 2.0
    // gives 2 * 590 = 1180 by 2 * 390 = 780, and 0.1 gives 59 x 39.
    const Case sizes[] = {
        {1.0, {600, 400}, {590, 390}},
        {2.0, {600, 400}, {1180, 780}},
        {0.5, {15, 13}, {2, 2}}, // 2.5 and 1.5 round to even
        {0.1, {600, 400}, {59, 39}},
    };
    for (const Case& c : sizes)
        EXPECT_EQ(RetuschPaintSize(c.zoom, c.scrollBox), c.paintBox) << c.zoom;

    struct Fit {
        int w, h;
        QSize box;
        int dw, dh;
    };
    // The picture is scaled by the smaller of the two side ratios. 1000 x 500 in 590 x 390 uses
    // min(0.59, 0.78) = 0.59 and gives 590 x 295. 100 x 100 uses 3.9 and is enlarged to 390. 3 x
    // 1000 uses 0.39, and 3 * 0.39 = 1.17 leaves one column.
    const Fit fits[] = {
        {1000, 500, {590, 390}, 590, 295}, // limited by the width
        {500, 1000, {590, 390}, 195, 390}, // by the height
        {100, 100, {590, 390}, 390, 390},  // enlarged
        {3, 1000, {590, 390}, 1, 390},
    };
    for (const Fit& f : fits) {
        const TViewFit fit = FitPicture(f.w, f.h, f.box);
        EXPECT_EQ(fit.Width, f.dw) << f.w << "x" << f.h;
        EXPECT_EQ(fit.Height, f.dh) << f.w << "x" << f.h;
        EXPECT_DOUBLE_EQ(fit.ViewScaleX, double(f.dw) / f.w);
        EXPECT_DOUBLE_EQ(fit.ViewScaleY, double(f.dh) / f.h);
        // ViewMaxX and ViewMaxY are the last drawn column and row.
        EXPECT_EQ(fit.ViewMaxX, f.dw - 1);
        EXPECT_EQ(fit.ViewMaxY, f.dh - 1);
    }
    EXPECT_DOUBLE_EQ(FitPicture(1000, 500, {590, 390}).ViewScaleX, 0.59);
    // A zero side on the picture or on the box gives an empty fit.
    EXPECT_EQ(FitPicture(0, 500, {590, 390}).Width, 0);
    EXPECT_EQ(FitPicture(1000, 500, {0, 390}).Width, 0);

    // The whole picture's rectangle keeps to the last drawn column and row;
    // 29.5 and 147.5 round to even.
    const TViewFit fit = FitPicture(1000, 500, {590, 390});
    // 1000 * 0.59 = 590 and 500 * 0.59 = 295 lie one past the drawn picture, so the right and
    // bottom edges are held at 589 and 294.
    EXPECT_EQ(MarkViewOf({0, 0, 1000, 500}, 1000, 500, fit), (TMarkRect{0, 0, 589, 294}));
    // 100 * 0.59 = 59 and 300 * 0.59 = 177 convert exactly.
    EXPECT_EQ(MarkViewOf({100, 50, 300, 250}, 1000, 500, fit), (TMarkRect{59, 30, 177, 148}));
}

TEST(RetouchView, ClickDragAndSwap)
{
    RetouchView view;
    // SetPicture gives the picture size and Layout the paint box. The mark then covers the whole
    // picture, with right and bottom one past the last pixel.
    view.SetPicture(1000, 500);
    view.Layout({590, 390});
    EXPECT_EQ(view.MarkRect(), (TMarkRect{0, 0, 1000, 500}));

    // A click starts a new rectangle at 59 / 0.59 and 30 / 0.59, rounded;
    // the drag moves its right and bottom edges.
    EXPECT_TRUE(view.MouseDown(59, 30));
    EXPECT_EQ(view.MarkRect(), (TMarkRect{100, 51, 100, 51}));
    // MarkView is the same rectangle in view pixels, here just the clicked point.
    EXPECT_EQ(view.MarkView(), (TMarkRect{59, 30, 59, 30}));
    EXPECT_TRUE(view.MarkDragging());
    // 177 / 0.59 = 300 and 148 / 0.59 = 250.8, rounded to 251; only the right and bottom edges
    // move.
    EXPECT_TRUE(view.MouseMove(177, 148));
    EXPECT_EQ(view.MarkRect(), (TMarkRect{100, 51, 300, 251}));
    view.MouseUp();
    EXPECT_FALSE(view.MarkDragging());
    // Without a drag, a move only updates the hover state and returns false.
    EXPECT_FALSE(view.MouseMove(300, 300)); // no drag: hovering only

    // Dragging the right edge left past the left edge swaps them: the drag
    // goes on with the left edge, the old left edge stays where it was.
    view.SetMarkRect({100, 50, 300, 250});
    // Hovering over the right edge at 177 makes it the edge under the pointer.
    EXPECT_FALSE(view.MouseMove(177, 80));
    EXPECT_TRUE(view.EdgeRight());
    EXPECT_EQ(view.Cursor(), EdgeCursor::SizeHor);
    // A press on an edge returns false and starts a drag of that edge instead of a new rectangle.
    EXPECT_FALSE(view.MouseDown(177, 80)); // on an edge: no new rectangle
    // 30 / 0.59 = 50.8 gives 51, left of the left edge at 100. The dragged edge becomes the left
    // one, and 100 becomes the right.
    EXPECT_TRUE(view.MouseMove(30, 80));
    EXPECT_EQ(view.MarkRect(), (TMarkRect{51, 50, 100, 250}));
    EXPECT_TRUE(view.EdgeLeft());
    EXPECT_FALSE(view.EdgeRight());
    // The drag now moves the left edge: 20 / 0.59 = 33.9 gives 34.
    EXPECT_TRUE(view.MouseMove(20, 80));
    EXPECT_EQ(view.MarkRect(), (TMarkRect{34, 50, 100, 250}));
    view.MouseUp();

    // Edges stay on the picture; dragged to its far side they reach its
    // last column and row.
    view.SetMarkRect({100, 50, 300, 250});
    view.MouseMove(148, 148); // the bottom edge
    ASSERT_TRUE(view.EdgeBottom());
    view.MouseDown(148, 148);
    // 5000 is below the picture, so the bottom edge stops at the height, 500.
    view.MouseMove(148, 5000);
    EXPECT_EQ(view.MarkRect(), (TMarkRect{100, 50, 300, 500}));
    view.MouseMove(148, -400); // past the top edge: the top edge moves to 0
    EXPECT_EQ(view.MarkRect(), (TMarkRect{100, 0, 300, 50}));
    view.MouseUp();
    // 200 / 0.59 = 339 in both directions. A press inside the drawn picture but not on an edge
    // starts a new rectangle at (339, 339), and dragging to 9000 carries its corner to the
    // picture's size.
    view.MouseDown(200, 200);
    view.MouseMove(9000, 9000);
    EXPECT_EQ(view.MarkRect(), (TMarkRect{339, 339, 1000, 500}));

    // Outside the drawn picture a press does nothing.
    view.MouseUp();
    view.SetMarkRect({0, 0, 1000, 500});
    // Row 320 lies below the last drawn row, 294.
    EXPECT_FALSE(view.MouseDown(400, 320));
    EXPECT_FALSE(view.MarkDragging());
    EXPECT_EQ(view.MarkRect(), (TMarkRect{0, 0, 1000, 500}));
}

TEST(RetouchView, HoverCursorOnEdgesAndCorners)
{
    RetouchView view;
    view.SetPicture(1000, 500);
    view.Layout({590, 390});
    view.SetMarkRect({100, 50, 300, 250}); // in view pixels 59, 30, 177, 148
    struct Case {
        int x, y;
        EdgeCursor cursor;
    };
    // An edge is caught up to 4 view pixels on either side: 55 to 63 around the left edge at 59,
    // up to 181 for the right edge at 177, and up to 152 for the bottom at 148. Where two edges
    // meet the cursor is diagonal: falling at top-left and bottom-right, rising at the other two
    // corners.
    const Case cases[] = {
        {59, 80, EdgeCursor::SizeHor},    {63, 80, EdgeCursor::SizeHor},    {64, 80, EdgeCursor::Arrow},
        {55, 80, EdgeCursor::SizeHor},    {54, 80, EdgeCursor::Arrow},      {181, 80, EdgeCursor::SizeHor},
        {100, 30, EdgeCursor::SizeVer},   {100, 152, EdgeCursor::SizeVer},  {100, 153, EdgeCursor::Arrow},
        {59, 30, EdgeCursor::SizeFDiag},  {177, 148, EdgeCursor::SizeFDiag}, {177, 30, EdgeCursor::SizeBDiag},
        {59, 148, EdgeCursor::SizeBDiag}, {100, 100, EdgeCursor::Arrow},    {59, 29, EdgeCursor::SizeVer},
        {59, 25, EdgeCursor::Arrow}, // above the rectangle: no left edge, off the top edge
    };
    for (const Case& c : cases) {
        view.MouseMove(c.x, c.y);
        EXPECT_EQ(view.Cursor(), c.cursor) << c.x << "," << c.y;
        // OverEdge is true exactly where the cursor is not the arrow.
        EXPECT_EQ(view.OverEdge(), c.cursor != EdgeCursor::Arrow) << c.x << "," << c.y;
    }
}

TEST(RetouchCommands, CropFlipAndTurnPixelsAtEveryDepth)
{
    for (int bits : {1, 4, 8, 24}) {
        SCOPED_TRACE(bits);
        // The 24-bit case uses the coordinate picture; the lower depths use a pattern picture,
        // whose pixel values are palette indices.
        raster::DibGuard source(bits == 24 ? coordinateImage(300, 200) : testutil::patternImage(300, 200, bits, 7));
        // The colour table bytes for palette depths, and empty for 24 bits. Every command must
        // leave them as they were.
        const auto colours = [&](const raster::TDibRecord& dib) {
            return dib.Info && bits <= 8 ? std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(raster::DibColors(dib)),
                                                                reinterpret_cast<const uint8_t*>(raster::DibColors(dib)) +
                                                                    4 * (1 << bits))
                                         : std::vector<uint8_t>{};
        };
        Page p;
        p.host.add(raster::MakeDIBCopy(source.get()));
        p.page.refresh();

        struct Step {
            const char* action;
            int w, h;
            std::function<QPoint(int x, int y)> from; // where the new pixel (x, y) comes from
        };
        // Turning left, the new pixel (0, 0) comes from the old (299, 0): the top-right corner
        // moves to the top-left, and width and height swap.
        const Step steps[] = {
            {"N90nachlinksrotieren1", 200, 300, [](int x, int y) { return QPoint(299 - y, x); }},
            {"N90nachrechtsrotieren1", 200, 300, [](int x, int y) { return QPoint(y, 199 - x); }},
            {"Horizontalspiegeln1", 300, 200, [](int x, int y) { return QPoint(299 - x, y); }},
            {"Vertikalspiegeln1", 300, 200, [](int x, int y) { return QPoint(x, 199 - y); }},
        };
        for (const Step& s : steps) {
            SCOPED_TRACE(s.action);
            // Each step starts again from the source picture, so every expected mapping refers to
            // the same pixels.
            show::SetSlidePicture(*p.host.document().slide(0), raster::MakeDIBCopy(source.get()));
            p.page.refresh();
            p.trigger(s.action);
            const raster::TDibRecord& out = p.host.picture();
            ASSERT_EQ(DibWidth(out), s.w);
            ASSERT_EQ(DibHeight(out), s.h);
            EXPECT_EQ(DibBitCount(out), bits);
            EXPECT_EQ(colours(out), colours(source.get()));
            int wrong = 0;
            for (int y = 0; y < s.h; ++y)
                for (int x = 0; x < s.w; ++x) {
                    const QPoint f = s.from(x, y);
                    wrong += getpixel(out, x, y) != getpixel(source.get(), f.x(), f.y());
                }
            EXPECT_EQ(wrong, 0);
            // After each command the mark covers the whole new picture.
            EXPECT_EQ(p.page.view().MarkRect(), (TMarkRect{0, 0, s.w, s.h}));
        }

        // Crop (10, 20, 110, 70): 100 x 50 from the old pixel (10, 20).
        show::SetSlidePicture(*p.host.document().slide(0), raster::MakeDIBCopy(source.get()));
        p.page.refresh();
        // Right and bottom are exclusive, so the crop is 110 - 10 = 100 wide and 70 - 20 = 50
        // high.
        p.page.view().SetMarkRect({10, 20, 110, 70});
        p.trigger("Randabschneiden1");
        const raster::TDibRecord& out = p.host.picture();
        ASSERT_EQ(DibWidth(out), 100);
        ASSERT_EQ(DibHeight(out), 50);
        EXPECT_EQ(colours(out), colours(source.get()));
        int wrong = 0;
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 100; ++x)
                wrong += getpixel(out, x, y) != getpixel(source.get(), x + 10, y + 20);
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(p.page.view().MarkRect(), (TMarkRect{0, 0, 100, 50}));
    }
}

TEST(RetouchCommands, MirrorKeepsTheMarkAndAOneRowPictureWorksToo)
{
    Page p;
    p.host.add(coordinateImage(7, 1));
    p.page.refresh();
    // A mark of columns 1 to 4 on a picture one row high.
    p.page.view().SetMarkRect({1, 0, 5, 1});
    p.trigger("Horizontalspiegeln1");
    p.trigger("Vertikalspiegeln1");
    // The mark is left as it was in picture coordinates instead of being mirrored with the
    // picture.
    EXPECT_EQ(p.page.view().MarkRect(), (TMarkRect{1, 0, 5, 1}));
    // A vertical mirror of a single row changes nothing, so pixel 0 is the original's last pixel.
    EXPECT_EQ(getpixel(p.host.picture(), 0, 0), getpixel(raster::DibGuard(coordinateImage(7, 1)).get(), 6, 0));
    p.trigger("Randabschneiden1");
    // The crop takes the kept mark: 5 - 1 = 4 columns.
    EXPECT_EQ(DibWidth(p.host.picture()), 4);
    EXPECT_EQ(DibHeight(p.host.picture()), 1);
    p.trigger("N90nachrechtsrotieren1");
    EXPECT_EQ(DibWidth(p.host.picture()), 1);
    EXPECT_EQ(DibHeight(p.host.picture()), 4);
    // On a picture this small, every progress value reported is 0.
    for (int v : p.host.progress)
        EXPECT_EQ(v, 0);
}

TEST(RetouchCommands, LongCommandsReportTheirRowsAndKeepTheWindowDrawing)
{
    const char* actions[] = {"Randabschneiden1", "Horizontalspiegeln1", "Vertikalspiegeln1", "N90nachlinksrotieren1",
                             "N90nachrechtsrotieren1"};
    for (const char* action : actions) {
        SCOPED_TRACE(action);
        Page p;
        p.host.add(coordinateImage(300, 200));
        p.page.refresh();
        // A mark inside the picture, so the crop has something to cut.
        p.page.view().SetMarkRect({5, 5, 295, 195});
        p.host.progress.clear();
        // Something waiting in the event queue runs while the work goes on,
        // before the new picture takes the old one's place.
        const uint8_t* old = p.host.picture().Bits;
        // The address of the old pixel block shows whether the new picture has replaced the old
        // one yet. -1 here means the queued check never ran.
        int ranDuringWork = -1;
        // Being queued, this runs only while events are processed. It stores 1 if it ran while the
        // old picture was still in place and progress had already been reported.
        QMetaObject::invokeMethod(
            &p.page, [&] { ranDuringWork = p.host.picture().Bits == old && !p.host.progress.empty(); },
            Qt::QueuedConnection);
        p.trigger(action);
        EXPECT_EQ(ranDuringWork, 1);
        EXPECT_NE(p.host.picture().Bits, old);
        ASSERT_FALSE(p.host.progress.empty());
        // The last report is 0, which clears the progress display.
        EXPECT_EQ(p.host.progress.back(), 0);
        std::vector<int> shown;
        std::copy_if(p.host.progress.begin(), p.host.progress.end(), std::back_inserter(shown),
                     [](int v) { return v != 0; });
        // At least four non-zero reports, never falling, with the last at 100.
        ASSERT_GE(shown.size(), 4u);
        EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
        EXPECT_EQ(shown.back(), 100);
        // The view has taken the new picture's width, which differs after a turn.
        EXPECT_EQ(p.page.view().PictureWidth(), DibWidth(p.host.picture()));
    }
}

TEST(RetouchCommands, CropWithoutAMarkedAreaAndCommandsWithoutAReviewSlide)
{
    Page p;
    p.host.add(coordinateImage(40, 30));
    p.page.refresh();
    const PictureBytes before = bytesOf(p.host.picture());
    {
        platform::MessageBoxScript boxes;
        // One mark with no width (left and right both 5) and one with no height (top and bottom
        // both 9).
        for (const TMarkRect& empty : {TMarkRect{5, 5, 5, 20}, TMarkRect{5, 9, 30, 9}}) {
            p.page.view().SetMarkRect(empty);
            p.trigger("Randabschneiden1");
        }
        ASSERT_EQ(boxes.shown().size(), 2u);
        EXPECT_EQ(boxes.shown()[0].text, QStringLiteral("Sie m\u00fcssen zuerst einen Bereich mit der Maus aufziehen!"));
        EXPECT_EQ(boxes.shown()[0].caption, "Fehler");
        EXPECT_EQ(boxes.shown()[0].icon, platform::MsgIcon::Error);
    }
    // Neither attempt changed any byte of the picture.
    EXPECT_EQ(bytesOf(p.host.picture()), before);

    // Review index 0 and one past the last slide: nothing happens at all.
    p.page.view().SetMarkRect({5, 5, 20, 20});
    // With one slide, 2 is one past the last.
    for (int index : {0, 2}) {
        p.host.review = index;
        platform::MessageBoxScript boxes;
        platform::DialogScript dialogs;
        platform::FileDialogScript files;
        // Every picture command, and below it the image-editor button, is tried with nothing to
        // work on.
        for (const char* action : {"Speichernunter1", "HelligkeitundKontrast1", "N90nachlinksrotieren1",
                                   "N90nachrechtsrotieren1", "Horizontalspiegeln1", "Vertikalspiegeln1",
                                   "Randabschneiden1", "Effekt0", "Effekt12"})
            p.trigger(action);
        // SpeedButton4 hands the slide to the image editor, so EditSlidePicture must not have been
        // called.
        p.find<QToolButton>("SpeedButton4")->click();
        EXPECT_TRUE(boxes.shown().empty());
        EXPECT_TRUE(dialogs.shown().empty());
        EXPECT_TRUE(files.shown().empty());
    }
    EXPECT_TRUE(p.host.edited.empty());
    EXPECT_EQ(bytesOf(p.host.picture()), before);
}

TEST(RetouchCommands, SaveAsNamesAndFormats)
{
    struct Case {
        const char* chosen;
        int filter;
        const char* file;
        int format;
    };
    // Without an extension in the chosen name, the filter entry picks one. A typed extension, in
    // either case, overrides the filter, so "bild.jpg" with filter 1 gets the same format as
    // filter 6. A dot in a folder name is not taken as an extension.
    const Case cases[] = {
        {"/tmp/bild", 3, "/tmp/bild.gif", 5},   {"/tmp/bild", 1, "/tmp/bild.bmp", 3},
        {"/tmp/bild", 11, "/tmp/bild.tif", 13}, {"/tmp/bild", 6, "/tmp/bild.jpg", 8},
        {"/tmp/bild.jpg", 1, "/tmp/bild.jpg", 8}, // the typed extension names the format
        {"/tmp/bild.PCX", 3, "/tmp/bild.PCX", 10}, {"/tmp/bild.v1", 2, "/tmp/bild.v1", 4},
        {"/tmp/a.b/bild", 4, "/tmp/a.b/bild.iff", 6},
    };
    for (const Case& c : cases) {
        const PictureSaveTarget t = SaveTargetFor(QString::fromUtf8(c.chosen), c.filter);
        EXPECT_EQ(t.fileName, QString::fromUtf8(c.file)) << c.chosen;
        EXPECT_EQ(t.format, c.format) << c.chosen;
    }

    // Through the menu: a name without extension and the third entry give
    // a GIF file of the picture; the slide keeps its picture.
    QTemporaryDir dir;
    Page p;
    p.host.add(testutil::patternImage(33, 21, 8, 3));
    p.page.refresh();
    const PictureBytes before = bytesOf(p.host.picture());
    {
        platform::FileDialogScript files;
        // The scripted dialog answers with this name and the third filter entry.
        files.choose(dir.filePath("bild"), 3);
        p.trigger("Speichernunter1");
        ASSERT_EQ(files.shown().size(), 1u);
        EXPECT_EQ(files.shown()[0].kind, platform::FileDialogKind::Save);
        EXPECT_EQ(files.shown()[0].options.filter, raster::GetDIBSaveFilter());
    }
    // GIF files start with these bytes.
    EXPECT_TRUE(testutil::readFile(dir.filePath("bild.gif")).startsWith("GIF8"));
    raster::DibGuard read;
    raster::OpenDib(read.out(), dir.filePath("bild.gif"), 0, nullptr);
    ASSERT_TRUE(read);
    EXPECT_TRUE(testutil::samePixels(read.get(), p.host.picture()));
    // Saving leaves the slide's picture unchanged byte for byte, and the progress ends at 0.
    EXPECT_EQ(bytesOf(p.host.picture()), before);
    EXPECT_EQ(p.host.progress.back(), 0);

    // A file that cannot be written is reported.
    platform::FileDialogScript files;
    platform::MessageBoxScript boxes;
    // The folder does not exist, so the write fails.
    files.choose(dir.filePath("fehlt/bild"), 1);
    p.trigger("Speichernunter1");
    EXPECT_EQ(boxes.texts(), QStringList{"Fehler: Datei konnte nicht gespeichert werden!"});
}

TEST(RetouchBrightness, OnePassPreviewEqualsThePlainSteps)
{
    struct Case {
        int brightness, contrast;
    };
    // Brightness runs from -127 to 127 and contrast from 0 to 200; 0 and 100 is the neutral pair.
    const Case cases[] = {{0, 100}, {127, 100}, {-127, 0}, {0, 200}, {127, 200}, {-40, 150}, {35, 60}, {-1, 101}};
    for (int bits : {24, 8, 4, 1}) {
        raster::DibGuard saved(testutil::patternImage(61, 37, bits, 11)); // 61 * 3 leaves row padding
        raster::refreshPalette(saved.get());
        raster::DibGuard fast(raster::MakeDIBCopy(saved.get()));
        raster::DibGuard plain(raster::MakeDIBCopy(saved.get()));
        for (const Case& c : cases) {
            // Each preview starts from saved, whatever the one before did.
            ApplyBrightnessContrast(fast.get(), saved.get(), c.brightness, c.contrast, {});
            ApplyBrightnessContrastPlain(plain.get(), saved.get(), c.brightness, c.contrast, {});
            EXPECT_EQ(bytesOf(fast.get()), bytesOf(plain.get())) << bits << " " << c.brightness << " " << c.contrast;
        }
        // Brightness 0 with contrast 100 gives back saved exactly.
        ApplyBrightnessContrast(fast.get(), saved.get(), 0, 100, {});
        EXPECT_EQ(bytesOf(fast.get()), bytesOf(saved.get())) << bits;
    }

    // The two readings of contrast 200: a 24-bit channel doubles its
    // distance from 127, a palette entry goes to 0 below 128, else to 255.
    raster::DibGuard trueColour(testutil::solidImage(2, 2, 0x00FF8064));
    RetouchKontrast(trueColour.get(), 200, {});
    // The bytes 0x64, 0x80 and 0xFF are 100, 128 and 255. Doubling each distance from 127 gives
    // 127 - 2 * 27 = 73, 127 + 2 * 1 = 129, and 383, which is clamped to 255.
    EXPECT_EQ(getpixel(trueColour.get(), 1, 1), 0x00FF8149u); // 100 -> 73, 128 -> 129, 255 -> 255
    raster::DibGuard palette(testutil::solidImage(2, 2, 0, 8));
    raster::setPaletteEntry(palette.get(), 0, 100, 128, 255);
    RetouchKontrast(palette.get(), 200, {});
    // The entry (100, 128, 255) becomes red 0, green 255 and blue 255, packed as 0x00FFFF00.
    EXPECT_EQ(colourAt(palette.get(), 0, 0), 0x00FFFF00u);
    RetouchKontrast(palette.get(), 50, {}); // 50 (c - 127) div 100 + 127
    // Red: 50 * (0 - 127) = -6350, div 100 = -63, plus 127 = 64 = 0x40. Green and blue: 50 * 128
    // div 100 = 64, plus 127 = 191 = 0xBF.
    EXPECT_EQ(colourAt(palette.get(), 0, 0), 0x00BFBF40u);
}

TEST(RetouchBrightness, OkKeepsCancelGivesThePictureBackByteForByte)
{
    for (int bits : {24, 8}) {
        SCOPED_TRACE(bits);
        Page p;
        show::TSlideRecord& slide = p.host.add(testutil::patternImage(50, 40, bits, 5));
        raster::refreshPalette(show::FullPicture(slide).editable());
        // The slide keeps the encoded bytes it was read from. They must outlast a cancel and be
        // dropped once the picture changes.
        const std::vector<uint8_t> encoded = testutil::keepEncodedBytes(slide);
        ASSERT_FALSE(encoded.empty());
        p.page.refresh();
        const PictureBytes original = bytesOf(show::FullPicture(slide).dib());
        // A copy brightened by 127, which is what OK must keep.
        raster::DibGuard expected(raster::MakeDIBCopy(show::FullPicture(slide).dib()));
        filters::Helligkeit(expected.get(), 127, {});
        // The page keeps one dialog and reuses it at each opening, so the test reaches its sliders
        // through this pointer.
        THKForm2* form = p.page.hkForm();

        // Sliders moved, then cancelled: the picture and its encoded bytes
        // are as they were.
        {
            platform::DialogScript dialogs({[&](QDialog&) {
                // At this opening the sliders stand at brightness 0 and contrast 100.
                EXPECT_EQ(form->TrackBar1->value(), 0);
                EXPECT_EQ(form->TrackBar2->value(), 100);
                form->TrackBar1->setValue(90);
                form->TrackBar2->setValue(170);
                // Slider moves are applied to the slide's picture immediately, not only on OK.
                EXPECT_NE(bytesOf(show::FullPicture(slide).dib()), original); // previewed at once
                return int(QDialog::Rejected);
            }});
            p.trigger("HelligkeitundKontrast1");
            EXPECT_EQ(dialogs.shown(), QStringList{"Helligkeit und Kontrast"});
        }
        EXPECT_EQ(bytesOf(show::FullPicture(slide).dib()), original);
        ASSERT_NE(testutil::unchangedBytes(slide), nullptr);
        EXPECT_EQ(testutil::unchangedBytes(slide)->Bytes, encoded);

        // +127 and OK keeps the brighter picture; reopened and cancelled,
        // it stays that picture, and Zurücksetzen previews the picture as
        // the dialog found it.
        {
            platform::DialogScript dialogs({[&](QDialog&) {
                form->TrackBar1->setValue(127);
                // OK is called directly, and its result is returned as the dialog's result.
                form->OkBitBtn1Click();
                return form->result();
            }});
            p.trigger("HelligkeitundKontrast1");
        }
        EXPECT_EQ(bytesOf(show::FullPicture(slide).dib()), bytesOf(expected.get()));
        // The changed picture no longer matches the kept bytes, so they are gone.
        EXPECT_EQ(testutil::unchangedBytes(slide), nullptr);
        EXPECT_GT(p.host.peak, 0);
        EXPECT_EQ(p.host.progress.back(), 0);
        {
            platform::DialogScript dialogs({[&](QDialog&) {
                form->TrackBar1->setValue(-60);
                // The reset brings back the brightened picture kept by the earlier OK, although
                // the slider had just moved to -60.
                form->BacksetBitBtn3Click();
                EXPECT_EQ(bytesOf(show::FullPicture(slide).dib()), bytesOf(expected.get()));
                form->TrackBar2->setValue(0);
                return int(QDialog::Rejected);
            }});
            p.trigger("HelligkeitundKontrast1");
        }
        // Cancel gives back that same picture, undoing the contrast 0 previewed after the reset.
        EXPECT_EQ(bytesOf(show::FullPicture(slide).dib()), bytesOf(expected.get()));
    }
}

TEST(RetouchBrightness, NoCopyNoDialog)
{
    Page p;
    p.host.add(testutil::solidImage(400, 300, 0x445566));
    p.page.refresh();
    platform::MessageBoxScript boxes;
    platform::DialogScript dialogs;
    {
        // While this is in scope, allocations over 1000 bytes fail, so the 400 x 300 copy the
        // dialog needs cannot be made.
        testutil::AllocationLimit limit(1000);
        p.trigger("HelligkeitundKontrast1");
    }
    EXPECT_TRUE(dialogs.shown().empty());
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Fehler: Konnte Bild nicht erstellen! (Zuwenig Speicher?)");
    EXPECT_EQ(boxes.shown()[0].icon, platform::MsgIcon::Error);
    // The picture keeps its colour.
    EXPECT_EQ(getpixel(p.host.picture(), 0, 0), 0x445566u);
}

TEST(RetouchEffects, KeepOrGiveBackTheResult)
{
    const QString keep = QStringLiteral("Wollen Sie das Ergebnis bebehalten?");
    struct Case {
        int effect;
        bool uniform;
        MsgAnswer answer;
        // A value of 0 means every byte is compared with the picture as it was before.
        uint32_t expected; // every pixel after Yes; 0: the picture unchanged
    };
    // Weichzeichnen turns one colour into the same colour, so even Yes leaves the bytes unchanged.
    // Emboss on one colour gives grey 128 at every one of the 30 * 20 = 600 pixels.
    const Case cases[] = {
        {0, true, MsgAnswer::Yes, 0},         // Weichzeichnen leaves a uniform picture
        {0, false, MsgAnswer::No, 0},         // No gives back changed pixels too
        {12, true, MsgAnswer::Yes, 0x808080}, // Emboss: grey 128
        {12, true, MsgAnswer::No, 0},
        {13, false, MsgAnswer::No, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect);
        Page p;
        show::TSlideRecord& slide = p.host.add(c.uniform ? testutil::solidImage(30, 20, 0x336699) : coordinateImage(30, 20));
        p.page.refresh();
        const PictureBytes before = bytesOf(show::FullPicture(slide).dib());
        // The menu's entries follow the order of the effect table, each named by its caption.
        EXPECT_EQ(p.find<QMenu>("EffektPopup")->actions()[c.effect]->text(),
                  filters::filterCaption(filters::retouchEffects()[size_t(c.effect)]));
        platform::MessageBoxScript boxes;
        // The queued answer goes to the question asked after the effect has run.
        boxes.answer(c.answer);
        p.trigger(c.effect == 0 ? "Effekt0" : c.effect == 12 ? "Effekt12" : "Effekt13");
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text, keep);
        EXPECT_EQ(boxes.shown()[0].caption, "Ist das Ergebnis Ok?");
        EXPECT_EQ(boxes.shown()[0].icon, platform::MsgIcon::Question);
        EXPECT_EQ(boxes.shown()[0].buttons, platform::MsgButtons::YesNo);
        if (c.expected) {
            const auto values = testutil::pixelValues(show::FullPicture(slide).dib());
            EXPECT_EQ(std::count(values.begin(), values.end(), c.expected), 600);
        } else {
            EXPECT_EQ(bytesOf(show::FullPicture(slide).dib()), before);
        }
        // Effects report progress and end at 0, whichever the answer.
        EXPECT_GT(p.host.peak, 0);
        EXPECT_EQ(p.host.progress.back(), 0);
    }

    // The matrix is the table's: Schärfen on a picture with changes, kept,
    // equals the image editor's DibFilter with that record.
    Page p;
    show::TSlideRecord& slide = p.host.add(coordinateImage(30, 20));
    // These stand in for encoded bytes kept from a file; keeping an effect's result drops them.
    testutil::keepBytes(slide, 0, {1, 2, 3});
    p.page.refresh();
    raster::DibGuard expected(coordinateImage(30, 20));
    // Entry 3 of the table is Schärfen, the fourth menu entry. It is run on a copy through the
    // image editor's own filter call.
    filters::DibFilter(expected.get(), filters::retouchEffects()[3], {});
    platform::MessageBoxScript boxes;
    boxes.answer(MsgAnswer::Yes);
    p.trigger("Effekt3");
    EXPECT_EQ(bytesOf(show::FullPicture(slide).dib()), bytesOf(expected.get()));
    EXPECT_EQ(testutil::unchangedBytes(slide), nullptr);
}

TEST(RetouchEffects, PalettePicturesAreRaisedAfterTheQuestion)
{
    const QString depth = QStringLiteral(
        "F\u00fcr diese Aktion mu\u00df die Farbtiefe des Bildes auf 16,7 Millionen Farben hochgerechnet werden, "
        "dadurch erh\u00f6hert sich der Speicherbedarf. Wollen Sie fortfahren?");
    // No: the 8-bit picture stays as it was.
    {
        Page p;
        p.host.add(testutil::patternImage(20, 10, 8, 2));
        p.page.refresh();
        const PictureBytes before = bytesOf(p.host.picture());
        platform::MessageBoxScript boxes;
        boxes.answer(MsgAnswer::No);
        p.trigger("Effekt0");
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text, depth);
        EXPECT_EQ(boxes.shown()[0].caption, "Farbtiefe anpassen?");
        EXPECT_EQ(boxes.shown()[0].icon, platform::MsgIcon::Question);
        EXPECT_EQ(boxes.shown()[0].buttons, platform::MsgButtons::YesNo);
        EXPECT_EQ(bytesOf(p.host.picture()), before);
    }
    // Yes: 24 bits with every pixel its palette colour, then filtered (a
    // picture of one index stays one colour under Weichzeichnen); for 1 and
    // 4 bits as well, with the picture's own two colours kept.
    struct Case {
        int bits;
        uint32_t index;
        uint8_t r, g, b;
    };
    // Each picture is a single palette index, with that entry set to the colour given. The 1-bit
    // cases cover both indices and several entry colours.
    const Case cases[] = {{8, 7, 10, 200, 30}, {4, 3, 250, 1, 99}, {1, 1, 255, 255, 255}, {1, 0, 0, 0, 0},
                          {1, 1, 255, 255, 0}, {1, 0, 0, 0, 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        Page p;
        show::TSlideRecord& slide = p.host.add(testutil::solidImage(20, 10, c.index, c.bits));
        raster::setPaletteEntry(show::FullPicture(slide).editable(), int(c.index), c.r, c.g, c.b);
        raster::refreshPalette(show::FullPicture(slide).editable());
        testutil::keepBytes(slide, 1, {1, 2, 3});
        p.page.refresh();
        platform::MessageBoxScript boxes;
        boxes.answer(MsgAnswer::Yes);
        // Yes raises the depth; No then declines the filtered result.
        boxes.answer(MsgAnswer::No);
        p.trigger("Effekt0");
        EXPECT_EQ(boxes.texts(), (QStringList{depth, QStringLiteral("Wollen Sie das Ergebnis bebehalten?")}));
        // No to the result gives back the raised 24-bit picture, not the palette picture it came
        // from.
        ASSERT_EQ(DibBitCount(show::FullPicture(slide).dib()), 24);
        const auto values = testutil::pixelValues(show::FullPicture(slide).dib());
        const uint32_t colour = uint32_t(c.r) | uint32_t(c.g) << 8 | uint32_t(c.b) << 16;
        // All 20 * 10 = 200 pixels carry the entry's colour.
        EXPECT_EQ(std::count(values.begin(), values.end(), colour), 200);
        // Raising the depth changed the picture, so the kept bytes are dropped even after No.
        EXPECT_EQ(testutil::unchangedBytes(slide), nullptr);
    }
    // A 1-bit picture of the library's black and white: black and white.
    Page p;
    show::TSlideRecord& slide = p.host.add(testutil::patternImage(16, 8, 1, 4));
    raster::setPaletteEntry(show::FullPicture(slide).editable(), 0, 0, 0, 0);
    raster::setPaletteEntry(show::FullPicture(slide).editable(), 1, 255, 255, 255);
    raster::refreshPalette(show::FullPicture(slide).editable());
    const auto indices = testutil::pixelValues(show::FullPicture(slide).dib());
    p.page.refresh();
    platform::MessageBoxScript boxes;
    boxes.answer(MsgAnswer::Yes);
    boxes.answer(MsgAnswer::No);
    // Grease, answered No after raising: pixels whose index was set become white 0xFFFFFF, and the
    // others black.
    p.trigger("Effekt5");
    const auto values = testutil::pixelValues(show::FullPicture(slide).dib());
    ASSERT_EQ(values.size(), indices.size());
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(values[i], indices[i] ? 0xFFFFFFu : 0u) << i;
}

TEST(RetouchEffects, OneWorkCopyIsAllTheEffectNeeds)
{
    // The padded work copy of a 300 x 200 picture: 304 x 204 pixels.
    const uint64_t workBytes = uint64_t((304 * 3 + 3) / 4 * 4) * 204;
    // workBytes: 304 * 3 = 912 bytes a row, already a multiple of 4, times 204 rows gives 186048
    // bytes.
    for (const MsgAnswer answer : {MsgAnswer::Yes, MsgAnswer::No}) {
        Page p;
        p.host.add(coordinateImage(300, 200));
        p.page.refresh();
        platform::MessageBoxScript boxes;
        boxes.answer(answer);
        // The pixel bytes in use before the effect; the peak is measured from the reset onward.
        const uint64_t before = raster::livePixelBytes();
        raster::resetPeakPixelBytesForTest();
        p.trigger("Effekt2");
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(raster::peakPixelBytesForTest() - before, workBytes) << "the picture and one copy, no more";
        // Nothing more is left; a picture given back is decoded again when
        // it is asked for.
        EXPECT_LE(raster::livePixelBytes(), before);
        // After No, the picture asked for again equals the original in every byte.
        if (answer == MsgAnswer::No) {
            raster::DibGuard original(coordinateImage(300, 200));
            EXPECT_EQ(bytesOf(p.host.picture()), bytesOf(original.get()));
        }
    }
}

TEST(RetouchEffects, WithoutMemoryThePictureStaysAndTheUserIsTold)
{
    struct Case {
        int bits;
        QStringList texts;
    };
    // An 8-bit picture first asks to raise the depth, is answered Yes, and then fails to raise it.
    // A 24-bit picture needs no question and fails at the effect itself.
    const Case cases[] = {
        {8, {QStringLiteral("F\u00fcr diese Aktion mu\u00df die Farbtiefe des Bildes auf 16,7 Millionen Farben "
                            "hochgerechnet werden, dadurch erh\u00f6hert sich der Speicherbedarf. Wollen Sie fortfahren?"),
             QStringLiteral("Die Farbtiefe konnte nicht hochgerechnet werden (Speichermangel?).")}},
        {24, {QStringLiteral("Fehler: Nicht gen\u00fcgent Speicher f\u00fcr diese Aktion!")}},
    };
    for (const Case& c : cases) {
        Page p;
        p.host.add(testutil::patternImage(300, 200, c.bits, 9));
        p.page.refresh();
        const PictureBytes before = bytesOf(p.host.picture());
        platform::MessageBoxScript boxes;
        boxes.answer(MsgAnswer::Yes);
        {
            // Allocations over 10000 bytes fail, far less than a 300 x 200 picture needs.
            testutil::AllocationLimit limit(10000);
            p.trigger("Effekt1");
        }
        EXPECT_EQ(boxes.texts(), c.texts) << c.bits;
        EXPECT_EQ(boxes.shown().back().caption, "Fehler");
        EXPECT_EQ(boxes.shown().back().icon, platform::MsgIcon::Error);
        // In both cases the picture is left unchanged.
        EXPECT_EQ(bytesOf(p.host.picture()), before) << c.bits;
    }
}

TEST(RetouchPage, ImageEditorAndNewPicturesMarkTheWholePicture)
{
    Page p;
    p.host.add(coordinateImage(100, 80));
    p.host.add(coordinateImage(60, 50));
    p.page.refresh();
    RetouchView& view = p.page.view();
    view.SetMarkRect({10, 10, 40, 40});

    // The image editor gives back a picture of the same size: marked whole
    // all the same.
    p.host.edit = [](show::TSlideRecord& slide) { show::SetSlidePicture(slide, coordinateImage(100, 80)); };
    // The edit hook replaces the slide's picture with a new one of the same size.
    p.find<QToolButton>("SpeedButton4")->click();
    // Review 1 reaches EditSlidePicture as slide index 0.
    EXPECT_EQ(p.host.edited, std::vector<int>{0});
    EXPECT_EQ(view.MarkRect(), (TMarkRect{0, 0, 100, 80}));

    // Another review slide, or its picture changed elsewhere.
    view.SetMarkRect({10, 10, 40, 40});
    // Review 2 is the second slide, which is 60 x 50.
    p.host.review = 2;
    p.page.refresh();
    EXPECT_EQ(view.MarkRect(), (TMarkRect{0, 0, 60, 50}));
    view.SetMarkRect({10, 10, 40, 40});
    // A refresh with the same picture keeps the mark.
    p.page.refresh();
    EXPECT_EQ(view.MarkRect(), (TMarkRect{10, 10, 40, 40}));
    // A new picture set on the slide outside the page is marked whole at the next refresh.
    show::SetSlidePicture(*p.host.document().slide(1), coordinateImage(61, 50));
    p.page.refresh();
    EXPECT_EQ(view.MarkRect(), (TMarkRect{0, 0, 61, 50}));
}

TEST(RetouchPage, ControlsAndThePaintedView)
{
    Page p;
    p.host.add(testutil::solidImage(1000, 500, 0x0000FF)); // red
    // The page is sized, shown and laid out before anything is measured.
    p.page.resize(700, 500);
    p.page.show();
    QCoreApplication::processEvents();

    auto* zoom = p.find<QDoubleSpinBox>("ZoomEd2");
    EXPECT_DOUBLE_EQ(zoom->value(), 1.0);
    EXPECT_DOUBLE_EQ(zoom->minimum(), 0.1);
    EXPECT_DOUBLE_EQ(zoom->maximum(), 10.0);
    EXPECT_DOUBLE_EQ(zoom->singleStep(), 0.1);
    // The empty entries are the separators.
    const QStringList retusche = {"Helligkeit und &Kontrast...", "", QStringLiteral("&90\u00b0 nach links rotieren"),
                                  QStringLiteral("9&0\u00b0 nach rechts rotieren"), "", "&Horizontal spiegeln",
                                  "&Vertikal spiegeln", "", "&Rand abschneiden"};
    QStringList texts;
    for (QAction* a : p.find<QMenu>("RetuschePopup")->actions())
        texts << a->text();
    EXPECT_EQ(texts, retusche);
    texts.clear();
    for (QAction* a : p.find<QMenu>("EffektPopup")->actions())
        texts << a->text();
    EXPECT_EQ(texts, (QStringList{"Weichzeichnen", "Schwach Weichzeichnen", "Stark Weichzeichnen",
                                  QStringLiteral("Sch\u00e4rfen"), QStringLiteral("Stark Sch\u00e4rfen"), "Grease",
                                  "Lithograph", "Psychdist", "Ecken hervorheben", "Ecken finden",
                                  "Ecken horizontal finden", "Ecken vertikal finden", "Emboss", "Emboss vertikal"}));
    // The Retusche button drops this menu down.
    EXPECT_EQ(p.find<QToolButton>("RetuscheBtn")->menu(), p.find<QMenu>("RetuschePopup"));
    EXPECT_EQ(p.find<QToolButton>("DateiBtn")->toolTip(), QStringLiteral("Datei Men\u00fc aufrufen..."));
    EXPECT_EQ(p.find<QToolButton>("SpeedButton4")->toolTip(),
              "Ruft die integrierte Bildbearbeitung Pictorion auf...");

    // The paint box is the zoomed scroll box; the picture is drawn fitted,
    // the marked rectangle's outline on its last column and row.
    auto* box = p.find<QScrollArea>("RetuschScrollBox");
    auto* paint = p.find<QWidget>("RetuschPaint");
    // The paint box follows RetuschPaintSize for the scroll area's current size.
    EXPECT_EQ(paint->size(), RetuschPaintSize(1.0, box->size()));
    const TViewFit fit = p.page.view().Fit();
    ASSERT_GT(fit.Width, 100);
    ASSERT_LT(fit.Height, paint->height() - 2); // limited by the width
    QImage shot = paint->grab().toImage();
    // The middle of the drawn picture is red, and two rows below the picture the background is
    // grey 0xAB.
    EXPECT_EQ(shot.pixel(fit.Width / 2, fit.Height / 2), qRgb(255, 0, 0));
    EXPECT_EQ(shot.pixel(fit.Width / 2, fit.Height + 2), qRgb(0xAB, 0xAB, 0xAB));
    // The outline along the bottom: black dots on white.
    int black = 0, white = 0;
    // 40 pixels of the bottom row of the whole-picture mark, each of them black or white.
    for (int x = 10; x < 50; ++x) {
        black += shot.pixel(x, fit.ViewMaxY) == qRgb(0, 0, 0);
        white += shot.pixel(x, fit.ViewMaxY) == qRgb(255, 255, 255);
    }
    EXPECT_EQ(black + white, 40);
    EXPECT_GT(black, 10);
    EXPECT_GT(white, 10);

    // Dragging with the mouse marks a rectangle, drawn where it is; the
    // pointer follows the edges under it.
    mouse(paint, QEvent::MouseButtonPress, {20, 20}, Qt::LeftButton);
    mouse(paint, QEvent::MouseMove, {120, 80}, Qt::LeftButton);
    mouse(paint, QEvent::MouseButtonRelease, {120, 80}, Qt::NoButton);
    shot = paint->grab().toImage();
    const TMarkRect v = p.page.view().MarkView();
    // Within one pixel, because of rounding between view and picture pixels.
    EXPECT_NEAR(v.Left, 20, 1);
    EXPECT_NEAR(v.Top, 20, 1);
    EXPECT_NEAR(v.Right, 120, 1);
    EXPECT_NEAR(v.Bottom, 80, 1);
    // The outline lies on the mark's last row and column; one row below it, and one column left of
    // it, the picture shows.
    EXPECT_NE(shot.pixel(70, v.Bottom), qRgb(255, 0, 0));
    EXPECT_EQ(shot.pixel(70, v.Bottom + 1), qRgb(255, 0, 0));
    EXPECT_EQ(shot.pixel(v.Right - 1, 50), qRgb(255, 0, 0));
    EXPECT_NE(shot.pixel(v.Right, 50), qRgb(255, 0, 0));
    EXPECT_EQ(shot.pixel(70, fit.ViewMaxY), qRgb(255, 0, 0)); // the old outline is gone
    // Hovering sets the widget's cursor from the view: horizontal on the right edge, diagonal at
    // the corner, the arrow inside.
    mouse(paint, QEvent::MouseMove, {v.Right, 50}, Qt::NoButton);
    EXPECT_EQ(paint->cursor().shape(), Qt::SizeHorCursor);
    mouse(paint, QEvent::MouseMove, {v.Right, v.Bottom}, Qt::NoButton);
    EXPECT_EQ(paint->cursor().shape(), Qt::SizeFDiagCursor);
    mouse(paint, QEvent::MouseMove, {70, 50}, Qt::NoButton);
    EXPECT_EQ(paint->cursor().shape(), Qt::ArrowCursor);

    // Zoom 2 doubles the paint box (less the margin) and the drawn picture.
    zoom->setValue(2.0);
    EXPECT_EQ(paint->size(), RetuschPaintSize(2.0, box->size()));
    // The fitted picture doubles with the zoom.
    EXPECT_EQ(p.page.view().Fit().Width, 2 * fit.Width);
}

// A show of three JPEG slides, opened in the editor; slide 2 is cropped and
// brightened on the page through its controls, the show is saved with the
// main window's button and read back.
TEST(RetouchUser, EditedSlideIsSavedAndTheOthersKeepTheirBytes)
{
    QTemporaryDir dir;
    QStringList files;
    for (int i = 0; i < 3; ++i) {
        // Smooth ramps, so JPEG's losses stay small.
        raster::DibGuard photo;
        raster::newdib(photo.out(), 320, 240, 24, nullptr, 0);
        // Red is x / 2 and green y / 2 shifted by 40 per photo, with blue 90, so each photo is a
        // gentle ramp and all three differ.
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                raster::setpixel(photo.get(), x, y, uint32_t(x / 2) | uint32_t(y / 2 + 40 * i) << 8 | 90u << 16);
        files << dir.filePath(QStringLiteral("foto%1.jpg").arg(i + 1));
        ASSERT_EQ(raster::SaveDib(photo.get(), files.last(), raster::FormatJIF, nullptr), 1);
    }
    const QString showPath = dir.filePath("urlaub.sli");
    {
        show::ShowDocument made;
        for (const QString& f : files) {
            show::LoadedPicture loaded = show::LoadPicture(f);
            // Each photo is loaded and added as a slide, the show is saved, and its slides are
            // freed before the main window opens the file.
            ASSERT_TRUE(show::AddPictureSlide(made, loaded, f));
        }
        ASSERT_TRUE(show::SaveFile(made, showPath, false));
        show::ClearSlides(made.Slides);
    }

    TMainForm form({}, dir.path());
    ASSERT_TRUE(form.OpenFile(showPath));
    form.resize(1000, 700);
    form.show();
    auto* tabs = form.findChild<QTabWidget*>(QStringLiteral("BilderPages"));
    auto* page = form.findChild<RetouchPage*>(QStringLiteral("RetouchPage"));
    ASSERT_TRUE(tabs && page);
    // Review index 2 is one-based: the second photo, slide(1).
    form.SetReviewIndex(2); // as a click in the review does
    tabs->setCurrentWidget(page);
    QCoreApplication::processEvents();
    // A copy of the second photo before editing, from which the expected result is built.
    raster::DibGuard original(raster::MakeDIBCopy(show::FullPicture(*form.document().slide(1)).dib()));

    // Mark with the mouse, crop.
    auto* paint = page->findChild<QWidget*>(QStringLiteral("RetuschPaint"));
    const TViewFit fit = page->view().Fit();
    ASSERT_GT(fit.Width, 200);
    // Picture points (40, 30) and (250, 200) in view pixels. The int conversion cuts the products
    // down, so the mark lands within one pixel.
    const QPoint from(int(40 * fit.ViewScaleX), int(30 * fit.ViewScaleY));
    const QPoint to(int(250 * fit.ViewScaleX), int(200 * fit.ViewScaleY));
    mouse(paint, QEvent::MouseButtonPress, from, Qt::LeftButton);
    // A move to the midpoint comes first, then the move to the end.
    mouse(paint, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    mouse(paint, QEvent::MouseMove, to, Qt::LeftButton);
    mouse(paint, QEvent::MouseButtonRelease, to, Qt::NoButton);
    const TMarkRect mark = page->view().MarkRect();
    EXPECT_NEAR(mark.Left, 40, 1);
    EXPECT_NEAR(mark.Bottom, 200, 1);
    page->findChild<QAction*>(QStringLiteral("Randabschneiden1"))->trigger();

    // Brighten by 40 through the dialog's slider and OK.
    {
        platform::DialogScript dialogs({[](QDialog& dialog) {
            dialog.findChild<QSlider*>(QStringLiteral("TrackBar1"))->setValue(40);
            dialog.findChild<QPushButton*>(QStringLiteral("OkBitBtn1"))->click();
            return dialog.result();
        }});
        page->findChild<QAction*>(QStringLiteral("HelligkeitundKontrast1"))->trigger();
    }
    // The expected picture is the original cropped to the mark and brightened by 40. The slide
    // must match it exactly before saving.
    raster::DibGuard expected(CropPicture(original.get(), mark));
    filters::Helligkeit(expected.get(), 40, {});
    ASSERT_TRUE(testutil::identical(show::FullPicture(*form.document().slide(1)).dib(), expected.get()));

    // The main window's save button writes the show back to its file.
    form.findChild<QToolButton*>(QStringLiteral("SaveBtn"))->click();

    show::ShowDocument reread;
    ASSERT_TRUE(show::OpenFile(reread, showPath));
    ASSERT_EQ(reread.Slides.Count(), 3u);
    const show::PictureHold editedHold = show::FullPicture(*reread.slide(1));
    const raster::TDibRecord& edited = editedHold.dib();
    // The reread slide has the cropped size.
    ASSERT_EQ(DibWidth(edited), mark.Right - mark.Left);
    ASSERT_EQ(DibHeight(edited), mark.Bottom - mark.Top);
    const auto got = testutil::rgbPixels(edited);
    const auto want = testutil::rgbPixels(expected.get());
    int worst = 0;
    for (size_t i = 0; i < got.size(); ++i)
        worst = std::max(worst, std::abs(int(got[i]) - int(want[i])));
    // Unlike the check before saving, the reread picture only has to come within 12 per channel of
    // the expected one.
    EXPECT_LE(worst, 12);
    // The untouched first and third slides kept their encoded bytes, and those bytes are exactly
    // the original files.
    for (int i : {0, 2}) {
        const auto kept = testutil::unchangedBytes(*reread.slide(uint32_t(i)));
        ASSERT_TRUE(kept) << i;
        const QByteArray file = testutil::readFile(files[i]);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(kept->Bytes.data()), qsizetype(kept->Bytes.size())), file)
            << i;
    }
    // Both shows' slides are cleared before the documents go out of scope.
    show::ClearSlides(reread.Slides);
    show::ClearSlides(form.document().Slides);
}
