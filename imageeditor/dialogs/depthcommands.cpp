#include "imageeditor/dialogs/dialogcommands.h"

namespace imageeditor {

void RegisterDepthDialogs(TDIBMainForm&) {}

} // namespace imageeditor
