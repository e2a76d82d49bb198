/*
 * Moves the client into a group room over a new main session, without the front server logins of
 * the startup action it derives from. Excute requests the session, OnSessionCreated sends the room
 * login on it, and OnLoginRep stores the answer and switches the media over. The final result goes
 * to the notify once LoginModuleCount is zero; the role table is not awaited here.
 */
#include "clientcommon/meetingcore/CSwitchGroupRoomAction.h"

#include "clientcommon/meetingcore/CConfMsgProcessor.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "clientcommon/meetingcore/IConfDataContainer.h"
#include "clientcommon/meetingcore/RoomDevices.h"
#include "clientcommon/meetingcore/SessionEventProcessor.h"

using meetingcore::CoreLog;

// Returns false before changing anything if the notify, processor or container is absent. The
// callback is set ahead of the session request so that the session's events reach this action.
bool CSwitchGroupRoomAction::Excute() {
  if (!m_notify || !m_processor || !IConfDataContainer::GetInstance()) return false;
  ReplaceComponentHandler();
  m_processor->SetCallback(this);
  CreateMainSession();
  m_notify->OnState(kStateGroupSession);
  return true;
}

bool CSwitchGroupRoomAction::Done() {
  m_componentHandler.reset();
  ReleaseProcessor();
  return true;
}

bool CSwitchGroupRoomAction::Cancel() { return Done(); }

void CSwitchGroupRoomAction::SessionCreateFailed(int32_t /*stage*/) {
  if (m_notify) m_notify->OnSessionCreateFailed();
}

void CSwitchGroupRoomAction::OnSessionCreateFailed(uint16_t sessionId) {
  // A session that could not be made still holds its entry until it is closed.
  IConfDataContainer* container = IConfDataContainer::GetInstance();
  if (container && sessionId != 0 && sessionId == container->GetMainSessionID()) container->CloseMainSession();
  SessionCreateFailed(0);
}

void CSwitchGroupRoomAction::OnSessionClosed(uint16_t /*sessionId*/) {
  if (m_notify) m_notify->OnSessionClosed();
}

void CSwitchGroupRoomAction::OnSessionCreated(uint16_t sessionId) {
  IConfDataContainer* container = IConfDataContainer::GetInstance();
  // Events for a session other than the current main one are ignored, as is id 0.
  if (!container || sessionId == 0 || sessionId != container->GetMainSessionID()) return;
  container->GetConfMsgProcessor()->SetSessionID(sessionId);
  SendRoomLogin(true);
}

void CSwitchGroupRoomAction::OnLoginRep(int32_t result, const std::vector<DeptNodeInfo>& nodes,
                                        const std::vector<DeptNodeInfo>& depts, const RoomInfo& room,
                                        const RoomConfig& config, const RoomUserInfo& localUser,
                                        const RoomAVSetting& /*avSetting*/, const RoomServiceInfo& services) {
  CoreLog("OnLoginRoom Response,Result = %d.\n", result);
  IConfDataContainer* container = IConfDataContainer::GetInstance();
  if (!container) return;
  if (result != 0) {
    OnLoginFailed(result);
    return;
  }
  // The group room's record goes in as it came.
  container->MergeRoomConfig(config);
  RoomUserInfo user = StoreRoomReply(nodes, depts, room, localUser, services, true);

  // Counts the module results still awaited. With a media processor it becomes 1, so the call at
  // the end of this method reports nothing yet; without one it stays 0 and success is reported at
  // once.
  LoginModuleCount = 0;
  m_avmpResult = 0;
  WBASE_NOTIFY media;
  m_componentHandler->GetMediaNotify(&media);
  container->SwitchGroupRoom(&media);
  if (container->HasMediaProcessor()) ++LoginModuleCount;

  ClientConfig clientConfig;
  container->GetClientConfig(&clientConfig);
  if (clientConfig.config.bEnableAudio) user.audioChannel.bHasAudio = 1;
  // Passing false sets the channel's has-video to 1 instead of taking it from the device
  // parameters.
  if (clientConfig.config.bEnableVideo && container->GetVideoDevice(0)) AddLocalVideoChannels(&user, false);
  if (user.audioChannel.bHasAudio || !user.vclMgr.m_mapChannel.empty())
    if (IUserManager* users = container->GetUserManager()) users->ModifyUser(user.dwUserID, user);
  OnInitCompleteNotifyServer();
}

bool CSwitchGroupRoomAction::OnInitCompleteNotifyServer() {
  CoreLog("CSwitchGroupRoomAction::OnInitCompleteNotifyServer :%d.\n", int(LoginModuleCount));
  if (LoginModuleCount != 0 || !m_notify) return false;
  CoreLog("Finished to startup room.\n");
  // Any nonzero media result is reported as 4098, so a result of 5 reaches the notify as 4098.
  m_notify->OnActionResult(m_avmpResult != 0 ? kModuleFailed : 0);
  return true;
}
