#pragma once
// The module of the online manager component: its fill entry, which the framework's
// start-up list registers.
#include "gantrel/framework/componentmodule.h"

namespace onlinemanager {

// E_POINTER for a null table, E_FAIL unless its size is that of a component module.
HRESULT OnlineManagerFillModuleTable(ModuleFunctionTable* table);

}  // namespace onlinemanager
