#pragma once
// The whiteboard's component module: "MultiWhiteBoard", "MultiWBGraphicsHelper" and
// "RemoteFileConvert", with the module's text logger "KQWB".
#include "gantrel/framework/componentmodule.h"

namespace multiwhiteboard {

HRESULT MultiWhiteBoardFillModuleTable(ModuleFunctionTable* table);

}  // namespace multiwhiteboard
