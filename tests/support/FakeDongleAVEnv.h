#pragma once
// The kit's "AVEnv" with the dongle device manager it answers (the landed environment
// has no dongle hardware): every call is traced as "AVEnv.<Operation>(<arguments>)",
// and dongle events are raised from a thread of its own, through the callback record
// last registered, as (0x4000, event id, device handle).
//
// Threads: any thread may call it; RaiseEvent queues and returns. Unregistering waits
// for an event being told.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Sonvix/WAVDevice/IAVEnv.h"
#include "Sonvix/WAVDevice/IShareDongleDevManager.h"
#include "tests/support/FakeRoomDevices.h"

namespace testsupport {

class FakeDongleAVEnv final : public IAVEnv, public sharedongle::IAVDevManager, public FakeComponentBase {
 public:
  FakeDongleAVEnv();
  ~FakeDongleAVEnv() override;
  FAKE_COMPONENT_IUNKNOWN()
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

  // IAVEnv: answers as an environment without a machine description.
  HRESULT RegisterListener(IJwpMds*) override { return S_OK; }
  bool GetHardwareInfo(HardwareInfo*) override { return false; }
  void SetForbidRender(bool) override {}
  bool CreateObject(REFIID, void**) override { return false; }

  HRESULT Setup(int32_t value) override { return Note("Setup", std::to_string(value)); }
  HRESULT MakePair(const char* ssid, const char* password, const char* address, const char* channel) override;
  HRESULT SetAudioDevice(IAudioDevice* device) override { return Note("SetAudioDevice", device ? "audio" : "0"); }
  HRESULT SetRenderParam(int32_t reserved, const uint32_t* params) override;
  uint32_t AddRender(uint32_t deviceHandle, int32_t reserved, void* window, int32_t option) override;
  HRESULT RemoveRender(uint32_t renderId) override { return Note("RemoveRender", std::to_string(renderId)); }
  HRESULT SetEventNotify(const WBASE_NOTIFY* notify) override;
  HRESULT StartScreenShare(int32_t value) override { return Note("StartScreenShare", std::to_string(value)); }
  HRESULT StopScreenShare(int32_t value) override { return Note("StopScreenShare", std::to_string(value)); }

  // Queued for the event thread; dropped when no callback is registered then.
  void RaiseEvent(uint32_t event, uint32_t handle);
  // Returns once every queued event has been told.
  void WaitIdle();
  // The last render record (52 words; empty before the first).
  std::vector<uint32_t> RenderParam() const;
  // Each pairing as {ssid, password, address, channel}.
  std::vector<std::vector<std::string>> Pairings() const;
  // Waits up to `ms` for at least `count` pairings.
  bool WaitPairings(size_t count, int ms);
  bool HasNotify() const;

 private:
  void Run();

  mutable std::mutex m_lock;
  std::condition_variable m_wake;
  std::deque<std::pair<uint32_t, uint32_t>> m_events;  // m_lock
  bool m_busy = false;                                 // m_lock
  bool m_stop = false;                                 // m_lock
  bool m_registered = false;                           // m_lock
  WBASE_NOTIFY m_notify;                               // m_lock
  std::vector<uint32_t> m_renderParam;                 // m_lock
  std::vector<std::vector<std::string>> m_pairings;    // m_lock
  uint32_t m_nextRender = 1;                           // m_lock
  std::mutex m_dispatchLock;                           // held while an event is told
  std::thread m_thread;
};

}  // namespace testsupport
