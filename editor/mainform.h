#pragma once
// The editor's main window: it owns the show (slides, settings, file name),
// offers New, Open, Save and Save as, shows the progress of long work in
// its status bar, and assembles the pages of its three tabs "Bilder",
// "Dias" and "Show". Everything a page does to the show goes through the
// EditorHost calls below.

#include "editor/editorhost.h"
#include "editor/autosave.h"
#include "editor/favourites.h"
#include "editor/showhistory.h"
#include "raster/dibguard.h"
#include "show/intake.h"
#include "show/progresspanel.h"
#include "show/slide.h"

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>

class QLabel;
class QStatusBar;
class QTabWidget;
class QToolButton;

namespace show {
class TShowForm;
}

namespace imageeditor {
class TDIBMainForm;
}

namespace editor {

class AddPicturesPage;
class RetouchPage;
class ReviewPage;
class ScanPage;
class SettingsPage;
class SlideShowPage;
class VideoExportPage;
class WebAlbumPage;
class WebPreviewPage;

class TMainForm : public QMainWindow, public EditorHost {
    Q_OBJECT
public:
    // arguments: the command line after the program's name. programFolder
    // stands for the program's own folder (tests give a folder of their
    // own); "" takes the program's.
    explicit TMainForm(const QStringList& arguments, const QString& programFolder = QString(),
                       QWidget* parent = nullptr);
    ~TMainForm() override;

    // The windows of the start-up list after this one, once.
    void CreateStartupForms();
    const QList<QWidget*>& StartupForms() const { return m_forms; }
    show::TShowForm* ShowForm() const { return m_showForm; }

    // File commands.
    void NewBtnClick();
    void OpenBtnClick();
    void SaveBtnClick();
    void SaveAsBtnClick();
    void EndeBtnClick();
    void ueberbtnClick();
    // Undo and redo of the steps of the show's history.
    void UndoBtnClick();
    void RedoBtnClick();
    // Makes what changed in the show since the last step one step of the
    // history (name: the action's, or "" to name it by what changed). The
    // window does this by itself once an action is complete: when its event
    // loop is idle after a click, a key, a drag, or a pause in typing.
    void Checkpoint(const QString& name = QString());
    // Whether the show has changes not saved.
    bool Modified();
    const ShowHistory& history() const { return m_history; }
    Autosaver& autosaver() { return *m_autosaver; }
    // Reads a show file into the window; false (the show as it was) when
    // it could not be read.
    bool OpenFile(const QString& path);
    bool SaveFile(const QString& path, bool namesOnly);
    void Setsavedfilename(const QString& path);
    const QString& SavedFileName() const { return m_showFileName; }

    // Pictures in: the one message of the scanner, and the multi-file open
    // dialog of the "Dias" page.
    void WMUser2(intptr_t wParam);
    void AddFilesBtnClick();

    Favourites& favourites() { return m_favourites; }
    // Plays the show from the first slide: the settings of the page
    // "SlideShow", the show window modal.
    void GoBtn1Click();
    // Records the show as an AVI video with the settings of the page
    // "Video-Export", into a file the user names.
    void VideoExportClick();
    // Writes the web photo album with the settings of the page "Web
    // FotoAlbum" and shows it on the page "Web Vorschau".
    void WebgoBtnClick();
    // Gathers the show and the files it refers to in a folder of the
    // user's choice.
    void DistributeBtnClick();
    int ProStatus() const { return m_progressPanel->percent(); }

    // EditorHost.
    show::ShowDocument& document() override { return m_show; }
    int ReviewIndex() const override { return m_reviewIndex; }
    void SetReviewIndex(int index) override;
    bool UpdateGuard() const override { return m_updateGuard; }
    void SetUpdateGuard(bool set) override { m_updateGuard = set; }
    void UpdateListBox() override;
    bool AddFile(const QString& path) override;
    void AddFiles(const QStringList& paths) override;
    void SetStatusText(const QString& text) override;
    void SetProStatus(int percent) override;
    void EditSlidePicture(int index) override;
    // The image editor window (made with the start-up windows).
    imageeditor::TDIBMainForm* Pictorion();
    void ViewSlidePicture(int index) override;
    void PrintSlidePicture(int index) override;
    QString ProgramFolder() const override { return m_programFolder; }
    // The window's 50 ms tick: the progress of background copies and the
    // slide preview.
    void Timer1Timer();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    void FormDestroy();
    void FormResize();
    void buildWindow();
    // AddFile's steps after the picture was read.
    bool addLoaded(const QString& name, show::LoadedPicture& loaded);
    // The Part's question before the show is given up; with unsaved changes
    // it offers to save first. True when the caller may go on.
    bool askBeforeLosing(const QString& text, const QString& caption);
    // After a step or a save: the undo buttons, their hints and "Geändert".
    void refreshHistory();
    // The show was replaced (opened, new): its history starts again.
    void restartHistory();
    void idleCheckpoint();
    // The show has changed or is back as saved: the autosave follows.
    void tellAutosaver();
    // After a crash: the shows of editors that did not close, offered back.
    // True when one was taken.
    bool offerRecovery();
    // Undo (back) or redo, with the slides the step touched selected.
    void moveInHistory(bool back);
    void selectSlides(const std::vector<int32_t>& slides);
    void addShortcuts();
    // The picture of the slide focused in the list of slides, or null.
    const show::TSlideRecord* focusedPicture();

    QStringList m_arguments;
    QString m_programFolder;
    show::ShowDocument m_show;
    QString m_showFileName;
    Favourites m_favourites;
    raster::DibGuard m_scanned;
    int m_reviewIndex = 1;
    bool m_updateGuard = false;
    bool m_openedOnce = false;
    bool m_closeConfirmed = false;

    QToolButton* NewBtn = nullptr;
    QToolButton* OpenBtn = nullptr;
    QToolButton* SaveBtn = nullptr;
    QToolButton* SaveAsBtn = nullptr;
    QToolButton* UndoBtn = nullptr;
    QToolButton* RedoBtn = nullptr;
    QToolButton* ueberbtn = nullptr;
    QToolButton* endebtn = nullptr;
    QTabWidget* m_mainTabs = nullptr;
    QTabWidget* m_pictureTabs = nullptr;
    QTabWidget* m_slideTabs = nullptr;
    QTabWidget* m_showTabs = nullptr;
    AddPicturesPage* m_addPage = nullptr;
    ScanPage* m_scanPage = nullptr;
    ReviewPage* m_reviewPage = nullptr;
    RetouchPage* m_retouchPage = nullptr;
    bool m_pictorionWired = false;
    SettingsPage* m_settingsPage = nullptr;
    SlideShowPage* m_slideShowPage = nullptr;
    VideoExportPage* m_videoPage = nullptr;
    WebAlbumPage* m_webAlbumPage = nullptr;
    WebPreviewPage* m_webPreviewPage = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* m_textPanel = nullptr;
    show::ProgressPanel* m_progressPanel = nullptr;
    QLabel* m_changedPanel = nullptr;
    QTimer Timer1;
    ShowHistory m_history;
    std::unique_ptr<Autosaver> m_autosaver;
    // An action may have changed the show since the last step.
    bool m_inputSeen = false;
    // The progress panel shows the picture store's background work, at
    // this share, while no other work uses it.
    int m_backgroundShare = -1;
    // Typing is one step once it pauses.
    QTimer m_typingPause;

    QList<QWidget*> m_forms;
    show::TShowForm* m_showForm = nullptr;
};

} // namespace editor
