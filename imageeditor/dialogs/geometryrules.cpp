/*
 * Implements the rules behind the transform dialogs. They map the rotate choice to degrees, link
 * the resize dialog's sides, centre the canvas, keep border sizes symmetric, floor the bulge
 * exponent and draw the perspective outline. Each is a plain calculation except AspectLink. In
 * AspectLink, m_ignoreNext arms when the link sets the other edit, and the change that edit then
 * reports is swallowed once.
 */
#include "imageeditor/dialogs/geometryrules.h"

#include "filters/geometry.h"

#include <algorithm>
#include <cmath>

namespace imageeditor {

RotateChoice RotateChoiceOf(bool rechts, RotateAngle angle, double freeDegrees)
{
    RotateChoice choice;
    choice.right = rechts;
    switch (angle) {
    case RotateAngle::Grad90: choice.degrees = 90; break;
    case RotateAngle::Grad180: choice.degrees = 180; break;
    case RotateAngle::Grad270: choice.degrees = 270; break;
    case RotateAngle::Free:
        // A free turn leaves degrees at 0 and carries its angle in freeAngle.
        choice.degrees = 0;
        choice.freeAngle = freeDegrees;
        break;
    }
    return choice;
}

int32_t AspectLink::HeightFor(int32_t width) const
{
    // The result is clamped to 1..32767 so an extreme ratio stays in the edit's range. For
    // example, opened at 100 x 50, a width of 30 gives a height of 15.
    return std::clamp(filters::keptAspect(width, m_width, m_height), MinSide, MaxSide);
}

int32_t AspectLink::WidthFor(int32_t height) const
{
    return std::clamp(filters::keptAspect(height, m_height, m_width), MinSide, MaxSide);
}

std::optional<int32_t> AspectLink::follow(int32_t wanted, int32_t shown, bool keep)
{
    // The change this link caused itself is used up here and yields nothing, so the two edits stop
    // driving each other.
    if (m_ignoreNext) {
        m_ignoreNext = false;
        return std::nullopt;
    }
    // An edit already showing the value reports no change, so the ignore is
    // only armed for a change that will come.
    if (!keep || wanted == shown)
        return std::nullopt;
    // Armed for the report coming back from the edit about to be set.
    m_ignoreNext = true;
    return wanted;
}

std::optional<int32_t> AspectLink::WidthChanged(int32_t width, int32_t height, bool keep)
{
    return follow(HeightFor(width), height, keep);
}

std::optional<int32_t> AspectLink::HeightChanged(int32_t height, int32_t width, bool keep)
{
    return follow(WidthFor(height), width, keep);
}

std::optional<int32_t> AspectLink::Ticked(int32_t width, int32_t height)
{
    // Ticking starts fresh, so an ignore left from earlier cannot swallow the height set now.
    m_ignoreNext = false;
    return follow(HeightFor(width), height, true);
}

int32_t CanvasOffset(int32_t newSize, int32_t oldSize, bool centred, int32_t current)
{
    if (!centred)
        return current;
    // The offset is clamped to -16000..16000.
    return std::clamp(filters::centredOffset(newSize, oldSize), -MaxCanvasOffset, MaxCanvasOffset);
}

BorderSizes BordersAfterChange(BorderSizes sizes, BorderSide side, int32_t value, bool symmetric)
{
    // Symmetric ignores side: all four sizes take the new value.
    if (symmetric)
        return {value, value, value, value};
    switch (side) {
    case BorderSide::Top: sizes.top = value; break;
    case BorderSide::Bottom: sizes.bottom = value; break;
    case BorderSide::Left: sizes.left = value; break;
    case BorderSide::Right: sizes.right = value; break;
    }
    return sizes;
}

double BulgeExponent(double strength)
{
    // NaN compares false with everything, so it is tested on its own before the floor.
    return std::isnan(strength) || strength < 0.01 ? 0.01 : strength;
}

std::array<QPointF, 4> PerspectiveOutline(QSizeF box, int strength, bool horizontal, bool perspective)
{
    const double w = box.width(), h = box.height();
    QPointF tl(0, 0), tr(w, 0), br(w, h), bl(0, h);
    // For example, strength 40 in a box 200 high gives part 0.2: the right edge loses 40 at the
    // top and 40 at the bottom.
    const double part = std::abs(strength) / 200.0; // strength/2 % at each end
    if (perspective) {
        if (horizontal && strength >= 0) {
            tr.ry() += h * part;
            br.ry() -= h * part;
        } else if (horizontal) {
            tl.ry() += h * part;
            bl.ry() -= h * part;
        } else if (strength >= 0) {
            bl.rx() += w * part;
            br.rx() -= w * part;
        } else {
            tl.rx() += w * part;
            tr.rx() -= w * part;
        }
    } else {
        // Skew keeps the sign, so a negative strength shifts the other way. For example, strength
        // 20 in a box 200 wide moves the top edge right by 20 and the bottom edge left by 20.
        const double shift = strength / 200.0;
        if (horizontal) {
            tl.rx() += w * shift;
            tr.rx() += w * shift;
            bl.rx() -= w * shift;
            br.rx() -= w * shift;
        } else {
            tl.ry() += h * shift;
            bl.ry() += h * shift;
            tr.ry() -= h * shift;
            br.ry() -= h * shift;
        }
    }
    return {tl, tr, br, bl};
}

} // namespace imageeditor
