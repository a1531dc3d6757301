#include "editor/videoexportpage.h"

#include "editor/banner.h"
#include "platform/filedialog.h"
#include "platform/msgbox.h"
#include "platform/paths.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace editor {

namespace {

QSpinBox* spin(const char* name, int low, int high, int step, int value, QWidget* parent)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(low, high);
    box->setSingleStep(step);
    box->setValue(value);
    box->setMinimumWidth(90);
    box->setMaximumWidth(120);
    return box;
}

// The sizes offered for an MP4, after "Eigene Größe".
struct SizePreset {
    const char16_t* label;
    int width, height;
};
const SizePreset kPresets[] = {
    {u"HD 1280 \u00d7 720", 1280, 720},
    {u"Full HD 1920 \u00d7 1080", 1920, 1080},
    {u"4K 3840 \u00d7 2160", 3840, 2160},
};
const int kRates[] = {24, 25, 30, 50, 60};

// While an export runs: the editor takes no input but the "Abbrechen"
// button; Escape stops the export as that button does, and the windows
// cannot be closed.
class InputBlocker : public QObject {
public:
    InputBlocker(QPushButton* cancel, std::function<void()> onEscape)
        : m_cancel(cancel), m_onEscape(std::move(onEscape))
    {
        qApp->installEventFilter(this);
    }
    ~InputBlocker() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
                m_onEscape();
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            return watched != m_cancel;
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::Close:
            return true;
        default:
            return false;
        }
    }

private:
    QPushButton* m_cancel;
    std::function<void()> m_onEscape;
};

QString minutes(qint64 ms)
{
    const qint64 seconds = (ms + 999) / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QChar('0'));
}

} // namespace

VideoExportPage::VideoExportPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("VideoExportPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(MakeBanner(QStringLiteral("Video-Export - Die SlideShow als AVI-Video speichern"), this));

    auto* grid = new QGridLayout;
    int row = 0;
    FormatBox = new QComboBox(this);
    FormatBox->setObjectName(QStringLiteral("FormatBox"));
    FormatBox->addItems({QStringLiteral("AVI (unkomprimiert)"), QStringLiteral("MP4 (H.264)")});
    grid->addWidget(new QLabel(QStringLiteral("Format:"), this), row, 0);
    grid->addWidget(FormatBox, row++, 1, 1, 2);

    PPSEd = spin("PPSEd", 1, 100, 1, 5, this);
    grid->addWidget(new QLabel(QStringLiteral("Bilder pro Sekunde (f\u00fcr Video-Export):"), this), row, 0);
    grid->addWidget(PPSEd, row++, 1);
    Mp4FpsBox = new QComboBox(this);
    Mp4FpsBox->setObjectName(QStringLiteral("Mp4FpsBox"));
    for (int rate : kRates)
        Mp4FpsBox->addItem(QString::number(rate), rate);
    Mp4FpsBox->setCurrentIndex(2);
    grid->addWidget(new QLabel(QStringLiteral("Bilder pro Sekunde (MP4):"), this), row, 0);
    grid->addWidget(Mp4FpsBox, row++, 1);

    breited = spin("breited", 60, 1024, 20, 320, this);
    hoched = spin("hoched", 60, 1024, 20, 240, this);
    SizeBox = new QComboBox(this);
    SizeBox->setObjectName(QStringLiteral("SizeBox"));
    SizeBox->addItem(QStringLiteral("Eigene Gr\u00f6\u00dfe"));
    for (const SizePreset& preset : kPresets)
        SizeBox->addItem(QString::fromUtf16(preset.label));
    grid->addWidget(new QLabel(QStringLiteral("Video-Breite:"), this), row, 0);
    grid->addWidget(breited, row, 1);
    grid->addWidget(SizeBox, row++, 2);
    grid->addWidget(new QLabel(QStringLiteral("Video-H\u00f6he:"), this), row, 0);
    grid->addWidget(hoched, row++, 1);

    Mp4CrfEd = spin("Mp4CrfEd", 0, 51, 1, exports::kMp4DefaultCrf, this);
    grid->addWidget(new QLabel(QStringLiteral("Qualit\u00e4t (CRF, kleiner ist besser):"), this), row, 0);
    grid->addWidget(Mp4CrfEd, row++, 1);

    grid->addWidget(new QLabel(QStringLiteral("Sounddatei (nur WAV):"), this), row, 0);
    QHBoxLayout* wav = MakeFileBox(this, "AVIWAVFilenameEd", QStringLiteral("WAV-Datei w\u00e4hlen"),
                                   AVIWAVFilenameEd, AVIWAVFilenameBtn);
    grid->addLayout(wav, row++, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Tonspur (MP4, leer: Musik und Sounds der Show):"), this), row, 0);
    QHBoxLayout* audio = MakeFileBox(this, "Mp4AudioEd", QStringLiteral("Sounddatei w\u00e4hlen"), Mp4AudioEd,
                                     Mp4AudioBtn);
    grid->addLayout(audio, row++, 1, 1, 2);

    DrivenCheck = new QCheckBox(QStringLiteral("Ohne Zeitdruck exportieren (kein Bild geht verloren)"), this);
    DrivenCheck->setObjectName(QStringLiteral("DrivenCheck"));
    grid->addWidget(DrivenCheck, row++, 1, 1, 2);
    grid->setColumnStretch(3, 1);
    layout->addLayout(grid);

    auto* note = new QLabel(
        QStringLiteral("Das Video zeigt die Show so, wie sie auf dem Bildschirm l\u00e4uft. Ins AVI-Video werden die "
                       "Sounds der Bilder und die Hintergrundmusik nicht aufgenommen: Nehmen Sie den Ton der Show "
                       "getrennt auf und geben Sie die aufgenommene WAV-Datei oben als Sounddatei an. Ohne Zeitdruck "
                       "dauert der Export so lange, wie das Berechnen der Bilder braucht, und kein Bild geht "
                       "verloren; sonst l\u00e4uft die Show w\u00e4hrend des Exports in Echtzeit.\n"
                       "Das MP4-Video (H.264/AAC) spielt auf Handy, Fernseher und im Web. Es wird immer ohne "
                       "Zeitdruck berechnet und enth\u00e4lt die Hintergrundmusik und die Sounds der Bilder, wie sie "
                       "in der Show erklingen, oder die angegebene Tonspur."),
        this);
    note->setObjectName(QStringLiteral("Note"));
    note->setWordWrap(true);
    layout->addWidget(note);

    auto* buttons = new QHBoxLayout;
    VideoExport = MakeToolButton(this, "VideoExport", QStringLiteral("Video-Export..."), QStyle::SP_MediaPlay,
                                 QStringLiteral("Die SlideShow als Video speichern"));
    VideoExport->setMinimumHeight(40);
    buttons->addWidget(VideoExport);
    Mp4Progress = new QProgressBar(this);
    Mp4Progress->setObjectName(QStringLiteral("Mp4Progress"));
    Mp4Progress->setRange(0, 100);
    Mp4Progress->setValue(0);
    Mp4Progress->setMinimumWidth(200);
    buttons->addWidget(Mp4Progress, 1);
    Mp4Remaining = new QLabel(this);
    Mp4Remaining->setObjectName(QStringLiteral("Mp4Remaining"));
    Mp4Remaining->setMinimumWidth(140);
    buttons->addWidget(Mp4Remaining);
    Mp4CancelBtn = new QPushButton(QStringLiteral("Abbrechen"), this);
    Mp4CancelBtn->setObjectName(QStringLiteral("Mp4CancelBtn"));
    Mp4CancelBtn->setEnabled(false);
    buttons->addWidget(Mp4CancelBtn);
    layout->addLayout(buttons);
    layout->addStretch(1);

    connect(AVIWAVFilenameBtn, &QToolButton::clicked, this, &VideoExportPage::AVIWAVFilenameBtnClick);
    connect(Mp4AudioBtn, &QToolButton::clicked, this, &VideoExportPage::Mp4AudioBtnClick);
    connect(FormatBox, &QComboBox::currentIndexChanged, this, &VideoExportPage::FormatBoxChange);
    connect(SizeBox, &QComboBox::currentIndexChanged, this, &VideoExportPage::SizeBoxChange);
    connect(Mp4CancelBtn, &QPushButton::clicked, this, &VideoExportPage::Mp4CancelBtnClick);
    connect(VideoExport, &QToolButton::clicked, this, &VideoExportPage::VideoExportClicked);
    // A size typed by hand is no longer one of the offered ones.
    const auto sizeEdited = [this] {
        int match = 0;
        for (int i = 0; i < int(std::size(kPresets)); ++i)
            if (breited->value() == kPresets[i].width && hoched->value() == kPresets[i].height)
                match = i + 1;
        if (SizeBox->currentIndex() != match) {
            const QSignalBlocker quiet(SizeBox);
            SizeBox->setCurrentIndex(match);
        }
    };
    connect(breited, &QSpinBox::valueChanged, this, sizeEdited);
    connect(hoched, &QSpinBox::valueChanged, this, sizeEdited);
    FormatBoxChange();
}

bool VideoExportPage::Mp4Chosen() const
{
    return FormatBox->currentIndex() == 1;
}

void VideoExportPage::FormatBoxChange()
{
    const bool mp4 = Mp4Chosen();
    // The AVI keeps its own sizes; the MP4 goes up to 4K either way round.
    breited->setRange(mp4 ? exports::kMp4MinSide : 60, mp4 ? exports::kMp4MaxSide : 1024);
    hoched->setRange(mp4 ? exports::kMp4MinSide : 60, mp4 ? exports::kMp4MaxSide : 1024);
    PPSEd->setEnabled(!mp4);
    AVIWAVFilenameEd->setEnabled(!mp4);
    AVIWAVFilenameBtn->setEnabled(!mp4);
    DrivenCheck->setEnabled(!mp4);
    SizeBox->setEnabled(mp4);
    Mp4FpsBox->setEnabled(mp4);
    Mp4CrfEd->setEnabled(mp4);
    Mp4AudioEd->setEnabled(mp4);
    Mp4AudioBtn->setEnabled(mp4);
}

void VideoExportPage::SizeBoxChange()
{
    const int i = SizeBox->currentIndex();
    if (i < 1 || i > int(std::size(kPresets)))
        return;
    breited->setValue(kPresets[i - 1].width);
    hoched->setValue(kPresets[i - 1].height);
}

exports::VideoSettings VideoExportPage::Settings() const
{
    exports::VideoSettings video;
    video.FramesPerSecond = PPSEd->value();
    video.Width = breited->value();
    video.Height = hoched->value();
    video.WavFile = AVIWAVFilenameEd->text();
    video.Driven = DrivenCheck->isChecked();
    return video;
}

exports::Mp4Settings VideoExportPage::Mp4Settings() const
{
    exports::Mp4Settings video;
    video.Width = breited->value();
    video.Height = hoched->value();
    video.FramesPerSecond = Mp4FpsBox->currentData().toInt();
    video.Crf = Mp4CrfEd->value();
    video.AudioFile = Mp4AudioEd->text().trimmed();
    return video;
}

QString VideoExportPage::SaveFilter() const
{
    return Mp4Chosen() ? QStringLiteral("MP4-Dateien (*.mp4)|*.mp4") : QStringLiteral("AVI-Dateien (*.AVI)|*.AVI");
}

QString VideoExportPage::DefaultExt() const
{
    return Mp4Chosen() ? QStringLiteral("mp4") : QStringLiteral("AVI");
}

void VideoExportPage::AVIWAVFilenameBtnClick()
{
    platform::FileDialogOptions options;
    options.filter = QStringLiteral("WAV-Dateien (*.wav)|*.wav");
    options.defaultExt = QStringLiteral("wav");
    options.folder = platform::ExtractFilePath(AVIWAVFilenameEd->text());
    options.fileKind = platform::FileKind::Sounds;
    const QString file = platform::GetOpenFileName(this, options);
    if (!file.isEmpty())
        AVIWAVFilenameEd->setText(file);
}

void VideoExportPage::Mp4AudioBtnClick()
{
    platform::FileDialogOptions options;
    options.filter = QStringLiteral("Sounddateien (*.mp3;*.wav;*.ogg;*.m4a;*.aac;*.flac;*.opus;*.mid)|"
                                    "*.mp3;*.wav;*.ogg;*.m4a;*.aac;*.flac;*.opus;*.mid|Alle Dateien (*.*)|*.*");
    options.folder = platform::ExtractFilePath(Mp4AudioEd->text());
    options.fileKind = platform::FileKind::Sounds;
    const QString file = platform::GetOpenFileName(this, options);
    if (!file.isEmpty())
        Mp4AudioEd->setText(file);
}

void VideoExportPage::Mp4CancelBtnClick()
{
    m_cancel = true;
    Mp4Remaining->setText(QStringLiteral("Wird abgebrochen..."));
}

void VideoExportPage::setExporting(bool running)
{
    Mp4CancelBtn->setEnabled(running);
    VideoExport->setEnabled(!running);
    FormatBox->setEnabled(!running);
}

bool VideoExportPage::progressShown(int64_t done, int64_t total)
{
    const int percent = total > 0 ? int(done * 100 / total) : 0;
    const bool moved = Mp4Progress->value() != percent;
    if (moved)
        Mp4Progress->setValue(percent);
    // The time still to go, from the pace so far; redrawn a few times a
    // second.
    const qint64 elapsed = m_clock.elapsed();
    const bool due = m_lastShown < 0 || elapsed - m_lastShown >= 250;
    if (due) {
        m_lastShown = elapsed;
        if (!m_cancel)
            Mp4Remaining->setText(
                elapsed < 1000 || done <= 0
                    ? QStringLiteral("Restzeit: wird berechnet...")
                    : QStringLiteral("Restzeit: %1").arg(minutes(elapsed * (total - done) / done)));
    }
    // The window draws, and "Abbrechen" or Escape is taken, whenever the
    // bar moves and a few times a second in between.
    if (due || moved)
        QCoreApplication::processEvents();
    return !m_cancel;
}

exports::Mp4Result VideoExportPage::ExportMp4(show::TDynaArray& slides, const show::TShowSettings& settings,
                                              const QString& path)
{
    m_cancel = false;
    m_lastShown = -1;
    m_clock.start();
    Mp4Progress->setValue(0);
    Mp4Remaining->setText(QStringLiteral("Restzeit: wird berechnet..."));
    setExporting(true);
    exports::Mp4Result result;
    {
        InputBlocker blocker(Mp4CancelBtn, [this] { Mp4CancelBtnClick(); });
        QCoreApplication::processEvents();
        result = exports::ExportMp4(slides, settings, Mp4Settings(), path,
                                    [this](int64_t done, int64_t total) { return progressShown(done, total); });
    }
    setExporting(false);
    Mp4Progress->setValue(0);
    switch (result.Status) {
    case exports::Mp4Status::Written:
        Mp4Remaining->setText(QStringLiteral("Fertig: %1 Bilder").arg(result.Frames));
        break;
    case exports::Mp4Status::Cancelled:
        Mp4Remaining->setText(QStringLiteral("Abgebrochen: %1 Bilder").arg(result.Frames));
        break;
    case exports::Mp4Status::NothingToShow:
        Mp4Remaining->clear();
        break;
    case exports::Mp4Status::Failed:
        Mp4Remaining->clear();
        platform::MessageBox(result.Error, QStringLiteral("Fehler"), platform::MsgIcon::Error);
        break;
    }
    return result;
}

int32_t VideoExportPage::ExportAvi(show::TDynaArray& slides, const show::TShowSettings& settings, const QString& path,
                                   show::TShowForm* window, const std::function<void(int)>& percent)
{
    const exports::VideoSettings video = Settings();
    if (!video.Driven) {
        Mp4Remaining->clear();
        return exports::ExportVideo(slides, settings, video, path, window);
    }
    m_cancel = false;
    m_lastShown = -1;
    m_clock.start();
    Mp4Progress->setValue(0);
    Mp4Remaining->setText(QStringLiteral("Restzeit: wird berechnet..."));
    setExporting(true);
    int32_t frames = -1;
    bool stopped = false;
    {
        InputBlocker blocker(Mp4CancelBtn, [this] { Mp4CancelBtnClick(); });
        QCoreApplication::processEvents();
        int told = -1;
        frames = exports::ExportVideo(slides, settings, video, path, window, [&](int done) {
            if (percent && done != told) {
                told = done;
                percent(done);
            }
            stopped = !progressShown(done, 100);
            return !stopped;
        });
    }
    setExporting(false);
    Mp4Progress->setValue(0);
    if (frames < 0)
        Mp4Remaining->clear();
    else if (stopped)
        Mp4Remaining->setText(QStringLiteral("Abgebrochen: %1 Bilder").arg(frames));
    else
        Mp4Remaining->setText(QStringLiteral("Fertig: %1 Bilder").arg(frames));
    return frames;
}

bool SaveVideoExportPageShot(const QString& path)
{
    VideoExportPage page(nullptr);
    page.resize(page.sizeHint().expandedTo(QSize(760, 480)));
    return page.grab().save(path, "PNG");
}

} // namespace editor
