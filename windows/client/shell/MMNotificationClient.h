#pragma once
// Tells the shell when the terminal's audio and video hardware changes. Two sources: the
// default audio device (winport::DefaultAudioWatcher) and devices of a class not seen
// before (winport::DeviceWatcher). Neither is handled here: each schedules a timer on the
// shell's window, which the shell's OnTimer serves on the main thread, so that a burst
// of changes becomes one re-selection. Timers start only once the shell's devices are
// ready. Device arrivals and removals also reach the window as WM_DEVICECHANGE.
//
// Threads: Init and UnInit on the main thread; the watchers' callbacks on their threads,
// touching only the tick fields (m_lock), the atomic changed flows and the window's
// timers (which lock themselves).
#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "base/WLock.h"
#include "gantrel/framework/frameunknown.h"
#include "platform/winport/DefaultAudioWatcher.h"
#include "platform/winport/DeviceWatcher.h"
#include "platform/winport/MessageWindow.h"

// {7991EEC9-7E89-4D85-8390-6C703CEC60C0}
inline constexpr IID IID_IMMNotificationClient = {0x7991EEC9, 0x7E89, 0x4D85, {0x83, 0x90, 0x6C, 0x70, 0x3C, 0xEC, 0x60, 0xC0}};

class IMMNotificationClient : public IUnknown {
 public:
  virtual HRESULT OnDeviceStateChanged(const wchar_t* deviceId, uint32_t state) = 0;
  virtual HRESULT OnDeviceAdded(const wchar_t* deviceId) = 0;
  virtual HRESULT OnDeviceRemoved(const wchar_t* deviceId) = 0;
  virtual HRESULT OnDefaultDeviceChanged(int flow, int role, const wchar_t* deviceId) = 0;
  virtual HRESULT OnPropertyValueChanged(const wchar_t* deviceId, const void* key) = 0;

 protected:
  ~IMMNotificationClient() = default;
};

class MMNotificationClient final : public IMMNotificationClient {
 public:
  static constexpr uintptr_t kDefaultDeviceTimer = 0xEFFF;
  static constexpr uintptr_t kClassTimerBase = 0xF000;
  static constexpr uintptr_t kClassTimerLast = 0xFFFE;
  static constexpr uint32_t kMinIntervalMs = 1000;
  static constexpr uint32_t kTimerDelayMs = 2000;
  // Changed flows.
  static constexpr int kCaptureFlow = 1;
  static constexpr int kPlayFlow = 2;

  // The process's one object, over the Pulse and udev backends.
  static MMNotificationClient& Instance();

  MMNotificationClient(std::unique_ptr<winport::DefaultAudioWatcher> audio, std::unique_ptr<winport::DeviceWatcher> devices);
  ~MMNotificationClient();
  MMNotificationClient(const MMNotificationClient&) = delete;
  MMNotificationClient& operator=(const MMNotificationClient&) = delete;

  // The shell's window and its device-ready flag; set before Init, both outlive UnInit.
  void BindShell(winport::MessageWindow* window, const std::atomic<bool>* devicesReady);
  // 0 when the default-device watch runs, else a failure code (the class watch runs anyway).
  HRESULT Init();
  void UnInit();

  // Read and cleared by the shell's default-device timer.
  int TakeChangedFlows() { return m_changedFlows.exchange(0); }
  int ChangedFlows() const { return m_changedFlows.load(); }
  // For tests: where the class timers' counter stands (the next id is 0xF000 + counter).
  void SetClassTimerCounterForTest(uint32_t counter);

  HRESULT QueryInterface(REFIID iid, void** out) override;
  uint32_t AddRef() override;
  uint32_t Release() override;
  HRESULT OnDeviceStateChanged(const wchar_t*, uint32_t) override { return S_OK; }
  HRESULT OnDeviceAdded(const wchar_t*) override { return S_OK; }
  HRESULT OnDeviceRemoved(const wchar_t*) override { return S_OK; }
  HRESULT OnDefaultDeviceChanged(int flow, int role, const wchar_t* deviceId) override;
  HRESULT OnPropertyValueChanged(const wchar_t*, const void*) override { return S_OK; }

 private:
  void OnDeviceEvent(const std::string& deviceClass, bool added);
  void ScheduleClassTimer();
  uintptr_t NextClassTimerId();
  bool DevicesReady() const;

  std::atomic<uint32_t> m_refs{0};
  WBASELIB::WLock m_lock;  // guards the stop flag, the known classes and the tick fields
  std::set<std::string> m_knownClasses;
  uint32_t m_lastClassChange = 0;    // WGetTickCount ms, 0 = never
  uint32_t m_lastDefaultChange = 0;  // WGetTickCount ms, 0 = never
  uint32_t m_classTimerCounter = 1;
  bool m_stop = true;
  std::atomic<int> m_changedFlows{0};
  std::unique_ptr<winport::DefaultAudioWatcher> m_audio;
  std::unique_ptr<winport::DeviceWatcher> m_devices;
  bool m_audioStarted = false;
  bool m_devicesStarted = false;
  winport::MessageWindow* m_window = nullptr;
  const std::atomic<bool>* m_devicesReady = nullptr;
};
