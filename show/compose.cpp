#include "show/compose.h"

#include "platform/cpu.h"
#include "platform/random.h"
#include "raster/drawdib.h"
#include "raster/shrink.h"
#include "show/picturestore.h"
#include "show/rowpool.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <list>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <tmmintrin.h>
#endif

namespace show {

namespace {

const TSlideRecord& slideAt(const TDynaArray& slides, int32_t i)
{
    return *ElementAt<TSlideRecord>(slides, uint32_t(i));
}

QColor toQColor(COLORREF c)
{
    return QColor(platform::GetRValue(c), platform::GetGValue(c), platform::GetBValue(c));
}

// Fills the part of rect that lies on the surface with colour.
void fillRect(QImage& image, QRect rect, COLORREF colour)
{
    rect &= image.rect();
    if (rect.isEmpty())
        return;
    if (image.format() != QImage::Format_BGR888) {
        QPainter(&image).fillRect(rect, toQColor(colour));
        return;
    }
    const uint8_t b = platform::GetBValue(colour), g = platform::GetGValue(colour), r = platform::GetRValue(colour);
    uint8_t* first = image.scanLine(rect.top()) + 3 * rect.left();
    for (int x = 0; x < rect.width(); ++x) {
        first[3 * x] = b;
        first[3 * x + 1] = g;
        first[3 * x + 2] = r;
    }
    for (int y = rect.top() + 1; y <= rect.bottom(); ++y)
        std::memcpy(image.scanLine(y) + 3 * rect.left(), first, size_t(3 * rect.width()));
}

// Copies the picture onto the surface with its top left corner at (x, y),
// leaving out what falls beside it.
void copyClipped(QImage& surface, const QImage& picture, int32_t x, int32_t y)
{
    const QRect target = QRect(x, y, picture.width(), picture.height()) & surface.rect();
    if (target.isEmpty())
        return;
    const size_t bytes = size_t(target.width()) * 3;
    uint8_t* const top = surface.scanLine(0); // detached here, not in the threads
    const qsizetype stride = surface.bytesPerLine();
    RowPool::shared().runRows(target.height(), 64, 4, [&](int first, int last) {
        for (int row = target.top() + first; row < target.top() + last; ++row)
            std::memcpy(top + stride * row + 3 * target.left(),
                        picture.constScanLine(row - y) + 3 * (target.left() - x), bytes);
    });
}

struct Placed {
    int32_t px, py, pw, ph, dx, dy;
    int32_t fx = 0, fy = 0; // 256ths of a pixel beyond dx, dy
};

// A comment's lines as they are drawn, outline and text, premultiplied, on
// nothing: the picture of a comment laid onto every frame in which it
// shows. Drawing type above 64 pixels a character, Qt fills every glyph's
// outline anew (two lines with an outline took 36 ms on a 4K screen at
// 200 %), and a comment on a picture on a path is drawn in every frame.
struct CommentLayer {
    QImage image;  // Format_ARGB32_Premultiplied
    QPoint origin; // its top left corner from the first line's top left
};

// The comment layers made last, shared by the threads that compose.
class CommentLayers {
public:
    static CommentLayers& shared()
    {
        static CommentLayers layers;
        return layers;
    }

    // The layer of key, made by make unless it is kept.
    CommentLayer get(const QString& key, const std::function<CommentLayer()>& make)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (auto it = m_kept.begin(); it != m_kept.end(); ++it)
                if (it->first == key) {
                    m_kept.splice(m_kept.begin(), m_kept, it);
                    return it->second;
                }
        }
        CommentLayer made = make();
        const size_t bytes = size_t(made.image.sizeInBytes());
        if (made.image.isNull() || bytes > kKeptBytes)
            return made;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_kept.emplace_front(key, made);
        m_bytes += bytes;
        while (m_kept.size() > kKept || m_bytes > kKeptBytes) {
            m_bytes -= size_t(m_kept.back().second.image.sizeInBytes());
            m_kept.pop_back();
        }
        return made;
    }

private:
    static constexpr size_t kKept = 8;
    static constexpr size_t kKeptBytes = size_t(16) << 20;
    std::mutex m_mutex;
    std::list<std::pair<QString, CommentLayer>> m_kept; // the last used first
    size_t m_bytes = 0;
};

// Lays the premultiplied layer onto the 24-bit surface with its top left
// corner at (x, y) and fx, fy 256ths of a pixel further, the way
// DrawShifted places a picture: surface column x + i takes layer columns
// i - 1 (weight fx) and i (256 - fx), rows alike, nothing beside the layer.
void blendLayer(QImage& surface, const QImage& layer, int32_t x, int32_t y, int32_t fx, int32_t fy)
{
    const int32_t lw = layer.width(), lh = layer.height();
    const int32_t cols = lw + (fx > 0 ? 1 : 0), rows = lh + (fy > 0 ? 1 : 0);
    const int32_t i0 = std::max(0, -x), i1 = std::min(cols, surface.width() - x);
    const int32_t j0 = std::max(0, -y), j1 = std::min(rows, surface.height() - y);
    if (i0 >= i1 || j0 >= j1)
        return;
    const uint32_t wl = uint32_t(fx), wr = 256u - uint32_t(fx);
    const uint32_t wu = uint32_t(fy), wd = 256u - uint32_t(fy);
    uint8_t* const surfaceTop = surface.scanLine(0); // detached here, not in the threads
    const qsizetype stride = surface.bytesPerLine();
    RowPool::shared().runRows(j1 - j0, 32, 4, [&](int first, int last) {
        for (int32_t j = j0 + first; j < j0 + last; ++j) {
            const QRgb* up = j >= 1 && j - 1 < lh ? reinterpret_cast<const QRgb*>(layer.constScanLine(j - 1)) : nullptr;
            const QRgb* dn = j < lh ? reinterpret_cast<const QRgb*>(layer.constScanLine(j)) : nullptr;
            uint8_t* d = surfaceTop + stride * (y + j) + 3 * x;
            for (int32_t i = i0; i < i1; ++i) {
                const bool left = i >= 1 && i - 1 < lw, right = i < lw;
                const QRgb ul = up && left ? up[i - 1] : 0, ur = up && right ? up[i] : 0;
                const QRgb dl = dn && left ? dn[i - 1] : 0, dr = dn && right ? dn[i] : 0;
                if ((ul | ur | dl | dr) == 0)
                    continue;
                auto mix = [&](int shift) {
                    auto c = [shift](QRgb p) { return (p >> shift) & 0xFFu; };
                    return ((c(ul) * wl + c(ur) * wr) * wu + (c(dl) * wl + c(dr) * wr) * wd + 32768u) >> 16;
                };
                const uint32_t alpha = mix(24);
                const uint32_t keep = 255u - alpha;
                // Blue, green, red: the surface's byte order and the layer's
                // bits from the lowest.
                for (int k = 0; k < 3; ++k) {
                    const uint32_t t = uint32_t(d[3 * i + k]) * keep + 128u;
                    d[3 * i + k] = uint8_t(std::min<uint32_t>(255u, mix(8 * k) + ((t + (t >> 8)) >> 8)));
                }
            }
        }
    });
}

void drawComment(QImage& surface, const TSlideRecord& m, const Placed& at, int32_t width, int32_t height,
                 int32_t desktopWidth)
{
    const TSlideFont& font = m.Font ? *m.Font : TSlideFont();
    // The font's height in the Windows sense (negative: a character
    // height), scaled from the desktop to the surface, rounded toward zero.
    const int64_t scaled = int64_t(-font.PixelHeight()) * width / desktopWidth;
    QFont qfont = font.toQFont();
    qfont.setPixelSize(std::max<int>(1, int(std::llabs(scaled))));
    const QFontMetrics metrics(qfont);

    const QStringList lines = CommentLines(StringText(m.Comment));
    int32_t maxW = 0;
    int32_t totalH = 0;
    for (const QString& line : lines) {
        maxW = std::max(maxW, int32_t(metrics.horizontalAdvance(line)) + 2);
        totalH += metrics.height() + 2;
    }

    const int32_t position = m.TextPosition >= 0 && m.TextPosition <= 18 ? m.TextPosition : 1;
    const bool onPicture = position <= 8;
    const int32_t baseX = onPicture ? at.px : 0;
    const int32_t baseY = onPicture ? at.py : 0;
    const int32_t baseW = onPicture ? at.pw : width;
    const int32_t dx = onPicture ? at.dx : 0;
    const int32_t dy = onPicture ? at.dy : 0;

    int32_t r = 0;
    switch (position == 18 ? -1 : position / 3) {
    case 0: case 3: r = 0; break;
    case 1: r = (at.ph - totalH) / 2; break;
    case 2: r = at.ph - totalH - 10; break;
    case 4: r = (height - totalH) / 2; break;
    case 5: r = height - totalH - 10; break;
    default: r = int32_t(int64_t(m.UserTextY) * height / 100); break;
    }
    int32_t x = 0;
    switch (position % 3) {
    case 0: x = baseX + 10 + dx; break;
    case 1: x = baseX + (baseW - maxW) / 2 + dx; break;
    default: x = baseX + baseW - maxW - 10 + dx; break;
    }
    if (position == 18)
        x = int32_t(int64_t(m.UserTextX) * width / 100);
    // The first line's top; each line is a line's height and 2 below the
    // one before.
    const int32_t y = position == 18 ? r : baseY + r + dy;
    const int32_t step = metrics.height() + 2;

    const QColor textColour = toQColor(font.Color);
    const QColor borderColour = toQColor(m.BorderColor);
    const int ascent = metrics.ascent();
    const bool outline = m.TextBorder == 1;
    // The lines, the first one's top left corner at origin: the outline's
    // copies one pixel around, then the text.
    const auto drawLines = [&](QPainter& painter, QPointF origin) {
        painter.setFont(qfont);
        for (int i = 0; i < lines.size(); ++i) {
            const QPointF base = origin + QPointF(0, i * step + ascent);
            if (outline) {
                painter.setPen(borderColour);
                for (int a = -1; a <= 1; ++a)
                    for (int b = -1; b <= 1; ++b)
                        painter.drawText(base + QPointF(a, b), lines[i]);
            }
            painter.setPen(textColour);
            painter.drawText(base, lines[i]);
        }
    };
    // A comment on a picture placed between pixels goes with it.
    const int32_t fx = onPicture && position != 18 ? at.fx : 0;
    const int32_t fy = onPicture && position != 18 ? at.fy : 0;
    // Straight onto a surface that is not 24-bit, or without memory for
    // the layer.
    const auto drawStraight = [&] {
        QPainter painter(&surface);
        drawLines(painter, QPointF(x + fx / 256.0, y + fy / 256.0));
    };
    if (surface.format() != QImage::Format_BGR888) {
        drawStraight();
        return;
    }
    const QString key = QStringLiteral("%1|%2|%3|%4")
                            .arg(qfont.toString())
                            .arg(textColour.rgb())
                            .arg(outline ? qint64(borderColour.rgb()) : -1)
                            .arg(lines.join(QChar(u'\n')));
    const CommentLayer layer = CommentLayers::shared().get(key, [&] {
        // The ink and the box of every line (an underline goes to the end
        // of its box), the outline's pixel around them and smoothing beyond.
        QRect ink;
        for (int i = 0; i < lines.size(); ++i)
            ink |= metrics.boundingRect(lines[i]).translated(0, i * step + ascent) |
                   QRect(0, i * step, metrics.horizontalAdvance(lines[i]), metrics.height());
        ink.adjust(-3, -3, 3, 3);
        CommentLayer made{QImage(ink.size(), QImage::Format_ARGB32_Premultiplied), ink.topLeft()};
        if (made.image.isNull())
            return made;
        made.image.fill(Qt::transparent);
        QPainter painter(&made.image);
        drawLines(painter, QPointF(-ink.left(), -ink.top()));
        return made;
    });
    if (layer.image.isNull()) {
        drawStraight();
        return;
    }
    blendLayer(surface, layer.image, x + layer.origin.x(), y + layer.origin.y(), fx, fy);
}

} // namespace

int32_t DesktopWidth()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 0;
}

namespace {

// The desktop width the comment fonts are scaled against: the given one,
// else the screen's, else the surface's.
int32_t fontDesktopWidth(int32_t desktopWidth, int32_t width)
{
    if (desktopWidth <= 0)
        desktopWidth = DesktopWidth();
    return desktopWidth > 0 ? desktopWidth : width;
}

} // namespace

PixelRect FrameBox(const TFrameRect& frame, int32_t width, int32_t height)
{
    PixelRect box;
    box.X = int32_t(int64_t(std::min(frame.Left, frame.Right)) * width / 1000);
    box.W = int32_t(std::llabs(int64_t(frame.Right) - frame.Left) * width / 1000);
    box.Y = int32_t(int64_t(std::min(frame.Top, frame.Bottom)) * height / 1000);
    box.H = int32_t(std::llabs(int64_t(frame.Bottom) - frame.Top) * height / 1000);
    if (box.H == 0)
        box.H = 1;
    if (box.W == 0)
        box.W = 1;
    return box;
}

void PictureSize(const PixelRect& box, bool keepAspect, int32_t pictureWidth, int32_t pictureHeight,
                 int32_t& pw, int32_t& ph)
{
    pw = box.W;
    ph = box.H;
    if (!keepAspect || pictureWidth <= 0 || pictureHeight <= 0)
        return;
    const int64_t c = int64_t(pictureHeight) * pw / pictureWidth;
    if (c > ph)
        pw = int32_t(int64_t(pictureWidth) * ph / pictureHeight);
    else
        ph = int32_t(c);
}

void PlacePicture(const PixelRect& box, int32_t placement, int32_t pw, int32_t ph, int32_t& px, int32_t& py,
                  uint32_t& seed)
{
    px = box.X;
    py = box.Y;
    const int32_t freeW = box.W - pw;
    const int32_t freeH = box.H - ph;
    switch (placement) {
    case 0: px += freeW / 2; py += freeH / 2; break;
    case 1: py += freeH / 2; break;
    case 2: px += freeW / 2; break;
    case 3: px += freeW; py += freeH / 2; break;
    case 4: px += freeW / 2; py += freeH; break;
    case 5: break;
    case 6: px += freeW; break;
    case 7: py += freeH; break;
    case 8: px += freeW; py += freeH; break;
    case 9:
        px += platform::Random(seed, freeW);
        py += platform::Random(seed, freeH);
        break;
    default: break;
    }
}

namespace {

// The point of the movement path at elapsed milliseconds, in thousandths of
// the surface and unrounded; false before and after the path (and for a
// pause of no time, which has no path to travel).
bool pathPoint(const TSlideRecord& slide, double elapsed, double& qx, double& qy)
{
    const int32_t n = slide.Nodes ? int32_t(slide.Nodes->Count()) : 0;
    if (n == 0 || slide.PauseTime <= 0)
        return false;
    const double s = (elapsed - slide.TransTime) * n / slide.PauseTime;
    if (!(s >= 0) || std::trunc(s) >= n)
        return false;
    const int32_t k = int32_t(std::trunc(s));
    const TNodePoint prev = k == 0 ? TNodePoint{0, 0} : *ElementAt<TNodePoint>(*slide.Nodes, uint32_t(k - 1));
    const TNodePoint next = *ElementAt<TNodePoint>(*slide.Nodes, uint32_t(k));
    const double f = s - k;
    qx = f * (double(next.X) - prev.X) + prev.X;
    qy = f * (double(next.Y) - prev.Y) + prev.Y;
    return true;
}

} // namespace

void PathOffset(const TSlideRecord& slide, int32_t elapsed, int32_t width, int32_t height, int32_t& dx, int32_t& dy)
{
    dx = dy = 0;
    double qx = 0, qy = 0;
    if (!pathPoint(slide, elapsed, qx, qy))
        return;
    // Whole thousandths, then whole pixels.
    dx = int32_t(int64_t(std::trunc(qx)) * width / 1000);
    dy = int32_t(int64_t(std::trunc(qy)) * height / 1000);
}

void PathOffsetExact(const TSlideRecord& slide, double elapsed, int32_t width, int32_t height, int32_t& dx256,
                     int32_t& dy256)
{
    dx256 = dy256 = 0;
    double qx = 0, qy = 0;
    if (!pathPoint(slide, elapsed, qx, qy))
        return;
    dx256 = int32_t(std::lround(qx * width * 256.0 / 1000.0));
    dy256 = int32_t(std::lround(qy * height * 256.0 / 1000.0));
}

namespace {

// Bytes [from, to) of a row inside a shifted picture: each the mix of the
// byte a pixel to the left and the byte itself, in the row above and in the
// row (weights wl of 256 to the left, wu of 256 above), the columns mixed
// first.
void mixInside(uint8_t* d, const uint8_t* up, const uint8_t* dn, size_t from, size_t to, uint32_t wl, uint32_t wu)
{
    const uint32_t wr = 256 - wl, wd = 256 - wu;
    size_t k = from;
#if defined(__SSE2__)
    if (platform::UseSse2()) {
        const __m128i left = _mm_set1_epi16(int16_t(wl)), right = _mm_set1_epi16(int16_t(wr));
        const __m128i above = _mm_set1_epi16(int16_t(wu)), below = _mm_set1_epi16(int16_t(wd));
        const __m128i half = _mm_set1_epi16(128), zero = _mm_setzero_si128();
        const auto mix = [&](__m128i p, __m128i q, __m128i wp, __m128i wq) {
            // p * wp + q * wq stays within 16 bits: the weights add up to 256.
            return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(p, wp), _mm_mullo_epi16(q, wq)), half),
                                  8);
        };
        const auto load = [](const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); };
        for (; k + 8 <= to; k += 8) {
            const __m128i ul = _mm_unpacklo_epi8(load(up + k - 3), zero), ur = _mm_unpacklo_epi8(load(up + k), zero);
            const __m128i dl = _mm_unpacklo_epi8(load(dn + k - 3), zero), dr = _mm_unpacklo_epi8(load(dn + k), zero);
            const __m128i v = mix(mix(ul, ur, left, right), mix(dl, dr, left, right), above, below);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(d + k), _mm_packus_epi16(v, zero));
        }
    }
#endif
    for (; k < to; ++k) {
        const uint32_t hu = (uint32_t(up[k - 3]) * wl + uint32_t(up[k]) * wr + 128u) >> 8;
        const uint32_t hd = (uint32_t(dn[k - 3]) * wl + uint32_t(dn[k]) * wr + 128u) >> 8;
        d[k] = uint8_t((hu * wu + hd * wd + 128u) >> 8);
    }
}

} // namespace

void DrawShifted(QImage& surface, const QImage& picture, int32_t x, int32_t y, int32_t fx, int32_t fy)
{
    if (fx == 0 && fy == 0) {
        copyClipped(surface, picture, x, y);
        return;
    }
    const int32_t pw = picture.width(), ph = picture.height();
    const int32_t W = surface.width(), H = surface.height();
    if (pw <= 0 || ph <= 0)
        return;
    // Destination column x + i mixes picture columns i - 1 (weight fx) and
    // i (256 - fx); rows alike. A tap beside the picture takes the
    // surface's own pixel, so the edges blend into what lies below.
    const uint32_t wl = uint32_t(fx), wr = 256u - uint32_t(fx);
    const uint32_t wu = uint32_t(fy), wd = 256u - uint32_t(fy);
    const int32_t cols = pw + (fx > 0 ? 1 : 0), rows = ph + (fy > 0 ? 1 : 0);
    const int32_t i0 = std::max(0, -x), i1 = std::min(cols, W - x); // [i0, i1)
    const int32_t j0 = std::max(0, -y), j1 = std::min(rows, H - y);
    if (i0 >= i1 || j0 >= j1)
        return;
    uint8_t* const surfaceTop = surface.scanLine(0); // detached here, not in the threads
    const qsizetype surfaceStride = surface.bytesPerLine();
    // The rows on every core: a picture on a path is drawn in every frame.
    RowPool::shared().runRows(j1 - j0, 32, 4, [&](int first, int last) {
        for (int32_t j = j0 + first; j < j0 + last; ++j) {
            const uint8_t* up = j >= 1 && j - 1 < ph ? picture.constScanLine(j - 1) : nullptr;
            const uint8_t* dn = j < ph ? picture.constScanLine(j) : nullptr;
            uint8_t* d = surfaceTop + surfaceStride * (y + j) + 3 * x;
            const auto edge = [&](int32_t i) {
                const bool left = i >= 1 && i - 1 < pw, right = i < pw;
                for (int c = 0; c < 3; ++c) {
                    const uint32_t own = d[3 * i + c];
                    const uint32_t ul = up && left ? up[3 * (i - 1) + c] : own;
                    const uint32_t ur = up && right ? up[3 * i + c] : own;
                    const uint32_t dl = dn && left ? dn[3 * (i - 1) + c] : own;
                    const uint32_t dr = dn && right ? dn[3 * i + c] : own;
                    const uint32_t sum = (ul * wl + ur * wr) * wu + (dl * wl + dr * wr) * wd;
                    d[3 * i + c] = uint8_t((sum + 32768u) >> 16);
                }
            };
            if (!(up && dn) || fx == 0) {
                // The top and bottom rows blend with the surface; a shift by
                // rows alone has no neighbour columns to mix.
                if (up && dn) {
                    const size_t from = size_t(3 * i0), to = size_t(3 * std::min(i1, pw));
                    for (size_t k = from; k < to; ++k)
                        d[k] = uint8_t((uint32_t(up[k]) * wu + uint32_t(dn[k]) * wd + 128u) >> 8);
                    for (int32_t i = std::max(i0, pw); i < i1; ++i)
                        edge(i);
                } else {
                    for (int32_t i = i0; i < i1; ++i)
                        edge(i);
                }
                continue;
            }
            // Inside the picture every tap is a picture pixel.
            const int32_t a = std::max(i0, 1), b = std::min(i1, pw);
            for (int32_t i = i0; i < std::min(a, i1); ++i)
                edge(i);
            mixInside(d, up, dn, size_t(3 * a), size_t(3 * std::max(a, b)), wl, wu);
            for (int32_t i = std::max(a, b); i < i1; ++i)
                edge(i);
        }
    });
}

namespace {

// The smallest part of a picture a view shows, as a fraction of it.
constexpr double kSmallestView = 1e-6;

// Both ends of a picture's range in [0, 1], size at least kSmallestView,
// kept about their centre where they can be.
void fitRange(double& a, double& b)
{
    double size = std::clamp(b - a, kSmallestView, 1.0);
    const double centre = (a + b) / 2;
    a = std::clamp(centre - size / 2, 0.0, 1.0 - size);
    b = a + size;
}

ZoomView zoomView(const TZoomRect& r, bool keepAspect)
{
    ZoomView v;
    v.Left = std::clamp(std::min(r.Left, r.Right) / 1000.0, 0.0, 1.0);
    v.Right = std::clamp(std::max(r.Left, r.Right) / 1000.0, 0.0, 1.0);
    v.Top = std::clamp(std::min(r.Top, r.Bottom) / 1000.0, 0.0, 1.0);
    v.Bottom = std::clamp(std::max(r.Top, r.Bottom) / 1000.0, 0.0, 1.0);
    if (keepAspect) {
        // Equal fractions of width and height: the picture's proportions.
        const double size = std::max(v.Right - v.Left, v.Bottom - v.Top);
        const double cx = (v.Left + v.Right) / 2, cy = (v.Top + v.Bottom) / 2;
        v.Left = cx - size / 2, v.Right = cx + size / 2;
        v.Top = cy - size / 2, v.Bottom = cy + size / 2;
    }
    fitRange(v.Left, v.Right);
    fitRange(v.Top, v.Bottom);
    return v;
}

} // namespace

bool ZoomViewAt(const TSlideRecord& slide, double elapsed, ZoomView& view)
{
    if (slide.ZoomOn != 1)
        return false;
    const bool keepAspect = slide.KeepAspect == 1;
    const ZoomView a = zoomView(slide.ZoomStart, keepAspect), b = zoomView(slide.ZoomEnd, keepAspect);
    double t = 0;
    if (slide.PauseTime > 0)
        t = std::clamp((elapsed - slide.TransTime) / slide.PauseTime, 0.0, 1.0);
    else
        t = elapsed > slide.TransTime ? 1.0 : 0.0;
    if (!(t >= 0)) // not a number
        t = 0;
    if (slide.ZoomEasing == zeSmooth)
        t = t * t * (3 - 2 * t);
    const auto mix = [t](double p, double q) { return p + (q - p) * t; };
    view.Left = mix(a.Left, b.Left);
    view.Top = mix(a.Top, b.Top);
    view.Right = mix(a.Right, b.Right);
    view.Bottom = mix(a.Bottom, b.Bottom);
    return true;
}

void ZoomCopySize(const TSlideRecord& slide, int32_t w, int32_t h, int32_t pw, int32_t ph, int32_t& cw, int32_t& ch)
{
    cw = w;
    ch = h;
    if (w <= 0 || h <= 0 || pw <= 0 || ph <= 0)
        return;
    const bool keepAspect = slide.KeepAspect == 1;
    const ZoomView a = zoomView(slide.ZoomStart, keepAspect), b = zoomView(slide.ZoomEnd, keepAspect);
    // Picture pixels the narrowest view needs across and down, as a share
    // of the picture's.
    const double across = pw / std::min(a.Right - a.Left, b.Right - b.Left) / w;
    const double down = ph / std::min(a.Bottom - a.Top, b.Bottom - b.Top) / h;
    const double scale = std::max(across, down);
    if (scale >= 1)
        return;
    cw = std::clamp(int32_t(std::ceil(w * scale - 1e-9)), 1, w);
    ch = std::clamp(int32_t(std::ceil(h * scale - 1e-9)), 1, h);
}

namespace {

// Where a box pixel takes its source pixels across or down: the numbers of
// the two neighbours and the second one's weight of 128.
struct Tap {
    int32_t First, Second, Weight;
};

// The tap for source coordinate s (pixel centres at whole numbers) in a
// plane of n pixels; beyond its first and last pixel centres the edge
// pixel is taken.
Tap tapAt(double s, int32_t n)
{
    if (!(s > 0))
        return {0, 0, 0};
    if (s >= n - 1)
        return {n - 1, n - 1, 0};
    int32_t k = int32_t(s);
    int32_t weight = int32_t(std::lround((s - k) * 128));
    if (weight == 128)
        ++k, weight = 0;
    return {k, std::min(k + 1, n - 1), weight};
}

// Where a box column takes its pixel in a source row: the byte offsets of
// its two neighbours and their weights of 128, the first one's in the low
// half of Weights, the second one's in the high half. The second lies
// right after the first, or weighs nothing (at the plane's edge).
struct ColumnTap {
    int32_t First, Second;
    uint32_t Weights;
};

// The two source rows a box row mixes, with their weights of 128.
struct RowPair {
    const uint8_t* Up;
    const uint8_t* Down;
    uint32_t WeightUp, WeightDown;
};

// One channel of a box pixel: the rows mixed at both neighbours (128ths,
// at most 255 * 128), then the neighbours mixed, rounded.
inline uint8_t mixOne(const RowPair& r, const ColumnTap& t, int c)
{
    const uint32_t a = r.Up[t.First + c] * r.WeightUp + r.Down[t.First + c] * r.WeightDown;
    const uint32_t b = r.Up[t.Second + c] * r.WeightUp + r.Down[t.Second + c] * r.WeightDown;
    return uint8_t((a * (t.Weights & 0xFFFFu) + b * (t.Weights >> 16) + 8192u) >> 14);
}

#if defined(__SSE2__)
// The fast paths take a pixel's two neighbours with one 8-byte load from
// each row (the neighbours' six bytes and two of no use): the rows mixed
// in 16 bits, the neighbours' channels put side by side and mixed with
// one multiply-add, which leaves four 32-bit lanes, the last of no use.
inline __m128i mixedPixel(__m128i rows, const ColumnTap& t)
{
    return _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(rows, _mm_set1_epi32(int32_t(t.Weights))), _mm_set1_epi32(8192)),
                          14);
}

// Asks for the rows' bytes some way ahead of the columns: a big view
// reads more of the picture than the caches hold, and waits less for it
// so. A hint only: it never faults, wherever it points.
inline void prefetchAhead(const uint8_t* up, const uint8_t* down)
{
    const auto ahead = [](const uint8_t* p) { return reinterpret_cast<const char*>(uintptr_t(p) + 512); };
    _mm_prefetch(ahead(up), _MM_HINT_T0);
    _mm_prefetch(ahead(down), _MM_HINT_T0);
}

inline __m128i pixelSse2(const RowPair& r, __m128i up, __m128i down, const ColumnTap& t)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i u = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r.Up + t.First)), zero);
    const __m128i d = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r.Down + t.First)), zero);
    const __m128i v = _mm_add_epi16(_mm_mullo_epi16(u, up), _mm_mullo_epi16(d, down)); // a0 a1 a2 b0 b1 b2 . .
    return mixedPixel(_mm_unpacklo_epi16(v, _mm_srli_si128(v, 6)), t);                  // a0 b0 a1 b1 a2 b2 . .
}
#endif

#if defined(__GNUC__) && defined(__x86_64__)
#define LUMIVOX_MIX_SSSE3 1
// With SSSE3 the rows are mixed with one multiply-add per byte pair (the
// weights, 1..127, fit in the signed bytes that takes; a row of weight
// 128 is taken twice at 64) and the channels put side by side with one
// shuffle.
__attribute__((target("ssse3"))) inline __m128i pixelSsse3(const uint8_t* up, const uint8_t* down, __m128i weights,
                                                           const ColumnTap& t)
{
    const __m128i u = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(up + t.First));
    const __m128i d = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(down + t.First));
    const __m128i v = _mm_maddubs_epi16(_mm_unpacklo_epi8(u, d), weights);
    const __m128i pairs = _mm_setr_epi8(0, 1, 6, 7, 2, 3, 8, 9, 4, 5, 10, 11, 12, 13, 14, 15);
    return mixedPixel(_mm_shuffle_epi8(v, pairs), t);
}

// Four pixels' twelve bytes moved together and stored sixteen at a time:
// the four beyond belong to the next two pixels, which are written again
// after, so it stops while fewer than six are left. Returns where it
// stopped.
__attribute__((target("ssse3"))) size_t mixPixelsSsse3(const RowPair& r, const ColumnTap* columns, size_t n,
                                                       size_t fast, uint8_t* d)
{
    const bool one = r.WeightDown == 0;
    const uint8_t* up = r.Up;
    const uint8_t* down = one ? r.Up : r.Down;
    const uint32_t wu = one ? 64 : r.WeightUp, wd = one ? 64 : r.WeightDown;
    const __m128i weights = _mm_set1_epi16(int16_t(wu | wd << 8));
    const __m128i order = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    size_t k = 0;
    for (; k + 6 <= n && k + 4 <= fast; k += 4) {
        const ColumnTap* t = columns + k;
        prefetchAhead(up + t[0].First, down + t[0].First);
        const __m128i bytes = _mm_packus_epi16(
            _mm_packs_epi32(pixelSsse3(up, down, weights, t[0]), pixelSsse3(up, down, weights, t[1])),
            _mm_packs_epi32(pixelSsse3(up, down, weights, t[2]), pixelSsse3(up, down, weights, t[3])));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 3 * k), _mm_shuffle_epi8(bytes, order));
    }
    return k;
}
#endif

// Mixes the n box pixels of a box row at d from its two source rows:
// exactly 3 * n bytes are written. The first `fast` columns' eight bytes
// from their first neighbour on lie inside the rows.
void mixPixels(const RowPair& r, const ColumnTap* columns, size_t n, size_t fast, uint8_t* d)
{
    size_t k = 0;
#if defined(LUMIVOX_MIX_SSSE3)
    if (platform::UseSsse3())
        k = mixPixelsSsse3(r, columns, n, fast, d);
#endif
#if defined(__SSE2__)
    if (platform::UseSse2()) {
        const __m128i up = _mm_set1_epi16(int16_t(r.WeightUp)), down = _mm_set1_epi16(int16_t(r.WeightDown));
        // Four bytes a pixel, the fourth overwritten by the next pixel: the
        // row's last pixel is left to the plain loop, so nothing is written
        // beyond it.
        const auto put = [](uint8_t* p, __m128i v) {
            const int32_t bytes = _mm_cvtsi128_si32(v);
            std::memcpy(p, &bytes, 4);
        };
        for (; k + 4 < n && k + 4 <= fast; k += 4) {
            const ColumnTap* t = columns + k;
            prefetchAhead(r.Up + t[0].First, r.Down + t[0].First);
            const __m128i bytes =
                _mm_packus_epi16(_mm_packs_epi32(pixelSse2(r, up, down, t[0]), pixelSse2(r, up, down, t[1])),
                                 _mm_packs_epi32(pixelSse2(r, up, down, t[2]), pixelSse2(r, up, down, t[3])));
            uint8_t* p = d + 3 * k;
            put(p, bytes);
            put(p + 3, _mm_srli_si128(bytes, 4));
            put(p + 6, _mm_srli_si128(bytes, 8));
            put(p + 9, _mm_srli_si128(bytes, 12));
        }
        for (; k + 1 < n && k < fast; ++k) {
            const __m128i v = _mm_packs_epi32(pixelSse2(r, up, down, columns[k]), _mm_setzero_si128());
            put(d + 3 * k, _mm_packus_epi16(v, v));
        }
    }
#endif
    for (; k < n; ++k) {
        const ColumnTap& t = columns[k];
        d[3 * k] = mixOne(r, t, 0);
        d[3 * k + 1] = mixOne(r, t, 1);
        d[3 * k + 2] = mixOne(r, t, 2);
    }
}

// A box pixel of which the picture covers cover / 65536: the mix of its
// pixel with the surface's own pixel at d.
void mixCovered(const RowPair& r, const ColumnTap& t, uint32_t cover, uint8_t* d)
{
    for (int c = 0; c < 3; ++c)
        d[c] = uint8_t((mixOne(r, t, c) * cover + d[c] * (65536u - cover) + 32768u) >> 16);
}

// How much of box column (row) i the picture covers, in 256ths, and the
// place in the box it shows, in box pixels: a box of n pixels moved by
// f / 256 reaches into pixel n, and its first and last pixels show the
// picture's edge, mixed with what lies below.
uint32_t coverAt(int32_t i, int32_t n, int32_t f)
{
    return f == 0 || (i > 0 && i < n) ? 256u : i == 0 ? uint32_t(256 - f) : uint32_t(f);
}
double showsAt(int32_t i, int32_t n, int32_t f)
{
    return std::clamp(i + 0.5 - f / 256.0, 0.5, n - 0.5);
}

} // namespace

void DrawView(QImage& surface, const PixelPlane& source, double left, double top, double right, double bottom,
              int32_t x, int32_t y, int32_t w, int32_t h, int32_t fx, int32_t fy)
{
    if (w <= 0 || h <= 0 || !source.Top || source.Width <= 0 || source.Height <= 0 ||
        surface.format() != QImage::Format_BGR888)
        return;
    // Whole pixels of the move go to the box's place.
    x += fx >> 8, fx &= 255;
    y += fy >> 8, fy &= 255;
    const int32_t cols = w + (fx > 0 ? 1 : 0), rowCount = h + (fy > 0 ? 1 : 0);
    const int32_t i0 = std::max(0, -x), i1 = std::min(cols, surface.width() - x);
    const int32_t j0 = std::max(0, -y), j1 = std::min(rowCount, surface.height() - y);
    if (i0 >= i1 || j0 >= j1)
        return;
    // Box pixel i shows the source at left + (i + 1/2 - fx/256) * stepX
    // (kept within the box's pixel centres), in a plane whose pixel centres
    // lie at whole numbers plus a half.
    const double stepX = (right - left) / w, stepY = (bottom - top) / h;
    std::vector<ColumnTap> columns(size_t(i1 - i0));
    for (int32_t i = i0; i < i1; ++i) {
        const Tap t = tapAt(left + showsAt(i, w, fx) * stepX - 0.5, source.Width);
        columns[size_t(i - i0)] = {3 * t.First, 3 * t.Second, uint32_t(128 - t.Weight) | uint32_t(t.Weight) << 16};
    }
    std::vector<Tap> rows(size_t(j1 - j0));
    for (int32_t j = j0; j < j1; ++j)
        rows[size_t(j - j0)] = tapAt(top + showsAt(j, h, fy) * stepY - 0.5, source.Height);
    // The columns the picture covers whole: [a, b).
    const int32_t a = std::max(i0, fx > 0 ? 1 : 0), b = std::max(a, std::min(i1, w));

    // The columns covered whole whose eight bytes from their first
    // neighbour on lie inside a source row (the taps go left to right).
    size_t fast = 0;
    while (a + int32_t(fast) < b && columns[size_t(a - i0) + fast].First + 8 <= 3 * source.Width)
        ++fast;
    uint8_t* const surfaceTop = surface.scanLine(0); // detached here, not in the threads
    const qsizetype surfaceStride = surface.bytesPerLine();
    const auto sourceRow = [&](int32_t r) { return source.Top + source.Stride * r; };
    RowPool::shared().runRows(j1 - j0, 32, 4, [&](int first, int last) {
        for (int32_t r = first; r < last; ++r) {
            const Tap& t = rows[size_t(r)];
            const RowPair pair{sourceRow(t.First), sourceRow(t.Second), 128u - uint32_t(t.Weight), uint32_t(t.Weight)};
            uint8_t* const line = surfaceTop + surfaceStride * (y + j0 + r) + 3 * (x + i0); // box column i0
            const uint32_t coverY = coverAt(j0 + r, h, fy);
            const auto mixEdge = [&](int32_t i) {
                mixCovered(pair, columns[size_t(i - i0)], coverAt(i, w, fx) * coverY, line + 3 * (i - i0));
            };
            if (coverY < 256) {
                for (int32_t i = i0; i < i1; ++i)
                    mixEdge(i);
                continue;
            }
            for (int32_t i = i0; i < a; ++i)
                mixEdge(i);
            mixPixels(pair, columns.data() + (a - i0), size_t(b - a), fast, line + 3 * (a - i0));
            for (int32_t i = b; i < i1; ++i)
                mixEdge(i);
        }
    });
}

QStringList CommentLines(const QString& comment)
{
    QStringList lines;
    QString line;
    for (qsizetype i = 0; i < comment.size(); ++i) {
        const QChar c = comment[i];
        if (c == QChar(13))
            continue;
        if (c != QChar(10))
            line += c;
        if (c == QChar(10) || i == comment.size() - 1) {
            lines << (line.isEmpty() ? QStringLiteral(" ") : line);
            line.clear();
        }
    }
    return lines;
}

const QImage* ScaledPictures::get(uint64_t identity, const raster::TDibRecord& picture, int32_t pw, int32_t ph)
{
    for (Entry& e : m_pictures) {
        if (e.Identity == identity && e.Width == pw && e.Height == ph && e.Level < 0) {
            e.Used = true;
            return &e.Scaled;
        }
    }
    // Drawn by the very function a composition draws with, so the copy
    // holds exactly the pixels drawing it directly would give.
    platform::GdiBitmap scaled;
    if (!scaled.resize(pw, ph))
        return nullptr;
    {
        platform::BitmapDC dc(&scaled);
        raster::DrawDib(&dc, 0, 0, pw, ph, picture, 0, 0, raster::DibWidth(picture), raster::DibHeight(picture), true,
                        platform::SRCCOPY, true, nullptr);
    }
    m_pictures.push_back(Entry{identity, pw, ph, scaled.image(), true});
    return &m_pictures.back().Scaled;
}

namespace {

// The copy reduced to a 2^level-th of its size (level 0: the same size in
// 24 bits), as a 24-bit picture.
bool reduceCopy(const raster::TDibRecord& copy, int32_t level, raster::DibGuard& out)
{
    const int32_t w = std::max(1, raster::DibWidth(copy) >> level);
    const int32_t h = std::max(1, raster::DibHeight(copy) >> level);
    return raster::shrinkToArea(copy, w, h, out) == raster::ImageError::None;
}

} // namespace

const QImage* ScaledPictures::reduced(uint64_t identity, const raster::TDibRecord& copy, int32_t level)
{
    const int32_t cw = raster::DibWidth(copy), ch = raster::DibHeight(copy);
    for (Entry& e : m_pictures) {
        if (e.Identity == identity && e.Width == cw && e.Height == ch && e.Level == level) {
            e.Used = true;
            return &e.Scaled;
        }
    }
    raster::DibGuard small;
    if (!reduceCopy(copy, level, small))
        return nullptr;
    const raster::TDibRecord& dib = small.get();
    QImage image(raster::DibWidth(dib), raster::DibHeight(dib), QImage::Format_BGR888);
    if (image.isNull())
        return nullptr;
    for (int32_t r = 0; r < image.height(); ++r)
        std::memcpy(image.scanLine(r), raster::DibRow(dib, r), size_t(image.width()) * 3);
    m_pictures.push_back(Entry{identity, cw, ch, std::move(image), true, level});
    return &m_pictures.back().Scaled;
}

void ScaledPictures::adopt(ScaledPictures&& other)
{
    for (Entry& e : other.m_pictures) {
        e.Used = true;
        m_pictures.push_back(std::move(e));
    }
    other.m_pictures.clear();
}

void ScaledPictures::keepOnlyUsed()
{
    std::erase_if(m_pictures, [](const Entry& e) { return !e.Used; });
    for (Entry& e : m_pictures)
        e.Used = false;
}

Composition DescribeComposition(const TDynaArray& slides, int32_t current, int32_t elapsed)
{
    Composition result;
    if (current < 0 || current >= int32_t(slides.Count()))
        return result;
    const SlideGroup group = CollageGroup(slides, current);
    const TSlideRecord& head = slideAt(slides, group.First);
    result.Composed = true;
    result.Head = group.First;
    result.EffectInUse = head.EffectInUse;
    result.TransTime = head.TransTime;
    result.TransitionRunning = head.TransTime >= elapsed;
    return result;
}

CompositionInputs CompositionInputsAt(const TDynaArray& slides, int32_t current, int32_t width, int32_t height,
                                      int32_t elapsed, uint32_t showSeed, int32_t desktopWidth, bool subPixel,
                                      double subMs)
{
    CompositionInputs inputs;
    inputs.Current = current;
    inputs.Width = width;
    inputs.Height = height;
    inputs.ShowSeed = showSeed;
    inputs.DesktopWidth = fontDesktopWidth(desktopWidth, width);
    if (current < 0 || current >= int32_t(slides.Count()))
        return inputs;
    const SlideGroup group = CollageGroup(slides, current);
    for (int32_t i = group.First; i < group.End; ++i) {
        const TSlideRecord& m = slideAt(slides, i);
        CompositionInputs::Member member;
        member.Picture = SlidePictureIdentity(m);
        if (subPixel) {
            int32_t dx256 = 0, dy256 = 0;
            PathOffsetExact(m, elapsed + subMs, width, height, dx256, dy256);
            member.Dx = dx256 >> 8;
            member.Dy = dy256 >> 8;
            member.SubX = dx256 & 255;
            member.SubY = dy256 & 255;
        } else {
            PathOffset(m, elapsed, width, height, member.Dx, member.Dy);
        }
        ZoomView view;
        if (HasPicture(m) && ZoomViewAt(m, subPixel ? elapsed + subMs : double(elapsed), view)) {
            const double one = 1 << 24;
            member.View[0] = int32_t(std::lround(view.Left * one));
            member.View[1] = int32_t(std::lround(view.Top * one));
            member.View[2] = int32_t(std::lround(view.Right * one));
            member.View[3] = int32_t(std::lround(view.Bottom * one));
        }
        inputs.Members.push_back(member);
    }
    return inputs;
}

bool PrepareGroupPictures(const TDynaArray& slides, int32_t current, int32_t width, int32_t height,
                          const std::function<void()>& ready)
{
    if (current < 0 || current >= int32_t(slides.Count()) || width <= 0 || height <= 0)
        return true;
    bool allReady = true;
    const SlideGroup group = CollageGroup(slides, current);
    for (int32_t i = group.First; i < group.End; ++i) {
        const TSlideRecord& m = slideAt(slides, i);
        const PictureHeader size = SlidePictureSize(m);
        if (!size.valid())
            continue;
        int32_t pw = 0, ph = 0;
        PictureSize(FrameBox(m.Frame, width, height), m.KeepAspect == 1, size.Width, size.Height, pw, ph);
        if (m.ZoomOn == 1) // a zoom draws from a bigger copy
            ZoomCopySize(m, size.Width, size.Height, pw, ph, pw, ph);
        if (!ScreenPictureReady(m.Picture, pw, ph)) {
            Prefetch(m.Picture, pw, ph, ready);
            allReady = false;
        }
    }
    return allReady;
}

namespace {

// Draws the view of the slide's w x h picture into its place (false: there
// was no copy of it to draw from): from the
// smallest copy with enough pixels for every view of the zoom, reduced
// further by area averaging while a view shows more than two of its pixels
// on one box pixel, so the bilinear drawing never skips any.
bool drawZoomed(QImage& surface, const TSlideRecord& m, int32_t w, int32_t h, const Placed& at, const ZoomView& view,
                ScaledPictures* scaled)
{
    int32_t cw = 0, ch = 0;
    ZoomCopySize(m, w, h, at.pw, at.ph, cw, ch);
    const PictureHold picture = ScreenPicture(m, cw, ch);
    if (!picture)
        return false;
    const raster::TDibRecord& copy = picture.dib();
    const int32_t dw = raster::DibWidth(copy), dh = raster::DibHeight(copy);
    if (dw <= 0 || dh <= 0)
        return false;
    double ratio = std::min((view.Right - view.Left) * dw / at.pw, (view.Bottom - view.Top) * dh / at.ph);
    int32_t level = 0;
    while (ratio > 2.0 && (dw >> (level + 1)) >= 1 && (dh >> (level + 1)) >= 1) {
        ratio /= 2;
        ++level;
    }
    PixelPlane plane;
    raster::DibGuard own; // the reduced copy when there is nowhere to keep it
    if (level == 0 && raster::DibBitCount(copy) == 24) {
        plane = {raster::DibRow(copy, 0), dh > 1 ? raster::DibRow(copy, 1) - raster::DibRow(copy, 0) : 0, dw, dh};
    } else if (const QImage* kept = scaled ? scaled->reduced(SlidePictureIdentity(m), copy, level) : nullptr) {
        plane = {kept->constScanLine(0), kept->bytesPerLine(), kept->width(), kept->height()};
    } else {
        if (!reduceCopy(copy, level, own))
            return false;
        const raster::TDibRecord& r = own.get();
        const int32_t rh = raster::DibHeight(r);
        plane = {raster::DibRow(r, 0), rh > 1 ? raster::DibRow(r, 1) - raster::DibRow(r, 0) : 0, raster::DibWidth(r), rh};
    }
    DrawView(surface, plane, view.Left * plane.Width, view.Top * plane.Height, view.Right * plane.Width,
             view.Bottom * plane.Height, at.px + at.dx, at.py + at.dy, at.pw, at.ph, at.fx, at.fy);
    return true;
}

} // namespace

Composition ComposeSlide(const TDynaArray& slides, int32_t current, int32_t width, int32_t height, int32_t elapsed,
                         uint32_t showSeed, platform::GdiBitmap& work, int32_t desktopWidth)
{
    static const ComposeOptions show;
    return ComposeSlide(slides, current, width, height, elapsed, showSeed, work, desktopWidth, show);
}

Composition ComposeSlide(const TDynaArray& slides, int32_t current, int32_t width, int32_t height, int32_t elapsed,
                         uint32_t showSeed, platform::GdiBitmap& work, int32_t desktopWidth,
                         const ComposeOptions& options)
{
    uint32_t seed = showSeed;
    Composition result = DescribeComposition(slides, current, elapsed);
    result.SeedAfter = seed;
    if (!result.Composed)
        return result;
    const SlideGroup group = CollageGroup(slides, current);
    const TSlideRecord& head = slideAt(slides, group.First);

    if (!work.resize(width, height))
        return result;
    desktopWidth = fontDesktopWidth(desktopWidth, width);

    platform::BitmapDC dc(&work);
    for (int32_t i = group.First; i < group.End; ++i) {
        const TSlideRecord& m = slideAt(slides, i);
        const PixelRect box = FrameBox(m.Frame, width, height);
        const PictureHeader size = SlidePictureSize(m);
        const int32_t w = size.Width;
        const int32_t h = size.Height;
        const bool hasPicture = size.valid();
        Placed at{};
        PictureSize(box, m.KeepAspect == 1, hasPicture ? w : 0, hasPicture ? h : 0, at.pw, at.ph);
        PlacePicture(box, m.Placement, at.pw, at.ph, at.px, at.py, seed);
        if (options.PathOffsets && options.SubPixel) {
            int32_t dx256 = 0, dy256 = 0;
            PathOffsetExact(m, elapsed + options.SubMs, width, height, dx256, dy256);
            at.dx = dx256 >> 8;
            at.dy = dy256 >> 8;
            at.fx = dx256 & 255;
            at.fy = dy256 & 255;
        } else if (options.PathOffsets) {
            PathOffset(m, elapsed, width, height, at.dx, at.dy);
        }
        const bool drawn = (m.PictureVisible == 1 || options.DrawHiddenPictures) && hasPicture;
        // A zoom shows its start view where pictures stay at their place.
        ZoomView view;
        const double zoomAt = !options.PathOffsets && !options.PlayZoom ? -std::numeric_limits<double>::infinity()
                              : options.SubPixel  ? elapsed + options.SubMs
                                                  : double(elapsed);
        const bool zoomed = options.Zoom && hasPicture && ZoomViewAt(m, zoomAt, view);
        QRect uncovered; // left out of the background for the first picture
        if (i == group.First) {
            // The background: the first picture covers its rectangle
            // completely, so only the rest of the surface needs the colour.
            const QRect surface(0, 0, width, height);
            // A picture between pixels blends its outer column and row
            // into the background: only what it covers whole is left out.
            const int32_t sx = at.fx > 0 ? 1 : 0, sy = at.fy > 0 ? 1 : 0;
            const QRect picture =
                drawn ? QRect(at.px + at.dx + sx, at.py + at.dy + sy, at.pw - sx, at.ph - sy) & surface : QRect();
            uncovered = picture;
            if (picture.isEmpty()) {
                work.fill(head.BackColor);
            } else {
                QImage& image = work.image();
                fillRect(image, QRect(0, 0, width, picture.top()), head.BackColor);
                fillRect(image, QRect(0, picture.bottom() + 1, width, height - picture.bottom() - 1), head.BackColor);
                fillRect(image, QRect(0, picture.top(), picture.left(), picture.height()), head.BackColor);
                fillRect(image, QRect(picture.right() + 1, picture.top(), width - picture.right() - 1, picture.height()),
                         head.BackColor);
            }
        }
        // The picture comes from a copy at the size it is drawn at where
        // the store can make one (a big photo), else from the full picture.
        // A picture on a path is drawn at the same size on every tick: it
        // is scaled once and copied from then on (unless it is drawn
        // bigger than the surface, where most of it is never seen).
        bool painted = false;
        if (drawn && zoomed) {
            painted = drawZoomed(work.image(), m, w, h, at, view, options.Scaled);
        } else if (drawn) {
            const PictureHold picture = ScreenPicture(m, at.pw, at.ph);
            const raster::TDibRecord& dib = picture.dib();
            const int32_t cw = raster::DibWidth(dib);
            const int32_t ch = raster::DibHeight(dib);
            const QImage* scaled = nullptr;
            if (picture && options.Scaled && m.Nodes && m.Nodes->Count() > 0 && raster::DibBitCount(dib) == 24 &&
                work.image().format() == QImage::Format_BGR888 && int64_t(at.pw) * at.ph <= int64_t(width) * height)
                scaled = options.Scaled->get(SlidePictureIdentity(m), dib, at.pw, at.ph);
            if (scaled && scaled->format() == QImage::Format_BGR888)
                DrawShifted(work.image(), *scaled, at.px + at.dx, at.py + at.dy, at.fx, at.fy);
            else if (picture)
                raster::DrawDib(&dc, at.px + at.dx, at.py + at.dy, at.pw, at.ph, dib, 0, 0, cw, ch, true,
                                platform::SRCCOPY, true, nullptr);
            painted = bool(picture);
        }
        // A picture there was no memory for leaves the background, not what
        // the surface held before.
        if (!painted && !uncovered.isEmpty())
            fillRect(work.image(), uncovered, head.BackColor);
        if (options.AfterPicture)
            options.AfterPicture(work, i, m);
        if (m.CommentVisible == 1 && m.Comment && m.Comment[0]) {
            drawComment(work.image(), m, at, width, height, desktopWidth);
        }
        if (options.AfterComment)
            options.AfterComment(work, i, m);
    }
    if (options.Scaled)
        options.Scaled->keepOnlyUsed();
    result.SeedAfter = seed;
    return result;
}

} // namespace show
