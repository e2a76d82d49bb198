#pragma once
// The module of the web request component: its fill entry, which the framework's
// start-up list registers.
#include "gantrel/framework/componentmodule.h"

namespace webrequest {

// E_POINTER for a null table, E_FAIL unless its size is that of a component module.
HRESULT WebRequestFillModuleTable(ModuleFunctionTable* table);

}  // namespace webrequest
