#pragma once
// The tools that select by shape and by colour: the free selection (a
// lasso drawn with the mouse) and the magic wand (the pixels of like
// colour joined to the clicked one). Both add to the selection with Shift,
// take away from it with Ctrl, and replace it otherwise; pressed inside the
// selection without keys they move it (left button) or clear it (right).

#include "imageeditor/tool.h"
#include "raster/dibrecord.h"

#include <QPoint>

#include <vector>

namespace imageeditor {

class Document;

// Fills the polygon through points (image coordinates, closed from the
// last point back to the first) into the 1-bit mask with value: every pixel
// whose centre lies inside by the even-odd rule, and the pixels of its
// edges (lines between the points, both ends included). Fewer than two
// points draw nothing; parts outside the mask are left out.
void FillPolygon(const raster::TDibRecord& mask, const std::vector<QPoint>& points, uint32_t value);

// Selects the region of the picture a flood fill from (x, y) (image
// coordinates) with tolerance reaches, by filling a copy of the picture with
// a value other than the clicked pixel's (0, or the last colour when that
// pixel is 0) and taking every pixel the fill changed: with Shift into the
// selection, with Ctrl out of it, otherwise as the new selection. Pixels of
// the region that already hold the fill value do not change and so stay as
// they were. False, with the memory message shown and the selection as it
// was, when the copies cannot be made.
bool MagicWand(Document& doc, int32_t x, int32_t y, bool shift, bool ctrl, int32_t tolerance);

class FreeSelectTool : public Tool {
public:
    explicit FreeSelectTool(ToolView& view) : m_view(view) {}
    void press(const ToolEvent& event) override;
    void move(const ToolEvent& event) override;
    void release(const ToolEvent& event) override;
    int cursor(const ToolEvent& event) const override;

    // The lasso's points so far, view coordinates.
    const std::vector<QPoint>& lasso() const { return m_lasso; }

private:
    ToolView& m_view;
    std::vector<QPoint> m_lasso;
};

// The wand reaches as far as the tolerance (TolEdit) of the options.
class MagicWandTool : public Tool {
public:
    explicit MagicWandTool(ToolView& view) : m_view(view) {}
    void press(const ToolEvent& event) override;
    void move(const ToolEvent&) override {}
    void release(const ToolEvent&) override {}
    int cursor(const ToolEvent& event) const override;

private:
    ToolView& m_view;
};

} // namespace imageeditor
