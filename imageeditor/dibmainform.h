#pragma once
// Pictorion's window, "Lumivox: Pictorion": the menus, the standard tool
// bar SpeedPanel, the drawing-tool bar SpeedBar1, the colour panel, the
// tool option pages, the status bar with the progress bar ShowProzent, and
// the one document view MDIChild1. The window only dispatches: the
// document, the tools, the clipboard functions and the pixel algorithms do
// the work.
//
// The slideshow editor hands a picture over with NewWindow, runs the window
// modally (platform::ExecDialog, so tests can drive it), and takes the
// picture back from the document when "&Zurück zu Lumivox..." closes it.

#include "filters/selection.h"
#include "imageeditor/documenthost.h"
#include "imageeditor/menucommands.h"
#include "imageeditor/menurules.h"
#include "imageeditor/rotatecommand.h"
#include "raster/dibguard.h"

#include <QDialog>
#include <QHash>
#include <QString>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QButtonGroup;
class QKeyEvent;
class QLabel;
class QMenu;
class QMenuBar;
class QProgressBar;
class QStatusBar;
class QToolBar;
class QToolButton;

namespace imageeditor {

class ColorPanel;
class PreviewSession;
class Document;
class TMDIChild;
class Tool;
class ToolOptionPages;

class TDIBMainForm : public QDialog, public DocumentHost {
public:
    // programFolder: where file dialogs start and the user filters live;
    // "" for the program's own folder.
    explicit TDIBMainForm(QWidget* parent = nullptr, const QString& programFolder = QString());
    ~TDIBMainForm() override;

    TMDIChild* MDIChild1 = nullptr;
    QMenuBar* MainMenu = nullptr;
    QToolBar* SpeedPanel = nullptr;
    QToolBar* SpeedBar1 = nullptr;
    ColorPanel* RightSidePanel = nullptr;
    ToolOptionPages* ToolPages = nullptr;
    QStatusBar* StatusBar = nullptr;
    QProgressBar* ShowProzent = nullptr;

    Document& document();
    // The menu item (or the menu) with this objectName (the menu table's,
    // imageeditor/menucommands.h); null when there is none.
    QAction* action(const QString& name) const;
    QToolButton* toolButton(ToolButton tool) const { return m_toolButtons[size_t(tool)]; }
    // Chooses a tool as its button does.
    void chooseTool(ToolButton tool);
    ToolButton currentTool() const { return m_currentTool; }

    // Puts a picture into the document, which takes it over. A picture
    // without pixels, or one the document cannot take (its selection mask
    // cannot be made: the user is told), leaves the document as it was and
    // the picture with the caller (false).
    bool NewWindow(const raster::TDibRecord& image, const QString& name);
    // Hands the document's picture, as it is, to the caller and resets the
    // document to a black 320 x 200 picture without undo steps.
    raster::TDibRecord TakeDocumentImage();

    // The file commands.
    void NewItemClick();
    void OpenItemClick();
    // Opens path as Open does after its dialog.
    bool OpenFile(const QString& path);
    void SaveItemClick();
    void SaveAsItemClick();
    // "Änderungen in ... speichern?": true when the command may go on.
    bool QuerySave();
    void BackToLumivoxClick();

    // Zoom: the zoom list's and the zoom menu's choice.
    void SetZoom(int num, int den);
    // "Muster &laden".
    void LoadPattBtnClick();
    // "Werkzeugleisten...".
    void ConfigBarsClick();

    // "&Rotieren..." with the rotate dialog's choice.
    void Rotate(const RotateChoice& choice);
    // The handler of a menu item that the program around the window
    // supplies (printing), by the item's objectName; such an item does
    // nothing until it is set. False for a name the menu table does not
    // hold.
    bool setCommand(const QString& name, std::function<void()> command);
    // A command on the picture's pixels as the menus run them: a float is
    // merged into the picture first, the undo snapshot taken (nothing
    // happens when it is refused), then op runs with the document's
    // selection, colours and the progress bar; afterwards the progress bar
    // is cleared, the picture repainted and the menus refreshed (with
    // depthChanged the colour bar and swatches too). op answers false when
    // it changed nothing.
    void ApplyCommand(const std::function<bool(Document& doc, filters::FilterContext& context)>& op,
                      bool depthChanged = false);
    // The document's selection, colours and the progress bar, for a pixel
    // algorithm.
    filters::FilterContext MakeContext();
    // The start of a preview dialog's command: a float is merged into the
    // picture, and the saved copy made; null (the user was told) without
    // memory for it.
    std::unique_ptr<PreviewSession> BeginPreview();
    // After a dialog's command: the progress bar cleared, the picture
    // repainted, the menus refreshed, and with depthChanged the colour bar
    // and swatches.
    void EndCommand(bool depthChanged);

    // The window's own messages: 0x400 progress, 0x401 a scan ready.
    void WMUser(intptr_t percent);
    void WMScanReady(intptr_t handle);

    // DocumentHost
    void paintSwatch(int which, platform::COLORREF colour) override;
    void setCaption(const QString& caption) override;
    void setStatusText(int panel, const QString& text) override;
    void UpdateMenuItems() override;
    void selectZoomEntry(int index) override;
    void repaintColorBar() override;
    void showColourUnder(int32_t index, platform::COLORREF colour) override;

    QString ProgramDir() const { return m_programDir; }
    const raster::TDibRecord& PatternImage() const;

    // A picture of the window for the program's run without a display:
    // holding a copy of picture with a selection, the pen chosen (its
    // "Pinselspitze" page shown) and the mouse over the picture.
    static bool SaveShot(const QString& path, const raster::TDibRecord& picture);

protected:
    bool event(QEvent* event) override;
    // Only "&Zurück zu Lumivox..." closes the window: Escape gives up a
    // float or text being placed and does nothing else; Enter presses no
    // default button.
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void buildMenus();
    void buildToolBars();
    // Runs a menu item as its table entry says.
    void runEntry(const MenuEntry& entry);
    void setProgress(int percent);
    // The open dialog for a picture, starting where the last one ended;
    // "" for Cancel.
    QString askPictureFile(const QString& caption);
    bool saveTo(const QString& path, int format);
    bool askJpegQuality(int format);
    void afterPixelCommand(bool depthChanged);

    QString m_programDir;
    QHash<QString, QAction*> m_actions; // by objectName
    QHash<QString, std::function<void()>> m_programCommands;
    std::array<std::unique_ptr<Tool>, ToolButtonCount> m_tools;
    std::array<QToolButton*, ToolButtonCount> m_toolButtons{};
    QButtonGroup* m_toolGroup = nullptr;
    ToolButton m_currentTool = ToolButton::ZoomBtn;
    QLabel* m_status[2] = {nullptr, nullptr};
    raster::DibGuard m_pattern;
    QString m_openFolder;
    QString m_saveFolder;
};

} // namespace imageeditor
