#pragma once
// The assistant's end of the link: starts the framework (unless given one), opens the
// session back to the client on 127.0.0.1:<port> (application 1), and runs the worker
// that drains the session's events, hands each request to the context manager and
// watches for silence: three checks 3 s apart that each find more than 10 s without a
// request end the link. The link's end (session closed or failed, or the silence) drops
// the context manager and calls the quit callback.
//
// Threads: the session manager's threads only queue a wake-up (OnSessionNotify); the
// worker does everything else. Construct, Init and destroy on the main thread; the
// destructor stops the worker before the queue and pool go.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/WElementAllocator.h"
#include "base/WMsgQueue.h"
#include "base/WClock.h"
#include "base/WThread.h"
#include "base/wtypes.h"
#include "windows/assistant/streammanager/ContextManager.h"

class IComponentFactory;
class ISessionManager2;
class IMemoryAllocator;
struct SESSION_EVENT2;
struct WBASE_NOTIFY;

namespace streammanager {

class StreamManager : public WBASELIB::WThread {
 public:
  static constexpr uint32_t kNotifyMessage = 2025;
  static constexpr uint32_t kQueueCapacity = 1000;
  static constexpr uint32_t kCheckEveryMs = 3000;
  static constexpr uint32_t kSilenceMs = 10000;

  struct KQMessage {
    uint32_t message = 0;
    uint32_t event = 0;
    uint32_t sessionId = 0;
    StreamManager* owner = nullptr;
  };

  // tick: the millisecond clock of the silence rule.
  StreamManager(uint32_t port, std::wstring path, std::function<void()> quit,
                uint32_t (*tick)() = &WBASELIB::WGetTickCount);
  ~StreamManager() override;

  // A framework already started (tests, or a second Init): the loader is skipped.
  void SetFactory(IComponentFactory* factory) { m_factory = factory; }
  // 0 when the framework, the session and the worker are up; E_FAIL otherwise.
  HRESULT Init();
  int StartThread() override;
  int ThreadProcEx() override;
  virtual void OnMediaSessionClosed(uint16_t sessionId);

  // At the process's end, once every manager is gone: closes the "Kelpdesk" logger and
  // stops and unloads the framework the loader started.
  static void CloseFrameWork();

  // The silence checks' count so far (the worker writes it).
  uint16_t TimeoutCount() const { return m_timeoutCount.load(); }

 private:
  static int OnSessionNotify(uint32_t message, uint64_t event, uint64_t sessionId, uint32_t reserved, uint64_t user,
                             const WBASE_NOTIFY* notify);
  bool InitFrameWork();
  bool CreateSession();
  void OnSessionEvent(const SESSION_EVENT2& event);
  void OnSessionData(uint16_t sessionId, const uint8_t* data, uint32_t length);
  // The silence rule at one pass of the worker; true when the link is to end.
  bool CheckSilence();
  void Stop();

  IComponentFactory* m_factory = nullptr;
  ISessionManager2* m_sessions = nullptr;
  IMemoryAllocator* m_allocator = nullptr;
  uint16_t m_session = 0;  // closed with the manager; replies go on the request's own session
  const uint32_t m_port;
  const std::wstring m_path;
  std::function<void()> m_quit;
  uint32_t (*m_tick)();
  WBASELIB::WElementAllocator<KQMessage> m_pool{100};
  WBASELIB::WMsgQueue<KQMessage> m_queue{kQueueCapacity};
  std::atomic<uint32_t> m_stop{0};
  // Worker only.
  uint32_t m_lastCheck = 0;
  uint32_t m_lastData = 0;
  std::atomic<uint16_t> m_timeoutCount{0};
  std::unique_ptr<ContextManager> m_contexts;
};

}  // namespace streammanager
