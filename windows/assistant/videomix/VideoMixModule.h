#pragma once
// The mixer module: its fill entry, holding the one class "VideoMixPro".
#include "gantrel/framework/componentmodule.h"

namespace videomix {

HRESULT VideoMixFillModuleTable(ModuleFunctionTable* table);

}  // namespace videomix
