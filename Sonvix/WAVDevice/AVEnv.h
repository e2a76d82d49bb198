#pragma once
// av_device::CAVEnv ("AVEnv"): the one device-layer root of the process. It embeds the
// screen-capture service, the audio engine and the global device manager and answers
// their interfaces, describes the host, makes frame parsers, and relays statistics
// sinks to the quality reporter's monitor, keeping them until one is attached.
//
// Threads: any. m_envLock guards the monitor pointer and the pending sinks and is held
// while calling the monitor. The singleton pointer is guarded by a process-wide lock
// that a release also takes, so a creation never picks up an environment on its way out.
#include <cstdint>
#include <list>
#include <utility>

#include "Sonvix/WAVDevice/IAVEnv.h"
#include "Sonvix/WAVDevice/IAudioEngine.h"
#include "base/WLock.h"

namespace screen_capture_lib {
class ScreenCapServiceImpl;
}

namespace av_device {

class CGlobalDeviceManager;

class CAVEnv final : public IAVEnv, public FRAMEWORKSDK::CFrameUnknown, public IMonitor {
 public:
  CAVEnv(IUnknown* outer, IComponentFactory* factory, HRESULT* hr);
  ~CAVEnv() override;

  // The class table's creator: the singleton when one exists, else a new environment;
  // null for a null hr or a failed construction.
  static FRAMEWORKSDK::INonDelegatingUnknown* CreateInstance(IUnknown* outer, IComponentFactory* factory,
                                                            HRESULT* hr);

  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
  uint32_t NonDelegatingAddRef() override;
  uint32_t NonDelegatingRelease() override;
  FRAME_DECLARE_IUNKNOWN()

  HRESULT RegisterListener(IJwpMds* provider) override;
  bool GetHardwareInfo(HardwareInfo* info) override;
  void SetForbidRender(bool forbid) override;
  bool CreateObject(REFIID iid, void** out) override;

  HRESULT AddMonitorDataSink(IMonitorDataSink* sink, void* userData) override;
  HRESULT RemoveMonitorDataSink(IMonitorDataSink* sink) override;
  // The monitor's third slot: the attached monitor's network type, 0 without one.
  uint16_t GetGlobalSessionOption() override { return GetNetworkType(); }
  uint16_t GetNetworkType();

  CGlobalDeviceManager* DeviceManager() const { return m_pDevManager; }
  screen_capture_lib::ScreenCapServiceImpl* ScreenCapService() const { return m_pScreenCap; }

 private:
  screen_capture_lib::ScreenCapServiceImpl* m_pScreenCap = nullptr;  // one reference
  IAudioEngine* m_pAudioEngine = nullptr;                            // one reference, or null
  CGlobalDeviceManager* m_pDevManager = nullptr;                     // one reference
  WBASELIB::WLock m_envLock;
  std::list<std::pair<IMonitorDataSink*, void*>> m_pending;  // guarded by m_envLock
  IMonitor* m_pMonitor = nullptr;                            // guarded by m_envLock; not counted
  int32_t m_creatorRefs = 0;  // guarded by m_lock: references the creator took for the framework
};

}  // namespace av_device
