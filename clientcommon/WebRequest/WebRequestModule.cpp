#include "clientcommon/WebRequest/WebRequestModule.h"

#include <iterator>

#include "clientcommon/WebRequest/IWebRequest.h"
#include "clientcommon/WebRequest/WebRequestImp.h"
#include "gantrel/framework/componentfactory.h"
#include "gantrel/framework/framelogger.h"

namespace webrequest {

namespace {

constexpr int kModuleLogLevel = 3;
constexpr int kModuleLogOutput = 2;  // the log file

const ComponentClassEntry kWebRequestClasses[] = {
    {"WebRequest", &CLSID_WebRequest, nullptr, &WebRequestImp::CreateInstance},
};

HRESULT GetClassTable(const ComponentClassEntry** table, uint32_t* count) {
  if (table) *table = kWebRequestClasses;
  if (count) *count = static_cast<uint32_t>(std::size(kWebRequestClasses));
  return S_OK;
}

HRESULT CreateInstance(REFCLSID clsid, REFIID iid, IUnknown* outer, IComponentFactory* factory, void** out) {
  FrameCreateModuleLogger(factory, L"WebRequest", kModuleLogLevel, kModuleLogOutput);
  return FrameCreateInstanceFromTable(clsid, iid, outer, factory, out, kWebRequestClasses,
                                      static_cast<uint32_t>(std::size(kWebRequestClasses)));
}

}  // namespace

HRESULT WebRequestFillModuleTable(ModuleFunctionTable* table) {
  if (!table) return E_POINTER;
  if (table->size != kComponentModuleTableSize) return E_FAIL;
  table->GetVersion = FrameGetModuleVersion;
  table->GetClassTable = GetClassTable;
  table->CanUnloadNow = FrameCanUnloadNow;
  table->CreateInstance = CreateInstance;
  return S_OK;
}

}  // namespace webrequest
