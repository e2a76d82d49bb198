#pragma once
// The entrance query: one session to the entrance server, the configuration request
// (1000) and its reply (1100), which reaches the listeners; every end closes the session.
//
// Threads: every operation on the application pump's thread, where the session's
// records arrive too. The listener list has its own lock; a listener may remove itself
// from inside its call.
#include <cstdint>
#include <memory>
#include <string>

#include "base/NotifyList.h"
#include "windows/client/base/AppMsgPump.h"
#include "windows/client/meetingcore/IAction.h"
#include "windows/client/meetingcore/MeetingRecords.h"
#include "windows/client/meetingcore/ServerMsgProcessor.h"

class IMsgPumpFactory;
class ISessionManager2;

namespace meetingcore {

class IEntranceServerNotify {
 public:
  virtual ~IEntranceServerNotify() = default;
  virtual void OnQueryServer(const std::wstring& link, const std::wstring& platformType, const std::wstring& version,
                             const std::wstring& configCenterAddr, const HostResolve& resolve) = 0;
  // -1: the session could not be created; -2: it ended before a reply.
  virtual void OnEntranceServerError(int32_t code) = 0;
};

enum EntranceLoginState : int32_t {
  LS_NONE = 0,
  LS_CONNECT_ENTRANCE = 1,
  LS_CONNECT_ENTRANCE_FAILED = 2,
  LS_QUERY_SERVER = 4,
  LS_QUERY_SERVER_DONE = 5,
};

enum EntranceResult : int32_t {
  LPE_NONE = 0,
  LPE_SERVER_PARAM = 1,
  LPE_CREATE_SESSION = 2,
  LPE_BUSY = 8,
};

class IEntranceServerAction : public IAction {
 public:
  virtual void AddEntranceServerNotify(IEntranceServerNotify* listener) = 0;
  virtual void RemoveEntranceServerNotify(IEntranceServerNotify* listener) = 0;
  virtual void ClearEntranceServerNotify() = 0;
  virtual bool SetEntranceServerInfo(const std::wstring& link) = 0;
  virtual bool SetEntranceServerInfo(const std::wstring& host, int port) = 0;
  virtual int32_t Connect() = 0;
  virtual void Cancel() = 0;
};

class EntranceServer final : public IEntranceServerAction {
 public:
  // manager, factory: the session manager and pump factory to use instead of the
  // application components' ones.
  explicit EntranceServer(commonutil::AppMsgPump* pump, ISessionManager2* manager = nullptr,
                          IMsgPumpFactory* factory = nullptr);
  ~EntranceServer() override;
  EntranceServer(const EntranceServer&) = delete;
  EntranceServer& operator=(const EntranceServer&) = delete;

  void AddEntranceServerNotify(IEntranceServerNotify* listener) override { m_listeners.Add(listener); }
  void RemoveEntranceServerNotify(IEntranceServerNotify* listener) override { m_listeners.Remove(listener); }
  void ClearEntranceServerNotify() override { m_listeners.Clear(); }
  bool SetEntranceServerInfo(const std::wstring& link) override;
  bool SetEntranceServerInfo(const std::wstring& host, int port) override;
  int32_t Connect() override;
  // Closes the session of a query under way and returns to LS_NONE; nobody is told.
  void Cancel() override;

  int32_t State() const { return m_state; }
  const ServerParam& Record() const { return m_record; }
  uint16_t SessionId() const { return m_processor ? m_processor->SessionId() : 0; }

 private:
  // The record's type, application id and default address list, for SetEntranceServerInfo.
  bool NewRecord(ServerParam* record, bool defaultList);
  int32_t DoConnect();
  bool CreateEntranceServerSession();
  bool QueryServer();
  void OnSesionEvent(int event, SessionData* data);
  void OnEntranceServerMessage(SessionData* data);
  void OnQueryServer(const std::wstring& platform, const std::wstring& version, const std::wstring& address,
                     const HostResolve& resolve);
  // Closes the session and tells every listener code.
  void Fail(int32_t code);

  WBASELIB::NotifyList<IEntranceServerNotify> m_listeners;
  int32_t m_state = LS_NONE;
  ServerParam m_record;
  commonutil::AppMsgPump* m_pump = nullptr;
  std::unique_ptr<ServerMsgProcessor> m_processor;
};

}  // namespace meetingcore
