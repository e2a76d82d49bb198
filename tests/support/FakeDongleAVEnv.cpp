/*
 * Records the calls made on it for a test to read back, and delivers raised events to the
 * registered callback from one thread. RaiseEvent fills m_events; Run takes one event at a time
 * and makes the callback without holding m_lock. m_lock guards the shared state, m_wake wakes
 * those waiting for events, pairings or idleness, and m_dispatchLock spans a delivery. Where both
 * locks are needed, m_dispatchLock is taken first.
 */
#include "tests/support/FakeDongleAVEnv.h"

#include <chrono>

namespace testsupport {

// m_thread is declared last, so the locks and the queue exist before Run starts using them.
FakeDongleAVEnv::FakeDongleAVEnv() : FakeComponentBase("AVEnv"), m_thread([this] { Run(); }) {}

FakeDongleAVEnv::~FakeDongleAVEnv() {
  {
    std::lock_guard<std::mutex> hold(m_lock);
    // Set under m_lock so that Run can't miss it between its test and its sleep. Events still
    // queued are dropped.
    m_stop = true;
  }
  m_wake.notify_all();
  m_thread.join();
}

HRESULT FakeDongleAVEnv::NonDelegatingQueryInterface(REFIID iid, void** out) {
  if (!out) return E_POINTER;
  // IUnknown is answered through one fixed base, since COM expects the same pointer for it each
  // time.
  if (WBASELIB::IsEqualGuid(iid, IID_IAVEnv) || WBASELIB::IsEqualGuid(iid, IID_IUnknown))
    return FrameGetInterface(static_cast<IAVEnv*>(this), out);
  if (WBASELIB::IsEqualGuid(iid, sharedongle::IID_IAVDevManager))
    return FrameGetInterface(static_cast<sharedongle::IAVDevManager*>(this), out);
  *out = nullptr;
  return E_NOINTERFACE;
}

HRESULT FakeDongleAVEnv::MakePair(const char* ssid, const char* password, const char* address, const char* channel) {
  std::vector<std::string> pair{ssid ? ssid : "", password ? password : "", address ? address : "",
                                channel ? channel : ""};
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_pairings.push_back(pair);
  }
  m_wake.notify_all();
  return Note("MakePair", pair[0] + "," + pair[1] + "," + pair[2] + "," + pair[3]);
}

HRESULT FakeDongleAVEnv::SetRenderParam(int32_t reserved, const uint32_t* params) {
  if (params) {
    std::lock_guard<std::mutex> hold(m_lock);
    // Reads 52 words, so the caller's array must hold that many; a null pointer keeps the previous
    // record.
    m_renderParam.assign(params, params + 52);
  }
  return Note("SetRenderParam", std::to_string(reserved) + (params ? ",param" : ",0"));
}

uint32_t FakeDongleAVEnv::AddRender(uint32_t deviceHandle, int32_t reserved, void* window, int32_t option) {
  uint32_t id = 0;
  {
    std::lock_guard<std::mutex> hold(m_lock);
    id = m_nextRender++;
  }
  Note("AddRender", std::to_string(deviceHandle) + "," + std::to_string(reserved) + "," +
                        std::to_string(reinterpret_cast<uintptr_t>(window)) + "," + std::to_string(option));
  return id;
}

HRESULT FakeDongleAVEnv::SetEventNotify(const WBASE_NOTIFY* notify) {
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_registered = notify != nullptr;
    if (notify) m_notify = *notify;
  }
  // An event being told ends before unregistering returns.
  if (!notify) {
    // Taken and released at once, just to wait. The callback must not unregister itself, as its
    // own thread holds this lock.
    std::lock_guard<std::mutex> wait(m_dispatchLock);
  }
  return Note("SetEventNotify", notify ? std::to_string(notify->nNotifyMode) + "," + std::to_string(notify->nMessage)
                                       : "0");
}

void FakeDongleAVEnv::RaiseEvent(uint32_t event, uint32_t handle) {
  {
    std::lock_guard<std::mutex> hold(m_lock);
    m_events.emplace_back(event, handle);
  }
  m_wake.notify_all();
}

void FakeDongleAVEnv::WaitIdle() {
  std::unique_lock<std::mutex> hold(m_lock);
  // An empty queue is not enough: Run removes an event before telling it, and m_busy covers that
  // gap.
  m_wake.wait(hold, [this] { return m_events.empty() && !m_busy; });
}

std::vector<uint32_t> FakeDongleAVEnv::RenderParam() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_renderParam;
}

std::vector<std::vector<std::string>> FakeDongleAVEnv::Pairings() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_pairings;
}

bool FakeDongleAVEnv::WaitPairings(size_t count, int ms) {
  std::unique_lock<std::mutex> hold(m_lock);
  return m_wake.wait_for(hold, std::chrono::milliseconds(ms), [&] { return m_pairings.size() >= count; });
}

bool FakeDongleAVEnv::HasNotify() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_registered;
}

void FakeDongleAVEnv::Run() {
  std::unique_lock<std::mutex> hold(m_lock);
  for (;;) {
    m_wake.wait(hold, [this] { return m_stop || !m_events.empty(); });
    if (m_stop) return;
    const auto [event, handle] = m_events.front();
    m_events.pop_front();
    m_busy = true;
    // Taken before the registration is read, so that unregistering waits for this event.
    hold.unlock();
    {
      std::lock_guard<std::mutex> dispatch(m_dispatchLock);
      WBASE_NOTIFY record;
      bool registered = false;
      {
        std::lock_guard<std::mutex> read(m_lock);
        registered = m_registered;
        // Copied, so that m_lock is free while the callback runs.
        record = m_notify;
      }
      if (registered && record.nNotifyMode == WBASE_NOTIFYMODE_CALLBACK && record.pCallback)
        record.pCallback(record.nMessage, event, handle, 0, record.nUserData, &record);
    }
    hold.lock();
    m_busy = false;
    m_wake.notify_all();
  }
}

}  // namespace testsupport
