#pragma once
// "Neues Bild": the size and colour depth of a new picture, and the
// picture itself made from them.

#include "raster/dibrecord.h"

#include <QDialog>
#include <QString>

class QComboBox;
class QSpinBox;

namespace imageeditor {

// The bit count of TiefeBox's entry: 0 "2 Bit - Schwarz/Weiß" 1, 1 "4 Bit -
// 16 Farben" 4, 2 "8 Bit - 256 Farben" 8, 3 "24 Bit - 16,7 Mio. Farben" 24;
// 0 for any other entry.
int BitCountOfTiefe(int index);

// A new width x height picture of bitCount bits (1, 4, 8 or 24), every
// pixel byte 0xFF (white in each depth's colours): 1 bit black and white,
// 4 bits the standard 16 colours, 8 bits the standard 256 colours, each in
// colour table, LogPal and Palette alike. No image when it cannot be made
// (a size outside 1..32767, another bit count, too little memory).
raster::TDibRecord MakeNewImage(int width, int height, int bitCount);

class TNewForm : public QDialog {
    Q_OBJECT
public:
    explicit TNewForm(QWidget* parent = nullptr);

    QSpinBox* BreitEdit = nullptr; // width 1..32767, 320
    QSpinBox* HochEdit = nullptr;  // height 1..32767, 200
    QComboBox* TiefeBox = nullptr; // the colour depth, entry 3 (24 bits)

    int bitCount() const;

    // Shows the dialog; on OK width, height and bitCount are set and the
    // answer is true.
    static bool Ask(QWidget* parent, int& width, int& height, int& bitCount);
};

// The dialog with its defaults, saved as PNG; false when it could not be
// written.
bool SaveNewFormShot(const QString& path);

} // namespace imageeditor
