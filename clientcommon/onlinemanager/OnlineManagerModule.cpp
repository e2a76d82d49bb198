#include "clientcommon/onlinemanager/OnlineManagerModule.h"

#include <iterator>

#include "clientcommon/onlinemanager/IOnlineManager.h"
#include "clientcommon/onlinemanager/OnlineLog.h"
#include "clientcommon/onlinemanager/OnlineManager.h"

namespace onlinemanager {

namespace {

const ComponentClassEntry kOnlineManagerClasses[] = {
    {"OnlineManager", &CLSID_OnlineManager, nullptr, &OnlineManager::CreateInstance},
};

HRESULT GetClassTable(const ComponentClassEntry** table, uint32_t* count) {
  if (table) *table = kOnlineManagerClasses;
  if (count) *count = static_cast<uint32_t>(std::size(kOnlineManagerClasses));
  return S_OK;
}

HRESULT GetVersion(uint32_t* version, uint32_t* second, uint32_t* third) {
  if (version) *version = kFrameModuleVersion;
  if (second) *second = 1;
  if (third && *third) *third = 0;
  return S_OK;
}

HRESULT CanUnloadNow() {
  const HRESULT answer = FrameCanUnloadNow();
  ReleaseOnlineLogger();
  return answer;
}

HRESULT CreateInstance(REFCLSID clsid, REFIID iid, IUnknown* outer, IComponentFactory* factory, void** out) {
  OpenOnlineLogger(factory);
  return FrameCreateInstanceFromTable(clsid, iid, outer, factory, out, kOnlineManagerClasses,
                                      static_cast<uint32_t>(std::size(kOnlineManagerClasses)));
}

}  // namespace

HRESULT OnlineManagerFillModuleTable(ModuleFunctionTable* table) {
  if (!table) return E_POINTER;
  if (table->size != kComponentModuleTableSize) return E_FAIL;
  table->GetVersion = GetVersion;
  table->GetClassTable = GetClassTable;
  table->CanUnloadNow = CanUnloadNow;
  table->CreateInstance = CreateInstance;
  return S_OK;
}

}  // namespace onlinemanager
