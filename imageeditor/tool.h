#pragma once
// The mouse tools of the document view. The view hands every button press,
// move and release over its picture to the chosen tool as a ToolEvent; a
// tool works on the document and asks the view only for what ToolView
// offers (zoom, scrolling, the rubber band), never for the editor window.
//
// The view itself handles what is the same for every tool: the drawing
// colour chosen by the button, the click that places a pasted float, the
// moving and dropping of a float (DragMode 98 and 99) and the status texts.

#include <QPoint>
#include <QSize>
#include <Qt>

#include <cstdint>

namespace imageeditor {

class Document;
struct ToolOptions;

struct ToolEvent {
    Qt::MouseButton button = Qt::NoButton; // pressed or released; none for a move
    bool shift = false;
    bool ctrl = false;
    int32_t x = 0; // view coordinates
    int32_t y = 0;
};

// The view's mouse cursors, by the editor's cursor numbers (0 the default).
enum CursorNumber : int {
    CursorDefault = 0,
    CursorDrag = 1,
    CursorZoom = 2,
    CursorBrush = 3,
    CursorCross = 4,
    CursorLine = 5,
    CursorShape = 6,
    CursorSelect = 7,
    CursorFreeSelect = 8,
    CursorPipette = 9,
    CursorText = 10,
    CursorMagicWand = 11,
    CursorFill = 12,
    CursorMagicWandPlus = 13,
    CursorMagicWandMinus = 14,
    CursorSelectPlus = 15,
    CursorSelectMinus = 16,
    CursorFreeSelectPlus = 17,
    CursorFreeSelectMinus = 18,
};

// What a tool may ask of the view.
class ToolView {
public:
    virtual ~ToolView() = default;

    virtual Document& document() = 0;
    // One zoom step about a view point.
    virtual void ZoomIn(int32_t x, int32_t y) = 0;
    virtual void ZoomOut(int32_t x, int32_t y) = 0;
    // Horizontal and vertical scroll positions; setting keeps them in range.
    virtual QPoint scrollPosition() const = 0;
    virtual void setScrollPosition(QPoint position) = 0;
    // The zoomed picture's size in view pixels.
    virtual QSize paintBoxSize() const = 0;

    enum class Band { None, Line, Rectangle, Ellipse };
    // The rubber band from one view point to another, drawn inverted over
    // the picture; it replaces the one shown before (Band::None erases it).
    // A rectangle covers from..to less one in each direction, an ellipse
    // touches that box, a line leaves out its end point.
    virtual void setRubberBand(Band band, QPoint from, QPoint to) = 0;
    // The free selection's line, drawn inverted like the rubber band: a
    // new point joins it with a line from the last one; clearing erases it.
    virtual void lassoAppend(QPoint point) = 0;
    virtual void lassoClear() = 0;
    // The clone pen's marker, an X centred on a view point; hidden with
    // shown false.
    virtual void setCloneMarker(bool shown, QPoint centre) = 0;
    // The options of the editor window's tool pages.
    virtual const ToolOptions& options() const = 0;
};

class Tool {
public:
    virtual ~Tool() = default;
    virtual void press(const ToolEvent& event) = 0;
    virtual void move(const ToolEvent& event) = 0;
    virtual void release(const ToolEvent& event) = 0;
    // The mouse moving over the picture while no action is in progress.
    virtual void hover(const ToolEvent&) {}
    // The cursor over the picture while no action is in progress.
    virtual int cursor(const ToolEvent& event) const = 0;
};

} // namespace imageeditor
