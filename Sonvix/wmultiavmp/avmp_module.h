#pragma once
// The Multi-AV module "VEVAZuz": its fill entry (in the framework's start-up list) and
// the table through which the framework creates "MultiAVMP" and "JwpConnection", asks
// whether the module may unload, and unloads it. The first creation opens the module
// logger and sets the QoS auto-adjust defaults; an unload with no live object shuts the
// session executors down and closes the logger. Any thread.
#include "gantrel/framework/componentmodule.h"

namespace wmultiavmp {

// E_POINTER for a null table, E_FAIL unless its size is that of a component module.
HRESULT MultiAVFillModuleTable(ModuleFunctionTable* table);

HRESULT MultiAVGetClassTable(const ComponentClassEntry** table, uint32_t* count);
HRESULT MultiAVCreateInstance(REFCLSID clsid, REFIID iid, IUnknown* outer, IComponentFactory* factory, void** out);
// The framework's live-object answer: 0 when the module may be unloaded.
HRESULT MultiAVCanUnloadNow();

// Whether the first-creation set-up is in force (for inspection).
bool MultiAVModuleInitialized();

}  // namespace wmultiavmp
