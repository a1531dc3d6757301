#pragma once
// The plain rules behind the image editor window's controls, kept apart
// from the widgets so they can be checked on their own: the document's
// state the menus' enabling rules read (the rules themselves are in the
// menu table, imageeditor/menucommands.h), which option controls each
// tool shows, the brush presets, and the file formats of the open and
// save commands.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace imageeditor {

// What the menus' enabling depends on.
struct DocumentFacts {
    bool hasImage = true;
    int32_t bitCount = 24;
    int undoCount = 0;
    bool hasSelection = false;
    bool floating = false;
    bool zoomOneToOne = true;
    bool clipboardHasPicture = false;
};

// The tools of the drawing-tool bar, in its order.
enum class ToolButton {
    ZoomBtn,
    HandBtn,
    SelectBtn,
    FreeSelBtn,
    MagicBtn,
    DropBtn,
    BrushBtn,
    CloneBtn,
    ReplaceBtn,
    RetouchBtn,
    FillBtn,
    TxtBtn,
    LineBtn,
    ShapeBtn,
};
constexpr int ToolButtonCount = 14;
QString toolButtonName(ToolButton tool);

// The controls a tool shows on the page "Optionen" (by their names:
// "TypBox", "TolEdit", "CloneBox", "RetouchBox", "FillStyleBox",
// "DirectBox", "LoadPattBtn", "BreitEdit", "StilBox", "ZoomBox"), and
// whether the page "Pinselspitze" is shown.
struct ToolOptionControls {
    QStringList controls;
    bool brushPage = false;
};
ToolOptionControls OptionControlsFor(ToolButton tool);

// The brush presets of BrushTypBox: Härte, Dichte, Transparenz; none for
// "Normal" (and for an unknown entry).
struct BrushPreset {
    int32_t hardness;
    int32_t density;
    int32_t transparency;
};
std::optional<BrushPreset> BrushPresetFor(const QString& entry);
QStringList brushPresetEntries(); // "Normal", "Pinsel", ... in the box's order

// The format number of a file by its extension, as the open command sets
// DocFormat: ".BMP" 3, ".DIB" 4, ".GIF" 5, ".IFF" 6, ".JIF" 7, ".JPG" 8,
// ".LBM" 9, ".PCX" 10, ".RLE" 11, ".TGA" 12, ".TIF" 13 (any case); 0 for
// any other extension.
int DocFormatOfName(const QString& fileName);
// The extension Save As appends to a name without one for the save
// filter's entry 1..11 (".BMP" ... ".TIF"); "" outside.
QString SaveExtensionOfEntry(int filterIndex);

} // namespace imageeditor
