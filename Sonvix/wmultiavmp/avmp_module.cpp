#include "Sonvix/wmultiavmp/avmp_module.h"

#include "Sonvix/avqostransfer/CParamConfig.h"
#include "Sonvix/wmultiavmp/AvmpLog.h"
#include "Sonvix/wmultiavmp/IMultiAVMP.h"
#include "Sonvix/wmultiavmp/ModuleUsers.h"
#include "Sonvix/wmultiavmp/basesession.h"
#include "Sonvix/wmultiavmp/cmultiavmp_impl.h"
#include "Sonvix/wmultiavmp/jwp_port/jwp_connection.h"
#include "gantrel/framework/componentfactory.h"
#include "gantrel/framework/moduletable.h"

namespace wmultiavmp {

namespace {

const ComponentClassEntry kClassTable[] = {
    {"MultiAVMP", &CLSID_MultiAVMP, nullptr, &CMultiAVMPImpl::CreateInstance},
    {"JwpConnection", &CLSID_JwpConnection, nullptr, &jwp_port::JwpConnectionImpl::CreateInstance},
};

using MultiAVClasses = FrameClassTable<kClassTable>;

bool g_initialized = false;  // guarded by CModuleUsers' lock

// The module back to loaded: no executor thread, no logger on the framework's log centre.
void TearDownModule() {
  if (!g_initialized) return;
  CSessionExecutorCenter::GetInstance().Shutdown();
  AvmpLogClose();
  g_initialized = false;
}

}  // namespace

HRESULT MultiAVFillModuleTable(ModuleFunctionTable* table) {
  return FrameFillModuleTable(table, MultiAVGetClassTable, MultiAVCreateInstance, MultiAVCanUnloadNow);
}

HRESULT MultiAVGetClassTable(const ComponentClassEntry** table, uint32_t* count) {
  return MultiAVClasses::Get(table, count);
}

HRESULT MultiAVCreateInstance(REFCLSID clsid, REFIID iid, IUnknown* outer, IComponentFactory* factory, void** out) {
  CModuleUsers& users = CModuleUsers::Instance();
  std::lock_guard<std::recursive_mutex> hold(users.Lock());
  users.SetTearDown(&TearDownModule);
  // Again after a framework restart, which closed the log.
  if (factory != nullptr) AvmpLogOpen(static_cast<IUnknown*>(factory));
  if (!g_initialized) {
    avqos_transfer::CAVAutoAdjustParam::InitParam();
    avqos_transfer::CAVAutoAdjustParam::LoadParam();
    g_initialized = true;
  }
  const HRESULT hr = MultiAVClasses::Create(clsid, iid, outer, factory, out);
  // A creation that failed left no component to take the set-up down.
  if (users.Count() == 0) TearDownModule();
  return hr;
}

HRESULT MultiAVCanUnloadNow() {
  const HRESULT count = FrameCanUnloadNow();
  std::lock_guard<std::recursive_mutex> hold(CModuleUsers::Instance().Lock());
  if (count == 0) TearDownModule();
  return count;
}

bool MultiAVModuleInitialized() {
  std::lock_guard<std::recursive_mutex> hold(CModuleUsers::Instance().Lock());
  return g_initialized;
}

}  // namespace wmultiavmp
