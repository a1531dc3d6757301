#pragma once
// The tools that look at, select and move parts of the picture: the zoom
// tool, the hand (panning the view, or moving the selection when pressed
// inside it) and the rectangle selection.

#include "imageeditor/tool.h"

namespace imageeditor {

// Left button: one zoom step in about the point; right button: one out.
class ZoomTool : public Tool {
public:
    explicit ZoomTool(ToolView& view) : m_view(view) {}
    void press(const ToolEvent& event) override;
    void move(const ToolEvent&) override {}
    void release(const ToolEvent&) override {}
    int cursor(const ToolEvent&) const override { return CursorZoom; }

private:
    ToolView& m_view;
};

// Pressed inside the selection it lifts the selection (or the float) and
// moves it with the mouse; elsewhere it pans the view so the picture
// follows the mouse.
class HandTool : public Tool {
public:
    explicit HandTool(ToolView& view) : m_view(view) {}
    void press(const ToolEvent& event) override;
    void move(const ToolEvent& event) override;
    void release(const ToolEvent& event) override;
    int cursor(const ToolEvent&) const override { return CursorDrag; }

private:
    void pan(const ToolEvent& event);
    ToolView& m_view;
};

// Drags a box (a rectangle, or an ellipse for the figures "Ellipse" and
// "Kreis" of the options; "Quadrat" and "Kreis" square) into the selection
// mask: with Shift it adds to the
// selection, with Ctrl it takes the box away, with neither the box becomes
// the selection. Pressed inside the selection without keys, the left
// button moves the selection and the right button clears it.
class SelectTool : public Tool {
public:
    explicit SelectTool(ToolView& view) : m_view(view) {}
    void press(const ToolEvent& event) override;
    void move(const ToolEvent& event) override;
    void release(const ToolEvent& event) override;
    int cursor(const ToolEvent& event) const override;

private:
    ToolView& m_view;
};

// The mask bit under the event's point is 1.
bool InsideSelection(const Document& doc, const ToolEvent& event);
// The cursor of a selecting tool: its plus cursor with Shift, its minus
// cursor with Ctrl, the hand inside the selection, else its own.
int SelectingCursor(const Document& doc, const ToolEvent& event, int own, int plus, int minus);
// A selecting tool's press that goes to the selection itself (inside it,
// neither Shift nor Ctrl held), done as PressInsideSelection does; false
// when the tool is to select.
bool PressOnSelection(Document& doc, const ToolEvent& event);
// The rubber band of a box drag to the event's point: the current point,
// squared for "Quadrat" and "Kreis", a rectangle or an ellipse as the
// figure asks. clampToBox keeps the point inside the view.
void DragBox(ToolView& view, const ToolEvent& event, bool clampToBox);
// What the select, free select and magic wand tools do when pressed inside
// the selection without Shift and Ctrl: the right button ends the float and
// clears the selection, the left button moves the selection; both after
// their undo snapshot.
void PressInsideSelection(Document& doc, const ToolEvent& event);

} // namespace imageeditor
