#pragma once
// The component module of the Windows client's stand-ins (MsgPumpFactory, DatabaseManager,
// MeetingManager, ServiceComponent).
#include "gantrel/framework/componentmodule.h"

namespace standins {

HRESULT StandinFillModuleTable(ModuleFunctionTable* table);
// Adds the module to the framework's start-up modules; call before the framework starts.
void RegisterStandinModules();

}  // namespace standins
