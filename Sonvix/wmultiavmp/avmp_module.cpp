#include "Sonvix/wmultiavmp/avmp_module.h"

#include "Sonvix/avqostransfer/CParamConfig.h"
#include "Sonvix/wmultiavmp/AvmpLog.h"
#include "Sonvix/wmultiavmp/IMultiAVMP.h"
#include "Sonvix/wmultiavmp/ModuleUsers.h"
#include "Sonvix/wmultiavmp/basesession.h"
#include "Sonvix/wmultiavmp/cmultiavmp_impl.h"
#include "Sonvix/wmultiavmp/jwp_port/jwp_connection.h"
#include "gantrel/framework/componentfactory.h"

namespace wmultiavmp {

namespace {

const ComponentClassEntry kClassTable[] = {
    {"MultiAVMP", &CLSID_MultiAVMP, nullptr, &CMultiAVMPImpl::CreateInstance},
    {"JwpConnection", &CLSID_JwpConnection, nullptr, &jwp_port::JwpConnectionImpl::CreateInstance},
};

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
  if (table == nullptr) return E_POINTER;
  if (table->size != kComponentModuleTableSize) return E_FAIL;
  table->GetVersion = FrameGetModuleVersion;
  table->GetClassTable = MultiAVGetClassTable;
  table->CanUnloadNow = MultiAVCanUnloadNow;
  table->CreateInstance = MultiAVCreateInstance;
  return S_OK;
}

HRESULT MultiAVGetClassTable(const ComponentClassEntry** table, uint32_t* count) {
  if (table) *table = kClassTable;
  if (count) *count = 2;
  return S_OK;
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
  const HRESULT hr = FrameCreateInstanceFromTable(clsid, iid, outer, factory, out, kClassTable, 2);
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
