/*
 * Turns mouse input on the slide preview into edits of the show's slides. Frames and path nodes
 * are stored in thousandths of the screen and converted to pixels of the surface set by
 * setSurface. A press first looks for a node square and then for a frame handle within the
 * selected slide's collage group, and it records what it grabbed and where. Moves either drag that
 * node or frame or only update the hover cursor. The release applies the last position, puts the
 * frame's corners in order and reports whether anything changed. Button handlers edit the first
 * selected slide, and StartPreView picks transitions and restarts the preview clock.
 */
#include "editor/previewlayout.h"

#include "platform/clock.h"
#include "platform/random.h"
#include "show/transitions.h"

#include <algorithm>
#include <utility>

namespace editor {

namespace {

// Multiplies in 64 bits before dividing, so large values cannot overflow; the division truncates
// toward zero, e.g. 333 on an extent of 800 gives 266400 / 1000 = 266.
int32_t toPixels(int64_t value, int32_t extent)
{
    return int32_t(value * extent / 1000);
}

// The extent must not be zero; every caller checks the surface size first. 266 pixels of 800 give
// 332, so 333 taken to pixels and back becomes 332, which is the drift dragit avoids.
int32_t toThousandths(int64_t pixels, int32_t extent)
{
    return int32_t(pixels * 1000 / extent);
}

// A 7 x 7 pixel square around the handle (hx, hy), edges included.
bool near(int32_t x, int32_t y, int32_t hx, int32_t hy)
{
    return hx - 3 <= x && x <= hx + 3 && hy - 3 <= y && y <= hy + 3;
}

// Field-by-field equality, used to tell whether a drag or the full-screen button really changed a
// frame.
bool sameFrame(const show::TFrameRect& a, const show::TFrameRect& b)
{
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
}

} // namespace

// Example: box 810 x 500 on a 1600 x 1200 desktop gives W = 800 and H = 600. Since 490 < 600, H =
// 490 and W = 490 * 1600 / 1200 = 653, so the result is 653 x 490. A box smaller than 10 pixels is
// clamped to 0.
QSize PreviewSurfaceSize(QSize scrollBox, QSize desktop)
{
    if (desktop.width() <= 0 || desktop.height() <= 0)
        return {0, 0};
    int64_t w = scrollBox.width() - 10;
    int64_t h = w * desktop.height() / desktop.width();
    if (scrollBox.height() - 10 < h) {
        h = scrollBox.height() - 10;
        w = h * desktop.width() / desktop.height();
    }
    return {int(std::max<int64_t>(w, 0)), int(std::max<int64_t>(h, 0))};
}

// Width and height are differences taken in 64 bits, so Right - Left cannot overflow 32 bits.
PreviewFrame FrameOnPreview(const show::TFrameRect& frame, int32_t W, int32_t H)
{
    return {toPixels(frame.Left, W), toPixels(frame.Top, H), toPixels(int64_t(frame.Right) - frame.Left, W),
            toPixels(int64_t(frame.Bottom) - frame.Top, H)};
}

// The midpoint is halved in 64 bits, and the halving truncates toward zero.
QPoint PathCentre(const show::TFrameRect& frame, int32_t W, int32_t H)
{
    const int64_t mx = frame.Left + (int64_t(frame.Right) - frame.Left) / 2;
    const int64_t my = frame.Top + (int64_t(frame.Bottom) - frame.Top) / 2;
    return {toPixels(mx, W), toPixels(my, H)};
}

// Node offsets are relative to the frame's centre, and each axis is converted with its own extent.
QPoint NodeOnPreview(QPoint centre, const show::TNodePoint& node, int32_t W, int32_t H)
{
    return {centre.x() + toPixels(node.X, W), centre.y() + toPixels(node.Y, H)};
}

// Corners are tried before edge midpoints and the inside, so on a tiny frame whose midpoint lies
// within 3 pixels of a corner the corner wins. Example: frame left 100, top 50, width 200, height
// 100, mouse at (302, 49): this is near the top-right corner (300, 50), giving kind 2 with grab
// offset (2, -1).
DragHit setdragmod(int32_t x, int32_t y, const PreviewFrame& f)
{
    const int32_t right = f.left + f.width, bottom = f.top + f.height;
    const int32_t midX = f.left + f.width / 2, midY = f.top + f.height / 2;
    if (near(x, y, f.left, f.top))
        return {1, x - f.left, y - f.top, Qt::SizeFDiagCursor};
    if (near(x, y, right, f.top))
        return {2, x - right, y - f.top, Qt::SizeBDiagCursor};
    if (near(x, y, f.left, bottom))
        return {3, x - f.left, y - bottom, Qt::SizeBDiagCursor};
    if (near(x, y, right, bottom))
        return {4, x - right, y - bottom, Qt::SizeFDiagCursor};
    if (near(x, y, midX, f.top))
        return {5, 0, y - f.top, Qt::SizeVerCursor};
    if (near(x, y, midX, bottom))
        return {6, 0, y - bottom, Qt::SizeVerCursor};
    if (near(x, y, f.left, midY))
        return {7, x - f.left, 0, Qt::SizeHorCursor};
    if (near(x, y, right, midY))
        return {8, x - right, 0, Qt::SizeHorCursor};
    if (f.left <= x && x <= right && f.top <= y && y <= bottom)
        return {9, x - f.left, y - f.top, Qt::PointingHandCursor};
    return {};
}

// The layout keeps a reference to show, so the document must outlive it.
PreviewLayout::PreviewLayout(show::ShowDocument& show, std::function<int()> firstSelected)
    : m_show(show), m_firstSelected(std::move(firstSelected))
{
}

// Negative sizes become 0, and a zero extent makes every mouse handler do nothing.
void PreviewLayout::setSurface(int32_t width, int32_t height)
{
    m_width = std::max(width, 0);
    m_height = std::max(height, 0);
}

// The callback's row is checked against the slide count, so an index that no longer names a slide
// is reported as -1.
int PreviewLayout::firstSelected() const
{
    const int i = m_firstSelected ? m_firstSelected() : -1;
    return i >= 0 && i < int(m_show.Slides.Count()) ? i : -1;
}

// Out-of-range indices give null, so a drag whose slide has gone ends as a no-op.
show::TSlideRecord* PreviewLayout::slideAt(int index) const
{
    return index >= 0 && index < int(m_show.Slides.Count()) ? m_show.slide(uint32_t(index)) : nullptr;
}

// Null when the slide, its path or the node index no longer exists.
show::TNodePoint* PreviewLayout::draggedNodePoint() const
{
    const show::TSlideRecord* slide = slideAt(m_nodeSlide);
    if (!slide || !slide->Nodes || m_draggedNode < 0 || m_draggedNode >= int(slide->Nodes->Count()))
        return nullptr;
    return show::ElementAt<show::TNodePoint>(*slide->Nodes, uint32_t(m_draggedNode));
}

// A press only grabs something; it never moves anything, so slideChanged is false in every result.
PreviewAction PreviewLayout::PaintBox1MouseDown(int32_t x, int32_t y)
{
    const int selected = firstSelected();
    if (selected < 0 || m_width <= 0 || m_height <= 0)
        return {};
    show::TSlideRecord& slide = *static_cast<show::TSlideRecord*>(m_show.Slides.Select(selected));

    // A node square within 5 pixels wins over any frame; of overlapping
    // squares the later node (drawn on top) is taken.
    m_draggedNode = -1;
    const QPoint centre = PathCentre(slide.Frame, m_width, m_height);
    const uint32_t nodes = slide.Nodes ? slide.Nodes->Count() : 0;
    for (uint32_t n = 0; n < nodes; ++n) {
        const show::TNodePoint& node = *show::ElementAt<show::TNodePoint>(*slide.Nodes, n);
        const QPoint at = NodeOnPreview(centre, node, m_width, m_height);
        if (at.x() - 5 <= x && x <= at.x() + 5 && at.y() - 5 <= y && y <= at.y() + 5) {
            m_draggedNode = int(n);
            // The node's position at the press; moves are computed from it, and the release
            // compares against it.
            m_nodeStart = node;
        }
    }
    if (m_draggedNode >= 0) {
        m_nodeSlide = selected;
        // For a node the raw press position is stored as the grab, unlike a frame, whose grab is
        // an offset from the handle.
        m_grabX = x;
        m_grabY = y;
        m_dragState = NodeDrag;
        return {true, false};
    }

    // Otherwise the frame of the group member under the mouse; a later
    // member, drawn over the earlier ones, wins.
    m_draggedSlide = -1;
    m_cursor = Qt::ArrowCursor;
    DragHit found;
    const show::SlideGroup group = show::CollageGroup(m_show.Slides, selected);
    for (int32_t i = group.First; i < group.End; ++i) {
        const DragHit hit = setdragmod(x, y, FrameOnPreview(m_show.slide(uint32_t(i))->Frame, m_width, m_height));
        if (hit.kind > 0) {
            found = hit;
            m_draggedSlide = i;
            m_cursor = hit.cursor;
        }
    }
    if (m_draggedSlide < 0)
        return {};
    // The frame, position and kind at the press are kept so that dragit can restore them exactly
    // when the mouse comes back to this point.
    m_dragKind = found.kind;
    m_grabX = found.grabX;
    m_grabY = found.grabY;
    m_frameAtPress = m_show.slide(uint32_t(m_draggedSlide))->Frame;
    m_pressX = x;
    m_pressY = y;
    m_pressKind = found.kind;
    m_dragState = FrameDrag;
    return {true, false};
}

// The new position is the start position plus the whole mouse travel, so rounding does not pile up
// over moves. Example: 10 pixels on a width of 800 add 12 thousandths.
void PreviewLayout::moveNode(int32_t x, int32_t y)
{
    if (show::TNodePoint* node = draggedNodePoint()) {
        node->X = m_nodeStart.X + toThousandths(int64_t(x) - m_grabX, m_width);
        node->Y = m_nodeStart.Y + toThousandths(int64_t(y) - m_grabY, m_height);
    }
}

// During a drag each move asks for a repaint; hovering only changes the cursor and never asks for
// one.
PreviewAction PreviewLayout::PaintBox1MouseMove(int32_t x, int32_t y)
{
    if (m_width <= 0 || m_height <= 0)
        return {};
    if (m_dragState == NodeDrag) {
        moveNode(x, y);
        return {true, false};
    }
    if (m_dragState == FrameDrag) {
        dragit(x, y);
        return {true, false};
    }
    // Hovering: the pointer shows what a press would grab.
    m_cursor = Qt::ArrowCursor;
    const int selected = firstSelected();
    if (selected < 0)
        return {};
    const show::SlideGroup group = show::CollageGroup(m_show.Slides, selected);
    for (int32_t i = group.First; i < group.End; ++i) {
        const DragHit hit = setdragmod(x, y, FrameOnPreview(m_show.slide(uint32_t(i))->Frame, m_width, m_height));
        if (hit.kind > 0)
            m_cursor = hit.cursor;
    }
    return {};
}

// Compared with the snapshot taken at the press, so dragging away and back again counts as
// unchanged.
bool PreviewLayout::dragChangedSlide() const
{
    if (m_dragState == NodeDrag) {
        const show::TNodePoint* node = draggedNodePoint();
        return node && (node->X != m_nodeStart.X || node->Y != m_nodeStart.Y);
    }
    const show::TSlideRecord* slide = slideAt(m_draggedSlide);
    return slide && !sameFrame(slide->Frame, m_frameAtPress);
}

// Always ends the drag. It asks for a repaint even when nothing changed.
PreviewAction PreviewLayout::PaintBox1MouseUp(int32_t x, int32_t y)
{
    if (m_dragState == NoDrag || m_width <= 0 || m_height <= 0) {
        m_dragState = NoDrag;
        return {};
    }
    if (m_dragState == NodeDrag) {
        moveNode(x, y);
    } else {
        dragit(x, y);
        if (show::TSlideRecord* slide = slideAt(m_draggedSlide)) {
            show::TFrameRect& f = slide->Frame;
            // Puts the stored corners in order (Left <= Right, Top <= Bottom); the change test
            // below runs after this step.
            if (f.Right < f.Left)
                std::swap(f.Left, f.Right);
            if (f.Bottom < f.Top)
                std::swap(f.Top, f.Bottom);
        }
    }
    const bool changed = dragChangedSlide();
    m_dragState = NoDrag;
    return {true, changed};
}

void PreviewLayout::dragit(int32_t x, int32_t y)
{
    show::TSlideRecord* slide = slideAt(m_draggedSlide);
    if (!slide || m_width <= 0 || m_height <= 0)
        return;
    show::TFrameRect& frame = slide->Frame;
    // Pixels and thousandths do not convert back and forth exactly; taken
    // through them unmoved, a frame would creep with every click.
    if (x == m_pressX && y == m_pressY) {
        frame = m_frameAtPress;
        m_dragKind = m_pressKind;
        return;
    }
    // Works from the frame's current pixel position, not the one at the press.
    const PreviewFrame f = FrameOnPreview(frame, m_width, m_height);
    // Size in thousandths, reused unchanged for a move (kind 9) so that moving cannot resize the
    // frame through rounding.
    const int64_t sizeW = int64_t(frame.Right) - frame.Left, sizeH = int64_t(frame.Bottom) - frame.Top;
    x -= m_grabX;
    y -= m_grabY;

    // From here on, x and y are where the grabbed handle should lie.
    int64_t left = f.left, top = f.top, w = 0, h = 0;
    bool newW = false, newH = false;
    bool writeLeft = false, writeTop = false, writeRight = false, writeBottom = false;
    // w and h are the new pixel extents measured from the side that stays fixed. Example, kind 4
    // with f.left 100 and x 350: w = 250.
    switch (m_dragKind) {
    case 1:
        w = int64_t(f.left) + f.width - x, h = int64_t(f.top) + f.height - y, left = x, top = y;
        newW = newH = writeLeft = writeTop = true;
        break;
    case 2:
        w = int64_t(x) - f.left, h = int64_t(f.top) + f.height - y, top = y;
        newW = newH = writeTop = writeRight = true;
        break;
    case 3:
        w = int64_t(f.left) + f.width - x, h = int64_t(y) - f.top, left = x;
        newW = newH = writeLeft = writeBottom = true;
        break;
    case 4:
        w = int64_t(x) - f.left, h = int64_t(y) - f.top;
        newW = newH = writeRight = writeBottom = true;
        break;
    case 5:
        h = int64_t(f.top) + f.height - y, top = y;
        newH = writeTop = true;
        break;
    case 6:
        h = int64_t(y) - f.top;
        newH = writeBottom = true;
        break;
    case 7:
        w = int64_t(f.left) + f.width - x, left = x;
        newW = writeLeft = true;
        break;
    case 8:
        w = int64_t(x) - f.left;
        newW = writeRight = true;
        break;
    case 9:
        left = x, top = y;
        writeLeft = writeTop = true;
        break;
    default:
        return;
    }

    // A handle pulled across the opposite side becomes that side's handle
    // for the rest of the drag. Both sides of the crossed axis are written
    // then, so the frame is right at once, even when the mouse is let go
    // at that very point.
    if (newW && w < 0) {
        // Mirrors each kind across the vertical axis: 1 and 2 swap, 3 and 4 swap, 7 and 8 swap,
        // and the others stay.
        static const int flipX[10] = {0, 2, 1, 4, 3, 5, 6, 8, 7, 9};
        m_dragKind = flipX[m_dragKind];
        left += w;
        w = -w;
        writeLeft = writeRight = true;
    }
    if (newH && h < 0) {
        // Mirrors each kind across the horizontal axis: 1 and 3 swap, 2 and 4 swap, 5 and 6 swap.
        static const int flipY[10] = {0, 3, 4, 1, 2, 6, 5, 7, 8, 9};
        m_dragKind = flipY[m_dragKind];
        top += h;
        h = -h;
        writeTop = writeBottom = true;
    }

    if (writeLeft)
        frame.Left = toThousandths(left, m_width);
    if (writeTop)
        frame.Top = toThousandths(top, m_height);
    if (m_dragKind == 9) {
        frame.Right = int32_t(frame.Left + sizeW);
        frame.Bottom = int32_t(frame.Top + sizeH);
        return;
    }
    // Right and Bottom are written as extent plus the new Left or Top, so they follow a side that
    // was just written.
    if (writeRight)
        frame.Right = toThousandths(w, m_width) + frame.Left;
    if (writeBottom)
        frame.Bottom = toThousandths(h, m_height) + frame.Top;
}

PreviewAction PreviewLayout::AddBPointBtnClick()
{
    show::TSlideRecord* slide = slideAt(firstSelected());
    if (!slide || !slide->Nodes)
        return {};
    // A null from Add still asks for a repaint but reports no change; a new node sits at (100,
    // 100) thousandths from the frame's centre.
    auto* node = static_cast<show::TNodePoint*>(slide->Nodes->Add());
    if (!node)
        return {true, false};
    *node = {100, 100};
    return {true, true};
}

// Removes only the last node; an empty or missing path leaves everything as it is.
PreviewAction PreviewLayout::DelDPointBtnClick()
{
    show::TSlideRecord* slide = slideAt(firstSelected());
    if (!slide || !slide->Nodes || slide->Nodes->Count() == 0)
        return {};
    slide->Nodes->Delete(int32_t(slide->Nodes->Count()) - 1);
    return {true, true};
}

PreviewAction PreviewLayout::VollBtnClick()
{
    show::TSlideRecord* slide = slideAt(firstSelected());
    if (!slide)
        return {};
    const show::TFrameRect whole{0, 0, 1000, 1000};
    // A frame that already covers the whole screen is repainted but not reported as changed.
    const bool changed = !sameFrame(slide->Frame, whole);
    slide->Frame = whole;
    return {true, changed};
}

void PreviewLayout::StartPreView(bool effectPreview)
{
    const int selected = firstSelected();
    if (selected < 0)
        return;
    // A random effect is drawn from a generator seeded from the clock, so
    // each preview of it may show another one.
    uint32_t seed = platform::ClockSeed();
    show::ChooseEffect(*m_show.slide(uint32_t(selected)), seed);
    // The preview plays the group head's transition. A head that never had
    // one chosen (the selected slide is a later member) would show black
    // for the whole transition time; it gets its own choice then.
    const int head = show::CollageGroup(m_show.Slides, selected).First;
    show::TSlideRecord& first = *m_show.slide(uint32_t(head));
    if (head != selected && (first.EffectInUse < 1 || first.EffectInUse > show::kTransitionEffectCount))
        show::ChooseEffect(first, seed);
    // Without effectPreview the old start is kept, so elapsed() goes on counting from the earlier
    // start.
    if (effectPreview)
        m_previewStart = platform::GetTickCount();
}

// The difference is taken modulo 2^32, so a wrap of the tick counter between the start and now
// still gives the right interval.
uint32_t PreviewLayout::elapsed() const
{
    return platform::GetTickCount() - m_previewStart;
}

// Afterwards elapsed() returns about the given value, which lets the preview continue from that
// point.
void PreviewLayout::playFrom(uint32_t elapsed)
{
    m_previewStart = platform::GetTickCount() - elapsed;
}

} // namespace editor
