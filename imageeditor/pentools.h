#pragma once
// The tools that paint with the pen's tip along the mouse: the pen, the
// clone pen, the colour replacer and the retouch pen. A stroke starts with
// a dab where the button goes down and follows the mouse from point to
// point; each segment repaints only the pixels it changed. The tip, its
// softness, density and transparency come from the options.

#include "imageeditor/strokes.h"
#include "imageeditor/tool.h"

namespace imageeditor {

class PenToolBase : public Tool {
public:
    void move(const ToolEvent& event) override;
    void release(const ToolEvent& event) override;
    int cursor(const ToolEvent&) const override { return CursorBrush; }

    const PenState& state() const { return m_state; }

protected:
    PenToolBase(ToolView& view, PenVariant variant) : m_view(view) { m_state.Variant = variant; }
    // The undo snapshot, then the stroke's start with its first dab. False
    // when the snapshot was refused: no stroke.
    bool startStroke(const ToolEvent& event);
    // The stroke's start after its snapshot: tracking and the first dab.
    void begin(const ToolEvent& event);
    // A segment from the stroke's last point to view point (x, y).
    void segment(int32_t x, int32_t y);
    // Where the clone marker stands for the mouse at a view point.
    virtual void showMarker(const ToolEvent&) {}
    virtual void endStroke() {}

    ToolView& m_view;
    PenState m_state;
};

// Paints the button's colour.
class PenTool : public PenToolBase {
public:
    explicit PenTool(ToolView& view) : PenToolBase(view, PenVariant::Pen) {}
    void press(const ToolEvent& event) override;
};

// Shift-click sets the source; a stroke then copies the picture from the
// source with the offset of its first point ("Ausgerichtet": the first
// point since the source was set; "Nicht ausgerichtet": each stroke's own
// start). An X marks the spot copied from.
class CloneTool : public PenToolBase {
public:
    explicit CloneTool(ToolView& view) : PenToolBase(view, PenVariant::Clone) {}
    void press(const ToolEvent& event) override;
    bool sourceSet() const { return m_sourceSet; }

protected:
    void showMarker(const ToolEvent& event) override;
    void endStroke() override;

private:
    bool m_sourceSet = false;
    bool m_destSet = false;
    int32_t m_strokeViewX = 0;
    int32_t m_strokeViewY = 0;
};

// Paints the button's colour over pixels near the other colour (within
// the tolerance, channel by channel).
class ReplaceTool : public PenToolBase {
public:
    explicit ReplaceTool(ToolView& view) : PenToolBase(view, PenVariant::Replace) {}
    void press(const ToolEvent& event) override;
};

// Lightens, darkens, mixes or smears the picture's own pixels ("Retouch-
// Modus"); 24-bit pictures only.
class RetouchTool : public PenToolBase {
public:
    explicit RetouchTool(ToolView& view) : PenToolBase(view, PenVariant::Retouch) {}
    void press(const ToolEvent& event) override;
};

} // namespace imageeditor
