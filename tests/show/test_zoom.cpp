#include "platform/cpu.h"
#include "raster/rasterio.h"
#include "show/compose.h"
#include "tests/testutil.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace show;
using platform::COLORREF;
using platform::GdiBitmap;

namespace {

constexpr COLORREF kGrey = 0x808080;

// Four marks on a grey picture, in fractions of it, inside its centre
// quarter so every view of the zooms below shows them.
struct Mark {
    double U, V;
    COLORREF Colour;
};
const Mark kMarks[] = {
    {0.35, 0.35, 0x0000FF}, // red
    {0.65, 0.35, 0x00FF00}, // green
    {0.35, 0.65, 0xFF0000}, // blue
    {0.65, 0.65, 0x00FFFF}, // yellow
};

// A w x h grey picture with a 16 x 16 square of each mark's colour centred
// on it.
raster::TDibRecord markedPicture(int w, int h)
{
    raster::TDibRecord picture = testutil::solidImage(w, h, kGrey);
    for (const Mark& m : kMarks) {
        const int cx = int(std::lround(m.U * w)), cy = int(std::lround(m.V * h));
        for (int y = cy - 8; y < cy + 8; ++y) {
            uint8_t* row = raster::DibRow(picture, y);
            for (int x = cx - 8; x < cx + 8; ++x) {
                row[3 * x] = platform::GetBValue(m.Colour);
                row[3 * x + 1] = platform::GetGValue(m.Colour);
                row[3 * x + 2] = platform::GetRValue(m.Colour);
            }
        }
    }
    return picture;
}

int distance2(COLORREF a, COLORREF b)
{
    const int r = int(platform::GetRValue(a)) - platform::GetRValue(b);
    const int g = int(platform::GetGValue(a)) - platform::GetGValue(b);
    const int bl = int(platform::GetBValue(a)) - platform::GetBValue(b);
    return r * r + g * g + bl * bl;
}

// The centre of the pixels nearer to colour than to grey (pixel centres at
// half pixels); false when there are none.
bool markCentre(const GdiBitmap& work, COLORREF colour, double& x, double& y)
{
    double sx = 0, sy = 0;
    int n = 0;
    for (int r = 0; r < work.height(); ++r)
        for (int c = 0; c < work.width(); ++c) {
            const COLORREF p = work.pixel(c, r);
            if (distance2(p, colour) < distance2(p, kGrey)) {
                sx += c + 0.5, sy += r + 0.5;
                ++n;
            }
        }
    if (n == 0)
        return false;
    x = sx / n, y = sy / n;
    return true;
}

} // namespace

// A zoom from the whole picture to its centre quarter: at every moment the
// marks land where the view puts them in the picture's box, for both
// easings, with and without a path, alone and as a member of a collage,
// on surfaces of several sizes (the smallest shrinks the picture more
// than twice).
TEST(Zoom, MarksLandWhereTheViewPutsThem)
{
    struct Size {
        int w, h;
    };
    const int transTime = 1000, pauseTime = 4000;
    for (const Size size : {Size{320, 240}, Size{640, 360}, Size{120, 90}})
        for (int easing : {0, 1})
            for (bool path : {false, true})
                for (bool collage : {false, true}) {
                    SCOPED_TRACE(testing::Message() << size.w << "x" << size.h << " easing " << easing
                                                    << (path ? " path" : "") << (collage ? " collage" : ""));
                    ShowDocument show;
                    if (collage) {
                        TSlideRecord* head = AddNewSlide(show, testutil::solidImage(20, 20, 0x000000), "kopf.jpg");
                        head->Frame = {0, 0, 400, 1000};
                        head->BackColor = 0x404040;
                    }
                    TSlideRecord* s = AddNewSlide(show, markedPicture(400, 300), "bild.jpg");
                    s->CollageMember = collage ? 1 : 0;
                    s->Frame = collage ? TFrameRect{400, 100, 1000, 900} : TFrameRect{0, 0, 1000, 1000};
                    s->KeepAspect = collage ? 1 : 0;
                    s->Placement = 0;
                    s->TransTime = transTime;
                    s->PauseTime = pauseTime;
                    s->ZoomOn = 1;
                    s->ZoomEasing = uint8_t(easing);
                    s->ZoomStart = {0, 0, 1000, 1000};
                    s->ZoomEnd = {250, 250, 750, 750};
                    if (path)
                        *static_cast<TNodePoint*>(s->Nodes->Add()) = {120, -80};

                    const PixelRect box = FrameBox(s->Frame, size.w, size.h);
                    int32_t pw = 0, ph = 0, px = 0, py = 0;
                    PictureSize(box, s->KeepAspect == 1, 400, 300, pw, ph);
                    uint32_t seed = 0;
                    PlacePicture(box, 0, pw, ph, px, py, seed);
                    // elapsed -> share of the zoom done
                    const double quarter = pauseTime / 4.0;
                    for (int step = -1; step <= 5; ++step) {
                        const int elapsed = step < 0   ? transTime / 2
                                            : step > 4 ? transTime + pauseTime + 500
                                                       : transTime + int(step * quarter);
                        double t = std::clamp((elapsed - transTime) / double(pauseTime), 0.0, 1.0);
                        if (easing == 1)
                            t = t * t * (3 - 2 * t);
                        const double left = 0.25 * t, right = 1 - 0.25 * t; // top, bottom alike
                        int32_t dx = 0, dy = 0;
                        PathOffset(*s, elapsed, size.w, size.h, dx, dy);
                        GdiBitmap work;
                        ASSERT_TRUE(ComposeSlide(show.Slides, int32_t(show.Slides.Count()) - 1, size.w, size.h,
                                                 elapsed, 1, work, size.w)
                                        .Composed);
                        for (const Mark& m : kMarks) {
                            const double wantX = px + dx + (m.U - left) / (right - left) * pw;
                            const double wantY = py + dy + (m.V - left) / (right - left) * ph;
                            double x = 0, y = 0;
                            ASSERT_TRUE(markCentre(work, m.Colour, x, y)) << "at " << elapsed;
                            EXPECT_NEAR(x, wantX, 1.0) << "at " << elapsed;
                            EXPECT_NEAR(y, wantY, 1.0) << "at " << elapsed;
                        }
                    }
                }
}

// What the zoom shows at a time: clamped before and after the pause, the
// views taken in the picture and, with the picture's proportions kept,
// widened to them; the copy drawn from has enough pixels for the
// narrowest view.
TEST(Zoom, ViewsAndTheCopyTheyNeed)
{
    ShowDocument show;
    TSlideRecord* s = AddBlankSlide(show);
    s->TransTime = 500;
    s->PauseTime = 1000;
    ZoomView v;
    EXPECT_FALSE(ZoomViewAt(*s, 700, v)); // no zoom
    s->ZoomOn = 1;
    s->ZoomStart = {1000, 1000, 0, 0}; // corners in either order
    s->ZoomEnd = {-200, 100, 500, 1300}; // beyond the picture
    struct Case {
        double elapsed;
        double left, top, right, bottom;
    };
    for (const Case& c : {Case{0, 0, 0, 1, 1}, Case{500, 0, 0, 1, 1}, Case{750.5, 0, 0.02505, 0.87475, 1},
                          Case{1500, 0, 0.1, 0.5, 1}, Case{99999, 0, 0.1, 0.5, 1}}) {
        ASSERT_TRUE(ZoomViewAt(*s, c.elapsed, v));
        EXPECT_NEAR(v.Left, c.left, 1e-9) << c.elapsed;
        EXPECT_NEAR(v.Top, c.top, 1e-9) << c.elapsed;
        EXPECT_NEAR(v.Right, c.right, 1e-9) << c.elapsed;
        EXPECT_NEAR(v.Bottom, c.bottom, 1e-9) << c.elapsed;
    }
    // Keeping the proportions: the end view 0.5 wide and 0.9 high becomes
    // 0.9 by 0.9 about its centre, moved back into the picture.
    s->KeepAspect = 1;
    ASSERT_TRUE(ZoomViewAt(*s, 1500, v));
    EXPECT_NEAR(v.Left, 0.0, 1e-9);
    EXPECT_NEAR(v.Right, 0.9, 1e-9);
    EXPECT_NEAR(v.Top, 0.1, 1e-9);
    EXPECT_NEAR(v.Bottom, 1.0, 1e-9);
    // A view of no size is one millionth.
    s->ZoomEnd = {300, 300, 300, 300};
    ASSERT_TRUE(ZoomViewAt(*s, 1500, v));
    EXPECT_NEAR(v.Right - v.Left, 1e-6, 1e-12);

    // 6000 x 4000 from the whole picture to 60 % of it in 1920 x 1280: the
    // 60 % view needs 3200 x 2134 of the picture's pixels.
    s->KeepAspect = 1;
    s->ZoomStart = {0, 0, 1000, 1000};
    s->ZoomEnd = {200, 200, 800, 800};
    int32_t cw = 0, ch = 0;
    ZoomCopySize(*s, 6000, 4000, 1920, 1280, cw, ch);
    EXPECT_EQ(cw, 3200);
    EXPECT_EQ(ch, 2134);
    ZoomCopySize(*s, 6000, 4000, 3840, 2560, cw, ch); // more than the picture has
    EXPECT_EQ(cw, 6000);
    EXPECT_EQ(ch, 4000);
}

// Drawing a view: every box pixel is the bilinear mix of the four source
// pixels around the point it shows, edge pixels beyond the plane's edge,
// clipped to the surface; moved by a fraction, the box reaches a pixel
// further and its outer columns and rows mix the view's edge with the
// surface by how much of them it covers; the fast path and the plain one
// agree.
TEST(Zoom, DrawViewSamplesBilinearly)
{
    QImage picture(23, 17, QImage::Format_BGR888);
    uint32_t s = 777;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < 3 * picture.width(); ++x)
            picture.scanLine(y)[x] = uint8_t((s = s * 1664525u + 1013904223u) >> 24);
    const PixelPlane plane{picture.constScanLine(0), picture.bytesPerLine(), picture.width(), picture.height()};
    const auto at = [&](int x, int y, int c) {
        x = std::clamp(x, 0, picture.width() - 1), y = std::clamp(y, 0, picture.height() - 1);
        return double(picture.constScanLine(y)[3 * x + c]);
    };
    struct Case {
        double left, top, right, bottom;
        int x, y, w, h, fx, fy;
    };
    const Case cases[] = {
        {0, 0, 23, 17, 0, 0, 23, 17, 0, 0},              // the whole picture as it is: a copy
        {3.25, 2.5, 9.75, 7.1, 5, 4, 31, 26, 0, 0},      // enlarged
        {2, 2, 18, 14, 3, 3, 21, 12, 0, 0},              // inside the picture, 4 x 5 + 1 columns
        {0, 0, 23, 17, 10, 3, 15, 11, 100, 200},         // shrunk, moved between pixels
        {2.5, 1, 20, 16, 20, 12, 28, 24, 64, 0},         // moved across only, up to the surface's edge
        {0, 0, 23, 17, -3, 30, 21, 9, 1, 255},           // moved, beyond the surface's corner
        {1, 1, 22, 16, 9, 9, 13, 7, -300, 260},          // moved by more than a pixel
        {0, 0, 23, 17, 47, 5, 10, 10, 90, 0},            // only its edge column on the surface
        {-2, 1, 30, 12, -7, -5, 40, 30, 0, 0},           // beyond the plane and the surface
        {12.2, 8.9, 12.2, 8.9, 30, 20, 20, 20, 0, 0},    // a single point
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << "," << c.top << " " << c.x << "," << c.y);
        QImage surface(48, 36, QImage::Format_BGR888);
        surface.fill(QColor(1, 2, 3));
        QImage plain = surface.copy();
        DrawView(surface, plane, c.left, c.top, c.right, c.bottom, c.x, c.y, c.w, c.h, c.fx, c.fy);
        platform::SetPlainPathsOnly(true);
        DrawView(plain, plane, c.left, c.top, c.right, c.bottom, c.x, c.y, c.w, c.h, c.fx, c.fy);
        platform::SetPlainPathsOnly(false);
        ASSERT_EQ(surface, plain); // the fast path gives the plain one's bytes
        for (int Y = 0; Y < surface.height(); ++Y)
            for (int X = 0; X < surface.width(); ++X)
                for (int ch = 0; ch < 3; ++ch) {
                    const int got = surface.constScanLine(Y)[3 * X + ch];
                    const int own = 3 - ch; // blue, green, red
                    // The box, moved by whole pixels and a fraction f: box
                    // pixel i covers 1 - f (i = 0), all, or f (i = n) of
                    // itself and shows the place i + 1/2 - f, kept within
                    // the box's pixel centres.
                    const int bx = c.x + int(std::floor(c.fx / 256.0)), by = c.y + int(std::floor(c.fy / 256.0));
                    const double fx = c.fx / 256.0 - std::floor(c.fx / 256.0);
                    const double fy = c.fy / 256.0 - std::floor(c.fy / 256.0);
                    const int i = X - bx, j = Y - by;
                    const auto cover = [](int k, int n, double f) {
                        return f == 0 ? (k < n ? 1.0 : 0.0) : k == 0 ? 1 - f : k < n ? 1.0 : k == n ? f : 0.0;
                    };
                    const double covered = i < 0 || j < 0 ? 0.0 : cover(i, c.w, fx) * cover(j, c.h, fy);
                    if (covered == 0) {
                        ASSERT_EQ(got, own) << X << "," << Y; // untouched
                        continue;
                    }
                    const double su = std::clamp(i + 0.5 - fx, 0.5, c.w - 0.5);
                    const double sv = std::clamp(j + 0.5 - fy, 0.5, c.h - 0.5);
                    const double u =
                        std::clamp(c.left + su * (c.right - c.left) / c.w - 0.5, 0.0, picture.width() - 1.0);
                    const double v =
                        std::clamp(c.top + sv * (c.bottom - c.top) / c.h - 0.5, 0.0, picture.height() - 1.0);
                    const int x0 = int(u), y0 = int(v);
                    const double a = u - x0, b = v - y0;
                    const double sample = (1 - b) * ((1 - a) * at(x0, y0, ch) + a * at(x0 + 1, y0, ch)) +
                                          b * ((1 - a) * at(x0, y0 + 1, ch) + a * at(x0 + 1, y0 + 1, ch));
                    const double want = covered * sample + (1 - covered) * own;
                    // Weights in 128ths: within 2 of the exact mix.
                    ASSERT_NEAR(got, want, 2.0) << X << "," << Y << " channel " << ch;
                }
    }
}

// A picture shown much smaller than the copy it comes from is averaged,
// not sampled: a fine checkerboard turns an even grey, without the
// patterns bilinear sampling alone would leave.
TEST(Zoom, AStrongShrinkAveragesTheArea)
{
    raster::TDibRecord board = testutil::solidImage(400, 400, 0);
    for (int y = 0; y < 400; ++y) {
        uint8_t* row = raster::DibRow(board, y);
        for (int x = 0; x < 400; ++x)
            if ((x + y) % 2)
                row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = 255;
    }
    ShowDocument show;
    TSlideRecord* s = AddNewSlide(show, board, "brett.bmp");
    s->Frame = {0, 0, 1000, 1000};
    s->KeepAspect = 0;
    s->ZoomOn = 1;
    s->ZoomStart = {0, 0, 1000, 1000};
    s->ZoomEnd = {100, 100, 900, 900};
    for (bool kept : {false, true}) {
        ScaledPictures scaled;
        ComposeOptions options;
        options.Scaled = kept ? &scaled : nullptr;
        GdiBitmap work;
        ComposeSlide(show.Slides, 0, 73, 61, 0, 1, work, 73, options);
        for (int y = 0; y < work.height(); ++y)
            for (int x = 0; x < work.width(); ++x)
                ASSERT_NEAR(int(platform::GetRValue(work.pixel(x, y))), 127, 12) << x << "," << y;
    }
}

// The preview, where pictures stay at their place, shows the start view;
// a show's composition inputs change while the view moves and stay while
// it rests.
TEST(Zoom, PreviewShowsTheStartAndInputsFollowTheView)
{
    ShowDocument show;
    TSlideRecord* s = AddNewSlide(show, markedPicture(400, 300), "bild.jpg");
    s->Frame = {0, 0, 1000, 1000};
    s->KeepAspect = 0;
    s->TransTime = 1000;
    s->PauseTime = 2000;
    s->ZoomOn = 1;
    s->ZoomStart = {250, 250, 750, 750};
    s->ZoomEnd = {0, 0, 1000, 1000};
    ComposeOptions preview;
    preview.PathOffsets = false;
    GdiBitmap start, later;
    ComposeSlide(show.Slides, 0, 200, 150, 0, 1, start, 200);
    ComposeSlide(show.Slides, 0, 200, 150, 2500, 1, later, 200, preview);
    EXPECT_EQ(later.image(), start.image());
    double x = 0, y = 0;
    ASSERT_TRUE(markCentre(later, kMarks[0].Colour, x, y));
    EXPECT_NEAR(x, 0.2 * 200, 1.0); // 0.35 of the picture in the view 0.25..0.75
    EXPECT_NEAR(y, 0.2 * 150, 1.0);

    const auto inputs = [&](int elapsed, double subMs) {
        return CompositionInputsAt(show.Slides, 0, 200, 150, elapsed, 1, 200, true, subMs);
    };
    EXPECT_EQ(inputs(0, 0), inputs(900, 0.5));       // the transition: the start view
    EXPECT_NE(inputs(1500, 0), inputs(1500, 0.25));  // zooming: every fraction of a millisecond
    EXPECT_EQ(inputs(3000, 0), inputs(8000, 0.5));   // the end view stays
    EXPECT_NE(inputs(0, 0), inputs(3000, 0));
}

// A zoomed picture on a slow path, played smoothly, is placed to the 256th
// of a pixel as a picture without a zoom is: its box reaches one column
// and one row further, its outer columns and rows mix the picture with the
// background by how much of them it covers, and its centre of light is
// where the path puts it. The surface is reused from frame to frame, so a
// pixel the background leaves out must be one the picture draws.
TEST(Zoom, ASubPixelPathMovesTheEdgesToo)
{
    constexpr int W = 240, H = 160, back = 0x30, bright = 0xF0;
    ShowDocument show;
    TSlideRecord* s = AddNewSlide(show, testutil::solidImage(120, 80, 0xF0F0F0), "hell.bmp");
    s->Frame = {250, 250, 750, 750}; // the box 60,40 120 x 80
    s->KeepAspect = 0;
    s->BackColor = 0x303030;
    s->TransTime = 0;
    s->PauseTime = 4000;
    s->ZoomOn = 1;
    s->ZoomStart = {0, 0, 1000, 1000};
    s->ZoomEnd = {250, 250, 750, 750};
    *static_cast<TNodePoint*>(s->Nodes->Add()) = {10, 10}; // 2.4 pixels across, 1.6 down over the pause
    ComposeOptions options;
    options.SubPixel = true;
    GdiBitmap work;
    // The green channel, minus the background.
    const auto light = [&](int x, int y) { return int(platform::GetGValue(work.pixel(x, y))) - back; };
    // Milliseconds with fractions, out of order so the surface holds another
    // frame's picture each time.
    for (const double at : {416.7, 1666.6, 2.5, 3333.25, 1000.75, 2500.125, 100.5}) {
        int32_t dx256 = 0, dy256 = 0;
        PathOffsetExact(*s, at, W, H, dx256, dy256);
        const int fx = dx256 & 255, fy = dy256 & 255;
        const int left = 60 + (dx256 >> 8), top = 40 + (dy256 >> 8);
        SCOPED_TRACE(testing::Message() << "at " << at << ": +" << fx << "/256, +" << fy << "/256");
        options.SubMs = at - std::floor(at);
        ComposeSlide(show.Slides, 0, W, H, int(at), 1, work, W, options);

        const int full = bright - back;
        const int midX = left + 60, midY = top + 40;
        EXPECT_EQ(light(left - 1, midY), 0);
        EXPECT_NEAR(light(left, midY), full * (256 - fx) / 256.0, 1.0);
        EXPECT_EQ(light(left + 1, midY), full);
        EXPECT_NEAR(light(left + 120, midY), full * fx / 256.0, 1.0);
        EXPECT_EQ(light(left + 121, midY), 0);
        EXPECT_EQ(light(midX, top - 1), 0);
        EXPECT_NEAR(light(midX, top), full * (256 - fy) / 256.0, 1.0);
        EXPECT_NEAR(light(midX, top + 80), full * fy / 256.0, 1.0);
        EXPECT_NEAR(light(left, top), full * (256 - fx) * (256 - fy) / 65536.0, 1.0);
        EXPECT_NEAR(light(left + 120, top + 80), full * fx * fy / 65536.0, 1.0);

        double sum = 0, sx = 0, sy = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                sum += light(x, y);
                sx += light(x, y) * (x + 0.5);
                sy += light(x, y) * (y + 0.5);
            }
        ASSERT_GT(sum, 0);
        EXPECT_NEAR(sx / sum, 60 + dx256 / 256.0 + 60, 0.1);
        EXPECT_NEAR(sy / sum, 40 + dy256 / 256.0 + 40, 0.1);
    }
}
