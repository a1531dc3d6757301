#pragma once
// The pen's tip: what the page "Pinselspitze" of the editor window sets, and
// the two maps every pen stroke stamps with.
//
// A tip of size s covers the stamp offsets lo..hi in both directions, where
// hi = s div 2 and lo = -(s div 2), raised by one for even sizes, so that
// the stamp is exactly s x s pixels (size 4: -1..2).
// - The mask says which pixels of the s x s square the brush shape covers;
//   it is drawn with the raster library's own line, rectangle and ellipse,
//   so the tip has the shapes the shape tool draws.
// - The soft map gives, for every covered pixel, the share (0..100) of the
//   old pixel a stroke keeps there: 0 in the middle, growing towards the rim
//   the softer the tip is (the lower its hardness). Only 24-bit pictures have
//   one, and only for sizes above 3.

#include <QString>

#include <cstdint>
#include <vector>

namespace imageeditor {

// The brush shapes of FormBox, in the box's order.
enum class BrushForm { Quadrat, Kreis, Quer1, Quer2, Horizontal, Vertikal };
// The shape a FormBox entry names ("Quadrat", "Kreis", ...); an unknown text
// gives the box's default, "Kreis".
BrushForm brushFormFromText(const QString& text);

// The modes of RetouchBox ("Retouch- Modus"), in the box's order.
enum class RetouchMode { Aufhellen, Abdunkeln, Mixen, Verschmieren };
// The mode a RetouchBox entry names; an unknown text gives "Aufhellen".
RetouchMode retouchModeFromText(const QString& text);

// What the pages "Pinselspitze" and "Optionen" give the pen tools. Values
// outside a control's range are taken as the nearest end of it.
struct BrushOptions {
    int32_t Size = 7;                             // SizeEdit, 1..200
    BrushForm Form = BrushForm::Kreis;            // FormBox
    int32_t Hardness = 50;                        // HardEdit ("Härte"), 0..100
    int32_t Density = 100;                        // DensEdit ("Dichte"), 1..100
    int32_t Transparency = 0;                     // OpaCityEdit ("Transparenz"), 0..100
    int32_t Tolerance = 25;                       // TolEdit, 0..200: the colour replacer's reach
    bool Aligned = true;                          // CloneBox "Ausgerichtet" (else "Nicht ausgerichtet")
    RetouchMode Retouch = RetouchMode::Aufhellen; // RetouchBox
};

struct BrushTip {
    int32_t Size = 0; // s; 0 when the tip could not be made
    int32_t Lo = 0;
    int32_t Hi = 0;
    // What the tip was made from, so a kept tip can be checked against the
    // options of the next stroke.
    BrushForm Form = BrushForm::Kreis;
    int32_t Hardness = 0;
    bool Soft = false; // the soft map exists
    // s x s, row by row from the top: 1 where the brush covers the pixel
    // at offset (i, j), index (j - lo) * s + (i - lo).
    std::vector<uint8_t> Mask;
    // s x s like Mask when Soft; empty otherwise.
    std::vector<uint8_t> SoftMap;

    bool valid() const { return Size > 0; }
    bool covers(int32_t i, int32_t j) const { return Mask[size_t((j - Lo) * Size + (i - Lo))] != 0; }
    // The share of the old pixel kept at offset (i, j): 0 without soft map.
    int32_t softAt(int32_t i, int32_t j) const
    {
        return Soft ? SoftMap[size_t((j - Lo) * Size + (i - Lo))] : 0;
    }
    // True when this tip is the one the options give for a picture of the
    // bit count.
    bool matches(const BrushOptions& options, int32_t bitCount) const;
};

// The tip for the options on a picture of the bit count. Without memory for
// the mask image the tip is not valid (Size 0).
BrushTip MakeBrushTip(const BrushOptions& options, int32_t bitCount);

// The options with every value brought into its control's range.
BrushOptions clampedOptions(const BrushOptions& options);

// Nearest integer, halves to even (2.5 -> 2, 3.5 -> 4, -0.5 -> 0).
int32_t roundHalfEven(double value);

} // namespace imageeditor
