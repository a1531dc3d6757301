/*
 * Provides the main editor window, which owns one TMDIChild view with its Document, one tool
 * object per ToolButton, menus built from the PictorionMenu table and two toolbars that forward to
 * those menu actions. Menu actions are kept by object name in m_actions. runEntry runs an entry's
 * own function or a command registered with setCommand. For entries marked UndoStep::First it
 * first finishes dragging and saves an undo step, then refreshes. UpdateMenuItems gathers document
 * facts and enables each named action from MenuEnabling. Pictures enter through NewWindow or
 * OpenFile and leave through TakeDocumentImage or accept().
 */
#include "imageeditor/dibmainform.h"

#include "filters/messages.h"
#include "imageeditor/clipboard.h"
#include "imageeditor/colorpanel.h"
#include "imageeditor/configbars.h"
#include "imageeditor/dialogs/previewsession.h"
#include "imageeditor/cursors.h"
#include "imageeditor/document.h"
#include "imageeditor/drawtools.h"
#include "imageeditor/jpegqform.h"
#include "imageeditor/mdichild.h"
#include "imageeditor/newform.h"
#include "imageeditor/pentools.h"
#include "imageeditor/selectiontools.h"
#include "imageeditor/texttool.h"
#include "imageeditor/toolpages.h"
#include "imageeditor/viewtools.h"
#include "platform/dialogscript.h"
#include "platform/filedialog.h"
#include "platform/messages.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "platform/random.h"
#include "platform/scanner.h"
#include "raster/rasterio.h"
#include "raster/scanneddib.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace imageeditor {

using raster::DibBitCount;

namespace {

// Window title, also the caption of the save-changes question.
const QString kCaption = QStringLiteral("Lumivox: Pictorion");

// A tool button's picture: its cursor's drawing, with a letter in the
// lower right corner where one is given.
QIcon toolIcon(int cursor, const char* badge)
{
    // With a 24-pixel cursor image the badge font is 24 * 7 / 16 = 10 pixels high, drawn in the
    // lower-right quarter from x = 14.
    QPixmap pixmap = PictorionCursor(cursor).pixmap();
    // An empty badge string leaves the cursor picture as it is.
    if (*badge) {
        QPainter painter(&pixmap);
        QFont font = painter.font();
        font.setBold(true);
        font.setPixelSize(pixmap.height() * 7 / 16);
        painter.setFont(font);
        const QRect corner(pixmap.width() / 2, pixmap.height() / 2, pixmap.width() / 2, pixmap.height() / 2);
        QPainterPath path;
        path.addText(corner.left() + 2, corner.bottom() - 1, font, QString::fromLatin1(badge));
        painter.setRenderHint(QPainter::Antialiasing);
        // A white 3-pixel outline under the black fill keeps the letter readable on dark and light
        // cursor pixels alike.
        painter.strokePath(path, QPen(Qt::white, 3));
        painter.fillPath(path, Qt::black);
    }
    return QIcon(pixmap);
}

QString programFolderOf(const QString& given)
{
    // An empty folder falls back to the executable's folder; a trailing slash is added, so
    // "/opt/app" becomes "/opt/app/".
    QString folder = given.isEmpty() ? QCoreApplication::applicationDirPath() : given;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

} // namespace

TDIBMainForm::TDIBMainForm(QWidget* parent, const QString& programFolder)
    : QDialog(parent), m_programDir(programFolderOf(programFolder))
{
    setObjectName(QStringLiteral("TDIBMainForm"));
    setWindowTitle(kCaption);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                   Qt::WindowCloseButtonHint);
    setMouseTracking(true);
    m_openFolder = m_saveFolder = QString(); // the dialogs' remembered picture folder

    // The view is created first because the option pages, the colour panel and every tool below
    // are built from it or its document.
    MDIChild1 = new TMDIChild(this);
    MDIChild1->setWindowHost(this);
    ToolPages = new ToolOptionPages(MDIChild1->toolOptions(), this);
    RightSidePanel = new ColorPanel(this);
    RightSidePanel->setDocument(&document());

    // Each tool is stored at the index of its ToolButton value, the same index the toolbar buttons
    // use in chooseTool.
    m_tools[size_t(ToolButton::ZoomBtn)] = std::make_unique<ZoomTool>(*MDIChild1);
    m_tools[size_t(ToolButton::HandBtn)] = std::make_unique<HandTool>(*MDIChild1);
    m_tools[size_t(ToolButton::SelectBtn)] = std::make_unique<SelectTool>(*MDIChild1);
    m_tools[size_t(ToolButton::FreeSelBtn)] = std::make_unique<FreeSelectTool>(*MDIChild1);
    m_tools[size_t(ToolButton::MagicBtn)] = std::make_unique<MagicWandTool>(*MDIChild1);
    m_tools[size_t(ToolButton::DropBtn)] = std::make_unique<PipetteTool>(*MDIChild1);
    m_tools[size_t(ToolButton::BrushBtn)] = std::make_unique<PenTool>(*MDIChild1);
    m_tools[size_t(ToolButton::CloneBtn)] = std::make_unique<CloneTool>(*MDIChild1);
    m_tools[size_t(ToolButton::ReplaceBtn)] = std::make_unique<ReplaceTool>(*MDIChild1);
    m_tools[size_t(ToolButton::RetouchBtn)] = std::make_unique<RetouchTool>(*MDIChild1);
    m_tools[size_t(ToolButton::FillBtn)] = std::make_unique<FillTool>(*MDIChild1);
    m_tools[size_t(ToolButton::TxtBtn)] = std::make_unique<TextTool>(*MDIChild1);
    m_tools[size_t(ToolButton::LineBtn)] = std::make_unique<LineTool>(*MDIChild1);
    m_tools[size_t(ToolButton::ShapeBtn)] = std::make_unique<ShapeTool>(*MDIChild1);

    // Menus come before the toolbars, because each standard toolbar button looks up its menu
    // action in m_actions.
    buildMenus();
    buildToolBars();

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    // Panel 0 takes status tips and stretches twice as much as panel 1, which takes picture size
    // and position texts.
    for (int i = 0; i < 2; ++i) {
        m_status[i] = new QLabel(this);
        m_status[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        StatusBar->addWidget(m_status[i], i == 0 ? 2 : 1);
    }
    ShowProzent = new QProgressBar(this);
    ShowProzent->setObjectName(QStringLiteral("ShowProzent"));
    ShowProzent->setRange(0, 100);
    ShowProzent->setValue(0);
    ShowProzent->setMaximumWidth(160);
    StatusBar->addPermanentWidget(ShowProzent);

    auto* rightColumn = new QVBoxLayout;
    rightColumn->addWidget(ToolPages);
    rightColumn->addWidget(RightSidePanel, 1);
    auto* middle = new QHBoxLayout;
    middle->addWidget(SpeedBar1);
    middle->addWidget(MDIChild1, 1);
    middle->addLayout(rightColumn);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(MainMenu);
    layout->addWidget(SpeedPanel);
    layout->addLayout(middle, 1);
    layout->addWidget(StatusBar);

    // Both parts of the zoom start at 1, so a 1:1 zoom is used if ZoomFromBoxIndex leaves them
    // unchanged.
    ToolPages->onZoomEntry = [this](int index) {
        int num = 1, den = 1;
        ZoomFromBoxIndex(index, num, den);
        SetZoom(num, den);
    };
    ToolPages->onLoadPattern = [this] { LoadPattBtnClick(); };
    // A clipboard change can enable or disable pasting, so the menu enabling is recomputed.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] { UpdateMenuItems(); });

    // The first document: a white 320 x 200 picture.
    platform::Randomize();
    raster::DibGuard first;
    // 24 bits per pixel with every byte 0xFF makes the picture white.
    raster::newdib(first.out(), 320, 200, 24, nullptr, 0);
    if (first)
        std::memset(first->Bits, 0xFF, raster::DibSizeImage(first.get()));
    // Ownership passes to the document only when NewWindow accepts the picture; otherwise the
    // guard frees it, and a failed allocation leaves no document.
    if (NewWindow(first.get(), QStringLiteral("NONAME")))
        first.release();
    // Called after the toolbars exist, since it checks the tool's button.
    chooseTool(ToolButton::ZoomBtn);
    resize(900, 640);
}

TDIBMainForm::~TDIBMainForm()
{
    // Disconnecting first keeps a clipboard change from calling UpdateMenuItems on a
    // half-destroyed window.
    disconnect(QGuiApplication::clipboard(), nullptr, this, nullptr);
    // The tools go before the view they work on.
    MDIChild1->setTool(nullptr);
    for (auto& tool : m_tools)
        tool.reset();
}

Document& TDIBMainForm::document()
{
    return MDIChild1->document();
}

const raster::TDibRecord& TDIBMainForm::PatternImage() const
{
    return m_pattern.get();
}

QAction* TDIBMainForm::action(const QString& name) const
{
    // Returns null for a name that no menu entry created.
    return m_actions.value(name, nullptr);
}

bool TDIBMainForm::setCommand(const QString& name, std::function<void()> command)
{
    // Only plain items can take a command; unknown names, menus and separators give false. A
    // second command for the same name replaces the first.
    const MenuEntry* entry = findMenuEntry(name);
    if (!entry || entry->kind != MenuEntryKind::Item)
        return false;
    m_programCommands.insert(name, std::move(command));
    return true;
}

void TDIBMainForm::buildMenus()
{
    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    QHash<QString, QMenu*> menus;
    // Entries are read in table order, so a parent menu must come before its children, as the
    // assertion checks.
    for (const MenuEntry& entry : PictorionMenu()) {
        QMenu* parent = menus.value(entry.parent, nullptr);
        Q_ASSERT(entry.parent.isEmpty() || parent);
        switch (entry.kind) {
        // A separator with no parent menu is ignored.
        case MenuEntryKind::Separator:
            if (parent)
                parent->addSeparator();
            break;
        case MenuEntryKind::Menu: {
            // A menu without a parent becomes a top-level menu on the menu bar. Its action is kept
            // by name too, so UpdateMenuItems can enable whole menus.
            QMenu* menu = parent ? parent->addMenu(entry.label) : MainMenu->addMenu(entry.label);
            menu->setObjectName(entry.name);
            menu->menuAction()->setObjectName(entry.name);
            menus.insert(entry.name, menu);
            m_actions.insert(entry.name, menu->menuAction());
            break;
        }
        case MenuEntryKind::Item: {
            QAction* item = parent->addAction(entry.label);
            item->setObjectName(entry.name);
            if (!entry.keys.isEmpty())
                item->setShortcut(entry.keys);
            // Every item goes through runEntry, which picks the entry's own function or a command
            // registered later with setCommand.
            connect(item, &QAction::triggered, this, [this, &entry] { runEntry(entry); });
            m_actions.insert(entry.name, item);
            break;
        }
        }
    }
}

void TDIBMainForm::runEntry(const MenuEntry& entry)
{
    std::function<void()> run;
    // The entry's own function takes precedence over a command registered by name; with neither,
    // the item does nothing.
    if (entry.run)
        run = [this, &entry] { entry.run(*this); };
    else
        run = m_programCommands.value(entry.name);
    if (!run)
        return;
    // Commands on the pixels do nothing without a picture, and stop before running if no undo step
    // could be saved. Afterwards they are treated as if the colour depth may have changed.
    if (entry.undo == UndoStep::First) {
        Document& doc = document();
        if (!doc.Image.Bits)
            return;
        doc.FinishDraging();
        if (!doc.SaveForUndo())
            return;
        run();
        setProgress(0);
        afterPixelCommand(true);
    } else {
        run();
    }
    UpdateMenuItems();
}

void TDIBMainForm::buildToolBars()
{
    SpeedPanel = new QToolBar(this);
    SpeedPanel->setObjectName(QStringLiteral("SpeedPanel"));
    SpeedPanel->setToolButtonStyle(Qt::ToolButtonTextOnly);
    struct Button {
        const char* name;
        const char* text;
        const char* hint;
        const char* item; // objectName of the menu item it stands for
    };
    // Each button is tied to a menu item through the item's objectName, so both run the same
    // command through runEntry.
    static const Button standard[] = {
        {"NewBtn", "Neu", "Neu...", "Neu1"},
        {"OpenBtn", "Öffnen", "Öffnen...", "ffnen1"},
        {"SaveBtn", "Speichern", "Speichern", "Speichern1"},
        {"CutBtn", "Ausschneiden", "Ausschneiden", "Ausschneiden1"},
        {"CopyBtn", "Kopieren", "Kopieren", "CopyItem"},
        {"PasteBtn", "Einfügen", "Einfügen", "AlsAuswahl1"},
        {"UndoBtn", "Rückgängig", "Rückgängig", "Rckgngig1"},
        {"PrintBtn", "Drucken", "Drucken...", "Drucken1"},
        {"BackBtn", "Zurück", "Zurück zu Lumivox...", "ZurckzuLumivox1"},
    };
    for (const Button& b : standard) {
        QAction* button = SpeedPanel->addAction(QString::fromUtf8(b.text));
        button->setObjectName(QString::fromLatin1(b.name));
        button->setToolTip(QString::fromUtf8(b.hint));
        button->setStatusTip(QString::fromUtf8(b.hint));
        QAction* item = m_actions.value(QString::fromLatin1(b.item));
        Q_ASSERT(item);
        // The button triggers the menu action, so runEntry's undo and refresh steps also apply to
        // toolbar clicks.
        connect(button, &QAction::triggered, item, &QAction::trigger);
        // The button follows its item's enabling (the paste button the
        // clipboard's, as the menu "&Einfügen" does).
        QAction* follows = QString::fromLatin1(b.name) == QLatin1String("PasteBtn")
                               ? m_actions.value(QStringLiteral("Einfgen1"))
                               : item;
        connect(follows, &QAction::changed, button, [button, follows] { button->setEnabled(follows->isEnabled()); });
    }

    SpeedBar1 = new QToolBar(this);
    SpeedBar1->setObjectName(QStringLiteral("SpeedBar1"));
    SpeedBar1->setOrientation(Qt::Vertical);
    SpeedBar1->setIconSize(QSize(24, 24));
    m_toolGroup = new QButtonGroup(this);
    m_toolGroup->setExclusive(true);
    // The hints, cursors and badges arrays are indexed by ToolButton value and must hold
    // ToolButtonCount entries in that order.
    static const char* hints[ToolButtonCount] = {
        "Zoom", "Ansicht oder Auswahl verschieben", "Auswählen", "Freie Auswahl", "Zauberstab", "Pipette", "Pinsel",
        "Klonen", "Farbe ersetzen", "Retusche", "Füllen", "Text", "Linie", "Form",
    };
    static const int cursors[ToolButtonCount] = {2, 1, 7, 8, 11, 9, 3, 3, 3, 3, 12, 10, 5, 6};
    // The four pens share their cursor; a letter tells them apart.
    static const char* badges[ToolButtonCount] = {"", "", "", "", "", "", "", "K", "E", "R", "", "", "", ""};
    for (int i = 0; i < ToolButtonCount; ++i) {
        const ToolButton tool = ToolButton(i);
        auto* button = new QToolButton(SpeedBar1);
        button->setObjectName(toolButtonName(tool));
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setToolTip(QString::fromUtf8(hints[i]));
        button->setStatusTip(QString::fromUtf8(hints[i]));
        button->setIcon(toolIcon(cursors[i], badges[i]));
        SpeedBar1->addWidget(button);
        // The exclusive group keeps one tool button checked; its id is the ToolButton value.
        m_toolGroup->addButton(button, i);
        m_toolButtons[size_t(i)] = button;
        connect(button, &QToolButton::clicked, this, [this, tool] { chooseTool(tool); });
    }
}

void TDIBMainForm::chooseTool(ToolButton tool)
{
    m_currentTool = tool;
    // Checking the button here also covers calls from code, not only clicks.
    m_toolButtons[size_t(tool)]->setChecked(true);
    MDIChild1->setTool(m_tools[size_t(tool)].get());
    ToolPages->showFor(tool);
}

// The document and its hand-over.

bool TDIBMainForm::NewWindow(const raster::TDibRecord& image, const QString& name)
{
    // Gives false when the record has no pixels or the document refuses it; the caller then keeps
    // the record and must free it.
    if (!image.Bits || !document().TakeImage(image, name))
        return false;
    MDIChild1->SetZoom(1, 1);
    repaintColorBar();
    MDIChild1->repaintImage(QRect());
    UpdateMenuItems();
    return true;
}

raster::TDibRecord TDIBMainForm::TakeDocumentImage()
{
    Document& doc = document();
    // The record is read before ResetDocument clears the document, and the caller receives it.
    const raster::TDibRecord picture = doc.Image;
    doc.ResetDocument();
    MDIChild1->SetZoom(1, 1);
    repaintColorBar();
    MDIChild1->repaintImage(QRect());
    UpdateMenuItems();
    return picture;
}

void TDIBMainForm::BackToLumivoxClick()
{
    // Closes the window as accepted, handing control back to its opener.
    accept();
}

// File commands.

bool TDIBMainForm::QuerySave()
{
    Document& doc = document();
    // An unmodified document needs no question and lets the caller go on.
    if (!doc.Modified)
        return true;
    const platform::MsgAnswer answer =
        platform::MessageBox(QStringLiteral("Änderungen in ") + doc.DocName + QStringLiteral(" speichern?"), kCaption,
                             platform::MsgIcon::Error, platform::MsgButtons::YesNoCancel);
    if (answer == platform::MsgAnswer::Cancel)
        return false;
    if (answer == platform::MsgAnswer::No)
        return true;
    // Yes saves; the caller may go on only if the save cleared Modified, so a cancelled or failed
    // save gives false.
    SaveItemClick();
    return !doc.Modified;
}

void TDIBMainForm::NewItemClick()
{
    if (!QuerySave())
        return;
    // These values prefill the new-picture dialog, which may change them.
    int width = 320, height = 200, bits = 24;
    if (!TNewForm::Ask(this, width, height, bits))
        return;
    raster::DibGuard image(MakeNewImage(width, height, bits));
    if (!image) {
        filters::show(filters::noMemoryMessage());
        return;
    }
    if (NewWindow(image.get(), QStringLiteral("NONAME")))
        image.release();
}

QString TDIBMainForm::askPictureFile(const QString& caption)
{
    platform::FileDialogOptions options;
    options.caption = caption;
    options.folder = m_openFolder;
    options.fileKind = platform::FileKind::Pictures;
    options.filter = raster::GetDIBOpenFilter();
    const QString path = platform::GetOpenFileName(this, options);
    // The folder is remembered only when a file was chosen, and it is shared by opening and
    // pattern loading.
    if (!path.isEmpty())
        m_openFolder = platform::ExtractFilePath(path);
    return path;
}

void TDIBMainForm::OpenItemClick()
{
    if (!QuerySave())
        return;
    const QString path = askPictureFile(QStringLiteral("Öffnen"));
    if (!path.isEmpty())
        OpenFile(path);
}

bool TDIBMainForm::OpenFile(const QString& path)
{
    raster::DibGuard opened;
    raster::OpenDib(opened.out(), path, 0, this);
    bool done = false;
    if (!opened) {
        // The error text is taken from the record that failed to load.
        platform::MessageBox(raster::DibErrorText(opened.get()), QStringLiteral("Fehler beim Laden (") + path + ')',
                             platform::MsgIcon::Error);
    } else {
        Document& doc = document();
        const raster::TDibRecord image = opened.release();
        if (doc.TakeImage(image, platform::ExtractFileName(path))) {
            // A name with no known format gives 0, leaving HasDocPath false so that Save goes
            // through Save As.
            doc.DocFormat = DocFormatOfName(path);
            doc.HasDocPath = doc.DocFormat != 0;
            doc.DocPath = path;
            doc.Modified = false;
            doc.UpdateCaption();
            MDIChild1->SetZoom(1, 1);
            repaintColorBar();
            done = true;
        } else {
            // The document refused the picture, so the record released from the guard is freed
            // here.
            raster::TDibRecord given = image;
            raster::deldib(given);
        }
    }
    // Progress, repaint and menu refresh run on success and on failure alike.
    setProgress(0);
    MDIChild1->repaintImage(QRect());
    UpdateMenuItems();
    return done;
}

bool TDIBMainForm::askJpegQuality(int format)
{
    // Formats other than JIF and JPG need no question and always proceed.
    if (format != raster::FormatJIF && format != raster::FormatJPG)
        return true;
    // The dialog starts at 75; cancelling it aborts the save.
    int quality = 75;
    if (!TJPEGQForm::Ask(this, quality))
        return false;
    raster::SetJPEGQual(quality);
    return true;
}

bool TDIBMainForm::saveTo(const QString& path, int format)
{
    // A write-protected file is made writable first, as the save asks for it.
    QFile file(path);
    if (file.exists())
        file.setPermissions(file.permissions() | QFileDevice::WriteOwner);
    const int result = raster::SaveDib(document().Image, path, format, this);
    setProgress(0);
    // SaveDib signals success only with 1; any other value is reported as an error.
    if (result != 1) {
        platform::MessageBox(QStringLiteral("Fehler: Datei konnte nicht gespeichert werden!"), QStringLiteral("Fehler"),
                             platform::MsgIcon::Information);
        return false;
    }
    return true;
}

void TDIBMainForm::SaveItemClick()
{
    Document& doc = document();
    // A document without a usable path goes through Save As.
    if (!doc.HasDocPath) {
        SaveAsItemClick();
        return;
    }
    if (!askJpegQuality(doc.DocFormat))
        return;
    if (saveTo(doc.DocPath, doc.DocFormat)) {
        doc.Modified = false;
        doc.UpdateCaption();
    }
}

void TDIBMainForm::SaveAsItemClick()
{
    Document& doc = document();
    platform::FileDialogOptions options;
    options.caption = QStringLiteral("Speichern unter");
    options.folder = m_saveFolder;
    options.fileKind = platform::FileKind::Pictures;
    options.filter = raster::GetDIBSaveFilter();
    // The chosen filter index comes back here and decides both the added extension and the format.
    int filterIndex = 1;
    QString path = platform::GetSaveFileName(this, options, filterIndex);
    if (path.isEmpty())
        return;
    m_saveFolder = platform::ExtractFilePath(path);
    if (platform::ExtractFileExt(path).isEmpty())
        path += SaveExtensionOfEntry(filterIndex);
    // The format code is the filter index plus 2, so the first filter entry gives format 3.
    const int format = filterIndex + 2;
    if (!askJpegQuality(format))
        return;
    if (!saveTo(path, format))
        return;
    // The document takes the new path, format and name only after the file was written.
    doc.Modified = false;
    doc.HasDocPath = true;
    doc.DocFormat = format;
    doc.DocPath = path;
    doc.DocName = platform::ExtractFileName(path);
    doc.UpdateCaption();
}

void TDIBMainForm::LoadPattBtnClick()
{
    const QString path = askPictureFile(QStringLiteral("Muster laden"));
    if (path.isEmpty())
        return;
    raster::OpenDib(m_pattern.out(), path, 0, this);
    setProgress(0);
    if (!m_pattern)
        platform::ShowError(QStringLiteral("Fehler beim Laden des Bildes!"));
    // The tool options point to the record held in m_pattern.
    MDIChild1->toolOptions().Pattern = m_pattern.get();
}

void TDIBMainForm::ConfigBarsClick()
{
    // The dialog starts from the current visibility of the three bars; cancelling changes none of
    // them.
    bool standard = !SpeedPanel->isHidden(), drawing = !SpeedBar1->isHidden(), colours = !RightSidePanel->isHidden();
    if (!TConfigBars::Ask(this, standard, drawing, colours))
        return;
    SpeedPanel->setVisible(standard);
    SpeedBar1->setVisible(drawing);
    RightSidePanel->setVisible(colours);
}

void TDIBMainForm::SetZoom(int num, int den)
{
    MDIChild1->SetZoom(num, den);
    UpdateMenuItems();
}

// Commands on the pixels.

filters::FilterContext TDIBMainForm::MakeContext()
{
    const Document& doc = document();
    // The selection and the colours are copied when the context is made, so later edits to the
    // document do not reach it.
    filters::FilterContext context;
    context.selection = {doc.HasSelection, doc.SelMask, doc.SelLeft, doc.SelTop, doc.SelRight, doc.SelBottom};
    context.Col1 = doc.Col1;
    context.Col2 = doc.Col2;
    // Filters report percentages through this callback to the progress bar.
    context.progress = [this](int percent) { setProgress(percent); };
    return context;
}

std::unique_ptr<PreviewSession> TDIBMainForm::BeginPreview()
{
    // A drag in progress is finished first, so the preview starts from a settled picture.
    document().FinishDraging();
    auto session = std::make_unique<PreviewSession>(*MDIChild1, MakeContext());
    // An invalid session becomes null, which callers such as TWoelbenForm take as no preview.
    if (!session->valid())
        session.reset();
    return session;
}

void TDIBMainForm::EndCommand(bool depthChanged)
{
    setProgress(0);
    afterPixelCommand(depthChanged);
}

void TDIBMainForm::ApplyCommand(const std::function<bool(Document&, filters::FilterContext&)>& op, bool depthChanged)
{
    Document& doc = document();
    if (!doc.Image.Bits)
        return;
    doc.FinishDraging();
    // The undo step is saved before the operation; if that fails, the picture is left untouched.
    if (!doc.SaveForUndo())
        return;
    filters::FilterContext context = MakeContext();
    const bool changed = op(doc, context);
    setProgress(0);
    // The colour bar is refreshed only when the operation reports a change and the command may
    // alter the depth.
    afterPixelCommand(changed && depthChanged);
}

void TDIBMainForm::afterPixelCommand(bool depthChanged)
{
    Document& doc = document();
    if (depthChanged) {
        repaintColorBar();
        // The current colours are set again so they are matched to the new colour depth.
        doc.setcol1(doc.Col1);
        doc.setcol2(doc.Col2);
    }
    MDIChild1->repaintImage(QRect());
    UpdateMenuItems();
}

void TDIBMainForm::Rotate(const RotateChoice& choice)
{
    // A rotation that took place can change the picture's size, so the view's zoom is applied
    // again.
    if (RotateCommand(document(), choice))
        MDIChild1->SetZoom(document().ZoomNum, document().ZoomDen);
    afterPixelCommand(false);
}

// Messages and progress.

void TDIBMainForm::setProgress(int percent)
{
    // Values are clamped, so 150 shows as 100 and -5 as 0.
    ShowProzent->setValue(std::clamp(percent, 0, 100));
}

void TDIBMainForm::WMUser(intptr_t percent)
{
    setProgress(int(percent));
}

void TDIBMainForm::WMScanReady(intptr_t handle)
{
    raster::DibGuard scanned;
    // The scanned picture opens with an empty name; it passes to the document only if NewWindow
    // accepts it.
    raster::GetScanedDib(scanned.out(), handle);
    if (NewWindow(scanned.get(), QString()))
        scanned.release();
}

bool TDIBMainForm::event(QEvent* event)
{
    // Every platform message is consumed, including those with other codes, which are dropped.
    if (event->type() == platform::WindowMessageEvent::eventType()) {
        const auto* message = static_cast<platform::WindowMessageEvent*>(event);
        if (message->message() == platform::WM_USER)
            WMUser(message->wParam());
        else if (message->message() == platform::WM_SCANREADY)
            WMScanReady(message->wParam());
        return true;
    }
    if (event->type() == QEvent::StatusTip) {
        // Status tips go to panel 0 instead of the status bar's own temporary message.
        setStatusText(0, static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QDialog::event(event);
}

void TDIBMainForm::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        // Accepting Escape stops QDialog from closing the window; it only cancels a placement in
        // progress.
        if (document().CancelPlacing())
            UpdateMenuItems();
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A field's Enter ends its edit; the window has no default button.
        event->accept();
        return;
    default:
        break;
    }
    QDialog::keyPressEvent(event);
}

void TDIBMainForm::mouseMoveEvent(QMouseEvent* event)
{
    // Mouse tracking is on, so this runs on every move over the window outside child widgets and
    // clears the picture text.
    setStatusText(1, QStringLiteral("Bild: keins"));
    QDialog::mouseMoveEvent(event);
}

// DocumentHost

void TDIBMainForm::paintSwatch(int which, platform::COLORREF colour)
{
    if (RightSidePanel)
        RightSidePanel->paintSwatch(which, colour);
}

void TDIBMainForm::setCaption(const QString& caption)
{
    setWindowTitle(caption);
}

void TDIBMainForm::setStatusText(int panel, const QString& text)
{
    // Any panel number other than 0 goes to panel 1, so 5 writes to panel 1.
    m_status[panel == 0 ? 0 : 1]->setText(text);
}

void TDIBMainForm::UpdateMenuItems()
{
    // Before buildMenus has run there are no actions to enable.
    if (m_actions.isEmpty())
        return;
    const Document& doc = document();
    DocumentFacts facts;
    facts.hasImage = doc.Image.Bits != nullptr;
    facts.bitCount = doc.Image.Bits ? DibBitCount(doc.Image) : 0;
    facts.undoCount = doc.UndoCount;
    facts.hasSelection = doc.HasSelection;
    facts.floating = doc.Floating;
    facts.zoomOneToOne = doc.ZoomNum == 1 && doc.ZoomDen == 1;
    facts.clipboardHasPicture = ClipboardHasPicture(*QGuiApplication::clipboard());
    // Names that MenuEnabling gives but no menu entry created are skipped.
    for (const auto& [name, on] : MenuEnabling(facts))
        if (QAction* item = m_actions.value(name))
            item->setEnabled(on);
}

void TDIBMainForm::selectZoomEntry(int index)
{
    // These host callbacks check that their widget exists before using it.
    if (ToolPages)
        ToolPages->ZoomBox->setCurrentIndex(index);
}

void TDIBMainForm::repaintColorBar()
{
    if (RightSidePanel)
        RightSidePanel->repaintColorBar();
}

void TDIBMainForm::showColourUnder(int32_t index, platform::COLORREF colour)
{
    if (RightSidePanel)
        RightSidePanel->showColourUnder(index, colour);
}

bool TDIBMainForm::SaveShot(const QString& path, const raster::TDibRecord& picture)
{
    TDIBMainForm form;
    // The form gets a copy, so the caller's picture is not changed; the copy passes to the form's
    // document only if NewWindow accepts it.
    raster::DibGuard copy(raster::MakeDIBCopy(picture));
    if (!copy || !form.NewWindow(copy.get(), QStringLiteral("NONAME")))
        return false;
    copy.release();
    Document& doc = form.document();
    const int32_t w = raster::DibWidth(doc.Image), h = raster::DibHeight(doc.Image);
    // For a 320 x 200 picture the arguments are 64, 40, 192 and 120, an ellipse in the middle of
    // the selection mask.
    raster::FilledEllipse(doc.SelMask, w / 5, h / 5, w * 3 / 5, h * 3 / 5, 1);
    // The selection display is rebuilt after the mask was drawn into directly.
    doc.UpdateSelddib();
    form.chooseTool(ToolButton::BrushBtn);
    form.resize(1000, 700);
    form.show();
    form.setStatusText(1, doc.SizeStatusText(true));
    form.setStatusText(0, doc.PositionText(w / 2, h / 2));
    form.UpdateMenuItems();
    // Pending layout and paint events are processed, so the grab shows the finished window; the
    // image format follows the path's suffix.
    QApplication::processEvents();
    return form.grab().save(path);
}

} // namespace imageeditor
