#pragma once
// CWSessionManager ("SessionManager"): the session service of the framework, embedded
// in the framework object with it as outer unknown (a process may also run one of its
// own, started on the same framework). It gives out numbered sessions that connect to a
// server from an address link (client mode) or are accepted from a peer's request on a
// listener (server mode), queues each session's events for its owner and routes every
// socket event of its sockets.
//
// Threads: the framework's start-up thread calls Start and Stop; any thread calls the
// other operations; the working threads call INetworkMsgCallback; the manager thread
// runs timers, times out pending UDP accepts, reopens persistent listens and recycles
// closed sessions; the KCP flush thread drives every session's KCP channel; each
// connecting session has its connect thread.
// Locks (their order is checked in debug builds, LockOrder.h): m_sessionLock
// (read/write) guards m_sessions and is held while a session operation runs, but never
// while an owner is told of events or a session's helper thread is joined: both happen
// after it is released, so owners may call the manager back from any notice.
// m_queueLock guards m_queues and is held across a pop and a queue's
// release; the two are never held together (a create enters the queue first, a close
// removes the session first). m_idLock guards the id table and cursor, m_deferredLock
// the deferred-deletion list (taken inside the session map's lock by the timers),
// m_udpAcceptLock the pending UDP accepts (never held with m_sessionLock; m_idLock may
// be taken inside it); m_lock (from CFrameUnknown) the started flag and logger.
// m_netTypeLock guards the detection flag and serialises starting and stopping the
// network-type watcher; m_observerLock guards the net-type observers and the recorded
// type's changes, and is held while the observers are told.
// The raw applications lock themselves and are offered what no session takes.
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <unordered_map>
#include <vector>

#include "base/WElementAllocator.h"
#include "base/WLock.h"
#include "base/WRWLock.h"
#include "base/WThread.h"
#include "base/log/LogDefine.h"
#include "gantrel/framework/frameunknown.h"
#include "gantrel/sessionmanager/AppManager.h"
#include "gantrel/sessionmanager/GlobalConfig.h"
#include "gantrel/sessionmanager/ListenManager.h"
#include "gantrel/sessionmanager/NetTypeUpdate.h"
#include "gantrel/sessionmanager/RawAppManager.h"
#include "gantrel/sessionmanager/Session.h"
#include "gantrel/sessionmanager/SessionEventQueue.h"
#include "gantrel/sessionmanager/WorkingThread.h"
#include "gantrel/sessionmanager/isessionmanager.h"

class CWSessionManager final : public ISessionManager,
                               public ISessionManager2,
                               public FRAMEWORKSDK::CFrameUnknown,
                               public WBASELIB::WThread,
                               public INetworkMsgCallback {
 public:
  static constexpr uint32_t kMaxSessionId = 65535;
  // A closed session is destroyed (and its id freed) this long after its close.
  static constexpr uint32_t kDeferredDeleteMs = 15000;
  // A UDP session request becomes a session at the peer's first datagram, or is
  // dropped (its id freed) this long after its last repetition.
  static constexpr uint32_t kUdpAcceptTimeoutMs = 15000;
  // Pending UDP accepts one remote address may hold; further requests are refused, with
  // at most one log line a second.
  static constexpr uint32_t kMaxUdpAcceptsPerAddress = 64;
  static constexpr uint32_t kUdpAcceptRefusalLogMs = 1000;
  // Persistent listens whose sockets closed are opened again this often.
  static constexpr uint32_t kListenReopenMs = 10000;
  static constexpr uint32_t kKcpFlushMessage = 200;
  // A session timer's expiry, posted to the manager thread.
  static constexpr uint32_t kTimerMessage = 210;

  CWSessionManager(IUnknown* outer, IComponentFactory* factory);
  ~CWSessionManager() override;

  FRAME_DECLARE_IUNKNOWN()
  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

  HRESULT Start(IUnknown* framework, uint8_t bServerMode) override;
  HRESULT Stop() override;

  int32_t AddUdpListen(uint32_t ip, uint16_t port) override;
  int32_t AddUdpListen2(uint32_t ip, uint16_t port, uint8_t persistent) override;
  HRESULT RemoveUdpListen(int32_t listenId) override;
  int32_t AddTcpListen(uint32_t ip, uint16_t port) override;
  int32_t AddTcpListen2(uint32_t ip, uint16_t port, uint8_t persistent) override;
  HRESULT RemoveTcpListen(int32_t listenId) override;
  HRESULT GetListenAddrList(char* buffer, int32_t* length, int32_t tcpCount, int32_t udpCount) override;
  HRESULT RegisterApplication(uint16_t appId, const WBASE_NOTIFY* notify, uint8_t securityType) override;
  HRESULT UnregisterApplication(uint16_t appId) override;
  int32_t RegisterRawApplication(const RAW_APP_INFO* info, const WBASE_NOTIFY* notify) override;
  HRESULT UnregisterRawApplication(int32_t rawId) override;
  WNET_EVENT* GetRawEvent(int32_t rawId) override;
  HRESULT FreeRawEvent(int32_t rawId, WNET_EVENT* event) override;
  uint16_t CreateSession(const char* addrLink, int32_t type, uint16_t dstAppId, const WBASE_NOTIFY* notify) override;
  HRESULT SendData(uint16_t id, const uint8_t* data, uint32_t length) override;
  HRESULT GetSessionInfo(uint16_t id, SESSION_INFO* info) override;
  HRESULT SetSessionNotify(uint16_t id, const WBASE_NOTIFY* notify) override;
  HRESULT SetSessionUserData(uint16_t id, uint64_t value, void* pointer) override;
  SESSION_EVENT2* GetSessionEvent(uint16_t id) override;
  HRESULT FreeSessionEvent(uint16_t id, SESSION_EVENT2* event) override;
  HRESULT SetSessionTimeout(uint16_t id, uint32_t timeoutMs) override;
  HRESULT SetSessionOption(uint16_t id, uint32_t option, void* value, uint32_t length) override;
  HRESULT GetSessionOption(uint16_t id, uint32_t option, uint32_t* value, int32_t* length) override;
  HRESULT CloseSession(uint16_t id) override;
  HRESULT SetPreferAddr(uint32_t ip) override;
  uint16_t CreateSession2(const char* addrLink, int32_t type, uint16_t dstAppId, const WBASE_NOTIFY* notify,
                          int32_t udpListenId) override;
  uint16_t CreateSessionEx(const char* addrLink, int32_t type, uint16_t dstAppId, const WBASE_NOTIFY* notify,
                           int32_t udpListenId, uint8_t shareTcp) override;
  int32_t GetServerPingList(const char* addrLink, int32_t protocolMask, int32_t unused1, void* unused2,
                            ServerAddrItem** out) override;
  HRESULT FreeServerPingList(ServerAddrItem* list) override;
  uint32_t InitPacedCtr(uint8_t paced, uint32_t bitrate) override;
  uint16_t GetNetType() override;
  int32_t RegisterNetTypeNotify(void* key, WBASE_NOTIFY notify) override;
  int32_t UnregisterNetTypeNotify(void* key) override;
  int32_t StopNetTypeDetect() override;

  // INetworkMsgCallback, on the working threads.
  int32_t OnUdpRecvComplete(int32_t sock, WNET_EVENT* event, uint8_t* freeFlag) override;
  int32_t OnTcpRecvComplete(int32_t sock, WNET_EVENT* event, uint8_t* freeFlag) override;

  int ThreadProcEx() override;

  bool IsStarted();
  // Events that a full or closed queue refused since Start.
  uint64_t GetDroppedEventCount() const { return m_config.GetDroppedEvents(); }
  // Sessions in the session map.
  uint32_t GetSessionCount();
  // What this manager's pools hand out and hold (read-only).
  struct PoolCounts {
    WBASELIB::WPoolCounts events;    // event records
    WBASELIB::WPoolCounts sessions;  // closed ones count until their deferred deletion
    WBASELIB::WPoolCounts queues;
    WBASELIB::WPoolCounts messages;  // thread messages of the manager, KCP and working threads
  };
  PoolCounts GetPoolCounts();
  // For tests: where the listen manager learns the host's addresses.
  CListenManager& ListenManagerForTest() { return m_listenManager; }
  // For tests: whether the network-type watcher's body runs.
  bool NetTypeWatcherRunningForTest() { return !m_netTypeUpdate.IsStopped(); }
  // Message 204 on the manager thread: the watcher measured this network type. Tests
  // call it directly to play a report.
  void OnNetTypeChanged(uint16_t type);
  // For tests: the tick of a session's last KCP update (0 without one), a flush
  // request as a session sends it, and the number of pending UDP accepts.
  uint32_t KcpUpdateTickForTest(uint16_t id);
  bool RequestKcpFlushForTest(uint16_t id);
  size_t PendingUdpAcceptsForTest();
  // For tests: a session's traffic counters (false for an unknown id), whether an id is
  // taken, where the next id search starts, and the sessions awaiting destruction.
  bool TrafficForTest(uint16_t id, CWSession::Traffic* out);
  bool SessionIdTakenForTest(uint16_t id);
  void SetNextSessionIdForTest(uint16_t id);
  size_t DeferredSessionsForTest();

 private:
  // Drives the KCP channel of every session every 10 ms, and of one session at once
  // when it asks (message 200 with its id).
  class KcpFlsuhThread : public WBASELIB::WThread {
   public:
    explicit KcpFlsuhThread(CWSessionManager* owner) : m_pOwner(owner) {}
    ~KcpFlsuhThread() override { StopThread(); }
    int ThreadProcEx() override;

   private:
    CWSessionManager* m_pOwner;
  };

  // A UDP session request accepted and waiting for the peer's first datagram.
  struct UdpAcceptItem {
    uint32_t socket = 0;
    uint32_t remoteIp = 0;
    uint16_t remotePort = 0;
    uint32_t localIp = 0;
    uint16_t localPort = 0;
    uint32_t time = 0;
    uint16_t localId = 0;
    uint16_t peerId = 0;
    uint16_t appId = 0;
    uint8_t version = 0;
    uint8_t sessionType = 0;
    uint8_t securityType = 0;
    WBASE_NOTIFY notify;
  };

  // Runs call(session) under the session map's lock; E_FAIL for an unknown id.
  template <class Call>
  HRESULT WithSession(uint16_t id, bool write, Call call);
  // Hands a socket event to the session `id` under the map's lock; false when none has it.
  template <class Call>
  bool Route(uint16_t id, bool write, Call call) {
    return WithSession(id, write, [&](CWSession* session) {
             call(session);
             return S_OK;
           }) == S_OK;
  }
  uint16_t AllocSessionId();
  void FreeSessionId(uint16_t id);
  CWSession* AllocSession();
  void DestroySession(CWSession* session);
  CSessionEventQueue* AllocEventQueue();
  void FreeEventQueue(CSessionEventQueue* queue);
  // Enters a session taken and bound by a create or an accept; the queue goes first.
  // Gives a pooled session its queue, working-thread, timer and KCP flush records.
  bool BindSession(CWSession* session, CSessionEventQueue* queue, uint16_t* udpIndex);
  void EnterSession(CWSession* session, CSessionEventQueue* queue, uint16_t udpIndex);
  void RemoveEventQueue(uint16_t id);
  // A peer's session request on a socket no session owns yet; 1 when accepted.
  int OnSessionRequest(uint32_t sock, WNET_EVENT* event);
  // The UDP part of a request: the pending accept's id (the same for a repeated
  // request), 0 when none can be had.
  uint16_t AcceptUdpRequest(uint32_t sock, const WNET_EVENT* event, uint16_t peerId, uint16_t appId, uint8_t version,
                            uint8_t sessionType, uint8_t securityType, const WBASE_NOTIFY& notify);
  // A reconnect datagram for no session: answered with the refusal.
  void RefuseUdpReconnect(uint32_t sock, const WNET_EVENT* event);
  // A data or heartbeat datagram for no session: completes the pending accept it names.
  void OnUdpAcceptData(uint32_t sock, WNET_EVENT* event, uint8_t* freeFlag);
  void CheckUdpAcceptTimeout();
  // One pending accept of this address is gone (m_udpAcceptLock held).
  void DropUdpAcceptFrom(uint32_t remoteIp);
  void CloseUdpListenSessions(uint32_t sock);
  void KcpUpdateAll();
  void KcpUpdateSession(uint16_t id);
  void CloseSessionOtherSocket(uint32_t sock, bool tcp);
  void DeleteDeferredSessions(bool all);
  // Message 210: one of a session's timers fired.
  void OnSessionTimer(uint16_t id, uint32_t timerId);
  // After a successful client-mode create: runs the watcher on this link unless it
  // runs already or detection was stopped.
  void StartNetTypeWatcher(const char* addrLink);
  // At start: the payload keys from the configuration centre's setting, when it is set.
  void LoadSecurityKeys();

  CGlobalConfig m_config;
  CWorkingThreadManager m_workingThreads;
  CAppManager m_appManager;
  CListenManager m_listenManager;
  CRawAppManager m_rawAppManager;

  CRankedRWLock m_sessionLock{lockorder::Rank::kMap, "session map lock"};
  std::unordered_map<uint16_t, CWSession*> m_sessions;

  KcpFlsuhThread m_kcpThread{this};
  std::vector<CWSession*> m_kcpNoticed;  // the KCP flush thread's: sessions to flush after a round
  WBASE_NOTIFY m_kcpNotify;  // posts message 200 to m_kcpThread; set before it starts

  CRankedLock m_udpAcceptLock{lockorder::Rank::kUdpAccepts, "pending UDP accepts lock"};
  std::map<uint16_t, UdpAcceptItem> m_udpAccepts;
  std::unordered_map<uint32_t, uint32_t> m_udpAcceptsFrom;  // pending accepts per remote address
  uint32_t m_udpAcceptRefusals = 0;                         // since the last line saying so
  uint32_t m_lastUdpAcceptRefusalLog = 0;
  bool m_bUdpAcceptRefusalLogged = false;

  CRankedLock m_deferredLock{lockorder::Rank::kManagerLeaf, "deferred-deletion lock"};
  std::deque<std::pair<uint32_t, CWSession*>> m_deferred;  // (close tick, session)

  WBASELIB::WElementAllocator<CWSession> m_sessionPool{100};

  CRankedLock m_idLock{lockorder::Rank::kManagerLeaf, "session id lock"};
  std::vector<uint8_t> m_idMarks;
  uint32_t m_idCursor = 0;

  WBASELIB::WElementAllocator<CSessionEventQueue> m_queuePool{100};
  // Same rank as the session map's lock: the two are never held together.
  CRankedLock m_queueLock{lockorder::Rank::kMap, "event-queue map lock"};
  std::unordered_map<uint16_t, CSessionEventQueue*> m_queues;

  WBASELIB::WLock m_netTypeLock;
  NetTypeUpdate m_netTypeUpdate;
  bool m_bNetTypeDetect = true;

  WBASELIB::WLock m_observerLock;
  std::atomic<uint16_t> m_wNetType{NET_TYPE_UNKNOWN};
  std::map<void*, WBASE_NOTIFY> m_netTypeObservers;

  // Guarded by m_lock.
  Corvalink::ILogMgr* m_pLogMgr = nullptr;
  uint64_t m_logger = 0;
  bool m_started = false;
};

template <class Call>
HRESULT CWSessionManager::WithSession(uint16_t id, bool write, Call call) {
  CWSession* session = nullptr;
  HRESULT hr = E_FAIL;
  {
    CRankedRWGuard guard(m_sessionLock, write ? CRankedRWGuard::kWrite : CRankedRWGuard::kRead);
    if (!guard.Held()) return E_FAIL;
    auto found = m_sessions.find(id);
    if (found == m_sessions.end()) return E_FAIL;
    session = found->second;
    hr = call(session);
  }
  // The owner is told of what the call changed only now, so it may call the manager back.
  // The session stays valid: it is destroyed no sooner than the deferred-deletion delay
  // after it leaves the map; one that Stop resets meanwhile has nothing left to tell, and
  // its pool's memory lasts until the threads that route to it have ended.
  session->FlushNotices();
  return hr;
}
