#include "gantrel/framework/framework.h"

#include <iterator>
#include <memory>
#include <new>

#include "gantrel/framework/framelog.h"
#include "gantrel/framework/frameworkobject.h"

namespace {

// The framework object is made only by InitFrameWork, never through the class table.
FRAMEWORKSDK::INonDelegatingUnknown* CreateFrameWorkObjectRow(IUnknown*, IComponentFactory*, HRESULT* hr) {
  if (hr) *hr = E_FAIL;
  return nullptr;
}

const ComponentClassEntry kFrameworkClasses[] = {
    {"FrameWorkObject", &CLSID_FrameWorkObject, nullptr, CreateFrameWorkObjectRow},
};

WBASELIB::WLock& SingletonLock() {
  static WBASELIB::WLock lock;
  return lock;
}
std::unique_ptr<CFrameWorkObject> g_frameWork;  // guarded by SingletonLock()

HRESULT FrameworkGetClassTable(const ComponentClassEntry** table, uint32_t* count) {
  if (table) *table = kFrameworkClasses;
  if (count) *count = static_cast<uint32_t>(std::size(kFrameworkClasses));
  return S_OK;
}

HRESULT FrameworkCreateInstance(REFCLSID clsid, REFIID iid, IUnknown* outer, IComponentFactory* factory,
                                void** out) {
  FRAME_LOG("Create framework Component,Version = %s.\n", kFrameWorkVersion);
  return FrameCreateInstanceFromTable(clsid, iid, outer, factory, out, kFrameworkClasses,
                                      static_cast<uint32_t>(std::size(kFrameworkClasses)));
}

HRESULT FrameworkInit(bool runServer, const wchar_t* searchPath, const wchar_t* workFolder) {
  WBASELIB::WAutoLock guard(&SingletonLock());
  if (g_frameWork) return S_OK;
  g_frameWork.reset(new (std::nothrow) CFrameWorkObject);
  if (!g_frameWork) return E_OUTOFMEMORY;
  const HRESULT hr = g_frameWork->InitFrameWork(runServer, searchPath, workFolder);
  // A failed start-up is undone at once, so that no half-started framework answers
  // later calls as if it were up; a new InitFrameWork starts afresh.
  if (FAILED(hr)) g_frameWork.reset();
  return hr;
}

HRESULT FrameworkRelease() {
  std::unique_ptr<CFrameWorkObject> frameWork;
  {
    WBASELIB::WAutoLock guard(&SingletonLock());
    frameWork = std::move(g_frameWork);
  }
  // The release sequence may wait for threads that still query the framework.
  frameWork.reset();
  return S_OK;
}

HRESULT FrameworkQueryInterface(REFIID iid, void** out) {
  WBASELIB::WAutoLock guard(&SingletonLock());
  if (!g_frameWork) return E_UNEXPECTED;
  return g_frameWork->NonDelegatingQueryInterface(iid, out);
}

}  // namespace

HRESULT KQDll(ModuleFunctionTable* table) {
  if (!table) return E_POINTER;
  if (table->size != kFrameworkModuleTableSize) return E_FAIL;
  table->GetVersion = FrameGetModuleVersion;
  table->GetClassTable = FrameworkGetClassTable;
  table->CanUnloadNow = FrameCanUnloadNow;
  table->CreateInstance = FrameworkCreateInstance;
  table->InitFrameWork = FrameworkInit;
  table->ReleaseFrameWork = FrameworkRelease;
  table->QueryFrameWorkInterface = FrameworkQueryInterface;
  return S_OK;
}
