#pragma once
// The screen-sharing component module "vncmp": its class table and the set-up its first
// component creation does (the "vncmp" logger, the video library without a log callback
// of its own, the RFB log channels into "WVNCLOG"). Any thread; the set-up runs once.
#include "gantrel/framework/componentmodule.h"

namespace vnchost {

HRESULT VncMPFillModuleTable(ModuleFunctionTable* table);
// How many times the module set itself up (tests).
int VncMPModuleSetUps();

}  // namespace vnchost
