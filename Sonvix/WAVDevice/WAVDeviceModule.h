#pragma once
// The AV device module "KQAVDev": its fill entry (registered by the framework's start-up
// list), its class table and WDllCreateComponent, through which its components are
// created. The first creation sets the module up (the log bridge of the video, audio and
// audio-filter modules, and the module's own AV environment); CanUnloadNow tears that
// down again once no object lives, and the next creation sets it up anew. Any thread may
// create components; a lock makes the set-up run once.
#include "gantrel/framework/componentmodule.h"

namespace av_device {

// E_POINTER for a null table, E_FAIL unless its size is that of a component module.
HRESULT AVDeviceFillModuleTable(ModuleFunctionTable* table);

// Whether the module's first-use set-up has run (for inspection).
bool AVDeviceModuleInitialized();

// The version text of the line the first creation logs.
const char* AVDeviceModuleVersionText();

}  // namespace av_device

HRESULT WDllCreateComponent(REFCLSID clsid, REFIID iid, IUnknown* outer, IComponentFactory* factory, void** out);
