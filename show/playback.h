#pragma once
// The playback engine of the show window, apart from any widget: the start
// sequence, the 50 ms tick, the paint cycle with its transition, moving
// between slides and the play bar's commands. The window (TShowForm) owns
// one and supplies what only a window has through ShowHost; tests drive it
// with platform::ManualClock and a host of their own, so a whole show's
// timeline runs in milliseconds.

#include "platform/gdi.h"
#include "raster/dibrecord.h"
#include "show/compose.h"
#include "show/slide.h"
#include "show/transitions.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <future>
#include <optional>

namespace show {

// What the engine needs from its window.
class ShowHost {
public:
    virtual ~ShowHost();
    // Closes the window once the running handler has finished.
    virtual void closeShow() = 0;
    // The paint box's size.
    virtual QSize surfaceSize() const = 0;
    // Puts a finished frame on the screen, in one piece.
    virtual void present(const platform::GdiBitmap& frame) = 0;
    // Sends a media control string; the answer (at most length - 1
    // characters) goes to buffer when one is given.
    virtual int sendMci(const QString& command, char* buffer, int length) = 0;
    // The slide sound player: whether it plays, stopping it, and starting a
    // file (stopping what plays first). Failures are the player's to swallow.
    virtual bool soundPlaying() = 0;
    virtual void stopSound() = 0;
    virtual void playSound(const QString& file) = 0;
    // The sound the show will play next, to be made ready ahead of it
    // (empty: none). The window decodes it meanwhile; the default ignores it.
    virtual void prepareSound(const QString& file);
    // The mouse pointer over the show.
    virtual void setCursorHidden(bool hidden) = 0;
    // Where hasScreenImage, a transition frame is presented as the way to
    // make it: write makes the frame into a Format_RGB32 image of size,
    // top-down, every pixel of it. The window calls it as it paints the
    // frame, straight into its own image, or when it needs the frame
    // otherwise, maybe more than once, and never after the next frame is
    // presented or the window's size changes. The default does nothing:
    // frames come through present only.
    virtual void presentWriter(QSize size, std::function<void(QImage&)> write);
    virtual bool hasScreenImage() const;
};

// A host without a window: a surface of a fixed size, no sound and no
// pointer; it only notes when the show would close. The driven video export
// and the benchmarks play on it (a caller that wants the frames overrides
// present).
class SilentShowHost : public ShowHost {
public:
    explicit SilentShowHost(QSize size) : m_size(size) {}
    bool closed = false;

    void closeShow() override { closed = true; }
    QSize surfaceSize() const override { return m_size; }
    void present(const platform::GdiBitmap&) override {}
    int sendMci(const QString& command, char* buffer, int length) override;
    bool soundPlaying() override { return false; }
    void stopSound() override {}
    void playSound(const QString&) override {}
    void setCursorHidden(bool) override {}

private:
    QSize m_size;
};

// The program's setting "Flüssige Wiedergabe (Bildwiederholrate des
// Bildschirms)": the show window makes a frame for every refresh of the
// screen, each for its exact show time. On by default; off, it makes one
// frame per 50 ms tick.
bool SmoothPlaybackEnabled();
void SetSmoothPlaybackEnabled(bool enabled);

class ShowPlayback {
public:
    // slides belong to the caller; settings are read whenever they are used.
    ShowPlayback(TDynaArray& slides, const TShowSettings& settings, ShowHost& host);
    ~ShowPlayback();
    ShowPlayback(const ShowPlayback&) = delete;
    ShowPlayback& operator=(const ShowPlayback&) = delete;

    // Prepares a run (everything up to showing the window); false when the
    // show has no slide with a visible picture, and nothing was changed.
    // Without a seed the run's random choices come from the clock, as a
    // show's should: ShowSeed, and the transition of every slide with a
    // random effect as it comes. With one, ShowSeed is seed and the random
    // transitions are drawn in turn from a generator seeded with it, so
    // the run repeats exactly (an export asked for the same seed twice).
    bool StartShow(std::optional<uint32_t> seed = std::nullopt);
    // What follows the window's closing: sounds and music stopped, the
    // pointer back.
    void EndShow();
    // Every 50 ms while running: the music, moving on when the slide's time
    // is over, and (unless Smooth) the frame.
    void Timer1Timer();
    // Composes and shows the current screen. subMs is added to the clock's
    // whole milliseconds when the show plays smoothly (a frame at an exact
    // show time between two ticks of the clock); otherwise it is ignored.
    void PaintCycle(double subMs = 0.0);
    // The window's surface changed its size. Before the first frame (a
    // window gets its final size as it shows, after StartShow) the screens
    // are made and the first one composed again at the new size.
    void SurfaceResized();
    // Played smoothly, the window's next frame is most likely made when
    // the clock reads `likely`, otherwise `beside`. While a scatter effect
    // runs, the draws of the frame for each are begun now, on a thread of
    // their own, so the frame only copies by them.
    void NextFrameAt(uint32_t likely, uint32_t beside);
    const ScatterAhead& scatterAhead() const { return m_scatterAhead; }

    void gotonextpic();
    void gotoprevpic();
    // The largest PauseTime + TransTime of the group at index (at least 0).
    int32_t GroupDuration(int32_t index) const;

    void StopBtnClick();
    void PlayBtnClick();
    void ForwardBtnClick();
    void BackBtnClick();
    void ExitBtnClick();
    // A key that produced character ch.
    void FormKeyPress(int ch);
    // A key went down (a Qt::Key; ch the character it produced, 0 for
    // none), auto-repeats included. While the show waits for a key at its
    // end, any key but a lone modifier closes it. Otherwise Escape closes,
    // Space pauses and resumes as the pause and play buttons do, Right and
    // Page Down step as the forward button does, Left and Page Up as the
    // back button: each repeat of a held key steps once more. A held Space
    // pauses or resumes once. A video export takes Escape only; other keys
    // go to FormKeyPress.
    void KeyDown(int key, int ch, bool autoRepeat = false);

    // State, readable by the window and by tests.
    int32_t CurrentIndex = -1;
    uint32_t SlideStart = 0;
    uint32_t ShowSeed = 0;
    bool ExportMode = false;
    // Smooth playback: frames at exact show times, pictures on a path
    // placed to the sub-pixel. Set before StartShow.
    bool Smooth = false;
    bool Paused = false;
    bool WaitingForKey = false;
    uint32_t PauseSlideStart = 0;
    uint32_t PauseTick = 0;
    QString MusicStatus;
    bool StopEnabled = false;
    bool PlayEnabled = false;
    bool Running = false;

    // Export mode: the surface's size and the most recent frame (owned).
    // ExportSerial counts the changes of the frame's pixels: a paint cycle
    // that leaves it as it was leaves the count, so a writer need not
    // convert the same frame again.
    int32_t ExportWidth = 0;
    int32_t ExportHeight = 0;
    raster::TDibRecord ExportFrame{};
    uint64_t ExportSerial = 0;

    // The desktop width comment fonts are scaled against (0: the screen's).
    int32_t DesktopWidthOverride = 0;

    // The composition, the most recent frame and the start picture of the
    // next transition. They keep the surface's size for the whole show and
    // change places instead of being copied.
    platform::GdiBitmap WorkBitmap;
    platform::GdiBitmap LastFrame;
    platform::GdiBitmap PrevFrame;

    // How many frames came from a screen composed ahead of its slide change
    // (for tests).
    uint64_t aheadFramesShown() const { return m_aheadFramesShown; }

private:
    void prepareSurfaces();
    void prepareSlideChange();
    void chooseEffect(int32_t index);
    void startSlideSound(int32_t index, bool evenWhenExporting);
    void prepareNextSound(int32_t index);
    QString queryMusic();
    void releaseFx();
    bool makeFx(int32_t width, int32_t height);
    // Transition frames are made in the window's own image.
    bool screenDirect() const;
    void keepExportFrame(const raster::TDibRecord* pixels, const platform::GdiBitmap* composed);
    int32_t nextGroup() const;
    void workAhead(int32_t width, int32_t height);
    void startAhead(int32_t width, int32_t height);
    void collectAhead(bool wait);
    void composeFirstAhead();
    bool firstGroupReady();

    TDynaArray& m_slides;
    const TShowSettings& m_settings;
    ShowHost& m_host;
    // The generator the run's random transitions are drawn from; reseeded
    // from the clock before every choice unless the run was given a seed.
    uint32_t m_effectSeed = 0;
    bool m_seeded = false;
    // The images of a transition step (the output only where the window
    // does not take the frame in its own image). They are kept from tick to tick
    // while the size stays, and the start picture is copied in once per
    // transition: remaking and refilling three screen-sized images on every
    // tick would cost more than the transition itself on a 4K screen.
    raster::TDibRecord m_fxOld{}, m_fxNew{}, m_fxOut{};
    bool m_fxOldFilled = false;
    bool m_prevFrameValid = false;
    bool m_lastFrameValid = false;
    // What LastFrame was composed from, and the random generator's state
    // right after: a tick with the same inputs shows LastFrame again
    // instead of composing it anew (a slide standing still, the target
    // picture of a running transition).
    CompositionInputs m_lastInputs;
    // The pictures on a path, at the size they are drawn.
    ScaledPictures m_scaled;
    ComposeOptions m_composeOptions;
    uint32_t m_seedAfterCompose = 0;
    // m_fxNew holds LastFrame's pixels; ExportFrame holds them.
    bool m_fxNewIsLast = false;
    // m_fxNew holds m_ahead's pixels: the next transition's target picture
    // is made with the screen composed ahead.
    bool m_fxNewIsAhead = false;
    bool m_exportIsLast = false;
    // While a slide stands still the window has time to spare: the next
    // transition's start picture goes into m_fxOld (m_fxOldIsLast: it holds
    // LastFrame's pixels). The next group's first screen is composed on a
    // thread of its own while the slide shows, standing or moving, into
    // m_ahead, used when the change comes and its inputs are the same.
    bool m_fxOldIsLast = false;
    platform::GdiBitmap m_ahead;
    CompositionInputs m_aheadInputs;
    uint32_t m_aheadSeed = 0;
    bool m_aheadValid = false;
    ScaledPictures m_aheadScaled;
    // The composition under way on that thread. It reads the slide list,
    // so the list is not changed before it is collected.
    struct AheadWork {
        CompositionInputs Inputs;
        platform::GdiBitmap Image;
        // The pictures on a path, at the size they are drawn.
        ScaledPictures Scaled;
        uint32_t SeedAfter = 0;
        bool Composed = false;
        // m_fxNew, lent to the thread, which fills it with Image's pixels
        // (Filled) as the transition reads them.
        raster::TDibRecord Fx{};
        bool Filled = false;
    };
    std::future<AheadWork> m_aheadJob;
    CompositionInputs m_aheadJobInputs;
    // The draws of a scatter effect's next frames, and the transition the
    // last frame showed (while one shows in the window).
    ScatterAhead m_scatterAhead;
    struct ScatterRun {
        int32_t Width = 0, Height = 0, Duration = 0, Effect = 0;
        uint32_t Seed = 0, SlideStart = 0;
    };
    std::optional<ScatterRun> m_scatterRun;
    platform::GdiBitmap m_screen, m_spareScreen;
    bool m_musicOpen = false;
    bool m_cursorHidden = false;
    // Started, but the first group's pictures are still being decoded.
    bool m_startPending = false;
    uint64_t m_aheadFramesShown = 0;
};

} // namespace show
