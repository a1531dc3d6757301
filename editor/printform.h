#pragma once
// The dialog "Bild drucken...": how large and where a picture is printed
// on the page, with a preview of the page, and the printer's set-up. The
// percentages and the four options are remembered in the settings store
// when the dialog is left with OK, and come back the next time it opens.
// PrintWithDialog runs the whole print: this dialog, then the page.

#include "export/printlayout.h"
#include "raster/dibrecord.h"

#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QLabel;
class QPrinter;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace editor {

// The printer set-up the dialog's "Drucker &einrichten..." runs: true when
// the user accepted a new set-up of printer. The program's own shows the
// system's print dialog.
using PrinterSetup = std::function<bool(QPrinter& printer, QWidget* parent)>;
// Replaces the printer set-up (tests answer it); an empty function brings
// back the program's own. Returns the one that was in place.
PrinterSetup SetPrinterSetup(PrinterSetup setup);

// The program's printer: one for the program's life, so a set-up chosen
// once holds for every later print.
QPrinter& ProgramPrinter();
// "Drucker &einrichten...": the set-up of the program's printer; true when
// the user accepted one.
bool RunPrinterSetup(QWidget* parent);

class TPrintForm : public QDialog {
    Q_OBJECT
public:
    // picture: shown in the preview, neither changed nor owned; it must
    // outlive the dialog. printer: the page the preview shows and the
    // set-up changes.
    TPrintForm(const raster::TDibRecord& picture, QPrinter& printer, QWidget* parent);

    // The options as the controls set them.
    exports::PrintOptions Options() const;
    // The printer's page in device pixels, as the preview takes it.
    QSize PageSize() const;

    void PrintSetupBtnClick();
    void BreitEditChange();
    void HochEditChange();
    void OkBtnClick();

    QWidget* PrintPaintBox = nullptr;
    QRadioButton* UseFullCheck = nullptr;
    QRadioButton* UserdefCheck = nullptr;
    QSpinBox* BreitEdit = nullptr;
    QSpinBox* HochEdit = nullptr;
    QCheckBox* SverhCheck = nullptr;
    QCheckBox* ZentrCheck = nullptr;
    QPushButton* PrintSetupBtn = nullptr;
    QPushButton* OkBtn = nullptr;
    QPushButton* CancelBtn = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    friend class PrintPreviewBox;
    void PrintPaintBoxPaint(QPainter& painter);
    // After a click on an option: the enabling and the preview.
    void OptionClick();
    void linkPercentages(bool fromWidth);
    void restoreSettings();
    void storeSettings() const;

    raster::TDibRecord m_picture;
    QPrinter& m_printer;
    QLabel* m_breitLabel = nullptr;
    QLabel* m_hochLabel = nullptr;
    bool m_linking = false;
};

// Asks with TPrintForm how to print picture and prints it on the
// program's printer under jobTitle. Nothing happens for Cancel; a picture
// without pixels or a printer that refuses the job is reported to the user.
// True when the page was printed.
bool PrintWithDialog(const raster::TDibRecord& picture, const QString& jobTitle, QWidget* parent);

// A made-up landscape (sky, sun, meadow) of the given size for the
// pictures of the dialogs; the caller owns it. No pixels when there is no
// memory for it.
raster::TDibRecord SampleLandscape(int width, int height);

// Saves the dialog as it opens for a landscape picture on an A4 portrait
// page, as PNG; false when it could not be written.
bool SavePrintFormShot(const QString& path);

} // namespace editor
