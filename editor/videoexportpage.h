#pragma once
// The page "Video-Export" of the tab "Show": the video's format (the
// uncompressed AVI or an MP4 with H.264 and AAC), its frame rate and size,
// the sound track and the button that exports; for the MP4 and for an AVI
// made without time pressure, a progress bar with the time still to go and
// "Abbrechen", which keeps the video so far. Every export ends with its
// result on the page. Each format keeps its own size; the page's settings
// are remembered between runs.

#include "export/mp4export.h"
#include "export/videoexport.h"

#include <QElapsedTimer>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace editor {

class VideoExportPage : public QWidget {
    Q_OBJECT
public:
    explicit VideoExportPage(QWidget* parent);

    // What the controls say for an AVI, as whole numbers.
    exports::VideoSettings Settings() const;
    // What the controls say for an MP4.
    exports::Mp4Settings Mp4Settings() const;
    // Whether "MP4 (H.264)" is chosen.
    bool Mp4Chosen() const;
    // The save dialog's filter and default extension for the chosen format.
    QString SaveFilter() const;
    QString DefaultExt() const;
    // Whether the size in the fields fits the chosen format; when not, the
    // user is told why and nothing is changed.
    bool SizeAccepted();

    // Exports the show as an MP4 into path with the page's settings,
    // showing the progress here; "Abbrechen" ends it with the video so far.
    // A failure is told in a message box. While it runs the editor takes
    // no input but that button. smooth: frames at their exact show times
    // (Mp4Settings::Smooth).
    exports::Mp4Result ExportMp4(show::TDynaArray& slides, const show::TShowSettings& settings, const QString& path,
                                 bool smooth = false);
    // Exports the show as an AVI into path with the page's settings. In
    // real time it plays in window, which Escape closes. Without time
    // pressure the progress shows here (and goes to percent when given,
    // each time it changes); "Abbrechen" and Escape end it with the video
    // so far, complete and playable, and meanwhile the editor keeps drawing
    // but takes no input but that button. Returns the frames written, -1
    // when nothing was exported.
    int32_t ExportAvi(show::TDynaArray& slides, const show::TShowSettings& settings, const QString& path,
                      show::TShowForm* window, const std::function<void(int percent)>& percent = {});

    void AVIWAVFilenameBtnClick();
    void Mp4AudioBtnClick();
    void FormatBoxChange();
    void SizeBoxChange();
    void Mp4CancelBtnClick();

signals:
    void VideoExportClicked();

private:
    bool progressShown(int64_t done, int64_t total);
    void setExporting(bool running);
    // A new run: the last result goes, the bar starts at 0.
    void startRun();
    // The size fields, the limits beside them and the heading for the
    // chosen format.
    void showFormat();
    void loadSettings();
    void saveSettings() const;
    void showResult(const QString& text, int percent);

    QComboBox* FormatBox = nullptr;
    QComboBox* SizeBox = nullptr;
    QSpinBox* PPSEd = nullptr;
    QComboBox* Mp4FpsBox = nullptr;
    QSpinBox* breited = nullptr;
    QSpinBox* hoched = nullptr;
    QSpinBox* Mp4CrfEd = nullptr;
    QLineEdit* AVIWAVFilenameEd = nullptr;
    QToolButton* AVIWAVFilenameBtn = nullptr;
    QLineEdit* Mp4AudioEd = nullptr;
    QToolButton* Mp4AudioBtn = nullptr;
    QCheckBox* DrivenCheck = nullptr;
    QToolButton* VideoExport = nullptr;
    QLabel* Banner = nullptr;
    QLabel* SizeLimits = nullptr;
    QProgressBar* Mp4Progress = nullptr;
    QLabel* Mp4Remaining = nullptr;
    QPushButton* Mp4CancelBtn = nullptr;

    // Each format's own size; the fields show the chosen one's.
    QSize m_aviSize{320, 240};
    QSize m_mp4Size{1920, 1080};
    int m_shownFormat = 0;
    bool m_loading = false;

    bool m_cancel = false;
    QElapsedTimer m_clock;
    qint64 m_lastShown = -1;
};

} // namespace editor
