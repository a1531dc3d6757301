#pragma once
// The tools that draw figures and pick colours: the line and the shape
// (dragged as a rubber band and drawn at the button's release, behind a
// floating selection), the paint bucket and the pipette.

#include "imageeditor/tool.h"

namespace imageeditor {

// A line of the options' width (BreitEdit) in the button's colour.
class LineTool : public Tool {
public:
    explicit LineTool(ToolView& view) : m_view(view) {}
    void press(const ToolEvent& event) override;
    void move(const ToolEvent& event) override;
    void release(const ToolEvent& event) override;
    int cursor(const ToolEvent&) const override { return CursorLine; }

private:
    ToolView& m_view;
};

// A rectangle or an ellipse (TypBox; "Quadrat" and "Kreis" square),
// outlined or filled (StilBox), in the button's colour.
class ShapeTool : public Tool {
public:
    explicit ShapeTool(ToolView& view) : m_view(view) {}
    void press(const ToolEvent& event) override;
    void move(const ToolEvent& event) override;
    void release(const ToolEvent& event) override;
    int cursor(const ToolEvent&) const override { return CursorShape; }

private:
    ToolView& m_view;
};

// Fills the region of like colour around the point (within the selection
// when one exists) in the options' fill style: the button's colour, the
// pattern, or a gradient from the button's colour to the other one.
class FillTool : public Tool {
public:
    explicit FillTool(ToolView& view) : m_view(view) {}
    void press(const ToolEvent& event) override;
    void move(const ToolEvent&) override {}
    void release(const ToolEvent&) override {}
    int cursor(const ToolEvent&) const override { return CursorFill; }

private:
    ToolView& m_view;
};

// Takes the colour under the point as the first (left button) or second
// (right button) colour, and shows the colour under the mouse as it moves.
class PipetteTool : public Tool {
public:
    explicit PipetteTool(ToolView& view) : m_view(view) {}
    void press(const ToolEvent& event) override;
    void move(const ToolEvent&) override {}
    void release(const ToolEvent&) override {}
    void hover(const ToolEvent& event) override;
    int cursor(const ToolEvent&) const override { return CursorPipette; }

private:
    ToolView& m_view;
};

} // namespace imageeditor
