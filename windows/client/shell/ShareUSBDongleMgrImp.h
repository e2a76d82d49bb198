#pragma once
// The share-dongle terminal's dongle manager over the AV environment's dongle device
// manager: it numbers the dongles as they arrive (numbers are never reused), binds
// their video to render windows, hands the meeting's audio device on, passes the Wi-Fi
// pairing data to the dongles and tells the shell of dongle events.
//
// Threads: events arrive on the device manager's thread; the render and screen-share
// operations come from the UI thread, pairing and SetNotify from the shell's workers.
// m_lock guards the maps, the notify's reference for the event path excepted, and the
// held pointers; it is never held while the device manager or the notify is called.
// m_notifyLock is held while an event is told, so that SetNotify(null) waits for it.
// m_renderLock orders the render operations. Pairing threads are joined on destruction.
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Sonvix/WAVDevice/IShareDongleDevManager.h"
#include "windows/client/base/SharedRecords.h"
#include "windows/client/shell/IShareUSBDongleMgr.h"
#include "windows/client/shell/ShellWorkers.h"

class IAudioDevice;

class ShareUSBDongleMgrImp final : public IShareUSBDongleMgr {
 public:
  ShareUSBDongleMgrImp() = default;
  ~ShareUSBDongleMgrImp() override;
  ShareUSBDongleMgrImp(const ShareUSBDongleMgrImp&) = delete;
  ShareUSBDongleMgrImp& operator=(const ShareUSBDongleMgrImp&) = delete;

  // The process's manager, made on first use and kept for the process.
  static ShareUSBDongleMgrImp& Instance();

  bool Init(IComponentFactory* factory) override;
  bool InitAudio(meetingcore::IMeetingApplication* meeting) override;
  void SetNotify(IShareUSBDongleNotify* notify) override;
  bool MakePair(int32_t channel, const char* ssid, const char* password, const char* address) override;
  uint32_t AddLocalRender(int32_t number, void* window, int32_t option) override;
  bool RemoveLocalRender(int32_t number) override;
  bool HasLocalRender(int32_t number) override;
  bool StartScreenShare(int32_t value) override;
  bool StopScreenShare(int32_t value) override;

  // The render record: all zero but 1920 x 1080, 30 frames, word 15 at 60 and 3,072,000 bits.
  static VideoCaptureParam RenderParam();

 private:
  struct Dongle {
    int32_t number = 0;
    uint32_t handle = 0;
    uint32_t kind = 0;
  };

  static int OnEventCallback(uint32_t message, uint64_t event, uint64_t handle, uint32_t reserved, uint64_t user,
                             const WBASE_NOTIFY* notify);
  void OnDeviceEvent(uint32_t event, uint32_t handle);
  // The device manager with a reference for the caller, or null.
  sharedongle::IAVDevManager* Manager();

  std::mutex m_notifyLock;
  IShareUSBDongleNotify* m_notify = nullptr;  // m_notifyLock
  std::mutex m_renderLock;
  std::mutex m_lock;
  meetingcore::IMeetingApplication* m_meetingApp = nullptr;  // m_lock
  sharedongle::IAVDevManager* m_devManager = nullptr;         // m_lock, one reference
  IAudioDevice* m_audioDevice = nullptr;                      // m_lock, the meeting's
  std::map<int32_t, uint32_t> m_renders;                      // m_lock: number -> render id
  std::map<int32_t, Dongle> m_dongles;                        // m_lock
  // One short-lived thread per pairing; an ended one is joined at the next.
  ShellWorkers m_pairing;
};
