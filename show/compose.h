#pragma once
// ComposeSlide: one screen of a running show, painted onto the off-screen
// 24-bit surface. The background colour of the group's first slide, then the
// picture of every slide of the collage group in its frame, moved along its
// path, and each slide's comment with its outline.
//
// The pieces of the layout are public so the editor's preview can use them.

#include "platform/gdi.h"
#include "show/slide.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace show {

// What a composition tells its caller.
struct Composition {
    bool Composed = false;          // false: the index was outside the list
    int32_t Head = -1;              // the group's first slide
    int32_t EffectInUse = 0;        // the head's transition for this run
    int32_t TransTime = 0;          // the head's transition time
    bool TransitionRunning = false; // TransTime >= elapsed
    uint32_t SeedAfter = 0;         // the generator after the composition's draws
};

// Composes the group of slide current onto work, resized to width x height,
// at elapsed milliseconds into the slide. The random placements draw from a
// generator seeded with showSeed, so they repeat on every tick; where it is
// left is SeedAfter, which the transition's random patterns go on from.
// desktopWidth scales the comment fonts (0: the primary screen's width).
// Neither the list (its current element included) nor the global generator
// is changed.
Composition ComposeSlide(const TDynaArray& slides, int32_t current, int32_t width, int32_t height, int32_t elapsed,
                         uint32_t showSeed, platform::GdiBitmap& work, int32_t desktopWidth = 0);

// What ComposeSlide would tell, without painting anything.
Composition DescribeComposition(const TDynaArray& slides, int32_t current, int32_t elapsed);

// Everything a show composition's pixels depend on besides the slides
// themselves. Time enters only through the members' path offsets, so two
// compositions of a slide standing still have equal inputs and paint the
// same surface: it need not be composed again.
struct CompositionInputs {
    struct Member {
        uint64_t Picture = 0;            // the member's picture (its identity)
        int32_t Dx = 0, Dy = 0;          // its path offset
        int32_t SubX = 0, SubY = 0;      // and its 256ths of a pixel (smooth playback)
        int32_t View[4] = {0, 0, 0, 0};  // its zoom's view, in 2^-24 of the picture (none: 0)
        bool operator==(const Member&) const = default;
    };
    int32_t Current = -1;
    int32_t Width = 0, Height = 0;
    uint32_t ShowSeed = 0;
    int32_t DesktopWidth = 0; // as the comment fonts are scaled against
    std::vector<Member> Members;
    bool operator==(const CompositionInputs&) const = default;
};
// The inputs of ComposeSlide with these arguments (with subPixel, as
// ComposeOptions::SubPixel composes at elapsed + subMs).
CompositionInputs CompositionInputsAt(const TDynaArray& slides, int32_t current, int32_t width, int32_t height,
                                      int32_t elapsed, uint32_t showSeed, int32_t desktopWidth = 0,
                                      bool subPixel = false, double subMs = 0.0);

// Pictures as a show draws them, scaled to the size they take on the
// surface, kept from one composition to the next. A picture moving along
// its path keeps its size, so drawing it again is a copy of rows instead of
// sampling the big photo anew. The pictures are known by their identity in
// the picture store, and it is emptied of what a composition did not draw.
class ScaledPictures {
public:
    // The picture drawn at pw x ph, made on first use; null when there is
    // no memory for it (the picture is then drawn directly).
    const QImage* get(uint64_t identity, const raster::TDibRecord& picture, int32_t pw, int32_t ph);
    // Forgets every picture not asked for since the last call.
    void keepOnlyUsed();
    void clear() { m_pictures.clear(); }
    // Takes over the other's pictures (made for a composition elsewhere),
    // counted as asked for.
    void adopt(ScaledPictures&& other);

    // The copy of the picture (its identity, a copy of cw x ch of it)
    // reduced to a 2^level-th of its size by area averaging (24 bits;
    // level 0 converts a picture of another depth), made on first use;
    // null when there is no memory for it.
    const QImage* reduced(uint64_t identity, const raster::TDibRecord& copy, int32_t level);

private:
    struct Entry {
        uint64_t Identity;
        int32_t Width, Height;
        QImage Scaled;
        bool Used;
        int32_t Level = -1; // a zoom's reduced copy of a Width x Height copy
    };
    std::vector<Entry> m_pictures;
};

// How a composition may differ from the show's (the editor's preview of a
// slide). The defaults compose exactly as the show does.
struct ComposeOptions {
    // false: every picture stays at its placed position.
    bool PathOffsets = true;
    // true: pictures are drawn whatever their PictureVisible says.
    bool DrawHiddenPictures = false;
    // Called for each member of the group with the surface, the member's
    // index in the list and the member: right after its picture's turn
    // (also when it drew none), and right after its comment's turn.
    using MemberHook = std::function<void(platform::GdiBitmap& work, int32_t index, const TSlideRecord& member)>;
    MemberHook AfterPicture;
    MemberHook AfterComment;
    // Where pictures moving along a path are kept at their drawn size
    // (none: they are sampled anew each time).
    ScaledPictures* Scaled = nullptr;
    // Pictures with a zoom show their start view when PathOffsets is false
    // (unless PlayZoom), and all of themselves when Zoom is false (the
    // preview, over which the views are marked).
    bool Zoom = true;
    // true: a zoom moves as in the show also where pictures stay at their
    // place (the preview playing it).
    bool PlayZoom = false;
    // Smooth playback: the composition is for elapsed + SubMs milliseconds,
    // and a picture on a path is placed to a 256th of a pixel (its edges and
    // pixels blended with their neighbours) instead of the path's whole
    // thousandths and pixels.
    bool SubPixel = false;
    double SubMs = 0.0;
};
Composition ComposeSlide(const TDynaArray& slides, int32_t current, int32_t width, int32_t height, int32_t elapsed,
                         uint32_t showSeed, platform::GdiBitmap& work, int32_t desktopWidth,
                         const ComposeOptions& options);

// A view of a picture: a rectangle in fractions of its width (Left,
// Right) and height (Top, Bottom), in real numbers.
struct ZoomView {
    double Left = 0, Top = 0, Right = 1, Bottom = 1;
};
// The view of a slide's picture elapsed milliseconds into the slide; false
// when the slide has no zoom (ZoomOn not 1). During the transition it is
// the start view; over the pause it moves to the end view, eased by
// ZoomEasing; after the pause the end view stays. The views are taken in
// the picture (corners in either order, inside it, at least a millionth
// wide and high); with keepAspect each is widened to the picture's
// proportions about its centre, so the box, which has them, shows no
// picture stretched.
bool ZoomViewAt(const TSlideRecord& slide, double elapsed, ZoomView& view);
// The size of the copy of a w x h picture a zoom draws from when its box
// is pw x ph: the smallest of the picture's proportions that gives at
// least one picture pixel per box pixel for the view that shows the least
// of it, at most the picture's own size.
void ZoomCopySize(const TSlideRecord& slide, int32_t w, int32_t h, int32_t pw, int32_t ph, int32_t& cw, int32_t& ch);

// 24-bit pixels (blue, green, red) in rows Stride bytes apart, the top row
// at Top.
struct PixelPlane {
    const uint8_t* Top = nullptr;
    ptrdiff_t Stride = 0;
    int32_t Width = 0, Height = 0;
};
// Draws the part (left..right, top..bottom, in plane pixels, real numbers)
// of source scaled onto the w x h box of surface (Format_BGR888) at
// (x, y), the box moved by (fx / 256, fy / 256) of a pixel (whole pixels
// of that included): each box pixel is the bilinear mix of the four source
// pixels around the point it shows (taken at the plane's edge beyond it),
// to a 128th of a pixel. Moved by a fraction, the box reaches one column
// (row) further, as DrawShifted's picture does: its first and last columns
// (rows) show the view's edge, mixed with the surface's own pixel by how
// much of them the box covers (256 - fx and fx of 256), so its edges move
// as smoothly as its content. What lies beside the surface is left out.
void DrawView(QImage& surface, const PixelPlane& source, double left, double top, double right, double bottom,
              int32_t x, int32_t y, int32_t w, int32_t h, int32_t fx = 0, int32_t fy = 0);

// Whether every picture of the group of slide current can be drawn at
// once on a width x height surface (its copy at the drawn size is there, or
// is cheap to make); the others are asked for in the background, and ready
// (may be empty) runs on the store's thread as each of them is there.
bool PrepareGroupPictures(const TDynaArray& slides, int32_t current, int32_t width, int32_t height,
                          const std::function<void()>& ready = {});

// The width of the primary screen.
int32_t DesktopWidth();

// A rectangle in surface pixels.
struct PixelRect {
    int32_t X, Y, W, H;
    bool operator==(const PixelRect&) const = default;
};

// The slide's frame box on a width x height surface (at least 1 x 1).
PixelRect FrameBox(const TFrameRect& frame, int32_t width, int32_t height);
// The picture's size in its box: the box, or with keepAspect the largest
// size of the picture's proportions that fits. A picture without pixels
// takes the box.
void PictureSize(const PixelRect& box, bool keepAspect, int32_t pictureWidth, int32_t pictureHeight,
                 int32_t& pw, int32_t& ph);
// The picture's top-left corner in its box by placement (9 draws two
// random numbers from seed).
void PlacePicture(const PixelRect& box, int32_t placement, int32_t pw, int32_t ph, int32_t& px, int32_t& py,
                  uint32_t& seed);
// The movement path's offset in surface pixels at elapsed milliseconds.
void PathOffset(const TSlideRecord& slide, int32_t elapsed, int32_t width, int32_t height, int32_t& dx, int32_t& dy);
// The same, exact: at elapsed milliseconds (a fraction included), the
// straight line between the nodes without rounding to thousandths or
// pixels, in 256ths of a pixel (rounded to the nearest).
void PathOffsetExact(const TSlideRecord& slide, double elapsed, int32_t width, int32_t height, int32_t& dx256,
                     int32_t& dy256);
// Draws picture (Format_BGR888) onto surface (the same format) with its top
// left corner at (x + fx / 256, y + fy / 256), fx and fy in 0..255: every
// pixel is the bilinear mix of the four picture pixels it covers, with the
// surface's own pixels beside the picture's edges. fx = fy = 0 copies.
void DrawShifted(QImage& surface, const QImage& picture, int32_t x, int32_t y, int32_t fx, int32_t fy);
// The comment's lines: CR dropped, split at LF, an empty line as one space,
// no empty line after a final line break.
QStringList CommentLines(const QString& comment);

} // namespace show
