#include "imageeditor/dialogs/dialogcommands.h"

namespace imageeditor {

void RegisterEffectDialogs(TDIBMainForm&) {}

} // namespace imageeditor
