#pragma once
// A framework object that answers only the configuration centre, which it owns: enough
// for the video module and the views that read their settings from it.
#include "gantrel/framework/configcenter.h"

namespace testsupport {

class ConfigCentreFramework final : public IUnknown {
 public:
  ConfigCentreFramework() : m_centre(new CConfigCenter(nullptr, nullptr, "")) { m_centre->NonDelegatingAddRef(); }
  ~ConfigCentreFramework() { m_centre->NonDelegatingRelease(); }
  ConfigCentreFramework(const ConfigCentreFramework&) = delete;
  ConfigCentreFramework& operator=(const ConfigCentreFramework&) = delete;
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (iid != IID_IConfigCenter) return E_NOINTERFACE;
    m_centre->NonDelegatingAddRef();
    *out = static_cast<IConfigCenter*>(m_centre);
    return S_OK;
  }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  CConfigCenter* centre() { return m_centre; }

 private:
  CConfigCenter* m_centre;
};

}  // namespace testsupport
