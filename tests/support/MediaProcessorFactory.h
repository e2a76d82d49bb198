#pragma once
// A component factory that makes only the media processor: the fake one it is handed,
// so that a media utility (AVShareUtil::Init) can be given the fake without a framework
// of the kit.
#include <cstring>

#include "Sonvix/wmultiavmp/IMultiAVMP.h"
#include "gantrel/framework/componentfactory.h"
#include "tests/support/FakeComponents.h"

namespace testsupport {

class MediaProcessorFactory final : public IComponentFactory {
 public:
  explicit MediaProcessorFactory(FakeMultiAVMP* media) : m_media(media) {}
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  HRESULT CreateComponent(REFCLSID clsid, REFIID iid, IUnknown*, void** out) override {
    if (std::memcmp(&clsid, &CLSID_MultiAVMP, sizeof(CLSID)) != 0) return E_FAIL;
    return m_media->NonDelegatingQueryInterface(iid, out);
  }
  HRESULT EnumComponents(REFGUID, FrameEnumComponentsCallback, void*) override { return S_OK; }

 private:
  FakeMultiAVMP* m_media;
};

}  // namespace testsupport
