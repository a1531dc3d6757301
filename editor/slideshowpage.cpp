/*
 * Builds the SlideShow page and keeps its controls and the referenced show settings in step.
 * LoadSettings() copies the settings into the controls, and every edit of the music field, the
 * play-bar pair, the end-mode trio or the full-screen box calls store(), which writes all four
 * back. The autosave and smooth-playback boxes hold program settings instead: the first is
 * forwarded as a signal, the second is set directly. The start and distribute buttons only emit
 * signals for the owner to act on.
 */
#include "editor/slideshowpage.h"

#include "editor/autosave.h"
#include "editor/banner.h"
#include "platform/filedialog.h"
#include "platform/paths.h"
#include "show/playback.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace editor {

namespace {

// Makes a radio button with an object name, so each control can be looked up by that name.
QRadioButton* radio(const char* name, const QString& text, QWidget* parent)
{
    auto* r = new QRadioButton(text, parent);
    r->setObjectName(QLatin1String(name));
    return r;
}

} // namespace

SlideShowPage::SlideShowPage(show::TShowSettings& settings, QWidget* parent) : QWidget(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("SlideShowPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(
        MakeBanner(QStringLiteral("SlideShow - Letzte Einstellungen treffen und SlideShow starten"), this));

    auto* row = new QHBoxLayout;
    layout->addLayout(row);

    auto* options = new QGroupBox(QStringLiteral("Optionen"), this);
    options->setObjectName(QStringLiteral("OptionsGroup"));
    auto* optionsLayout = new QVBoxLayout(options);
    optionsLayout->addWidget(new QLabel(QStringLiteral("Hintergrundmusik:"), options));
    QHBoxLayout* music =
        MakeFileBox(options, "MidiName", QStringLiteral("Musikdatei w\u00e4hlen"), MidiName, MidiNameBtn);
    optionsLayout->addLayout(music);
    PlayLeisteCheck = radio("PlayLeisteCheck", QStringLiteral("Play-Leiste und Maus einblenden"), options);
    NoPlayLeisteCheck =
        radio("NoPlayLeisteCheck", QStringLiteral("Keine Playleiste und keine Maus (im Vollbildmodus)"), options);
    optionsLayout->addWidget(PlayLeisteCheck);
    optionsLayout->addWidget(NoPlayLeisteCheck);
    // The program's own setting, not the show's: the show is written aside
    // every few seconds while it has unsaved changes.
    AutosaveCheck = new QCheckBox(QStringLiteral("Automatisch sichern"), options);
    AutosaveCheck->setObjectName(QStringLiteral("AutosaveCheck"));
    AutosaveCheck->setToolTip(QStringLiteral(
        "Sichert die SlideShow alle paar Sekunden, solange sie ungespeicherte \u00c4nderungen hat, "
        "damit nach einem Absturz nichts verloren ist"));
    AutosaveCheck->setChecked(AutosaveEnabled());
    optionsLayout->addWidget(AutosaveCheck);
    // Also the program's: the show window and the player make a frame for
    // every refresh of the screen, and an MP4 video follows it.
    SmoothCheck = new QCheckBox(QStringLiteral("Fl\u00fcssige Wiedergabe (Bildwiederholrate des Bildschirms)"), options);
    SmoothCheck->setObjectName(QStringLiteral("SmoothCheck"));
    SmoothCheck->setToolTip(QStringLiteral(
        "\u00dcberg\u00e4nge und Bewegungen mit jedem Bild des Bildschirms statt 20 Bildern pro Sekunde"));
    SmoothCheck->setChecked(show::SmoothPlaybackEnabled());
    optionsLayout->addWidget(SmoothCheck);
    optionsLayout->addStretch(1);
    row->addWidget(options, 1);

    auto* endGroup = new QGroupBox(QStringLiteral("Lumivox"), this);
    endGroup->setObjectName(QStringLiteral("EndGroup"));
    auto* endLayout = new QVBoxLayout(endGroup);
    RepeatCheck = radio("RepeatCheck", QStringLiteral("St\u00e4ndig wiederholen"), endGroup);
    WaitCheck = radio("WaitCheck", QStringLiteral("Nach letzten Bild warten auf Tastendruck"), endGroup);
    QuitCheck = radio("QuitCheck", QStringLiteral("Show nach letztem Bild beenden"), endGroup);
    VollBildCheck = new QCheckBox(QStringLiteral("Vollbildmodus"), endGroup);
    VollBildCheck->setObjectName(QStringLiteral("VollBildCheck"));
    for (QWidget* w : std::initializer_list<QWidget*>{RepeatCheck, WaitCheck, QuitCheck, VollBildCheck})
        endLayout->addWidget(w);
    endLayout->addStretch(1);
    row->addWidget(endGroup, 1);

    // The two radio pairs are groups of their own.
    auto* barGroup = new QButtonGroup(this);
    barGroup->addButton(PlayLeisteCheck);
    barGroup->addButton(NoPlayLeisteCheck);
    auto* endModes = new QButtonGroup(this);
    endModes->addButton(RepeatCheck);
    endModes->addButton(WaitCheck);
    endModes->addButton(QuitCheck);

    auto* buttons = new QHBoxLayout;
    GoBtn1 = MakeToolButton(this, "GoBtn1", QStringLiteral("Show starten"), QStyle::SP_MediaPlay,
                            QStringLiteral("Startet die SlideShow!"));
    GoBtn1->setIconSize(QSize(48, 48));
    // The start button's font is its default one, six points larger and bold.
    QFont big = GoBtn1->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    GoBtn1->setFont(big);
    GoBtn1->setMinimumSize(260, 80);
    DistributeBtn = MakeToolButton(this, "DistributeBtn", QStringLiteral("Show weitergeben...."),
                                   QStyle::SP_DriveNetIcon, QStringLiteral("Show weitergeben...."));
    DistributeBtn->setMinimumHeight(40);
    buttons->addWidget(GoBtn1);
    buttons->addWidget(DistributeBtn);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addStretch(1);

    // Called before any signal is connected, so filling the controls here triggers no store()
    // through the connections; store() still runs once at its end.
    LoadSettings();

    // Every keystroke in the music field writes the settings at once.
    connect(MidiName, &QLineEdit::textChanged, this, &SlideShowPage::store);
    connect(MidiNameBtn, &QToolButton::clicked, this, &SlideShowPage::MidiNameBtnClick);
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{PlayLeisteCheck, NoPlayLeisteCheck, RepeatCheck,
                                                                       WaitCheck, QuitCheck, VollBildCheck})
        connect(b, &QAbstractButton::toggled, this, &SlideShowPage::store);
    connect(AutosaveCheck, &QCheckBox::toggled, this, &SlideShowPage::AutosaveToggled);
    // The smooth-playback setting is applied as soon as the box changes.
    connect(SmoothCheck, &QCheckBox::toggled, this, [](bool on) { show::SetSmoothPlaybackEnabled(on); });
    connect(GoBtn1, &QToolButton::clicked, this, &SlideShowPage::GoBtn1Clicked);
    connect(DistributeBtn, &QToolButton::clicked, this, &SlideShowPage::DistributeBtnClicked);
}

void SlideShowPage::LoadSettings()
{
    // Checking one radio unchecks its partner and emits toggled for both; while m_loading is set
    // store() ignores these, so it does not copy half-updated controls back into the settings.
    m_loading = true;
    MidiName->setText(m_settings.MusicFile);
    (m_settings.PlayBar ? PlayLeisteCheck : NoPlayLeisteCheck)->setChecked(true);
    switch (m_settings.EndMode) {
    case show::emWaitKey: WaitCheck->setChecked(true); break;
    case show::emQuit: QuitCheck->setChecked(true); break;
    // Any end mode other than wait-for-key or quit shows as repeat.
    default: RepeatCheck->setChecked(true); break;
    }
    VollBildCheck->setChecked(m_settings.FullScreen);
    m_loading = false;
    // Writes the controls back, so an end mode shown as repeat by the default case is stored as
    // emRepeat.
    store();
}

void SlideShowPage::store()
{
    if (m_loading)
        return;
    m_settings.MusicFile = MidiName->text();
    m_settings.PlayBar = PlayLeisteCheck->isChecked();
    // Wait wins over quit, and repeat is the fallback when neither is checked.
    m_settings.EndMode = WaitCheck->isChecked() ? show::emWaitKey : QuitCheck->isChecked() ? show::emQuit : show::emRepeat;
    m_settings.FullScreen = VollBildCheck->isChecked();
}

void SlideShowPage::MidiNameBtnClick()
{
    platform::FileDialogOptions options;
    options.filter = QStringLiteral("Musikdateien|*.mid;*.wav;*.mp3");
    // The dialog opens in the folder of the music file currently named.
    options.folder = platform::ExtractFilePath(MidiName->text());
    options.fileKind = platform::FileKind::Sounds;
    const QString file = platform::GetOpenFileName(this, options);
    // A cancelled dialog returns an empty name and leaves the field unchanged; setting the text
    // fires textChanged, which stores it.
    if (!file.isEmpty())
        MidiName->setText(file);
}

} // namespace editor
