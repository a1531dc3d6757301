#include "editor/mainform.h"

#include "editor/aboutbox.h"
#include "editor/addpicturespage.h"
#include "editor/banner.h"
#include "editor/distributeform.h"
#include "editor/printform.h"
#include "filters/messages.h"
#include "imageeditor/dibmainform.h"
#include "imageeditor/document.h"
#include "editor/previewpane.h"
#include "editor/retouchpage.h"
#include "editor/reviewpage.h"
#include "editor/scanpage.h"
#include "editor/settingspage.h"
#include "editor/slideshowpage.h"
#include "editor/startupforms.h"
#include "editor/videoexportpage.h"
#include "editor/viewpicform.h"
#include "editor/webalbumpage.h"
#include "editor/webpreviewpage.h"
#include "export/distribute.h"
#include "export/videoexport.h"
#include "export/webalbum.h"
#include "platform/dialogscript.h"
#include "platform/filedialog.h"
#include "platform/messages.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/random.h"
#include "raster/fingerprint.h"
#include "raster/rasterio.h"
#include "raster/scanneddib.h"
#include "show/picturestore.h"
#include "show/showfile.h"
#include "show/recovery.h"
#include "show/showform.h"

#include <QAbstractEventDispatcher>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTextEdit>
#include <QShowEvent>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace editor {

namespace {

const QString kTitle = QStringLiteral("KOR-VAN Lumivox 3.0");
const QString kShowFilter = QStringLiteral("Lumivox-Dateien|*.sli");
const QString kLoseWarning = QStringLiteral("Hiermit gehen alle nicht gespeicherten Informationen verloren.");

QToolButton* barButton(QWidget* parent, const char* name, const QString& text, QStyle::StandardPixmap icon,
                       const QString& hint)
{
    QToolButton* b = MakeToolButton(parent, name, text, icon, hint);
    b->setAutoRaise(true);
    return b;
}

bool confirm(const QString& text, const QString& caption)
{
    return platform::MessageBox(text, caption, platform::MsgIcon::Information, platform::MsgButtons::OkCancel) ==
           platform::MsgAnswer::Ok;
}

} // namespace

TMainForm::TMainForm(const QStringList& arguments, const QString& programFolder, QWidget* parent)
    : QMainWindow(parent), m_arguments(arguments), m_programFolder(programFolder)
{
    // A show named on the command line is where the user's terminal is:
    // a relative name is taken in the working folder.
    if (!m_arguments.isEmpty() && !m_arguments.constFirst().isEmpty())
        m_arguments.first() = QDir::current().absoluteFilePath(m_arguments.constFirst());
    FormCreate();
}

TMainForm::~TMainForm()
{
    FormDestroy();
}

void TMainForm::buildWindow()
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(kTitle);
    resize(1000, 700);

    // The file commands along the top.
    auto* top = new QToolBar(this);
    top->setObjectName(QStringLiteral("TopBar"));
    top->setMovable(false);
    top->setFloatable(false);
    top->toggleViewAction()->setVisible(false);
    NewBtn = barButton(top, "NewBtn", QStringLiteral("&Neu"), QStyle::SP_FileIcon,
                       QStringLiteral("Neue SlideShow erstellen (Strg+N)"));
    OpenBtn = barButton(top, "OpenBtn", QStringLiteral("\u00d6&ffnen..."), QStyle::SP_DialogOpenButton,
                        QStringLiteral("SlideShow \u00f6ffnen... (Strg+O)"));
    SaveBtn = barButton(top, "SaveBtn", QStringLiteral("&Speichern"), QStyle::SP_DialogSaveButton,
                        QStringLiteral("SlideShow speichern (Strg+S)"));
    SaveAsBtn = barButton(top, "SaveAsBtn", QStringLiteral("Speichern &unter..."), QStyle::SP_DriveFDIcon,
                          QStringLiteral("SlideShow speichern unter... (Strg+Umschalt+S)"));
    UndoBtn = barButton(top, "UndoBtn", QStringLiteral("R\u00fcckg\u00e4ngig"), QStyle::SP_ArrowBack, QString());
    RedoBtn = barButton(top, "RedoBtn", QStringLiteral("Wiederholen"), QStyle::SP_ArrowForward, QString());
    for (QToolButton* b : {NewBtn, OpenBtn, SaveBtn, SaveAsBtn})
        top->addWidget(b);
    top->addSeparator();
    top->addWidget(UndoBtn);
    top->addWidget(RedoBtn);
    addToolBar(Qt::TopToolBarArea, top);

    // The three tabs and their pages, the program's buttons below them.
    auto* centre = new QWidget(this);
    auto* layout = new QVBoxLayout(centre);
    layout->setContentsMargins(4, 4, 4, 4);
    m_mainTabs = new QTabWidget(centre);
    m_mainTabs->setObjectName(QStringLiteral("MainPages"));
    layout->addWidget(m_mainTabs, 1);

    m_pictureTabs = new QTabWidget(m_mainTabs);
    m_pictureTabs->setObjectName(QStringLiteral("BilderPages"));
    m_addPage = new AddPicturesPage(*this, m_favourites, m_pictureTabs);
    m_addPage->setObjectName(QStringLiteral("AddPicturesPage"));
    m_scanPage = new ScanPage(this, [this] { return focusedPicture(); }, m_pictureTabs);
    m_scanPage->setObjectName(QStringLiteral("ScanPage"));
    m_reviewPage = new ReviewPage(*this, m_pictureTabs);
    m_reviewPage->setObjectName(QStringLiteral("ReviewPage"));
    m_pictureTabs->addTab(m_addPage, QStringLiteral("Bilder hinzuf\u00fcgen"));
    m_pictureTabs->addTab(m_scanPage, QStringLiteral("Scannen"));
    m_pictureTabs->addTab(m_reviewPage, QStringLiteral("Sichten"));
    m_retouchPage = new RetouchPage(*this, m_pictureTabs);
    m_pictureTabs->addTab(m_retouchPage, QStringLiteral("Retuschieren"));

    m_slideTabs = new QTabWidget(m_mainTabs);
    m_slideTabs->setObjectName(QStringLiteral("DiasPages"));
    m_settingsPage = new SettingsPage(*this, m_slideTabs);
    connect(m_settingsPage, &SettingsPage::AddFilesBtnClicked, this, &TMainForm::AddFilesBtnClick);
    connect(m_settingsPage, &SettingsPage::PlayBtnClicked, this, &TMainForm::GoBtn1Click);
    m_slideTabs->addTab(m_settingsPage, QStringLiteral("Bild Einstellungen"));

    m_showTabs = new QTabWidget(m_mainTabs);
    m_showTabs->setObjectName(QStringLiteral("ShowPages"));
    m_slideShowPage = new SlideShowPage(m_show.Settings, m_showTabs);
    connect(m_slideShowPage, &SlideShowPage::GoBtn1Clicked, this, &TMainForm::GoBtn1Click);
    connect(m_slideShowPage, &SlideShowPage::DistributeBtnClicked, this, &TMainForm::DistributeBtnClick);
    connect(m_slideShowPage, &SlideShowPage::AutosaveToggled, this, [this](bool on) {
        SetAutosaveEnabled(on);
        if (m_autosaver) {
            m_autosaver->setEnabled(on);
            tellAutosaver();
        }
    });
    m_showTabs->addTab(m_slideShowPage, QStringLiteral("SlideShow"));
    m_videoPage = new VideoExportPage(m_showTabs);
    connect(m_videoPage, &VideoExportPage::VideoExportClicked, this, &TMainForm::VideoExportClick);
    m_showTabs->addTab(m_videoPage, QStringLiteral("Video-Export"));
    m_webAlbumPage = new WebAlbumPage(m_showTabs);
    connect(m_webAlbumPage, &WebAlbumPage::WebgoBtnClicked, this, &TMainForm::WebgoBtnClick);
    m_showTabs->addTab(m_webAlbumPage, QStringLiteral("Web FotoAlbum"));
    m_webPreviewPage = new WebPreviewPage(m_showTabs);
    m_showTabs->addTab(m_webPreviewPage, QStringLiteral("Web Vorschau"));

    m_mainTabs->addTab(m_pictureTabs, QStringLiteral("Bilder"));
    m_mainTabs->addTab(m_slideTabs, QStringLiteral("Dias"));
    m_mainTabs->addTab(m_showTabs, QStringLiteral("Show"));

    auto* bottom = new QHBoxLayout;
    ueberbtn = barButton(centre, "ueberbtn", QStringLiteral("\u00dcber..."), QStyle::SP_MessageBoxInformation,
                         QStringLiteral("Informationen \u00fcber das Programm (F1)"));
    endebtn = barButton(centre, "endebtn", QStringLiteral("Beenden"), QStyle::SP_DialogCloseButton,
                        QStringLiteral("Hiermit verlassen Sie das Programm (Strg+Q)"));
    bottom->addWidget(ueberbtn);
    bottom->addStretch(1);
    bottom->addWidget(endebtn);
    layout->addLayout(bottom);
    setCentralWidget(centre);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    m_textPanel = new QLabel(StatusBar1);
    m_textPanel->setObjectName(QStringLiteral("StatusText"));
    m_textPanel->setFixedWidth(250);
    m_progressPanel = new show::ProgressPanel(StatusBar1);
    m_progressPanel->setObjectName(QStringLiteral("ProgressPanel"));
    m_changedPanel = new QLabel(StatusBar1);
    m_changedPanel->setObjectName(QStringLiteral("ChangedPanel"));
    StatusBar1->addWidget(m_textPanel);
    StatusBar1->addWidget(m_progressPanel);
    StatusBar1->addWidget(m_changedPanel);
    setStatusBar(StatusBar1);

    connect(NewBtn, &QToolButton::clicked, this, &TMainForm::NewBtnClick);
    connect(OpenBtn, &QToolButton::clicked, this, &TMainForm::OpenBtnClick);
    connect(SaveBtn, &QToolButton::clicked, this, &TMainForm::SaveBtnClick);
    connect(SaveAsBtn, &QToolButton::clicked, this, &TMainForm::SaveAsBtnClick);
    connect(ueberbtn, &QToolButton::clicked, this, &TMainForm::ueberbtnClick);
    connect(endebtn, &QToolButton::clicked, this, &TMainForm::EndeBtnClick);
    connect(UndoBtn, &QToolButton::clicked, this, &TMainForm::UndoBtnClick);
    connect(RedoBtn, &QToolButton::clicked, this, &TMainForm::RedoBtnClick);
    addShortcuts();

    // An action is complete when the event loop has nothing more to do
    // after it: then it becomes a step of the history. Typing becomes one
    // once it pauses.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            &TMainForm::idleCheckpoint);
    m_typingPause.setSingleShot(true);
    m_typingPause.setInterval(1000);
    connect(&m_typingPause, &QTimer::timeout, this, &TMainForm::idleCheckpoint);

    Timer1.setInterval(50);
    connect(&Timer1, &QTimer::timeout, this, &TMainForm::Timer1Timer);
    // The wheel scrolls the thumbnails wherever it turns over the window.
    qApp->installEventFilter(this);
}

void TMainForm::FormCreate()
{
    buildWindow();
    // 1. The program's folder: where folders.dat, the album designs and
    // shows named without a folder are.
    if (m_programFolder.isEmpty())
        m_programFolder = QCoreApplication::applicationDirPath();
    m_programFolder = platform::IncludeTrailingPathDelimiter(m_programFolder);
    // The album designs beside the program.
    m_webAlbumPage->LoadDesigns(exports::TemplateFolder(m_programFolder));
    // 2. The slide list grows a hundred slides at a time.
    m_show.Slides.SetGrowBy(100);
    // 4.
    platform::Randomize();
    // 5., 6. The file browser shows every picture the library reads,
    // starting where pictures were last added from.
    m_addPage->SetOpenFilter(raster::GetDIBOpenFilter());
    m_addPage->OpenStartFolder();
    // 8.
    Setsavedfilename(QString());
    // 9. The favourite folders.
    m_favourites = Favourites(platform::WritableDataFile(m_programFolder, QStringLiteral("folders.dat")));
    m_favourites.load();
    m_addPage->RefreshFavourites();
    // 10.
    m_reviewIndex = 1;
    UpdateListBox();
    m_autosaver = std::make_unique<Autosaver>(m_show, [this] {
        return m_showFileName.isEmpty() ? QStringLiteral("Unbenannt.sli") : platform::ExtractFileName(m_showFileName);
    });
    connect(m_autosaver.get(), &Autosaver::writeFailed, this, &TMainForm::SetStatusText);
    restartHistory();
    Timer1.start();
}

void TMainForm::addShortcuts()
{
    const auto add = [this](const QKeySequence& keys, void (TMainForm::*slot)()) {
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, slot);
    };
    add(QKeySequence(Qt::CTRL | Qt::Key_N), &TMainForm::NewBtnClick);
    add(QKeySequence(Qt::CTRL | Qt::Key_O), &TMainForm::OpenBtnClick);
    add(QKeySequence(Qt::CTRL | Qt::Key_S), &TMainForm::SaveBtnClick);
    add(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), &TMainForm::SaveAsBtnClick);
    add(QKeySequence(Qt::CTRL | Qt::Key_Q), &TMainForm::EndeBtnClick);
    add(QKeySequence(Qt::Key_F1), &TMainForm::ueberbtnClick);
    add(QKeySequence(Qt::CTRL | Qt::Key_Z), &TMainForm::UndoBtnClick);
    add(QKeySequence(Qt::CTRL | Qt::Key_Y), &TMainForm::RedoBtnClick);
    add(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), &TMainForm::RedoBtnClick);
}

void TMainForm::restartHistory()
{
    m_typingPause.stop();
    m_inputSeen = false;
    m_history.reset(m_show);
    refreshHistory();
}

void TMainForm::tellAutosaver()
{
    if (!m_autosaver)
        return;
    if (m_history.modified())
        m_autosaver->changed();
    else
        m_autosaver->saved();
}

void TMainForm::refreshHistory()
{
    UndoBtn->setEnabled(m_history.canUndo());
    RedoBtn->setEnabled(m_history.canRedo());
    UndoBtn->setToolTip(m_history.canUndo()
                            ? QStringLiteral("R\u00fcckg\u00e4ngig: ") + m_history.undoName() + QStringLiteral(" (Strg+Z)")
                            : QStringLiteral("R\u00fcckg\u00e4ngig (Strg+Z)"));
    RedoBtn->setToolTip(m_history.canRedo()
                            ? QStringLiteral("Wiederholen: ") + m_history.redoName() + QStringLiteral(" (Strg+Y)")
                            : QStringLiteral("Wiederholen (Strg+Y)"));
    m_changedPanel->setText(m_history.modified() ? QStringLiteral("Ge\u00e4ndert") : QString());
    tellAutosaver();
}

void TMainForm::Checkpoint(const QString& name)
{
    m_typingPause.stop();
    m_inputSeen = false;
    if (m_history.checkpoint(m_show, name))
        refreshHistory();
}

void TMainForm::idleCheckpoint()
{
    // Not in the middle of an action: a button held (a drag), a dialog of
    // the action still open, typing not yet paused.
    if (!m_inputSeen || QApplication::activeModalWidget())
        return;
    if (QApplication::mouseButtons() != Qt::NoButton || m_typingPause.isActive()) {
        // The change shows as unsaved at once, and becomes a step later.
        if (m_history.differs(m_show)) {
            m_changedPanel->setText(QStringLiteral("Ge\u00e4ndert"));
            if (m_autosaver)
                m_autosaver->changed();
        }
        return;
    }
    Checkpoint();
}

bool TMainForm::Modified()
{
    Checkpoint();
    return m_history.modified();
}

void TMainForm::UndoBtnClick()
{
    moveInHistory(true);
}

void TMainForm::RedoBtnClick()
{
    moveInHistory(false);
}

void TMainForm::moveInHistory(bool back)
{
    // What was typed so far is a step of its own.
    Checkpoint();
    std::vector<int32_t> touched;
    if (!(back ? m_history.undo(m_show, &touched) : m_history.redo(m_show, &touched)))
        return;
    m_slideShowPage->LoadSettings();
    UpdateListBox();
    selectSlides(touched);
    refreshHistory();
}

void TMainForm::selectSlides(const std::vector<int32_t>& slides)
{
    if (slides.empty())
        return;
    QList<int> rows;
    for (const int32_t i : slides)
        rows << i;
    m_addPage->SelectImages(rows);
    m_settingsPage->SelectRows(std::vector<int>(slides.begin(), slides.end()));
    m_settingsPage->ChangeImageBox();
    SetReviewIndex(slides.front() + 1);
    m_reviewPage->refresh();
}

bool TMainForm::askBeforeLosing(const QString& text, const QString& caption)
{
    Checkpoint();
    if (!m_history.modified())
        return confirm(text, caption);
    const platform::MsgAnswer answer =
        platform::MessageBox(text, caption, platform::MsgIcon::Information, platform::MsgButtons::SaveOkCancel);
    if (answer == platform::MsgAnswer::Save) {
        // Goes on only when the show was saved (a name may be asked for).
        SaveBtnClick();
        return !m_history.modified();
    }
    return answer == platform::MsgAnswer::Ok;
}

void TMainForm::CreateStartupForms()
{
    if (!m_forms.isEmpty())
        return;
    m_forms = editor::CreateStartupForms(this, m_programFolder);
    m_showForm = qobject_cast<show::TShowForm*>(m_forms.constLast());
}

void TMainForm::FormDestroy()
{
    qApp->removeEventFilter(this);
    Timer1.stop();
    // A write that runs reads the show's pictures: it ends first.
    m_autosaver.reset();
    show::ClearSlides(m_show.Slides);
}

void TMainForm::Setsavedfilename(const QString& path)
{
    m_showFileName = path;
    m_show.ShowFileName = path;
    const QString name = path.isEmpty() ? QStringLiteral("Unbenannt.sli") : platform::ExtractFileName(path);
    setWindowTitle(kTitle + QStringLiteral(" - [") + name + QChar(']'));
}

void TMainForm::NewBtnClick()
{
    if (!askBeforeLosing(kLoseWarning, QStringLiteral("Datei/Neu")))
        return;
    // The show's settings (music, end mode, full screen, play bar) stay.
    show::ClearSlides(m_show.Slides);
    UpdateListBox();
    Setsavedfilename(QString());
    restartHistory();
}

void TMainForm::OpenBtnClick()
{
    if (!askBeforeLosing(kLoseWarning, QStringLiteral("Datei/\u00d6ffnen")))
        return;
    platform::FileDialogOptions options;
    options.folder = platform::ExtractFilePath(m_showFileName);
    options.fileKind = platform::FileKind::Shows;
    options.filter = kShowFilter;
    options.defaultExt = QStringLiteral("sli");
    const QString file = platform::GetOpenFileName(this, options);
    if (!file.isEmpty())
        OpenFile(file);
}

bool TMainForm::OpenFile(const QString& path)
{
    const bool opened = show::OpenFile(m_show, path, this);
    if (opened) {
        m_reviewIndex = 1;
        m_slideShowPage->LoadSettings();
        UpdateListBox();
        Setsavedfilename(m_show.ShowFileName);
        restartHistory();
    } else {
        // The show in memory is as it was, and so are its name and caption.
        m_show.ShowFileName = m_showFileName;
    }
    SetProStatus(0);
    return opened;
}

namespace {

// While a show is saved, scans that finish are held back and handed in
// afterwards, so that nothing adds to the show under the save.
class ScanHold : public QObject {
public:
    explicit ScanHold(QObject* window) : m_window(window) { m_window->installEventFilter(this); }
    ~ScanHold() override
    {
        m_window->removeEventFilter(this);
        for (const intptr_t handle : m_held)
            platform::PostMessage(m_window, platform::WM_SCANREADY, handle);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_window || event->type() != platform::WindowMessageEvent::eventType())
            return false;
        const auto* message = static_cast<platform::WindowMessageEvent*>(event);
        if (message->message() != platform::WM_SCANREADY)
            return false;
        m_held.push_back(message->wParam());
        return true;
    }

private:
    QObject* m_window;
    std::vector<intptr_t> m_held;
};

} // namespace

bool TMainForm::SaveFile(const QString& path, bool namesOnly)
{
    // The pictures are encoded on the other cores while the window paints
    // and shows the progress; it takes no input meanwhile, so no command
    // changes the show under the save.
    bool saved = false;
    Checkpoint();
    {
        const ScanHold scans(this);
        saved = show::SaveFile(m_show, path, namesOnly, this, [] {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    }
    if (saved) {
        Setsavedfilename(m_show.ShowFileName);
        // A copy passed on with bare names is not the show's own file.
        if (!namesOnly)
            m_history.markSaved();
        refreshHistory();
    } else {
        m_show.ShowFileName = m_showFileName;
    }
    SetProStatus(0);
    return saved;
}

void TMainForm::SaveBtnClick()
{
    if (m_showFileName.isEmpty())
        SaveAsBtnClick();
    else
        SaveFile(m_showFileName, false);
}

void TMainForm::SaveAsBtnClick()
{
    platform::FileDialogOptions options;
    options.folder = platform::ExtractFilePath(m_showFileName);
    options.fileKind = platform::FileKind::Shows;
    options.filter = kShowFilter;
    options.defaultExt = QStringLiteral("sli");
    const QString file = platform::GetSaveFileName(this, options);
    if (!file.isEmpty())
        SaveFile(file, false);
}

void TMainForm::EndeBtnClick()
{
    close();
}

void TMainForm::ueberbtnClick()
{
    AboutBox about(this);
    about.exec();
}

bool TMainForm::FormCloseQuery()
{
    return askBeforeLosing(
        QStringLiteral("Hiermit beenden Sie das Programm! Alle nicht gespeicherten Daten gehen verloren!"),
        QStringLiteral("Programm beenden"));
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    event->accept();
    if (m_autosaver)
        m_autosaver->closedNormally();
    // The program ends with its main window, dialogs and all.
    QCoreApplication::quit();
}

void TMainForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TMainForm::FormResize()
{
    // The retouch view and the slide preview follow the window's size.
    if (m_retouchPage)
        m_retouchPage->refresh();
    if (m_settingsPage)
        m_settingsPage->update();
}

void TMainForm::Timer1Timer()
{
    // The copies of pictures made in the background (thumbnails, previews,
    // the show's next pictures) move the progress panel while no other work
    // shows its progress there.
    const show::PictureStore::BackgroundProgress background = show::PictureStore::instance().backgroundProgress();
    if (m_backgroundShare >= 0 && ProStatus() != m_backgroundShare) {
        m_backgroundShare = -1; // other work took the panel over
    } else if (background.Asked > background.Done && (m_backgroundShare >= 0 || ProStatus() == 0)) {
        m_backgroundShare = std::max(1, background.Done * 100 / background.Asked);
        SetProStatus(m_backgroundShare);
    } else if (m_backgroundShare >= 0 && background.Asked <= background.Done) {
        m_backgroundShare = -1;
        SetProStatus(0);
    }

    // The slide preview is drawn anew on every tick while it is shown: its
    // transition plays, and so does any change made elsewhere. While a
    // dialog or the show is in front, it waits: the show plays on every
    // core.
    if (m_settingsPage && m_settingsPage->isVisible() && !QApplication::activeModalWidget())
        m_settingsPage->preview()->Timer1Timer();
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // After the window is on the screen, so the load progress shows. The
    // window system's own show events (a restore after minimising) open
    // nothing.
    if (!event->spontaneous())
        QMetaObject::invokeMethod(this, &TMainForm::FormShow, Qt::QueuedConnection);
}

void TMainForm::FormShow()
{
    if (m_openedOnce)
        return;
    m_openedOnce = true;
    // A show brought back after a crash comes before the one named on the
    // command line.
    if (offerRecovery())
        return;
    if (!m_arguments.isEmpty())
        OpenFile(m_arguments.constFirst());
}

bool TMainForm::offerRecovery()
{
    for (const show::RecoveryCandidate& candidate : show::FindRecoveries()) {
        const platform::MsgAnswer answer = platform::MessageBox(
            show::RecoveryQuestion(candidate), QStringLiteral("Wiederherstellen"), platform::MsgIcon::Question,
            platform::MsgButtons::YesNo);
        if (answer != platform::MsgAnswer::Yes) {
            show::SetRecoveryAside(candidate);
            continue;
        }
        QString error, missing;
        if (!show::LoadRecovery(candidate, m_show, &error, &missing)) {
            if (!error.isEmpty())
                platform::ShowError(error);
            continue;
        }
        m_reviewIndex = 1;
        m_slideShowPage->LoadSettings();
        UpdateListBox();
        // Its own file name: Speichern writes there, after the user chose to.
        Setsavedfilename(m_show.ShowFileName);
        restartHistory();
        m_history.markUnsaved();
        refreshHistory();
        if (!missing.isEmpty())
            platform::MessageBox(missing, QStringLiteral("Wiederherstellen"), platform::MsgIcon::Warning);
        // This editor's own recovery data is there before the old goes.
        m_autosaver->writeNow();
        m_autosaver->waitUntilWritten();
        show::DiscardRecovery(candidate);
        return true;
    }
    return false;
}

void TMainForm::UpdateListBox()
{
    m_updateGuard = true;
    QStringList names;
    for (uint32_t i = 0; i < m_show.Slides.Count(); ++i)
        names << platform::ExtractFileName(show::StringText(m_show.slide(i)->FileName));
    m_addPage->FillImageList(names);
    m_settingsPage->FillImageBox();
    m_updateGuard = false;
    const bool any = !names.isEmpty();
    m_addPage->SetSlideButtonsEnabled(any);
    if (any) {
        m_addPage->SelectFirstImage();
        m_settingsPage->SelectRow(0);
    }
    m_settingsPage->ChangeImageBox();
    m_scanPage->RepaintPreview();
    m_reviewPage->refresh();
    m_retouchPage->refresh();
}

void TMainForm::SetReviewIndex(int index)
{
    const bool changed = index != m_reviewIndex;
    m_reviewIndex = index;
    // The retouch view shows the review slide.
    if (changed && m_retouchPage)
        m_retouchPage->refresh();
}

bool TMainForm::AddFile(const QString& path)
{
    show::LoadedPicture loaded;
    if (path.isEmpty()) {
        // The scanned picture: the slide takes it over.
        loaded.Picture = show::StorePicture(m_scanned.release());
    } else {
        loaded = show::LoadPicture(path, this);
    }
    const bool added = addLoaded(path.isEmpty() ? QStringLiteral("scanned.jpg") : path, loaded);
    SetProStatus(0);
    return added;
}

void TMainForm::AddFiles(const QStringList& paths)
{
    // The files are read on every core a few ahead, while this thread puts
    // them into the show in order; the window repaints meanwhile but takes
    // no input, so nothing changes the show under the intake.
    show::PictureIntake intake(paths);
    const int n = intake.count();
    SetProStatus(0);
    for (int i = 0; i < n; ++i) {
        show::LoadedPicture loaded = intake.take(i, [] {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
        addLoaded(paths[i], loaded);
        SetProStatus((i + 1) * 100 / n);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    SetProStatus(0);
}

bool TMainForm::addLoaded(const QString& name, show::LoadedPicture& loaded)
{
    bool added = false;
    if (loaded.ok()) {
        const QString folder = platform::ExtractFilePath(name);
        if (!folder.isEmpty()) {
            m_favourites.AddToPrefFolders(folder);
            m_addPage->RefreshFavourites();
        }
        added = show::AddPictureSlide(m_show, loaded, name) != nullptr;
    } else {
        show::ShowLoadFailure(loaded, name);
    }
    UpdateListBox();
    m_addPage->SelectLastImage();
    m_scanPage->RepaintPreview();
    return added;
}

void TMainForm::WMUser2(intptr_t wParam)
{
    raster::GetScanedDib(m_scanned.out(), wParam);
    if (m_scanned) {
        AddFile(QString());
        m_scanPage->RepaintPreview();
        // A scan arrives by itself, after the user's last action.
        Checkpoint(QStringLiteral("Scannen"));
    }
}

void TMainForm::GoBtn1Click()
{
    // Nothing happens for a show without a picture to show.
    if (!show::HasVisiblePicture(m_show.Slides))
        return;
    if (!m_showForm)
        CreateStartupForms();
    m_showForm->StartShow(m_show.Slides, m_show.Settings);
}

void TMainForm::VideoExportClick()
{
    if (!show::HasVisiblePicture(m_show.Slides))
        return;
    // A size the format cannot take is refused before a name is asked.
    if (!m_videoPage->SizeAccepted())
        return;
    platform::FileDialogOptions options;
    options.filter = m_videoPage->SaveFilter();
    options.defaultExt = m_videoPage->DefaultExt();
    options.fileKind = platform::FileKind::Videos;
    const QString file = platform::GetSaveFileName(this, options);
    if (file.isEmpty())
        return;
    QCoreApplication::processEvents();
    if (m_videoPage->Mp4Chosen()) {
        // The MP4 is computed without a window; the page shows its progress.
        // The video looks as the show does: smooth when the show plays so.
        m_videoPage->ExportMp4(m_show.Slides, m_show.Settings, file, show::SmoothPlaybackEnabled());
        return;
    }
    if (!m_showForm)
        CreateStartupForms();
    // A driven export shows its progress on the page and here, and can be
    // stopped there.
    m_videoPage->ExportAvi(m_show.Slides, m_show.Settings, file, m_showForm,
                           [this](int percent) { SetProStatus(percent); });
    SetProStatus(0);
}

// The web photo album of the show, into the folder of the overview page
// the user names; the written overview is then shown on the tab "Web
// Vorschau".
void TMainForm::WebgoBtnClick()
{
    // A design with a file missing stops the export before a name is asked.
    const exports::AlbumOutcome design = exports::CheckDesign(m_webAlbumPage->Options().DesignFolder);
    for (const exports::AlbumMessage& message : design.Messages)
        platform::MessageBox(message.Text, message.Caption, message.Icon);
    if (!design.Messages.empty())
        return;
    platform::FileDialogOptions dialog;
    dialog.filter = QStringLiteral("HTML Dateien (*.htm)|*.htm; *.html");
    dialog.defaultExt = QStringLiteral("htm");
    dialog.fileKind = platform::FileKind::Exports;
    const QString file = platform::GetSaveFileName(this, dialog);
    if (file.isEmpty())
        return;
    QCoreApplication::processEvents();
    exports::AlbumOptions album = m_webAlbumPage->Options();
    album.ProgramFolder = m_programFolder;
    // The window keeps drawing while the pictures are written but takes no
    // input meanwhile.
    const auto progress = [this](int done, int total) {
        SetProStatus(total > 0 ? done * 100 / total : 0);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    const exports::AlbumOutcome outcome = exports::ExportAlbum(m_show, file, album, progress);
    SetProStatus(0);
    for (const exports::AlbumMessage& message : outcome.Messages)
        platform::MessageBox(message.Text, message.Caption, message.Icon);
    if (outcome.Written) {
        m_webPreviewPage->Navigate(outcome.OverviewFile);
        m_showTabs->setCurrentWidget(m_webPreviewPage);
    }
}

void TMainForm::DistributeBtnClick()
{
    TDistributeForm form(QString(), this);
    form.FileED->clear();
    if (platform::ExecDialog(form) != QDialog::Accepted)
        return;
    exports::DistributeShow(m_show, form.FileName());
}

void TMainForm::AddFilesBtnClick()
{
    platform::FileDialogOptions options;
    options.filter = raster::GetDIBOpenFilter();
    options.fileKind = platform::FileKind::Pictures;
    const QStringList files = platform::GetOpenFileNames(this, options);
    if (files.isEmpty())
        return; // cancelled: the lists and their selection stay as they are
    AddFiles(files);
    UpdateListBox();
}

const show::TSlideRecord* TMainForm::focusedPicture()
{
    const int i = m_addPage->FocusedImage();
    if (i < 0 || uint32_t(i) >= m_show.Slides.Count())
        return nullptr;
    return m_show.slide(uint32_t(i));
}

void TMainForm::SetStatusText(const QString& text)
{
    m_textPanel->setText(text);
}

void TMainForm::SetProStatus(int percent)
{
    m_progressPanel->SetProStatus(percent);
}

imageeditor::TDIBMainForm* TMainForm::Pictorion()
{
    CreateStartupForms();
    auto* form = findChild<imageeditor::TDIBMainForm*>(QStringLiteral("TDIBMainForm"));
    if (form && !m_pictorionWired) {
        m_pictorionWired = true;
        form->setCommand(QStringLiteral("Drucken1"), [form] {
            PrintWithDialog(form->document().Image, QStringLiteral("Lumivox: Pictorion Bild"), form);
        });
        form->setCommand(QStringLiteral("Druckereinrichten1"), [form] { RunPrinterSetup(form); });
    }
    return form;
}

// The picture moves into the image editor's document, the slide shows a
// white placeholder while the editor is open, and whatever the picture has
// become comes back into the slide.
void TMainForm::EditSlidePicture(int index)
{
    if (index < 0 || uint32_t(index) >= m_show.Slides.Count())
        return;
    show::TSlideRecord* slide = m_show.slide(uint32_t(index));
    imageeditor::TDIBMainForm* pictorion = Pictorion();
    if (!show::HasPicture(*slide) || !pictorion)
        return;
    // Pictorion works on a copy of its own; the picture store keeps the
    // slide's picture meanwhile.
    raster::TDibRecord handed{};
    uint64_t before = 0;
    {
        const show::PictureHold full = show::FullPicture(*slide);
        if (full) {
            handed = raster::MakeDIBCopy(full.dib());
            before = raster::DibFingerprint(full.dib());
        }
    }
    raster::TDibRecord placeholder;
    raster::newdib(&placeholder, 320, 200, 24, nullptr, 0);
    if (!handed.Bits || !placeholder.Bits) {
        raster::deldib(handed);
        raster::deldib(placeholder);
        filters::show(filters::noMemoryMessage());
        return;
    }
    std::memset(placeholder.Bits, 0xFF, raster::DibSizeImage(placeholder));
    if (!pictorion->NewWindow(handed, QStringLiteral("NONAME"))) {
        raster::deldib(handed);
        raster::deldib(placeholder);
        return;
    }
    show::StoredPicture* original = std::exchange(slide->Picture, show::StorePicture(placeholder));
    update();
    platform::ExecDialog(*pictorion);
    // A picture that comes back as it went keeps its encoded bytes.
    const raster::TDibRecord back = pictorion->TakeDocumentImage();
    if (back.Bits && raster::DibFingerprint(back) == before) {
        raster::TDibRecord same = back;
        raster::deldib(same);
        show::SetSlidePicture(*slide, original);
    } else {
        show::ReleasePicture(original);
        show::SetSlidePicture(*slide, back);
    }
    if (m_retouchPage)
        m_retouchPage->PictureEdited();
    update();
    // The whole session in the image editor is one step.
    Checkpoint(QStringLiteral("Bild in Pictorion bearbeiten"));
}

void TMainForm::ViewSlidePicture(int index)
{
    if (index < 0 || uint32_t(index) >= m_show.Slides.Count())
        return;
    const show::TSlideRecord* slide = m_show.slide(uint32_t(index));
    const show::PictureHold picture = show::FullPicture(*slide);
    TViewPicForm viewer(picture.dib(), show::StringText(slide->FileName), this);
    platform::ExecDialog(viewer);
}

void TMainForm::PrintSlidePicture(int index)
{
    if (index < 0 || uint32_t(index) >= m_show.Slides.Count())
        return;
    const show::PictureHold picture = show::FullPicture(*m_show.slide(uint32_t(index)));
    PrintWithDialog(picture.dib(), QStringLiteral("Lumivox Bild"), this);
}

bool TMainForm::event(QEvent* event)
{
    if (event->type() == platform::WindowMessageEvent::eventType()) {
        const auto* message = static_cast<platform::WindowMessageEvent*>(event);
        if (message->message() == platform::WM_USER)
            SetProStatus(int(message->wParam()));
        else if (message->message() == platform::WM_USER + 1)
            WMUser2(message->wParam());
        return true;
    }
    return QMainWindow::event(event);
}

namespace {

// The main window a widget belongs to: its window's, or for a popup (a
// menu, a list dropped down) the window of the widget it opened from.
const QWidget* mainWindowOf(const QWidget* widget)
{
    const QWidget* window = widget->window();
    while (window && window->windowType() == Qt::Popup && window->parentWidget())
        window = window->parentWidget()->window();
    return window;
}

bool typedInto(const QObject* widget)
{
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget);
}

} // namespace

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    // What the user does in this window may change the show: the next
    // time the event loop is idle, a step is made of it.
    if (watched->isWidgetType() && mainWindowOf(static_cast<QWidget*>(watched)) == this) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            // A click after typing: the typing is a step before the click.
            if (m_typingPause.isActive())
                Checkpoint();
            break;
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::Drop:
        case QEvent::WindowActivate:
            m_inputSeen = true;
            break;
        case QEvent::KeyPress:
            m_inputSeen = true;
            if (typedInto(watched))
                m_typingPause.start();
            break;
        default:
            break;
        }
    }
    // FormMouseWheelDown, FormMouseWheelUp: while "Sichten" is the page
    // shown, the wheel anywhere over the window scrolls the thumbnails.
    if (event->type() == QEvent::Wheel && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == this && m_mainTabs->currentWidget() == m_pictureTabs &&
        m_pictureTabs->currentWidget() == m_reviewPage) {
        m_reviewPage->WheelTurned(static_cast<QWheelEvent*>(event)->angleDelta().y());
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace editor
