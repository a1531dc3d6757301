#pragma once
// The commands of Pictorion's picture, colour and effect menus that open a
// dialog: each group sets the commands of its menu items on the window
// (TDIBMainForm::setDialogCommand).

namespace imageeditor {

class TDIBMainForm;

// Every group below, as the window is made.
void RegisterDialogCommands(TDIBMainForm& form);

// The colour adjustments: brightness, gamma, highlights, red/green/blue,
// colourise, posterise, solarise.
void RegisterColourDialogs(TDIBMainForm& form);
// Rotation, resizing, canvas, borders, perspective, bulge, and the flips
// of a selection.
void RegisterGeometryDialogs(TDIBMainForm& form);
// The colour depth and the palette: lowering the depth, the free depth,
// loading, saving and editing palettes.
void RegisterDepthDialogs(TDIBMainForm& form);
// The effects: button, shadow, noise, mosaic, and the user filters.
void RegisterEffectDialogs(TDIBMainForm& form);

} // namespace imageeditor
