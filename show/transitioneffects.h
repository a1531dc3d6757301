#pragma once
// The effect functions of the transition engine, one per effect number, for
// the effect table of transitions.cpp, and what the files holding them share.
// Each fills every row of the frame's output.
//
// Only the engine's own files include this header.

#include "show/transitionrows.h"
#include "show/transitions.h"

#include <atomic>

namespace show::transition {

// The grid of effects 19 to 29: cells ph wide and pw high, counted from the
// bottom-left corner.

// Whether a surface is big enough for the grid (at least 20 pixels each way).
inline bool hasGrid(const Frame& f)
{
    return f.pw > 0 && f.ph > 0;
}

// The part of the surface whose cells take part, as a column range and a
// row range.
struct Region {
    int64_t x0, x1, y0, y1; // [x0, x1) x [y0, y1)
};

inline Region wholeSurface(const Frame& f)
{
    return {0, f.W, 0, f.H};
}

// The cells within m of a corner (22 to 29): 0 top left, 1 top right,
// 2 bottom left, 3 bottom right.
Region cornerRegion(const Frame& f, int32_t corner);

// The scatter effects (21, 26 to 29) draw from the generator pixel by pixel,
// and how many numbers a pixel draws depends on the numbers before it: the
// draws are one chain through the whole frame. To split a frame into bands
// of rows, one thread walks the chain, in order, and leaves which pixels are
// new as a mask, row after row; the bands copy by the mask as its rows come.
// A frame whose scatter is set draws by its mask; without one it draws as
// it goes from *seed (an output like the pictures, all rows in one call).
struct ScatterMask {
    Region region{};            // the pixels that draw
    size_t words = 0;           // 64-bit words per row of the region
    std::vector<uint64_t> bits; // bit x - x0 of word row (y - y0): the pixel is new
    // The rows of the region, from its bottom, whose bits are final.
    std::atomic<int32_t> rowsDone{0};

    // Returns once at least `rows` rows are done, with what they hold
    // visible; returns the rows done.
    int32_t waitForRows(int32_t rows) const
    {
        int32_t done = rowsDone.load(std::memory_order_acquire);
        while (done < rows) {
            rowsDone.wait(done, std::memory_order_acquire);
            done = rowsDone.load(std::memory_order_acquire);
        }
        return done;
    }
};

// For effects 21 and 26 to 29 on a surface with a grid: gives mask its
// region and room for its bits, with no row done, and returns true. Other
// effects (and surfaces without a grid, where the scatter draws nothing)
// return false.
bool planScatter(const Frame& f, int32_t effect, ScatterMask& mask);
// The region planScatter would give, without the room for the bits.
bool scatterRegion(const Frame& f, int32_t effect, Region& region);

// Makes the frame's draws into a mask from planScatter, from seed in the
// rules' order, and returns the state they leave. Each row is released to
// waitForRows as soon as it is done, though a thread asleep in it is woken
// only once per batch of rows; when the call ends, all rows are released
// and every waiter woken, whether it ends by returning or by an exception.
// With stop given, the walk ends with ScatterStopped thrown as soon as it
// finds *stop set after a row (the rows not done are then all zero).
struct ScatterStopped {};
uint32_t drawScatter(const Frame& f, uint32_t seed, ScatterMask& mask, const std::atomic<bool>* stop = nullptr);

// The frame of a width x height surface at elapsed ms of a transition of
// duration ms, with every quantity of the rules worked out and no pictures.
Frame frameOfSize(int32_t width, int32_t height, int32_t elapsed, int32_t duration);

} // namespace show::transition

namespace show {

// The draws of one scatter frame made by a ScatterAhead: the mask, which a
// frame copies by as its rows come, and the generator's state they leave.
struct ScatterAhead::Draws {
    // What the draws depend on.
    int32_t W = 0, H = 0, J = 0, K = 0;
    transition::Region region{};
    uint32_t seed = 0;

    transition::ScatterMask mask;
    uint32_t seedAfter = 0; // once done
    bool complete = false;  // once done: the walk went through
    std::atomic<bool> done{false};
    // Set to end a walk no frame waits for.
    std::atomic<bool> stop{false};

    // Whether these are the draws of frame f from seed, for an effect whose
    // region is r.
    bool serve(const transition::Frame& f, const transition::Region& r, uint32_t from) const
    {
        return f.W == W && f.H == H && f.J == J && f.K == K && from == seed && r.x0 == region.x0 &&
               r.x1 == region.x1 && r.y0 == region.y0 && r.y1 == region.y1;
    }
    // Waits until the draws are all made; false when the walk broke off
    // (there was no memory for it), and the mask is not to be used.
    bool waitUntilDone() const
    {
        done.wait(false, std::memory_order_acquire);
        return complete;
    }
};

} // namespace show

namespace show::transition {

// transitioneffects.cpp
void fxNone(const Frame& f); // the start picture, also for numbers without an effect
void fxAlphaBlend(const Frame& f);
void fxWipeLeft(const Frame& f);
void fxWipeRight(const Frame& f);
void fxWipeDown(const Frame& f);
void fxWipeUp(const Frame& f);
void fxCurtainTop(const Frame& f);
void fxCurtainLeft(const Frame& f);
void fxCurtainCentre(const Frame& f);
void fxCurtainRight(const Frame& f);
void fxCurtainBottom(const Frame& f);
void fxZoom(const Frame& f);
void fxBlindsTop(const Frame& f);
void fxBlindsLeft(const Frame& f);
void fxBlindsBottom(const Frame& f);
void fxBlindsRight(const Frame& f);
void fxStripesTop(const Frame& f);
void fxStripesBottom(const Frame& f);
void fxStripesBoth(const Frame& f);
void fxRectGrow(const Frame& f);
void fxRectTravel(const Frame& f);
void fxRectTopLeft(const Frame& f);
void fxRectTopRight(const Frame& f);
void fxRectBottomLeft(const Frame& f);
void fxRectBottomRight(const Frame& f);
void fxCircleClosing(const Frame& f);
void fxCircleOpening(const Frame& f);
void fxRings(const Frame& f);
void fxRadarSingle(const Frame& f);
void fxRadarDouble(const Frame& f);

// transitionscatter.cpp
void fxScatterAll(const Frame& f);
void fxScatterTopLeft(const Frame& f);
void fxScatterTopRight(const Frame& f);
void fxScatterBottomLeft(const Frame& f);
void fxScatterBottomRight(const Frame& f);

// spiraltable.cpp
void fxSpiralSmooth(const Frame& f);
void fxSpiralJagged(const Frame& f);

} // namespace show::transition
