/*
 * Builds the settings page for a web photo album and reads it back. Every control starts from a
 * default-constructed exports::AlbumOptions, so the page opens with whatever defaults the exporter
 * declares, and Options() copies the controls back into a fresh AlbumOptions field by field. The
 * design list stays empty until LoadDesigns fills it and records the folder that Options() joins
 * the chosen name to, so LoadDesigns must run first for DesignFolder to be set. The create button
 * writes nothing itself: its click is passed on as the signal WebgoBtnClicked for the owner to act
 * on.
 */
#include "editor/webalbumpage.h"

#include "editor/banner.h"
#include "editor/colorbox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace editor {

namespace {

// The range is set before the value, so QSpinBox clamps a value outside it: spin("AnzEd", 1, 50,
// 60, p) shows 50. The width bounds keep every spin box in a form equally narrow.
QSpinBox* spin(const char* name, int low, int high, int value, QWidget* parent)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(low, high);
    box->setValue(value);
    box->setMinimumWidth(90);
    box->setMaximumWidth(120);
    return box;
}

// A single-line text box at least 260 pixels wide, the same minimum FreeText is given below.
QLineEdit* edit(const char* name, const QString& text, QWidget* parent)
{
    auto* box = new QLineEdit(text, parent);
    box->setObjectName(QLatin1String(name));
    box->setMinimumWidth(260);
    return box;
}

// A label that names its control, so tests and screen readers find the pair.
QLabel* labelFor(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

} // namespace

WebAlbumPage::WebAlbumPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("WebAlbumPage"));
    // Changing a default in AlbumOptions changes what the page opens with; nothing here repeats
    // those values.
    const exports::AlbumOptions defaults;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(MakeBanner(QStringLiteral("Web FotoAlbum - Die Bilder der Show als Web-Seiten speichern"), this));

    auto* design = new QHBoxLayout;
    TemplateBox = new QComboBox(this);
    TemplateBox->setObjectName(QStringLiteral("TemplateBox"));
    TemplateBox->setMinimumWidth(200);
    design->addWidget(labelFor(QStringLiteral("Desgin-Vorlage:"), TemplateBox, this));
    design->addWidget(TemplateBox);
    design->addStretch(1);
    layout->addLayout(design);

    WebPages = new QTabWidget(this);
    WebPages->setObjectName(QStringLiteral("WebPages"));

    // The overview page.
    auto* overview = new QWidget(WebPages);
    overview->setObjectName(QStringLiteral("OverviewSheet"));
    auto* overviewLayout = new QHBoxLayout(overview);
    auto* page = new QGroupBox(QStringLiteral("\u00dcbersicht"), overview);
    page->setObjectName(QStringLiteral("OverviewGroup"));
    auto* pageForm = new QFormLayout(page);
    CaptionED = edit("CaptionED", defaults.Caption, page);
    FreeText = new QPlainTextEdit(defaults.FreeText, page);
    FreeText->setObjectName(QStringLiteral("FreeText"));
    FreeText->setMinimumWidth(260);
    FreeText->setMaximumHeight(70);
    // These ranges are the only limits the page puts on the numbers; Options() passes the values
    // on unchecked.
    AnzEd = spin("AnzEd", 1, 50, defaults.PerRow, page);
    BorderEd = spin("BorderEd", 0, 10, defaults.Border, page);
    BKColorBox = new ColorBox("BKColorBox", page);
    BKColorBox->setColour(defaults.BackColor);
    BKColorBox2 = new ColorBox("BKColorBox2", page);
    BKColorBox2->setColour(defaults.BackColor2);
    backlink = new QCheckBox(QStringLiteral("Link zur KOR-VAN Homepage einf\u00fcgen - vielen Dank!"), page);
    backlink->setObjectName(QStringLiteral("backlink"));
    backlink->setChecked(defaults.BackLink);
    pageForm->addRow(labelFor(QStringLiteral("\u00dcberschrift:"), CaptionED, page), CaptionED);
    pageForm->addRow(labelFor(QStringLiteral("Freier Text:"), FreeText, page), FreeText);
    pageForm->addRow(labelFor(QStringLiteral("Anzahl pro Zeilte:"), AnzEd, page), AnzEd);
    pageForm->addRow(labelFor(QStringLiteral("Rahmenbreite:"), BorderEd, page), BorderEd);
    pageForm->addRow(labelFor(QStringLiteral("Hintergrundfarbe:"), BKColorBox, page), BKColorBox);
    pageForm->addRow(labelFor(QStringLiteral("Hintergrundfarbe 2:"), BKColorBox2, page), BKColorBox2);
    pageForm->addRow(backlink);
    // Stretch factors 2 and 1: of the spare width, the overview group takes two thirds and the
    // thumbnail group one third.
    overviewLayout->addWidget(page, 2);

    auto* thumbs = new QGroupBox(QStringLiteral("Vorschaubilder"), overview);
    thumbs->setObjectName(QStringLiteral("ThumbGroup"));
    auto* thumbForm = new QFormLayout(thumbs);
    WebBreitEd = spin("WebBreitEd", 1, 1000, defaults.ThumbWidth, thumbs);
    WebHochEd = spin("WebHochEd", 1, 1000, defaults.ThumbHeight, thumbs);
    thumbForm->addRow(labelFor(QStringLiteral("Breite:"), WebBreitEd, thumbs), WebBreitEd);
    thumbForm->addRow(labelFor(QStringLiteral("H\u00f6he:"), WebHochEd, thumbs), WebHochEd);
    auto* fit = new QLabel(QStringLiteral("Die Vorschaubilder behalten ihr Seitenverh\u00e4ltnis und passen in "
                                          "diese Gr\u00f6\u00dfe."),
                           thumbs);
    fit->setWordWrap(true);
    thumbForm->addRow(fit);
    // AlignTop keeps the shorter thumbnail group at the top instead of stretching it to the
    // overview group's height.
    overviewLayout->addWidget(thumbs, 1, Qt::AlignTop);
    WebPages->addTab(overview, QStringLiteral("\u00dcbersicht"));

    // The detail pages.
    auto* detail = new QWidget(WebPages);
    detail->setObjectName(QStringLiteral("DetailSheet"));
    auto* detailForm = new QFormLayout(detail);
    Caption2ED = edit("Caption2ED", defaults.Caption2, detail);
    Border2ED = spin("Border2ED", 0, 10, defaults.Border2, detail);
    detailForm->addRow(labelFor(QStringLiteral("\u00dcberschrift:"), Caption2ED, detail), Caption2ED);
    detailForm->addRow(labelFor(QStringLiteral("Rahmenbreite:"), Border2ED, detail), Border2ED);
    WebPages->addTab(detail, QStringLiteral("Detail Seite"));

    // Uploading.
    auto* upload = new QLabel(
        QStringLiteral(
            "Das Web FotoAlbum besteht aus der \u00dcbersichtsseite, die Sie beim Erstellen benannt haben, und "
            "den drei Ordnern \"html\", \"pics\" und \"mini\" daneben.\n\n"
            "Um das Album im Internet zu ver\u00f6ffentlichen, laden Sie die \u00dcbersichtsseite und die drei "
            "Ordner mit allen Dateien darin mit einem FTP-Programm in ein Verzeichnis Ihrer Homepage hoch. "
            "Die Adresse des Servers, Ihren Benutzernamen und Ihr Kennwort erfahren Sie von Ihrem "
            "Internet-Anbieter.\n\n"
            "Lassen Sie die Ordner und Dateinamen dabei unver\u00e4ndert: Die Seiten verweisen \u00fcber diese "
            "Namen aufeinander."),
        WebPages);
    upload->setObjectName(QStringLiteral("UploadInfo"));
    upload->setWordWrap(true);
    upload->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The margin keeps the wrapped text off the edges of the tab.
    upload->setMargin(8);
    WebPages->addTab(upload, QStringLiteral("Informationen zum Hochladen"));
    layout->addWidget(WebPages);

    auto* buttons = new QHBoxLayout;
    WebgoBtn = MakeToolButton(this, "WebgoBtn", QStringLiteral("Web FotoAlbum erstellen..."), QStyle::SP_DriveNetIcon,
                              QStringLiteral("Web FotoAlbum erstellen"));
    WebgoBtn->setMinimumHeight(40);
    buttons->addWidget(WebgoBtn);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addStretch(1);

    // The click is forwarded as the page's own signal; the receiver reads Options() to get the
    // settings.
    connect(WebgoBtn, &QToolButton::clicked, this, &WebAlbumPage::WebgoBtnClicked);
}

// Clearing first makes a repeated call replace the list rather than add to it. A folder with no
// designs leaves the box empty with index -1, which Options() reads as no design.
void WebAlbumPage::LoadDesigns(const QString& templateFolder)
{
    m_templateFolder = templateFolder;
    TemplateBox->clear();
    TemplateBox->addItems(exports::DesignNames(templateFolder));
    if (TemplateBox->count() > 0)
        TemplateBox->setCurrentIndex(0);
}

exports::AlbumOptions WebAlbumPage::Options() const
{
    exports::AlbumOptions options;
    // With no design listed the index is -1 and DesignFolder keeps its default. QDir::filePath
    // adds the separator: folder "/t" and design "classic" give "/t/classic".
    if (TemplateBox->currentIndex() >= 0)
        options.DesignFolder = QDir(m_templateFolder).filePath(TemplateBox->currentText());
    options.Caption = CaptionED->text();
    options.FreeText = FreeText->toPlainText();
    options.PerRow = AnzEd->value();
    options.Border = BorderEd->value();
    options.ThumbWidth = WebBreitEd->value();
    options.ThumbHeight = WebHochEd->value();
    options.BackLink = backlink->isChecked();
    options.BackColor = BKColorBox->colour();
    options.BackColor2 = BKColorBox2->colour();
    options.Caption2 = Caption2ED->text();
    options.Border2 = Border2ED->value();
    return options;
}

// Renders the page off screen into a picture; a QApplication must already exist. The page has no
// parent and lives on the stack, so it is gone when the function returns. processEvents lets the
// show and the layout take effect before grab() paints the widget into a pixmap.
bool SaveWebAlbumPageShot(const QString& path)
{
    WebAlbumPage page(nullptr);
    page.LoadDesigns(exports::TemplateFolder());
    page.resize(900, 560);
    page.show();
    QApplication::processEvents();
    return page.grab().save(path, "PNG");
}

} // namespace editor
