/*
 * A modal dialog for how a picture is printed (full page or percentages of the page, aspect,
 * centring) with a preview of the page, and the functions that run it and print. One printer is
 * shared by the whole program and made on first use; the printer setup is a replaceable function
 * that shows the system print dialog by default. TPrintForm reads its options from the settings
 * section "Drucken" when built and writes them back only on OK. With the aspect kept, a change to
 * one percentage derives the other, and m_linking keeps the spin boxes' signals from looping.
 * PrintWithDialog checks the picture, runs the form, takes its options after it closes and maps
 * the print outcome to an error message.
 */
#include "editor/printform.h"

#include "editor/banner.h"
#include "platform/dialogscript.h"
#include "platform/gdi.h"
#include "platform/msgbox.h"
#include "platform/settings.h"
#include "raster/dibguard.h"
#include "raster/drawdib.h"
#include "raster/rasterio.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>

namespace editor {

namespace {
// The settings section that every key stored by the form goes under.
const QString kSection = QStringLiteral("Drucken");

bool systemPrinterSetup(QPrinter& printer, QWidget* parent)
{
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Drucker einrichten"));
    // The dialog offers printing to a file and the page size.
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    // True only when the dialog was accepted.
    return platform::ExecDialog(dialog) == QDialog::Accepted;
}

PrinterSetup& printerSetup()
{
    // Made on first use with the system dialog, so the hook exists before any call replaces it.
    static PrinterSetup setup = systemPrinterSetup;
    return setup;
}

QPrinter* g_printer = nullptr;
} // namespace

PrinterSetup SetPrinterSetup(PrinterSetup setup)
{
    PrinterSetup previous = printerSetup();
    // An empty function puts the system dialog back; the previous hook is returned so a caller can
    // restore it.
    printerSetup() = setup ? std::move(setup) : PrinterSetup(systemPrinterSetup);
    return previous;
}

QPrinter& ProgramPrinter()
{
    // Every call returns the same printer, so setup changes carry over between dialogs and prints.
    if (!g_printer) {
        g_printer = new QPrinter(QPrinter::HighResolution);
        // Released while the application still exists, as a printer needs.
        qAddPostRoutine([] {
            delete g_printer;
            g_printer = nullptr;
        });
    }
    return *g_printer;
}

// The preview: the page as a white sheet and the picture on it.
class PrintPreviewBox : public QWidget {
public:
    explicit PrintPreviewBox(TPrintForm& form) : QWidget(&form), m_form(form)
    {
        setObjectName(QStringLiteral("PrintPaintBox"));
        // A square of fixed size, the box the exports preview functions lay the page into.
        setFixedSize(exports::kPreviewBox, exports::kPreviewBox);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The form paints, so the preview always follows the current options and page.
        m_form.PrintPaintBoxPaint(painter);
    }

private:
    TPrintForm& m_form;
};

// The picture and printer are held by reference and must outlive the form.
TPrintForm::TPrintForm(const raster::TDibRecord& picture, QPrinter& printer, QWidget* parent)
    : QDialog(parent), m_picture(picture), m_printer(printer)
{
    setObjectName(QStringLiteral("TPrintForm"));
    setWindowTitle(QStringLiteral("Bild drucken..."));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    auto* columns = new QHBoxLayout;
    layout->addLayout(columns);

    auto* previewColumn = new QVBoxLayout;
    previewColumn->addWidget(new QLabel(QStringLiteral("Vorschau:"), this));
    PrintPaintBox = new PrintPreviewBox(*this);
    previewColumn->addWidget(PrintPaintBox);
    previewColumn->addStretch(1);
    columns->addLayout(previewColumn);

    auto* optionColumn = new QVBoxLayout;
    columns->addLayout(optionColumn);
    auto* sizeGroup = new QGroupBox(QStringLiteral("Druckgr\u00f6\u00dfe"), this);
    auto* sizeGrid = new QGridLayout(sizeGroup);
    UseFullCheck = new QRadioButton(QStringLiteral("Seite voll nutzen"), sizeGroup);
    UseFullCheck->setObjectName(QStringLiteral("UseFullCheck"));
    UserdefCheck = new QRadioButton(QStringLiteral("Benutzerdefiniert"), sizeGroup);
    UserdefCheck->setObjectName(QStringLiteral("UserdefCheck"));
    BreitEdit = new QSpinBox(sizeGroup);
    BreitEdit->setObjectName(QStringLiteral("BreitEdit"));
    HochEdit = new QSpinBox(sizeGroup);
    HochEdit->setObjectName(QStringLiteral("HochEdit"));
    for (QSpinBox* box : {BreitEdit, HochEdit}) {
        // 1 to 100, starting at 50 until restoreSettings reads stored values.
        box->setRange(1, 100);
        box->setValue(50);
    }
    m_breitLabel = new QLabel(QStringLiteral("Breite in %:"), sizeGroup);
    m_breitLabel->setBuddy(BreitEdit);
    m_hochLabel = new QLabel(QStringLiteral("H\u00f6he in %:"), sizeGroup);
    m_hochLabel->setBuddy(HochEdit);
    sizeGrid->addWidget(UseFullCheck, 0, 0, 1, 2);
    sizeGrid->addWidget(UserdefCheck, 1, 0, 1, 2);
    sizeGrid->addWidget(m_breitLabel, 2, 0);
    sizeGrid->addWidget(BreitEdit, 2, 1);
    sizeGrid->addWidget(m_hochLabel, 3, 0);
    sizeGrid->addWidget(HochEdit, 3, 1);
    optionColumn->addWidget(sizeGroup);

    auto* optionGroup = new QGroupBox(QStringLiteral("Druckoptionen"), this);
    auto* optionLayout = new QVBoxLayout(optionGroup);
    SverhCheck = new QCheckBox(QStringLiteral("Seitenverh\u00e4ltnis beibehalten"), optionGroup);
    SverhCheck->setObjectName(QStringLiteral("SverhCheck"));
    ZentrCheck = new QCheckBox(QStringLiteral("Zentrierte Ausgabe"), optionGroup);
    ZentrCheck->setObjectName(QStringLiteral("ZentrCheck"));
    optionLayout->addWidget(SverhCheck);
    optionLayout->addWidget(ZentrCheck);
    optionColumn->addWidget(optionGroup);

    PrintSetupBtn = new QPushButton(QStringLiteral("Drucker &einrichten..."), this);
    PrintSetupBtn->setObjectName(QStringLiteral("PrintSetupBtn"));
    optionColumn->addWidget(PrintSetupBtn);
    optionColumn->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    OkBtn = new QPushButton(QStringLiteral("&OK"), this);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("A&bbrechen"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    buttons->addWidget(OkBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    // The dialog takes its layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    UseFullCheck->setChecked(true);
    SverhCheck->setChecked(true);
    ZentrCheck->setChecked(true);
    // Keys not stored yet keep these defaults: full page, aspect kept, centred, 50 %.
    restoreSettings();

    connect(UseFullCheck, &QRadioButton::clicked, this, &TPrintForm::OptionClick);
    // Choosing a user-defined size also links the height to the width.
    connect(UserdefCheck, &QRadioButton::clicked, this, [this] {
        OptionClick();
        BreitEditChange();
    });
    connect(SverhCheck, &QCheckBox::clicked, this, &TPrintForm::OptionClick);
    connect(ZentrCheck, &QCheckBox::clicked, this, &TPrintForm::OptionClick);
    // setValue inside linkPercentages fires these again; m_linking stops that.
    connect(BreitEdit, &QSpinBox::valueChanged, this, &TPrintForm::BreitEditChange);
    connect(HochEdit, &QSpinBox::valueChanged, this, &TPrintForm::HochEditChange);
    connect(PrintSetupBtn, &QPushButton::clicked, this, &TPrintForm::PrintSetupBtnClick);
    connect(OkBtn, &QPushButton::clicked, this, &TPrintForm::OkBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    // The dialog opens with the height matched to the width, as a change of
    // the width would.
    OptionClick();
    BreitEditChange();
}

void TPrintForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centred on every show.
    CentreOnScreen(*this);
}

exports::PrintOptions TPrintForm::Options() const
{
    exports::PrintOptions options;
    // Both percentages are read even when the full page is chosen.
    options.fullPage = UseFullCheck->isChecked();
    options.widthPercent = BreitEdit->value();
    options.heightPercent = HochEdit->value();
    options.keepAspect = SverhCheck->isChecked();
    options.centred = ZentrCheck->isChecked();
    return options;
}

QSize TPrintForm::PageSize() const
{
    // In the printer's device units, so it follows any setup change.
    return {m_printer.width(), m_printer.height()};
}

void TPrintForm::OptionClick()
{
    // The percentages count only for a size of the user's own.
    const bool userdef = UserdefCheck->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(BreitEdit), static_cast<QWidget*>(HochEdit),
                       static_cast<QWidget*>(m_breitLabel), static_cast<QWidget*>(m_hochLabel)})
        w->setEnabled(userdef);
    PrintPaintBox->update();
}

void TPrintForm::BreitEditChange()
{
    linkPercentages(true);
}

void TPrintForm::HochEditChange()
{
    linkPercentages(false);
}

// With the aspect kept, the other percentage follows the one just set
// (the one set is written last, as it may be derived back).
void TPrintForm::linkPercentages(bool fromWidth)
{
    // A spin box set below calls back in here; the guard ends that.
    if (m_linking)
        return;
    m_linking = true;
    if (SverhCheck->isChecked()) {
        // The picture's size in pixels goes into the link.
        const QSize picture(raster::DibWidth(m_picture), raster::DibHeight(m_picture));
        const int width = BreitEdit->value(), height = HochEdit->value();
        const exports::Percentages p = fromWidth ? exports::LinkFromWidth(width, height, PageSize(), picture)
                                                 : exports::LinkFromHeight(width, height, PageSize(), picture);
        QSpinBox* set = fromWidth ? BreitEdit : HochEdit;
        QSpinBox* other = fromWidth ? HochEdit : BreitEdit;
        other->setValue(fromWidth ? p.height : p.width);
        set->setValue(fromWidth ? p.width : p.height);
    }
    // The preview is redrawn whether or not the aspect is kept.
    m_linking = false;
    PrintPaintBox->update();
}

bool RunPrinterSetup(QWidget* parent)
{
    // The hook on the shared printer; true when accepted.
    return printerSetup()(ProgramPrinter(), parent);
}

void TPrintForm::PrintSetupBtnClick()
{
    // Whether accepted or not, the preview is redrawn.
    printerSetup()(m_printer, this);
    // The page may have changed its size or turned.
    PrintPaintBox->update();
}

void TPrintForm::OkBtnClick()
{
    // Only OK stores the options; Cancel leaves the stored ones as they were.
    storeSettings();
    accept();
}

void TPrintForm::PrintPaintBoxPaint(QPainter& painter)
{
    const QSize page = PageSize();
    const QRect sheet = exports::PreviewPageRect(page);
    // An empty page draws nothing at all.
    if (sheet.isEmpty())
        return;
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    // Shrunk by one so the outline falls inside the sheet.
    painter.drawRect(sheet.adjusted(0, 0, -1, -1));
    // With no picture only the blank sheet shows.
    if (!m_picture.Bits)
        return;
    const int w = raster::DibWidth(m_picture), h = raster::DibHeight(m_picture);
    const QRect r = exports::PreviewPictureRect(page, QSize(w, h), Options());
    platform::WindowDC dc(&painter);
    // The whole picture is stretched into the rectangle worked out for the current options.
    raster::DrawDib(&dc, r.x(), r.y(), r.width(), r.height(), m_picture, 0, 0, w, h, true, platform::SRCCOPY,
                    true, nullptr);
}

void TPrintForm::restoreSettings()
{
    using platform::Settings;
    // The spin boxes keep a stored value within 1..100.
    BreitEdit->setValue(Settings::readInteger(kSection, QStringLiteral("Breite"), BreitEdit->value()));
    HochEdit->setValue(Settings::readInteger(kSection, QStringLiteral("Hoehe"), HochEdit->value()));
    // Radio buttons are set both ways, so exactly one is checked.
    const bool userdef = Settings::readBool(kSection, QStringLiteral("Benutzerdefiniert"), false);
    UseFullCheck->setChecked(!userdef);
    UserdefCheck->setChecked(userdef);
    SverhCheck->setChecked(Settings::readBool(kSection, QStringLiteral("Seitenverhaeltnis"), true));
    ZentrCheck->setChecked(Settings::readBool(kSection, QStringLiteral("Zentriert"), true));
}

void TPrintForm::storeSettings() const
{
    using platform::Settings;
    Settings::writeInteger(kSection, QStringLiteral("Breite"), BreitEdit->value());
    Settings::writeInteger(kSection, QStringLiteral("Hoehe"), HochEdit->value());
    Settings::writeBool(kSection, QStringLiteral("Benutzerdefiniert"), UserdefCheck->isChecked());
    Settings::writeBool(kSection, QStringLiteral("Seitenverhaeltnis"), SverhCheck->isChecked());
    Settings::writeBool(kSection, QStringLiteral("Zentriert"), ZentrCheck->isChecked());
}

bool PrintWithDialog(const raster::TDibRecord& picture, const QString& jobTitle, QWidget* parent)
{
    // No picture: an error, and no dialog.
    if (!picture.Bits) {
        platform::ShowError(QStringLiteral("Es ist kein Bild zum Drucken da."));
        return false;
    }
    QPrinter& printer = ProgramPrinter();
    exports::PrintOptions options;
    {
        TPrintForm form(picture, printer, parent);
        if (platform::ExecDialog(form) != QDialog::Accepted)
            return false;
        options = form.Options();
    }
    switch (exports::PrintPicture(picture, printer, options, jobTitle)) {
    case exports::PrintOutcome::Printed:
        return true;
    case exports::PrintOutcome::NoPicture:
        platform::ShowError(QStringLiteral("Es ist kein Bild zum Drucken da."));
        return false;
    case exports::PrintOutcome::NotStarted:
        // A print that did not start falls through to the error below.
        break;
    }
    platform::ShowError(QStringLiteral("Der Drucker hat den Auftrag nicht angenommen. Bitte pr\u00fcfen Sie die "
                                       "Druckereinrichtung."));
    return false;
}

raster::TDibRecord SampleLandscape(int width, int height)
{
    raster::TDibRecord picture;
    raster::newdib(&picture, width, height, 24, nullptr, 0);
    // A failed allocation returns the empty record.
    if (!picture.Bits)
        return picture;
    // Example: height 400 puts the horizon at row 240.
    const int horizon = height * 3 / 5;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = raster::DibRow(picture, y);
        for (int x = 0; x < width; ++x) {
            int r, g, b;
            if (y < horizon) {
                // Sky, lighter towards the horizon.
                r = 70 + 140 * y / horizon;
                g = 130 + 100 * y / horizon;
                b = 230;
            } else {
                // Meadow with a gentle wave of darker green.
                const int wave = (x * 7 / std::max(1, width / 8) + y) % 24;
                r = 60 + wave;
                // Green falls by up to 40 towards the bottom row.
                g = 150 - 40 * (y - horizon) / std::max(1, height - horizon) + wave;
                b = 50;
            }
            // Bytes go in blue, green, red order.
            row[3 * x] = uint8_t(b);
            row[3 * x + 1] = uint8_t(g);
            row[3 * x + 2] = uint8_t(r);
        }
    }
    // Example: 600 x 400 gives a sun of radius 66 centred at (450, 80).
    const int sun = std::max(2, height / 6);
    raster::FilledEllipse(picture, width * 3 / 4 - sun, height / 5 - sun, width * 3 / 4 + sun, height / 5 + sun,
                          platform::RGB(255, 220, 60));
    return picture;
}

bool SavePrintFormShot(const QString& path)
{
    // Held by DibGuard for the whole function; a failed allocation returns false.
    raster::DibGuard picture(SampleLandscape(600, 400));
    if (!picture)
        return false;
    // A local A4 portrait PDF printer gives a fixed page shape and leaves the shared printer as it
    // is.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    TPrintForm form(picture.get(), printer, nullptr);
    form.adjustSize();
    // grab renders the form without showing it; the result is whether the PNG was saved.
    return form.grab().save(path, "PNG");
}

} // namespace editor
