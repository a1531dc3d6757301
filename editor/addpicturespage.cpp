/*
 * Builds the picture page's three panes and wires their signals to the page's handlers: the folder
 * tree with the favourites, the filtered file list, and the preview with the slide list and its
 * buttons. All navigation goes through SetFolder, which both the tree and the file list feed, so
 * the two stay on one folder. Focusing a file asks a FilePreviewLoader for a preview, which
 * arrives later through its ready signal. Focusing a slide switches PicturePreviewBox to drawing
 * that slide, and m_previewShowsFile and m_previewFile record which of the two the box shows.
 * Adding files and changing slides go through EditorHost, and eventFilter maps Enter and Delete
 * onto the same handlers as the clicks.
 */
#include "editor/addpicturespage.h"

#include "editor/banner.h"
#include "editor/filepreview.h"
#include "editor/slidepreview.h"
#include "platform/filedialog.h"
#include "platform/filelistmodel.h"
#include "platform/paths.h"
#include "platform/userfolders.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

namespace editor {

namespace {

QPushButton* button(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// The masks of a filter entry "Text (*.a *.b)".
QStringList masksOf(const QString& entry)
{
    // The last pair of parentheses is used, so brackets earlier in the text are ignored. "Bilder
    // (*.jpg *.png)" gives "*.jpg *.png", which is split at the spaces into two masks. Without a
    // well-formed pair the entry matches every file ("*").
    const qsizetype open = entry.lastIndexOf(QChar('('));
    const qsizetype close = entry.lastIndexOf(QChar(')'));
    if (open < 0 || close < open)
        return {QStringLiteral("*")};
    return entry.mid(open + 1, close - open - 1).split(QChar(' '), Qt::SkipEmptyParts);
}

bool isEnter(const QKeyEvent* key)
{
    // Both the main Return key and the keypad Enter count.
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

// The largest preview copy worth making: the screen, in device pixels.
QSize screenBounds()
{
    // Example: a 1280×800 screen at pixel ratio 2 gives 2560×1600. Without a primary screen a
    // fixed 1920×1080 is used.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return screen->size() * screen->devicePixelRatio();
    return {1920, 1080};
}

} // namespace

// DibPrevPaint: the focused slide's picture as the slide previews draw it,
// or the preview copy of a file, at the top-left corner as large as fits.
class PicturePreviewBox : public QWidget {
public:
    // slide is called on every paint, not once, so the box always draws the slide focused at that
    // moment; it may return null.
    PicturePreviewBox(SlidePreviewBox::PictureOf slide, QWidget* parent)
        : QWidget(parent), m_slide(std::move(slide))
    {
    }
    void showSlide()
    {
        m_showsFile = false;
        // Dropping the file's image lets its memory go while a slide is shown.
        m_file = QImage();
        update();
    }
    void showFile(const QImage& preview)
    {
        m_showsFile = true;
        m_file = preview;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        if (m_showsFile) {
            // The image keeps its place at the top-left. When the computed size is empty nothing
            // is drawn and the box stays blank.
            const QSize shown = PreviewSize(size(), m_file.width(), m_file.height());
            if (!shown.isEmpty()) {
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                painter.drawImage(QRect(QPoint(0, 0), shown), m_file);
            }
        } else if (const show::TSlideRecord* slide = m_slide ? m_slide() : nullptr) {
            DrawSlidePreview(painter, size(), *slide);
        }
    }

private:
    SlidePreviewBox::PictureOf m_slide;
    bool m_showsFile = false;
    QImage m_file;
};

AddPicturesPage::AddPicturesPage(EditorHost& host, Favourites& favourites, QWidget* parent)
    : QWidget(parent), m_host(host), m_favourites(favourites)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(MakeBanner(QStringLiteral("Bilder hinzuf\u00fcgen - Dateien markieren und auf \"Hinzuf\u00fcgen\" klicken"), this));

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    layout->addWidget(splitter, 1);

    // Left: the folder tree over the favourites.
    auto* left = new QWidget(splitter);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    // Folders and drive roots only, so the tree never lists files; it is rooted at the file system
    // root.
    m_folderModel = new QFileSystemModel(this);
    m_folderModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_folderModel->setRootPath(QStringLiteral("/"));
    JamShellTree1 = new QTreeView(left);
    JamShellTree1->setObjectName(QStringLiteral("JamShellTree1"));
    JamShellTree1->setModel(m_folderModel);
    // Only column 0, the name, stays visible in the tree.
    for (int column = 1; column < m_folderModel->columnCount(); ++column)
        JamShellTree1->hideColumn(column);
    JamShellTree1->setHeaderHidden(true);
    leftLayout->addWidget(JamShellTree1, 3);
    leftLayout->addWidget(new QLabel(QStringLiteral("Lieblings Ordner:"), left));
    PrefListBox = new QListWidget(left);
    PrefListBox->setObjectName(QStringLiteral("PrefListBox"));
    leftLayout->addWidget(PrefListBox, 1);

    // Middle: the folder's files and the type filter.
    auto* middle = new QWidget(splitter);
    auto* middleLayout = new QVBoxLayout(middle);
    middleLayout->setContentsMargins(0, 0, 0, 0);
    m_fileModel = new QFileSystemModel(this);
    // Folders are listed beside the files so a double click or Enter can step into them.
    m_fileModel->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
    // Files that fail the name filter are hidden rather than shown greyed out.
    m_fileModel->setNameFilterDisables(false);
    m_fileModel->setReadOnly(true);
    // Sizes and dates the German way.
    m_fileList = new platform::FileListModel(this);
    m_fileList->setSourceModel(m_fileModel);
    JamShellList1 = new QTreeView(middle);
    JamShellList1->setObjectName(QStringLiteral("JamShellList1"));
    JamShellList1->setModel(m_fileList);
    JamShellList1->setRootIsDecorated(false);
    JamShellList1->setItemsExpandable(false);
    // Several files can be marked at once, and AddBtnClick adds all of them.
    JamShellList1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    JamShellList1->setSelectionBehavior(QAbstractItemView::SelectRows);
    JamShellList1->setSortingEnabled(true);
    JamShellList1->sortByColumn(0, Qt::AscendingOrder);
    JamShellList1->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    JamShellList1->header()->setStretchLastSection(false);
    middleLayout->addWidget(JamShellList1, 1);
    FilterComboBox1 = new QComboBox(middle);
    FilterComboBox1->setObjectName(QStringLiteral("FilterComboBox1"));
    FilterComboBox1->setToolTip(QStringLiteral("Hier k\u00f6nnen Sie die angezeigten Dateitypen w\u00e4hlen"));
    middleLayout->addWidget(FilterComboBox1);

    // Right: the preview, the show's slides and the buttons.
    auto* right = new QWidget(splitter);
    auto* rightLayout = new QGridLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    // The callback turns ImageList's focused row into the document's slide at that index. It gives
    // null when no row is focused or the document returns no slide.
    DibPrevPaint = new PicturePreviewBox(
        [this]() -> const show::TSlideRecord* {
            const show::TSlideRecord* slide = m_host.document().slide(uint32_t(FocusedImage()));
            return FocusedImage() >= 0 && slide ? slide : nullptr;
        },
        right);
    DibPrevPaint->setObjectName(QStringLiteral("DibPrevPaint"));
    DibPrevPaint->setToolTip(QStringLiteral("Zeigt eine Vorschau des geladenen Bildes"));
    DibPrevPaint->setMinimumSize(160, 120);
    rightLayout->addWidget(DibPrevPaint, 0, 0, 1, 2);
    ImageList = new QListWidget(right);
    ImageList->setObjectName(QStringLiteral("ImageList"));
    ImageList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    rightLayout->addWidget(ImageList, 1, 0, 1, 2);
    AddBtn = button(right, "AddBtn", QStringLiteral("&Hinzuf\u00fcgen"));
    DelBtn = button(right, "DelBtn", QStringLiteral("&L\u00f6schen"));
    ViewBtn = button(right, "ViewBtn", QStringLiteral("&Gro\u00df anzeigen"));
    PrintBtn = button(right, "PrintBtn", QStringLiteral("Drucken..."));
    rightLayout->addWidget(AddBtn, 2, 0);
    rightLayout->addWidget(DelBtn, 2, 1);
    rightLayout->addWidget(ViewBtn, 3, 0);
    rightLayout->addWidget(PrintBtn, 3, 1);
    // Of the spare height, the preview gets 2 parts and the slide list 3.
    rightLayout->setRowStretch(0, 2);
    rightLayout->setRowStretch(1, 3);

    splitter->setStretchFactor(0, 2);
    splitter->setStretchFactor(1, 3);
    splitter->setStretchFactor(2, 2);
    // The slide buttons start disabled until SetSlideButtonsEnabled(true) is called.
    SetSlideButtonsEnabled(false);

    // Previews are read no larger than the screen's size in device pixels.
    m_previewLoader = new FilePreviewLoader(screenBounds(), this);
    connect(m_previewLoader, &FilePreviewLoader::ready, this, [this](const QString& path, const QImage& preview) {
        // A null image leaves m_previewFile empty, so PreviewedFile reports no file for it.
        m_previewFile = preview.isNull() ? QString() : path;
        DibPrevPaint->showFile(preview);
    });

    // The file list follows the tree's current folder, whether it was
    // clicked, reached with the arrow keys or chosen with Enter.
    const auto followTree = [this](const QModelIndex& index) {
        if (index.isValid())
            SetFolder(m_folderModel->filePath(index));
    };
    connect(JamShellTree1->selectionModel(), &QItemSelectionModel::currentChanged, this, followTree);
    // currentChanged covers the arrow keys. clicked and activated catch a click or Enter on the
    // folder that is already current, where currentChanged does not fire.
    connect(JamShellTree1, &QTreeView::clicked, this, followTree);
    connect(JamShellTree1, &QTreeView::activated, this, followTree);
    connect(JamShellList1, &QTreeView::doubleClicked, this, &AddPicturesPage::JamShellList1DblClick);
    connect(JamShellList1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &AddPicturesPage::JamShellList1Change);
    // Both a focus change and a click on the row that already has focus reach JamShellList1Change.
    // It skips a path that is already requested.
    connect(JamShellList1, &QTreeView::clicked, this, &AddPicturesPage::JamShellList1Change);
    connect(FilterComboBox1, &QComboBox::currentIndexChanged, this, &AddPicturesPage::FilterComboBox1Change);
    // A favourite is chosen with one click as well.
    connect(PrefListBox, &QListWidget::itemClicked, this, &AddPicturesPage::PrefListBoxDblClick);
    connect(PrefListBox, &QListWidget::itemDoubleClicked, this, &AddPicturesPage::PrefListBoxDblClick);
    // In ImageList, moving the focus and clicking show the slide, and a double click shows it
    // large.
    connect(ImageList, &QListWidget::currentRowChanged, this, &AddPicturesPage::ImageListClick);
    connect(ImageList, &QListWidget::itemClicked, this, &AddPicturesPage::ImageListClick);
    connect(ImageList, &QListWidget::itemDoubleClicked, this, &AddPicturesPage::ViewBtnClick);
    connect(AddBtn, &QPushButton::clicked, this, &AddPicturesPage::AddBtnClick);
    connect(DelBtn, &QPushButton::clicked, this, &AddPicturesPage::DelBtnClick);
    connect(ViewBtn, &QPushButton::clicked, this, &AddPicturesPage::ViewBtnClick);
    connect(PrintBtn, &QPushButton::clicked, this, &AddPicturesPage::PrintBtnClick);
    // Enter and Delete on these three views are handled in eventFilter.
    JamShellList1->installEventFilter(this);
    PrefListBox->installEventFilter(this);
    ImageList->installEventFilter(this);
}

bool AddPicturesPage::SetFolder(const QString& folder)
{
    // A favourite that is gone (or was written on Windows) is no folder to
    // list: the list would show the drives under its name.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    // The trailing delimiter makes "/pics" and "/pics/" the same folder. It also lets
    // SelectedFiles append file names directly.
    const QString chosen = platform::IncludeTrailingPathDelimiter(folder);
    // This early return also ends the round trip when setCurrentIndex below makes the tree report
    // its current folder back through followTree.
    if (chosen == m_folder)
        return true;
    m_folder = chosen;
    const QModelIndex root = m_fileModel->setRootPath(m_folder);
    // The view shows the proxy, so the source root index is mapped into it.
    JamShellList1->setRootIndex(m_fileList->mapFromSource(root));
    // Files marked in the previous folder are unmarked.
    JamShellList1->clearSelection();
    const QModelIndex inTree = m_folderModel->index(m_folder);
    // Moves the tree along when the change came from the file list or a favourite. It is skipped
    // when the tree already has that folder current.
    if (inTree.isValid() && JamShellTree1->currentIndex() != inTree) {
        JamShellTree1->setCurrentIndex(inTree);
        JamShellTree1->scrollTo(inTree);
    }
    return true;
}

void AddPicturesPage::OpenStartFolder()
{
    // If neither the remembered folder nor the home folder exists, the page stays where it was.
    if (!SetFolder(platform::StartFolder(platform::FileKind::Pictures)))
        SetFolder(QDir::homePath());
}

QString AddPicturesPage::Folder() const
{
    return m_folder;
}

void AddPicturesPage::SetOpenFilter(const QString& filter)
{
    // Each entry's masks are kept as one newline-joined string, at the same index as the entry in
    // the combo box. FilterComboBox1Change splits them again.
    const QStringList entries = platform::qtNameFilters(filter);
    m_filterMasks.clear();
    for (const QString& entry : entries)
        m_filterMasks << masksOf(entry).join(QChar('\n'));
    // Signals are blocked while the box is refilled, so the filter is applied once, explicitly,
    // for entry 0.
    const QSignalBlocker blocker(FilterComboBox1);
    FilterComboBox1->clear();
    FilterComboBox1->addItems(entries);
    FilterComboBox1->setCurrentIndex(0);
    FilterComboBox1Change(0);
}

void AddPicturesPage::FilterComboBox1Change(int index)
{
    // Guards the index -1 that an empty combo box reports, and any index without stored masks.
    if (index < 0 || index >= m_filterMasks.size())
        return;
    m_fileModel->setNameFilters(m_filterMasks[index].split(QChar('\n')));
}

QStringList AddPicturesPage::SelectedFiles() const
{
    // Whole-row selection gives one index per marked row, taken in column 0.
    QModelIndexList rows = JamShellList1->selectionModel()->selectedRows(0);
    // In the order the list shows them (the model keeps its rows sorted).
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList files;
    for (const QModelIndex& row : rows) {
        const QModelIndex file = m_fileList->mapToSource(row);
        // Marked folders are left out.
        if (!m_fileModel->isDir(file))
            files << m_folder + m_fileModel->fileName(file);
    }
    return files;
}

void AddPicturesPage::AddBtnClick()
{
    const QStringList files = SelectedFiles();
    // With nothing marked, or only folders, nothing is added and no folder is remembered.
    if (files.isEmpty())
        return;
    // The browser opens here next time.
    platform::RememberFolder(platform::FileKind::Pictures, m_folder);
    m_host.AddFiles(files);
}

void AddPicturesPage::openfilenow()
{
    AddBtnClick();
}

void AddPicturesPage::JamShellList1DblClick(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    const QModelIndex file = m_fileList->mapToSource(index);
    // A folder is entered instead of added.
    if (m_fileModel->isDir(file)) {
        SetFolder(m_fileModel->filePath(file));
        return;
    }
    // Double-clicking a file makes its folder a favourite and adds every marked file, not only
    // this one.
    m_favourites.AddToPrefFolders(m_folder);
    RefreshFavourites();
    openfilenow();
}

void AddPicturesPage::JamShellList1Change(const QModelIndex& current)
{
    const QModelIndex file = m_fileList->mapToSource(current);
    // The file list is now the preview's source, so PreviewedFile reports the file once its
    // preview is ready.
    m_previewShowsFile = true;
    if (!file.isValid() || m_fileModel->isDir(file)) {
        // An empty path withdraws any pending request, and the box is cleared.
        m_previewLoader->request(QString());
        m_previewFile.clear();
        DibPrevPaint->showFile(QImage());
        return;
    }
    const QString path = m_fileModel->filePath(file);
    // Comparing with requested() first means repeated focus and click signals for one file start
    // no second read.
    if (path == m_previewLoader->requested())
        return; // being read, or shown already
    // The picture shown so far stays until the new one is read.
    m_previewFile.clear();
    m_previewLoader->request(path);
}

void AddPicturesPage::ImageListClick()
{
    // Any file read still pending is withdrawn, and the box switches to drawing the focused slide.
    m_previewShowsFile = false;
    m_previewFile.clear();
    m_previewLoader->request(QString());
    DibPrevPaint->showSlide();
}

QString AddPicturesPage::PreviewedFile() const
{
    return m_previewShowsFile ? m_previewFile : QString();
}

void AddPicturesPage::PrefListBoxDblClick()
{
    // The favourite's text is taken as the folder. SetFolder ignores it when it names no existing
    // folder.
    if (const QListWidgetItem* item = PrefListBox->currentItem())
        SetFolder(item->text());
}

void AddPicturesPage::RefreshFavourites()
{
    PrefListBox->clear();
    PrefListBox->addItems(m_favourites.folders());
}

void AddPicturesPage::FillImageList(const QStringList& names)
{
    // Blocked so that refilling does not fire currentRowChanged and switch the preview away from a
    // file.
    const QSignalBlocker blocker(ImageList);
    ImageList->clear();
    ImageList->addItems(names);
    // The box is redrawn so it can show the focused slide as it is now.
    RepaintPreview();
}

void AddPicturesPage::SelectLastImage()
{
    ImageList->clearSelection();
    if (ImageList->count() > 0)
        ImageList->setCurrentRow(ImageList->count() - 1, QItemSelectionModel::ClearAndSelect);
    // Called even when the list is empty, so the box switches to slide mode and draws nothing.
    ImageListClick();
}

void AddPicturesPage::SelectFirstImage()
{
    if (ImageList->count() > 0)
        ImageList->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    ImageListClick();
}

void AddPicturesPage::SelectImages(const QList<int>& rows)
{
    ImageList->clearSelection();
    bool first = true;
    for (const int row : rows) {
        if (row < 0 || row >= ImageList->count())
            continue;
        // The first valid row replaces the old selection and later rows are added. Example: rows
        // {2, 5} select 2, then 5, which leaves the focus on 5.
        ImageList->setCurrentRow(row, first ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select);
        first = false;
    }
    if (!first && !rows.isEmpty())
        ImageList->setCurrentRow(rows.front(), QItemSelectionModel::Select);
    ImageListClick();
}

int AddPicturesPage::FocusedImage() const
{
    // -1 when no row has the focus.
    return ImageList->currentRow();
}

QList<int> AddPicturesPage::SelectedImages() const
{
    QList<int> rows;
    for (int i = 0; i < ImageList->count(); ++i) {
        // Scanning every row yields the selected rows in list order, whatever order they were
        // marked in.
        if (ImageList->item(i)->isSelected())
            rows << i;
    }
    return rows;
}

void AddPicturesPage::SetSlideButtonsEnabled(bool enabled)
{
    DelBtn->setEnabled(enabled);
    ViewBtn->setEnabled(enabled);
    PrintBtn->setEnabled(enabled);
}

void AddPicturesPage::RepaintPreview()
{
    DibPrevPaint->update();
}

void AddPicturesPage::DelBtnClick()
{
    const QList<int> rows = SelectedImages();
    if (rows.isEmpty())
        return;
    show::ShowDocument& show = m_host.document();
    // Removing from the highest row down keeps the lower indices valid. For {1, 3}, going forward
    // would shift slide 3 to 2 before it is removed.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it)
        show::RemoveSlide(show, *it);
    // The host rebuilds the slide list after the removal.
    m_host.UpdateListBox();
}

void AddPicturesPage::ViewBtnClick()
{
    if (FocusedImage() >= 0)
        m_host.ViewSlidePicture(FocusedImage());
}

void AddPicturesPage::PrintBtnClick()
{
    const QList<int> rows = SelectedImages();
    if (!rows.isEmpty())
        m_host.PrintSlidePicture(rows.constFirst());
}

bool AddPicturesPage::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // The file list is read-only, so Enter never ends the editing of a name.
    if (watched == JamShellList1 && isEnter(key)) {
        // Enter acts like a double click on the focused row: a folder is entered, a file is added.
        JamShellList1DblClick(JamShellList1->currentIndex());
        // Returning true keeps the key from reaching the view.
        return true;
    }
    if (watched == PrefListBox && isEnter(key)) {
        PrefListBoxDblClick();
        return true;
    }
    if (watched == ImageList && key->key() == Qt::Key_Delete) {
        // Delete removes the marked slides, just as the button does.
        DelBtnClick();
        return true;
    }
    if (watched == ImageList && isEnter(key)) {
        ViewBtnClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace editor
