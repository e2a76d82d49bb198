#include "clientcommon/WebRequest/WebRequestModule.h"

#include "clientcommon/WebRequest/IWebRequest.h"
#include "clientcommon/WebRequest/WebRequestImp.h"
#include "gantrel/framework/componentfactory.h"
#include "gantrel/framework/framelogger.h"
#include "gantrel/framework/moduletable.h"

namespace webrequest {

namespace {

constexpr int kModuleLogLevel = 3;
constexpr int kModuleLogOutput = 2;  // the log file

const ComponentClassEntry kWebRequestClasses[] = {
    {"WebRequest", &CLSID_WebRequest, nullptr, &WebRequestImp::CreateInstance},
};

using WebRequestClasses = FrameClassTable<kWebRequestClasses>;

HRESULT CreateInstance(REFCLSID clsid, REFIID iid, IUnknown* outer, IComponentFactory* factory, void** out) {
  FrameCreateModuleLogger(factory, L"WebRequest", kModuleLogLevel, kModuleLogOutput);
  return WebRequestClasses::Create(clsid, iid, outer, factory, out);
}

}  // namespace

HRESULT WebRequestFillModuleTable(ModuleFunctionTable* table) {
  return FrameFillModuleTable(table, WebRequestClasses::Get, CreateInstance);
}

}  // namespace webrequest
