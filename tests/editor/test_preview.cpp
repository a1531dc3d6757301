#include "editor/previewlayout.h"
#include "editor/previewpane.h"

#include "platform/clock.h"
#include "show/slide.h"
#include "tests/testutil.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>

#include <gtest/gtest.h>

#include <memory>

using namespace editor;
using show::TFrameRect;

namespace {

// A show of solid-coloured slides (0x00BBGGRR) and the row the page would
// report as first selected.
struct Slides {
    show::ShowDocument show;
    int selected = 0;

    show::TSlideRecord& add(uint32_t colour, TFrameRect frame = {0, 0, 1000, 1000}, bool collage = false)
    {
        show::TSlideRecord* s = show::AddNewSlide(show, testutil::solidImage(40, 30, colour), QStringLiteral("bild.jpg"));
        s->Frame = frame;
        s->CollageMember = collage ? 1 : 0;
        s->KeepAspect = 0;
        return *s;
    }
    std::function<int()> selection()
    {
        return [this] { return selected; };
    }
    void addNode(show::TSlideRecord& s, int32_t x, int32_t y)
    {
        *static_cast<show::TNodePoint*>(s.Nodes->Add()) = {x, y};
    }
};

bool sameFrame(const TFrameRect& a, const TFrameRect& b)
{
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

testing::AssertionResult frameIs(const TFrameRect& f, TFrameRect expected)
{
    if (sameFrame(f, expected))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "frame (" << f.Left << ", " << f.Top << ", " << f.Right << ", " << f.Bottom
                                       << "), expected (" << expected.Left << ", " << expected.Top << ", "
                                       << expected.Right << ", " << expected.Bottom << ")";
}

// A press, moves and a release of the left button, as the paint box gets them.
void drag(PreviewLayout& layout, QPoint from, std::initializer_list<QPoint> moves, QPoint to)
{
    layout.PaintBox1MouseDown(from.x(), from.y());
    for (QPoint p : moves)
        layout.PaintBox1MouseMove(p.x(), p.y());
    layout.PaintBox1MouseUp(to.x(), to.y());
}

} // namespace

TEST(PreviewLayout, SurfaceFollowsTheDesktopsShape)
{
    struct Case {
        QSize box, desktop, expected;
    };
    const Case cases[] = {
        {{310, 400}, {1024, 768}, {300, 225}},
        {{310, 200}, {1024, 768}, {253, 190}}, // too low: the height decides
        {{1930, 2000}, {1920, 1080}, {1920, 1080}},
        {{8, 8}, {1024, 768}, {0, 0}},         // smaller than the margin
        {{310, 400}, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PreviewSurfaceSize(c.box, c.desktop), c.expected) << c.box.width() << "x" << c.box.height();
}

TEST(PreviewLayout, HitTestOfAFrame)
{
    // left 30, top 20, width 200, height 100: right 230, bottom 120.
    const PreviewFrame f{30, 20, 200, 100};
    struct Case {
        int x, y, kind, grabX, grabY;
        Qt::CursorShape cursor;
    };
    const Case cases[] = {
        {33, 17, 1, 3, -3, Qt::SizeFDiagCursor},  {227, 23, 2, -3, 3, Qt::SizeBDiagCursor},
        {30, 120, 3, 0, 0, Qt::SizeBDiagCursor},  {231, 119, 4, 1, -1, Qt::SizeFDiagCursor},
        {132, 22, 5, 0, 2, Qt::SizeVerCursor},    {128, 123, 6, 0, 3, Qt::SizeVerCursor},
        {27, 70, 7, -3, 0, Qt::SizeHorCursor},    {233, 67, 8, 3, 0, Qt::SizeHorCursor},
        {100, 50, 9, 70, 30, Qt::PointingHandCursor},
        {230, 120, 4, 0, 0, Qt::SizeFDiagCursor}, // a corner wins over the inside
        {26, 70, 0, 0, 0, Qt::ArrowCursor},       // 4 pixels off the handle
        {100, 121, 0, 0, 0, Qt::ArrowCursor},
    };
    for (const Case& c : cases) {
        const DragHit hit = setdragmod(c.x, c.y, f);
        EXPECT_EQ(hit.kind, c.kind) << c.x << "," << c.y;
        if (c.kind == 0)
            continue;
        EXPECT_EQ(hit.grabX, c.grabX) << c.x << "," << c.y;
        EXPECT_EQ(hit.grabY, c.grabY) << c.x << "," << c.y;
        EXPECT_EQ(hit.cursor, c.cursor) << c.x << "," << c.y;
    }
    // A frame stored right to left has no inside to grab.
    EXPECT_EQ(setdragmod(100, 50, PreviewFrame{230, 20, -200, 100}).kind, 0);
}

TEST(PreviewLayout, DraggingHandlesResizesAndMovesTheFrame)
{
    struct Case {
        const char* what;
        TFrameRect start;
        QPoint from;
        QPoint to;
        TFrameRect expected;
    };
    // On a 300 x 225 preview; (200, 200, 600, 800) is x 60..180, y 45..180.
    const Case cases[] = {
        {"bottom-right of the whole screen", {0, 0, 1000, 1000}, {300, 225}, {270, 180}, {0, 0, 900, 800}},
        {"top-left, grabbed 2 px off", {200, 200, 600, 800}, {62, 43}, {92, 88}, {300, 400, 600, 800}},
        {"top edge", {200, 200, 600, 800}, {120, 45}, {150, 90}, {200, 400, 600, 800}},
        {"inside: moved, size kept", {200, 200, 600, 800}, {100, 100}, {130, 145}, {300, 400, 700, 1000}},
        {"left edge past the right edge", {200, 200, 600, 800}, {60, 112}, {240, 112}, {600, 200, 800, 800}},
        {"top-left past the bottom-right", {200, 200, 600, 800}, {60, 45}, {210, 225}, {600, 800, 700, 1000}},
        {"top edge past the bottom edge", {200, 200, 600, 800}, {120, 45}, {120, 202}, {200, 800, 600, 897}},
        {"out of the screen: not clamped", {0, 0, 1000, 1000}, {150, 112}, {0, 0}, {-500, -497, 500, 503}},
    };
    for (const Case& c : cases) {
        for (bool moveFirst : {true, false}) {
            Slides s;
            show::TSlideRecord& slide = s.add(0xFF, c.start);
            PreviewLayout layout(s.show, s.selection());
            layout.setSurface(300, 225);
            if (moveFirst)
                drag(layout, c.from, {c.to}, c.to);
            else
                drag(layout, c.from, {}, c.to); // let go right where the handle crosses over
            EXPECT_TRUE(frameIs(slide.Frame, c.expected)) << c.what << (moveFirst ? "" : ", no move");
            EXPECT_EQ(layout.dragState(), PreviewLayout::NoDrag);
        }
    }
}

TEST(PreviewLayout, ACrossedHandleKeepsItsNewSideUntilRelease)
{
    Slides s;
    show::TSlideRecord& slide = s.add(0xFF, {200, 200, 600, 800});
    PreviewLayout layout(s.show, s.selection());
    layout.setSurface(300, 225);
    layout.PaintBox1MouseDown(60, 112); // left-middle
    EXPECT_EQ(layout.dragKind(), 7);
    layout.PaintBox1MouseMove(240, 112);
    EXPECT_EQ(layout.dragKind(), 8);
    EXPECT_TRUE(frameIs(slide.Frame, {600, 200, 800, 800}));
    layout.PaintBox1MouseMove(270, 112); // now it moves the right edge
    EXPECT_TRUE(frameIs(slide.Frame, {600, 200, 900, 800}));
    const PreviewAction up = layout.PaintBox1MouseUp(150, 112); // back over to the left of it
    EXPECT_TRUE(frameIs(slide.Frame, {500, 200, 600, 800}));
    EXPECT_TRUE(up.slideChanged);
    EXPECT_LT(slide.Frame.Left, slide.Frame.Right);
}

TEST(PreviewLayout, PressPicksNodesFirstThenTheTopmostFrame)
{
    Slides s;
    show::TSlideRecord& head = s.add(0xFF, {0, 0, 1000, 1000});
    show::TSlideRecord& member = s.add(0xFF00, {250, 250, 750, 750}, true);
    s.add(0xFF0000, {0, 0, 1000, 1000}); // the next group: never grabbed
    s.addNode(head, 100, 100);           // on the preview at (180, 134)
    PreviewLayout layout(s.show, s.selection());
    layout.setSurface(300, 225);

    // Inside both frames: the later member wins.
    layout.PaintBox1MouseDown(150, 100);
    EXPECT_EQ(layout.dragState(), PreviewLayout::FrameDrag);
    EXPECT_EQ(layout.draggedSlide(), 1);
    EXPECT_EQ(layout.dragKind(), 9);
    layout.PaintBox1MouseUp(150, 100);
    // The head's corner: the head.
    layout.PaintBox1MouseDown(2, 2);
    EXPECT_EQ(layout.draggedSlide(), 0);
    EXPECT_EQ(layout.dragKind(), 1);
    layout.PaintBox1MouseUp(2, 2);

    // Within 5 pixels of the node square, inside the member's frame: the node.
    const TFrameRect memberFrame = member.Frame;
    const PreviewAction down = layout.PaintBox1MouseDown(184, 138);
    EXPECT_TRUE(down.repaint);
    EXPECT_EQ(layout.dragState(), PreviewLayout::NodeDrag);
    EXPECT_EQ(layout.draggedNode(), 0);
    layout.PaintBox1MouseMove(199, 160);
    const PreviewAction up = layout.PaintBox1MouseUp(214, 183);
    EXPECT_TRUE(up.slideChanged);
    const show::TNodePoint moved = *show::ElementAt<show::TNodePoint>(*head.Nodes, 0);
    EXPECT_EQ(moved.X, 200);
    EXPECT_EQ(moved.Y, 300); // 30 * 1000 div 300 = 100, 45 * 1000 div 225 = 200
    EXPECT_TRUE(frameIs(member.Frame, memberFrame));

    // 6 pixels off the node, now at (210, 179): the frame under it instead.
    layout.PaintBox1MouseDown(216, 182);
    EXPECT_EQ(layout.dragState(), PreviewLayout::FrameDrag);
    EXPECT_EQ(layout.draggedSlide(), 0);
    layout.PaintBox1MouseUp(216, 182);

    // Two nodes on the same spot: the later one is dragged.
    s.addNode(head, 200, 300);
    layout.PaintBox1MouseDown(210, 183);
    EXPECT_EQ(layout.draggedNode(), 1);
    layout.PaintBox1MouseUp(210, 183);

    // A click, even after a wander, leaves the frame exactly as it was
    // (250 thousandths are 56.25 pixels: taken through pixels it would
    // creep up with every click).
    for (int i = 0; i < 3; ++i) {
        layout.PaintBox1MouseDown(150, 100);
        layout.PaintBox1MouseMove(170, 90);
        EXPECT_FALSE(layout.PaintBox1MouseUp(150, 100).slideChanged);
    }
    EXPECT_TRUE(frameIs(member.Frame, {250, 250, 750, 750}));

    // Nothing is grabbed without a selected row.
    s.selected = -1;
    EXPECT_FALSE(layout.PaintBox1MouseDown(150, 100).repaint);
    EXPECT_EQ(layout.dragState(), PreviewLayout::NoDrag);
}

TEST(PreviewLayout, HoverShowsWhatAPressWouldGrab)
{
    Slides s;
    s.add(0xFF, {0, 0, 1000, 1000});
    s.add(0xFF, {500, 0, 1000, 500}, true); // x 150..300, y 0..112
    PreviewLayout layout(s.show, s.selection());
    layout.setSurface(300, 225);
    const struct {
        QPoint at;
        Qt::CursorShape cursor;
    } cases[] = {
        {{150, 56}, Qt::SizeHorCursor},       // the member's left edge, inside the head
        {{2, 2}, Qt::SizeFDiagCursor},        // the head's corner
        {{100, 200}, Qt::PointingHandCursor}, // inside the head only
        {{150, 112}, Qt::SizeBDiagCursor},    // the member's bottom-left corner
    };
    for (const auto& c : cases) {
        layout.PaintBox1MouseMove(c.at.x(), c.at.y());
        EXPECT_EQ(layout.cursor(), c.cursor) << c.at.x() << "," << c.at.y();
    }
    s.selected = -1;
    layout.PaintBox1MouseMove(100, 200);
    EXPECT_EQ(layout.cursor(), Qt::ArrowCursor);
}

TEST(PreviewLayout, NodeAndFullScreenButtons)
{
    Slides s;
    s.add(0xFF, {0, 0, 1000, 1000});
    show::TSlideRecord& member = s.add(0xFF, {250, 300, 700, 900}, true);
    PreviewLayout layout(s.show, s.selection());
    s.selected = 1;

    EXPECT_TRUE(layout.AddBPointBtnClick().slideChanged);
    EXPECT_TRUE(layout.AddBPointBtnClick().slideChanged);
    ASSERT_EQ(member.Nodes->Count(), 2u);
    for (uint32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(show::ElementAt<show::TNodePoint>(*member.Nodes, i)->X, 100);
        EXPECT_EQ(show::ElementAt<show::TNodePoint>(*member.Nodes, i)->Y, 100);
    }
    show::ElementAt<show::TNodePoint>(*member.Nodes, 0)->X = 7;
    EXPECT_TRUE(layout.DelDPointBtnClick().slideChanged);
    ASSERT_EQ(member.Nodes->Count(), 1u);
    EXPECT_EQ(show::ElementAt<show::TNodePoint>(*member.Nodes, 0)->X, 7); // the last one went
    layout.DelDPointBtnClick();
    const PreviewAction none = layout.DelDPointBtnClick();
    EXPECT_FALSE(none.slideChanged);
    EXPECT_EQ(member.Nodes->Count(), 0u);

    // "Vollbild" on a collage member: the whole screen again.
    EXPECT_TRUE(layout.VollBtnClick().slideChanged);
    EXPECT_TRUE(frameIs(member.Frame, {0, 0, 1000, 1000}));
    EXPECT_FALSE(layout.VollBtnClick().slideChanged);

    s.selected = -1;
    EXPECT_FALSE(layout.AddBPointBtnClick().repaint);
    EXPECT_FALSE(layout.VollBtnClick().repaint);
    EXPECT_EQ(member.Nodes->Count(), 0u);
}

TEST(PreviewLayout, StartPreViewChoosesTheEffectAndStartsTheClock)
{
    platform::ManualClock clock(50000);
    Slides s;
    show::TSlideRecord& a = s.add(0xFF);
    a.Effect = 5;
    show::TSlideRecord& b = s.add(0xFF, {0, 0, 1000, 1000}, true);
    b.Effect = 0;
    PreviewLayout layout(s.show, s.selection());
    EXPECT_EQ(layout.previewStart(), 0u);

    layout.StartPreView(true);
    EXPECT_EQ(a.EffectInUse, 5);
    EXPECT_EQ(layout.previewStart(), 50000u);
    clock.advance(700);
    EXPECT_EQ(layout.elapsed(), 700u);

    // Unchecked: the effect is chosen, the clock stays.
    s.selected = 1;
    a.EffectInUse = 0; // as after opening a show
    layout.StartPreView(false);
    EXPECT_GE(b.EffectInUse, 1);
    EXPECT_LE(b.EffectInUse, 36);
    EXPECT_EQ(layout.previewStart(), 50000u);
    // The head's transition is what plays; it gets one when it had none.
    EXPECT_EQ(a.EffectInUse, 5);
}

// The pane on a 1024 x 768 desktop with a 310-pixel scroll box: a 300 x 225
// preview. The clock stands still unless a test moves it.
class PreviewPane : public testing::Test {
protected:
    void SetUp() override
    {
        pane = std::make_unique<SlidePreviewPane>(
            slides.show, slides.selection(), [this] { return effectPreview; }, nullptr);
        pane->setDesktopSize({1024, 768});
        pane->findChild<QScrollArea*>(QStringLiteral("ScrollBox1"))->setFixedSize(310, 300);
        pane->resize(400, 400);
        pane->show();
        QObject::connect(pane.get(), &SlidePreviewPane::slideChanged, [this] { ++changes; });
    }
    QWidget* paintBox() { return pane->findChild<QWidget*>(QStringLiteral("PaintBox1")); }
    void mouse(QEvent::Type type, QPoint at)
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(at), paintBox()->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(paintBox(), &event);
    }
    QRgb at(int x, int y) const { return pane->shownFrame().pixel(x, y) & 0xFFFFFF; }

    platform::ManualClock clock{100000};
    Slides slides;
    bool effectPreview = false;
    int changes = 0;
    std::unique_ptr<SlidePreviewPane> pane;
};

constexpr QRgb White = 0xFFFFFF;
constexpr QRgb Black = 0;
constexpr QRgb Red = 0xC80000; // solid slide 0x0000C8

TEST_F(PreviewPane, FrameHandlesPathAndHiddenPicture)
{
    show::TSlideRecord& s = slides.add(0x0000C8, {250, 250, 750, 750}); // x 75..225, y 56..168
    s.PictureVisible = 0;
    pane->Repaint();
    ASSERT_EQ(paintBox()->size(), QSize(300, 225));
    ASSERT_EQ(pane->shownFrame().size(), QSize(300, 225));

    EXPECT_EQ(at(150, 112), Red);   // hidden in the show, drawn here
    EXPECT_EQ(at(20, 20), Black);   // the background around the frame
    // The 6 x 6 handles: (x - 3, y - 3) .. (x + 2, y + 2) around each point.
    const QPoint handles[] = {{75, 56}, {225, 56}, {75, 168}, {225, 168}, {150, 56}, {150, 168}, {75, 112}, {225, 112}};
    for (QPoint h : handles) {
        for (int dy = -3; dy <= 2; ++dy)
            for (int dx = -3; dx <= 2; ++dx)
                EXPECT_EQ(at(h.x() + dx, h.y() + dy), White) << h.x() + dx << "," << h.y() + dy;
        EXPECT_NE(at(h.x() - 4, h.y() + 3), White);
    }
    // The dotted outline along the top edge, away from the handles.
    int white = 0;
    for (int x = 90; x < 140; ++x)
        white += at(x, 56) == White;
    EXPECT_EQ(white, 25);

    // A path: the middle and each node as a white-edged grey 10 x 10 square.
    // The picture stays where it is placed, even halfway along its path.
    slides.addNode(s, 100, 100); // at (180, 134)
    s.PauseTime = 198000;        // 100000 ms in: half the way to the node
    pane->Repaint();
    EXPECT_EQ(at(80, 62), Red);
    EXPECT_EQ(at(175, 129), White);
    EXPECT_EQ(at(184, 138), White);
    EXPECT_EQ(at(183, 137), 0x808080u);
    EXPECT_EQ(at(185, 139), Red);
    EXPECT_EQ(at(146, 115), 0x808080u); // the middle's square
    EXPECT_EQ(at(165, 123), White);     // on the line between them

    // Nothing is selected: nothing is shown.
    slides.selected = -1;
    pane->Repaint();
    EXPECT_TRUE(pane->shownFrame().isNull());
}

TEST_F(PreviewPane, MouseDragsTheFrameWithHandlesHidden)
{
    show::TSlideRecord& s = slides.add(0x0000C8, {250, 250, 750, 750});
    pane->Repaint();
    EXPECT_EQ(at(72, 53), White);

    mouse(QEvent::MouseButtonPress, {225, 168}); // bottom-right handle
    EXPECT_EQ(paintBox()->cursor().shape(), Qt::SizeFDiagCursor);
    mouse(QEvent::MouseMove, {195, 123});
    EXPECT_EQ(at(72, 53), Black); // no handles while dragging
    EXPECT_EQ(at(190, 118), Red);
    EXPECT_EQ(at(200, 130), Black); // the picture follows the frame at once
    EXPECT_EQ(changes, 0);
    mouse(QEvent::MouseButtonRelease, {195, 123});

    EXPECT_TRUE(frameIs(s.Frame, {250, 250, 650, 547}));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(at(72, 53), White); // the handles are back
    EXPECT_EQ(at(192, 120), White);

    pane->findChild<QPushButton*>(QStringLiteral("VollBtn"))->click();
    EXPECT_TRUE(frameIs(s.Frame, {0, 0, 1000, 1000}));
    EXPECT_EQ(at(150, 112), Red);
    EXPECT_EQ(at(5, 220), Red);
    EXPECT_EQ(changes, 2);
    pane->findChild<QPushButton*>(QStringLiteral("AddBPointBtn"))->click();
    EXPECT_EQ(s.Nodes->Count(), 1u);
    EXPECT_EQ(at(183, 137), 0x808080u);
    pane->findChild<QPushButton*>(QStringLiteral("DelDPointBtn"))->click();
    EXPECT_EQ(s.Nodes->Count(), 0u);
    EXPECT_EQ(at(183, 137), Red);
    EXPECT_EQ(changes, 4);
}

TEST_F(PreviewPane, TheTransitionPlaysFromBlack)
{
    show::TSlideRecord& a = slides.add(0x0000C8);
    a.Effect = 1; // "Alphableding"
    a.TransTime = 1000;
    slides.add(0x00C800).Effect = 1;
    effectPreview = true;
    pane->StartPreView();

    const struct {
        uint32_t ms;
        QRgb colour;
    } timeline[] = {{0, Black}, {500, 0x640000}, {1000, Red}, {1001, Red}};
    for (const auto& t : timeline) {
        clock.set(100000 + t.ms);
        pane->Timer1Timer();
        EXPECT_EQ(at(150, 112), t.colour) << t.ms << " ms";
    }

    // With the effect preview off, another slide shows at once.
    effectPreview = false;
    clock.set(102000);
    slides.selected = 1;
    pane->StartPreView();
    pane->Repaint();
    EXPECT_EQ(at(150, 112), 0x00C800u);
}
