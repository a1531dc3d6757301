/*
 * Hands the form to the colour, geometry, depth and effect registration groups in turn.
 */
#include "imageeditor/dialogs/dialogcommands.h"

namespace imageeditor {

void RegisterDialogCommands(TDIBMainForm& form)
{
    RegisterColourDialogs(form);
    RegisterGeometryDialogs(form);
    RegisterDepthDialogs(form);
    RegisterEffectDialogs(form);
}

} // namespace imageeditor
