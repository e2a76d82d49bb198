#pragma once
// The REST client's request path. RequestTaskRegistry holds every task from the moment
// it is queued until it is removed for delivery or destruction (queued, or in flight
// under its request id). CMeetingMgrTokenManager holds the OAuth token state.
// CMeetingMgrRequestProcess runs the request thread: each wake-up sends what may be
// sent (token-bound tasks wait for a valid token), and the web request component's
// threads hand the replies back to it; token refreshes are queued here.
//
// Threads: the main thread queues and cancels tasks; the request thread sends; the web
// request threads report replies and parse them. The registry's lock (recursive)
// guards its queue and tables; the token manager's lock its state; the refresh
// schedule is guarded by the request process's own mutex.
#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "base/WLock.h"
#include "base/WThread.h"
#include "clientcommon/MeetingManager/IRequestTask.h"
#include "clientcommon/WebRequest/IWebRequest.h"

namespace meetingmanager {

enum TokenState : int32_t { None = 0, Requested = 1, Valid = 2 };

class CMeetingMgrTokenManager {
 public:
  static CMeetingMgrTokenManager& GetInstance();
  // 0 and 2 also reset the refresh task id.
  void SetTokenState(int32_t state);
  int32_t GetTokenState();
  void SetRefreshTaskId(uint32_t taskId);
  uint32_t GetRefreshTaskId();
  // Grows by one with every token stored (state 2).
  uint64_t GetTokenSerial();

 private:
  CMeetingMgrTokenManager() = default;
  WBASELIB::WLock m_lock;
  int32_t m_state = None;     // guarded by m_lock
  uint32_t m_refreshTaskId = 0;  // guarded by m_lock
  uint64_t m_tokenSerial = 0;    // guarded by m_lock
};

class RequestTaskRegistry {
 public:
  static RequestTaskRegistry& GetInstance();

  void PushBack(IRequestTask* task);
  void PushFront(IRequestTask* task);
  // The head of the queue, left there; in progress unless cancelled.
  IRequestTask* TakeFront();
  void MarkSent(uint32_t requestId, uint32_t taskId);
  IRequestTask* FindByRequestId(uint32_t requestId);
  IRequestTask* FindByTaskId(uint32_t taskId);
  void Remove(IRequestTask* task);
  // Remove, then destroy a cancelled task or append any other, ready. `wake` false: no
  // wake-up is posted, for the send pass putting back a task that waits for the token.
  void Requeue(IRequestTask* task, bool wake = true);
  void CancelTokenTasks();
  // Cancels the task under the lock, so no thread destroys it meanwhile; false when
  // no task has that id.
  bool CancelTask(uint32_t taskId);
  // Moves a queued task that could not be sent aside until its failure is delivered.
  void MarkUnsent(uint32_t taskId);
  // Every queued token-bound task, moved aside as by MarkUnsent in one hold; cancelled
  // ones are destroyed instead.
  std::vector<IRequestTask*> TakeTokenWaiters();
  // The lock, for callers that must keep a task registered across two calls.
  WBASELIB::WLock& Lock() { return m_lock; }

  size_t QueuedCount();
  size_t InFlightCount();
  // True while the task waits in the queue (neither sent nor set aside).
  bool IsQueued(uint32_t taskId);

 private:
  RequestTaskRegistry() = default;
  // Posts a wake-up (when `wake`) if no queued task could be sent at once.
  void Push(IRequestTask* task, bool front, bool wake);
  bool CanSendAtOnce(IRequestTask* task);

  WBASELIB::WLock m_lock;
  std::list<IRequestTask*> m_queue;            // guarded by m_lock
  std::map<uint32_t, uint32_t> m_requestIds;   // guarded by m_lock: task id -> request id (0: queued)
  std::map<uint32_t, IRequestTask*> m_inFlight;  // guarded by m_lock: request id -> task
  std::map<uint32_t, IRequestTask*> m_unsent;    // guarded by m_lock: task id -> task not sent
};

class CMeetingMgrRequestProcess : public WBASELIB::WThread, public webrequest::IRespondNotify {
 public:
  static constexpr uint32_t kWakeUp = 1;
  // The delivery of a task that could not be sent: its result code and error item.
  static constexpr int32_t kNotSentCode = 9999;

  static CMeetingMgrRequestProcess& GetInstance();
  ~CMeetingMgrRequestProcess() override;

  void SetWebRequest(webrequest::IWebRequest* web);

  uint32_t SendBasicRequest(uint32_t type, const std::string& key, const std::string& suffix, const std::string& body);
  uint32_t SendTokenRequest(uint32_t type, const std::string& key, const std::string& suffix, const std::string& body);
  uint32_t SendBearerRequest(uint32_t type, const std::string& key, const std::string& suffix,
                             const std::string& body);

  bool OnHeaderRespond(uint32_t id, const char* data, uint32_t length) override;
  bool OnDataRespond(uint32_t id, const char* data, uint32_t length) override;
  bool OnCompleteRespond(uint32_t id, uint32_t retCode, const char* data, uint32_t length) override;

  // Queues a token refresh at the head unless one is queued, running or due to be
  // repeated: then the caller joins it. The refresh's task id (while a repeat is due,
  // that of the unanswered one), 0 when the account holds no refresh token.
  uint32_t RefreshToken();
  // The next refresh about to be sent first waits until `released` holds, at most
  // maxMs (tests line replies up behind it). `released` is called on the request
  // thread; an empty one drops the hold.
  void HoldRefreshForTest(std::function<bool()> released, uint32_t maxMs);
  void PostProcess();

  // A refresh that got no answer is tried again after 1, 2, 4 ... up to 60 s.
  static constexpr uint32_t kFirstRefreshDelayMs = 1000;
  static constexpr uint32_t kMaxRefreshDelayMs = 60000;
  // The delay of the next unanswered-refresh repeat (tests read it).
  uint32_t NextRefreshDelayMs();
  bool RefreshRepeatPending();
  // A token was stored: the repeat delay starts again from its first value.
  void OnTokenStored();

  // Stops the thread for good (state 3); queued tasks stay.
  void Stop();

  int ThreadProcEx() override;

 private:
  CMeetingMgrRequestProcess();
  void SendPass();
  // The hold HoldRefreshForTest set, once (request thread).
  void WaitForHoldRelease();
  // Sends one task under the registry's lock; false when the pass must end.
  bool SendOne(IRequestTask* task);
  void DeliverNotSent(IRequestTask* task);
  void OnRefreshFailed(IRequestTask* task, int32_t code, const std::string& body);
  // After a refused refresh: every task that waited for the token fails once with the
  // refusal (request thread).
  void FailTokenWaiters();
  // Caller holds m_refreshMutex.
  uint32_t QueueRefresh();
  // A token-bound task refused for its token waits for the refresh under way (started
  // when there is none); false when no refresh and no sign-in can come.
  bool JoinRefresh(IRequestTask* task);
  uint32_t WaitMsForRepeat();
  bool RunDueRepeat();

  std::atomic<int32_t> m_state{0};  // 0 created, 1 running, 3 stopped
  std::atomic<webrequest::IWebRequest*> m_web{nullptr};

  std::mutex m_refreshMutex;
  uint64_t m_repeatDueMs = 0;       // guarded by m_refreshMutex; 0: none scheduled
  uint32_t m_repeatDelayMs = kFirstRefreshDelayMs;  // guarded by m_refreshMutex
  // The refusal the waiting tasks fail with, until the request thread delivers them.
  bool m_refusalPending = false;  // guarded by m_refreshMutex
  int32_t m_refusalCode = 0;      // guarded by m_refreshMutex
  std::string m_refusalBody;      // guarded by m_refreshMutex
  std::map<std::string, std::string> m_refusalItems;  // guarded by m_refreshMutex
  std::mutex m_holdMutex;
  std::function<bool()> m_holdReleased;  // guarded by m_holdMutex; empty: no hold
  uint32_t m_holdMaxMs = 0;              // guarded by m_holdMutex
};

// Which login generation a token reply being parsed on this thread belongs to (the
// reply handler sets it around the parse).
uint64_t CurrentReplyGeneration();

}  // namespace meetingmanager
