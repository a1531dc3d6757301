#include "imageeditor/dibmainform.h"

#include "filters/colour.h"
#include "filters/convolve.h"
#include "filters/depth.h"
#include "filters/effects.h"
#include "filters/filterrecord.h"
#include "filters/messages.h"
#include "filters/palfile.h"
#include "filters/geometry.h"
#include "imageeditor/clipboard.h"
#include "imageeditor/colorpanel.h"
#include "imageeditor/configbars.h"
#include "imageeditor/dialogs/dialogcommands.h"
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
#include <QLabel>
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

const QString kCaption = QStringLiteral("Lumivox: Pictorion");

// A tool button's picture: its cursor's drawing, with a letter in the
// lower right corner where one is given.
QIcon toolIcon(int cursor, const char* badge)
{
    QPixmap pixmap = PictorionCursor(cursor).pixmap();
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
        painter.strokePath(path, QPen(Qt::white, 3));
        painter.fillPath(path, Qt::black);
    }
    return QIcon(pixmap);
}

QString programFolderOf(const QString& given)
{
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

    MDIChild1 = new TMDIChild(this);
    MDIChild1->setWindowHost(this);
    ToolPages = new ToolOptionPages(MDIChild1->toolOptions(), this);
    RightSidePanel = new ColorPanel(this);
    RightSidePanel->setDocument(&document());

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

    buildMenus();
    buildToolBars();

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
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

    ToolPages->onZoomEntry = [this](int index) {
        int num = 1, den = 1;
        ZoomFromBoxIndex(index, num, den);
        SetZoom(num, den);
    };
    ToolPages->onLoadPattern = [this] { LoadPattBtnClick(); };
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] { UpdateMenuItems(); });

    // The first document: a white 320 x 200 picture.
    platform::Randomize();
    raster::DibGuard first;
    raster::newdib(first.out(), 320, 200, 24, nullptr, 0);
    if (first)
        std::memset(first->Bits, 0xFF, raster::DibSizeImage(first.get()));
    if (NewWindow(first.get(), QStringLiteral("NONAME")))
        first.release();
    chooseTool(ToolButton::ZoomBtn);
    RegisterDialogCommands(*this);
    resize(900, 640);
}

TDIBMainForm::~TDIBMainForm()
{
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

QAction* TDIBMainForm::action(const QString& text) const
{
    return m_actions.value(text, nullptr);
}

QAction* TDIBMainForm::addItem(QMenu* menu, const char* name, const char* text, const QKeySequence& keys,
                               std::function<void()> run)
{
    QAction* item = menu->addAction(QString::fromUtf8(text));
    item->setObjectName(QString::fromLatin1(name));
    if (!keys.isEmpty())
        item->setShortcut(keys);
    connect(item, &QAction::triggered, this, [this, run = std::move(run)] {
        run();
        UpdateMenuItems();
    });
    m_actions.insert(item->text(), item);
    return item;
}

QMenu* TDIBMainForm::addMenu(QMenu* parent, const char* name, const char* text)
{
    QMenu* menu = parent ? parent->addMenu(QString::fromUtf8(text)) : MainMenu->addMenu(QString::fromUtf8(text));
    menu->setObjectName(QString::fromLatin1(name));
    menu->menuAction()->setObjectName(QString::fromLatin1(name) + QStringLiteral("Item"));
    m_actions.insert(menu->title(), menu->menuAction());
    return menu;
}

void TDIBMainForm::buildMenus()
{
    MainMenu = new QMenuBar(this);
    MainMenu->setObjectName(QStringLiteral("MainMenu"));
    auto dialog = [this](const char* text) { return [this, t = QString::fromUtf8(text)] { runMenuCommand(t); }; };
    const auto& command = dialog;
    Document& doc = document();

    QMenu* file = addMenu(nullptr, "Datei1", "&Datei");
    addItem(file, "Neu1", "&Neu...", QKeySequence(Qt::CTRL | Qt::Key_N), [this] { NewItemClick(); });
    addItem(file, "ffnen1", "Ö&ffnen...", QKeySequence(Qt::CTRL | Qt::Key_O), [this] { OpenItemClick(); });
    addItem(file, "Speichern1", "S&peichern", QKeySequence(Qt::CTRL | Qt::Key_S), [this] { SaveItemClick(); });
    addItem(file, "Speichernunter1", "Speichern &unter...", QKeySequence(Qt::Key_F12), [this] { SaveAsItemClick(); });
    file->addSeparator();
    addItem(file, "Scannerauswhlen1", "Scanner auswä&hlen...", {}, [this] { platform::TWAIN_SelectScanner(this); });
    addItem(file, "Bildscannen1", "Bild &scannen...", {}, [this] { platform::TWAIN_ScanImage(this); });
    file->addSeparator();
    addItem(file, "Drucken1", "&Drucken...", QKeySequence(Qt::CTRL | Qt::Key_P), dialog("&Drucken..."));
    addItem(file, "Druckereinrichten1", "Drucker &einrichten...", {}, dialog("Drucker &einrichten..."));
    file->addSeparator();
    addItem(file, "ZurckzuLumivox1", "&Zurück zu Lumivox...", {}, [this] { BackToLumivoxClick(); });

    QMenu* edit = addMenu(nullptr, "Bearbeiten1", "&Bearbeiten");
    addItem(edit, "Rckgngig1", "&Rückgängig", QKeySequence(Qt::CTRL | Qt::Key_Z), [&doc] {
        if (doc.UndoCount > 0)
            doc.LoadFromUndo();
    });
    edit->addSeparator();
    addItem(edit, "Ausschneiden1", "&Ausschneiden", QKeySequence(Qt::CTRL | Qt::Key_X),
            [&doc] { Cut(doc, *QGuiApplication::clipboard()); });
    addItem(edit, "CopyItem", "&Kopieren", QKeySequence(Qt::CTRL | Qt::Key_C),
            [&doc] { CopyItemClick(doc, *QGuiApplication::clipboard()); });
    QMenu* paste = addMenu(edit, "Einfgen1", "&Einfügen");
    addItem(paste, "AlsBild1", "Als neues &Bild", QKeySequence(Qt::CTRL | Qt::Key_V), [this] {
        raster::DibGuard pasted(AlsBild1Click(*QGuiApplication::clipboard()));
        if (NewWindow(pasted.get(), QString()))
            pasted.release();
    });
    addItem(paste, "AlsAuswahl1", "Als neue &Auswahl", QKeySequence(Qt::CTRL | Qt::Key_E),
            [&doc] { PasteAlsAuswahl(doc, *QGuiApplication::clipboard(), false); });
    addItem(paste, "AlsTransparenteAuswahl1", "Als &transparente Auswahl",
            QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_E),
            [&doc] { PasteAlsAuswahl(doc, *QGuiApplication::clipboard(), true); });
    addItem(edit, "Lschen1", "&Löschen", QKeySequence(Qt::Key_Delete), [&doc] { Lschen1Click(doc); });
    addItem(edit, "Zwischenablagelschen1", "&Zwischenablage löschen", {},
            [] { ClearClipboard(*QGuiApplication::clipboard()); });

    QMenu* view = addMenu(nullptr, "Betrachten1", "B&etrachten");
    QMenu* larger = addMenu(view, "Vergrert1", "Vergrößert");
    for (int n = 2; n <= 16; ++n) {
        const QByteArray text = (n < 10 ? QStringLiteral("&%1:1").arg(n) : QStringLiteral("%1:1").arg(n)).toUtf8();
        const QByteArray name = QStringLiteral("Zoom%1zu1").arg(n).toLatin1();
        addItem(larger, name.constData(), text.constData(), {}, [this, n] { SetZoom(n, 1); });
    }
    QMenu* smaller = addMenu(view, "Verkleinert1", "Verkleinert");
    for (int d = 2; d <= 16; ++d) {
        const QByteArray text = (d < 10 ? QStringLiteral("1:&%1").arg(d) : QStringLiteral("1:%1").arg(d)).toUtf8();
        const QByteArray name = QStringLiteral("Zoom1zu%1").arg(d).toLatin1();
        addItem(smaller, name.constData(), text.constData(), {}, [this, d] { SetZoom(1, d); });
    }
    addItem(view, "Nichtvergrert1", "&Nicht vergrößert (1:1)", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_N),
            [this] { SetZoom(1, 1); });
    view->addSeparator();
    addItem(view, "Werkzeugleisten1", "Werkzeugleisten...", {}, [this] { ConfigBarsClick(); });

    QMenu* picture = addMenu(nullptr, "Bild1", "B&ild");
    addItem(picture, "Horizontalspiegeln1", "&Horizontal spiegeln", QKeySequence(Qt::CTRL | Qt::Key_I),
            command("&Horizontal spiegeln"));
    addItem(picture, "Vertikalspiegeln1", "&Vertikal spiegeln", QKeySequence(Qt::CTRL | Qt::Key_M),
            command("&Vertikal spiegeln"));
    addItem(picture, "Rotieren1", "&Rotieren...", QKeySequence(Qt::CTRL | Qt::Key_R), dialog("&Rotieren..."));
    picture->addSeparator();
    addItem(picture, "ZurAuswahlverkleinern1", "Zur Auswahl ver&kleinern", QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_S),
            command("Zur Auswahl ver&kleinern"));
    addItem(picture, "Randhinzufgen1", "R&and hinzufügen...", {}, dialog("R&and hinzufügen..."));
    addItem(picture, "Leinwandgrendern1", "&Leinwandgröße ändern...", {}, dialog("&Leinwandgröße ändern..."));
    addItem(picture, "Grendern1", "&Größe ändern...", QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_R),
            dialog("&Größe ändern..."));

    QMenu* colours = addMenu(nullptr, "Farben1", "F&arben");
    QMenu* adjust = addMenu(colours, "Anpassen1", "&Anpassen");
    addItem(adjust, "HelligkeitKontrast1", "&Helligkeit, Kontrast und Sättigung...", {},
            dialog("&Helligkeit, Kontrast und Sättigung..."));
    addItem(adjust, "GammaKorrektur1", "Gamma  &Korrektur...", {}, dialog("Gamma  &Korrektur..."));
    addItem(adjust, "GlanzlichtMitteSchatten1", "&Glanzlicht, Mitte, Schatten...", {},
            dialog("&Glanzlicht, Mitte, Schatten..."));
    addItem(adjust, "RotGrnBlau1", "&Rot/Grün/Blau...", {}, dialog("&Rot/Grün/Blau..."));
    addItem(colours, "Colorieren1", "&Colorieren...", {}, dialog("&Colorieren..."));
    colours->addSeparator();
    addItem(colours, "Graustufen1", "&Graustufen", {}, command("&Graustufen"));
    addItem(colours, "Farbverteilungoptimieren1", "&Farbverteilung optimieren", {}, command("&Farbverteilung optimieren"));
    addItem(colours, "Farbenumkehren1", "Farben &umkehren", {}, command("Farben &umkehren"));
    addItem(colours, "Tiefebeschrnken1", "Tiefe &beschränken...", {}, dialog("Tiefe &beschränken..."));
    addItem(colours, "Solarisieren1", "S&olarisieren...", {}, dialog("S&olarisieren..."));
    colours->addSeparator();
    QMenu* down = addMenu(colours, "Farbtiefeverkleinern1", "Farbtiefe ver&kleinern");
    addItem(down, "N2Farben1Bit1", "&2 Farben (1 Bit)...", {}, dialog("&2 Farben (1 Bit)..."));
    addItem(down, "N16Farben4Bit1", "&16 Farben (4 Bit)...", {}, dialog("&16 Farben (4 Bit)..."));
    addItem(down, "N256Farben8Bit1", "2&56 Farben (8 Bit)...", {}, dialog("2&56 Farben (8 Bit)..."));
    addItem(down, "XFarben1", "&X Farben (4 Bit/8 Bit)...", {}, dialog("&X Farben (4 Bit/8 Bit)..."));
    QMenu* up = addMenu(colours, "Farbtiefevergrern1", "Farbtiefe &vergrößern");
    addItem(up, "N16Farben4Bit2", "&16 Farben (4 Bit)", {}, command("&16 Farben (4 Bit)"));
    addItem(up, "N256Farben8Bit2", "2&56 Farben (8 Bit)", {}, command("2&56 Farben (8 Bit)"));
    addItem(up, "N16MillionenFarben1", "1&6 Millionen Farben (24 Bit)", {}, command("1&6 Millionen Farben (24 Bit)"));
    colours->addSeparator();
    addItem(colours, "PaletteladenBildanpassen1", "&Palette laden + Bild anpassen...", {},
            dialog("&Palette laden + Bild anpassen..."));
    addItem(colours, "Paletteladen1", "Palette &laden...", {}, dialog("Palette &laden..."));
    addItem(colours, "Palettespeichern1", "Palette &speichern...", {}, dialog("Palette &speichern..."));
    addItem(colours, "Paletteeditieren1", "Palette &editieren...", {}, dialog("Palette &editieren..."));
    addItem(colours, "BenutzteFarbenzhlen1", "&Benutzte Farben zählen", {}, command("&Benutzte Farben zählen"));

    QMenu* effects = addMenu(nullptr, "Effekte1", "E&ffekte");
    QMenu* edges = addMenu(effects, "EckFilter1", "&Eck Filter");
    QMenu* focus = addMenu(effects, "FokussierungsFilter1", "Foku&ssierungs Filter");
    QMenu* special = addMenu(effects, "SpezialFilter1", "Spe&zial Filter");
    for (const filters::BuiltInFilter& f : filters::builtInFilters()) {
        const QString item = QString::fromLatin1(f.item);
        QMenu* into = item.contains(QLatin1String("Emboss")) ? special
                      : item.contains(QLatin1String("oft")) || item.contains(QLatin1String("eich")) ||
                              item.contains(QLatin1String("harp")) || item.contains(QLatin1String("chrf"))
                          ? focus
                          : edges;
        addItem(into, f.item, f.caption, {}, command(f.caption));
    }
    addItem(special, "Erweitern1", "&Erweitern", {}, command("&Erweitern"));
    addItem(special, "Auswaschen1", "&Auswaschen", {}, command("&Auswaschen"));
    addItem(special, "MosaikEffekt1", "&Mosaik Effekt...", {}, dialog("&Mosaik Effekt..."));
    QMenu* noise = addMenu(effects, "Strungen1", "&Störungen");
    addItem(noise, "Hinzufgen1", "&Hinzufügen...", {}, dialog("&Hinzufügen..."));
    addItem(noise, "Entfernen1", "&Entfernen...", {}, dialog("&Entfernen..."));
    QMenu* deform = addMenu(effects, "Deformationen1", "&Deformationen");
    addItem(deform, "PerspektiveSchrgstellen1", "&Perspektive/Schrägstellen...", {},
            dialog("&Perspektive/Schrägstellen..."));
    addItem(deform, "Wlben1", "&Wölben...", {}, dialog("&Wölben..."));
    effects->addSeparator();
    addItem(effects, "Druckknopferstellen1", "Druckknopf erstellen...", {}, dialog("Druckknopf erstellen..."));
    addItem(effects, "Schattenhinzufgen1", "&Schatten hinzufügen...", {}, dialog("&Schatten hinzufügen..."));
    addItem(effects, "BenutzerdefinierteFilter1", "Benu&tzerdefinierte Filter...", {},
            dialog("Benu&tzerdefinierte Filter..."));

    QMenu* selection = addMenu(nullptr, "Auswahl1", "&Auswahl");
    addItem(selection, "Allesauswhlen1", "&Alles auswählen", QKeySequence(Qt::CTRL | Qt::Key_A), [&doc] { doc.SelectAll(); });
    addItem(selection, "Nichtauswhlen1", "&Nicht auswählen", QKeySequence(Qt::CTRL | Qt::Key_D),
            [&doc] { doc.SelectNone(); });
    addItem(selection, "Auswahlumkehren1", "Auswahl &umkehren", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_I),
            [&doc] { doc.InvertSelection(); });
    selection->addSeparator();
    addItem(selection, "VomUntergrundlsen1", "Vom Untergrund &lösen", QKeySequence(Qt::CTRL | Qt::Key_F),
            [&doc] { doc.DetachSelection(); });
    addItem(selection, "MitUntergrundverschmelzen1", "Mit Untergrund &verschmelzen",
            QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_F), [&doc] { doc.MergeSelection(); });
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
        const char* item; // the menu item it stands for
    };
    static const Button standard[] = {
        {"NewBtn", "Neu", "Neu...", "&Neu..."},
        {"OpenBtn", "Öffnen", "Öffnen...", "Ö&ffnen..."},
        {"SaveBtn", "Speichern", "Speichern", "S&peichern"},
        {"CutBtn", "Ausschneiden", "Ausschneiden", "&Ausschneiden"},
        {"CopyBtn", "Kopieren", "Kopieren", "&Kopieren"},
        {"PasteBtn", "Einfügen", "Einfügen", "Als neue &Auswahl"},
        {"UndoBtn", "Rückgängig", "Rückgängig", "&Rückgängig"},
        {"PrintBtn", "Drucken", "Drucken...", "&Drucken..."},
        {"BackBtn", "Zurück", "Zurück zu Lumivox...", "&Zurück zu Lumivox..."},
    };
    for (const Button& b : standard) {
        QAction* button = SpeedPanel->addAction(QString::fromUtf8(b.text));
        button->setObjectName(QString::fromLatin1(b.name));
        button->setToolTip(QString::fromUtf8(b.hint));
        button->setStatusTip(QString::fromUtf8(b.hint));
        QAction* item = m_actions.value(QString::fromUtf8(b.item));
        connect(button, &QAction::triggered, item, &QAction::trigger);
        // The button follows its item's enabling (the paste button the
        // clipboard's, as "&Einfügen" does).
        QAction* follows = QString::fromLatin1(b.name) == QLatin1String("PasteBtn")
                               ? m_actions.value(QStringLiteral("&Einfügen"))
                               : item;
        connect(follows, &QAction::changed, button, [button, follows] { button->setEnabled(follows->isEnabled()); });
    }

    SpeedBar1 = new QToolBar(this);
    SpeedBar1->setObjectName(QStringLiteral("SpeedBar1"));
    SpeedBar1->setOrientation(Qt::Vertical);
    SpeedBar1->setIconSize(QSize(24, 24));
    m_toolGroup = new QButtonGroup(this);
    m_toolGroup->setExclusive(true);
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
        m_toolGroup->addButton(button, i);
        m_toolButtons[size_t(i)] = button;
        connect(button, &QToolButton::clicked, this, [this, tool] { chooseTool(tool); });
    }
}

void TDIBMainForm::chooseTool(ToolButton tool)
{
    m_currentTool = tool;
    m_toolButtons[size_t(tool)]->setChecked(true);
    MDIChild1->setTool(m_tools[size_t(tool)].get());
    ToolPages->showFor(tool);
}

// The document and its hand-over.

bool TDIBMainForm::NewWindow(const raster::TDibRecord& image, const QString& name)
{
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
    accept();
}

// File commands.

bool TDIBMainForm::QuerySave()
{
    Document& doc = document();
    if (!doc.Modified)
        return true;
    const platform::MsgAnswer answer =
        platform::MessageBox(QStringLiteral("Änderungen in ") + doc.DocName + QStringLiteral(" speichern?"), kCaption,
                             platform::MsgIcon::Error, platform::MsgButtons::YesNoCancel);
    if (answer == platform::MsgAnswer::Cancel)
        return false;
    if (answer == platform::MsgAnswer::No)
        return true;
    SaveItemClick();
    return !doc.Modified;
}

void TDIBMainForm::NewItemClick()
{
    if (!QuerySave())
        return;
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
        platform::MessageBox(raster::DibErrorText(opened.get()), QStringLiteral("Fehler beim Laden (") + path + ')',
                             platform::MsgIcon::Error);
        setProgress(0);
    } else {
        Document& doc = document();
        const raster::TDibRecord image = opened.release();
        if (doc.TakeImage(image, platform::ExtractFileName(path))) {
            doc.DocFormat = DocFormatOfName(path);
            doc.HasDocPath = doc.DocFormat != 0;
            doc.DocPath = path;
            doc.Modified = false;
            doc.UpdateCaption();
            MDIChild1->SetZoom(1, 1);
            repaintColorBar();
            done = true;
        } else {
            raster::TDibRecord given = image;
            raster::deldib(given);
        }
    }
    MDIChild1->repaintImage(QRect());
    UpdateMenuItems();
    return done;
}

bool TDIBMainForm::askJpegQuality(int format)
{
    if (format != raster::FormatJIF && format != raster::FormatJPG)
        return true;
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
    int filterIndex = 1;
    QString path = platform::GetSaveFileName(this, options, filterIndex);
    if (path.isEmpty())
        return;
    m_saveFolder = platform::ExtractFilePath(path);
    if (platform::ExtractFileExt(path).isEmpty())
        path += SaveExtensionOfEntry(filterIndex);
    const int format = filterIndex + 2;
    if (!askJpegQuality(format))
        return;
    if (!saveTo(path, format))
        return;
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
    MDIChild1->toolOptions().Pattern = m_pattern.get();
}

void TDIBMainForm::ConfigBarsClick()
{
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

void TDIBMainForm::setDialogCommand(const QString& itemText, std::function<void()> command)
{
    m_dialogCommands.insert(itemText, std::move(command));
}

void TDIBMainForm::runMenuCommand(const QString& itemText)
{
    const auto found = m_dialogCommands.constFind(itemText);
    if (found != m_dialogCommands.constEnd() && *found)
        (*found)();
    else
        RunCommand(itemText);
}

filters::FilterContext TDIBMainForm::MakeContext()
{
    const Document& doc = document();
    filters::FilterContext context;
    context.selection = {doc.HasSelection, doc.SelMask, doc.SelLeft, doc.SelTop, doc.SelRight, doc.SelBottom};
    context.Col1 = doc.Col1;
    context.Col2 = doc.Col2;
    context.progress = [this](int percent) { setProgress(percent); };
    return context;
}

std::unique_ptr<PreviewSession> TDIBMainForm::BeginPreview()
{
    document().FinishDraging();
    auto session = std::make_unique<PreviewSession>(*MDIChild1, MakeContext());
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
    if (!doc.SaveForUndo())
        return;
    filters::FilterContext context = MakeContext();
    const bool changed = op(doc, context);
    setProgress(0);
    afterPixelCommand(changed && depthChanged);
}

void TDIBMainForm::afterPixelCommand(bool depthChanged)
{
    Document& doc = document();
    if (depthChanged) {
        repaintColorBar();
        doc.setcol1(doc.Col1);
        doc.setcol2(doc.Col2);
    }
    MDIChild1->repaintImage(QRect());
    UpdateMenuItems();
}

void TDIBMainForm::RunCommand(const QString& text)
{
    Document& doc = document();
    if (!doc.Image.Bits)
        return;
    filters::FilterContext context = MakeContext();
    if (text == QLatin1String("Zur Auswahl ver&kleinern")) {
        CropToSelection(doc, [this](int percent) { setProgress(percent); });
        afterPixelCommand(false);
        return;
    }
    if (text == QLatin1String("&Benutzte Farben zählen")) {
        filters::show(filters::messagesFor(filters::CountColors(doc.Image, context), doc.HasSelection));
        return;
    }
    // Every other command changes the pixels: the float is merged into the
    // picture first, and the snapshot taken.
    doc.FinishDraging();
    if (!doc.SaveForUndo())
        return;
    context.selection = {doc.HasSelection, doc.SelMask, doc.SelLeft, doc.SelTop, doc.SelRight, doc.SelBottom};
    bool depthChanged = false;
    if (text == QLatin1String("&Horizontal spiegeln") || text == QLatin1String("&Vertikal spiegeln")) {
        const bool horizontal = text == QLatin1String("&Horizontal spiegeln");
        raster::TDibRecord flipped = horizontal ? filters::FlipH(doc.Image) : filters::FlipV(doc.Image);
        if (!flipped.Bits) {
            filters::show(filters::noMemoryMessage());
            return;
        }
        raster::deldib(doc.Image);
        doc.Image = flipped;
    } else if (text == QLatin1String("&Erweitern")) {
        filters::show(filters::messagesFor(filters::DibDilateFilter(doc.Image, context)));
    } else if (text == QLatin1String("&Auswaschen")) {
        filters::show(filters::messagesFor(filters::DibErodeFilter(doc.Image, context)));
    } else if (text == QLatin1String("&Graustufen")) {
        filters::DibGrayscale(doc.Image, context);
    } else if (text == QLatin1String("&Farbverteilung optimieren")) {
        filters::StretchHistogramm(doc.Image, context);
    } else if (text == QLatin1String("Farben &umkehren")) {
        filters::DibInvert(doc.Image, context);
    } else if (text == QLatin1String("&16 Farben (4 Bit)") || text == QLatin1String("2&56 Farben (8 Bit)") ||
               text == QLatin1String("1&6 Millionen Farben (24 Bit)")) {
        const int target = text.startsWith(QLatin1String("&16")) ? 4 : text.startsWith(QLatin1String("2&56")) ? 8 : 24;
        if (filters::DepthUpTo(doc.Image, target, context)) {
            doc.Col1 = context.Col1;
            doc.Col2 = context.Col2;
            depthChanged = true;
        }
    } else {
        for (const filters::BuiltInFilter& f : filters::builtInFilters())
            if (text == QString::fromUtf8(f.caption))
                filters::show(filters::messagesFor(filters::applyBuiltInFilter(doc.Image, f, context)));
    }
    setProgress(0);
    afterPixelCommand(depthChanged);
}

void TDIBMainForm::Rotate(const RotateChoice& choice)
{
    if (RotateCommand(document(), choice))
        MDIChild1->SetZoom(document().ZoomNum, document().ZoomDen);
    afterPixelCommand(false);
}

// Messages and progress.

void TDIBMainForm::setProgress(int percent)
{
    ShowProzent->setValue(std::clamp(percent, 0, 100));
}

void TDIBMainForm::WMUser(intptr_t percent)
{
    setProgress(int(percent));
}

void TDIBMainForm::WMScanReady(intptr_t handle)
{
    raster::DibGuard scanned;
    raster::GetScanedDib(scanned.out(), handle);
    if (NewWindow(scanned.get(), QString()))
        scanned.release();
}

bool TDIBMainForm::event(QEvent* event)
{
    if (event->type() == platform::WindowMessageEvent::eventType()) {
        const auto* message = static_cast<platform::WindowMessageEvent*>(event);
        if (message->message() == platform::WM_USER)
            WMUser(message->wParam());
        else if (message->message() == platform::WM_SCANREADY)
            WMScanReady(message->wParam());
        return true;
    }
    if (event->type() == QEvent::StatusTip) {
        setStatusText(0, static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QDialog::event(event);
}

void TDIBMainForm::mouseMoveEvent(QMouseEvent* event)
{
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
    m_status[panel == 0 ? 0 : 1]->setText(text);
}

void TDIBMainForm::UpdateMenuItems()
{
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
    for (const auto& [text, on] : MenuEnabling(facts))
        if (QAction* item = m_actions.value(text))
            item->setEnabled(on);
}

void TDIBMainForm::selectZoomEntry(int index)
{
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
    raster::DibGuard copy(raster::MakeDIBCopy(picture));
    if (!copy || !form.NewWindow(copy.get(), QStringLiteral("NONAME")))
        return false;
    copy.release();
    Document& doc = form.document();
    const int32_t w = raster::DibWidth(doc.Image), h = raster::DibHeight(doc.Image);
    raster::FilledEllipse(doc.SelMask, w / 5, h / 5, w * 3 / 5, h * 3 / 5, 1);
    doc.UpdateSelddib();
    form.chooseTool(ToolButton::BrushBtn);
    form.resize(1000, 700);
    form.show();
    form.setStatusText(1, doc.SizeStatusText(true));
    form.setStatusText(0, doc.PositionText(w / 2, h / 2));
    form.UpdateMenuItems();
    QApplication::processEvents();
    return form.grab().save(path);
}

} // namespace imageeditor
