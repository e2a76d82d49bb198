#pragma once
// The screen recorder component as the recording tests stand in for it: counted
// references, and every call a test does not override answered as an idle recorder
// would. RecorderFactory hands it out as the framework's screen recorder.
#include <atomic>
#include <cstdint>

#include "Sonvix/WRecordFile/IScreenRecorder.h"
#include "gantrel/framework/componentfactory.h"

namespace kelpdesktest {

class RecorderStandIn : public IScreenRecorder {
 public:
  virtual ~RecorderStandIn() = default;
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  uint32_t AddRef() override { return ++refs; }
  uint32_t Release() override { return --refs; }
  HRESULT SetRecordParam(const LegacyScreenRecordParam*, const wchar_t*) override { return E_FAIL; }
  HRESULT PauseRecord(int) override { return 0; }
  HRESULT StopRecord() override { return 0; }
  HRESULT WriteAudioData(const uint8_t*, uint32_t) override { return 0; }
  uint64_t GetRecordTime() override { return 0; }
  HRESULT StartRecord(const ScreenRecordParam*, const wchar_t*) override { return 0; }

  std::atomic<uint32_t> refs{0};
};

// Makes `recorder` for the screen recorder's class id; anything else goes to
// `framework`, or is refused without one.
class RecorderFactory final : public IComponentFactory {
 public:
  explicit RecorderFactory(IScreenRecorder* recorder, IComponentFactory* framework = nullptr)
      : m_recorder(recorder), m_framework(framework) {}
  HRESULT QueryInterface(REFIID iid, void** out) override {
    return m_framework ? m_framework->QueryInterface(iid, out) : E_NOINTERFACE;
  }
  uint32_t AddRef() override { return 1; }
  uint32_t Release() override { return 1; }
  HRESULT CreateComponent(REFCLSID clsid, REFIID iid, IUnknown* outer, void** out) override {
    if (clsid == CLSID_ScreenRecorder) {
      m_recorder->AddRef();
      *out = m_recorder;
      return 0;
    }
    return m_framework ? m_framework->CreateComponent(clsid, iid, outer, out) : E_FAIL;
  }
  HRESULT EnumComponents(REFGUID category, FrameEnumComponentsCallback callback, void* user) override {
    return m_framework ? m_framework->EnumComponents(category, callback, user) : 0;
  }

 private:
  IScreenRecorder* m_recorder;
  IComponentFactory* m_framework;
};

}  // namespace kelpdesktest
