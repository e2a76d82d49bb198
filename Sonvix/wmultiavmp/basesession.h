#pragma once
// Sessions of the Multi-AV module over the session manager, and the executor threads
// that carry their events.
//
// CBaseSession creates one session over an address link and turns its events into
// hooks. In thread mode 1 the session's own thread runs the hooks; otherwise one of six
// shared executor threads does (CSessionExecutorCenter hands them out). Connect and
// Stop run on the owner's thread; all hooks of one session run on one thread. A class
// that derives from it calls StopAndUnregister in its own destructor, before its members
// go: after it no hook or task of the session runs on another thread.
//
// CSessionExecutorThread: any thread assigns and detaches sessions (m_mapLock guards
// the id map and the id being dispatched); the executor thread alone dispatches. After
// a detach returns, no event or timer of that id reaches its session.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>

#include "base/WLock.h"
#include "base/WThread.h"
#include "gantrel/framework/iconfigcenter.h"
#include "gantrel/sessionmanager/isessionmanager.h"

namespace wmultiavmp {

class CGlobalInterface;
class CSessionExecutorThread;

class CBaseSession : public WBASELIB::WThread {
 public:
  // threadMode 1: own event thread; any other value: executor threads. sessionType:
  // 0 TCP, 1 UDP, 2 KCP.
  CBaseSession(int32_t threadMode, int32_t sessionType);
  ~CBaseSession() override;

  int ThreadProcEx() override;

  virtual bool Connect(uint16_t appId, const char* addrLink, uint32_t udpPort);
  // Releases the session and waits for a hook of it running on another thread.
  virtual void Stop();
  virtual void ProcessSessionEvent(SESSION_EVENT2* event);
  virtual void OnSessionClosed(uint16_t sessionId);
  virtual void OnSessionReconnected(uint16_t sessionId);
  virtual void OnSessionReconnecting(uint16_t sessionId);
  virtual void OnSessionCreatFailed(uint16_t sessionId);
  virtual void OnSessionCreated(uint16_t sessionId);
  virtual void OnSessionSendReady() {}
  virtual void OnBindSessionManager() {}
  virtual void OnExecutorTask(uint32_t /*value*/) {}
  virtual bool OnSessionData(const uint8_t* /*data*/, uint32_t /*length*/, uint16_t /*sessionId*/) { return false; }
  virtual void OnSessionTimer() {}

  // Takes the given configuration centre, else the global interface's (one reference).
  void SetGlobalInterface(CGlobalInterface* global, IConfigCenter* config = nullptr);
  // Stop, then no further task reaches the session (waiting for one that runs).
  void StopAndUnregister();
  void SetAccessPointMode(bool accessPoint) { m_bAccessPoint.store(accessPoint ? 1 : 0); }
  bool CreateSession(const WBASE_NOTIFY& notify);
  void ReleaseSession();

  uint16_t GetSessionId() const { return m_wSessionID.load(); }
  int32_t GetSessionType() const { return m_nSessionType; }
  bool IsConnected() const { return m_bConnected.load() != 0; }
  bool IsAccessPoint() const { return m_bAccessPoint.load() != 0; }
  int32_t GetThreadMode() const { return m_nThreadMode; }
  uint32_t GetEventWait() const { return m_nEventWait.load(); }
  // The wait of the own event thread; any thread may change it (pacing shortens it).
  void SetEventWait(uint32_t ms) { m_nEventWait.store(ms); }
  CGlobalInterface* GetGlobalInterface() const { return m_pGlobalInterface; }
  IConfigCenter* GetConfigCenter() const { return m_pConfigCenter; }
  const std::string& GetServerAddr() const { return m_strServerAddr; }

  // Set by the executor centre when it assigns the session (generation: which start of
  // the centre the assignment belongs to).
  void SetExecutor(CSessionExecutorThread* executor, uint64_t generation);
  CSessionExecutorThread* GetExecutor() const { return m_pExecutor.load(); }
  uint64_t GetExecutorGeneration() const { return m_nExecutorGeneration.load(); }
  // Tells this session from a later one built at the same address.
  uint32_t GetSerial() const { return m_nSerial; }

 protected:
  ISessionManager2* SessionManager() const;

 private:
  CGlobalInterface* m_pGlobalInterface = nullptr;
  int32_t m_nSessionType;
  std::atomic<uint16_t> m_wSessionID{0};
  std::string m_strServerAddr;
  uint16_t m_wAppId = 0;
  uint32_t m_nUdpPort = 0;
  IConfigCenter* m_pConfigCenter = nullptr;
  std::atomic<uint32_t> m_nEventWait;
  std::atomic<uint8_t> m_bAccessPoint{0};
  std::atomic<uint8_t> m_bConnected{0};
  int32_t m_nThreadMode;
  std::atomic<CSessionExecutorThread*> m_pExecutor{nullptr};
  std::atomic<uint64_t> m_nExecutorGeneration{0};
  const uint32_t m_nSerial;
};

class CSessionExecutorThread : public WBASELIB::WThread {
 public:
  static constexpr uint32_t kEventMessage = 200;
  static constexpr uint32_t kWakeMessage = 203;
  static constexpr uint32_t kTaskMessage = 205;

  explicit CSessionExecutorThread(int32_t index);
  ~CSessionExecutorThread() override;

  int ThreadProcEx() override;

  int32_t GetIndex() const { return m_nIndex; }
  ISessionManager2* GetSessionManager() const { return m_pSessionManager.load(); }
  void SetSessionManager(ISessionManager2* manager) { m_pSessionManager.store(manager); }
  size_t GetSessionCount();
  bool HoldsSession(uint16_t sessionId);

  // Creates the session with this thread's notify record and maps its id.
  bool Assign(CBaseSession* session, uint64_t generation);
  // Unmaps the id; returns once no event of it is being dispatched (at once on this
  // thread itself). True when the id was mapped here.
  bool Detach(uint16_t sessionId);
  // Returns once no hook of the session runs on this thread (at once on this thread).
  void WaitForSession(CBaseSession* session);
  void Register(CBaseSession* session);
  // Waits for a task of the session that is running.
  void Unregister(CBaseSession* session);

 private:
  void DispatchEvents(uint16_t sessionId);
  void RunTimers();
  // value: the session's serial in the upper half, the task's value in the lower.
  void RunTask(CBaseSession* session, uint64_t value);
  void SetDispatching(uint16_t sessionId, CBaseSession* session);
  bool OnThisThread();

  WBASELIB::WLock m_mapLock;
  WBASELIB::WLock m_taskLock;
  std::map<uint16_t, CBaseSession*> m_sessions;  // guarded by m_mapLock
  std::set<CBaseSession*> m_registered;          // guarded by m_taskLock
  std::atomic<size_t> m_count{0};                // m_sessions.size(), read without the lock
  std::atomic<pthread_t> m_self{};               // the thread running ThreadProcEx
  std::atomic<ISessionManager2*> m_pSessionManager{nullptr};
  int32_t m_nIndex;

  // The id whose event or timer hook runs now (0: none), so a detach from another
  // thread can wait for it to end.
  std::mutex m_dispatchMutex;
  std::condition_variable m_dispatchDone;
  uint16_t m_dispatchingId = 0;                 // guarded by m_dispatchMutex
  CBaseSession* m_dispatchingSession = nullptr;  // guarded by m_dispatchMutex
};

// The process-wide centre of the six executor threads. Any thread may call it; the
// structure lock is held shared while a call uses the threads and exclusively while
// Start or Shutdown replaces them, so no call reaches a destroyed thread.
class CSessionExecutorCenter {
 public:
  static constexpr int32_t kThreadCount = 6;
  static constexpr int32_t kSessionsPerThread = 20;

  virtual ~CSessionExecutorCenter();
  static CSessionExecutorCenter& GetInstance();

  // False for a null manager or a centre that already runs. After Shutdown it builds
  // six new threads.
  bool Start(ISessionManager2* manager);
  void Shutdown();
  // False while the centre is not started.
  bool AssignSession(CBaseSession* session);
  bool PostTask(CBaseSession* session, uint32_t value);
  void RegisterSession(CBaseSession* session);
  void UnregisterSession(CBaseSession* session);
  // Detaches the id from every thread and, for an assignment of the current start,
  // lowers the session count; then waits for a hook of the session that still runs.
  void ReleaseSession(uint16_t sessionId, uint64_t generation, CBaseSession* session);
  void WaitForSession(CBaseSession* session);

  bool IsStarted();
  // Whether the calling thread is one of the executor threads.
  static bool OnExecutorThread();
  int32_t GetRunningThreadCount();
  int32_t GetSessionCount();
  // The thread of index 1 to 6, null when there is none. For tests.
  CSessionExecutorThread* GetThread(int32_t index);

 private:
  CSessionExecutorCenter();
  void BuildThreads();

  std::shared_mutex m_structure;  // exclusive: Start, Shutdown; shared: the rest
  bool m_bStarted = false;
  ISessionManager2* m_pSessionManager = nullptr;
  CSessionExecutorThread* m_threads[kThreadCount] = {};
  uint64_t m_generation = 1;  // counts the starts
  // Guards the counters and the choice of a thread (taken after m_structure).
  std::mutex m_countLock;
  int32_t m_nRunningThreads = 2;
  int32_t m_nSessions = 0;
  // Every live session, so that threads built by a later Start know them for tasks.
  std::mutex m_registryLock;
  std::set<CBaseSession*> m_registry;
};

// Whether a stream should reconnect: kept by the media receiver and the access
// connection, on their own thread.
struct SessionReconnectRecord {
  enum State : int32_t { kIdle = 0, kConnecting = 1, kConnected = 2, kLost = 3 };
  int32_t state = kIdle;
  uint8_t onlyAfterSuccess = 0;
  uint8_t everConnected = 0;

  void Init(bool onlyAfterSuccessFlag) {
    state = kIdle;
    everConnected = 0;
    onlyAfterSuccess = onlyAfterSuccessFlag ? 1 : 0;
  }
  void Reset() {
    state = kIdle;
    everConnected = 0;
  }
  void MarkConnecting() { state = kConnecting; }
  void MarkConnected() {
    state = kConnected;
    everConnected = 1;
  }
  void MarkLost() {
    if (state == kConnecting || state == kConnected) state = kLost;
  }
  bool NeedReconnect() const { return state == kLost && (onlyAfterSuccess == 0 || everConnected != 0); }
  bool IsConnected() const { return state == kConnected; }
  bool IsIdle() const { return state <= kIdle; }
};

// Keeps the entries of an address link whose protocol is allowed.
class CAddrLinkFilter {
 public:
  virtual ~CAddrLinkFilter() = default;
  std::string Filter(const char* addrLink, bool allowTcp, bool allowKcp, bool allowUdp);
};

}  // namespace wmultiavmp
