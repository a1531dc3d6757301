/*
 * Builds the video export page and runs exports from it. The constructor lays out the controls,
 * restores them from the "VideoExport" settings section and then connects the controls so each
 * change is written back. FormatBoxChange and showFormat swap the two size fields between the
 * AVI's and the MP4's remembered size, and they enable only the chosen format's controls.
 * ExportMp4 and ExportAvi read the controls through Mp4Settings and Settings. For an MP4, or an
 * AVI without time pressure, they reset the bar with startRun and block input with InputBlocker
 * while the export reports progress through progressShown; every path ends with showResult.
 */
#include "editor/videoexportpage.h"

#include "editor/banner.h"
#include "platform/filedialog.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "show/showform.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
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

// Creates a spin box with the given range, step and start value; its width is held between 90 and
// 120 pixels whatever its range.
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
    // The text of the SizeBox entry; the entry's index is the preset's index plus one, since index
    // 0 is the user's own size.
    const char16_t* label;
    int width, height;
};
const SizePreset kPresets[] = {
    {u"HD 1280 \u00d7 720", 1280, 720},
    {u"Full HD 1920 \u00d7 1080", 1920, 1080},
    {u"4K 3840 \u00d7 2160", 3840, 2160},
};
// The offered MP4 frame rates, each stored as its item's data; index 2 (30) is the constructor's
// default.
const int kRates[] = {24, 25, 30, 50, 60};

// The AVI's sides, in pixels.
constexpr int kAviMinSide = 60;
// SizeAccepted refuses an AVI whose width or height lies outside 60 to 1024; the field ranges do
// not enforce this.
constexpr int kAviMaxSide = 1024;

// The settings section for every key written by saveSettings and read by loadSettings.
const QString kSection = QStringLiteral("VideoExport");

// While an export runs: the editor takes no input but the "Abbrechen"
// button; Escape stops the export as that button does, and the windows
// cannot be closed.
class InputBlocker : public QObject {
public:
    // Filters every event of the application from construction to destruction, so it must live
    // only as long as the export; ExportMp4 and ExportAvi scope it in a block that ends before
    // setExporting(false).
    InputBlocker(QPushButton* cancel, std::function<void()> onEscape)
        : m_cancel(cancel), m_onEscape(std::move(onEscape))
    {
        qApp->installEventFilter(this);
    }
    ~InputBlocker() override { qApp->removeEventFilter(this); }

protected:
    // Returning true drops the event. Every key press is dropped, Escape included after it has run
    // the cancel action; key releases, shortcuts, wheel and close events are dropped too. Paint
    // and other events pass, so the windows keep drawing.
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
            // Only the cancel button's own mouse events pass; every other widget, in any window,
            // gets none.
            return watched != m_cancel;
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        // Keeps every window from being closed while the export runs.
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

// While a real-time export plays in the show window: notes whether the
// user ended it early (Escape, or the window's exit button) rather than the
// show reaching its end.
class EndWatcher : public QObject {
public:
    // m_ended is held by reference, so the caller's flag must outlive the watcher; ExportAvi
    // declares it before the watcher.
    EndWatcher(QWidget* window, bool& ended) : m_window(window), m_ended(ended)
    {
        qApp->installEventFilter(this);
    }
    ~EndWatcher() override { qApp->removeEventFilter(this); }

protected:
    // Looks only at events for the show window or a widget inside it. It sets the flag on Escape
    // or on a mouse release over a widget named ExitBtn and consumes nothing, so the show still
    // handles these events itself.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!m_window || !widget || (widget != m_window && !m_window->isAncestorOf(widget)))
            return false;
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            m_ended = true;
        if (event->type() == QEvent::MouseButtonRelease && widget->objectName() == QLatin1String("ExitBtn"))
            m_ended = true;
        return false;
    }

private:
    QWidget* m_window;
    bool& m_ended;
};

// Formats milliseconds as minutes:seconds, rounding up to whole seconds: 1500 gives 0:02, 61000
// gives 1:01 and 0 gives 0:00.
QString minutes(qint64 ms)
{
    const qint64 seconds = (ms + 999) / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QChar('0'));
}

// The result of an export that ran to the end.
QString finished(int64_t frames, const QString& path)
{
    // Only the file's name is shown, without its folder.
    return QStringLiteral("Fertig: %1 Bilder, Datei %2").arg(frames).arg(QFileInfo(path).fileName());
}

} // namespace

VideoExportPage::VideoExportPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("VideoExportPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    // The banner's text is set later by showFormat, for the chosen format.
    Banner = MakeBanner(QString(), this);
    layout->addWidget(Banner);

    auto* grid = new QGridLayout;
    int row = 0;
    FormatBox = new QComboBox(this);
    FormatBox->setObjectName(QStringLiteral("FormatBox"));
    // Index 0 is the AVI and index 1 the MP4; Mp4Chosen, loadSettings and the stored Format key
    // rely on this order.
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
    // Index 2 is 30 frames per second; loadSettings may replace it with the stored rate.
    Mp4FpsBox->setCurrentIndex(2);
    grid->addWidget(new QLabel(QStringLiteral("Bilder pro Sekunde (MP4):"), this), row, 0);
    grid->addWidget(Mp4FpsBox, row++, 1);

    // The fields take any side of either format, so that nothing typed is
    // cut silently; the export refuses a size beyond the chosen format's
    // limits, which are shown beside the fields.
    breited = spin("breited", exports::kMp4MinSide, exports::kMp4MaxSide, 20, 320, this);
    hoched = spin("hoched", exports::kMp4MinSide, exports::kMp4MaxSide, 20, 240, this);
    // Filled by showFormat with the chosen format's limits.
    SizeLimits = new QLabel(this);
    SizeLimits->setObjectName(QStringLiteral("SizeLimits"));
    SizeBox = new QComboBox(this);
    SizeBox->setObjectName(QStringLiteral("SizeBox"));
    // Index 0 stands for the user's own size: SizeBoxChange ignores it, and sizeEdited falls back
    // to it when the fields match no preset.
    SizeBox->addItem(QStringLiteral("Eigene Gr\u00f6\u00dfe"));
    for (const SizePreset& preset : kPresets)
        SizeBox->addItem(QString::fromUtf16(preset.label));
    grid->addWidget(new QLabel(QStringLiteral("Video-Breite:"), this), row, 0);
    grid->addWidget(breited, row, 1);
    grid->addWidget(SizeBox, row++, 2);
    grid->addWidget(new QLabel(QStringLiteral("Video-H\u00f6he:"), this), row, 0);
    grid->addWidget(hoched, row, 1);
    grid->addWidget(SizeLimits, row++, 2);

    Mp4CrfEd = spin("Mp4CrfEd", 0, 51, 1, exports::kMp4DefaultCrf, this);
    grid->addWidget(new QLabel(QStringLiteral("Qualit\u00e4t (CRF, kleiner ist besser):"), this), row, 0);
    grid->addWidget(Mp4CrfEd, row++, 1);

    grid->addWidget(new QLabel(QStringLiteral("Sounddatei (nur WAV):"), this), row, 0);
    // MakeFileBox sets AVIWAVFilenameEd and AVIWAVFilenameBtn through the arguments passed here;
    // both must be set before the connects below use them.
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
    // An empty fourth column takes the spare width, so the fields keep their own size.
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
    // Enabled only while an export runs, by setExporting.
    Mp4CancelBtn->setEnabled(false);
    buttons->addWidget(Mp4CancelBtn);
    layout->addLayout(buttons);
    layout->addStretch(1);

    connect(AVIWAVFilenameBtn, &QToolButton::clicked, this, &VideoExportPage::AVIWAVFilenameBtnClick);
    connect(Mp4AudioBtn, &QToolButton::clicked, this, &VideoExportPage::Mp4AudioBtnClick);
    // FormatBoxChange is connected before the save slot below, so a format change first swaps the
    // size fields and only then writes the settings.
    connect(FormatBox, &QComboBox::currentIndexChanged, this, &VideoExportPage::FormatBoxChange);
    connect(SizeBox, &QComboBox::currentIndexChanged, this, &VideoExportPage::SizeBoxChange);
    connect(Mp4CancelBtn, &QPushButton::clicked, this, &VideoExportPage::Mp4CancelBtnClick);
    connect(VideoExport, &QToolButton::clicked, this, &VideoExportPage::VideoExportClicked);
    // A size typed by hand is no longer one of the offered ones.
    const auto sizeEdited = [this] {
        // match is the SizeBox index: 0 for the user's own size and i + 1 for preset i. Choosing
        // Full HD while 1280 × 720 is shown sets the width first, so 1920 × 720 briefly yields 0;
        // then the height gives 1920 × 1080 and 2.
        int match = 0;
        for (int i = 0; i < int(std::size(kPresets)); ++i)
            if (breited->value() == kPresets[i].width && hoched->value() == kPresets[i].height)
                match = i + 1;
        if (SizeBox->currentIndex() != match) {
            // Keeps SizeBoxChange from running and rewriting the fields while they are being
            // edited.
            const QSignalBlocker quiet(SizeBox);
            SizeBox->setCurrentIndex(match);
        }
    };
    connect(breited, &QSpinBox::valueChanged, this, sizeEdited);
    connect(hoched, &QSpinBox::valueChanged, this, sizeEdited);
    // Loaded before the save slots are connected, so restoring the controls does not write each
    // value straight back.
    loadSettings();
    const auto save = [this] { saveSettings(); };
    connect(FormatBox, &QComboBox::currentIndexChanged, this, save);
    connect(breited, &QSpinBox::valueChanged, this, save);
    connect(hoched, &QSpinBox::valueChanged, this, save);
    connect(PPSEd, &QSpinBox::valueChanged, this, save);
    connect(Mp4FpsBox, &QComboBox::currentIndexChanged, this, save);
    connect(Mp4CrfEd, &QSpinBox::valueChanged, this, save);
    connect(AVIWAVFilenameEd, &QLineEdit::textChanged, this, save);
    connect(Mp4AudioEd, &QLineEdit::textChanged, this, save);
    connect(DrivenCheck, &QCheckBox::toggled, this, save);
}

void VideoExportPage::loadSettings()
{
    using platform::Settings;
    // saveSettings returns at once while this is set.
    m_loading = true;
    // Each size falls back to the member's current value, which is 320 × 240 for the AVI and 1920
    // × 1080 for the MP4 as the members start.
    const auto stored = [](const QString& prefix, QSize fallback) {
        return QSize(Settings::readInteger(kSection, prefix + QStringLiteral("Width"), fallback.width()),
                     Settings::readInteger(kSection, prefix + QStringLiteral("Height"), fallback.height()));
    };
    m_aviSize = stored(QStringLiteral("Avi"), m_aviSize);
    m_mp4Size = stored(QStringLiteral("Mp4"), m_mp4Size);
    PPSEd->setValue(Settings::readInteger(kSection, QStringLiteral("AviRate"), PPSEd->value()));
    // The stored rate is looked up among the items' data. A rate not offered, such as 48, gives
    // -1, and the current choice of 30 stays.
    const int rate = Mp4FpsBox->findData(Settings::readInteger(kSection, QStringLiteral("Mp4Rate"), 30));
    if (rate >= 0)
        Mp4FpsBox->setCurrentIndex(rate);
    Mp4CrfEd->setValue(Settings::readInteger(kSection, QStringLiteral("Mp4Quality"), Mp4CrfEd->value()));
    AVIWAVFilenameEd->setText(Settings::readString(kSection, QStringLiteral("WavFile"), QString()));
    Mp4AudioEd->setText(Settings::readString(kSection, QStringLiteral("Mp4AudioFile"), QString()));
    DrivenCheck->setChecked(Settings::readBool(kSection, QStringLiteral("Driven"), false));
    const int format = Settings::readInteger(kSection, QStringLiteral("Format"), 0);
    // Any stored value but 1 counts as the AVI.
    m_shownFormat = format == 1 ? 1 : 0;
    const QSize size = m_shownFormat == 1 ? m_mp4Size : m_aviSize;
    // The fields are filled before FormatBoxChange runs showFormat, which stores what the fields
    // show into m_shownFormat's size; set first, they store the same size back.
    breited->setValue(size.width());
    hoched->setValue(size.height());
    {
        // Blocked so the index change does not run FormatBoxChange by itself; it is called below,
        // after m_shownFormat and the fields are set.
        const QSignalBlocker quiet(FormatBox);
        FormatBox->setCurrentIndex(m_shownFormat);
    }
    FormatBoxChange();
    m_loading = false;
}

void VideoExportPage::saveSettings() const
{
    using platform::Settings;
    if (m_loading)
        return;
    // The size in the fields is the chosen format's; the other's is kept.
    const QSize shown(breited->value(), hoched->value());
    // Only the shown format's size comes from the fields. With the MP4 chosen, for example, the
    // AVI's size is m_aviSize as showFormat last stored it.
    const QSize avi = Mp4Chosen() ? m_aviSize : shown;
    const QSize mp4 = Mp4Chosen() ? shown : m_mp4Size;
    Settings::writeInteger(kSection, QStringLiteral("Format"), FormatBox->currentIndex());
    Settings::writeInteger(kSection, QStringLiteral("AviWidth"), avi.width());
    Settings::writeInteger(kSection, QStringLiteral("AviHeight"), avi.height());
    Settings::writeInteger(kSection, QStringLiteral("Mp4Width"), mp4.width());
    Settings::writeInteger(kSection, QStringLiteral("Mp4Height"), mp4.height());
    Settings::writeInteger(kSection, QStringLiteral("AviRate"), PPSEd->value());
    // Stores the rate itself rather than the index, so loadSettings can find it again with
    // findData.
    Settings::writeInteger(kSection, QStringLiteral("Mp4Rate"), Mp4FpsBox->currentData().toInt());
    Settings::writeInteger(kSection, QStringLiteral("Mp4Quality"), Mp4CrfEd->value());
    Settings::writeString(kSection, QStringLiteral("WavFile"), AVIWAVFilenameEd->text());
    Settings::writeString(kSection, QStringLiteral("Mp4AudioFile"), Mp4AudioEd->text());
    Settings::writeBool(kSection, QStringLiteral("Driven"), DrivenCheck->isChecked());
}

bool VideoExportPage::Mp4Chosen() const
{
    return FormatBox->currentIndex() == 1;
}

void VideoExportPage::FormatBoxChange()
{
    const bool mp4 = Mp4Chosen();
    showFormat();
    PPSEd->setEnabled(!mp4);
    AVIWAVFilenameEd->setEnabled(!mp4);
    AVIWAVFilenameBtn->setEnabled(!mp4);
    DrivenCheck->setEnabled(!mp4);
    // Every preset is wider than the AVI's 1024 pixels, so SizeBox is enabled only for the MP4.
    SizeBox->setEnabled(mp4);
    Mp4FpsBox->setEnabled(mp4);
    Mp4CrfEd->setEnabled(mp4);
    Mp4AudioEd->setEnabled(mp4);
    Mp4AudioBtn->setEnabled(mp4);
}

void VideoExportPage::showFormat()
{
    const bool mp4 = Mp4Chosen();
    // The size the fields showed stays with the format it was made for.
    const QSize shown(breited->value(), hoched->value());
    // m_shownFormat still names the format whose size the fields show. A typed AVI size of 400 ×
    // 300 is thus stored into m_aviSize before the MP4's 1920 × 1080 is shown.
    if (m_shownFormat == 1)
        m_mp4Size = shown;
    else
        m_aviSize = shown;
    m_shownFormat = mp4 ? 1 : 0;
    const QSize size = mp4 ? m_mp4Size : m_aviSize;
    breited->setValue(size.width());
    hoched->setValue(size.height());
    SizeLimits->setText(mp4 ? QStringLiteral("MP4: 16 \u00d7 16 bis 3840 \u00d7 2160 Pixel")
                            : QStringLiteral("AVI: 60 \u00d7 60 bis 1024 \u00d7 1024 Pixel"));
    Banner->setText(mp4 ? QStringLiteral("Video-Export - Die SlideShow als MP4-Video speichern")
                        : QStringLiteral("Video-Export - Die SlideShow als AVI-Video speichern"));
}

bool VideoExportPage::SizeAccepted()
{
    QString why;
    if (Mp4Chosen()) {
        // CheckMp4Settings writes its reason into why when it refuses the settings; only whether
        // why stays empty is used.
        exports::CheckMp4Settings(Mp4Settings(), &why);
    } else {
        const auto fits = [](int side) { return side >= kAviMinSide && side <= kAviMaxSide; };
        if (!fits(breited->value()) || !fits(hoched->value()))
            why = QStringLiteral("Fehler: Die Videogr\u00f6\u00dfe muss beim AVI-Video zwischen 60 \u00d7 60 und "
                                 "1024 \u00d7 1024 Pixeln liegen!");
    }
    // An empty reason means the size fits. For example, 1280 × 720 with the AVI chosen fails
    // because 1280 exceeds 1024.
    if (why.isEmpty())
        return true;
    platform::MessageBox(why, QStringLiteral("Fehler"), platform::MsgIcon::Error);
    return false;
}

void VideoExportPage::SizeBoxChange()
{
    const int i = SizeBox->currentIndex();
    // Index 0, the user's own size, and -1 for an empty box leave the fields unchanged.
    if (i < 1 || i > int(std::size(kPresets)))
        return;
    // Each setValue runs sizeEdited and the save slot; see the worked example in the constructor.
    breited->setValue(kPresets[i - 1].width);
    hoched->setValue(kPresets[i - 1].height);
}

exports::VideoSettings VideoExportPage::Settings() const
{
    exports::VideoSettings video;
    // PPSEd holds whole frames per second, from 1 to 100.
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
    // Trimmed, so surrounding blanks never reach the export and a field of blanks counts as empty.
    video.AudioFile = Mp4AudioEd->text().trimmed();
    return video;
}

QString VideoExportPage::SaveFilter() const
{
    // Each filter is a pair of description and pattern joined by |, the form the file dialogs
    // below also take.
    return Mp4Chosen() ? QStringLiteral("MP4-Dateien (*.mp4)|*.mp4") : QStringLiteral("AVI-Dateien (*.AVI)|*.AVI");
}

QString VideoExportPage::DefaultExt() const
{
    return Mp4Chosen() ? QStringLiteral("mp4") : QStringLiteral("avi");
}

void VideoExportPage::AVIWAVFilenameBtnClick()
{
    platform::FileDialogOptions options;
    options.filter = QStringLiteral("WAV-Dateien (*.wav)|*.wav");
    options.defaultExt = QStringLiteral("wav");
    // The dialog starts in the folder of the file already entered.
    options.folder = platform::ExtractFilePath(AVIWAVFilenameEd->text());
    options.fileKind = platform::FileKind::Sounds;
    const QString file = platform::GetOpenFileName(this, options);
    // The dialog returns an empty name when cancelled, and the field then keeps its text.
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

void VideoExportPage::startRun()
{
    // An m_lastShown of -1 makes the first progressShown call redraw the time at once.
    m_cancel = false;
    m_lastShown = -1;
    m_clock.start();
    showResult(QStringLiteral("Restzeit: wird berechnet..."), 0);
    setExporting(true);
}

void VideoExportPage::showResult(const QString& text, int percent)
{
    Mp4Progress->setValue(percent);
    Mp4Remaining->setText(text);
}

void VideoExportPage::Mp4CancelBtnClick()
{
    // Only sets a flag: the running export stops at its next progress call, when progressShown
    // returns false.
    m_cancel = true;
    Mp4Remaining->setText(QStringLiteral("Wird abgebrochen..."));
}

void VideoExportPage::setExporting(bool running)
{
    Mp4CancelBtn->setEnabled(running);
    // During a run, export and format are locked and cancel is the only button enabled; the
    // opposite holds after it.
    VideoExport->setEnabled(!running);
    FormatBox->setEnabled(!running);
}

bool VideoExportPage::progressShown(int64_t done, int64_t total)
{
    // For example, 37 done of a total of 200 gives 18 percent; a total of 0 or less gives 0.
    const int percent = total > 0 ? int(done * 100 / total) : 0;
    const bool moved = Mp4Progress->value() != percent;
    if (moved)
        Mp4Progress->setValue(percent);
    // The time still to go, from the pace so far; redrawn a few times a
    // second.
    const qint64 elapsed = m_clock.elapsed();
    // The text is redrawn at most every 250 ms, and the first call after startRun is always due.
    const bool due = m_lastShown < 0 || elapsed - m_lastShown >= 250;
    if (due) {
        m_lastShown = elapsed;
        // After a cancel the label keeps its "Wird abgebrochen..." text.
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
    // False tells the export to stop.
    return !m_cancel;
}

exports::Mp4Result VideoExportPage::ExportMp4(show::TDynaArray& slides, const show::TShowSettings& settings,
                                              const QString& path, bool smooth)
{
    // Read before startRun and InputBlocker, so the export uses the settings shown when it was
    // asked for.
    exports::Mp4Settings video = Mp4Settings();
    video.Smooth = smooth;
    startRun();
    exports::Mp4Result result;
    {
        InputBlocker blocker(Mp4CancelBtn, [this] { Mp4CancelBtnClick(); });
        // Lets the page draw its reset state before the export takes over.
        QCoreApplication::processEvents();
        result = exports::ExportMp4(slides, settings, video, path,
                                    [this](int64_t done, int64_t total) { return progressShown(done, total); });
    }
    // Called after the blocker is gone, so the page's buttons work again.
    setExporting(false);
    switch (result.Status) {
    case exports::Mp4Status::Written:
        showResult(finished(result.Frames, path), 100);
        break;
    case exports::Mp4Status::Cancelled:
        // The bar stays where the cancel left it.
        showResult(QStringLiteral("Abgebrochen: %1 Bilder").arg(result.Frames), Mp4Progress->value());
        break;
    case exports::Mp4Status::NothingToShow:
        // A show with nothing to export leaves no text and an empty bar.
        showResult(QString(), 0);
        break;
    case exports::Mp4Status::Failed:
        showResult(result.Error, 0);
        // A failure is shown both on the page and in a message box.
        platform::MessageBox(result.Error, QStringLiteral("Fehler"), platform::MsgIcon::Error);
        break;
    }
    return result;
}

int32_t VideoExportPage::ExportAvi(show::TDynaArray& slides, const show::TShowSettings& settings, const QString& path,
                                   show::TShowForm* window, const std::function<void(int)>& percent)
{
    const exports::VideoSettings video = Settings();
    // Stays -1 when the export writes nothing.
    int32_t frames = -1;
    bool stopped = false;
    // The real-time path neither blocks input nor moves the bar: the show window itself shows the
    // run, and EndWatcher records whether the user ended it.
    if (!video.Driven) {
        // The show plays in its window; what is left of the last export's
        // result goes meanwhile.
        showResult(QString(), 0);
        // The watcher lives until the export returns, writing into stopped.
        EndWatcher watcher(window, stopped);
        frames = exports::ExportVideo(slides, settings, video, path, window);
    } else {
        startRun();
        {
            InputBlocker blocker(Mp4CancelBtn, [this] { Mp4CancelBtnClick(); });
            QCoreApplication::processEvents();
            // told starts at -1, so the first percent, even 0, reaches the percent callback, and
            // later repeats of the same value are skipped.
            int told = -1;
            frames = exports::ExportVideo(slides, settings, video, path, window, [&](int done) {
                if (percent && done != told) {
                    told = done;
                    percent(done);
                }
                // done is already a percent, hence the total of 100.
                stopped = !progressShown(done, 100);
                return !stopped;
            });
        }
        setExporting(false);
    }
    // The export has told what went wrong; the page keeps it in short.
    if (frames < 0)
        showResult(QStringLiteral("Fehler: Das Video wurde nicht geschrieben."), 0);
    else if (stopped)
        showResult(QStringLiteral("Abgebrochen: %1 Bilder").arg(frames), Mp4Progress->value());
    else
        showResult(finished(frames, path), 100);
    return frames;
}

} // namespace editor
