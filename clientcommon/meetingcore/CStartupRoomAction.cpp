/*
 * Takes the user into a room in steps chosen by the mode bits: user login, room login at the front
 * server, then the room itself. Requests go out through the container's message writer, and
 * replies come back through the session processor's callback, each reply starting the next step.
 * After the room login reply, modules are started and counted in LoginModuleCount, and their
 * results count it down. OnInitCompleteNotifyServer reports the final result once the count is 0
 * and the role permissions have arrived. Failures on the way leave the room or close the session
 * and tell the notify object.
 */
#include "clientcommon/meetingcore/CStartupRoomAction.h"

#include <algorithm>
#include <string>

#include "base/charset.h"
#include "clientcommon/meetingcore/CConfMsgProcessor.h"
#include "clientcommon/meetingcore/ConfRecords.h"
#include "clientcommon/meetingcore/ConfStateController.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "clientcommon/meetingcore/IConfDataContainer.h"
#include "clientcommon/meetingcore/JoinStageStat.h"
#include "clientcommon/meetingcore/RoomDevices.h"
#include "clientcommon/meetingcore/SessionEventProcessor.h"
#include "clientcommon/meetingcore/SessionMsgHandler.h"
#include "gantrel/sessionmanager/SessionTypes.h"
#include "gantrel/sessionmanager/isessionmanager.h"

using meetingcore::CoreLog;

namespace {

IConfDataContainer* Container() { return IConfDataContainer::GetInstance(); }

// The statistics are optional: without a JoinStageStat the join runs the same and no stage is
// recorded.
void BeginStage(IConfDataContainer* container, int32_t stage) {
  if (JoinStageStat* stages = container->GetJoinStageStat()) stages->BeginStage(stage);
}

void EndStage(IConfDataContainer* container, int32_t stage, int32_t result) {
  if (JoinStageStat* stages = container->GetJoinStageStat()) stages->EndStage(stage, result);
}

RoomInfo CurrentRoom(IConfDataContainer* container) {
  RoomInfo room;
  container->GetRoomInfo(&room);
  return room;
}

// The room state of a room login reply laid over the current room record, whose ids
// and login data stay.
void StoreRoomState(IConfDataContainer* container, const RoomInfo& reply) {
  // Starts from the stored record and copies field by field. Replacing the record as a whole would
  // lose what the front server's reply put there, such as the token and the room user id that the
  // login still uses.
  RoomInfo room = CurrentRoom(container);
  room.strRoomName = reply.strRoomName;
  room.nCompanyID = reply.nCompanyID;
  room.bH323VideoMode = reply.bH323VideoMode;
  room.bH323VideoNum = reply.bH323VideoNum;
  room.bRoomMode = reply.bRoomMode;
  room.bRoomLock = reply.bRoomLock;
  room.bEnableRecord = reply.bEnableRecord;
  room.bEnableChat = reply.bEnableChat;
  room.bEnableP2PChat = reply.bEnableP2PChat;
  room.bEnablePubChat = reply.bEnablePubChat;
  room.bEnableChatCheck = reply.bEnableChatCheck;
  room.bEnableSendFile = reply.bEnableSendFile;
  room.bEnableSaveWB = reply.bEnableSaveWB;
  room.bReservePresenterVideo = reply.bReservePresenterVideo;
  room.bEnableVoiceMotivation = reply.bEnableVoiceMotivation;
  room.bEnableMultiDataSharer = reply.bEnableMultiDataSharer;
  room.bEnableMultiLanguage = reply.bEnableMultiLanguage;
  room.tmStartTime = reply.tmStartTime;
  container->SetRoomInfo(room);
  // A room entered without fetching a list first would otherwise be absent from the list.
  if (container->GetRoomListCount() == 0) container->AddRoomListInfo({room});
}

// The room servers' address link: the entries in order, each ending in one ";".
std::string ServerLink(const std::vector<std::string>& servers) {
  std::string link;
  for (const std::string& server : servers) {
    link += server;
    // Entries may or may not bring their own separator: "a" and "b;" become "a;b;". An empty entry
    // adds a lone ";"; the emptiness test also keeps back() from being called on an empty string.
    if (server.empty() || server.back() != ';') link += ';';
  }
  return link;
}

}  // namespace

CStartupRoomAction::~CStartupRoomAction() {
  // The handler holds a pointer to this action, so it goes before the rest of the object does.
  m_componentHandler.reset();
  ReleaseProcessor();
}

void CStartupRoomAction::ReleaseProcessor() {
  // The callback is cleared just when it is still this action, so an action that has registered
  // since keeps its place.
  if (m_processor && m_processor->GetCallback() == this) m_processor->SetCallback(nullptr);
}

void CStartupRoomAction::ReplaceComponentHandler() {
  // The old handler is destroyed before the new one is built. With the assignment alone both would
  // exist for a moment, since make_unique runs first.
  m_componentHandler.reset();
  m_componentHandler = std::make_unique<CommonMsgHandler>(this);
}

bool CStartupRoomAction::Startup(uint32_t mode) {
  m_startupMode = mode;
  return Excute();
}

// Leaves the room first and then drops the handler and the callback through Done. Works without a
// container, in which case only the action's own ties are cut.
bool CStartupRoomAction::Cancel() {
  CoreLog("CStartupRoomAction::Cancel.\n");
  if (IConfDataContainer* container = Container()) container->ExitRoom();
  return Done();
}

bool CStartupRoomAction::Done() {
  CoreLog("CStartupRoomAction::Done.\n");
  m_componentHandler.reset();
  ReleaseProcessor();
  return true;
}

// Cancel comes first, so this action no longer listens when the controller changes state.
void CStartupRoomAction::ExitStartup() {
  Cancel();
  if (IConfDataContainer* container = Container())
    if (ConfStateController* controller = container->GetConfStateController()) controller->SetCurState(0);
}

// Picks the first step from the mode bits. The verify bits take precedence over SS_ENTERROOM; with
// both set, entering follows from OnFrontRoomLoginRep. A return of true means that the step was
// started or that no bit asked for one, not that the join succeeded.
bool CStartupRoomAction::Excute() {
  IConfDataContainer* container = Container();
  CoreLog("CStartupRoomAction::Excute %d.\n", int(m_startupMode));
  if (!container || !m_processor) return false;
  CoreLog("RoomID:%d\n", int(CurrentRoom(container).dwRoomID));
  if (!m_notify) return false;
  if (m_startupMode & (SS_VERIFYUSER | SS_VERIFYROOM)) {
    if (container->GetLoginSessionID() == 0) return CreateLoginSession();
    if (m_startupMode & SS_VERIFYUSER) {
      CoreLog("CStartupRoomAction::Excute. SS_VERIFYUSER \n");
      // A user login needs a session of its own, so one left open from an earlier login is closed.
      // Verifying only the room reuses the open session instead, which also serves a retry after a
      // password question.
      container->CloseLoginSession();
      return CreateLoginSession();
    }
    CoreLog("CStartupRoomAction::Excute. SS_VERIFYROOM \n");
    LoginFrontRoom();
  } else if (m_startupMode & SS_ENTERROOM) {
    // An open main session is logged in on at once. Without one, it is created from the stored
    // server list and OnSessionCreated carries on with the login.
    if (container->GetMainSessionID() == 0) return CreateMainSession();
    CoreLog("CStartupRoomAction::Excute. SS_ENTERROOM \n");
    m_processor->SetCallback(this);
    m_processor->SetSessionID(container->GetMainSessionID());
    LoginRoom();
  }
  return true;
}

// Looks up the cached login first and creates the session in the callback, which may run later.
// Until then the container holds no new login session id.
bool CStartupRoomAction::CreateLoginSession() {
  CoreLog("CStartupRoomAction::CreateLoginSession.\n");
  IConfDataContainer* container = Container();
  if (!m_notify || !container) return false;
  // Drops the handler of an earlier attempt so that late module results do not count against this
  // one.
  m_componentHandler.reset();
  WBASE_NOTIFY notify;
  container->GetSessionMsgHandler()->GetSessionNotify(&notify);
  m_processor->SetCallback(this);

  // The token ties the callback to this attempt. A further call replaces it and destroying the
  // action releases it; in both cases the weak pointer expires, and the callback returns before it
  // touches the captured this.
  m_lookup = std::make_shared<int>(0);
  std::weak_ptr<int> pending = m_lookup;
  return PrepareCachedLogin(container, [this, pending, container, notify](LoginParam& login) {
    if (!pending.lock()) return false;
    ClientConfig config;
    container->GetClientConfig(&config);

    // Begun inside the callback, so the time spent on the lookup does not count as connection
    // time.
    BeginStage(container, JoinStageStat::kFrontConnect);
    ISessionManager2* manager = container->GetSessionManager();
    // The captured notify is const inside this lambda, while CreateSession takes a pointer it may
    // write through; hence the copy.
    WBASE_NOTIFY sessionNotify = notify;
    const uint16_t id = manager ? manager->CreateSession(login.strLoginAddrLink.c_str(), SESSION_TYPE_RELIABLE,
                                                         config.wFrontSrvAppID, &sessionNotify)
                                : 0;
    if (id == 0) {
      m_processor->SetCallback(nullptr);
      SessionCreateFailed(JoinStageStat::kFrontConnect);
      return false;
    }
    // Both ids are needed for the events to find their way: OnSessionCreated compares with the
    // container's id and OnSessionClosed with the processor's.
    m_processor->SetSessionID(id);
    container->SetLoginSessionID(id);
    m_notify->OnState(kStateSessionRequested);
    return true;
  });
}

void CStartupRoomAction::OnSessionCreated(uint16_t sessionId) {
  CoreLog("CStartupRoomAction::OnSessionCreated D:%ld, m_startupMode:%d .\n", long(sessionId), int(m_startupMode));
  IConfDataContainer* container = Container();
  // An id of 0 stands for no session in the container, so it must not be compared: it would match
  // a session that is not open.
  if (!container || sessionId == 0) return;
  if (sessionId == container->GetMainSessionID()) {
    EndStage(container, JoinStageStat::kMeetingConnect, 0);
    CoreLog("CStartupRoomAction::OnSessionCreated GetMainSessionID.\n");
    if (m_notify) m_notify->OnState(kStateRoomLogin);
    LoginRoom();
  } else if (sessionId == container->GetLoginSessionID()) {
    EndStage(container, JoinStageStat::kFrontConnect, 0);
    // With both verify bits set just the user login is sent here; its reply sends the room login.
    // Sending both at once would use the local node id before it is known.
    if (m_startupMode & SS_VERIFYUSER)
      LoginFrontUser();
    else if (m_startupMode & SS_VERIFYROOM)
      LoginFrontRoom();
  }
}

bool CStartupRoomAction::LoginFrontUser() {
  IConfDataContainer* container = Container();
  CConfMsgProcessor* writer = container->GetConfMsgProcessor();
  // One writer serves the login and the main session, so it is pointed at the right session before
  // the request is written.
  writer->SetSessionID(container->GetLoginSessionID());
  LoginParam login;
  container->GetLoginInfoFromCache(&login);
  ClientConfig config;
  container->GetClientConfig(&config);
  writer->WriteFrontUserLoginReq(config, login);
  return true;
}

// Stores the identity the front server gave the user and moves on to the room. Replies are ignored
// when the mode did not ask for a user login.
void CStartupRoomAction::OnFrontUserLoginRep(int32_t result, const FrontUserLoginInfo& info) {
  CoreLog("CStartupRoomAction::OnFrontUserLoginRep,result = %d,userid = %d,strLocalNodeID = %s.\n", result,
          int(info.dwLocalUserID), info.strLocalNodeID.c_str());
  IConfDataContainer* container = Container();
  if (!container || !(m_startupMode & SS_VERIFYUSER)) return;
  if (result != 0) {
    container->ExitRoom();
    if (m_notify) m_notify->OnActionResult(uint32_t(result));
    return;
  }
  container->SetLocalUserID(info.dwLocalUserID);
  container->SetLocalNodeID(info.strLocalNodeID.c_str());
  if (IUserManager* users = container->GetUserManager()) users->SetLocalUserID(info.dwLocalUserID);
  RoomInfo room = CurrentRoom(container);
  // A room without a node id is taken to be on the user's own node. An id that is already set
  // stays.
  if (room.strRoomNodeID.empty()) {
    room.strRoomNodeID = info.strLocalNodeID;
    container->SetRoomInfo(room);
  }
  if (m_notify) m_notify->OnState(kStateUserVerified);
  // The mode may ask for the user alone; then the action stops here with the login session left
  // open.
  if (m_startupMode & SS_VERIFYROOM) LoginFrontRoom();
}

bool CStartupRoomAction::LoginFrontRoom() {
  IConfDataContainer* container = Container();
  const uint16_t loginSession = container->GetLoginSessionID();
  // The session may be gone by the time this step is due; the notify object then hears of it as a
  // closed session.
  if (loginSession == 0) {
    if (m_notify) m_notify->OnSessionClosed();
    return false;
  }
  m_processor->SetCallback(this);
  m_processor->SetSessionID(loginSession);
  RoomInfo room = CurrentRoom(container);
  // Needed here too, because a mode without SS_VERIFYUSER does not pass through
  // OnFrontUserLoginRep.
  if (room.strRoomNodeID.empty()) {
    room.strRoomNodeID = container->GetLocalNodeID();
    container->SetRoomInfo(room);
  }
  CoreLog("CStartupRoomAction::LoginFrontRoom:ID->%d\n", int(room.dwRoomID));
  ClientConfig config;
  container->GetClientConfig(&config);
  std::string preferServer;
  const bool prefer = container->GetPreferServer(&preferServer);
  LoginParam login;
  container->GetLoginInfoFromCache(&login);
  CConfMsgProcessor* writer = container->GetConfMsgProcessor();
  // A join restarted after a password question may find the writer elsewhere.
  writer->SetSessionID(loginSession);
  // The preferred server goes out as null, not as an empty string, when none is set.
  writer->WriteFrontRoomLoginReq(login.strRoomPassword.c_str(), room.strRoomNodeID.c_str(), int32_t(room.dwRoomID),
                                 config.wRoomAppID, prefer ? preferServer.c_str() : nullptr);
  return true;
}

// Turns the front server's answer into the room record and the server list for the main session.
// Nothing is stored unless the result is 0, so a password question or a failure leaves the room
// record as it was.
void CStartupRoomAction::OnFrontRoomLoginRep(int32_t result, const RoomInfo& reply) {
  CoreLog("CStartupRoomAction::OnFrontRoomLoginRep Result:%d,RoomID:%u,Room:%s.\n", result, reply.dwRoomID,
          reply.strRoomName.c_str());
  // Success without a server leaves nowhere to connect to, so it is turned into an error and takes
  // the failure path below.
  if (result == 0 && reply.lsService.empty()) {
    CoreLog("CStartupRoomAction::OnFrontRoomLoginRep Not Found Service List.\n");
    result = kNoServerList;
  }
  IConfDataContainer* container = Container();
  if (!container || !(m_startupMode & SS_VERIFYROOM)) return;
  // Neither the session nor the room is given up: once the password is in the cache, Excute can
  // send the room login again on the same session.
  if (result == kNeedRoomPassword) {
    if (m_notify) m_notify->InputRoomPassword(true);
    return;
  }
  RoomInfo room = CurrentRoom(container);
  if (result != 0) {
    // Written before ExitRoom and with ids from the copy read above, so it does not depend on what
    // leaving does to the stored room.
    container->GetConfMsgProcessor()->WriteFrontRoomLoginOutReq(room.strRoomNodeID.c_str(), int32_t(room.dwRoomID));
    container->ExitRoom();
    if (m_notify) m_notify->OnActionResult(uint32_t(result));
    return;
  }
  // Only the identity and access fields are taken over here. The name and the room's settings
  // follow with the room login reply, through StoreRoomState.
  room.dwRoomID = reply.dwRoomID;
  room.dwRealRoomID = reply.dwRealRoomID;
  room.strRoomNodeID = reply.strRoomNodeID;
  room.nVerifyMode = reply.nVerifyMode;
  room.bUserRight = reply.bUserRight;
  room.dwRoomUserID = reply.dwRoomUserID;
  room.strToken = reply.strToken;
  room.strRoomSrvNodeID = reply.strRoomSrvNodeID;
  container->SetRoomInfo(room);
  std::vector<std::string> servers;
  for (const RoomServiceEntry& service : reply.lsService) servers.push_back(service.strSrvAddr);
  // Kept in the container rather than passed on, because a start with SS_ENTERROOM alone reads the
  // same list.
  container->SetRoomServerList(servers);
  NetworkParam network;
  container->GetLoginNetworkParamFromCache(&network);
  // The network settings are applied before the main session is created below.
  container->ApplyNetParam(network);
  container->CloseLoginSession();
  if (m_notify) m_notify->OnState(kStateRoomVerified);
  if (m_startupMode & SS_ENTERROOM) CreateMainSession();
}

// Connects to the room servers with all their addresses in one link. Needs a container and a
// processor; an empty server list counts as a failed connection.
bool CStartupRoomAction::CreateMainSession() {
  IConfDataContainer* container = Container();
  const std::vector<std::string> servers = container->GetRoomServerList();
  if (servers.empty()) {
    CoreLog("CStartupRoomAction::CreateMainSession Fail.\n");
    SessionCreateFailed(JoinStageStat::kMeetingConnect);
    return false;
  }
  m_processor->SetCallback(this);
  WBASE_NOTIFY notify;
  container->GetSessionMsgHandler()->GetSessionNotify(&notify);
  const std::string link = ServerLink(servers);
  CoreLog("CStartupRoomAction::CreateMainSession:%s.\n", link.c_str());
  // A reliable session only ever tries TCP entries; a room served over KCP needs a
  // stream session.
  const int32_t type = link.find("KCP:") != std::string::npos ? SESSION_TYPE_STREAM : SESSION_TYPE_RELIABLE;
  BeginStage(container, JoinStageStat::kMeetingConnect);
  ISessionManager2* manager = container->GetSessionManager();
  const uint16_t id =
      manager ? manager->CreateSession(link.c_str(), type, CurrentRoom(container).wRoomAppID, &notify) : 0;
  if (id == 0) {
    CoreLog("CStartupRoomAction::CreateMainSession Fail 2.\n");
    // The callback is let go before SessionCreateFailed leaves the room, so the processor no
    // longer reports to this action meanwhile.
    m_processor->SetCallback(nullptr);
    SessionCreateFailed(JoinStageStat::kMeetingConnect);
    return false;
  }
  // OnSessionCreated recognises the main session by this id and would ignore the event without it.
  container->SetMainSessionID(id);
  m_processor->SetSessionID(id);
  m_processor->SetCallback(this);
  if (m_notify) m_notify->OnState(kStateSessionRequested);
  return true;
}

bool CStartupRoomAction::LoginRoom() {
  IConfDataContainer* container = Container();
  container->GetConfMsgProcessor()->SetSessionID(container->GetMainSessionID());
  // Cleared before the request is sent, so that answers to this login are not mixed up with those
  // of an earlier one. A leftover m_resultReported would keep the new join from ever reporting its
  // result.
  wasLogined = 0;
  m_rolePermissionArrived = 0;
  m_resultReported = 0;
  SendRoomLogin(false);
  return true;
}

// Builds the login from the cached login data and the room record that OnFrontRoomLoginRep filled
// in.
void CStartupRoomAction::SendRoomLogin(bool groupRoom) {
  IConfDataContainer* container = Container();
  LoginParam login;
  container->GetLoginInfoFromCache(&login);
  ClientConfig config;
  container->GetClientConfig(&config);
  const RoomInfo room = CurrentRoom(container);
  const bool unregistered = login.bLoginWithUnRegister != 0;
  // An unregistered user goes by nickname with the flag 0, a registered one by user name with the
  // flag 1.
  const std::string& name = unregistered ? login.strLastNickName : login.strLastUserName;
  container->GetConfMsgProcessor()->WriteLoginReq(
      config.nClientType, config.nTerminalType, room.strRoomSrvNodeID.c_str(), room.dwRoomID, room.dwRoomUserID,
      room.dwShortNumber, name.c_str(), unregistered ? 0 : 1, room.strToken.c_str(), room.nVerifyMode,
      login.strRoomPassword.c_str(), {config.nDownloadBitrate, config.nClientMode}, container->GetLanguageCode(),
      groupRoom ? "" : config.strDeviceID.c_str());
}

// Stores the room, its services and its people, and returns the local user's record for the caller
// to complete with audio and video channels. The caller must hand it back through ModifyUser,
// since the user manager gets the record here without them.
RoomUserInfo CStartupRoomAction::StoreRoomReply(const std::vector<DeptNodeInfo>& nodes,
                                                const std::vector<DeptNodeInfo>& depts, const RoomInfo& room,
                                                const RoomUserInfo& replyUser, const RoomServiceInfo& services,
                                                bool nameFromLogin) {
  IConfDataContainer* container = Container();
  StoreRoomState(container, room);
  container->SetRoomServices(services);
  LoginParam login;
  container->GetLoginInfoFromCache(&login);
  RoomUserInfo user = replyUser;
  // The id comes from the stored room, whose ids StoreRoomState leaves alone, and not from the
  // reply's user record.
  user.dwUserID = CurrentRoom(container).dwRoomUserID;
  // A registered user keeps the name used at login. An unregistered one keeps the name in the
  // reply, unless nameFromLogin asks for the cached name.
  if (nameFromLogin || !login.bLoginWithUnRegister) user.strUserName = login.strLastUserName;
  user.audioChannel = AudioChannel{};
  user.audioChannel.nCapDevIndex = 0;
  user.audioChannel.nOperation = 1;
  if (IUserManager* users = container->GetUserManager()) {
    users->SetUserNodeList(nodes);
    users->AddDeptList(depts, true);
    // Set before AddUser so that the manager already knows which id is the local one when the
    // record arrives.
    users->SetLocalUserID(user.dwUserID);
    users->AddUser(user);
  }
  return user;
}

// Second half of the join: stores the room, starts the modules, then sets up audio and video. The
// final result does not come from here alone; it waits for the modules and the role permissions.
void CStartupRoomAction::OnLoginRep(int32_t result, const std::vector<DeptNodeInfo>& nodes,
                                    const std::vector<DeptNodeInfo>& depts, const RoomInfo& room,
                                    const RoomConfig& config, const RoomUserInfo& localUser,
                                    const RoomAVSetting& avSetting, const RoomServiceInfo& services) {
  CoreLog("CStartupRoomAction::OnLoginRep Result:%d.\n", result);
  // From now on a role permission reply may complete the join by itself; see OnRolePermissionRep.
  wasLogined = 1;
  IConfDataContainer* container = Container();
  if (!container) return;
  if (result != 0) {
    OnLoginFailed(result);
    return;
  }
  m_avmpResult = 0;
  m_fileServerResult = 0;

  ClientConfig clientConfig;
  container->GetClientConfig(&clientConfig);
  RoomConfig capability = config;
  // A camera mounted upright turns a landscape size around: 1280x720 becomes 720x1280. A size that
  // is already upright stays, so the swap cannot undo itself.
  if (clientConfig.bCameraVerticalMode && capability.dwVideoWidth > capability.dwVideoHeight)
    std::swap(capability.dwVideoWidth, capability.dwVideoHeight);
  container->SetRoomConfig(capability);
  container->ResetRoomConfig();
  container->MergeRoomConfig(capability);
  RoomUserInfo user = StoreRoomReply(nodes, depts, room, localUser, services, false);

  if (m_notify) m_notify->OnState(kStateRoomLoggedIn);
  // Starts a fresh count of awaited results: one for joining the meeting and up to two more from
  // InitRoom, for media and files. With all three started the count is 3.
  LoginModuleCount = 0;
  if (!container->UpdateMeetingOnlineStatus(true)) {
    CoreLog("CStartupRoomAction::OnLoginRep join meeting Fail.\n");
    if (m_notify) m_notify->OnInitModuleFailed(kModuleOnline, uint32_t(-1));
    // Nothing more will come: leave the room and end the join instead of hanging.
    container->ExitRoom();
    if (m_notify) m_notify->OnActionResult(kModuleFailed);
    return;
  }
  CoreLog("CStartupRoomAction::OnLoginRep need wait join meeting.\n");
  ++LoginModuleCount;
  InitRoom();

  RoomAVSetting serverVideo = avSetting;
  serverVideo.videoModal = 3;
  container->SetRoomAVSetting(serverVideo);
  container->GetClientConfig(&clientConfig);  // after the merge
  // The audio and video stages are begun and ended even when the device is switched off, so both
  // appear in the statistics either way.
  BeginStage(container, JoinStageStat::kLocalAudio);
  if (clientConfig.config.bEnableAudio) InitLocalAudio(&user);
  EndStage(container, JoinStageStat::kLocalAudio, 0);
  BeginStage(container, JoinStageStat::kLocalVideo);
  if (clientConfig.config.bEnableVideo) {
    if (m_notify) m_notify->OnState(kStateLocalVideo);
    CoreLog("Starting initialize video device.\n");
    AddLocalVideoChannels(&user, true);
    CoreLog("Finished initialize video device.\n");
  }
  EndStage(container, JoinStageStat::kLocalVideo, 0);

  if (m_notify) m_notify->OnState(kStateRoomInit);
  CoreLog("Starting initialize room.\n");
  // StoreRoomReply added the user without channels; now that the devices are known, the stored
  // record is replaced by the completed one. Without a device there is nothing to add and the
  // update is skipped.
  if (user.audioChannel.bHasAudio || !user.vclMgr.m_mapChannel.empty())
    if (IUserManager* users = container->GetUserManager()) users->ModifyUser(user.dwUserID, user);
  // If the awaited results and the role permissions came in during the device setup, this call
  // reports the join. Otherwise it returns false and the last of them to arrive does so.
  OnInitCompleteNotifyServer();
  CoreLog("CStartupRoomAction::OnLoginRep Finished.\n");
}

// Creates the components and starts media, files and whiteboard. A module is counted when its
// start succeeds, because only then does a result follow that counts it down again.
bool CStartupRoomAction::InitRoom() {
  IConfDataContainer* container = Container();
  if (!container->CreateComponent()) return false;
  // The handler must be new before its notify is fetched: the media login below reports through
  // it.
  ReplaceComponentHandler();
  WBASE_NOTIFY media;
  m_componentHandler->GetMediaNotify(&media);

  CoreLog("LoginMediaAVMP.\n");
  BeginStage(container, JoinStageStat::kMedia);
  // The media processor's result is awaited like the others, or the final result could
  // come before it (or never, once the count went below zero).
  if (container->LoginMediaAVMP(&media))
    ++LoginModuleCount;
  else
    EndStage(container, JoinStageStat::kMedia, -1);

  CoreLog("Initializing file manager component.\n");
  BeginStage(container, JoinStageStat::kFileMgr);
  if (container->InitFileComponent()) {
    ++LoginModuleCount;
    CoreLog("CStartupRoomAction::OnLoginRep InitFileComponent:%d\n", int(LoginModuleCount));
  } else {
    // A module that did not start is closed in the statistics at once and left out of the count,
    // so the join does not wait for it.
    EndStage(container, JoinStageStat::kFileMgr, -1);
  }
  CoreLog("Initializing whiteboard component.\n");
  // The whiteboard is not counted; the final result does not depend on it.
  container->InitWBComponent();
  CoreLog("CStartupRoomAction::InitRoom Finished.\n");
  return true;
}

// Sets the user's audio flag from the number of capture devices, not from whether the capture
// starts.
void CStartupRoomAction::InitLocalAudio(RoomUserInfo* user) {
  IConfDataContainer* container = Container();
  if (m_notify) m_notify->OnState(kStateLocalAudio);
  CoreLog("Starting initialize audio device.\n");
  // Comes before GetAudioDevice so that the count below is taken after the update.
  container->UpdateAudioDevice();
  IAudioDevice* audio = container->GetAudioDevice();
  if (audio && audio->GetCapDevicesCount() > 0) {
    user->audioChannel.bHasAudio = 1;
    container->StartAudioCapture();
  } else {
    user->audioChannel.bHasAudio = 0;
  }
  // Playback starts without a microphone too, so a user who cannot speak can still hear the
  // meeting.
  container->StartAudioPlayer();
  container->UpdateAudioDeviceParam();
  CoreLog("Finished initialize audio device HasAudio = %d. \n", int(user->audioChannel.bHasAudio));
}

// Adds one channel per camera. The device index serves as channel id, device number and map key at
// once, so a second run overwrites the channels instead of doubling them.
void CStartupRoomAction::AddLocalVideoChannels(RoomUserInfo* user, bool hasVideoFromDevice) {
  IConfDataContainer* container = Container();
  ClientConfig config;
  container->GetClientConfig(&config);
  IVideoDevice* first = container->GetVideoDevice(0);
  const int32_t count = container->GetVideoDeviceCount();
  for (int32_t index = 0; index < count; ++index) {
    VideoChannel channel;
    channel.bID = uint8_t(index);
    channel.bState = 0;
    // With hasVideoFromDevice, a camera whose parameters cannot be set is listed as having no
    // video; without it the devices are not touched and each channel counts as having video.
    channel.bHasVideo = hasVideoFromDevice ? uint8_t(container->SetVideoDeviceParam(index) ? 1 : 0) : 1;
    channel.bRecvVideo = 0;
    channel.nOperation = 1;
    channel.nCapDevIndex = index;
    // Names are looked up through the first device for all indexes. If there is none, or the
    // settings suppress names, the channel's name is left as it is.
    if (first && !config.bNoVideoDeviceName) {
      wchar_t name[kDeviceNameChars] = {};
      if (CameraName(first, index, name)) {
        // Ends the string whatever CameraName wrote. The UTF-8 buffer allows four bytes per
        // character, the most that one can take.
        name[kDeviceNameChars - 1] = L'\0';
        char text[kDeviceNameChars * 4] = {};
        WBASELIB::WideToUtf8(name, text, sizeof(text));
        channel.strName = text;
      }
    }
    user->vclMgr.m_mapChannel[uint32_t(index)] = channel;
  }
}

void CStartupRoomAction::OnAVMPLoginResult(uint32_t result) {
  IConfDataContainer* container = Container();
  if (!container) return;
  EndStage(container, JoinStageStat::kMedia, int32_t(result));
  // Pairs with the increment in InitRoom after the media login was started.
  --LoginModuleCount;
  CoreLog("CStartupRoomAction::OnAVMPLoginResult Result:%d, LoginModuleCount:%d.\n", int(result),
          int(LoginModuleCount));
  if (result != 0) {
    if (m_notify) m_notify->OnInitModuleFailed(kModuleAVMP, result);
  } else {
    // OnJoinMeetingResult makes the same call, so a join in which both succeed asks for the record
    // component twice, in whichever order the results come.
    container->InitRecordComponent();
  }
  // Stored before the call below, which reads it to decide between success and kModuleFailed.
  m_avmpResult = result;
  OnInitCompleteNotifyServer();
}

void CStartupRoomAction::OnFileServerLoginResult(uint32_t result) {
  IConfDataContainer* container = Container();
  if (!container) return;
  EndStage(container, JoinStageStat::kFileMgr, int32_t(result));
  --LoginModuleCount;
  CoreLog("CStartupRoomAction::OnFileServerLoginResult Result:%d, LoginModuleCount:%d.\n", int(result),
          int(LoginModuleCount));
  if (result != 0) {
    // Logs the file manager out after a failed login; the join goes on and ends with kModuleFailed
    // once the other results are in.
    if (IFileManager* files = container->GetFileManager()) files->Logout();
    if (m_notify) m_notify->OnInitModuleFailed(kModuleFileServer, result);
  }
  m_fileServerResult = result;
  OnInitCompleteNotifyServer();
}

void CStartupRoomAction::OnJoinMeetingResult(uint32_t result) {
  IConfDataContainer* container = Container();
  if (!container) return;
  // Pairs with the increment in OnLoginRep after the online status was accepted.
  --LoginModuleCount;
  CoreLog("CStartupRoomAction::OnJoinMeetingResult Result:%d, LoginModuleCount:%d.\n", int(result),
          int(LoginModuleCount));
  if (result != 0) {
    if (m_notify) m_notify->OnInitModuleFailed(kModuleJoinMeeting, result);
  } else {
    container->InitRecordComponent();
  }
  m_joinMeetingResult = result;
  OnInitCompleteNotifyServer();
}

void CStartupRoomAction::OnRolePermissionRep(std::shared_ptr<RoleList> roles,
                                             std::shared_ptr<RolePermissionMap> permissions) {
  CoreLog("CStartupRoomAction::OnRolePermissionRep wasLogined: %d, loginCount: %d.\n", int(wasLogined),
          int(LoginModuleCount));
  // Remembered as a flag because the permissions may come before or after the login reply;
  // OnInitCompleteNotifyServer holds the result back until they are there.
  m_rolePermissionArrived = 1;
  if (IConfDataContainer* container = Container())
    container->UpdateRolePermissionInfo(std::move(roles), std::move(permissions));
  // Before the login reply no module has been started and the count may be 0, so without this test
  // the join could be reported as finished too early.
  if (wasLogined) OnInitCompleteNotifyServer();
}

void CStartupRoomAction::OnTranslateRep(std::shared_ptr<TranslateTable> table, bool end) {
  CoreLog("CStartupRoomAction::OnTranslateRep wasLogined: %d, loginCount: %d.\n", int(wasLogined),
          int(LoginModuleCount));
  if (IConfDataContainer* container = Container()) container->UpdateTranslateInfo(std::move(table), end);
}

void CStartupRoomAction::OnInitCompleteRep() {
  // Passed on as a state only; the end of the join is reported by OnActionResult.
  if (m_notify) m_notify->OnState(kStateInitComplete);
}

void CStartupRoomAction::OnGroupRoomInvite(uint32_t /*srcUserId*/, const GroupRoomInfo& room, uint8_t /*right*/) {
  // The invitation is just noted and the group room stored; the running join goes on unchanged.
  m_groupInvite = 1;
  m_invitedRoomId = room.dwRoomID;
  if (IConfDataContainer* container = Container()) container->UpdateGroupRoomInfo(room);
}

void CStartupRoomAction::OnUserEnter(const std::vector<RoomUserInfo>& entering) {
  IConfDataContainer* container = Container();
  IUserManager* users = container ? container->GetUserManager() : nullptr;
  if (!users) return;
  CoreLog("CStartupRoomAction::OnUserEnter: enterCount=%u, roomCount=%u.\n", uint32_t(entering.size()),
          users->GetUserCount());
  for (const RoomUserInfo& record : entering) {
    // The local participant's record comes from the room login's answer.
    if (record.dwUserID == users->GetLocalUserID()) continue;
    RoomUserInfo user = record;
    RoomUserInfo held;
    // The lookup serves only to tell whether the user is known: a known one is updated, a new one
    // added, so a user announced twice appears once. The record fetched into held is not used.
    if (users->GetUser(user.dwUserID, &held))
      users->ModifyUser(user.dwUserID, user);
    else
      users->AddUser(user);
  }
}

// Called after every event that could be the last one missing. It reports once per room login and
// returns true just for the call that did so.
bool CStartupRoomAction::OnInitCompleteNotifyServer() {
  CoreLog("CStartupRoomAction::OnInitCompleteNotifyServer :%d.\n", int(LoginModuleCount));
  IConfDataContainer* container = Container();
  // A main session id of 0 means the room has been left, so late module results no longer report
  // anything.
  if (m_resultReported || LoginModuleCount != 0 || !container || container->GetMainSessionID() == 0 || !m_notify)
    return false;
  if (!m_rolePermissionArrived) {
    CoreLog("CStartupRoomAction::OnInitCompleteNotifyServer wait with role permission .\n");
    return false;
  }
  CoreLog("Finished to startup room.\n");
  // One failed module is enough to end the join with kModuleFailed. Which one it was has already
  // been told through OnInitModuleFailed.
  const bool failed = m_fileServerResult != 0 || m_avmpResult != 0 || m_joinMeetingResult != 0;
  // Set before the notification, so that a call back into this action from there finds the result
  // already reported.
  m_resultReported = 1;
  m_notify->OnActionResult(failed ? kModuleFailed : 0);
  return true;
}

// Ends the main session after a refused room login. A password question stops there and keeps the
// cached login, so that the join can be tried again.
void CStartupRoomAction::OnLoginFailed(int32_t result) {
  CoreLog("CStartupRoomAction::OnLoginFailed Result:%d.\n", result);
  IConfDataContainer* container = Container();
  if (!container) return;
  container->CloseMainSession();
  if (result == kNeedRoomPassword) {
    if (m_notify) m_notify->InputRoomPassword(false);
    return;
  }
  LoginParam login;
  container->GetLoginInfoFromCache(&login);
  // Any other refusal forgets the room password, so that the next join does not send it again from
  // the cache.
  login.strRoomPassword.clear();
  container->SetLoginInfoToCache(login);
  // The login session may still be open, for example when the mode led straight to the room. Then
  // the front server is told about the room logout before the session is closed.
  if (const uint16_t loginSession = container->GetLoginSessionID()) {
    const RoomInfo room = CurrentRoom(container);
    CConfMsgProcessor* writer = container->GetConfMsgProcessor();
    writer->SetSessionID(loginSession);
    writer->WriteFrontRoomLoginOutReq(room.strRoomNodeID.c_str(), int32_t(room.dwRoomID));
    container->CloseLoginSession();
  }
  if (m_notify) m_notify->OnActionResult(uint32_t(result));
}

// Common end of both connection attempts: closes the stage as failed, leaves the room and tells
// the notify object last, when the clean-up is done.
void CStartupRoomAction::SessionCreateFailed(int32_t stage) {
  IConfDataContainer* container = Container();
  if (container) {
    EndStage(container, stage, -1);
    container->ExitRoom();
  }
  if (m_notify) m_notify->OnSessionCreateFailed();
}

void CStartupRoomAction::OnSessionCreateFailed(uint16_t sessionId) {
  CoreLog("OnSessionCreateFailed :wSessionID:%ld .\n", long(sessionId));
  IConfDataContainer* container = Container();
  // Anything that is not the login session, including id 0, is booked as a failure of the meeting
  // connection.
  const bool login = container && sessionId != 0 && sessionId == container->GetLoginSessionID();
  SessionCreateFailed(login ? JoinStageStat::kFrontConnect : JoinStageStat::kMeetingConnect);
}

void CStartupRoomAction::OnSessionClosed(uint16_t sessionId) {
  // Only the session the processor is set to matters. A close of another one, such as a login
  // session closed after the main session took over, is logged and must not end the join.
  if (!m_processor || sessionId == 0 || sessionId != m_processor->GetSessionID()) {
    CoreLog("OnSessionClosed :wSessionID:%ld .\n", long(sessionId));
    return;
  }
  // The callback goes first, so that session events raised while leaving the room do not come back
  // to this action.
  ReleaseProcessor();
  if (IConfDataContainer* container = Container()) container->ExitRoom();
  if (m_notify) m_notify->OnSessionClosed();
}
