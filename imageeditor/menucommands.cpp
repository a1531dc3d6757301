/*
 * Builds, on first use, the editor's menu table. Each entry has a name, a parent named by string,
 * a label, shortcut keys, an enabling rule, an undo step kind, and a function to run on the main
 * form. Rules look at DocumentFacts and return on, off, or nullopt to leave the item as it is;
 * MenuEnabling collects only the decided ones. findMenuEntry looks entries up by name through a
 * hash of pointers into the static table. Dialog commands come from the dialog command functions,
 * while pixel filters and depth conversions are wrapped here around a FilterContext made by the
 * form.
 */
#include "imageeditor/menucommands.h"

#include "filters/colour.h"
#include "filters/convolve.h"
#include "filters/depth.h"
#include "filters/effects.h"
#include "filters/filterrecord.h"
#include "filters/messages.h"
#include "filters/palfile.h"
#include "imageeditor/clipboard.h"
#include "imageeditor/dialogs/dialogcommands.h"
#include "imageeditor/dibmainform.h"
#include "imageeditor/document.h"
#include "platform/scanner.h"
#include "raster/dibguard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHash>

#include <array>

namespace imageeditor {

namespace {

using Rule = std::function<std::optional<bool>(const DocumentFacts&)>;
using Run = std::function<void(TDIBMainForm&)>;

// Gives an item a decided "on" at every update, unlike an empty rule, which leaves it alone.
std::optional<bool> always(const DocumentFacts&)
{
    return true;
}

// The depth menus by the picture's bit count: on for the depths a picture
// can go to; nullopt leaves the item as it was.
struct DepthRow {
    // The bit count this row applies to.
    int bits;
    // The row's setting for the depth-down menu.
    std::optional<bool> down;
    std::array<std::optional<bool>, 4> downItems; // 1 Bit, 4 Bit, 8 Bit, X Farben
    std::optional<bool> up;
    std::array<std::optional<bool>, 3> upItems; // 4 Bit, 8 Bit, 24 Bit
};

// Example, an 8-bit picture: the down menu is on with 1 Bit, 4 Bit and X colours on and 8 Bit off,
// and the up menu is on with only 24 Bit. A picture with no pixels, or any other bit count, finds
// no row, so every depth rule gives nullopt. So do the empty arrays of the 1-bit and 24-bit rows.
const DepthRow* depthRowFor(const DocumentFacts& f)
{
    static const DepthRow rows[] = {
        {1, false, {}, true, {true, true, true}},
        {4, true, {true, false, false, false}, true, {false, true, true}},
        {8, true, {true, true, false, true}, true, {false, false, true}},
        {24, true, {true, true, true, true}, false, {}},
    };
    if (!f.hasImage)
        return nullptr;
    for (const DepthRow& row : rows)
        if (row.bits == f.bitCount)
            return &row;
    return nullptr;
}

Rule depthDownMenu()
{
    return [](const DocumentFacts& f) -> std::optional<bool> {
        const DepthRow* row = depthRowFor(f);
        return row ? row->down : std::nullopt;
    };
}

// i indexes downItems, so it must stay below 4 and follow the order of the down array in makeMenu.
Rule depthDownItem(size_t i)
{
    return [i](const DocumentFacts& f) -> std::optional<bool> {
        const DepthRow* row = depthRowFor(f);
        return row ? row->downItems[i] : std::nullopt;
    };
}

Rule depthUpMenu()
{
    return [](const DocumentFacts& f) -> std::optional<bool> {
        const DepthRow* row = depthRowFor(f);
        return row ? row->up : std::nullopt;
    };
}

Rule depthUpItem(size_t i)
{
    return [i](const DocumentFacts& f) -> std::optional<bool> {
        const DepthRow* row = depthRowFor(f);
        return row ? row->upItems[i] : std::nullopt;
    };
}

Rule trueColour()
{
    // Without a picture the answer is a decided off, not nullopt. The same holds for the next two
    // rules.
    return [](const DocumentFacts& f) -> std::optional<bool> { return f.hasImage && f.bitCount == 24; };
}

Rule paletteOf16Or256()
{
    return [](const DocumentFacts& f) -> std::optional<bool> {
        return f.hasImage && (f.bitCount == 4 || f.bitCount == 8);
    };
}

Rule notMonochrome()
{
    return [](const DocumentFacts& f) -> std::optional<bool> { return f.hasImage && f.bitCount != 1; };
}

Rule clipboardHolds()
{
    // Follows the facts' clipboard flag, which the rule itself does not check against the
    // clipboard.
    return [](const DocumentFacts& f) -> std::optional<bool> { return f.clipboardHasPicture; };
}

QClipboard& clipboard()
{
    return *QGuiApplication::clipboard();
}

// The commands on the pixels that run after the window's snapshot
// (UndoStep::First), with the document's selection, colours and progress.
Run onPixels(std::function<void(raster::TDibRecord& image, filters::FilterContext& context)> op)
{
    // The context is made at each run, so the current state of the form is used, not the state
    // when the menu was built.
    return [op = std::move(op)](TDIBMainForm& form) {
        filters::FilterContext context = form.MakeContext();
        op(form.document().Image, context);
    };
}

Run depthUp(int32_t target)
{
    return [target](TDIBMainForm& form) {
        Document& doc = form.document();
        filters::FilterContext context = form.MakeContext();
        // The colours are taken back from the context only when DepthUpTo returns true.
        if (filters::DepthUpTo(doc.Image, target, context)) {
            doc.Col1 = context.Col1;
            doc.Col2 = context.Col2;
        }
    };
}

Run builtInFilter(const filters::BuiltInFilter& filter)
{
    // The filter is held by reference, so every run uses the object that findBuiltInFilter
    // returned while the table was built.
    return onPixels([&filter](raster::TDibRecord& image, filters::FilterContext& context) {
        filters::show(filters::messagesFor(filters::applyBuiltInFilter(image, filter, context)));
    });
}

void countColours(TDIBMainForm& form)
{
    const Document& doc = form.document();
    if (!doc.Image.Bits)
        return;
    const filters::FilterContext context = form.MakeContext();
    const filters::ColourCount count = filters::CountColors(doc.Image, context);
    // The command is ended before the message box opens.
    form.EndCommand(false);
    filters::show(filters::messagesFor(count, doc.HasSelection));
}

void cropToSelection(TDIBMainForm& form)
{
    Document& doc = form.document();
    if (!doc.Image.Bits)
        return;
    const filters::FilterContext context = form.MakeContext();
    CropToSelection(doc, context.progress);
    form.EndCommand(false);
}

void pasteAsNewPicture(TDIBMainForm& form)
{
    // release is called only when NewWindow returns true. On failure the guard still holds the
    // pasted picture.
    raster::DibGuard pasted(AlsBild1Click(clipboard()));
    if (form.NewWindow(pasted.get(), QString()))
        pasted.release();
}

std::vector<MenuEntry> makeMenu()
{
    std::vector<MenuEntry> t;
    // Names and parents are Latin-1 while labels are UTF-8. An empty rule makes MenuEnabling skip
    // the entry.
    auto menu = [&t](const char* name, const char* parent, const char* label, Rule enabled = {}) {
        MenuEntry e;
        e.kind = MenuEntryKind::Menu;
        e.name = QString::fromLatin1(name);
        e.parent = QString::fromLatin1(parent);
        e.label = QString::fromUtf8(label);
        e.enabled = std::move(enabled);
        t.push_back(std::move(e));
    };
    auto item = [&t](const QString& name, const char* parent, const QString& label, const QKeySequence& keys,
                     Rule enabled, UndoStep undo, Run run) {
        MenuEntry e;
        e.name = name;
        e.parent = QString::fromLatin1(parent);
        e.label = label;
        e.keys = keys;
        e.enabled = std::move(enabled);
        e.undo = undo;
        e.run = std::move(run);
        t.push_back(std::move(e));
    };
    auto add = [&item](const char* name, const char* parent, const char* label, const QKeySequence& keys,
                       Rule enabled, UndoStep undo, Run run) {
        item(QString::fromLatin1(name), parent, QString::fromUtf8(label), keys, std::move(enabled), undo,
             std::move(run));
    };
    auto separator = [&t](const char* parent) {
        MenuEntry e;
        e.kind = MenuEntryKind::Separator;
        e.parent = QString::fromLatin1(parent);
        t.push_back(std::move(e));
    };
    // The label is the filter's own caption. Q_ASSERT checks the lookup only in debug builds, and
    // a release build would dereference null for an unknown name.
    auto filter = [&item](const char* name, const char* parent) {
        const filters::BuiltInFilter* f = filters::findBuiltInFilter(QString::fromLatin1(name));
        Q_ASSERT(f);
        item(QString::fromLatin1(name), parent, QString::fromUtf8(f->caption), {}, {}, UndoStep::First,
             builtInFilter(*f));
    };
    using K = QKeySequence;
    // First marks the commands that run after the window's snapshot, as onPixels describes. None
    // is used where a command changes no pixels or undoes.
    const UndoStep None = UndoStep::None, First = UndoStep::First, Own = UndoStep::Own;

    menu("Datei1", "", "&Datei");
    add("Neu1", "Datei1", "&Neu...", K(Qt::CTRL | Qt::Key_N), {}, None, [](TDIBMainForm& f) { f.NewItemClick(); });
    add("ffnen1", "Datei1", "Ö&ffnen...", K(Qt::CTRL | Qt::Key_O), {}, None,
        [](TDIBMainForm& f) { f.OpenItemClick(); });
    add("Speichern1", "Datei1", "S&peichern", K(Qt::CTRL | Qt::Key_S), always, None,
        [](TDIBMainForm& f) { f.SaveItemClick(); });
    add("Speichernunter1", "Datei1", "Speichern &unter...", K(Qt::Key_F12), always, None,
        [](TDIBMainForm& f) { f.SaveAsItemClick(); });
    separator("Datei1");
    add("Scannerauswhlen1", "Datei1", "Scanner auswä&hlen...", {}, {}, None,
        [](TDIBMainForm& f) { platform::TWAIN_SelectScanner(&f); });
    add("Bildscannen1", "Datei1", "Bild &scannen...", {}, {}, None,
        [](TDIBMainForm& f) { platform::TWAIN_ScanImage(&f); });
    separator("Datei1");
    // Printing belongs to the program around the window.
    add("Drucken1", "Datei1", "&Drucken...", K(Qt::CTRL | Qt::Key_P), always, None, {});
    add("Druckereinrichten1", "Datei1", "Drucker &einrichten...", {}, {}, None, {});
    separator("Datei1");
    add("ZurckzuLumivox1", "Datei1", "&Zurück zu Lumivox...", {}, {}, None,
        [](TDIBMainForm& f) { f.BackToLumivoxClick(); });

    menu("Bearbeiten1", "", "&Bearbeiten");
    // The run checks UndoCount again, so a shortcut used with nothing to undo does nothing.
    add("Rckgngig1", "Bearbeiten1", "&Rückgängig", K(Qt::CTRL | Qt::Key_Z),
        [](const DocumentFacts& f) -> std::optional<bool> { return f.undoCount > 0; }, None, [](TDIBMainForm& f) {
            if (f.document().UndoCount > 0)
                f.document().LoadFromUndo();
        });
    separator("Bearbeiten1");
    add("Ausschneiden1", "Bearbeiten1", "&Ausschneiden", K(Qt::CTRL | Qt::Key_X), always, Own,
        [](TDIBMainForm& f) { Cut(f.document(), clipboard()); });
    add("CopyItem", "Bearbeiten1", "&Kopieren", K(Qt::CTRL | Qt::Key_C), always, None,
        [](TDIBMainForm& f) { CopyItemClick(f.document(), clipboard()); });
    // The paste submenu follows the clipboard, while the paste-as-selection items inside it are
    // always on.
    menu("Einfgen1", "Bearbeiten1", "&Einfügen", clipboardHolds());
    add("AlsBild1", "Einfgen1", "Als neues &Bild", K(Qt::CTRL | Qt::Key_V), clipboardHolds(), None, pasteAsNewPicture);
    add("AlsAuswahl1", "Einfgen1", "Als neue &Auswahl", K(Qt::CTRL | Qt::Key_E), always, Own,
        [](TDIBMainForm& f) { PasteAlsAuswahl(f.document(), clipboard(), false); });
    add("AlsTransparenteAuswahl1", "Einfgen1", "Als &transparente Auswahl", K(Qt::SHIFT | Qt::CTRL | Qt::Key_E),
        always, Own, [](TDIBMainForm& f) { PasteAlsAuswahl(f.document(), clipboard(), true); });
    add("Lschen1", "Bearbeiten1", "&Löschen", K(Qt::Key_Delete), always, Own,
        [](TDIBMainForm& f) { Lschen1Click(f.document()); });
    add("Zwischenablagelschen1", "Bearbeiten1", "&Zwischenablage löschen", {}, clipboardHolds(), None,
        [](TDIBMainForm&) { ClearClipboard(clipboard()); });

    menu("Betrachten1", "", "B&etrachten", always);
    menu("Vergrert1", "Betrachten1", "Vergrößert");
    // The labels give an access key only to single digits: 2 gives "&2:1" and 12 gives "12:1". The
    // names run from Zoom2zu1 to Zoom16zu1.
    for (int n = 2; n <= 16; ++n)
        item(QStringLiteral("Zoom%1zu1").arg(n), "Vergrert1",
             n < 10 ? QStringLiteral("&%1:1").arg(n) : QStringLiteral("%1:1").arg(n), {}, {}, None,
             [n](TDIBMainForm& f) { f.SetZoom(n, 1); });
    menu("Verkleinert1", "Betrachten1", "Verkleinert");
    for (int d = 2; d <= 16; ++d)
        item(QStringLiteral("Zoom1zu%1").arg(d), "Verkleinert1",
             d < 10 ? QStringLiteral("1:&%1").arg(d) : QStringLiteral("1:%1").arg(d), {}, {}, None,
             [d](TDIBMainForm& f) { f.SetZoom(1, d); });
    // This item is off while the zoom is already 1:1.
    add("Nichtvergrert1", "Betrachten1", "&Nicht vergrößert (1:1)", K(Qt::CTRL | Qt::ALT | Qt::Key_N),
        [](const DocumentFacts& f) -> std::optional<bool> { return !f.zoomOneToOne; }, None,
        [](TDIBMainForm& f) { f.SetZoom(1, 1); });
    separator("Betrachten1");
    add("Werkzeugleisten1", "Betrachten1", "Werkzeugleisten...", {}, {}, None,
        [](TDIBMainForm& f) { f.ConfigBarsClick(); });

    menu("Bild1", "", "B&ild", always);
    add("Horizontalspiegeln1", "Bild1", "&Horizontal spiegeln", K(Qt::CTRL | Qt::Key_I), {}, Own,
        Horizontalspiegeln1Click);
    add("Vertikalspiegeln1", "Bild1", "&Vertikal spiegeln", K(Qt::CTRL | Qt::Key_M), {}, Own, Vertikalspiegeln1Click);
    add("Rotieren1", "Bild1", "&Rotieren...", K(Qt::CTRL | Qt::Key_R), {}, Own, Rotieren1Click);
    separator("Bild1");
    add("ZurAuswahlverkleinern1", "Bild1", "Zur Auswahl ver&kleinern", K(Qt::SHIFT | Qt::ALT | Qt::Key_S), {}, Own,
        cropToSelection);
    add("Randhinzufgen1", "Bild1", "R&and hinzufügen...", {}, {}, Own, Randhinzufgen1Click);
    add("Leinwandgrendern1", "Bild1", "&Leinwandgröße ändern...", {}, {}, Own, Leinwandgrendern1Click);
    add("Grendern1", "Bild1", "&Größe ändern...", K(Qt::SHIFT | Qt::ALT | Qt::Key_R), {}, Own, Grendern1Click);

    menu("Farben1", "", "F&arben", always);
    menu("Anpassen1", "Farben1", "&Anpassen", notMonochrome());
    add("HelligkeitKontrast1", "Anpassen1", "&Helligkeit, Kontrast und Sättigung...", {}, {}, Own,
        HelligkeitKontrast1Click);
    add("GammaKorrektur1", "Anpassen1", "Gamma  &Korrektur...", {}, {}, Own, GammaKorrektur1Click);
    add("GlanzlichtMitteSchatten1", "Anpassen1", "&Glanzlicht, Mitte, Schatten...", {}, {}, Own,
        GlanzlichtMitteSchatten1Click);
    add("RotGrnBlau1", "Anpassen1", "&Rot/Grün/Blau...", {}, {}, Own, RotGrnBlau1Click);
    add("Colorieren1", "Farben1", "&Colorieren...", {}, notMonochrome(), Own, Colorieren1Click);
    separator("Farben1");
    add("Graustufen1", "Farben1", "&Graustufen", {}, notMonochrome(), First, onPixels(filters::DibGrayscale));
    add("Farbverteilungoptimieren1", "Farben1", "&Farbverteilung optimieren", {}, notMonochrome(), First,
        onPixels(filters::StretchHistogramm));
    add("Farbenumkehren1", "Farben1", "Farben &umkehren", {}, {}, First, onPixels(filters::DibInvert));
    add("Tiefebeschrnken1", "Farben1", "Tiefe &beschränken...", {}, notMonochrome(), Own, Tiefebeschrnken1Click);
    add("Solarisieren1", "Farben1", "S&olarisieren...", {}, notMonochrome(), Own, Solarisieren1Click);
    separator("Farben1");
    menu("Farbtiefeverkleinern1", "Farben1", "Farbtiefe ver&kleinern", depthDownMenu());
    // The order must match downItems in DepthRow, since depthDownItem(i) uses the same index. A
    // target of 0 stands for the free colour count of the X item.
    const struct {
        const char* name;
        const char* label;
        int32_t target;
    } down[] = {{"N2Farben1Bit1", "&2 Farben (1 Bit)...", 1},
                {"N16Farben4Bit1", "&16 Farben (4 Bit)...", 4},
                {"N256Farben8Bit1", "2&56 Farben (8 Bit)...", 8},
                {"XFarben1", "&X Farben (4 Bit/8 Bit)...", 0}};
    // Each lambda captures its own target, not the loop's array.
    for (size_t i = 0; i < std::size(down); ++i) {
        const int32_t target = down[i].target;
        add(down[i].name, "Farbtiefeverkleinern1", down[i].label, {}, depthDownItem(i), Own,
            [target](TDIBMainForm& f) { DepthDownClick(f, target); });
    }
    menu("Farbtiefevergrern1", "Farben1", "Farbtiefe &vergrößern", depthUpMenu());
    // Indices 0..2 match upItems for 4, 8 and 24 bits.
    add("N16Farben4Bit2", "Farbtiefevergrern1", "&16 Farben (4 Bit)", {}, depthUpItem(0), First, depthUp(4));
    add("N256Farben8Bit2", "Farbtiefevergrern1", "2&56 Farben (8 Bit)", {}, depthUpItem(1), First, depthUp(8));
    add("N16MillionenFarben1", "Farbtiefevergrern1", "1&6 Millionen Farben (24 Bit)", {}, depthUpItem(2), First,
        depthUp(24));
    separator("Farben1");
    add("PaletteladenBildanpassen1", "Farben1", "&Palette laden + Bild anpassen...", {}, notMonochrome(), Own,
        PaletteladenBildanpassen1Click);
    add("Paletteladen1", "Farben1", "Palette &laden...", {}, paletteOf16Or256(), Own, Paletteladen1Click);
    add("Palettespeichern1", "Farben1", "Palette &speichern...", {}, paletteOf16Or256(), None,
        Palettespeichern1Click);
    add("Paletteeditieren1", "Farben1", "Palette &editieren...", {}, paletteOf16Or256(), Own,
        Paletteeditieren1Click);
    add("BenutzteFarbenzhlen1", "Farben1", "&Benutzte Farben zählen", {}, {}, None, countColours);

    // The effects work on the picture or its selection, but not on a
    // selection that floats above it.
    menu("Effekte1", "", "E&ffekte",
         [](const DocumentFacts& f) -> std::optional<bool> { return f.hasImage && !f.floating; });
    // The effects menu is on only for a picture with pixels and no floating selection. Each
    // submenu is further limited to 24-bit pictures, and the items inside have empty rules, so
    // they keep their state.
    menu("EckFilter1", "Effekte1", "&Eck Filter", trueColour());
    filter("Eckenhervorheben1", "EckFilter1");
    filter("Eckenfinden1", "EckFilter1");
    filter("HorizontaleEckenfinden1", "EckFilter1");
    filter("VertikaleEckenfinden1", "EckFilter1");
    filter("Konturenzeichnen1", "EckFilter1");
    menu("FokussierungsFilter1", "Effekte1", "Foku&ssierungs Filter", trueColour());
    filter("SchwachWeichzeichnen1", "FokussierungsFilter1");
    filter("Soften1", "FokussierungsFilter1");
    filter("StarkSoften1", "FokussierungsFilter1");
    filter("Sharpen1", "FokussierungsFilter1");
    filter("StarkSchrfen1", "FokussierungsFilter1");
    menu("SpezialFilter1", "Effekte1", "Spe&zial Filter", trueColour());
    filter("Emboss1", "SpezialFilter1");
    filter("EmbossVertikal1", "SpezialFilter1");
    add("Erweitern1", "SpezialFilter1", "&Erweitern", {}, {}, First,
        onPixels([](raster::TDibRecord& image, filters::FilterContext& context) {
            filters::show(filters::messagesFor(filters::DibDilateFilter(image, context)));
        }));
    add("Auswaschen1", "SpezialFilter1", "&Auswaschen", {}, {}, First,
        onPixels([](raster::TDibRecord& image, filters::FilterContext& context) {
            filters::show(filters::messagesFor(filters::DibErodeFilter(image, context)));
        }));
    add("MosaikEffekt1", "SpezialFilter1", "&Mosaik Effekt...", {}, {}, Own, MosaikEffekt1Click);
    menu("Strungen1", "Effekte1", "&Störungen", trueColour());
    add("Hinzufgen1", "Strungen1", "&Hinzufügen...", {}, {}, Own, Hinzufgen1Click);
    add("Entfernen1", "Strungen1", "&Entfernen...", {}, {}, Own, Entfernen1Click);
    menu("Deformationen1", "Effekte1", "&Deformationen", trueColour());
    add("PerspektiveSchrgstellen1", "Deformationen1", "&Perspektive/Schrägstellen...", {}, {}, Own,
        PerspektiveSchrgstellen1Click);
    add("Wlben1", "Deformationen1", "&Wölben...", {}, {}, Own, Wlben1Click);
    separator("Effekte1");
    add("Druckknopferstellen1", "Effekte1", "Druckknopf erstellen...", {}, trueColour(), Own,
        Druckknopferstellen1Click);
    add("Schattenhinzufgen1", "Effekte1", "&Schatten hinzufügen...", {}, {}, Own, Schattenhinzufgen1Click);
    add("BenutzerdefinierteFilter1", "Effekte1", "Benu&tzerdefinierte Filter...", {}, trueColour(), Own,
        BenutzerdefinierteFilter1Click);

    menu("Auswahl1", "", "&Auswahl", always);
    add("Allesauswhlen1", "Auswahl1", "&Alles auswählen", K(Qt::CTRL | Qt::Key_A), {}, Own,
        [](TDIBMainForm& f) { f.document().SelectAll(); });
    add("Nichtauswhlen1", "Auswahl1", "&Nicht auswählen", K(Qt::CTRL | Qt::Key_D),
        [](const DocumentFacts& f) -> std::optional<bool> { return f.hasSelection; }, Own,
        [](TDIBMainForm& f) { f.document().SelectNone(); });
    add("Auswahlumkehren1", "Auswahl1", "Auswahl &umkehren", K(Qt::SHIFT | Qt::CTRL | Qt::Key_I), {}, Own,
        [](TDIBMainForm& f) { f.document().InvertSelection(); });
    separator("Auswahl1");
    // Detaching needs a selection that is not already floating, and merging needs a floating one,
    // so the two are never on at once.
    add("VomUntergrundlsen1", "Auswahl1", "Vom Untergrund &lösen", K(Qt::CTRL | Qt::Key_F),
        [](const DocumentFacts& f) -> std::optional<bool> { return f.hasSelection && !f.floating; }, None,
        [](TDIBMainForm& f) { f.document().DetachSelection(); });
    add("MitUntergrundverschmelzen1", "Auswahl1", "Mit Untergrund &verschmelzen",
        K(Qt::SHIFT | Qt::CTRL | Qt::Key_F),
        [](const DocumentFacts& f) -> std::optional<bool> { return f.floating; }, None,
        [](TDIBMainForm& f) { f.document().MergeSelection(); });
    return t;
}

} // namespace

const std::vector<MenuEntry>& PictorionMenu()
{
    // The table is built once on the first call and never changes, so pointers into it stay valid
    // for the program's life.
    static const std::vector<MenuEntry> table = makeMenu();
    return table;
}

const MenuEntry* findMenuEntry(const QString& name)
{
    // Separators have no name and are skipped. If two entries shared a name, the later one would
    // replace the earlier in the hash.
    static const QHash<QString, const MenuEntry*> byName = [] {
        QHash<QString, const MenuEntry*> out;
        for (const MenuEntry& e : PictorionMenu())
            if (e.kind != MenuEntryKind::Separator)
                out.insert(e.name, &e);
        return out;
    }();
    // An unknown name gives nullptr.
    return byName.value(name, nullptr);
}

std::vector<std::pair<QString, bool>> MenuEnabling(const DocumentFacts& facts)
{
    std::vector<std::pair<QString, bool>> out;
    // Entries with no rule, or whose rule gives nullopt, are left out, so the caller leaves those
    // items as they are. The result follows the order of the table.
    for (const MenuEntry& e : PictorionMenu())
        if (e.enabled)
            if (const std::optional<bool> on = e.enabled(facts))
                out.emplace_back(e.name, *on);
    return out;
}

} // namespace imageeditor
