/*
 * Maps the editor's tool buttons to their object names and option controls, looks up brush presets
 * by the preset box's text, and turns file extensions into format numbers and save-filter entries
 * into extensions. The functions share no state. They read fixed arrays whose order is what
 * callers see: brushPresetEntries lists the presets in table order, and DocFormatOfName and
 * SaveExtensionOfEntry both index the same extension array.
 */
#include "imageeditor/menurules.h"

#include "platform/paths.h"

namespace imageeditor {

QString toolButtonName(ToolButton tool)
{
    // Indexed by the enum's value, so the order here must follow ToolButton's declaration order; a
    // tool added to the enum needs its name at the same position.
    static const char* names[ToolButtonCount] = {"ZoomBtn",    "HandBtn",  "SelectBtn",  "FreeSelBtn", "MagicBtn",
                                                 "DropBtn",    "BrushBtn", "CloneBtn",   "ReplaceBtn", "RetouchBtn",
                                                 "FillBtn",    "TxtBtn",   "LineBtn",    "ShapeBtn"};
    return QString::fromLatin1(names[int(tool)]);
}

ToolOptionControls OptionControlsFor(ToolButton tool)
{
    // ZoomBtn, HandBtn, FreeSelBtn, DropBtn and TxtBtn fall to the default and show only the zoom
    // box; BrushBtn and ReplaceBtn show no option control, only the brush page.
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

// An entry with nullopt is still listed by brushPresetEntries, but BrushPresetFor returns no
// preset for it.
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
    // Exact, case-sensitive comparison with the entry's text; an unknown text falls through to
    // nullopt, the same answer as "Normal".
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
// Position i gives format i + 3 and is save-filter entry i + 1; e.g. ".JPG" at position 5 is
// format 8 and the extension of filter entry 6.
const char* const kExtensions[] = {".BMP", ".DIB", ".GIF", ".IFF", ".JIF", ".JPG",
                                   ".LBM", ".PCX", ".RLE", ".TGA", ".TIF"};
}

int DocFormatOfName(const QString& fileName)
{
    const QString ext = platform::ExtractFileExt(fileName).toUpper();
    // The bound 11 must match the array's length; the extension is upper-cased first so
    // "photo.jpg" matches ".JPG".
    for (int i = 0; i < 11; ++i)
        if (ext == QLatin1String(kExtensions[i]))
            return i + 3;
    return 0;
}

QString SaveExtensionOfEntry(int filterIndex)
{
    // Entries count from 1, so 0 or anything above 11 gives an empty string.
    if (filterIndex < 1 || filterIndex > 11)
        return {};
    return QString::fromLatin1(kExtensions[filterIndex - 1]);
}

} // namespace imageeditor
