// Plays a one-slide show of a 1-pixel checkerboard in the show window and
// checks that the picture reaches the screen pixel for pixel. Started by
// the HiDPI test with QT_SCALE_FACTOR=2, on the offscreen platform and on a
// virtual X display; the platform comes from the environment.
//
//   lumivox_hidpi_check window|screen|preview OUT.png
//
// "window" grabs the show's paint box, "screen" the whole screen as the
// window system holds it. Prints what it saw; exits 0 when every pixel of
// the paint box is the checkerboard's and the show was composed at the
// screen's device pixels, and when then, halfway through a wipe played
// smoothly, the window holds the show's frame pixel for pixel. "preview" checks the editor's slide preview the
// same way: composed at device pixels, its marks sized in points.

#include "editor/previewpane.h"
#include "platform/clock.h"
#include "raster/rasterio.h"
#include "show/playback.h"
#include "show/showform.h"
#include "show/slide.h"

#include <QApplication>
#include <QBackingStore>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <QWidget>

#include <cstdio>
#include <cstring>

namespace {

// A picture of width x height whose pixel (x, y) is colour(x, y), 0xRRGGBB.
template <typename Colour>
raster::TDibRecord picture(int width, int height, Colour colour)
{
    raster::TDibRecord dib{};
    raster::newdib(&dib, width, height, 24, nullptr, 0);
    if (!dib.Bits)
        return dib;
    const int stride = (width * 3 + 3) & ~3;
    for (int row = 0; row < height; ++row) {
        const int y = height - 1 - row; // rows are stored bottom-up
        uint8_t* line = dib.Bits + qsizetype(row) * stride;
        for (int x = 0; x < width; ++x) {
            const uint32_t rgb = colour(x, y);
            line[3 * x] = uint8_t(rgb);
            line[3 * x + 1] = uint8_t(rgb >> 8);
            line[3 * x + 2] = uint8_t(rgb >> 16);
        }
    }
    return dib;
}

// Black and white alternating from pixel to pixel, (0, 0) black.
raster::TDibRecord checkerboard(int width, int height)
{
    return picture(width, height, [](int x, int y) { return ((x + y) & 1) ? 0xffffffu : 0u; });
}

// Red and blue columns alternating from pixel to pixel, column 0 red.
raster::TDibRecord stripes(int width, int height)
{
    return picture(width, height, [](int x, int) { return (x & 1) ? 0x0000ffu : 0xff0000u; });
}

// Plays show in form until its transition is over and the frame is on the
// screen; returns the paint box.
QWidget* play(show::TShowForm& form, show::ShowDocument& show, platform::ManualClock& clock)
{
    if (!form.BeginShow(show.Slides, show.Settings))
        return nullptr;
    if (!QTest::qWaitForWindowExposed(&form, 10000))
        return nullptr;
    auto* box = form.findChild<QWidget*>(QStringLiteral("ShowPaintBox1"));
    clock.advance(2000);
    form.Timer1Timer();
    if (form.smooth())
        form.FrameTimerTimer(); // the refresh's frame
    box->repaint();
    QApplication::processEvents();
    return box;
}

void stop(show::TShowForm& form)
{
    form.ExitBtnClick();
    QApplication::processEvents();
    form.FinishShow();
}

// A wipe from the checkerboard to red and blue stripes, halfway, played
// smoothly, so that the frame is made in the window as it is painted: the
// window must hold the frame the show made, pixel for pixel in device
// pixels. Prints what it saw; true when the window is right and the frame
// shows both pictures.
bool checkTransition(show::TShowForm& form, platform::ManualClock& clock, QSize surface, bool wholeScreen)
{
    show::ShowDocument doc;
    doc.Settings.FullScreen = true;
    doc.Settings.PlayBar = false;
    show::TSlideRecord* first =
        show::AddNewSlide(doc, checkerboard(surface.width(), surface.height()), QStringLiteral("schach.bmp"));
    first->Effect = 0;
    first->TransTime = 100;
    first->PauseTime = 300;
    first->CommentVisible = 0;
    show::TSlideRecord* second =
        show::AddNewSlide(doc, stripes(surface.width(), surface.height()), QStringLiteral("streifen.bmp"));
    second->Effect = 2;
    second->TransTime = 1000;
    second->PauseTime = 100000;
    second->CommentVisible = 0;
    if (!form.BeginShow(doc.Slides, doc.Settings) || !QTest::qWaitForWindowExposed(&form, 10000)) {
        std::printf("transition: the show window did not come up\n");
        return false;
    }
    if (!form.smooth()) {
        std::printf("transition: smooth playback is off\n");
        stop(form);
        return false;
    }
    // On to the middle of the second slide's transition, tick by tick.
    show::ShowPlayback* playback = form.playback();
    for (int i = 0; i < 400; ++i) {
        if (playback->CurrentIndex == 1 && platform::GetTickCount() - playback->SlideStart >= 500)
            break;
        clock.advance(25);
        form.Timer1Timer();
        QApplication::processEvents();
    }
    form.FrameTimerTimer();
    auto* box = form.findChild<QWidget*>(QStringLiteral("ShowPaintBox1"));
    box->repaint();
    QApplication::processEvents();
    const qreal ratio = box->devicePixelRatioF();
    // As the window system holds the window, or the window's own image.
    QImage window;
    if (wholeScreen) {
        window = form.screen()->grabWindow(form.winId()).toImage();
    } else {
        QPaintDevice* device = form.backingStore() ? form.backingStore()->paintDevice() : nullptr;
        if (device && device->devType() == QInternal::Image)
            window = *static_cast<QImage*>(device);
    }
    window = window.convertToFormat(QImage::Format_RGB32);
    const QPoint at = box->mapTo(&form, QPoint(0, 0));
    const QPoint origin(qRound(at.x() * ratio), qRound(at.y() * ratio));
    const QImage frame = form.screenFrame().convertToFormat(QImage::Format_RGB32);
    long long wrong = 0, old = 0, fresh = 0;
    for (int y = 0; y < frame.height(); ++y) {
        const QRgb* want = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
        for (int x = 0; x < frame.width(); ++x) {
            const QRgb got = window.valid(x + origin.x(), y + origin.y())
                                 ? window.pixel(x + origin.x(), y + origin.y()) & 0xffffff
                                 : 0x123456u;
            if (got != (want[x] & 0xffffff))
                ++wrong;
            const QRgb w = want[x] & 0xffffff;
            if (w == 0xff0000 || w == 0x0000ff)
                ++fresh;
            else if (w == 0x000000 || w == 0xffffff)
                ++old;
        }
    }
    std::printf("transition at %u ms: frame %dx%d window %dx%d wrong %lld old %lld new %lld\n",
                platform::GetTickCount() - playback->SlideStart, frame.width(), frame.height(), window.width(),
                window.height(), wrong, old, fresh);
    std::fflush(stdout);
    const bool ok = playback->CurrentIndex == 1 && frame.size() == surface && wrong == 0 && old > 0 && fresh > 0 &&
                    old + fresh == qint64(surface.width()) * surface.height();
    stop(form);
    return ok;
}

// The slide preview of a red picture in the middle half of the screen, on a
// 300 x 225 preview: the frame's top-left handle is 6 x 6 points at
// (72, 53).
int checkPreview(const QString& out)
{
    // Long after the preview's start: its transition is over.
    platform::ManualClock clock(100000);
    show::ShowDocument doc;
    raster::TDibRecord red{};
    raster::newdib(&red, 64, 48, 24, nullptr, 0);
    for (int i = 0; red.Bits && i < 64 * 48; ++i) {
        red.Bits[3 * i] = 0;
        red.Bits[3 * i + 1] = 0;
        red.Bits[3 * i + 2] = 0xC8;
    }
    show::TSlideRecord* slide = show::AddNewSlide(doc, red, QStringLiteral("rot.bmp"));
    slide->Frame = {250, 250, 750, 750};
    slide->KeepAspect = 0;
    slide->CommentVisible = 0;
    editor::SlidePreviewPane pane(doc, [] { return 0; }, [] { return false; }, nullptr);
    pane.setDesktopSize({1024, 768});
    pane.findChild<QScrollArea*>(QStringLiteral("ScrollBox1"))->setFixedSize(310, 300);
    pane.resize(400, 400);
    pane.show();
    if (!QTest::qWaitForWindowExposed(&pane, 10000))
        return 1;
    pane.Repaint();
    const QWidget* box = pane.findChild<QWidget*>(QStringLiteral("PaintBox1"));
    const QImage frame = pane.shownFrame().convertToFormat(QImage::Format_RGB32);
    frame.save(out);
    const qreal ratio = box->devicePixelRatioF();
    const int u = qRound(ratio);
    // The handle's corners and the picture just beside it, in device pixels.
    auto at = [&](int x, int y) { return frame.valid(x, y) ? frame.pixel(x, y) & 0xffffff : 0x123456u; };
    const bool handle = at(75 * u - 3 * u, 56 * u - 3 * u) == 0xffffff && at(75 * u + 3 * u - 1, 56 * u + 3 * u - 1) == 0xffffff &&
                        at(75 * u + 3 * u, 56 * u + 3 * u) == 0xc80000;
    std::printf("ratio %g box %dx%d frame %dx%d frame ratio %g handle %s\n", ratio, box->width(), box->height(),
                frame.width(), frame.height(), pane.shownFrame().devicePixelRatio(), handle ? "ok" : "wrong");
    std::fflush(stdout);
    const bool ok = frame.size() == show::DeviceSize(box->size(), ratio) &&
                    pane.shownFrame().devicePixelRatio() == ratio && handle;
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "preview") == 0)
        return checkPreview(QString::fromLocal8Bit(argv[2]));
    if (argc != 3 || (std::strcmp(argv[1], "window") != 0 && std::strcmp(argv[1], "screen") != 0)) {
        std::fprintf(stderr, "usage: lumivox_hidpi_check window|screen|preview OUT.png\n");
        return 2;
    }
    const bool wholeScreen = std::strcmp(argv[1], "screen") == 0;
    platform::ManualClock clock(1000);
    show::TShowForm form;

    // A first run learns the surface a full-screen show gets on this screen.
    QSize surface;
    {
        show::ShowDocument probe;
        probe.Settings.FullScreen = true;
        probe.Settings.PlayBar = false;
        show::AddNewSlide(probe, checkerboard(8, 8), QStringLiteral("probe.bmp"));
        QWidget* box = play(form, probe, clock);
        if (!box) {
            std::fprintf(stderr, "the show window did not come up\n");
            return 1;
        }
        surface = show::DeviceSize(box->size(), box->devicePixelRatioF());
        stop(form);
    }

    show::ShowDocument doc;
    doc.Settings.FullScreen = true;
    doc.Settings.PlayBar = false;
    show::TSlideRecord* slide = show::AddNewSlide(doc, checkerboard(surface.width(), surface.height()),
                                                  QStringLiteral("schach.bmp"));
    slide->Effect = 1;
    slide->TransTime = 500;
    slide->PauseTime = 100000;
    slide->CommentVisible = 0;
    QWidget* box = play(form, doc, clock);
    if (!box) {
        std::fprintf(stderr, "the show window did not come up\n");
        return 1;
    }
    const qreal ratio = box->devicePixelRatioF();
    QImage shot;
    QPoint origin;
    if (wholeScreen) {
        QScreen* screen = form.screen();
        shot = screen->grabWindow(0).toImage();
        const QPoint at = box->mapToGlobal(QPoint(0, 0)) - screen->geometry().topLeft();
        origin = QPoint(qRound(at.x() * ratio), qRound(at.y() * ratio));
    } else {
        shot = box->grab().toImage();
    }
    shot = shot.convertToFormat(QImage::Format_RGB32);
    shot.save(QString::fromLocal8Bit(argv[2]));

    const QSize composed = form.screenFrame().size();
    long long wrong = 0;
    const int w = std::min(surface.width(), shot.width() - origin.x());
    const int h = std::min(surface.height(), shot.height() - origin.y());
    for (int y = 0; y < h; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y + origin.y()));
        for (int x = 0; x < w; ++x) {
            const QRgb want = ((x + y) & 1) ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
            if ((line[x + origin.x()] & 0xffffff) != (want & 0xffffff))
                ++wrong;
        }
    }
    // Full screen: the surface is the screen's whole pixel count.
    const QSize screenPixels = show::DeviceSize(form.screen()->geometry().size(), ratio);
    std::printf("ratio %g screen %dx%d surface %dx%d composed %dx%d shot %dx%d wrong %lld\n", ratio,
                screenPixels.width(), screenPixels.height(), surface.width(), surface.height(), composed.width(),
                composed.height(), shot.width(), shot.height(), wrong);
    std::fflush(stdout);
    stop(form);
    const bool ok = surface == screenPixels && composed == surface && w == surface.width() &&
                    h == surface.height() && wrong == 0;
    const bool transition = checkTransition(form, clock, surface, wholeScreen);
    return ok && transition ? 0 : 1;
}
