#include "windows/client/standins/StandinModule.h"

#include <iterator>

#include "gantrel/framework/framemodules.h"
#include "windows/client/base/MsgPump.h"
#include "windows/client/standins/MsgPumpFactory.h"

namespace standins {

namespace {

const ComponentClassEntry kStandinClasses[] = {
    {"MsgPumpFactory", &CLSID_MsgPumpFactory, nullptr, &MsgPumpFactory::CreateInstance},
};

HRESULT StandinClassTable(const ComponentClassEntry** table, uint32_t* count) {
  if (table) *table = kStandinClasses;
  if (count) *count = uint32_t(std::size(kStandinClasses));
  return S_OK;
}

HRESULT StandinCreateInstance(REFCLSID clsid, REFIID iid, IUnknown* outer, IComponentFactory* factory, void** out) {
  return FrameCreateInstanceFromTable(clsid, iid, outer, factory, out, kStandinClasses,
                                      uint32_t(std::size(kStandinClasses)));
}

}  // namespace

HRESULT StandinFillModuleTable(ModuleFunctionTable* table) {
  if (!table) return E_POINTER;
  if (table->size != kComponentModuleTableSize) return E_FAIL;
  table->GetVersion = FrameGetModuleVersion;
  table->GetClassTable = StandinClassTable;
  table->CanUnloadNow = FrameCanUnloadNow;
  table->CreateInstance = StandinCreateInstance;
  return S_OK;
}

void RegisterStandinModules() {
  static constexpr ModuleFillEntry kModules[] = {&StandinFillModuleTable};
  FrameAddStartupModules(kModules);
}

}  // namespace standins
