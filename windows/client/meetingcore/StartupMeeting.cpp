#include "windows/client/meetingcore/StartupMeeting.h"

#include <cstdlib>
#include <cstring>
#include <map>

#include "windows/client/base/LogStatement.h"
#include "windows/client/base/WinText.h"
#include "windows/client/meetingcore/FrontServerProtocol.h"
#include "windows/client/meetingcore/KQApplication.h"
#include "windows/client/meetingcore/LocalSettings.h"
#include "windows/client/meetingcore/MeetingConfig.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"
#include "windows/client/meetingcore/MeetingServerProtocol.h"
#include "windows/client/meetingcore/SessionEventProcess.h"
#include "windows/client/meetingcore/TranslateEngine.h"

namespace meetingcore {
namespace {

constexpr int kStartupEventCreated = 4097;
constexpr int kStartupEventCreateFailed = 4098;
constexpr int kStartupEventClosed = 4099;
constexpr int kStartupEventData = 4100;
constexpr int32_t kFrontDefaultPort = 1089;
constexpr int32_t kAssistantTerminalType = 16;
// Passwords never reach the log: this stands in their place.
constexpr const char* kHiddenSecret = "******";

std::string StartupUtf8(const std::wstring& text) {
  std::string out(text.size() * 4 + 1, '\0');
  out.resize(WBASELIB::win::WideToUtf8(text.c_str(), out.data(), uint32_t(out.size())));
  return out.c_str();
}

const ProductInfo* StartupProduct() { return KQApplication::GetInstance()->GetAppConfig()->GetProductInfoRef(); }

int32_t StartupCodePage(int32_t language) {
  switch (language) {
    case 1028:
      return 950;
    case 1033:
      return 1252;
    default:
      return 936;
  }
}

}  // namespace

// ---- step list ----

size_t StartupStepList::Add(IStartupStep* step) {
  std::lock_guard<std::mutex> hold(m_lock);
  for (Entry& entry : m_entries) {
    if (entry.step == step) {
      entry.active = 1;
      return m_entries.size();
    }
  }
  m_entries.push_back({1, kStepPending, step});
  return m_entries.size();
}

void StartupStepList::Remove(IStartupStep* step) {
  std::lock_guard<std::mutex> hold(m_lock);
  for (Entry& entry : m_entries)
    if (entry.step == step) entry.active = 0;
}

void StartupStepList::SetResult(IStartupStep* step, int32_t result) {
  std::lock_guard<std::mutex> hold(m_lock);
  for (Entry& entry : m_entries)
    if (entry.step == step) entry.result = result;
}

void StartupStepList::Purge() {
  std::lock_guard<std::mutex> hold(m_lock);
  m_entries.remove_if([](const Entry& entry) { return !entry.active; });
}

void StartupStepList::Clear() {
  std::lock_guard<std::mutex> hold(m_lock);
  m_entries.clear();
}

std::list<StartupStepList::Entry> StartupStepList::Snapshot() {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_entries;
}

size_t StartupStepList::Count(int32_t result) {
  std::lock_guard<std::mutex> hold(m_lock);
  size_t n = 0;
  for (const Entry& entry : m_entries) n += entry.active && entry.result == result;
  return n;
}

// ---- construction ----

StartupMeeting::StartupMeeting(MeetingDataContainer* data, commonutil::AppMsgPump* pump)
    : m_meeting_data(data), m_pump(pump) {
  if (m_pump && m_pump->AddHandler(this)) {
    if (m_handlerId != 0) m_pump->MapHandler(m_handlerId, this);
    m_pump->MapHandler(MEETING_MSG_STARTUP_NOTIFY, this);
  }
}

// The meeting application detaches the pump before it deletes the action; on a pump
// still attached the action leaves it here, so no 1002 reaches it once it is gone.
StartupMeeting::~StartupMeeting() {
  if (m_pump) m_pump->RemoveHandler(this);
  m_steps.Clear();
  m_listeners.Clear();
}

IMeetingConfig* StartupMeeting::Config() { return m_meeting_data ? m_meeting_data->GetMeetingConfig() : nullptr; }

void StartupMeeting::UpdateLoginState(int32_t state) {
  KQ_LOG("StartupMeeting::UpdateLoginState state=%d.\n", int(state));
  m_login_state = state;
}

// ---- listeners and steps ----

void StartupMeeting::AddStartupMeetingNotify(IStartupMeetingNotify* listener) {
  KQ_LOG("%s()\n", "meetingcore::StartupMeeting::AddStartupMeetingNotify");
  KQ_LOG("%d.\n", listener != nullptr);
  m_listeners.Add(listener);
}

void StartupMeeting::RemoveStartupMeetingNorify(IStartupMeetingNotify* listener) {
  KQ_LOG("%s()\n", "meetingcore::StartupMeeting::RemoveStartupMeetingNorify");
  KQ_LOG("%d.\n", listener != nullptr);
  m_listeners.Remove(listener);
}

int32_t StartupMeeting::AddStartupStep(IStartupStep* step) {
  KQ_LOG("%s()\n", "meetingcore::StartupMeeting::AddStartupStep");
  if (!step) {
    KQ_LOG("action == nullptr.\n");
    return 0;
  }
  if (m_login_state != LS_NONE) {
    KQ_LOG("m_login_state != LS_NONE.\n");
    return 0;
  }
  return int32_t(m_steps.Add(step));
}

int32_t StartupMeeting::RemoveStartupStep(IStartupStep* step) {
  KQ_LOG("%s()\n", "meetingcore::StartupMeeting::RemoveStartupStep");
  if (!step) {
    KQ_LOG("action == nullptr.\n");
    return 0;
  }
  if (m_login_state != LS_NONE) {
    KQ_LOG("m_login_state != LS_NONE.\n");
    return 0;
  }
  m_steps.Remove(step);
  return 1;
}

// ---- server information and checks ----

bool StartupMeeting::SetStartupServerInfo(const std::wstring& host, int port) {
  KQ_LOG("[%s,%d].\n", StartupUtf8(host).c_str(), port);
  if (m_login_state != LS_NONE) {
    KQ_LOG("m_login_state != LS_NONE.\n");
    return false;
  }
  UpdateLoginState(LS_NONE);
  m_meeting_data->FrontServer().Closed();
  ServerParam record;
  record.nServerType = 1;
  const ProductInfo* product = StartupProduct();
  record.nAppID = product ? product->nFrontSrvAppID : 0;
  if (!host.empty() && port != 0) record.lsAddress.push_back({port, host});
  else if (product)
    for (const std::wstring& server : product->lsDefServer) record.lsAddress.push_back({kFrontDefaultPort, server});
  if (IMeetingConfig* config = Config()) config->WriteServerParam(1, record);
  return true;
}

bool StartupMeeting::SetStartupServerInfo(const std::wstring& link) {
  KQ_LOG("[%s].\n", StartupUtf8(link).c_str());
  if (m_login_state != LS_NONE) {
    KQ_LOG("m_login_state != LS_NONE.\n");
    return false;
  }
  UpdateLoginState(LS_NONE);
  m_meeting_data->FrontServer().Closed();
  ServerParam record;
  record.nServerType = 1;
  const ProductInfo* product = StartupProduct();
  record.nAppID = product ? product->nFrontSrvAppID : 0;
  record.strLink = link;
  if (link.empty() && product)
    for (const std::wstring& server : product->lsDefServer) record.lsAddress.push_back({kFrontDefaultPort, server});
  if (IMeetingConfig* config = Config()) config->WriteServerParam(1, record);
  return true;
}

int32_t StartupMeeting::CheckServerParam(const ServerParam* record) {
  if (record && record->nServerType == 1 && (!record->lsAddress.empty() || !record->strLink.empty())) return LPE_NONE;
  return LPE_SERVER_PARAM;
}

int32_t StartupMeeting::CheckLoginParam(const LoginParam& login) {
  if (login.account_type != LAT_NONE) {
    if (login.user_name.empty()) return LPE_USER_NAME;
    if (login.password.empty()) return LPE_USER_PASSWORD;
    return LPE_NONE;
  }
  return login.room_id == 0 ? int32_t(LPE_ROOM_ID) : int32_t(LPE_NONE);
}

// ---- user login ----

int32_t StartupMeeting::ConnectServer(const LoginParam& login, bool autoLogin) {
  KQ_LOG("StartupMeeting::ConnectServer auto:[%d] loginType:%d,acount:[%s,%s],room:[%d,%s].\n", int(autoLogin),
         int(login.account_type), StartupUtf8(login.user_name).c_str(), kHiddenSecret, int(login.room_id), kHiddenSecret);
  if (m_login_state > LS_NONE) {
    KQ_LOG("m_login_state >= LS_CONNECT_FRONT.\n");
    return LPE_BUSY;
  }
  IMeetingConfig* config = Config();
  int32_t check = CheckServerParam(config ? config->ReadServerParam(1) : nullptr);
  if (check != LPE_NONE) {
    KQ_LOG("CheckServerParam ret != LPE_NONE:%d.\n", int(check));
    return check;
  }
  check = CheckLoginParam(login);
  if (check != LPE_NONE) {
    KQ_LOG("CheckLoginParam ret != LPE_NONE:%d.\n", int(check));
    return check;
  }
  m_auto = login.room_id != 0 && autoLogin ? 1 : 0;
  config->WriteLoginParam(login);
  return DoConnect();
}

int32_t StartupMeeting::ConnectServer(const std::wstring& userName, const std::wstring& password) {
  KQ_LOG("[%s,%s].\n", StartupUtf8(userName).c_str(), kHiddenSecret);
  if (m_login_state > LS_NONE) {
    KQ_LOG("m_login_state >= LS_CONNECT_FRONT.\n");
    return LPE_BUSY;
  }
  IMeetingConfig* config = Config();
  int32_t check = CheckServerParam(config ? config->ReadServerParam(1) : nullptr);
  if (check != LPE_NONE) {
    KQ_LOG("CheckServerParam ret != LPE_NONE:%d.\n", int(check));
    return check;
  }
  LoginParam login;
  if (const LoginParam* stored = config->ReadLoginParam()) login = *stored;
  login.account_type = 1;
  login.user_name = userName;
  login.password = password;
  check = CheckLoginParam(login);
  if (check != LPE_NONE) {
    KQ_LOG("CheckLoginParam ret != LPE_NONE:%d.\n", int(check));
    return check;
  }
  m_auto = 0;
  config->WriteLoginParam(login);
  return DoConnect();
}

int32_t StartupMeeting::DoConnect() {
  if (m_meeting_data->FrontServer().SessionId() == 0)
    return CreateLoginFrontSession() ? LPE_NONE : LPE_CREATE_SESSION;
  LoginUser();
  return LPE_NONE;
}

bool StartupMeeting::CreateLoginFrontSession() {
  const ServerParam* stored = Config()->ReadServerParam(1);
  if (!stored) return false;
  ServerParam record = *stored;
  if (record.strLink.empty() && !record.BuildLink()) return false;
  ServerMsgProcessor& front = m_meeting_data->FrontServer();
  const uint16_t id = front.Create1(record.strLink, uint16_t(record.nAppID),
                                    [this](int event, SessionData* data) { OnSesionEvent(event, data); });
  if (id != 0) {
    UpdateLoginState(LS_CONNECT_FRONT);
    return true;
  }
  front.Closed();
  return false;
}

void StartupMeeting::LoginUser() {
  UpdateLoginState(LS_USER_LOGINING);
  LoginParam login;
  if (const LoginParam* stored = Config()->ReadLoginParam()) login = *stored;
  ServerMsgProcessor& front = m_meeting_data->FrontServer();
  front.SendProtocolMsg(&FrontServerProtocol::WriteFrontUserLoginReq, front.SessionId(), login.account_type,
                        login.user_name, login.password, login.token);
}

int32_t StartupMeeting::QueryRoomList() {
  KQ_LOG("%s()\n", "meetingcore::StartupMeeting::QueryRoomList");
  if (m_login_state < LS_USER_LOGINED) {
    KQ_LOG("m_login_state < LS_USER_LOGINED.\n");
    return LPE_NOT_USER_LOGINED;
  }
  const LoginParam* login = Config()->ReadLoginParam();
  if (!login || login->account_type == LAT_NONE) {
    KQ_LOG("m_meeting_data->meeting_config->ReadLoginParam()->account_type == LAT_NONE.\n");
    return LPE_ACCOUNT_TYPE;
  }
  QueryUserRoomList();
  return LPE_NONE;
}

void StartupMeeting::QueryUserRoomList() {
  m_meeting_data->FrontServer().SendProtocolMsg(&FrontServerProtocol::WriteFrontRoomListReq, int32_t(1));
}

// ---- room allocation ----

int32_t StartupMeeting::WillStartup(uint32_t roomId, const std::wstring& roomPassword, bool autoLogin,
                                   const std::string& roomNodeId) {
  KQ_LOG("StartupMeeting::WillStartup state:%d, room:%d.\n", int(m_login_state), int(roomId));
  if (m_login_state < LS_USER_LOGINED) {
    KQ_LOG("m_login_state < LS_USER_LOGINED.\n");
    return LPE_NOT_USER_LOGINED;
  }
  IMeetingConfig* config = Config();
  LoginParam login;
  if (const LoginParam* stored = config->ReadLoginParam()) login = *stored;
  login.room_id = roomId;
  login.room_password = roomPassword;
  login.room_node_id = roomNodeId;
  const int32_t check = CheckLoginParam(login);
  if (check != LPE_NONE) {
    KQ_LOG("CheckLoginParam ret != LPE_NONE:%d.\n", int(check));
    return check;
  }
  config->WriteLoginParam(login);
  m_auto = autoLogin ? 1 : 0;
  LoginFrontRoom();
  config->WriteRoomInfo(RoomInfo{});
  return LPE_NONE;
}

void StartupMeeting::LoginFrontRoom() {
  UpdateLoginState(LS_ROOM_ALLOCING);
  IMeetingConfig* config = Config();
  LoginParam login;
  if (const LoginParam* stored = config->ReadLoginParam()) login = *stored;
  if (login.room_node_id.empty())
    if (const LocalDoMainInfo* domain = config->ReadLocalDoMainInfo()) login.room_node_id = domain->strLocalNodeID;
  if (login.room_app_id == 0)
    if (const ProductInfo* product = StartupProduct()) login.room_app_id = uint32_t(product->nRoomAppID);
  config->WriteLoginParam(login);
  m_meeting_data->FrontServer().SendProtocolMsg(&FrontServerProtocol::WriteFrontRoomLoginReq, login.room_id,
                                                login.room_password, login.room_node_id, login.room_app_id);
}

// ---- room login ----

int32_t StartupMeeting::Startup(const std::wstring& roomPassword) {
  KQ_LOG("StartupMeeting::Startup state:%d, %s.\n", int(m_login_state), kHiddenSecret);
  if (m_login_state < LS_USER_LOGINED) {
    KQ_LOG("m_login_state < LS_USER_LOGINED.\n");
    return LPE_NOT_USER_LOGINED;
  }
  if (m_login_state < LS_ROOM_ALLOCED) {
    KQ_LOG("m_login_state < LS_ROOM_ALLOCED.\n");
    return LPE_NOT_ROOM_ALLOCED;
  }
  IMeetingConfig* config = Config();
  LoginParam login;
  if (const LoginParam* stored = config->ReadLoginParam()) login = *stored;
  login.room_password = roomPassword;
  config->WriteLoginParam(login);
  return LoginMeetingRoom();
}

int32_t StartupMeeting::LoginMeetingRoom() {
  ServerMsgProcessor& meeting = m_meeting_data->MeetingServer();
  if (meeting.SessionId() == 0) return CreateLoginMeetingRoomSession() ? int32_t(LPE_NONE) : int32_t(LPE_CREATE_ROOM_SESSION);
  NotifyStartupProgress(3);
  m_meeting_data->DropUserNotices();  // those of an earlier login
  if (meeting.SendProtocolMsg(this, &StartupMeeting::DoLoginMeetingRoom)) {
    UpdateLoginState(LS_ROOM_LOGINING);
    return LPE_NONE;
  }
  UpdateLoginState(LS_ROOM_LOGIN_FAILED);
  return LPE_SEND_ROOM_LOGIN;
}

std::string StartupMeeting::RoomSessionLink(const std::vector<RoomServiceEntry>& services) {
  std::string link;
  for (const RoomServiceEntry& service : services) {
    std::string address = service.strAddress;
    while (!address.empty() && address.back() == ';') address.pop_back();
    if (!address.empty()) link += address + ";";
  }
  return link;
}

bool StartupMeeting::CreateLoginMeetingRoomSession() {
  RoomInfo room;
  if (const RoomInfo* stored = Config()->ReadRoomInfo()) room = *stored;
  if (room.lsService.empty()) {
    UpdateLoginState(LS_ROOM_LOGIN_FAILED);
    NotifySessionError(1, 1);
    return false;
  }
  const std::string link = RoomSessionLink(room.lsService);
  ServerMsgProcessor& meeting = m_meeting_data->MeetingServer();
  const uint16_t id = meeting.Create2(link, uint16_t(room.dwAppID),
                                      [this](int event, SessionData* data) { OnSesionEvent(event, data); });
  if (id != 0) {
    UpdateLoginState(LS_ROOM_LOGINING);
    return true;
  }
  meeting.Closed();
  return false;
}

bool StartupMeeting::DoLoginMeetingRoom(TiXmlElement* cmd) {
  IMeetingConfig* config = Config();
  LoginParam login;
  if (const LoginParam* stored = config->ReadLoginParam()) login = *stored;
  RoomInfo room;
  if (const RoomInfo* stored = config->ReadRoomInfo()) room = *stored;
  const int32_t codePage = StartupCodePage(KQApplication::GetInstance()->GetAppConfig()->GetLanguage());
  return MeetingServerProtocol::WriteLoginReq(cmd, m_meeting_data->MeetingServer().SessionId(), login, room,
                                              codePage);
}

// ---- session events ----

void StartupMeeting::OnSesionEvent(int event, SessionData* data) {
  if (!data) return;
  ServerMsgProcessor& front = m_meeting_data->FrontServer();
  ServerMsgProcessor& meeting = m_meeting_data->MeetingServer();
  if (front.SessionId() != 0 && data->sessionId == front.SessionId()) {
    switch (event) {
      case kStartupEventCreated:
        KQ_LOG("StartupMeeting::OnSesionEvent:OnCreated[%d];\n", int(data->sessionId));
        UpdateLoginState(LS_FRONT_CONNECTED);
        NotifyStartupProgress(1);
        LoginUser();
        break;
      case kStartupEventCreateFailed:
        KQ_LOG("StartupMeeting::OnSesionEvent:OnCreateFail[%d];\n", int(data->sessionId));
        UpdateLoginState(LS_CONNECT_FRONT_FAILED);
        NotifySessionError(0, 1);
        UpdateLoginState(LS_NONE);
        front.Closed();
        break;
      case kStartupEventClosed:
        KQ_LOG("StartupMeeting::OnSesionEvent:OnClosed[%d];\n", int(data->sessionId));
        front.Closed();
        if (m_login_state > LS_ROOM_ALLOCED) break;
        UpdateLoginState(m_login_state < LS_USER_LOGIN_FAILED ? LS_CONNECT_FRONT_FAILED : LS_USER_LOGIN_FAILED);
        NotifySessionError(0, 2);
        UpdateLoginState(LS_NONE);
        break;
      case kStartupEventData:
        OnFrontServerMessage(data);
        break;
      default:
        break;
    }
    return;
  }
  if (meeting.SessionId() == 0 || data->sessionId != meeting.SessionId()) return;
  switch (event) {
    case kStartupEventCreated:
      if (m_login_state < LS_ROOM_LOGINING) ExitMeetingServer();
      else LoginMeetingRoom();
      break;
    case kStartupEventCreateFailed:
      UpdateLoginState(LS_ROOM_LOGIN_FAILED);
      NotifySessionError(1, 1);
      meeting.Closed();
      break;
    case kStartupEventClosed:
      meeting.Closed();
      UpdateLoginState(LS_ROOM_LOGIN_FAILED);
      NotifySessionError(1, 2);
      break;
    case kStartupEventData:
      OnMeetingServerMessage(data->sessionId, data);
      break;
    default:
      break;
  }
}

// ---- front replies ----

void StartupMeeting::OnFrontServerMessage(SessionData* data) {
  switch (data->commandId) {
    case 30001:
      DispatchSessionMsg<int, LocalDoMainInfo>(
          data->message, [this](int& result, LocalDoMainInfo& domain) { OnUserLogin(result, domain); });
      break;
    case 30003:
      DispatchSessionMsg<int, std::list<RoomInfo>, int>(
          data->message,
          [this](int& result, std::list<RoomInfo>& rooms, int& top) { OnQueryRoomList(result, rooms, top); });
      break;
    case 30005:
      DispatchSessionMsg<int, RoomInfo>(data->message,
                                        [this](int& result, RoomInfo& room) { OnLoginRoom(result, room); });
      break;
    default:
      break;
  }
}

void StartupMeeting::OnUserLogin(int result, const LocalDoMainInfo& domain) {
  KQ_LOG("StartupMeeting::OnFrontServerMessage:OnUserLogin[%d];\n", result);
  UpdateLoginState(result == 0 ? LS_USER_LOGINED : LS_USER_LOGIN_FAILED);
  Config()->WriteLocalDoMainInfo(domain);
  if (result == 0 && m_auto) {
    NotifyStartupProgress(2);
    LoginFrontRoom();
    return;
  }
  Tell([result](IStartupMeetingNotify* listener) { listener->OnUserLogin(result); });
  if (result != 0) UpdateLoginState(LS_NONE);
}

void StartupMeeting::OnQueryRoomList(int result, const std::list<RoomInfo>& rooms, int topNode) {
  KQ_LOG("StartupMeeting::OnFrontServerMessage:OnQueryRoomList[%d],[%d,%d];\n", result, int(rooms.size()), topNode);
  Tell([&](IStartupMeetingNotify* listener) { listener->OnQueryRoomList(result, rooms, topNode != 0); });
}

void StartupMeeting::OnLoginRoom(int result, const RoomInfo& reply) {
  KQ_LOG("StartupMeeting::OnFrontServerMessage:OnLoginRoom[%d],[%d];\n", result, int(reply.dwRealRoomID));
  UpdateLoginState(result == 0 ? LS_ROOM_ALLOCED : LS_ROOM_ALLOC_FAILED);
  if (result == 0) {
    IMeetingConfig* config = Config();
    LoginParam login;
    if (const LoginParam* stored = config->ReadLoginParam()) login = *stored;
    if (login.room_id != reply.dwRoomID) return;  // the answer to another request
    RoomInfo room;
    if (const RoomInfo* stored = config->ReadRoomInfo()) room = *stored;
    room.dwRealRoomID = reply.dwRealRoomID;
    room.dwRoomID = reply.dwRoomID;
    room.bUserRight = reply.bUserRight;
    room.nRoomVerifyMode = reply.nRoomVerifyMode;
    room.dwRoomUserID = reply.dwRoomUserID;
    room.strRoomNodeID = reply.strRoomNodeID;
    room.strRoomSrvNodeID = reply.strRoomSrvNodeID;
    room.strToken = reply.strToken;
    room.lsService = reply.lsService;
    room.dwAppID = login.room_app_id;
    config->WriteRoomInfo(room);
    if (m_auto) {
      // The listeners hear of a meeting session that cannot start here too, as on the
      // manual road: nobody would learn that the automatic road stopped.
      if (LoginMeetingRoom() == LPE_CREATE_ROOM_SESSION && m_login_state != LS_ROOM_LOGIN_FAILED) {
        UpdateLoginState(LS_ROOM_LOGIN_FAILED);
        NotifySessionError(1, 1);
      }
      return;
    }
  }
  Tell([result, &reply](IStartupMeetingNotify* listener) { listener->OnLoginRoom(result, reply); });
}

// ---- meeting replies ----

void StartupMeeting::OnMeetingServerMessage(uint32_t sessionId, SessionData* data) {
  KQ_LOG("StartupMeeting::OnMeetingServerMessage:[%p],session:[%d] cmd:[%d];\n", static_cast<void*>(this),
         int(sessionId), int(data->commandId));
  switch (data->commandId) {
    case 6601:
      DispatchSessionMsg<int, std::list<DeptNodeInfo>, RoomSrvInfo, RoomInfo, RoomConfig, RoomDefaultAVConfig,
                         RoomUserInfo, PermissionList>(
          data->message, [this](int& result, std::list<DeptNodeInfo>& depts, RoomSrvInfo& server, RoomInfo& room,
                                RoomConfig& config, RoomDefaultAVConfig& av, RoomUserInfo& user,
                                PermissionList& permissions) {
            OnLoginMeetingRoom(result, depts, server, room, config, av, user, permissions);
          });
      break;
    case 6617:
      OnWaitingForAllow();
      break;
    case 6602:
    case 6603:
    case 6605:
    case 6608:
    case 6609:
      // The server tells the users present right after the login, before the room has
      // the session: kept for the room, which drops messages of users it does not know.
      m_meeting_data->HoldUserNotice(*data);
      break;
    case 6631:
      DispatchSessionMsg<SharedRoleList, SharedPermissionTable>(
          data->message, [this](SharedRoleList& roles, SharedPermissionTable& permissions) {
            KQ_LOG("StartupMeeting::OnMeetingServerMessage: Init Permission Completed;\n");
            m_meeting_data->InitRolePermission(roles, permissions);
          });
      break;
    case 6632:
      DispatchSessionMsg<std::wstring, std::wstring, int>(
          data->message, [this](std::wstring& role, std::wstring& permission, int& value) {
            m_meeting_data->UpdateRolePermission(role, permission, value);
          });
      break;
    case 6639:
      // The reader's exact types (RoomStateProtocol.h): any other type drops the message.
      DispatchSessionMsg<ProductFunctionMap, bool>(data->message, [this](ProductFunctionMap& functions, bool& complete) {
        KQ_LOG("StartupMeeting::OnMeetingServerMessage: Init Product Functions, complete=%d.\n", int(complete));
        m_meeting_data->InitProductFunctions(functions, complete);
      });
      break;
    case 6641:
      DispatchSessionMsg<TranslateMap, bool>(data->message, [this](TranslateMap& interpreters, bool& complete) {
        KQ_LOG("StartupMeeting::OnMeetingServerMessage: Init Translate Info, complete=%d.\n", int(complete));
        m_meeting_data->InitTranslateInfo(interpreters, complete);
      });
      break;
    default:
      break;
  }
}

void StartupMeeting::OnWaitingForAllow() { NotifyStartupProgress(4); }

void StartupMeeting::OnLoginMeetingRoom(int result, const std::list<DeptNodeInfo>& depts, const RoomSrvInfo& server,
                                        const RoomInfo& room, const RoomConfig& config, const RoomDefaultAVConfig& av,
                                        RoomUserInfo user, const PermissionList& permissions) {
  KQ_LOG("result:%d, user:%d;\n", result, int(user.dwUserID));
  IMeetingConfig* meetingConfig = Config();
  std::wstring roomNumber;
  if (const LoginParam* login = meetingConfig->ReadLoginParam())
    if (login->account_type == LAT_NONE && login->nRoomNumberFlag == 0) roomNumber = std::to_wstring(login->room_id);
  if (result != 0) {
    m_meeting_data->MeetingServer().Closed();
    UpdateLoginState(LS_ROOM_LOGIN_FAILED);
    if ((result == 8469 || result == 8473 || result == 8474 || result == 8476) && !roomNumber.empty()) {
      if (ISettingsStore* store = KQApplication::GetInstance()->GetAppComponent()->GetLocalSettings())
        store->PutRoomNumber(roomNumber.c_str());
    }
    Tell([result](IStartupMeetingNotify* listener) { listener->OnLoginMeetingRoom(result); });
    return;
  }
  if (const ProductInfo* product = StartupProduct()) user.nTerminalType = product->nTerminalType2;
  if (user.nTerminalType == kAssistantTerminalType && !room.bEnableAssistUser) {
    m_meeting_data->MeetingServer().Closed();
    UpdateLoginState(LS_ROOM_LOGIN_FAILED);
    Tell([](IStartupMeetingNotify* listener) { listener->OnLoginMeetingRoom(-1); });
    return;
  }
  m_meeting_data->GetMeetingConfig()->LoadDefaultDevices();
  UpdateLoginState(LS_ROOM_LOGINED);
  NotifyStartupProgress(5);
  m_meeting_data->ApplyRoomInfo(server, room, config, av);
  m_meeting_data->ApplyLocalUser(user, depts, permissions);
  UpdateLoginState(LS_STARTUP_RUNNING);
  m_steps.Purge();
  for (const StartupStepList::Entry& entry : m_steps.Snapshot())
    if (entry.active) m_steps.SetResult(entry.step, entry.step->Start(this));
  PostStartupNotify();
}

// ---- start-up steps ----

void StartupMeeting::PostStartupNotify() {
  if (m_pump) m_pump->PostMsg(m_handlerId, MEETING_MSG_STARTUP_NOTIFY, 0, 0, nullptr);
}

void StartupMeeting::OnStepResult(IStartupStep* step) {
  // The state is only read here; a step may report on any thread.
  const int32_t state = m_login_state.load();
  KQ_LOG("StartupMeeting::OnStepResult state:%d.\n", int(state));
  if (state < LS_CONNECT_FRONT || !step) return;
  m_steps.SetResult(step, step->GetResult());
  PostStartupNotify();
}

bool StartupMeeting::HandleProcess(commonutil::Message* message) {
  if (message && message->type == MEETING_MSG_STARTUP_NOTIFY) {
    KQ_LOG("StartupMeeting::HandleProcess:MEETING_MSG_STARTUP_NOTIFY state:%d ;\n", int(m_login_state));
    if (m_login_state >= LS_STARTUP_RUNNING) {
      m_steps.Purge();
      if (m_steps.Count(kStepPending) == 0) {
        const int32_t failed = int32_t(m_steps.Count(kStepFailed));
        UpdateLoginState(failed != 0 ? LS_STARTUP_STEP_FAILED : LS_STARTUP_COMPLETED);
        KQ_LOG("StartupMeeting::HandleProcess:MEETING_MSG_STARTUP_NOTIFY OnStartupComplete;\n");
        Tell([failed](IStartupMeetingNotify* listener) { listener->OnStartupComplete(failed); });
      }
    }
  }
  commonutil::ReleaseMessage(message);
  return false;
}

// ---- notifications ----

void StartupMeeting::NotifyStartupProgress(int32_t stage) {
  Tell([stage](IStartupMeetingNotify* listener) { listener->OnStartupProgress(stage); });
}

void StartupMeeting::NotifySessionError(int32_t server, int32_t reason) {
  Tell([server, reason](IStartupMeetingNotify* listener) { listener->OnSessionError(server, reason); });
}

// ---- leaving ----

void StartupMeeting::ExitMeetingServer() {
  KQ_LOG("StartupMeeting::ExitMeetingServer state:%d.\n", int(m_login_state));
  if (m_login_state < LS_ROOM_LOGINING) return;
  RoomInfo room;
  if (const RoomInfo* stored = Config()->ReadRoomInfo()) room = *stored;
  ServerMsgProcessor& meeting = m_meeting_data->MeetingServer();
  meeting.SendProtocolMsg(&MeetingServerProtocol::WriteLogoutReq, room.dwRoomUserID, room.dwRealRoomID,
                          room.strRoomSrvNodeID);
  meeting.Closed();
}

void StartupMeeting::FreeFrontRoom() {
  KQ_LOG("StartupMeeting::FreeFrontRoom state:%d.\n", int(m_login_state));
  if (m_login_state <= LS_USER_LOGINED) return;
  IMeetingConfig* config = Config();
  const LocalDoMainInfo* domain = config->ReadLocalDoMainInfo();
  if (!domain) {
    KQ_LOG("StartupMeeting::FreeFrontRoom do_main == null.\n");
    return;
  }
  if (std::strtod(domain->strServerVersion.c_str(), nullptr) < 2.0) {
    KQ_LOG("StartupMeeting::FreeFrontRoom front version not support.\n");
    return;
  }
  ServerMsgProcessor& front = m_meeting_data->FrontServer();
  const RoomInfo* room = config->ReadRoomInfo();
  if (room && room->dwRealRoomID != 0) {
    const RoomInfo copy = *room;
    KQ_LOG("room_id:%d, node:%s, token:%s.\n", int(copy.dwRealRoomID), copy.strRoomNodeID.c_str(), kHiddenSecret);
    front.SendProtocolMsg(&FrontServerProtocol::WriteFreeFrontRoomReq, copy.dwRealRoomID, copy.strRoomNodeID,
                          copy.strToken);
    return;
  }
  const LoginParam* login = config->ReadLoginParam();
  if (login && login->room_id != 0) {
    const LoginParam copy = *login;
    KQ_LOG("room_id:%d, node:%s.\n", int(copy.room_id), copy.room_node_id.c_str());
    front.SendProtocolMsg(&FrontServerProtocol::WriteFreeFrontRoomReq, copy.room_id, copy.room_node_id,
                          std::string());
  }
}

void StartupMeeting::LogoutFrontRoom() {
  KQ_LOG("StartupMeeting::LogoutFrontRoom state:%d.\n", int(m_login_state));
  if (m_login_state <= LS_USER_LOGINED) return;
  LoginParam login;
  if (const LoginParam* stored = Config()->ReadLoginParam()) login = *stored;
  KQ_LOG("room_id:%d \n", int(login.room_id));
  m_meeting_data->FrontServer().SendProtocolMsg(&FrontServerProtocol::WriteFrontRoomLoginOutReq, login.room_id,
                                                login.room_node_id);
}

void StartupMeeting::ExitFrontServer() {
  KQ_LOG("StartupMeeting::ExitFrontServer state:%d.\n", int(m_login_state));
  LogoutFrontRoom();
  ServerMsgProcessor& front = m_meeting_data->FrontServer();
  if (m_login_state > LS_FRONT_CONNECTED) front.SendProtocolMsg(&FrontServerProtocol::WriteFrontUserLogoutReq);
  if (m_login_state > LS_NONE) front.Closed();
}

void StartupMeeting::Cancel() {
  KQ_LOG("StartupMeeting::Cancel state:%d.\n", int(m_login_state));
  ExitMeetingServer();
  FreeFrontRoom();
  ExitFrontServer();
  m_steps.Purge();
  for (const StartupStepList::Entry& entry : m_steps.Snapshot())
    if (entry.active) m_steps.SetResult(entry.step, entry.step->Cancel());
  UpdateLoginState(LS_NONE);
}

void StartupMeeting::Done() {
  KQ_LOG("StartupMeeting::Done state:%d.\n", int(m_login_state));
  ExitFrontServer();
  UpdateLoginState(LS_NONE);
}

}  // namespace meetingcore
