#include "windows/client/standins/StandinModule.h"

#include "gantrel/framework/framemodules.h"
#include "gantrel/framework/moduletable.h"
#include "windows/client/base/MsgPump.h"
#include "windows/client/standins/MsgPumpFactory.h"

namespace standins {

namespace {

const ComponentClassEntry kStandinClasses[] = {
    {"MsgPumpFactory", &CLSID_MsgPumpFactory, nullptr, &MsgPumpFactory::CreateInstance},
};

using StandinClasses = FrameClassTable<kStandinClasses>;

}  // namespace

HRESULT StandinFillModuleTable(ModuleFunctionTable* table) {
  return FrameFillModuleTable(table, StandinClasses::Get, StandinClasses::Create);
}

void RegisterStandinModules() {
  static constexpr ModuleFillEntry kModules[] = {&StandinFillModuleTable};
  FrameAddStartupModules(kModules);
}

}  // namespace standins
