// A library named like the framework library whose framework starts but whose factory
// hands out no service and creates no component: a start-up that finds the network
// service refused.
#include "gantrel/framework/componentfactory.h"
#include "gantrel/framework/componentmodule.h"

#define REFUSING_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

class RefusingFactory final : public IComponentFactory {
 public:
  HRESULT QueryInterface(REFIID, void** out) override {
    if (out) *out = nullptr;
    return E_NOINTERFACE;
  }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  HRESULT CreateComponent(REFCLSID, REFIID, IUnknown*, void** out) override {
    if (out) *out = nullptr;
    return E_FAIL;
  }
  HRESULT EnumComponents(REFGUID, FrameEnumComponentsCallback, void*) override { return E_FAIL; }
};

RefusingFactory g_factory;

HRESULT RefusingInit(bool, const wchar_t*, const wchar_t*) { return S_OK; }
HRESULT RefusingRelease() { return S_OK; }
HRESULT RefusingQuery(REFIID, void** out) {
  *out = static_cast<IComponentFactory*>(&g_factory);
  return S_OK;
}

}  // namespace

REFUSING_EXPORT HRESULT KQDll(ModuleFunctionTable* table) {
  if (table == nullptr) return E_POINTER;
  table->InitFrameWork = RefusingInit;
  table->ReleaseFrameWork = RefusingRelease;
  table->QueryFrameWorkInterface = RefusingQuery;
  return S_OK;
}
