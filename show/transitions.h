#pragma once
// The transition engine: one frame of the change from the picture on screen
// (the start picture) to the newly composed slide (the target picture), at a
// given time into the transition, for each of the 36 effects.
//
// Every frame follows the effect's pixel rules exactly, however the engine
// gets there: the same three pictures, times and generator seed always give
// the same bytes. The effects that scatter pixels at random draw from
// platform::Random in a fixed order (rows from the bottom, columns from the
// left) and leave platform::RandSeed where those draws leave it.

#include "raster/dibrecord.h"

#include <cstdint>
#include <memory>
#include <span>

class QImage;

namespace show {

using raster::TDibRecord;

// What one frame's effect function works on (defined in transitionrows.h).
struct TransitionFrame;

// The effect list as the editor shows it: entry k is effect number k.
// Entry 0, "Zufällig", stands for a random choice among 1..36 and is
// resolved before a transition runs; given to dofx it leaves the start
// picture, as does any number above 36.
struct TransitionEffect {
    int32_t number;
    const char* label; // UTF-8
    void (*render)(const TransitionFrame& frame);
};

// The 37 entries, numbers 0..36 in order.
std::span<const TransitionEffect> transitionEffects();

// Number of real effects (36): a random choice is 1 + Random(count).
constexpr int32_t kTransitionEffectCount = 36;

// Fills out with the frame of effect `effect` at `elapsed` milliseconds of a
// transition lasting `duration` milliseconds, from oldPic to newPic. The three
// pictures are 24-bit pictures of the same size; when they are not, out is
// left untouched. elapsed is taken within 0..duration and a duration below 1
// as 1. At elapsed 0 most effects show oldPic; at elapsed == duration most
// show newPic (some leave a few rows or columns of oldPic, as their rules say).
void dofx(TDibRecord& out, const TDibRecord& oldPic, const TDibRecord& newPic, int32_t elapsed, int32_t duration,
          int32_t effect);

// The same frame as dofx, made straight in the form a window paints: out
// becomes a QImage of Format_RGB32 of the pictures' size, rows top-down,
// every pixel 0xFFRRGGBB (bytes blue, green, red, 0xFF). Its pixels are
// exactly dofx's output converted to that format, for every effect, time
// and size.
//
// The generator's state is handed in and back through seed: the scatter
// effects draw the same numbers from it that dofx draws from
// platform::RandSeed and leave it where dofx leaves platform::RandSeed;
// every other effect leaves it alone. platform::RandSeed is never touched.
//
// The rows are split into bands made side by side on the program's worker
// threads (show/rowpool.h), the calling thread doing its share; small
// surfaces are made on the calling thread alone. The call returns when the
// frame is complete. Calls from several threads at once are safe (all but
// one then work alone), as long as each has its own out and seed.
//
// oldPic and newPic are 24-bit pictures of the same size and row length;
// when they are not, out and seed are left untouched. out's pixels are
// reused when it already has that size and format and shares them with no
// other image; otherwise it becomes a new image (a copy held elsewhere,
// such as the frame a window still shows, keeps its pixels), and it is a
// null image when there is no memory for one. elapsed and duration are
// taken as dofx takes them.
//
// With ahead given, a frame of a scatter effect whose draws ahead has made
// or is making (see ScatterAhead) copies by them as they come instead of
// drawing itself; the bytes and the generator's state are the same.
class ScatterAhead;
void dofxToScreen(QImage& out, const TDibRecord& oldPic, const TDibRecord& newPic, int32_t elapsed,
                  int32_t duration, int32_t effect, uint32_t& seed, ScatterAhead* ahead = nullptr);

// A scatter effect's frame (21, 26 to 29) is one chain of draws through the
// whole surface, which only one thread can walk: at 4K that is most of the
// frame's time. The chain depends on the surface's size, the time into the
// transition, its length, the effect and the generator's state, not on the
// pictures, so a thread of its own can walk it for the frame the window
// shows next while the window waits for that frame's refresh.
struct ScatterFrame {
    int32_t width = 0, height = 0; // the surface
    int32_t elapsed = 0, duration = 0;
    int32_t effect = 0;
    uint32_t seed = 0; // the generator's state the frame draws from
};

class ScatterAhead {
public:
    ScatterAhead();
    // Waits for the draws under way.
    ~ScatterAhead();
    ScatterAhead(const ScatterAhead&) = delete;
    ScatterAhead& operator=(const ScatterAhead&) = delete;

    // Begins the draws of each frame of `frames` that are not made or under
    // way already, in turn; the draws of any other frame are dropped unless
    // under way. Frames that draw alike (the same draws at two times) are
    // made once; frames of other effects, or of surfaces too small for the
    // effects' grid, are passed over. The thread is started by the first
    // call with draws to make and has the caller's priority.
    void prepare(std::span<const ScatterFrame> frames);
    // Drops every frame's draws that are not under way.
    void clear();
    // The frames that have taken draws made here, so far.
    uint64_t taken() const;

    // One frame's draws (engine-internal).
    struct Draws;
    // For dofxToScreen: the draws of the frame f of effect from seed when
    // they are made or under way, otherwise null (draws not begun yet are
    // dropped, the caller draws itself).
    std::shared_ptr<const Draws> take(const TransitionFrame& f, int32_t effect, uint32_t seed);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// The two spirals ("Spirale" and "Zackenspirale") draw from a table of each
// pixel's first progress value, which depends on the surface size alone. The
// engine keeps the tables for the last size and makes them anew, in the frame
// that needs them, when the size changes; that takes tens of milliseconds on
// a large screen. prepareSpiralTable makes them beforehand for a surface of
// width x height pixels (unless they are there for that size). It draws
// nothing and leaves platform::RandSeed alone; sizes below 1 x 1 are ignored.
// Safe to call from any thread.
void prepareSpiralTable(int32_t width, int32_t height);

} // namespace show
