#include "imageeditor/menurules.h"

#include "platform/paths.h"

#include <array>

namespace imageeditor {

std::vector<std::pair<QString, bool>> MenuEnabling(const DocumentFacts& f)
{
    std::vector<std::pair<QString, bool>> out;
    auto set = [&](const char* text, bool on) { out.emplace_back(QString::fromUtf8(text), on); };

    for (const char* always : {"B&etrachten", "B&ild", "F&arben", "&Auswahl", "S&peichern", "Speichern &unter...",
                               "&Drucken...", "&Ausschneiden", "&Löschen", "&Kopieren", "Als neue &Auswahl",
                               "Als &transparente Auswahl"})
        set(always, true);
    set("&Rückgängig", f.undoCount > 0);
    set("&Einfügen", f.clipboardHasPicture);
    set("Als neues &Bild", f.clipboardHasPicture);
    set("&Zwischenablage löschen", f.clipboardHasPicture);
    set("Vom Untergrund &lösen", f.hasSelection && !f.floating);
    set("Mit Untergrund &verschmelzen", f.floating);
    set("&Nicht auswählen", f.hasSelection);
    set("&Nicht vergrößert (1:1)", !f.zoomOneToOne);

    const bool image = f.hasImage;
    const int bits = f.bitCount;
    // The effects work on the picture or its selection, but not on a
    // selection that floats above it.
    set("E&ffekte", image && !f.floating);
    for (const char* truecolour : {"&Deformationen", "Druckknopf erstellen...", "&Eck Filter", "Foku&ssierungs Filter",
                                   "&Störungen", "Spe&zial Filter", "Benu&tzerdefinierte Filter..."})
        set(truecolour, image && bits == 24);
    for (const char* palette : {"Palette &laden...", "Palette &speichern...", "Palette &editieren..."})
        set(palette, image && (bits == 4 || bits == 8));
    for (const char* notMono : {"&Palette laden + Bild anpassen...", "&Anpassen", "&Colorieren...", "&Graustufen",
                                "&Farbverteilung optimieren", "Tiefe &beschränken...", "S&olarisieren..."})
        set(notMono, image && bits != 1);

    // The depth menus: on for the depths a picture can go to.
    struct DepthRow {
        int bits;
        std::optional<bool> down;
        std::array<std::optional<bool>, 4> downItems; // 1 Bit, 4 Bit, 8 Bit, X Farben
        std::optional<bool> up;
        std::array<std::optional<bool>, 3> upItems; // 4 Bit, 8 Bit, 24 Bit
    };
    static const DepthRow rows[] = {
        {1, false, {}, true, {true, true, true}},
        {4, true, {true, false, false, false}, true, {false, true, true}},
        {8, true, {true, true, false, true}, true, {false, false, true}},
        {24, true, {true, true, true, true}, false, {}},
    };
    static const char* downNames[] = {"&2 Farben (1 Bit)...", "&16 Farben (4 Bit)...", "2&56 Farben (8 Bit)...",
                                      "&X Farben (4 Bit/8 Bit)..."};
    static const char* upNames[] = {"&16 Farben (4 Bit)", "2&56 Farben (8 Bit)", "1&6 Millionen Farben (24 Bit)"};
    for (const DepthRow& row : rows) {
        if (!image || row.bits != bits)
            continue;
        if (row.down)
            set("Farbtiefe ver&kleinern", *row.down);
        for (size_t i = 0; i < row.downItems.size(); ++i)
            if (row.downItems[i])
                set(downNames[i], *row.downItems[i]);
        if (row.up)
            set("Farbtiefe &vergrößern", *row.up);
        for (size_t i = 0; i < row.upItems.size(); ++i)
            if (row.upItems[i])
                set(upNames[i], *row.upItems[i]);
    }
    return out;
}

QString toolButtonName(ToolButton tool)
{
    static const char* names[ToolButtonCount] = {"ZoomBtn",    "HandBtn",  "SelectBtn",  "FreeSelBtn", "MagicBtn",
                                                 "DropBtn",    "BrushBtn", "CloneBtn",   "ReplaceBtn", "RetouchBtn",
                                                 "FillBtn",    "TxtBtn",   "LineBtn",    "ShapeBtn"};
    return QString::fromLatin1(names[int(tool)]);
}

ToolOptionControls OptionControlsFor(ToolButton tool)
{
    switch (tool) {
    case ToolButton::SelectBtn: return {{QStringLiteral("TypBox")}, false};
    case ToolButton::MagicBtn: return {{QStringLiteral("TolEdit")}, false};
    case ToolButton::CloneBtn: return {{QStringLiteral("CloneBox")}, true};
    case ToolButton::RetouchBtn: return {{QStringLiteral("RetouchBox")}, true};
    case ToolButton::FillBtn:
        return {{QStringLiteral("TolEdit"), QStringLiteral("FillStyleBox"), QStringLiteral("DirectBox"),
                 QStringLiteral("LoadPattBtn")},
                false};
    case ToolButton::LineBtn: return {{QStringLiteral("BreitEdit")}, false};
    case ToolButton::ShapeBtn:
        return {{QStringLiteral("BreitEdit"), QStringLiteral("TypBox"), QStringLiteral("StilBox")}, false};
    case ToolButton::BrushBtn:
    case ToolButton::ReplaceBtn: return {{}, true};
    default: return {{QStringLiteral("ZoomBox")}, false};
    }
}

namespace {

struct PresetEntry {
    const char* name;
    std::optional<BrushPreset> preset;
};

const PresetEntry kPresets[] = {
    {"Normal", std::nullopt},       {"Pinsel", BrushPreset{50, 100, 0}},   {"Feder", BrushPreset{0, 100, 0}},
    {"Bleistift", BrushPreset{90, 50, 0}}, {"Markierer", BrushPreset{100, 95, 0}}, {"Buntstift", BrushPreset{100, 11, 50}},
    {"Kreide", BrushPreset{90, 33, 20}}, {"Holzkohle", BrushPreset{90, 33, 0}}, {"Spreedose", BrushPreset{0, 90, 87}},
};

} // namespace

std::optional<BrushPreset> BrushPresetFor(const QString& entry)
{
    for (const PresetEntry& e : kPresets)
        if (entry == QString::fromUtf8(e.name))
            return e.preset;
    return std::nullopt;
}

QStringList brushPresetEntries()
{
    QStringList out;
    for (const PresetEntry& e : kPresets)
        out << QString::fromUtf8(e.name);
    return out;
}

namespace {
const char* const kExtensions[] = {".BMP", ".DIB", ".GIF", ".IFF", ".JIF", ".JPG",
                                   ".LBM", ".PCX", ".RLE", ".TGA", ".TIF"};
}

int DocFormatOfName(const QString& fileName)
{
    const QString ext = platform::ExtractFileExt(fileName).toUpper();
    for (int i = 0; i < 11; ++i)
        if (ext == QLatin1String(kExtensions[i]))
            return i + 3;
    return 0;
}

QString SaveExtensionOfEntry(int filterIndex)
{
    if (filterIndex < 1 || filterIndex > 11)
        return {};
    return QString::fromLatin1(kExtensions[filterIndex - 1]);
}

} // namespace imageeditor
