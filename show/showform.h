#pragma once
// TShowForm: the window that plays a show, with its paint box, its play bar
// and its two timers. The playing itself is ShowPlayback's; the window
// supplies the screen, the sound, the keys and the buttons.

#include "platform/gdi.h"
#include "platform/mci.h"
#include "show/framepacer.h"
#include "show/playback.h"
#include "show/screenframe.h"

#include <QDialog>
#include <QImage>
#include <QTimer>

#include <vector>

#include <cstdio>
#include <functional>
#include <memory>

class QToolButton;
class QWidget;

namespace show {

class ShowPaintBox;

// A widget's size in the device pixels of a screen with the given pixel
// ratio (what the show composes for a paint box of that size).
QSize DeviceSize(QSize logical, qreal ratio);

class TShowForm : public QDialog, public ShowHost {
    Q_OBJECT
public:
    explicit TShowForm(QWidget* parent = nullptr);
    ~TShowForm() override;

    // The caller's start sequence: sets the window up for the run, plays the
    // show modally and cleans up when the window has closed. False when the
    // show could not start (no slides, or none with a visible picture).
    bool StartShow(TDynaArray& slides, const TShowSettings& settings);
    // The same in two halves, for callers that drive the window themselves
    // (the video export, tests): BeginShow shows the window without waiting,
    // FinishShow does what follows the closing.
    bool BeginShow(TDynaArray& slides, const TShowSettings& settings);
    void FinishShow();

    // The video export's recording: the show plays on a surface of width x
    // height in the window's top-left corner, without slide sounds, music
    // or a hidden pointer, and ends by itself after its last group (or on
    // Escape). Every interval milliseconds, once what is due has run, frame
    // is handed the newest picture (black before the first).
    struct ExportRun {
        int32_t width = 0;
        int32_t height = 0;
        int interval = 0;
        std::function<void(const raster::TDibRecord& frame)> frame;
    };
    // Modal, as StartShow; false when the show could not start.
    bool RunExport(TDynaArray& slides, const TShowSettings& settings, const ExportRun& run);
    // Without waiting (FinishShow ends it), for tests.
    bool BeginExport(TDynaArray& slides, const TShowSettings& settings, const ExportRun& run);
    void Timer2Timer();

    // The running show's engine (null between shows).
    ShowPlayback* playback() const { return m_playback.get(); }
    // The frame on the screen, in device pixels (its devicePixelRatio is
    // the screen's).
    const QImage& screenFrame() const { return m_frame.image(); }

    // Played smoothly (the setting "Flüssige Wiedergabe", never in a video
    // export), the window makes a frame for every refresh of the screen:
    // FrameTimer fires at the refresh each frame is due at, and the frame
    // is composed for the show time of that moment. With LUMIVOX_FRAME_LOG
    // naming a file, each presented frame adds a line to it: its show time,
    // the moment it was on the screen (both in ms since the show started)
    // and the milliseconds it took to make (until it was handed to the
    // window to paint); a refresh with nothing new to show adds the same
    // with " same" after it.
    bool smooth() const { return m_smooth; }
    const FramePacer& pacer() const { return m_pacer; }
    // When the next frame is due, in ms since the show started.
    double nextFrameDue() const { return m_nextDue; }
    // Tests: runs after a frame is made, before it is painted (a slow frame).
    std::function<void()> AfterFrameMade;
    // The show times (ms since the start) of the frames presented so far in
    // a smooth run.
    const std::vector<double>& presentedFrames() const { return m_presentedAt; }

    // Handlers.
    void Timer1Timer();
    void FrameTimerTimer();
    void StopBtnClick();
    void PlayBtnClick();
    void ForwardBtnClick();
    void BackBtnClick();
    void ExitBtnClick();
    void FormKeyPress(int ch);

    QTimer Timer1;
    QTimer Timer2;
    QTimer FrameTimer;
    platform::TMediaPlayer MediaPlayer1;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // ShowHost
    void closeShow() override;
    QSize surfaceSize() const override;
    void present(const platform::GdiBitmap& frame) override;
    int sendMci(const QString& command, char* buffer, int length) override;
    bool soundPlaying() override;
    void stopSound() override;
    void playSound(const QString& file) override;
    void prepareSound(const QString& file) override;
    void setCursorHidden(bool hidden) override;
    bool hasScreenImage() const override { return true; }
    void presentWriter(QSize size, std::function<void(QImage&)> write) override;

    void FormCreate();
    void syncButtons();
    // Back to a framed window after a full-screen run; it shows at the
    // designed place and size.
    void leaveFullScreen();

    ShowPaintBox* ShowPaintBox1 = nullptr;
    QWidget* Panel1 = nullptr;
    QToolButton* BackBtn = nullptr;
    QToolButton* PlayBtn = nullptr;
    QToolButton* StopBtn = nullptr;
    QToolButton* ForwardBtn = nullptr;
    QToolButton* ExitBtn = nullptr;

    void stopFrames();
    double showTimeNow(double& fraction) const;

    std::unique_ptr<ShowPlayback> m_playback;
    bool m_smooth = false;
    FramePacer m_pacer;
    double m_nextDue = 0.0;
    // When FrameTimer is due to fire, and how late it has come, on the
    // whole (ms).
    double m_timerDue = 0.0;
    double m_timerLate = 0.3;
    uint32_t m_startTick = 0;
    std::vector<double> m_presentedAt;
    uint64_t m_presents = 0;
    qint64 m_presentedKey = 0;
    std::FILE* m_frameLog = nullptr;
    std::unique_ptr<ExportRun> m_export;
    ScreenFrame m_frame;
    bool m_closing = false;
    bool m_placeAsDesigned = false;
};

} // namespace show
