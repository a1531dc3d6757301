#include "editor/videoexportpage.h"

#include "editor/banner.h"
#include "platform/filedialog.h"
#include "platform/paths.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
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

} // namespace

VideoExportPage::VideoExportPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("VideoExportPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(MakeBanner(QStringLiteral("Video-Export - Die SlideShow als AVI-Video speichern"), this));

    auto* grid = new QGridLayout;
    PPSEd = spin("PPSEd", 1, 100, 1, 5, this);
    breited = spin("breited", 60, 1024, 20, 320, this);
    hoched = spin("hoched", 60, 1024, 20, 240, this);
    grid->addWidget(new QLabel(QStringLiteral("Bilder pro Sekunde (f\u00fcr Video-Export):"), this), 0, 0);
    grid->addWidget(PPSEd, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Video-Breite:"), this), 1, 0);
    grid->addWidget(breited, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Video-H\u00f6he:"), this), 2, 0);
    grid->addWidget(hoched, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Sounddatei (nur WAV):"), this), 3, 0);
    QHBoxLayout* wav = MakeFileBox(this, "AVIWAVFilenameEd", QStringLiteral("WAV-Datei w\u00e4hlen"),
                                   AVIWAVFilenameEd, AVIWAVFilenameBtn);
    grid->addLayout(wav, 3, 1, 1, 2);
    DrivenCheck = new QCheckBox(QStringLiteral("Ohne Zeitdruck exportieren (kein Bild geht verloren)"), this);
    DrivenCheck->setObjectName(QStringLiteral("DrivenCheck"));
    grid->addWidget(DrivenCheck, 4, 1, 1, 2);
    grid->setColumnStretch(3, 1);
    layout->addLayout(grid);

    auto* note = new QLabel(
        QStringLiteral("Das Video zeigt die Show so, wie sie auf dem Bildschirm l\u00e4uft. Die Sounds der Bilder "
                       "und die Hintergrundmusik werden nicht aufgenommen: Nehmen Sie den Ton der Show getrennt "
                       "auf und geben Sie die aufgenommene WAV-Datei oben als Sounddatei an. Ohne Zeitdruck "
                       "dauert der Export so lange, wie das Berechnen der Bilder braucht, und kein Bild geht "
                       "verloren; sonst l\u00e4uft die Show w\u00e4hrend des Exports in Echtzeit."),
        this);
    note->setObjectName(QStringLiteral("Note"));
    note->setWordWrap(true);
    layout->addWidget(note);

    auto* buttons = new QHBoxLayout;
    VideoExport = MakeToolButton(this, "VideoExport", QStringLiteral("Video-Export..."), QStyle::SP_MediaPlay,
                                 QStringLiteral("Die SlideShow als AVI-Video speichern"));
    VideoExport->setMinimumHeight(40);
    buttons->addWidget(VideoExport);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addStretch(1);

    connect(AVIWAVFilenameBtn, &QToolButton::clicked, this, &VideoExportPage::AVIWAVFilenameBtnClick);
    connect(VideoExport, &QToolButton::clicked, this, &VideoExportPage::VideoExportClicked);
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

void VideoExportPage::AVIWAVFilenameBtnClick()
{
    platform::FileDialogOptions options;
    options.filter = QStringLiteral("WAV-Dateien (*.wav)|*.wav");
    options.defaultExt = QStringLiteral("wav");
    options.folder = platform::ExtractFilePath(AVIWAVFilenameEd->text());
    const QString file = platform::GetOpenFileName(this, options);
    if (!file.isEmpty())
        AVIWAVFilenameEd->setText(file);
}

} // namespace editor
