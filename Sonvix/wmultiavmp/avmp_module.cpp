#include "Sonvix/wmultiavmp/avmp_module.h"

#include <mutex>

#include "Sonvix/avqostransfer/CParamConfig.h"
#include "Sonvix/wmultiavmp/AvmpLog.h"
#include "Sonvix/wmultiavmp/IMultiAVMP.h"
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

std::mutex g_moduleLock;
bool g_initialized = false;  // guarded by g_moduleLock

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
  {
    std::lock_guard<std::mutex> hold(g_moduleLock);
    // Again after a framework restart, which closed the log.
    if (factory != nullptr) AvmpLogOpen(static_cast<IUnknown*>(factory));
    if (!g_initialized) {
      avqos_transfer::CAVAutoAdjustParam::InitParam();
      avqos_transfer::CAVAutoAdjustParam::LoadParam();
      g_initialized = true;
    }
  }
  return FrameCreateInstanceFromTable(clsid, iid, outer, factory, out, kClassTable, 2);
}

HRESULT MultiAVCanUnloadNow() {
  const HRESULT count = FrameCanUnloadNow();
  std::lock_guard<std::mutex> hold(g_moduleLock);
  if (count == 0 && g_initialized) {
    CSessionExecutorCenter::GetInstance().Shutdown();
    AvmpLogClose();
    g_initialized = false;
  }
  return count;
}

bool MultiAVModuleInitialized() {
  std::lock_guard<std::mutex> hold(g_moduleLock);
  return g_initialized;
}

}  // namespace wmultiavmp
