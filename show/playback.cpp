#include "show/playback.h"

#include "platform/clock.h"
#include "platform/cpu.h"
#include "platform/random.h"
#include "platform/settings.h"
#include "raster/rasterio.h"
#include "show/compose.h"
#include "show/rowpool.h"
#include "show/transitions.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <utility>

namespace show {

bool SmoothPlaybackEnabled()
{
    return platform::Settings::readBool(QStringLiteral("Wiedergabe"), QStringLiteral("Fl\u00fcssig"), true);
}

void SetSmoothPlaybackEnabled(bool enabled)
{
    platform::Settings::writeBool(QStringLiteral("Wiedergabe"), QStringLiteral("Fl\u00fcssig"), enabled);
}

ShowHost::~ShowHost() = default;

void ShowHost::prepareSound(const QString&) {}

void ShowHost::presentWriter(QSize, std::function<void(QImage&)>) {}

bool ShowHost::hasScreenImage() const
{
    return false;
}

int SilentShowHost::sendMci(const QString&, char* buffer, int length)
{
    if (buffer && length > 0)
        buffer[0] = '\0';
    return 0;
}

namespace {

const TSlideRecord& slideAt(const TDynaArray& slides, int32_t i)
{
    return *ElementAt<TSlideRecord>(slides, uint32_t(i));
}

// All rows of the bitmap into the DIB of its size, in bands on every core:
// a 4K screen is 25 MB, copied when a transition begins. The rows copied.
int readRows(const platform::GdiBitmap& bitmap, raster::TDibRecord& dib)
{
    const int height = bitmap.height();
    if (!dib.Bits || height <= 0)
        return 0;
    const size_t stride = size_t(dib.BytesPerRow);
    auto* bits = static_cast<uint8_t*>(dib.Bits);
    std::atomic<int> rows{0};
    RowPool::shared().runRows(height, 64, 2, [&](int first, int last) {
        rows += bitmap.readDibRows24(first, last - first, bits + size_t(first) * stride);
    });
    return rows;
}

void release(raster::TDibRecord& dib)
{
    if (dib.Bits || dib.Info)
        raster::deldib(dib);
    dib = raster::TDibRecord{};
}

} // namespace

ShowPlayback::ShowPlayback(TDynaArray& slides, const TShowSettings& settings, ShowHost& host)
    : m_slides(slides), m_settings(settings), m_host(host)
{
    m_composeOptions.Scaled = &m_scaled;
    // The pool's threads take the priority of the thread that starts them:
    // the window's, not that of work done in the background.
    RowPool::shared();
}

ShowPlayback::~ShowPlayback()
{
    collectAhead(true);
    releaseFx();
    release(ExportFrame);
}

void ShowPlayback::chooseEffect(int32_t index)
{
    if (!m_seeded)
        m_effectSeed = platform::ClockSeed();
    TSlideRecord& slide = *ElementAt<TSlideRecord>(m_slides, uint32_t(index));
    const int32_t chosen = EffectToRun(slide.Effect, m_effectSeed);
    // The choice is written into the list the composition ahead reads: it
    // is waited for when the choice changes what the list holds.
    if (chosen != slide.EffectInUse) {
        collectAhead(true);
        slide.EffectInUse = chosen;
    }
}

bool ShowPlayback::StartShow(std::optional<uint32_t> seed)
{
    if (!HasVisiblePicture(m_slides))
        return false;

    m_seeded = seed.has_value();
    m_effectSeed = seed.value_or(0);
    CurrentIndex = 0;
    chooseEffect(0);
    WaitingForKey = false;
    Paused = false;
    StopEnabled = true;
    PlayEnabled = false;
    SlideStart = platform::GetTickCount();
    Running = true;
    // A video export records the pictures only: no music, and the pointer
    // stays as it is.
    m_cursorHidden = !m_settings.PlayBar && !ExportMode;
    if (m_cursorHidden)
        m_host.setCursorHidden(true);
    m_musicOpen = !m_settings.MusicFile.isEmpty() && !ExportMode;
    if (m_musicOpen) {
        m_host.sendMci(QStringLiteral("open ") + m_settings.MusicFile + QStringLiteral(" alias musik"), nullptr, 0);
        m_host.sendMci(QStringLiteral("play musik from 0"), nullptr, 0);
        MusicStatus = queryMusic();
    }
    // No start picture yet: the first slide comes in from black.
    m_prevFrameValid = m_lastFrameValid = false;
    m_fxOldFilled = false;
    m_exportIsLast = false;
    m_scaled.clear();
    m_aheadValid = false;
    prepareSurfaces();
    if (seed) {
        ShowSeed = *seed;
    } else {
        uint32_t clockSeed = platform::ClockSeed();
        ShowSeed = uint32_t(platform::Random(clockSeed, 1000000));
    }
    // The show starts once the first group's pictures are there: a big
    // photo is decoded in the background while the window stays black, and
    // the first slide's time begins when it can be shown.
    m_startPending = false;
    if (!ExportMode && !WorkBitmap.isEmpty() &&
        !PrepareGroupPictures(m_slides, 0, WorkBitmap.width(), WorkBitmap.height())) {
        m_startPending = true;
        return true;
    }
    composeFirstAhead();
    // The first slide's sound starts with it, as every later slide's does.
    startSlideSound(0, false);
    return true;
}

// One composition ahead of the first tick, so that what is made on first use
// (the fonts of the comments, the glyphs) is ready; the first tick shows it
// when nothing has changed meanwhile.
void ShowPlayback::composeFirstAhead()
{
    if (WorkBitmap.isEmpty())
        return;
    collectAhead(true);
    m_aheadScaled.clear();
    const int32_t width = WorkBitmap.width(), height = WorkBitmap.height();
    m_aheadInputs = CompositionInputsAt(m_slides, CurrentIndex, width, height, 0, ShowSeed, DesktopWidthOverride, Smooth);
    const Composition c =
        ComposeSlide(m_slides, CurrentIndex, width, height, 0, ShowSeed, m_ahead, DesktopWidthOverride);
    m_aheadSeed = c.SeedAfter;
    m_aheadValid = c.Composed && m_ahead.width() == width && m_ahead.height() == height;
    // The first transition's target picture too, before the first frame.
    m_fxNewIsAhead = m_aheadValid && makeFx(width, height) && readRows(m_ahead, m_fxNew) == height;
}

void ShowPlayback::SurfaceResized()
{
    if (!Running || ExportMode || m_lastFrameValid)
        return;
    const QSize size = m_host.surfaceSize();
    if (size.width() <= 0 || size.height() <= 0 || size == WorkBitmap.image().size())
        return;
    collectAhead(true);
    prepareSurfaces();
    if (!m_startPending)
        composeFirstAhead();
}

// While the show waits for its first group's pictures: true once they are
// there and the first slide's time has begun.
bool ShowPlayback::firstGroupReady()
{
    const QSize size = m_host.surfaceSize();
    if (size.width() > 0 && size.height() > 0 &&
        !PrepareGroupPictures(m_slides, CurrentIndex, size.width(), size.height()))
        return false;
    m_startPending = false;
    if (WorkBitmap.width() == size.width() && WorkBitmap.height() == size.height())
        composeFirstAhead();
    startSlideSound(CurrentIndex, false);
    SlideStart = platform::GetTickCount();
    return true;
}

void ShowPlayback::EndShow()
{
    if (m_host.soundPlaying())
        m_host.stopSound();
    if (m_musicOpen)
        m_host.sendMci(QStringLiteral("close musik"), nullptr, 0);
    m_musicOpen = false;
    if (m_cursorHidden)
        m_host.setCursorHidden(false);
    m_cursorHidden = false;
    Running = false;
    collectAhead(true);
    releaseFx();
    m_scaled.clear();
    m_aheadScaled.clear();
    m_aheadValid = false;
    m_ahead = platform::GdiBitmap();
}

QString ShowPlayback::queryMusic()
{
    char report[256] = {};
    m_host.sendMci(QStringLiteral("status musik mode"), report, int(sizeof report));
    report[sizeof report - 1] = '\0';
    return QString::fromLatin1(report);
}

int32_t ShowPlayback::GroupDuration(int32_t index) const
{
    if (index < 0 || index >= int32_t(m_slides.Count()))
        return 0;
    const SlideGroup group = CollageGroup(m_slides, index);
    int64_t longest = 0;
    for (int32_t i = group.First; i < group.End; ++i) {
        const TSlideRecord& m = slideAt(m_slides, i);
        longest = std::max(longest, int64_t(m.PauseTime) + m.TransTime);
    }
    return int32_t(std::min<int64_t>(longest, INT32_MAX));
}

void ShowPlayback::prepareSurfaces()
{
    // Every screen-sized image a tick needs, made and touched before the
    // first tick, so that no tick of the show waits for fresh memory.
    const QSize size = ExportMode ? QSize(ExportWidth, ExportHeight) : m_host.surfaceSize();
    if (size.width() <= 0 || size.height() <= 0)
        return;
    // A window that takes transition frames in its own image needs no
    // screen buffers of the engine's.
    const bool direct = screenDirect();
    for (platform::GdiBitmap* bitmap : {&WorkBitmap, &LastFrame, &PrevFrame, &m_screen, &m_spareScreen}) {
        if (direct && (bitmap == &m_screen || bitmap == &m_spareScreen)) {
            *bitmap = platform::GdiBitmap();
            continue;
        }
        bitmap->resize(size.width(), size.height());
        bitmap->fill(0);
    }
    if (!makeFx(size.width(), size.height()))
        return;
    for (raster::TDibRecord* fx : {&m_fxOld, &m_fxNew, &m_fxOut})
        if (fx->Bits)
            std::memset(fx->Bits, 0, raster::DibSizeImage(*fx));
    m_fxNewIsLast = m_fxOldIsLast = m_fxNewIsAhead = false;
    // The show comes in from black: that is the first start picture.
    m_fxOldFilled = !m_prevFrameValid;
    // The spirals keep a table for the surface's size; it is made now
    // rather than in the first tick that needs it.
    bool spiral = false;
    for (uint32_t i = 0; i < m_slides.Count() && !spiral; ++i) {
        const int32_t effect = ElementAt<TSlideRecord>(m_slides, i)->Effect;
        spiral = EffectIsRandom(effect) || effect == 35 || effect == 36;
    }
    if (spiral)
        prepareSpiralTable(size.width(), size.height());
    m_host.present(WorkBitmap); // black, as the first transition starts
}

bool ShowPlayback::screenDirect() const
{
    return !ExportMode && m_host.hasScreenImage();
}

void ShowPlayback::prepareSlideChange()
{
    // The last composition of the slide being left becomes the start picture
    // of the next transition. The bitmaps change places rather than being
    // made anew; the flags say which of them hold a frame.
    std::swap(PrevFrame, LastFrame);
    m_prevFrameValid = m_lastFrameValid;
    m_lastFrameValid = false;
    m_fxOldFilled = m_prevFrameValid && m_fxOldIsLast;
    m_fxOldIsLast = false;
    m_fxNewIsLast = false;
    if (CurrentIndex >= 0 && CurrentIndex < int32_t(m_slides.Count()) &&
        slideAt(m_slides, CurrentIndex).SoundMode == 0 && m_host.soundPlaying())
        m_host.stopSound();
}

void ShowPlayback::Timer1Timer()
{
    if (Paused)
        return;
    if (m_musicOpen) {
        const QString report = queryMusic();
        if (report != MusicStatus)
            m_host.sendMci(QStringLiteral("play musik from 0"), nullptr, 0);
        MusicStatus = report;
    }
    if (WaitingForKey || CurrentIndex < 0 || CurrentIndex >= int32_t(m_slides.Count()))
        return;
    // The tick that finds the first pictures ready composes; the next one
    // shows.
    if (m_startPending) {
        firstGroupReady();
        return;
    }
    const uint32_t shown = platform::GetTickCount() - SlideStart;
    if (shown >= uint32_t(GroupDuration(CurrentIndex))) {
        prepareSlideChange();
        gotonextpic();
        SlideStart = platform::GetTickCount();
    }
    // Played smoothly, the window makes a frame for every refresh of the
    // screen on its own.
    if (!Smooth)
        PaintCycle();
}

void ShowPlayback::startSlideSound(int32_t index, bool evenWhenExporting)
{
    const QString sound = StringText(slideAt(m_slides, index).SoundFile);
    if (!sound.isEmpty() && !(ExportMode && !evenWhenExporting)) {
        if (m_host.soundPlaying())
            m_host.stopSound();
        m_host.playSound(sound);
    }
    prepareNextSound(index);
}

// The sound of the group after the slide at index is made ready while this
// slide shows, so that it starts with its slide. After the last group the
// show goes on at slide 0 only when it repeats. Forward steps of an export
// play no sound.
void ShowPlayback::prepareNextSound(int32_t index)
{
    if (ExportMode)
        return;
    const int32_t count = int32_t(m_slides.Count());
    int32_t next = CollageGroup(m_slides, index).End;
    if (next >= count)
        next = m_settings.EndMode == emRepeat ? 0 : -1;
    m_host.prepareSound(next >= 0 && next < count ? StringText(slideAt(m_slides, next).SoundFile) : QString());
}

void ShowPlayback::gotonextpic()
{
    const int32_t count = int32_t(m_slides.Count());
    const int32_t old = CurrentIndex;
    // The next group's head: the members of the current group are passed.
    int32_t a = CurrentIndex < 0 ? 0 : CollageGroup(m_slides, CurrentIndex).End;

    if (a >= count) {
        if (m_settings.EndMode == emQuit || ExportMode)
            m_host.closeShow();
        a = 0;
        if (m_settings.EndMode == emWaitKey) {
            WaitingForKey = true;
            a = old;
        }
    }
    if (a < 0 || a >= count)
        return;
    CurrentIndex = a;
    chooseEffect(a);
    if (!WaitingForKey)
        startSlideSound(a, false);
}

void ShowPlayback::gotoprevpic()
{
    int32_t a = CurrentIndex;
    if (a < 0 || a >= int32_t(m_slides.Count()))
        return;
    // The head of the group before; at slide 0 nothing moves.
    if (a > 0)
        a = CollageGroup(m_slides, a - 1).First;
    CurrentIndex = a;
    chooseEffect(a);
    if (!WaitingForKey)
        startSlideSound(a, true);
}

void ShowPlayback::releaseFx()
{
    release(m_fxOld);
    release(m_fxNew);
    release(m_fxOut);
    m_fxOldFilled = false;
    m_fxNewIsLast = false;
    m_fxNewIsAhead = false;
    m_fxOldIsLast = false;
}

bool ShowPlayback::makeFx(int32_t width, int32_t height)
{
    // The target picture may be lent to the composition ahead.
    if (m_aheadJob.valid() && !m_fxNew.Bits)
        collectAhead(true);
    // The output picture only where the frame is not made in the window's
    // own image.
    const bool direct = screenDirect();
    if (m_fxNew.Bits && raster::DibWidth(m_fxNew) == width && raster::DibHeight(m_fxNew) == height &&
        (direct || m_fxOut.Bits))
        return true;
    releaseFx();
    raster::newdib(&m_fxOld, width, height, 24, nullptr, 0);
    raster::newdib(&m_fxNew, width, height, 24, nullptr, 0);
    if (!direct)
        raster::newdib(&m_fxOut, width, height, 24, nullptr, 0);
    if (!m_fxOld.Bits || !m_fxNew.Bits || (!direct && !m_fxOut.Bits)) {
        releaseFx();
        return false;
    }
    return true;
}

void ShowPlayback::NextFrameAt(uint32_t likely, uint32_t beside)
{
    if (!m_scatterRun || !Smooth || Paused || m_scatterRun->SlideStart != SlideStart)
        return;
    const ScatterRun& run = *m_scatterRun;
    // Past the transition's time the slide shows as it stands.
    std::vector<ScatterFrame> frames;
    for (const uint32_t tick : {likely, beside})
        if (const uint32_t at = tick - run.SlideStart; at <= uint32_t(std::max(run.Duration, 0)))
            frames.push_back({run.Width, run.Height, int32_t(at), run.Duration, run.Effect, run.Seed});
    m_scatterAhead.prepare(frames);
}

void ShowPlayback::PaintCycle(double subMs)
{
    // Nothing to show before the first pictures are there. Played smoothly,
    // a paused show and one waiting for a key at its end keep the screen
    // they stopped at, as the ticks do.
    if (m_startPending || (Smooth && (Paused || WaitingForKey)))
        return;
    uint32_t elapsed = platform::GetTickCount() - SlideStart;
    if (Paused)
        elapsed = PauseTick - PauseSlideStart;
    if (!Smooth || Paused)
        subMs = 0.0;
    m_composeOptions.SubPixel = Smooth;
    m_composeOptions.SubMs = subMs;
    const QSize size = ExportMode ? QSize(ExportWidth, ExportHeight) : m_host.surfaceSize();
    const int32_t width = size.width(), height = size.height();
    if (width <= 0 || height <= 0)
        return;

    // A composition from the same inputs as the last one would paint the
    // same pixels: the last frame is taken again, and the generator left
    // as the composition would leave it for the transition's patterns.
    const int32_t at = int32_t(std::min<uint32_t>(elapsed, INT32_MAX));
    CompositionInputs inputs =
        CompositionInputsAt(m_slides, CurrentIndex, width, height, at, ShowSeed, DesktopWidthOverride, Smooth, subMs);
    const bool again = m_lastFrameValid && inputs == m_lastInputs && LastFrame.width() == width &&
                       LastFrame.height() == height;
    // A screen being composed ahead for this very frame is waited for:
    // it is further on than a composition begun now.
    if (!again)
        collectAhead(m_aheadJob.valid() && inputs == m_aheadJobInputs);
    Composition c;
    if (again) {
        c = DescribeComposition(m_slides, CurrentIndex, at);
    } else if (m_aheadValid && inputs == m_aheadInputs && m_ahead.width() == width && m_ahead.height() == height) {
        // Composed ahead while the slide before showed.
        std::swap(WorkBitmap, m_ahead);
        m_aheadValid = false;
        // A picture on a path was scaled for it: the frames that move it
        // take it from there.
        m_scaled.adopt(std::move(m_aheadScaled));
        ++m_aheadFramesShown;
        c = DescribeComposition(m_slides, CurrentIndex, at);
        m_seedAfterCompose = m_aheadSeed;
        m_fxNewIsLast = std::exchange(m_fxNewIsAhead, false);
        m_exportIsLast = m_fxOldIsLast = false;
    } else {
        c = ComposeSlide(m_slides, CurrentIndex, width, height, at, ShowSeed, WorkBitmap, DesktopWidthOverride,
                         m_composeOptions);
        if (!c.Composed || WorkBitmap.isEmpty())
            return;
        m_seedAfterCompose = c.SeedAfter;
        m_fxNewIsLast = m_exportIsLast = m_fxOldIsLast = false;
    }
    if (!c.Composed)
        return;
    const platform::GdiBitmap& composed = again ? LastFrame : WorkBitmap;
    // The next group's pictures are decoded in the background while this
    // one is shown (also when it moves, or in an export, where no tick
    // shows a frame again).
    PrepareGroupPictures(m_slides, nextGroup(), width, height);

    // Two screen buffers take turns, so the one the window still shows is
    // never written.
    platform::GdiBitmap& screen = m_screen;
    if (c.TransitionRunning && makeFx(width, height)) {
        const size_t bytes = raster::DibSizeImage(m_fxOld);
        if (!m_fxOldFilled) {
            // The start picture: the last screen of the slide before, or
            // black for the first slide.
            if (m_prevFrameValid && PrevFrame.width() == width && PrevFrame.height() == height)
                readRows(PrevFrame, m_fxOld);
            else
                std::memset(m_fxOld.Bits, 0, bytes);
            m_fxOldFilled = true;
        }
        // Taken with a screen composed ahead, m_fxNew holds it already.
        if (!m_fxNewIsLast)
            readRows(composed, m_fxNew);
        m_fxNewIsLast = true;
        m_fxNewIsAhead = false;
        uint32_t e = platform::GetTickCount() - SlideStart;
        const int32_t duration = c.TransTime;
        const int32_t step = e > uint32_t(std::max(duration, 0)) ? duration : int32_t(e);
        // The transition's random patterns go on from where the
        // composition's placements left the generator. A window's frame is
        // made where the window shows it, on every core, as it paints;
        // an export's as a picture.
        if (screenDirect()) {
            const uint32_t seed = m_seedAfterCompose;
            const int32_t effect = c.EffectInUse;
            // The start and end pictures stay as they are until the next
            // frame is presented or the surface changes. Made again (a part
            // of the window painted again, a test), the frame draws for
            // itself and leaves the walk ahead alone.
            m_host.presentWriter(QSize(width, height),
                                 [this, step, duration, effect, seed, first = true](QImage& out) mutable {
                                     uint32_t drawn = seed;
                                     dofxToScreen(out, m_fxOld, m_fxNew, step, duration, effect, drawn,
                                                  first ? &m_scatterAhead : nullptr);
                                     first = false;
                                 });
            m_scatterRun = ScatterRun{width, height, duration, effect, seed, SlideStart};
        } else {
            const uint32_t saved = platform::RandSeed;
            platform::RandSeed = m_seedAfterCompose;
            dofx(m_fxOut, m_fxOld, m_fxNew, step, duration, c.EffectInUse);
            platform::RandSeed = saved;
            std::swap(screen, m_spareScreen);
            screen.resize(width, height);
            screen.writeDibRows(0, height, m_fxOut.Bits, m_fxOut.Info);
            m_host.present(screen);
            if (ExportMode)
                keepExportFrame(&m_fxOut, nullptr);
        }
    } else {
        m_scatterRun.reset();
        m_scatterAhead.clear();
        m_host.present(composed);
        if (ExportMode && !(again && m_exportIsLast))
            keepExportFrame(nullptr, &composed);
        if (again && !ExportMode && !Paused)
            workAhead(width, height);
        else if (!ExportMode && !Paused)
            startAhead(width, height); // a moving slide never stands still
    }
    if (!again) {
        // The composition becomes the last frame; the old last frame's
        // pixels are composed over on the next new composition.
        std::swap(LastFrame, WorkBitmap);
        m_lastInputs = std::move(inputs);
        m_lastFrameValid = true;
    }
}

// The group the show moves on to after the current one, as gotonextpic
// finds it; -1 when the show ends or waits there.
int32_t ShowPlayback::nextGroup() const
{
    const int32_t count = int32_t(m_slides.Count());
    if (CurrentIndex < 0 || CurrentIndex >= count)
        return -1;
    const int32_t next = CollageGroup(m_slides, CurrentIndex).End;
    if (next < count)
        return next;
    return m_settings.EndMode == emRepeat && !ExportMode ? 0 : -1;
}

// One piece of the next slide change's work, done in a tick that shows the
// last frame again: first the start picture of the next transition, then,
// in a later tick once its pictures are decoded, the next group's first
// screen. Neither changes what is
// shown, the generator or the list's current slide.
void ShowPlayback::workAhead(int32_t width, int32_t height)
{
    if (!m_fxOldIsLast) {
        if (makeFx(width, height) && readRows(LastFrame, m_fxOld) == height)
            m_fxOldIsLast = true;
        return;
    }
    startAhead(width, height);
}

// Begins composing the next group's first screen on a thread of its own
// once its pictures are decoded, unless that screen is there or under way.
void ShowPlayback::startAhead(int32_t width, int32_t height)
{
    collectAhead(false);
    if (m_aheadJob.valid())
        return;
    const int32_t next = nextGroup();
    if (next < 0)
        return;
    // The next group's pictures are decoded in the background first; this
    // frame and the following ones only look whether they are there.
    if (!PrepareGroupPictures(m_slides, next, width, height))
        return;
    CompositionInputs inputs =
        CompositionInputsAt(m_slides, next, width, height, 0, ShowSeed, DesktopWidthOverride, Smooth);
    // What was composed ahead before may be for another group or size (the
    // user went back, the window changed): then it is done again.
    if (m_aheadValid && inputs == m_aheadInputs)
        return;
    m_aheadJobInputs = inputs;
    // A spiral draws from a table for the surface's size, made there too
    // when the window's size is not the one the show began with.
    const int32_t effect = slideAt(m_slides, next).Effect;
    const bool spiral = EffectIsRandom(effect) || effect == 35 || effect == 36;
    // The next transition's target picture is made there too, in m_fxNew,
    // which no frame needs before the change (makeFx takes it back first).
    raster::TDibRecord fx = std::exchange(m_fxNew, raster::TDibRecord{});
    m_fxNewIsAhead = m_fxNewIsLast = false;
    m_aheadJob = std::async(std::launch::async, [&slides = std::as_const(m_slides), next, width, height, spiral, fx,
                                                 seed = ShowSeed, desktop = DesktopWidthOverride,
                                                 inputs = std::move(inputs)]() mutable {
        platform::SetBackgroundPriority(); // the window's frames come first
        const RowPool::OnThisThread alone; // and the pool's threads are theirs
        AheadWork work;
        work.Fx = fx;
        if (spiral)
            prepareSpiralTable(width, height);
        ComposeOptions options;
        options.Scaled = &work.Scaled;
        const Composition c = ComposeSlide(slides, next, width, height, 0, seed, work.Image, desktop, options);
        work.Inputs = std::move(inputs);
        work.SeedAfter = c.SeedAfter;
        work.Composed = c.Composed && work.Image.width() == width && work.Image.height() == height;
        work.Filled = work.Composed && raster::DibWidth(work.Fx) == width && raster::DibHeight(work.Fx) == height &&
                      readRows(work.Image, work.Fx) == height;
        return work;
    });
}

// Takes the composition ahead once it is done (wait: waits for it).
void ShowPlayback::collectAhead(bool wait)
{
    if (!m_aheadJob.valid())
        return;
    if (!wait && m_aheadJob.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return;
    AheadWork work = m_aheadJob.get();
    m_ahead = std::move(work.Image);
    m_aheadScaled = std::move(work.Scaled);
    m_aheadInputs = std::move(work.Inputs);
    m_aheadSeed = work.SeedAfter;
    m_aheadValid = work.Composed;
    m_fxNew = work.Fx;
    m_fxNewIsAhead = work.Composed && work.Filled;
}

// Puts a frame into ExportFrame: the transition's output, or the last
// composition. The image is made once and kept while the size stays.
void ShowPlayback::keepExportFrame(const raster::TDibRecord* pixels, const platform::GdiBitmap* composed)
{
    const int32_t width = ExportWidth, height = ExportHeight;
    if (!ExportFrame.Bits || raster::DibWidth(ExportFrame) != width || raster::DibHeight(ExportFrame) != height ||
        raster::DibBitCount(ExportFrame) != 24) {
        release(ExportFrame);
        raster::newdib(&ExportFrame, width, height, 24, nullptr, 0);
    }
    ++ExportSerial;
    m_exportIsLast = false;
    if (!ExportFrame.Bits)
        return;
    if (pixels) {
        std::memcpy(ExportFrame.Bits, pixels->Bits, raster::DibSizeImage(ExportFrame));
    } else {
        composed->readDibRows24(0, height, ExportFrame.Bits);
        m_exportIsLast = true;
    }
}

void ShowPlayback::StopBtnClick()
{
    PauseSlideStart = SlideStart;
    PauseTick = platform::GetTickCount();
    Paused = true;
    StopEnabled = false;
    PlayEnabled = true;
}

void ShowPlayback::PlayBtnClick()
{
    SlideStart = platform::GetTickCount() - (PauseTick - PauseSlideStart);
    Paused = false;
    StopEnabled = true;
    PlayEnabled = false;
}

void ShowPlayback::ForwardBtnClick()
{
    prepareSlideChange();
    gotonextpic();
    SlideStart = platform::GetTickCount();
    Paused = false;
    StopEnabled = true;
    PlayEnabled = false;
}

void ShowPlayback::BackBtnClick()
{
    prepareSlideChange();
    gotoprevpic();
    SlideStart = platform::GetTickCount();
    Paused = false;
    StopEnabled = true;
    PlayEnabled = false;
}

void ShowPlayback::ExitBtnClick()
{
    m_host.closeShow();
}

void ShowPlayback::FormKeyPress(int ch)
{
    if (ch == 27 || (WaitingForKey && ch > 0))
        m_host.closeShow();
}

namespace {

bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
        return true;
    default:
        return false;
    }
}

} // namespace

void ShowPlayback::KeyDown(int key, int ch, bool autoRepeat)
{
    if (WaitingForKey) {
        if (!isModifierKey(key))
            m_host.closeShow();
        return;
    }
    if (key == Qt::Key_Escape) {
        FormKeyPress(27);
        return;
    }
    if (ExportMode || !Running) {
        FormKeyPress(ch);
        return;
    }
    switch (key) {
    case Qt::Key_Space:
        if (autoRepeat)
            break;
        if (Paused)
            PlayBtnClick();
        else
            StopBtnClick();
        break;
    case Qt::Key_Right:
    case Qt::Key_PageDown:
        ForwardBtnClick();
        break;
    case Qt::Key_Left:
    case Qt::Key_PageUp:
        BackBtnClick();
        break;
    default:
        FormKeyPress(ch);
        break;
    }
}

} // namespace show
