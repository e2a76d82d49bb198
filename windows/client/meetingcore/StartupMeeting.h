#pragma once
// The start-up action of one meeting: front-server session and user login (30000),
// optionally the room list (30002), room allocation (30004), meeting-server session and
// room login (6501/6601), the storing of the login reply, then the start-up steps other
// modules registered. Results reach the listeners; the operations answer at once.
//
// Threads: every operation, session event and reply on the meeting pump's thread.
// OnStepResult may come from any thread: it writes the step's result under the step
// list's lock and posts 1002, so the evaluation runs on the pump's thread. Listeners
// and steps are told with no lock held, after a purge taken under the list's lock.
#include <atomic>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>

#include "base/NotifyList.h"
#include "windows/client/base/AppMsgPump.h"
#include "windows/client/meetingcore/EntranceServer.h"
#include "windows/client/meetingcore/IAction.h"
#include "windows/client/meetingcore/LoginParam.h"
#include "windows/client/meetingcore/RoomLoginRecords.h"
#include "windows/client/meetingcore/SessionData.h"

namespace meetingcore {

class MeetingDataContainer;
class IMeetingConfig;
struct LocalDoMainInfo;

// LS_NONE (0) is shared with the entrance query.
enum StartupLoginState : int32_t {
  LS_CONNECT_FRONT = 1,
  LS_CONNECT_FRONT_FAILED = 2,
  LS_FRONT_CONNECTED = 3,
  LS_USER_LOGINING = 4,
  LS_USER_LOGIN_FAILED = 5,
  LS_USER_LOGINED = 6,
  LS_ROOM_ALLOCING = 7,
  LS_ROOM_ALLOC_FAILED = 8,
  LS_ROOM_ALLOCED = 9,
  LS_ROOM_LOGINING = 10,
  LS_ROOM_LOGIN_FAILED = 11,
  LS_ROOM_LOGINED = 12,
  LS_STARTUP_RUNNING = 13,
  LS_STARTUP_STEP_FAILED = 14,
  LS_STARTUP_COMPLETED = 15,
};

// LPE_NONE, LPE_SERVER_PARAM, LPE_CREATE_SESSION and LPE_BUSY are the entrance query's.
enum StartupResult : int32_t {
  LPE_USER_NAME = 3,
  LPE_USER_PASSWORD = 4,
  LPE_ROOM_ID = 5,
  LPE_NOT_USER_LOGINED = 6,
  LPE_NOT_ROOM_ALLOCED = 7,
  LPE_ACCOUNT_TYPE = 9,
  LPE_CREATE_ROOM_SESSION = 10,
  LPE_SEND_ROOM_LOGIN = 11,
  LPE_NOT_SUPPORTED = 12,
};

enum : int32_t { LAT_NONE = 0 };
enum StartupStepResult : int32_t { kStepPending = 0, kStepDone = 1, kStepFailed = 2 };

inline constexpr uint32_t MEETING_MSG_STARTUP_NOTIFY = 1002;

class IStartupStepNotify {
 public:
  virtual ~IStartupStepNotify() = default;
  virtual void OnStepResult(class IStartupStep* step) = 0;
};

class IStartupStep {
 public:
  virtual ~IStartupStep() = default;
  virtual int32_t GetResult() = 0;
  // The result at once; 0 when it reports later through notify.
  virtual int32_t Start(IStartupStepNotify* notify) = 0;
  virtual int32_t Cancel() = 0;
};

class IStartupMeetingNotify {
 public:
  virtual ~IStartupMeetingNotify() = default;
  virtual void OnUserLogin(int32_t result) = 0;
  virtual void OnLoginRoom(int32_t result, const RoomInfo& room) = 0;
  // 1 front session open, 2 user logged in (automatic road), 3 room login being sent,
  // 4 waiting for the host's permission, 5 room login accepted.
  virtual void OnStartupProgress(int32_t stage) = 0;
  // The 6601 result, or -1 when this terminal may not join the room.
  virtual void OnLoginMeetingRoom(int32_t result) = 0;
  virtual void OnStartupComplete(int32_t failedSteps) = 0;
  // server 0 front, 1 meeting; reason 1 not created, 2 closed.
  virtual void OnSessionError(int32_t server, int32_t reason) = 0;
  virtual void OnQueryRoomList(int32_t result, const std::list<RoomInfo>& rooms, bool topNode) = 0;
};

class IStartupMeetingAction : public IAction {
 public:
  virtual void AddStartupMeetingNotify(IStartupMeetingNotify* listener) = 0;
  virtual void RemoveStartupMeetingNorify(IStartupMeetingNotify* listener) = 0;
  virtual int32_t AddStartupStep(IStartupStep* step) = 0;
  virtual int32_t RemoveStartupStep(IStartupStep* step) = 0;
  virtual bool SetStartupServerInfo(const std::wstring& link) = 0;
  virtual bool SetStartupServerInfo(const std::wstring& host, int port) = 0;
  virtual int32_t ConnectServer(const LoginParam& login, bool autoLogin) = 0;
  virtual int32_t ConnectServer(const std::wstring& userName, const std::wstring& password) = 0;
  virtual int32_t QueryRoomList() = 0;
  virtual int32_t WillStartup(uint32_t roomId, const std::wstring& roomPassword, bool autoLogin,
                              const std::string& roomNodeId) = 0;
  virtual int32_t Startup(const std::wstring& roomPassword) = 0;
  virtual void Cancel() = 0;
  virtual void Done() = 0;
};

// The registered steps: {active, result, step}; removal only marks an entry inactive,
// the purge before each pass drops it. Any thread; one lock.
class StartupStepList {
 public:
  struct Entry {
    uint8_t active = 1;
    int32_t result = kStepPending;
    IStartupStep* step = nullptr;
  };
  // The number of entries, inactive ones included.
  size_t Add(IStartupStep* step);
  void Remove(IStartupStep* step);
  void SetResult(IStartupStep* step, int32_t result);
  void Purge();
  void Clear();
  std::list<Entry> Snapshot();
  size_t Count(int32_t result);

 private:
  std::mutex m_lock;
  std::list<Entry> m_entries;  // guarded by m_lock
};

class StartupMeeting : public IStartupMeetingAction, public IStartupStepNotify, public commonutil::IMsgHandler {
 public:
  StartupMeeting(MeetingDataContainer* data, commonutil::AppMsgPump* pump);
  ~StartupMeeting() override;
  StartupMeeting(const StartupMeeting&) = delete;
  StartupMeeting& operator=(const StartupMeeting&) = delete;

  void AddStartupMeetingNotify(IStartupMeetingNotify* listener) override;
  void RemoveStartupMeetingNorify(IStartupMeetingNotify* listener) override;
  int32_t AddStartupStep(IStartupStep* step) override;
  int32_t RemoveStartupStep(IStartupStep* step) override;
  bool SetStartupServerInfo(const std::wstring& link) override;
  bool SetStartupServerInfo(const std::wstring& host, int port) override;
  int32_t ConnectServer(const LoginParam& login, bool autoLogin) override;
  int32_t ConnectServer(const std::wstring& userName, const std::wstring& password) override;
  int32_t QueryRoomList() override;
  int32_t WillStartup(uint32_t roomId, const std::wstring& roomPassword, bool autoLogin,
                      const std::string& roomNodeId) override;
  int32_t Startup(const std::wstring& roomPassword) override;
  void Cancel() override;
  void Done() override;

  void OnStepResult(IStartupStep* step) override;
  bool HandleProcess(commonutil::Message* message) override;

  int32_t LoginState() const { return m_login_state; }
  bool AutoLogin() const { return m_auto != 0; }
  // The room session's link from the room's server addresses, each ending in one ";"
  // whether or not the server sent it with one; empty addresses are left out.
  static std::string RoomSessionLink(const std::vector<RoomServiceEntry>& services);

 protected:
  void UpdateLoginState(int32_t state);
  IMeetingConfig* Config();
  int32_t m_auto = 0;

 private:
  static int32_t CheckServerParam(const ServerParam* record);
  static int32_t CheckLoginParam(const LoginParam& login);
  int32_t DoConnect();
  bool CreateLoginFrontSession();
  void LoginUser();
  void QueryUserRoomList();
  void LoginFrontRoom();
  int32_t LoginMeetingRoom();
  bool CreateLoginMeetingRoomSession();
  bool DoLoginMeetingRoom(TiXmlElement* cmd);
  void OnSesionEvent(int event, SessionData* data);
  void OnFrontServerMessage(SessionData* data);
  void OnMeetingServerMessage(uint32_t sessionId, SessionData* data);
  void OnUserLogin(int result, const LocalDoMainInfo& domain);
  void OnQueryRoomList(int result, const std::list<RoomInfo>& rooms, int topNode);
  void OnLoginRoom(int result, const RoomInfo& room);
  void OnLoginMeetingRoom(int result, const std::list<DeptNodeInfo>& depts, const RoomSrvInfo& server,
                          const RoomInfo& room, const RoomConfig& config, const RoomDefaultAVConfig& av,
                          RoomUserInfo user, const PermissionList& permissions);
  void OnWaitingForAllow();
  void PostStartupNotify();
  void NotifyStartupProgress(int32_t stage);
  void NotifySessionError(int32_t server, int32_t reason);
  template <class Call>
  void Tell(Call&& call) {
    m_listeners.Purge();
    m_listeners.Notify(std::forward<Call>(call));
  }
  void ExitMeetingServer();
  void FreeFrontRoom();
  void LogoutFrontRoom();
  void ExitFrontServer();

  // Written on the pump's thread only; OnStepResult reads it from any thread.
  std::atomic<int32_t> m_login_state{LS_NONE};
  MeetingDataContainer* m_meeting_data = nullptr;  // not owned
  commonutil::AppMsgPump* m_pump = nullptr;        // not owned
  WBASELIB::NotifyList<IStartupMeetingNotify> m_listeners;
  StartupStepList m_steps;
};

}  // namespace meetingcore
