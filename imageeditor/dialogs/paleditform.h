#pragma once
// "Farbpalette editieren": a picture's palette entry by entry. PaintBox1
// shows every entry as a 15 x 15 swatch on an 18-pixel grid; the mouse
// over a swatch shows its index and colour in InfoLabel, and a click opens
// the colour dialog ColorDialog1 to give the entry another colour. The
// dialog edits its own copy of the palette; the command writes it back on
// OK (WritePaletteBack).

#include "platform/wintypes.h"
#include "raster/dibrecord.h"

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>

class QLabel;
class QPainter;
class QPushButton;

namespace imageeditor {

// The swatch grid: boxWidth div 18 swatches a row (at least one), entry i
// in column i mod that and row i div it; its swatch is the 15 x 15 square
// at the top left of its 18 x 18 cell.
constexpr int32_t PalEditGrid = 18;
constexpr int32_t PalEditSwatch = 15;
QRect PalEditSwatchRect(int32_t index, int32_t boxWidth);
// The entry whose swatch holds box point (x, y), among count entries; -1
// beside and beyond the swatches.
int32_t PalEditIndexAt(QPoint at, int32_t boxWidth, int32_t count);
// "Index: 5 ; R: 128 G:0 B:0".
QString PalEditInfoText(int32_t index, const platform::PALETTEENTRY& entry);

// Gives a 16- or 256-colour picture palette: the logical palette as it is,
// its first entries (as many as the picture has colours) into the colour
// table, and a new device palette. False, nothing changed, for other
// pictures and for a palette whose entry count is not the picture's.
bool WritePaletteBack(raster::TDibRecord& image, const platform::LOGPALETTE256& palette);

class TPaleditForm : public QDialog {
    Q_OBJECT
public:
    explicit TPaleditForm(QWidget* parent = nullptr);

    QWidget* PaintBox1 = nullptr;
    QLabel* InfoLabel = nullptr;
    QPushButton* OKBtn = nullptr;     // "OK"
    QPushButton* CancelBtn = nullptr; // "A&bbrechen"

    // The palette shown and edited: version, entry count and 256 entries.
    void setPalette(const platform::LOGPALETTE256& palette);
    const platform::LOGPALETTE256& palette() const { return m_palette; }
    int32_t count() const;

    // The mouse over PaintBox1 (box coordinates): moving shows the entry
    // under it in InfoLabel; a press on a swatch opens ColorDialog1 with the
    // entry's colour, and OK there gives it to the entry.
    void PaintBox1MouseMove(QPoint at);
    void PaintBox1MouseDown(QPoint at);
    void PaintBox1Paint(QPainter& painter);

private:
    void sizePaintBox();

    platform::LOGPALETTE256 m_palette{};
};

// The dialog holding the standard 256-colour palette, saved as PNG; false
// when it could not be written.
bool SavePaleditFormShot(const QString& path);

} // namespace imageeditor
