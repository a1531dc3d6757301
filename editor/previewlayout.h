#pragma once
// The rules of the slide preview on the page "Bild Einstellungen", without
// widgets: the preview's size, where frames and path nodes lie on it, the
// hit test of a frame's handles, dragging frames and nodes with the mouse,
// the node and "Vollbild" buttons, and when the effect preview starts.
//
// Frames and nodes are kept in thousandths of the screen; on the preview
// they are pixels of a W x H surface, converted with x = value * W div 1000
// and value = x * 1000 div W (likewise with H), all integer.

#include "show/slide.h"

#include <QPoint>
#include <QSize>
#include <Qt>

#include <cstdint>
#include <functional>

namespace editor {

// The preview's size in a scroll box of scrollBox on a desktop of desktop:
// W := box width - 10, H := W * desktop height div desktop width; when the
// box height - 10 is less than H, H := box height - 10 and W := H * desktop
// width div desktop height. Never negative; empty for an empty desktop.
QSize PreviewSurfaceSize(QSize scrollBox, QSize desktop);

// A frame in preview pixels, as stored (corners not put in order): width
// and height may be negative.
struct PreviewFrame {
    int32_t left, top, width, height;
};
PreviewFrame FrameOnPreview(const show::TFrameRect& frame, int32_t W, int32_t H);

// The start of a slide's drawn path: the middle of its frame.
QPoint PathCentre(const show::TFrameRect& frame, int32_t W, int32_t H);
// Node i of a path whose start is centre, in preview pixels.
QPoint NodeOnPreview(QPoint centre, const show::TNodePoint& node, int32_t W, int32_t H);

// What the hit test of one frame found. Kinds: 1 top-left, 2 top-right,
// 3 bottom-left, 4 bottom-right corner, 5 top, 6 bottom, 7 left, 8 right
// edge middle, 9 inside, 0 nothing. The grab offset is the mouse position
// minus the grabbed handle's (only the axis a handle moves for 5 to 8).
struct DragHit {
    int kind = 0;
    int32_t grabX = 0;
    int32_t grabY = 0;
    Qt::CursorShape cursor = Qt::ArrowCursor; // meaningful when kind > 0
};
// Hit test of frame at the mouse position (x, y): handles within 3 pixels
// either way, tried in kind order; the first that hits decides.
DragHit setdragmod(int32_t x, int32_t y, const PreviewFrame& frame);

// What a mouse event or button did.
struct PreviewAction {
    bool repaint = false;      // the preview needs composing again
    bool slideChanged = false; // a slide's frame or path was changed
};

class PreviewLayout {
public:
    // firstSelected gives the slide of the first selected row (-1: none).
    PreviewLayout(show::ShowDocument& show, std::function<int()> firstSelected);

    // The preview surface's size, which the mouse positions refer to.
    void setSurface(int32_t width, int32_t height);
    int32_t width() const { return m_width; }
    int32_t height() const { return m_height; }

    // The slide of the first selected row, or -1 when there is none or it
    // names no slide.
    int firstSelected() const;

    // The mouse on the preview at (x, y).
    PreviewAction PaintBox1MouseDown(int32_t x, int32_t y);
    PreviewAction PaintBox1MouseMove(int32_t x, int32_t y);
    PreviewAction PaintBox1MouseUp(int32_t x, int32_t y);
    // Moves the grabbed part of the dragged slide's frame so that the
    // grabbed handle lies at (x, y) less the grab offset. A handle pulled
    // across the opposite side takes over that side for the rest of the drag.
    // At the very point of the press the frame is as it was then: a click
    // without a move changes nothing.
    void dragit(int32_t x, int32_t y);

    // The buttons: a node (100, 100) appended to the first selected slide's
    // path; its last node removed; its frame made the whole screen.
    PreviewAction AddBPointBtnClick();
    PreviewAction DelDPointBtnClick();
    PreviewAction VollBtnClick();

    // The effect preview of the first selected slide: its transition is
    // chosen (a random one, from a generator seeded from the clock, for
    // "Zufällig"); with effectPreview the preview start becomes now, so the
    // transition plays, otherwise the preview start stays.
    void StartPreView(bool effectPreview);
    // Milliseconds since the preview start.
    uint32_t elapsed() const;
    // The preview start put elapsed milliseconds before now.
    void playFrom(uint32_t elapsed);

    enum DragState { NoDrag = 0, FrameDrag = 1, NodeDrag = 2 };
    DragState dragState() const { return m_dragState; }
    int dragKind() const { return m_dragKind; }
    int draggedSlide() const { return m_draggedSlide; }
    int draggedNode() const { return m_draggedNode; }
    uint32_t previewStart() const { return m_previewStart; }
    // The mouse pointer the preview should show.
    Qt::CursorShape cursor() const { return m_cursor; }

private:
    show::TSlideRecord* slideAt(int index) const;
    show::TNodePoint* draggedNodePoint() const;
    void moveNode(int32_t x, int32_t y);
    // Whether the dragged frame or node differs from when the press took it.
    bool dragChangedSlide() const;

    show::ShowDocument& m_show;
    std::function<int()> m_firstSelected;
    int32_t m_width = 0;
    int32_t m_height = 0;

    uint32_t m_previewStart = 0;
    DragState m_dragState = NoDrag;
    int m_dragKind = 0;
    int m_draggedSlide = -1;
    int32_t m_grabX = 0;
    int32_t m_grabY = 0;
    int m_draggedNode = -1;
    int m_nodeSlide = -1;
    show::TNodePoint m_nodeStart{0, 0};
    show::TFrameRect m_frameAtPress{0, 0, 0, 0};
    int32_t m_pressX = 0;
    int32_t m_pressY = 0;
    int m_pressKind = 0;
    Qt::CursorShape m_cursor = Qt::ArrowCursor;
};

} // namespace editor
