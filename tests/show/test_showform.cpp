#include "platform/clock.h"
#include "raster/rasterio.h"
#include "show/drivenshow.h"
#include "show/showform.h"
#include "tests/testutil.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <functional>

#include <gtest/gtest.h>

using namespace show;

TEST(ShowForm, WindowAndPlayBarAsDesigned)
{
    TShowForm form;
    EXPECT_EQ(form.objectName(), "ShowForm");
    EXPECT_EQ(form.windowTitle(), "KOR-VAN Lumivox 3.0");
    EXPECT_EQ(form.size(), QSize(696, 480));
    EXPECT_EQ(form.pos(), QPoint(192, 114));
    const std::pair<const char*, const char*> buttons[] = {
        {"BackBtn", "Ein Bild zur\u00fcck"}, {"PlayBtn", "Abspielen"},     {"StopBtn", "Anhalten"},
        {"ForwardBtn", "Ein Bild vor"},      {"ExitBtn", "Show beenden"},
    };
    for (const auto& [name, hint] : buttons) {
        auto* b = form.findChild<QToolButton*>(name);
        ASSERT_TRUE(b) << name;
        EXPECT_EQ(b->toolTip(), QString::fromUtf8(hint));
        EXPECT_TRUE(b->autoRaise());
    }
    EXPECT_FALSE(form.findChild<QToolButton*>("PlayBtn")->isEnabled());
    EXPECT_EQ(form.Timer1.interval(), 50);
    EXPECT_FALSE(form.Timer1.isActive());
    EXPECT_FALSE(form.Timer2.isActive());
}

TEST(ShowForm, PlaysOnTheScreenAndClosesOnEscape)
{
    ShowDocument show;
    TSlideRecord* s = AddNewSlide(show, testutil::patternImage(8, 8, 24), "a.jpg");
    s->Effect = 1;
    show.Settings.FullScreen = true;
    show.Settings.PlayBar = false;
    platform::ManualClock clock(5000);

    TShowForm form;
    ASSERT_TRUE(form.BeginShow(show.Slides, show.Settings));
    QApplication::processEvents();
    EXPECT_TRUE(form.windowState() & Qt::WindowFullScreen);
    EXPECT_EQ(form.geometry(), form.screen()->geometry());
    EXPECT_FALSE(form.findChild<QWidget*>("Panel1")->isVisible());
    EXPECT_EQ(form.cursor().shape(), Qt::BlankCursor);
    EXPECT_TRUE(form.Timer1.isActive());

    clock.advance(2000);
    form.Timer1Timer();
    const QImage& frame = form.screenFrame();
    ASSERT_FALSE(frame.isNull());
    EXPECT_EQ(frame.size(), form.findChild<QWidget*>("ShowPaintBox1")->size());

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b"));
    QApplication::sendEvent(&form, &escape);
    QApplication::processEvents();
    EXPECT_FALSE(form.isVisible());
    form.FinishShow();
    EXPECT_EQ(form.cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(form.playback(), nullptr);
}

TEST(ShowForm, PauseAndPlayButtons)
{
    ShowDocument show;
    AddNewSlide(show, testutil::patternImage(8, 8, 24), "a.jpg");
    show.Settings.FullScreen = false;
    platform::ManualClock clock(5000);
    TShowForm form;
    ASSERT_TRUE(form.BeginShow(show.Slides, show.Settings));
    auto* stop = form.findChild<QToolButton*>("StopBtn");
    auto* play = form.findChild<QToolButton*>("PlayBtn");
    EXPECT_TRUE(form.findChild<QWidget*>("Panel1")->isVisible());
    stop->click();
    EXPECT_TRUE(form.playback()->Paused);
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_TRUE(play->isEnabled());
    play->click();
    EXPECT_FALSE(form.playback()->Paused);
    form.findChild<QToolButton*>("ExitBtn")->click();
    QApplication::processEvents();
    EXPECT_FALSE(form.isVisible());
    form.FinishShow();
}

// The window holds the show's frame pixel for pixel in its paint box, also
// where only a part of the box is painted again, with the play bar below it
// as the bar paints itself.
TEST(ShowForm, TheWindowHoldsTheFramePixelForPixel)
{
    ShowDocument show;
    TSlideRecord* s = AddNewSlide(show, testutil::patternImage(64, 48, 24), "a.jpg");
    s->Effect = 1;
    s->TransTime = 2000;
    show.Settings.FullScreen = false;
    platform::ManualClock clock(5000);
    TShowForm form;
    ASSERT_TRUE(form.BeginShow(show.Slides, show.Settings));
    QApplication::processEvents();
    auto* box = form.findChild<QWidget*>("ShowPaintBox1");
    auto* bar = form.findChild<QWidget*>("Panel1");
    const auto window = [&] {
        return form.screen()->grabWindow(form.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    const QRect boxRect(box->mapTo(&form, QPoint(0, 0)), box->size());
    for (int tick = 0; tick < 3; ++tick) { // the pictures are there, the show begins
        clock.advance(50);
        form.Timer1Timer();
    }
    clock.advance(500);
    form.FrameTimerTimer();
    const QImage first = form.screenFrame().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(first.size(), box->size());
    EXPECT_EQ(window().copy(boxRect), first);
    EXPECT_EQ(window().copy(QRect(bar->mapTo(&form, QPoint(0, 0)), bar->size())),
              bar->grab().toImage().convertToFormat(QImage::Format_RGB32));

    // A part of the box painted again after the frame changed (here behind
    // the window's back, so nothing else is due to be painted).
    QImage& frame = const_cast<QImage&>(form.screenFrame());
    frame.invertPixels();
    const QImage second = frame.convertToFormat(QImage::Format_RGB32);
    const QRect part(5, 7, 20, 11);
    box->repaint(part);
    QImage expected = first;
    for (int y = part.top(); y <= part.bottom(); ++y)
        std::memcpy(expected.scanLine(y) + 4 * part.left(), second.constScanLine(y) + 4 * part.left(),
                    size_t(part.width()) * 4);
    EXPECT_EQ(window().copy(boxRect), expected);

    // After the fade the slide stands: its composed frame is painted
    // converted, straight from the composition.
    clock.advance(1500);
    form.FrameTimerTimer();
    const QImage still = window().copy(boxRect);
    EXPECT_NE(still, expected);
    EXPECT_EQ(still, form.screenFrame().convertToFormat(QImage::Format_RGB32));
    form.findChild<QToolButton*>("ExitBtn")->click();
    QApplication::processEvents();
    form.FinishShow();
}

// A window gets its size as it shows, after the show began: the first screen
// is composed ahead at that size, and the first frame is that screen.
TEST(ShowForm, TheFirstScreenIsComposedAheadAtTheSizeTheWindowShowsAt)
{
    ShowDocument show;
    TSlideRecord* s = AddNewSlide(show, testutil::patternImage(64, 48, 24), "a.jpg");
    s->Effect = 35; // a spiral, whose table is made for the size too
    show.Settings.FullScreen = false;
    platform::ManualClock clock(5000);
    TShowForm form;
    ASSERT_TRUE(form.BeginShow(show.Slides, show.Settings));
    form.resize(400, 300);
    form.show();
    QApplication::processEvents();
    const QSize size = form.findChild<QWidget*>("ShowPaintBox1")->size();
    ASSERT_EQ(size.width(), 400);
    clock.advance(300);
    form.FrameTimerTimer();
    ASSERT_EQ(form.screenFrame().size(), size);
    EXPECT_EQ(form.playback()->aheadFramesShown(), 1u);
    form.findChild<QToolButton*>("ExitBtn")->click();
    QApplication::processEvents();
    form.FinishShow();
}

// Full screen is the window system's state; the next windowed run in the
// same window is a framed window at the designed place and size again, and
// a windowed run keeps where the user put the window.
TEST(ShowForm, AWindowedRunAfterAFullScreenRunHasItsFrameBack)
{
    ShowDocument show;
    AddNewSlide(show, testutil::patternImage(8, 8, 24), "a.jpg");
    platform::ManualClock clock(5000);
    TShowForm form;
    auto run = [&](bool fullScreen, const std::function<void()>& whilePlaying) {
        show.Settings.FullScreen = fullScreen;
        ASSERT_TRUE(form.BeginShow(show.Slides, show.Settings));
        QApplication::processEvents();
        whilePlaying();
        form.ExitBtnClick();
        QApplication::processEvents();
        ASSERT_FALSE(form.isVisible());
        form.FinishShow();
    };

    run(true, [&] {
        EXPECT_EQ(form.windowState() & Qt::WindowFullScreen, Qt::WindowFullScreen);
        EXPECT_FALSE(form.windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(form.frameGeometry(), form.screen()->geometry());
    });
    EXPECT_FALSE(form.windowState() & Qt::WindowFullScreen);

    run(false, [&] {
        EXPECT_EQ(form.windowState(), Qt::WindowNoState);
        EXPECT_FALSE(form.windowFlags() & Qt::FramelessWindowHint);
        EXPECT_FALSE(form.windowHandle()->flags() & Qt::FramelessWindowHint);
        EXPECT_EQ(form.size(), QSize(696, 480));
        EXPECT_EQ(form.pos(), QPoint(192, 114));
        form.move(300, 200);
        form.resize(500, 400);
    });
    run(false, [&] {
        EXPECT_EQ(form.pos(), QPoint(300, 200));
        EXPECT_EQ(form.size(), QSize(500, 400));
    });
}

// The keys a viewer expects, pressed on the show window: each does what its
// button does, the buttons' enabling included; at the end of a show that
// waits for a key, the arrow that got there closes it.
TEST(ShowForm, KeysPauseStepAndClose)
{
    ShowDocument show;
    for (int i = 0; i < 3; ++i)
        AddNewSlide(show, testutil::patternImage(8, 8, 24), "a.jpg");
    show.Settings.FullScreen = false;
    show.Settings.EndMode = emWaitKey;
    platform::ManualClock clock(5000);
    TShowForm form;
    ASSERT_TRUE(form.BeginShow(show.Slides, show.Settings));
    QApplication::processEvents();
    auto* stop = form.findChild<QToolButton*>("StopBtn");
    auto* play = form.findChild<QToolButton*>("PlayBtn");
    struct Step {
        Qt::Key key;
        int index;
        bool paused;
    };
    const Step steps[] = {
        {Qt::Key_Space, 0, true},  {Qt::Key_Space, 0, false},   {Qt::Key_Right, 1, false},
        {Qt::Key_PageDown, 2, false}, {Qt::Key_Left, 1, false}, {Qt::Key_Space, 1, true},
        {Qt::Key_PageUp, 0, false}, {Qt::Key_Left, 0, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(int(s.key));
        clock.advance(700);
        QTest::keyClick(&form, s.key);
        EXPECT_EQ(form.playback()->CurrentIndex, s.index);
        EXPECT_EQ(form.playback()->Paused, s.paused);
        EXPECT_EQ(stop->isEnabled(), !s.paused);
        EXPECT_EQ(play->isEnabled(), s.paused);
    }
    QTest::keyClick(&form, Qt::Key_End); // no function
    QTest::keyClick(&form, Qt::Key_Right);
    QTest::keyClick(&form, Qt::Key_Right);
    QTest::keyClick(&form, Qt::Key_Right); // past the last slide: waits for a key
    QApplication::processEvents();
    ASSERT_TRUE(form.playback()->WaitingForKey);
    EXPECT_TRUE(form.isVisible());
    QTest::keyClick(&form, Qt::Key_Right);
    QApplication::processEvents();
    EXPECT_FALSE(form.isVisible());
    form.FinishShow();
}

// Space after a click on a play bar button pauses or resumes once: the
// button has not taken the key, so it is not clicked a second time.
TEST(ShowForm, SpaceAfterAButtonClickActsOnce)
{
    ShowDocument show;
    AddNewSlide(show, testutil::patternImage(8, 8, 24), "a.jpg");
    AddNewSlide(show, testutil::patternImage(8, 8, 24), "b.jpg");
    show.Settings.FullScreen = false;
    platform::ManualClock clock(5000);
    TShowForm form;
    ASSERT_TRUE(form.BeginShow(show.Slides, show.Settings));
    QApplication::processEvents();
    auto* stop = form.findChild<QToolButton*>("StopBtn");
    auto* play = form.findChild<QToolButton*>("PlayBtn");
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    QTest::mouseClick(stop, Qt::LeftButton);
    ASSERT_TRUE(form.playback()->Paused);
    QWidget* focused = QApplication::focusWidget();
    QTest::keyClick(focused ? focused : &form, Qt::Key_Space);
    EXPECT_FALSE(form.playback()->Paused);
    EXPECT_EQ(form.playback()->CurrentIndex, 0) << "no other button was clicked";
    EXPECT_TRUE(stop->isEnabled());
    EXPECT_FALSE(play->isEnabled());
    QTest::mouseClick(stop, Qt::LeftButton);
    focused = QApplication::focusWidget();
    QTest::keyClick(focused ? focused : &form, Qt::Key_Space);
    EXPECT_FALSE(form.playback()->Paused);
    EXPECT_EQ(form.playback()->CurrentIndex, 0);
    form.ExitBtnClick();
    QApplication::processEvents();
    form.FinishShow();
}

// The play bar on black: every enabled button shows a light symbol on a dark
// ground, a disabled one a dim symbol, still to be seen and unlike the light one.
TEST(ShowForm, PlayBarSymbolsAreLightOnBlack)
{
    ShowDocument show;
    AddNewSlide(show, testutil::patternImage(8, 8, 24), "a.jpg");
    show.Settings.FullScreen = false;
    platform::ManualClock clock(5000);
    TShowForm form;
    ASSERT_TRUE(form.BeginShow(show.Slides, show.Settings));
    QApplication::processEvents();
    auto* panel = form.findChild<QWidget*>("Panel1");
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->height(), 22);
    // The grey levels of a button's area on the grabbed bar: its brightest
    // pixel and its corner.
    struct Levels {
        int brightest = 0;
        int corner = 0;
    };
    auto levels = [&](const char* name) {
        const QImage bar = panel->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const qreal ratio = bar.devicePixelRatio();
        const QWidget* b = form.findChild<QToolButton*>(name);
        const QRect r(b->geometry().topLeft() * ratio, b->size() * ratio);
        Levels l;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                l.brightest = std::max(l.brightest, qGray(bar.pixel(x, y)));
        l.corner = qGray(bar.pixel(r.topLeft()));
        return l;
    };
    for (const char* name : {"BackBtn", "StopBtn", "ForwardBtn", "ExitBtn"}) {
        SCOPED_TRACE(name);
        const Levels l = levels(name);
        EXPECT_GE(l.brightest, 0xD0);
        EXPECT_LE(l.corner, 0x30);
    }
    const Levels disabled = levels("PlayBtn");
    EXPECT_LE(disabled.corner, 0x30);
    EXPECT_GE(disabled.brightest, 0x40) << "a disabled symbol can still be seen";
    EXPECT_LE(disabled.brightest, 0xA0) << "a disabled symbol is dimmer than an enabled one";

    // Pausing swaps which of the two is enabled, and so which one is light.
    form.findChild<QToolButton*>("StopBtn")->click();
    EXPECT_GE(levels("PlayBtn").brightest, 0xD0);
    EXPECT_LE(levels("StopBtn").brightest, 0xA0);
    form.ExitBtnClick();
    QApplication::processEvents();
    form.FinishShow();
}

namespace {

struct PacedRun {
    std::vector<double> frames; // show times of the presented frames
    std::vector<uint32_t> changes; // show times of the slide changes
    uint64_t skipped = 0;
};

// Plays a show of two slides in the window as its event loop would, with
// the clock driven: the 50 ms tick and the frames each at the time it is
// due, whichever comes first; what is due while a frame is made runs when
// it is done. slowFrame ms pass while each frame is made.
PacedRun playPaced(uint32_t slowFrame, bool smooth)
{
    SetSmoothPlaybackEnabled(smooth);
    ShowDocument show;
    for (int i = 0; i < 2; ++i) {
        TSlideRecord* s = AddNewSlide(show, testutil::patternImage(40, 30, 24, i + 1), "a.jpg");
        s->Effect = 1;
        s->TransTime = 500;
        s->PauseTime = 1000;
    }
    show.Settings.FullScreen = false;
    show.Settings.EndMode = emQuit;
    platform::ManualClock clock(5000);
    TShowForm form;
    PacedRun run;
    if (!form.BeginShow(show.Slides, show.Settings))
        return run;
    EXPECT_EQ(form.smooth(), smooth);
    EXPECT_EQ(form.FrameTimer.isActive(), smooth);
    form.AfterFrameMade = [&] { clock.advance(slowFrame); };
    uint32_t tick = 5050, slideStart = form.playback()->SlideStart;
    while (clock.now() < 8000 && form.playback() && form.isVisible()) {
        const uint32_t frame = 5000 + uint32_t(std::ceil(form.nextFrameDue()));
        const uint32_t next = smooth ? std::min(tick, frame) : tick;
        if (clock.now() < next)
            clock.set(next);
        if (!smooth || tick <= frame) {
            form.Timer1Timer();
            tick += 50;
        } else {
            form.FrameTimerTimer();
        }
        if (form.playback()->SlideStart != slideStart) {
            slideStart = form.playback()->SlideStart;
            run.changes.push_back(slideStart - 5000);
        }
    }
    run.frames = form.presentedFrames();
    run.skipped = form.pacer().skipped();
    form.FinishShow();
    return run;
}

} // namespace

// A frame that takes longer than the screen's refresh skips the refreshes
// it missed: the frames are fewer, each at the show time it was made for,
// and the slide still changes at its time.
TEST(ShowForm, SlowFramesAreSkippedAndTheSlideChangesOnTime)
{
    const PacedRun quick = playPaced(2, true);
    const PacedRun slow = playPaced(40, true);
    const PacedRun byTicks = playPaced(2, false);
    // The second slide at 1500 ms, the end at 3000.
    ASSERT_EQ(byTicks.changes, (std::vector<uint32_t>{1500, 3000}));
    EXPECT_EQ(quick.changes, byTicks.changes);
    ASSERT_EQ(slow.changes.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        // Late by at most the slow frame the tick waited for.
        EXPECT_GE(slow.changes[i], byTicks.changes[i]);
        EXPECT_LE(slow.changes[i], byTicks.changes[i] + 40);
    }

    // New frames come during the two transitions (a slide standing still
    // is not made again): the steps between them there.
    const auto steps = [](const std::vector<double>& frames) {
        std::vector<double> out;
        for (size_t i = 1; i < frames.size(); ++i)
            if (frames[i] - frames[i - 1] < 200)
                out.push_back(frames[i] - frames[i - 1]);
        return out;
    };
    // 60 frames a second on a screen of unknown rate, none skipped.
    EXPECT_EQ(quick.skipped, 0u);
    ASSERT_GT(quick.frames.size(), 55u);
    for (const double step : steps(quick.frames))
        EXPECT_LE(step, 1000.0 / 60 + 1);
    // The slow show makes a frame for every third refresh: its frames follow
    // the show's time, not the other way round.
    ASSERT_GT(slow.frames.size(), 15u);
    EXPECT_LT(slow.frames.size(), quick.frames.size() / 2);
    EXPECT_GE(slow.skipped, 2 * (slow.frames.size() - 4));
    for (const double step : steps(slow.frames)) {
        EXPECT_GE(step, 40.0);
        EXPECT_LE(step, 3 * 1000.0 / 60 + 1);
    }
}

// Played smoothly, the window's frame at a show time is the frame a video
// export of the show makes for that time (before it becomes a video), for
// transitions that draw random patterns, pictures at a random place and on
// a path, and the slide changes between.
TEST(ShowForm, ASmoothFrameIsTheVideoExportsFrameAtThatTime)
{
    SetSmoothPlaybackEnabled(true);
    ShowDocument show;
    const int effects[] = {21, 31, 1, 28};
    for (int i = 0; i < 4; ++i) {
        TSlideRecord* s = AddNewSlide(show, testutil::patternImage(90, 60, 24, i + 1), "a.jpg");
        s->Effect = effects[i];
        s->TransTime = 400;
        s->PauseTime = 500;
        s->Frame = {100, 150, 700, 800};
        s->Placement = i == 0 ? 9 : 0;
        if (i % 2 == 0)
            *static_cast<TNodePoint*>(s->Nodes->Add()) = {130, -70};
    }
    show.Settings.FullScreen = false;
    show.Settings.EndMode = emQuit;
    platform::ManualClock clock(5000);

    std::vector<std::pair<uint32_t, QImage>> shown;
    QSize size;
    uint32_t seed = 0;
    {
        TShowForm form;
        // Shown before the show begins, so a frame is made as it is
        // painted, when the window asks for it, and no frame comes between.
        form.show();
        QApplication::processEvents();
        ASSERT_TRUE(form.BeginShow(show.Slides, show.Settings));
        auto* box = form.findChild<QWidget*>("ShowPaintBox1");
        size = box->size();
        const QRect boxRect(box->mapTo(&form, QPoint(0, 0)), size);
        seed = form.playback()->ShowSeed;
        uint32_t tick = 50;
        size_t notInTheWindow = 0;
        for (uint32_t t = 0; t < 3700 && form.isVisible(); t += 17) {
            for (; tick <= t; tick += 50) {
                clock.set(5000 + tick);
                form.Timer1Timer();
            }
            clock.set(5000 + t);
            form.FrameTimerTimer();
            // The window holds the frame as it was made when painted (with
            // the draws made ahead); asked for, it is made again.
            const QImage window =
                form.screen()->grabWindow(form.winId()).toImage().convertToFormat(QImage::Format_RGB32).copy(boxRect);
            shown.push_back({t, form.screenFrame().copy()});
            if (window != shown.back().second.convertToFormat(QImage::Format_RGB32))
                ++notInTheWindow;
        }
        EXPECT_EQ(notInTheWindow, 0u);
        // Frames of the scatter effects take the draws begun for them after
        // the frame before: here, with frames every 17 ms rather than at
        // the refreshes the window expects, 20 of 48.
        EXPECT_GE(form.playback()->scatterAhead().taken(), 15u);
        form.FinishShow();
    }
    ASSERT_GT(shown.size(), 150u);

    DrivenShow::Options options;
    options.Steps = DrivenShow::Stepping::PaintedFrames;
    options.ExportSize = size;
    options.Smooth = true;
    DrivenShow exported(show.Slides, show.Settings, options);
    ASSERT_TRUE(exported.Start(seed));
    size_t compared = 0;
    for (const auto& [t, image] : shown) {
        const DrivenShow::Frame f = exported.FrameAt(t);
        if (!f.Image) // the export ends after its last slide, at 3600 ms
            break;
        ++compared;
        const QImage frame = QImage(f.Image->Bits, size.width(), size.height(), int(f.Image->BytesPerRow),
                                    QImage::Format_BGR888)
                                 .mirrored()
                                 .convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(image.convertToFormat(QImage::Format_RGB32), frame) << "show time " << t;
    }
    EXPECT_EQ(compared, 212u);
    exported.End();
}
