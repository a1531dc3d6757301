#pragma once
// The handlers of Pictorion's menu items that open a dialog (or act on a
// selection as well as on the whole picture). The menu table
// (imageeditor/menucommands.h) names them for its items; each is called
// <item's objectName>Click. Every one does nothing without a picture, and
// takes its own undo snapshot when it changes the picture (after its
// dialog was confirmed).

#include <cstdint>

namespace imageeditor {

class TDIBMainForm;

// The colour adjustments: the preview dialogs (brightness, gamma,
// highlights, red/green/blue, colourise) and the parameter dialogs
// (posterise, solarise).
void HelligkeitKontrast1Click(TDIBMainForm& form);
void GammaKorrektur1Click(TDIBMainForm& form);
void GlanzlichtMitteSchatten1Click(TDIBMainForm& form);
void RotGrnBlau1Click(TDIBMainForm& form);
void Colorieren1Click(TDIBMainForm& form);
void Tiefebeschrnken1Click(TDIBMainForm& form);
void Solarisieren1Click(TDIBMainForm& form);

// The transforms: the flips (a selection's float in place, else the whole
// picture), rotation, resizing, canvas, borders, perspective and bulge.
void Horizontalspiegeln1Click(TDIBMainForm& form);
void Vertikalspiegeln1Click(TDIBMainForm& form);
void Rotieren1Click(TDIBMainForm& form);
void Grendern1Click(TDIBMainForm& form);
void Leinwandgrendern1Click(TDIBMainForm& form);
void Randhinzufgen1Click(TDIBMainForm& form);
void PerspektiveSchrgstellen1Click(TDIBMainForm& form);
void Wlben1Click(TDIBMainForm& form);

// The colour depth and the palette: lowering the depth to target bits
// (1, 4 or 8; 0 for the free number of colours), loading a palette file
// (converting the picture to it, or keeping the indices), saving and
// editing the palette.
void DepthDownClick(TDIBMainForm& form, int32_t target);
void PaletteladenBildanpassen1Click(TDIBMainForm& form);
void Paletteladen1Click(TDIBMainForm& form);
void Palettespeichern1Click(TDIBMainForm& form);
void Paletteeditieren1Click(TDIBMainForm& form);

// The effects: button, shadow, mosaic, noise added and removed, and the
// user filters.
void Druckknopferstellen1Click(TDIBMainForm& form);
void Schattenhinzufgen1Click(TDIBMainForm& form);
void MosaikEffekt1Click(TDIBMainForm& form);
void Hinzufgen1Click(TDIBMainForm& form);
void Entfernen1Click(TDIBMainForm& form);
void BenutzerdefinierteFilter1Click(TDIBMainForm& form);

} // namespace imageeditor
