#pragma once
// The image editor's colour panel, right of the picture: the swatches of
// the two current colours (Shape1 for Col1, Shape2 for Col2) with the
// button that swaps them, the read-out of the colour under the mouse (red,
// green, blue, palette index and a sample that hides itself after three
// seconds), and the colour bar PalPaintBox from which the colours are
// picked: the palette's cells, two to a row, for pictures of 256 colours or
// fewer, and a rainbow for 24-bit pictures.
//
// The panel works on the document it is given; it changes the colours only
// through the document's setcol1 and setcol2, which paint the swatches by
// way of the editor window (paintSwatch). The window hands the document's
// other requests to the panel as well: repaintColorBar and
// showColourUnder.

#include "platform/wintypes.h"
#include "raster/dibrecord.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <cstdint>

class QLabel;
class QScrollArea;
class QTimer;
class QToolButton;

namespace imageeditor {

class Document;

// The colour bar's size for a picture of colourCount colours: 29 wide and
// (colourCount div 2) * 12 + 5 high for up to 256 colours, 52 x 96 (the
// rainbow) above. A colour count of 0 stands for no picture: an empty bar,
// 29 x 5.
QSize ColorBarSize(int32_t colourCount);
// The cell of palette entry index as drawn, 10 x 10 pixels with its top
// left at (5 + 12 j, 5 + 12 i) for index = 2 i + j.
QRect PaletteCellRect(int32_t index);
// The palette entry whose cell holds bar point (x, y), edges included (a
// cell reaches from 5 + 12 j to 15 + 12 j across and alike down), among
// colourCount entries; -1 between cells and beyond them.
int32_t PaletteCellAt(int32_t x, int32_t y, int32_t colourCount);
// The rainbow's colour at bar point (x, y): false outside x 2..48,
// y 0..95; else the hue of y * 255 div 95 at full saturation and the
// lightness (x - 2) * 255 div 47.
bool RainbowColourAt(int32_t x, int32_t y, platform::COLORREF& colour);
// The rainbow picture the 24-bit bar shows: 48 x 96, 24 bits, pixel (x, y)
// the hue y * 255 div 95 at full saturation and lightness x * 255 div 47
// (black at the left, white at the right). No image when it cannot be
// made.
raster::TDibRecord MakeColorBarImage();

// The read-out's texts: "R 12", "G --" (value -1), "I  7", "I  --".
QString ColourReadoutText(char channel, int32_t value);

class ColorPanel : public QWidget {
    Q_OBJECT
public:
    // Makes the rainbow picture; when that fails the user is told that the
    // program will not work properly with so little memory, and the 24-bit
    // bar stays empty.
    explicit ColorPanel(QWidget* parent = nullptr);
    // Releases the rainbow picture.
    ~ColorPanel() override;
    ColorPanel(const ColorPanel&) = delete;
    ColorPanel& operator=(const ColorPanel&) = delete;

    // The document whose colours the panel shows and sets (not owned; null
    // for none). The bar and the swatches are shown for it at once.
    void setDocument(Document* document);
    Document* document() const { return m_document; }

    QWidget* Shape1 = nullptr;         // Col1's swatch
    QWidget* Shape2 = nullptr;         // Col2's swatch
    QToolButton* ColorChangeBtn = nullptr;
    QScrollArea* PalScrollBox = nullptr; // scrolls the bar when it is taller than the panel
    QWidget* PalPaintBox = nullptr;    // the colour bar
    QLabel* RLabel = nullptr;
    QLabel* GLabel = nullptr;
    QLabel* BLabel = nullptr;
    QLabel* ILabel = nullptr;
    QWidget* AColShape = nullptr;      // the read-out's sample
    QTimer* AColTimer1 = nullptr;      // hides the read-out after 3000 ms

    // The rainbow picture, 48 x 96 x 24 (no image when it could not be made).
    const raster::TDibRecord& colorBarImage() const { return m_colorBarImage; }
    // The colour swatch which (1 or 2) shows, 0x00BBGGRR.
    platform::COLORREF swatchColour(int which) const;
    // The sample's colour and whether it is shown.
    platform::COLORREF sampleColour() const { return m_sample; }

    // The document's requests, handed on by the editor window:
    // the bar sized for the picture's depth and drawn anew, and the
    // swatches painted from the document's colours;
    void repaintColorBar();
    // swatch which (1 or 2) painted in colour;
    void paintSwatch(int which, platform::COLORREF colour);
    // the read-out shows colour with its palette index (-1: "I  --") and
    // the sample, until the timer hides it.
    void showColourUnder(int32_t index, platform::COLORREF colour);

    // The read-out back to "R --", "G --", "B --", "I  --", the sample grey
    // and hidden, the timer stopped.
    void AColTimer1Timer();
    // Swaps Col1 and Col2.
    void ColorChangeBtnClick();

    // The mouse over the bar (bar coordinates): a left button picks Col1, a
    // right button Col2; moving shows the read-out.
    void PalPaintBoxMouseDown(Qt::MouseButton button, QPoint at);
    void PalPaintBoxMouseMove(QPoint at);
    // The mouse over swatch which: a left click opens the colour dialog for
    // that colour; moving shows the read-out.
    void ShapeMouseDown(int which);
    void ShapeMouseMove(int which);

    // Draws the bar.
    void PalPaintBoxPaint(QPainter& painter);

private:
    // The picture's colour count, 0 without a document or a picture.
    int32_t colourCount() const;
    platform::COLORREF paletteColour(int32_t index) const;

    Document* m_document = nullptr;
    raster::TDibRecord m_colorBarImage;
    platform::COLORREF m_swatch[2] = {0, 0};
    platform::COLORREF m_sample = 0x808080;
};

// Builds the panel for a picture of bitCount bits (1, 4, 8 or 24) and saves
// its look as PNG; false when it could not be written.
bool SaveColorPanelShot(const QString& path, int bitCount = 24);

} // namespace imageeditor
