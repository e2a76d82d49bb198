/*
 * Connects the online manager's class table to the framework's module entries, adding the opening
 * and release of the module logger around them.
 */
#include "clientcommon/onlinemanager/OnlineManagerModule.h"

#include "clientcommon/onlinemanager/IOnlineManager.h"
#include "clientcommon/onlinemanager/OnlineLog.h"
#include "clientcommon/onlinemanager/OnlineManager.h"
#include "gantrel/framework/moduletable.h"

namespace onlinemanager {

namespace {

const ComponentClassEntry kOnlineManagerClasses[] = {
    {"OnlineManager", &CLSID_OnlineManager, nullptr, &OnlineManager::CreateInstance},
};

using OnlineManagerClasses = FrameClassTable<kOnlineManagerClasses>;

HRESULT CanUnloadNow() {
  const HRESULT answer = FrameCanUnloadNow();
  // Released whatever the answer is; the next CreateInstance opens it again.
  ReleaseOnlineLogger();
  return answer;
}

HRESULT CreateInstance(REFCLSID clsid, REFIID iid, IUnknown* outer, IComponentFactory* factory, void** out) {
  // Opened first, so that the lines written while the component is being made have a logger to go
  // to.
  OpenOnlineLogger(factory);
  return OnlineManagerClasses::Create(clsid, iid, outer, factory, out);
}

}  // namespace

HRESULT OnlineManagerFillModuleTable(ModuleFunctionTable* table) {
  return FrameFillModuleTable(table, OnlineManagerClasses::Get, CreateInstance, CanUnloadNow);
}

}  // namespace onlinemanager
