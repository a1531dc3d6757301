#pragma once
// The text tool: a click asks for a text in the dialog "Text hinzufügen";
// once confirmed, the text is set in the document's first colour and
// floats with its top-left corner at the mouse until the next click, which
// the view turns into placing it.

#include "imageeditor/tool.h"

namespace imageeditor {

class TextTool : public Tool {
public:
    explicit TextTool(ToolView& view) : m_view(view) {}
    void press(const ToolEvent& event) override;
    // The float being placed follows the mouse and is dropped by the view.
    void move(const ToolEvent&) override {}
    void release(const ToolEvent&) override {}
    int cursor(const ToolEvent&) const override { return CursorText; }

private:
    ToolView& m_view;
};

} // namespace imageeditor
