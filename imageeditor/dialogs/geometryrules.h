#pragma once
// The rules behind the picture menu's transform dialogs, apart from their
// widgets: which turn the rotate dialog's choice makes, the resize dialog's
// linked width and height, the canvas dialog's centring, the border
// dialog's symmetric sizes, the bulge's strength and the outline the
// perspective dialog draws.

#include "imageeditor/rotatecommand.h"

#include <QPointF>
#include <QSizeF>

#include <array>
#include <cstdint>
#include <optional>

namespace imageeditor {

// "Winkel in Grad": "90", "180", "270" or "Frei:".
enum class RotateAngle { Grad90, Grad180, Grad270, Free };

// The turn the rotate dialog asks for: "Rechts" turns clockwise, so 90
// degrees to the right is RotRight and 270 to the right RotLeft; "Frei:"
// turns by freeDegrees.
RotateChoice RotateChoiceOf(bool rechts, RotateAngle angle, double freeDegrees);

// The resize dialog's width and height, linked while the aspect ratio is
// kept: a new width sets the height to trunc(width * H / W), a new height
// the width to trunc(height * W / H), with W x H the size the dialog opened
// with. The edit set by the rule ignores its own change once, so the two
// edits do not drive each other (and rounding cannot creep back into the
// value just typed).
class AspectLink {
public:
    static constexpr int32_t MinSide = 1;
    static constexpr int32_t MaxSide = 32767;

    AspectLink(int32_t width, int32_t height) : m_width(width), m_height(height) {}

    // The dialog is activated: a pending ignore is dropped.
    void Activate() { m_ignoreNext = false; }
    // The width edit now shows width (the height edit shows height): the
    // value the height edit must take, or nothing when it stays.
    std::optional<int32_t> WidthChanged(int32_t width, int32_t height, bool keep);
    // The same for a new height.
    std::optional<int32_t> HeightChanged(int32_t height, int32_t width, bool keep);
    // "Seitenverhältnis beibehalten" was ticked: the height the height edit
    // must take to fit the width, or nothing when it fits already.
    std::optional<int32_t> Ticked(int32_t width, int32_t height);
    // The side that goes with the other, within the edits' range.
    int32_t HeightFor(int32_t width) const;
    int32_t WidthFor(int32_t height) const;

private:
    std::optional<int32_t> follow(int32_t wanted, int32_t shown, bool keep);

    int32_t m_width;
    int32_t m_height;
    bool m_ignoreNext = false;
};

// The canvas dialog's "Links:" or "Oben:" after the new width or height
// changed: centred, round((newSize - oldSize) / 2) with halves to even,
// within -16000..16000; otherwise it keeps current.
constexpr int32_t MaxCanvasOffset = 16000;
int32_t CanvasOffset(int32_t newSize, int32_t oldSize, bool centred, int32_t current);

// The border dialog's four sizes.
struct BorderSizes {
    int32_t top = 0;
    int32_t bottom = 0;
    int32_t left = 0;
    int32_t right = 0;
    bool operator==(const BorderSizes&) const = default;
    // All four 0: the command does nothing.
    bool empty() const { return top == 0 && bottom == 0 && left == 0 && right == 0; }
};
enum class BorderSide { Top, Bottom, Left, Right };
// One size changed to value; "Symmetrisch" gives it to all four.
BorderSizes BordersAfterChange(BorderSizes sizes, BorderSide side, int32_t value, bool symmetric);

// The exponent the bulge is given for the strength shown: a strength of 0
// (or anything below the edit's least value 0.01, or not a number) is taken
// as 0.01.
double BulgeExponent(double strength);

// The outline of the result drawn in the perspective dialog, corners
// clockwise from the top-left, in a box of size box: perspective shortens
// the squeezed edge (right for a horizontal strength above 0, left below;
// bottom and top for vertical) by strength/2 % of its length at each end;
// skew shifts the top edge right and the bottom edge left by strength/2 %
// of the width (vertical: the left edge down and the right edge up by
// strength/2 % of the height).
std::array<QPointF, 4> PerspectiveOutline(QSizeF box, int strength, bool horizontal, bool perspective);

} // namespace imageeditor
