#include "imageeditor/dialogs/dialogcommands.h"

namespace imageeditor {

void RegisterColourDialogs(TDIBMainForm&) {}

} // namespace imageeditor
