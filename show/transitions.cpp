#include "show/transitions.h"

#include "show/rowpool.h"
#include "show/transitioneffects.h"

#include "platform/random.h"

#include <QImage>

#include <array>

// The effect table and the one call per frame. The effects themselves live
// beside this file, grouped by how they stay fast without leaving the pixel
// rules:
// - transitionrows: the frame, and filling rows from runs of new pixels,
//   which is how almost every effect draws (see transitionrows.h);
// - transitioneffects: the blend, the zoom, and the effects whose runs come
//   straight from the rule per row or per column;
// - transitionscatter: the effects that draw from the generator;
// - spiraltable: the spirals, from a table per surface size.

namespace show {

namespace transition {

Frame frameOfSize(int32_t W, int32_t H, int32_t elapsed, int32_t duration)
{
    Frame f;
    f.W = W;
    f.H = H;
    f.y0 = 0;
    f.y1 = H;
    f.T = std::max(duration, 1);
    f.e = std::clamp(elapsed, 0, f.T);
    // Products with the elapsed time are formed wide so that long transitions
    // cannot overflow; every quotient fits in 32 bits.
    const int64_t e = f.e, T = f.T;
    f.L = int32_t(e * 1024 / T);
    f.pw = W / 20;
    f.ph = H / 20;
    f.K = int32_t(f.pw * e / T);
    f.J = int32_t(f.ph * e / T);
    f.cx = int32_t(uint32_t(W) >> 1);
    f.cy = int32_t(uint32_t(H) >> 1);
    f.N = int32_t(std::nearbyint(0.8 * double(std::max(W, H))));
    f.Rg = int32_t(f.N * e / T);
    f.Rs = int32_t((T - e) * f.N / T);
    f.Q = int32_t(uint32_t(f.N) >> 2);
    f.theta = double(f.e) * transition::kTwoPi / double(f.T);
    f.m = int32_t(uint32_t(f.L * 20) >> 10);
    f.s = H / 80;
    f.t = H / 40;
    f.K1 = int32_t(uint32_t(f.L * 80) >> 10);
    f.J1 = std::min(f.K1, 40);
    return f;
}

} // namespace transition

namespace {

using namespace transition;

const std::array<TransitionEffect, 37> kEffects{{
    {0, "Zufällig", fxNone},
    {1, "Alphableding", fxAlphaBlend},
    {2, "Wischen links->rechts", fxWipeLeft},
    {3, "Wischen rechts->links", fxWipeRight},
    {4, "Wischen oben->unten", fxWipeDown},
    {5, "Wischen unten->oben", fxWipeUp},
    {6, "Vorhang mitte/oben", fxCurtainTop},
    {7, "Vorhang links/mitte", fxCurtainLeft},
    {8, "Vorhang mitte/mitte", fxCurtainCentre},
    {9, "Vorhang rechts/mitte", fxCurtainRight},
    {10, "Vorhang mitte/unten", fxCurtainBottom},
    {11, "Zoom", fxZoom},
    {12, "Jalusie oben", fxBlindsTop},
    {13, "Jalusie links", fxBlindsLeft},
    {14, "Jalusie unten", fxBlindsBottom},
    {15, "Jalusie rechts", fxBlindsRight},
    {16, "Streifen oben", fxStripesTop},
    {17, "Streifen unten", fxStripesBottom},
    {18, "Streifen oben/unten", fxStripesBoth},
    {19, "Rechtecke", fxRectGrow},
    {20, "Rechtecke wandernd", fxRectTravel},
    {21, "Rechtecke zufällig", fxScatterAll},
    {22, "Rechtecke von oben/links", fxRectTopLeft},
    {23, "Rechtecke von oben/rechts", fxRectTopRight},
    {24, "Rechtecke von unten/links", fxRectBottomLeft},
    {25, "Rechtecke von unten/rechts", fxRectBottomRight},
    {26, "Rechtecke von oben/links zufällig", fxScatterTopLeft},
    {27, "Rechtecke von oben/rechts zufällig", fxScatterTopRight},
    {28, "Rechtecke von unten/links zufällig", fxScatterBottomLeft},
    {29, "Rechtecke von unten/rechts zufällig", fxScatterBottomRight},
    {30, "Kreise kleiner werdend", fxCircleClosing},
    {31, "Kreise größer werdend", fxCircleOpening},
    {32, "Kreisringe", fxRings},
    {33, "Radar", fxRadarSingle},
    {34, "Doppel-Radar", fxRadarDouble},
    {35, "Spirale", fxSpiralSmooth},
    {36, "Zackenspirale", fxSpiralJagged},
}};

} // namespace

std::span<const TransitionEffect> transitionEffects()
{
    return kEffects;
}

namespace {

// Whether the two pictures can be the inputs of a frame.
bool inputsFit(const TDibRecord& oldPic, const TDibRecord& newPic)
{
    return oldPic.Bits && newPic.Bits && raster::DibBitCount(oldPic) == 24 && raster::DibBitCount(newPic) == 24 &&
           raster::DibWidth(newPic) == raster::DibWidth(oldPic) &&
           raster::DibHeight(newPic) == raster::DibHeight(oldPic) && newPic.BytesPerRow == oldPic.BytesPerRow &&
           raster::DibWidth(oldPic) > 0 && raster::DibHeight(oldPic) > 0;
}

// The frame of one call, with every quantity of the rules worked out, all
// rows to be filled; the output is left to the caller.
TransitionFrame frameOf(const TDibRecord& oldPic, const TDibRecord& newPic, int32_t elapsed, int32_t duration)
{
    TransitionFrame f =
        frameOfSize(raster::DibWidth(oldPic), raster::DibHeight(oldPic), elapsed, duration);
    f.a = oldPic.Bits;
    f.b = newPic.Bits;
    f.stride = size_t(oldPic.BytesPerRow);
    return f;
}

const TransitionEffect& effectOf(int32_t effect)
{
    return effect >= 1 && effect <= 36 ? kEffects[size_t(effect)] : kEffects[0];
}

// Surfaces below this many pixels are made on the calling thread in one
// piece: waking the other threads would cost more than they save.
constexpr int64_t kBandsFrom = 256 * 256;

} // namespace

void dofx(TDibRecord& out, const TDibRecord& oldPic, const TDibRecord& newPic, int32_t elapsed, int32_t duration,
          int32_t effect)
{
    if (!out.Bits || !inputsFit(oldPic, newPic) || raster::DibBitCount(out) != 24 ||
        raster::DibWidth(out) != raster::DibWidth(oldPic) || raster::DibHeight(out) != raster::DibHeight(oldPic) ||
        oldPic.BytesPerRow != out.BytesPerRow)
        return;
    TransitionFrame f = frameOf(oldPic, newPic, elapsed, duration);
    f.o = out.Bits;
    f.oStride = ptrdiff_t(out.BytesPerRow);
    f.oBytes = 3;
    f.seed = &platform::RandSeed;
    effectOf(effect).render(f);
}

void dofxToScreen(QImage& out, const TDibRecord& oldPic, const TDibRecord& newPic, int32_t elapsed,
                  int32_t duration, int32_t effect, uint32_t& seed, ScatterAhead* ahead)
{
    if (!inputsFit(oldPic, newPic))
        return;
    const int32_t W = raster::DibWidth(oldPic), H = raster::DibHeight(oldPic);
    if (out.width() != W || out.height() != H || out.format() != QImage::Format_RGB32 || !out.isDetached())
        out = QImage(W, H, QImage::Format_RGB32);
    if (out.isNull())
        return;
    TransitionFrame f = frameOf(oldPic, newPic, elapsed, duration);
    const ptrdiff_t bytesPerLine = ptrdiff_t(out.bytesPerLine());
    f.o = out.bits() + ptrdiff_t(H - 1) * bytesPerLine;
    f.oStride = -bytesPerLine;
    f.oBytes = 4;
    const TransitionEffect& chosen = effectOf(effect);
    // The scatter effects' draws are one chain through the frame: one part
    // walks it, from the bottom row up, while the bands, bottom first, copy
    // by its outcome as its rows come. Draws made ahead, or under way, take
    // the walk's place.
    const std::shared_ptr<const ScatterAhead::Draws> made = ahead ? ahead->take(f, chosen.number, seed) : nullptr;
    transition::ScatterMask mask;
    const bool scatter = !made && transition::planScatter(f, chosen.number, mask);
    if (made)
        f.scatter = &made->mask;
    else if (scatter)
        f.scatter = &mask;

    if (int64_t(W) * H < kBandsFrom) {
        if (scatter)
            seed = transition::drawScatter(f, seed, mask);
        chosen.render(f);
    } else {
        RowPool& pool = RowPool::shared();
        const int bands = std::min(H, 4 * pool.threads());
        const int first = scatter ? 1 : 0; // the parts before the bands
        // Parts are handed out in order, so the walk has begun before any
        // band waits for it; on one thread the walk is done before the first
        // band.
        pool.run(first + bands, [&](int index) {
            if (index < first) {
                seed = transition::drawScatter(f, seed, mask);
                return;
            }
            const int band = index - first;
            TransitionFrame part = f;
            part.y0 = int32_t(int64_t(H) * band / bands);
            part.y1 = int32_t(int64_t(H) * (band + 1) / bands);
            chosen.render(part);
        });
    }
    if (made) {
        if (made->waitUntilDone())
            seed = made->seedAfter;
        else
            dofxToScreen(out, oldPic, newPic, elapsed, duration, effect, seed);
    }
}

} // namespace show
