#pragma once
// The AV device module: its fill entry (registered by the framework's start-up list),
// its class table and WDllCreateComponent, through which its components are created.
// The first creation sets the module up: the waudiofilter log callback and the
// module's stream logger. Any thread may create components.
#include "gantrel/framework/componentmodule.h"

namespace av_device {

// E_POINTER for a null table, E_FAIL unless its size is that of a component module.
HRESULT AVDeviceFillModuleTable(ModuleFunctionTable* table);

// Whether the module's first-use set-up has run (for inspection).
bool AVDeviceModuleInitialized();

}  // namespace av_device

HRESULT WDllCreateComponent(REFCLSID clsid, REFIID iid, IUnknown* outer, IComponentFactory* factory, void** out);
