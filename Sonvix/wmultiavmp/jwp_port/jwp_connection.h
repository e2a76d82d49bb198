#pragma once
// JwpConnectionImpl ("JwpConnection"): the client's signalling connection to the
// platform. It finds the access point through the access-point query (or opens a
// session straight to an older gateway), logs in over one session, joins one group,
// hands the business channels their messages and logs in again by itself after a loss.
//
// Threads: the caller runs the interface operations; the session's own thread runs the
// session events, the replies and the dispatch, and checks the reply time-out; an
// executor thread runs the reconnect tick; the query thread delivers the query result;
// the timer thread only posts the tick. m_connLock (recursive) guards the status, the
// flags, the stored texts, the listener set and the business-handler set. Listeners
// and handlers are called after it is left, from a copy of the set taken under it; a
// listener removed during a round (by an earlier one, on the calling thread) is skipped,
// and removing one waits for calls running on other threads, except from inside a
// listener call (another thread may then still be calling it). It is never held while
// the session thread or the query thread is joined (Stop), which take it themselves.
// Logout and the reconnect tick run one at a time (BeginTurn), so a Logout that returns
// leaves no tick behind it that logs in again or calls a listener.
#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Sonvix/wmultiavmp/GlobalInterface.h"
#include "Sonvix/wmultiavmp/basesession.h"
#include "Sonvix/wmultiavmp/jwp_port/IJwpConnection.h"
#include "Sonvix/wmultiavmp/jwp_port/IJwpConnectionListener.h"
#include "Sonvix/wmultiavmp/jwp_port/IJwpHttpClient.h"
#include "Sonvix/wmultiavmp/jwp_port/av_business.h"
#include "Sonvix/wmultiavmp/jwp_port/online_business.h"
#include "Sonvix/wmultiavmp/jwp_port/tmsg_business.h"
#include "Sonvix/wmultiavmp/jwp_port/jwp_messages.h"
#include "base/WLock.h"
#include "gantrel/framework/itimermanager.h"

class TiXmlElement;

// 633B9917-776A-4267-AE8E-B67D29366CB5
inline constexpr CLSID CLSID_JwpConnection = {
    0x633B9917, 0x776A, 0x4267, {0xAE, 0x8E, 0xB6, 0x7D, 0x29, 0x36, 0x6C, 0xB5}};

namespace jwp_port {

class AccessQueryThread;

// Deployment settings of every access connection; any thread.
struct JwpConnectionSettings {
  // The query URL used when no server address is stored (path "/server/address").
  static void SetDefaultQueryUrl(const std::string& url);
  static std::string DefaultQueryUrl();
  // How long a login or join request waits for its reply.
  static void SetReplyTimeoutMs(uint32_t ms);
  static uint32_t ReplyTimeoutMs();
  // The query carries the token in its URL: a plain "http://" query service is asked
  // only when this is set (off by default).
  static void SetAllowPlainHttpQuery(bool allow);
  static bool AllowPlainHttpQuery();
};

class JwpConnectionImpl final : public sonvix::IJwpConnection,
                                public FRAMEWORKSDK::CFrameUnknown,
                                public wmultiavmp::CBaseSession,
                                public IWTimer {
 public:
  enum Status : int32_t {
    kUnconnect = 0,
    kAccessQuerying = 1,
    kCpConnecting = 2,
    kCpConnected = 3,
    kLogined = 4,
    kGroupJoining = 5,
    kGroupJoined = 6,
  };
  enum ServerType : int32_t { kOldGateway = 0, kOldGatewayCp = 1, kAccessPoint = 2 };
  static constexpr uint32_t kTickTask = 10;

  JwpConnectionImpl(IUnknown* outer, IComponentFactory* factory, HRESULT* hr);
  ~JwpConnectionImpl() override;

  // The class table's creator: null (logged) when construction failed.
  static FRAMEWORKSDK::INonDelegatingUnknown* CreateInstance(IUnknown* outer, IComponentFactory* factory,
                                                            HRESULT* hr);

  HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
  FRAME_DECLARE_IUNKNOWN()

  // sonvix::IJwpConnection
  HRESULT AddListener(sonvix::IJwpConnectionListener* listener) override;
  HRESULT RemoveListener(sonvix::IJwpConnectionListener* listener) override;
  HRESULT Login(const char* serverAddr, sonvix::IJwpHttpClient* client, const char* appId, const char* token,
                const char* deviceId, const char* companyId, const char* userId, const char* mutexType,
                const char* extendInfo, bool forceLogin, bool registeredUser) override;
  HRESULT LoginOldGw(const char* meetingGuid, const char* userId, uint32_t checkCode, uint16_t sessionAppId,
                     const char* serverAddrLink) override;
  HRESULT Logout() override;
  int32_t GetStatus() override;
  int32_t GetServerType() override;
  WBASELIB::TStringBase<char> GetServerAddr() override;
  WBASELIB::TStringBase<char> GetAppId() override;
  WBASELIB::TStringBase<char> GetUserId() override;
  WBASELIB::TStringBase<char> GetGroupId() override;
  uint16_t GetSessionAppId() override;
  WBASELIB::TStringBase<char> GetMixerUserId() override;
  WBASELIB::TStringBase<char> GetDeviceId() override;
  int32_t JoinGroup(const char* groupId) override;
  HRESULT LeaveGroup() override;
  HRESULT AddBusiness(sonvix::IJwpBusinessBase* handler) override;
  HRESULT RemoveBusiness(sonvix::IJwpBusinessBase* handler) override;
  HRESULT QueryBusiness(REFIID iid, void** out) override;
  HRESULT SendBusinessData(const rapidjson::Document& document) override;
  HRESULT SendProtocol(const uint8_t* data, uint32_t length) override;
  HRESULT PreLogin(const char* serverAddr, sonvix::IJwpHttpClient* client, const char* appId, const char* token,
                   const char* companyId) override;

  // IWTimer
  HRESULT OnTimer(uint32_t id) override;

  // The internal status (0 to 6), for tests and tools.
  int32_t GetInnerStatus();
  static const char* StatusName(int32_t status);
  // How many reconnect ticks have run, for tests and tools.
  uint32_t GetTickRuns() const { return m_tickRuns.load(); }

 protected:
  void OnSessionClosed(uint16_t sessionId) override;
  void OnSessionReconnected(uint16_t sessionId) override;
  void OnSessionReconnecting(uint16_t sessionId) override;
  void OnSessionCreatFailed(uint16_t sessionId) override;
  void OnSessionCreated(uint16_t sessionId) override;
  void OnSessionSendReady() override {}
  void OnExecutorTask(uint32_t value) override;
  bool OnSessionData(const uint8_t* data, uint32_t length, uint16_t sessionId) override;
  void OnSessionTimer() override;

 private:
  HRESULT AskForCpAddr(const char* serverAddr, sonvix::IJwpHttpClient* client, const char* appId,
                       const char* token, const char* companyId);
  bool StartConnect();
  void OnQueryResult(const std::string& address);
  // Ends a running query, unless called from the query's own result callback.
  void StopQuery();
  void DoConnectServer(const std::string& address);
  // onlyFrom >= 0: changes only from that status (a decision taken before the lock was
  // left may be stale).
  void ChangeToStatus(int32_t status, int32_t reason, int32_t onlyFrom = -1);
  void Tick();
  // Logout's steps, in the caller's turn.
  void LogoutSteps();
  enum class Turn { kOwn, kNested, kBusy };
  // kOwn: the caller now runs alone (EndTurn when done); kNested: it already does, up
  // the stack; kBusy: another thread's turn may be joining this one, which cannot wait.
  Turn BeginTurn();
  void EndTurn();
  // With m_connLock held: a copy of the listeners, counted as being called on this
  // thread until EndCalls.
  std::vector<sonvix::IJwpConnectionListener*> BeginCalls();
  // Whether the listener is still registered: one removed by an earlier listener of the
  // same round is skipped.
  bool Listening(sonvix::IJwpConnectionListener* listener);
  std::vector<sonvix::IJwpBusinessBase*> BeginHandlerCalls();
  void EndCalls();
  // Waits until no thread but this one is calling listeners or handlers.
  void WaitForCallsElsewhere();
  // Whether this thread is inside a call to listeners or handlers.
  bool CallingHere();
  HRESULT SendText(const std::string& text, bool loginOnly);
  void SendLoginRequest();
  void ArmReplyTimeout();

  bool DispatchData(const uint8_t* data, uint32_t length, uint16_t sessionId);
  // Starts the once-a-second tick when the login asked for it and none runs.
  void EnsureTimer();
  void FreeTickTimer();
  bool HandleOwnJson(const char* business, int32_t id, const rapidjson::Document& document);
  void HandleLoginReply(const rapidjson::Document& document);
  void HandleGroupMediaList(const rapidjson::Document& document);
  bool HandleGatewayCommand(TiXmlElement* element);

  WBASELIB::WLock m_connLock;
  int32_t m_status = kUnconnect;  // the fields below up to m_listeners: guarded by m_connLock
  uint16_t m_sessionAppId = 0;
  std::string m_serverAddr;
  std::string m_groupId;
  std::string m_userId;
  uint32_t m_checkCode = 0;
  uint32_t m_mixerUserId = 0;
  std::string m_appId, m_token, m_companyId;
  std::string m_mutexType, m_deviceId, m_extendInfo;
  std::string m_conflictGuid, m_conflictState, m_conflictExtendInfo;
  uint8_t m_forceLogin = 0;
  uint8_t m_registeredUser = 0;
  uint8_t m_loggingOut = 0;
  uint8_t m_relogin = 0;
  uint8_t m_hasLoggedIn = 0;
  int32_t m_serverType = kAccessPoint;
  std::string m_cpAddr;
  wmultiavmp::SessionReconnectRecord m_reconnect;
  sonvix::IJwpHttpClient* m_httpClient = nullptr;  // not owned
  // The tick (ms) by which the pending login or join reply is due; 0: none pending.
  uint32_t m_replyDeadline = 0;
  std::set<sonvix::IJwpConnectionListener*> m_listeners;
  std::set<sonvix::IJwpBusinessBase*> m_businesses;

  // Threads calling listeners or handlers right now, with their depth.
  std::mutex m_callMutex;
  std::condition_variable m_callsDone;
  std::map<std::thread::id, int> m_calling;  // guarded by m_callMutex
  // Whose turn it is (Logout, the tick).
  std::mutex m_turnMutex;
  std::condition_variable m_turnDone;
  bool m_turnTaken = false;       // guarded by m_turnMutex
  pthread_t m_turnThread{};        // guarded by m_turnMutex
  bool m_logoutPending = false;    // guarded by m_turnMutex: a Logout that could not wait

  std::atomic<uint8_t> m_sessionReconnecting{0};
  std::atomic<uint8_t> m_preLogin{0};
  std::atomic<uint32_t> m_timerId{0};
  std::atomic<uint32_t> m_tickRuns{0};
  std::atomic<uint8_t> m_timerWanted{0};
  // Allocating and freeing the tick's timer exclude each other (taken before the timer
  // service's lock).
  std::mutex m_timerMutex;
  ISessionManager2* m_pSessionManager = nullptr;  // one reference
  ITimerAllocator* m_pTimerAllocator = nullptr;   // one reference
  wmultiavmp::CGlobalInterface m_global;
  std::unique_ptr<AccessQueryThread> m_query;
  // The business channels, offered messages by business name and ticked with the
  // reconnect tick.
  AvBusinessImpl m_av{this};
  OnlineBusinessImpl m_online{this};
  TMsgBusinessImpl m_tmsg{this};
};

}  // namespace jwp_port
