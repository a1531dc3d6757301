#include "imageeditor/dialogs/dialogcommands.h"

namespace imageeditor {

void RegisterGeometryDialogs(TDIBMainForm&) {}

} // namespace imageeditor
