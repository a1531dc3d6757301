#pragma once
// The page "Bilder hinzufügen": a folder tree and the folder's files, the
// favourite folders, the list of the show's slides, a preview, and the
// buttons that add, remove, show and print pictures.
//
// The file list always shows the folder that is current in the tree, however
// it got there (a click, the arrow keys, Enter, a favourite). The preview
// shows what the user touched last: the file focused in the file list (read
// in the background, see FilePreviewLoader) or the slide focused in the
// list of slides.

#include "editor/editorhost.h"
#include "editor/favourites.h"

#include <QModelIndex>
#include <QString>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QFileSystemModel;
class QImage;
class QListWidget;
class QPushButton;
class QTreeView;

namespace platform {
class FileListModel;
}

namespace editor {

class FilePreviewLoader;
class PicturePreviewBox;

class AddPicturesPage : public QWidget {
    Q_OBJECT
public:
    AddPicturesPage(EditorHost& host, Favourites& favourites, QWidget* parent);

    // The folder the tree and the file list show; false (and nothing
    // changed) when folder is not an existing folder.
    bool SetFolder(const QString& folder);
    QString Folder() const;
    // Goes to the folder pictures were last added from, else to the user's
    // pictures folder.
    void OpenStartFolder();
    // The picture filters ("Text (*.a *.b);;..."), the first one chosen.
    void SetOpenFilter(const QString& filter);
    // The files marked in the file list, in list order, with their folder.
    QStringList SelectedFiles() const;

    // The list of slides: one name per slide.
    void FillImageList(const QStringList& names);
    // Only the last entry selected (and focused).
    void SelectLastImage();
    void SelectFirstImage();
    // These entries selected, the first of them focused.
    void SelectImages(const QList<int>& rows);
    // The focused entry (-1 for none) and the selected ones, in list order.
    int FocusedImage() const;
    QList<int> SelectedImages() const;
    // "Löschen", "Groß anzeigen" and "Drucken..." work only on slides.
    void SetSlideButtonsEnabled(bool enabled);
    void RefreshFavourites();
    void RepaintPreview();
    // The file whose preview DibPrevPaint shows ("" while it shows the
    // focused slide or the file is still being read).
    QString PreviewedFile() const;

    // Handlers.
    void AddBtnClick();
    void openfilenow();
    void JamShellList1DblClick(const QModelIndex& index);
    void FilterComboBox1Change(int index);
    void PrefListBoxDblClick();
    // A file focused in the file list: its preview is read.
    void JamShellList1Change(const QModelIndex& current);
    // A slide focused in ImageList: DibPrevPaint shows it.
    void ImageListClick();
    void DelBtnClick();
    void ViewBtnClick();
    void PrintBtnClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    EditorHost& m_host;
    Favourites& m_favourites;
    QString m_folder;
    QStringList m_filterMasks; // per entry of the filter box

    QFileSystemModel* m_folderModel = nullptr;
    QFileSystemModel* m_fileModel = nullptr;
    platform::FileListModel* m_fileList = nullptr; // what JamShellList1 shows
    FilePreviewLoader* m_previewLoader = nullptr;
    bool m_previewShowsFile = false;
    QString m_previewFile;
    QTreeView* JamShellTree1 = nullptr;
    QTreeView* JamShellList1 = nullptr;
    QComboBox* FilterComboBox1 = nullptr;
    QListWidget* PrefListBox = nullptr;
    PicturePreviewBox* DibPrevPaint = nullptr;
    QListWidget* ImageList = nullptr;
    QPushButton* AddBtn = nullptr;
    QPushButton* DelBtn = nullptr;
    QPushButton* ViewBtn = nullptr;
    QPushButton* PrintBtn = nullptr;
};

} // namespace editor
