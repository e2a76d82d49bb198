// The receiving side of the meeting room: session events, the routing of the meeting
// server's messages and the handlers of the room's own messages.
#include <algorithm>
#include <iterator>

#include "multiwhiteboard/IWMultiWhiteBoard.h"
// The group, vote, camera, device, mixing and transfer actions the room routes to.
#include "windows/client/meetingcore/AVMixConfigAction.h"
#include "windows/client/meetingcore/GroupMeetingAction.h"
#include "windows/client/meetingcore/PTZCameraControlAction.h"
#include "windows/client/meetingcore/TransferRoomAction.h"
#include "windows/client/meetingcore/VirtualVideoDeviceAction.h"
#include "windows/client/meetingcore/VoteShareAction.h"
#include "windows/client/base/LogStatement.h"
#include "windows/client/meetingcore/FileShareComponent.h"
#include "windows/client/meetingcore/LayoutProtocol.h"
#include "windows/client/meetingcore/MeetingConfig.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"
#include "windows/client/meetingcore/MeetingRoom.h"
#include "windows/client/meetingcore/MeetingRoomActions.h"
#include "windows/client/meetingcore/MeetingUserManager.h"
#include "windows/client/meetingcore/ParticipantProtocol.h"
#include "windows/client/meetingcore/RoomControlActions.h"
#include "windows/client/meetingcore/RoomStateProtocol.h"
#include "windows/client/meetingcore/RoomUserUpdates.h"
#include "windows/client/meetingcore/SessionEventProcess.h"
#include "windows/client/meetingcore/UserMsgProtocol.h"

namespace meetingcore {

namespace {

constexpr uint8_t kActive = kUserStateOn;
// Added to the user-state flags of OnUserState by 6608.
constexpr uint32_t kUserAudioDevices = 0x800;
constexpr uint32_t kUserVideoDevices = 0x1000;
// Added to the room-state flags of OnRoomInfoState.
constexpr uint32_t kRoomInviteCodes = 0x80;
constexpr uint32_t kRoomMultiSharer = 0x200;

}  // namespace

// ---- actions and receivers the room hands messages to ----

void MeetingRoom::MeetingMediaShare::OnUserMediaShareState(uint32_t userId, const MediaShareState& share) {
  if (userId == 0) return;
  m_notify.Notify([&](IMeetingMediaShareNotify* n) {
    if (share.bResumed == 1 || share.bState == 1) n->OnUserMediaShareUpdate(userId, share);
    else if (share.bState == kActive) n->OnUserMediaShareStart(userId, share);
    else n->OnUserMediaShareStop(userId);
  });
}

void MeetingRoom::ProductFunctionsData::OnMessage(const std::shared_ptr<SessionMsg>& message) {
  DispatchSessionMsg<ProductFunctionMap, bool>(message, [this](ProductFunctionMap& functions, bool& complete) {
    KQ_LOG("OnProductFunctionsData(), complete=%d.\n", int(complete));
    if (data) data->InitProductFunctions(functions, complete);
  });
}

void MeetingRoom::TranslateData::OnMessage(const std::shared_ptr<SessionMsg>& message) {
  DispatchSessionMsg<TranslateMap, bool>(message, [this](TranslateMap& interpreters, bool& complete) {
    KQ_LOG("OnTranslateData(), complete=%d.\n", int(complete));
    if (data) data->InitTranslateInfo(interpreters, complete);
  });
}

template <class Action>
void MeetingRoom::Route(Action* action, uint32_t command, uint32_t srcUserId,
                        const std::shared_ptr<SessionMsg>& message) {
  if (action) action->OnRoomMessage(command, srcUserId, message);
}

// ---- session events ----

void MeetingRoom::OnSessionEvent(int event, SessionData* data) {
  if (!data) return;
  if (m_watch) m_watch(event, *data);
  const uint32_t own = m_object ? m_object->MeetingServer().SessionId() : 0;
  if (event == kSessionClosed) {
    KQ_LOG("MeetingRoom::OnSessionEvent SESSION_EVENT_CLOSED [%p], session:[%d].\n", static_cast<void*>(this),
           int(data->sessionId));
    if (own == 0 || data->sessionId != own) return;
    KQ_LOG("MeetingRoom::OnSessionEvent Close Meeting Session.\n");
    m_object->MeetingServer().Closed();
    Tell([](IMeetingStateNotify* n) { n->OnMeetingSessionClosed(); });
    return;
  }
  if (event == kSessionData) {
    if (own != 0 && data->sessionId == own) OnMeetingServerMessage(*data);
    return;
  }
  KQ_LOG("MeetingRoom::OnSessionEvent session: %d type: %d.\n", int(data->sessionId), event);
}

void MeetingRoom::OnMainMeetingSessionEvent(int event, SessionData* data) {
  MeetingDataContainer* main = m_object ? m_object->Parent() : nullptr;
  if (!data || !main) return;
  const uint32_t session = main->MeetingServer().SessionId();
  if (event == kSessionClosed) {
    KQ_LOG("MeetingRoom::OnMainMeetingSessionEvent SESSION_EVENT_CLOSED [%p], session:[%d].\n",
           static_cast<void*>(this), int(data->sessionId));
    if (session != 0 && data->sessionId == session) main->MeetingServer().Closed();
    return;
  }
  if (event == kSessionData) {
    if (session != 0 && data->sessionId == session) OnMainMeetingServerMessage(*data);
    return;
  }
  KQ_LOG("MeetingRoom::OnMainMeetingSessionEvent session: %d type: %d.\n", int(data->sessionId), event);
}

void MeetingRoom::OnMainMeetingServerMessage(const SessionData& data) {
  KQ_LOG("MeetingRoom::OnMainMeetingServerMessage [%p], session:%d, cmd:%d.\n", static_cast<void*>(this),
         int(data.sessionId), int(data.commandId));
  switch (data.commandId) {
    case 6602:
    case 6604:
    case 6605:
    case 6606:
    case 6607:
    case 6609:
    case 6612:
      if (!m_groupMeeting) {
        KQ_LOG("MeetingRoom::OnMainMeetingServerMessage no main room handler, cmd:%d dropped.\n",
               int(data.commandId));
        return;
      }
      m_groupMeeting->OnMainMeetingMessage(data.commandId, data.message);
      return;
    default: return;
  }
}

// ---- routing ----

void MeetingRoom::OnMeetingServerMessage(const SessionData& data) {
  KQ_LOG("MeetingRoom::OnMeetingServerMessage [%p], session:%d, cmd:%d.\n", static_cast<void*>(this),
         int(data.sessionId), int(data.commandId));
  const std::shared_ptr<SessionMsg>& msg = data.message;
  const uint32_t cmd = data.commandId;
  switch (cmd) {
    case 6602:
      DispatchSessionMsg<std::list<RoomUserInfo>, std::list<RoomUserInfo>, UserPermissionMap>(
          msg, [this](auto& users, auto& terminals, auto& permissions) { OnUserEnter(users, terminals, permissions); });
      return;
    case 6603: DispatchSessionMsg<std::list<RoomUserInfo>>(msg, [this](auto& users) { OnUserList(users); }); return;
    case 6604: Route(m_lockRoom.get(), cmd, 0, msg); return;
    case 6605: DispatchSessionMsg<uint32_t>(msg, [this](uint32_t& user) { OnUserLeave(user); }); return;
    case 6606:
    case 6611:
    case 6628: Route(m_userControl.get(), cmd, 0, msg); return;
    case 6607:
      DispatchSessionMsg<int32_t, std::wstring>(msg, [this](int32_t&, std::wstring&) {
        Tell([](IMeetingStateNotify* n) { n->OnCloseRoom(); });
      });
      return;
    case 6608:
      DispatchSessionMsg<uint32_t, int32_t, AudioChannel, int32_t, VideoChannelMap, int32_t>(
          msg, [this](uint32_t& user, int32_t& hasAudio, AudioChannel& audio, int32_t& hasVideo,
                      VideoChannelMap& videos, int32_t& device) {
            OnUserAVInfo(user, hasAudio, audio, hasVideo, videos, device);
          });
      return;
    case 6609:
      DispatchSessionMsg<uint32_t, RoomUserInfo>(msg, [this](uint32_t& flags, RoomUserInfo& user) {
        OnUserState(flags, user);
      });
      return;
    case 6610:
      DispatchSessionMsg<uint32_t, uint32_t, RoomInfo>(msg, [this](uint32_t& user, uint32_t& flags, RoomInfo& room) {
        OnRoomState(user, flags, room);
      });
      return;
    case 6612:
    case 6618:
    case 6629: Route(m_message.get(), cmd, 0, msg); return;
    case 6613: DispatchSessionMsg<MeetingLayoutInfo>(msg, [this](auto& layout) { OnRoomLayout(layout); }); return;
    case 6614: Route(m_control.get(), cmd, 0, msg); return;
    case 6615:
    case 6650: Route(m_subtitle.get(), cmd, 0, msg); return;
    case 6616: Route(m_file.get(), cmd, 0, msg); return;
    case 6619:
      DispatchSessionMsg<uint32_t, std::shared_ptr<SessionMsg>>(msg, [this, cmd](uint32_t& inner, auto& nested) {
        if (inner == 6750) Route(m_waterMark.get(), cmd, 0, nested);
      });
      return;
    case 6620: Route(m_avMix.get(), cmd, 0, msg); return;
    case 6623:
    case 6624:
    case 6625:
    case 6626: Route(m_groupMeeting.get(), cmd, 0, msg); return;
    case 6630:
      DispatchSessionMsg<int32_t, OperateRightsData>(msg, [this](int32_t& result, OperateRightsData& rights) {
        OnOperateRights(result, rights);
      });
      return;
    case 6631:
      if (m_rolePermission) m_rolePermission->OnRolePermissionData(msg);
      return;
    case 6632:
    case 6635: Route(m_rolePermission.get(), cmd, 0, msg); return;
    case 6633: Route(m_videoShare.get(), cmd, 0, msg); return;
    case 6634:
      DispatchSessionMsg<std::map<uint32_t, std::shared_ptr<SessionMsg>>>(msg, [this](auto& items) {
        OnRoomConfig(items);
      });
      return;
    case 6637:
      DispatchSessionMsg<uint32_t>(msg, [this](uint32_t& error) {
        KQ_LOG("OnServerRecordError error:%u.\n", error);
        Tell([&](IMeetingStateNotify* n) { n->OnServerRecordError(error); });
      });
      return;
    case 6638:
      DispatchSessionMsg<int32_t, bool, bool, uint32_t>(
          msg, [this](int32_t& result, bool& enable, bool& force, uint32_t& user) {
            OnMultiSharer(result, enable, force, user);
          });
      return;
    case 6639:
      if (m_productFunctions) m_productFunctions->OnMessage(msg);
      return;
    case 6640:
      DispatchSessionMsg<uint32_t, uint32_t, std::wstring>(
          msg, [this](uint32_t& src, uint32_t& user, std::wstring& language) { OnReceiveLanguage(src, user, language); });
      return;
    case 6641:
      if (m_translate) m_translate->OnMessage(msg);
      return;
    case 6642:
    case 6643:
      DispatchSessionMsg<uint32_t, ApplyAVRightInfo>(msg, [this, cmd](uint32_t& value, ApplyAVRightInfo& info) {
        OnApplyRight(cmd, value, info);
      });
      return;
    case 6700:
      DispatchSessionMsg<uint32_t, uint32_t, uint32_t, std::shared_ptr<SessionMsg>>(
          msg, [this](uint32_t& sub, uint32_t& src, uint32_t& dst, std::shared_ptr<SessionMsg>& inner) {
            OnUserMessage(sub, src, dst, inner);
          });
      return;
    case 6742:
    case 6744:
    case 6745: Route(m_terminalInvite.get(), cmd, 0, msg); return;
    default: return;
  }
}

void MeetingRoom::OnUserMessage(uint32_t sub, uint32_t src, uint32_t dst, std::shared_ptr<SessionMsg>& inner) {
  // Every sub-command asks the local client for something: one that no participant of
  // the room sent is neither shown nor answered.
  MeetingUserManager* users = Users();
  RoomUserInfo sender;
  if (src == 0 || !users || !users->CopyUser(src, &sender)) {
    KQ_LOG("MeetingRoom::OnUserMessage sub:%u from unknown user:%u dropped.\n", sub, src);
    return;
  }
  switch (sub) {
    case 6701: Route(m_appShare.get(), sub, src, inner); return;
    case 6702:
    case 6708:
    case 6709:
    case 6710: Route(m_ptzCamera.get(), sub, src, inner); return;
    case 6705:
    case 6720:
    case 6737:
      if (m_videoShare) m_videoShare->OnUserMessage(sub, src, dst, inner);
      return;
    case 6706: Route(m_file.get(), sub, src, inner); return;
    case 6707: Route(m_virtualVideo.get(), sub, src, inner); return;
    case 6718:
    case 6719:
    case 6735:
      if (m_audioShare) m_audioShare->OnUserMessage(sub, src, dst, inner);
      return;
    case 6721:
    case 6722:
    case 6723: Route(m_rollCall.get(), sub, src, inner); return;
    case 6724: Route(m_manualRollCall.get(), sub, src, inner); return;
    case 6739:
    case 6740:
    case 6741:
    case 6742:
    case 6743: Route(m_voteShare.get(), sub, src, inner); return;
    case 6748:
    case 6749: Route(m_waterMark.get(), sub, src, inner); return;
    case 6752: Tell([src](IMeetingStateNotify* n) { n->OnGetWndStateReq(src); }); return;
    case 6754:
      DispatchSessionMsg<MeetingLayoutInfo, int32_t, int32_t>(
          inner, [this](MeetingLayoutInfo& layout, int32_t& extension, int32_t& follow) {
            if (layout.mapScreen.empty()) return;
            KQ_LOG("WEB SetLayout.");
            Tell([&](IMeetingStateNotify* n) { n->OnExtensionScreenState(extension != 0); });
            Tell([&](IMeetingStateNotify* n) { n->OnTellRoomLayout(layout); });
            if (MeetingConfig* config = m_object->GetMeetingConfig()) config->WriteLayoutInfo(layout);
            Tell([&](IMeetingStateNotify* n) { n->OnFollowLayoutState(follow != 0); });
          });
      return;
    case 6755: Tell([src](IMeetingStateNotify* n) { n->OnGetVideoPollingReq(src); }); return;
    case 6758:
    case 6759: Route(m_transfer.get(), sub, src, inner); return;
    case 6761: Tell([src](IMeetingStateNotify* n) { n->OnGetRecvVideoListReq(src); }); return;
    case 6763:
      DispatchSessionMsg<std::list<RecvVideo>>(inner, [this](std::list<RecvVideo>& videos) {
        if (videos.empty()) return;
        KQ_LOG("WEB SetRecvVideoList.");
        Tell([&](IMeetingStateNotify* n) { n->OnRecvVideoList(videos); });
      });
      return;
    default: return;
  }
}

// ---- users ----

void MeetingRoom::OnUserEnter(std::list<RoomUserInfo>& entering, std::list<RoomUserInfo>& terminals,
                              std::map<uint32_t, PermissionList>& permissions) {
  MeetingUserManager* users = Users();
  KQ_LOG("OnUserEnter:(%d)(%d)(%d).\n", int(entering.size()), int(terminals.size()),
         users ? users->GetUserCount() : 0);
  RolePermissionEngine* roles = m_object ? m_object->GetRolePermissionEngine() : nullptr;
  if (roles) roles->MergeUserPermissions(permissions);
  std::list<RoomUserInfo> active;
  StoreEnteringUsers(users, roles, entering, &active);
  StoreEnteringUsers(users, roles, terminals, &active);
  Tell([&](IMeetingStateNotify* n) { n->OnUserEnter(entering); });
  for (const RoomUserInfo& user : active) {
    if (user.bDataState == kActive) Tell([&](IMeetingStateNotify* n) { n->OnUserState(kUserDataState, user); });
    if (user.bDataSharerState == kActive)
      Tell([&](IMeetingStateNotify* n) { n->OnUserState(kUserDataSharerState, user); });
    if (user.privateTalk.bState == kActive)
      Tell([&](IMeetingStateNotify* n) { n->OnUserState(kUserPrivateTalk, user); });
    if (user.audioChannel.bState == kActive) {
      Tell([&](IMeetingStateNotify* n) { n->OnUserState(kUserAudio, user); });
      if (m_audioShare) m_audioShare->OnUserAudioState(user, user.audioChannel.bState);
    }
    const VideoChannelMap open = OpenVideoChannels(user);
    if (!open.empty()) {
      Tell([&](IMeetingStateNotify* n) { n->OnUserState(kUserVideo, user); });
      if (m_videoShare) m_videoShare->OnUserVideoChannels(user.dwUserID, open);
    }
    if (user.vnc.bState == kActive) {
      Tell([&](IMeetingStateNotify* n) { n->OnUserState(kUserVncState, user); });
      if (m_appShare) m_appShare->OnUserVncState(user.dwUserID, user.vnc);
    }
    if (user.mediaShare.bState != 0) {
      if (user.mediaShare.bState != kActive && m_mediaShare) {
        MediaShareState sharing = user.mediaShare;
        sharing.bState = kActive;
        m_mediaShare->OnUserMediaShareState(user.dwUserID, sharing);
      }
      Tell([&](IMeetingStateNotify* n) { n->OnUserState(kUserMediaShare, user); });
      if (m_mediaShare) m_mediaShare->OnUserMediaShareState(user.dwUserID, user.mediaShare);
    }
  }
}

void MeetingRoom::OnUserList(std::list<RoomUserInfo>& list) {
  if (MeetingUserManager* users = Users()) {
    for (const RoomUserInfo& user : list) {
      if (IsTerminalUser(user)) continue;
      RoomUserInfo known;
      if (users->CopyUser(user.dwUserID, &known)) {
        RoomUserInfo update = user;
        KeepReceivedMedia(known, &update);
        users->UpdateUser(update);
      } else {
        users->AddUser(user);
      }
    }
  }
  Tell([&](IMeetingStateNotify* n) { n->OnUserEnter(list); });
}

void MeetingRoom::OnUserLeave(uint32_t userId) {
  MeetingUserManager* users = Users();
  KQ_LOG("OnUserLeave:%u; (%d).\n", userId, users ? users->GetUserCount() : 0);
  RoomUserInfo known;
  if (users && userId != users->GetLocalUserID() && users->CopyUser(userId, &known)) {
    // The copy is cleared one state at a time: each notice shows the states already
    // gone and those still to go.
    RoomUserInfo user = known;
    user.bDataState = 0;
    user.bDataSharerState = 0;
    user.privateTalk.bState = 0;
    if (known.audioChannel.bState != 0) {
      user.audioChannel.bState = 0;
      if (m_audioShare) m_audioShare->OnUserAudioState(user, 0);
      Tell([&](IMeetingStateNotify* n) { n->OnUserState(kUserAudio, user); });
    }
    VideoChannelMap open = OpenVideoChannels(known);
    if (!open.empty()) {
      for (auto& [id, channel] : open) channel.bState = user.mapVideoChannel[id].bState = 0;
      if (m_videoShare) m_videoShare->OnUserVideoChannels(userId, open);
      Tell([&](IMeetingStateNotify* n) { n->OnUserState(kUserVideo, user); });
    }
    user = ClearedLeavingUser(user);
    if (known.vnc.bState != 0 && m_appShare) m_appShare->OnUserVncState(userId, user.vnc);
    if (known.mediaShare.bState != 0 && m_mediaShare) m_mediaShare->OnUserMediaShareState(userId, user.mediaShare);
    users->RemoveUser(userId);
    users->AddOfflineUser(user);
    Tell([&](IMeetingStateNotify* n) { n->OnUserState(0, user); });
  }
  Tell([userId](IMeetingStateNotify* n) { n->OnUserLeave(userId); });
  if (m_audioShare) m_audioShare->RemoveUser(userId);
  if (m_videoShare) m_videoShare->RemoveUser(userId);
}

void MeetingRoom::OnUserAVInfo(uint32_t userId, int32_t hasAudio, AudioChannel& audio, int32_t hasVideo,
                               VideoChannelMap& videos, int32_t defVideoDevId) {
  MeetingUserManager* users = Users();
  RoomUserInfo user;
  if (!users || !users->CopyUser(userId, &user)) return;
  const bool audioRight = HasPermission(kAudioCanBeBroadcasted, &user);
  const bool videoRight = HasPermission(kVideoCanBeBroadcasted, &user);
  if (hasAudio && audioRight) {
    const uint32_t operation = audio.dwOperation;
    const bool stopped = userId != users->GetLocalUserID() && user.audioChannel.bState == kActive &&
                         (operation == 1 || operation == 3);
    if (operation == 1 && stopped && m_audioShare) m_audioShare->StopBroadUserAudio(userId);
    if (operation == 1 || operation == 2) {
      user.audioChannel.bID = audio.bID;
      user.audioChannel.dwOperation = audio.dwOperation;
      user.audioChannel.strName = audio.strName;
      user.audioChannel.bHasAudio = 1;
    } else if (operation == 3) {
      user.audioChannel.bHasAudio = 0;
    }
  }
  if (defVideoDevId >= 0) user.nDefVideoDevID = defVideoDevId;
  if (hasVideo && videoRight && m_object) {
    MeetingConfig* meeting = m_object->GetMeetingConfig();
    const RoomConfig* config = meeting ? meeting->ReadRoomConfig() : nullptr;
    const bool multiVideo = config && config->bEnableVideo && config->bEnableMultiVideo;
    for (auto& [id, channel] : videos) {
      if (channel.dwOperation == 1) {
        if (!multiVideo && user.mapVideoChannel.size() == 1) break;
        channel.bLocalFlag = 0;
        user.mapVideoChannel[id] = channel;
      } else if (channel.dwOperation == 2) {
        if (defVideoDevId < 0 && user.mapVideoChannel.count(id)) user.mapVideoChannel[id] = channel;
      } else if (channel.dwOperation == 3) {
        if (!user.mapVideoChannel.count(id)) continue;
        if (m_videoShare) m_videoShare->CloseUserVideoChannel(user, id);
        user.mapVideoChannel.erase(id);
      }
    }
  }
  users->UpdateUser(user);
  if (hasAudio && audioRight) Tell([&](IMeetingStateNotify* n) { n->OnUserState(kUserAudioDevices, user); });
  if (hasVideo && videoRight) Tell([&](IMeetingStateNotify* n) { n->OnUserState(kUserVideoDevices, user); });
}

void MeetingRoom::OnUserState(uint32_t flags, RoomUserInfo& in) {
  MeetingUserManager* users = Users();
  if (!users) return;
  RoomUserInfo user;
  const bool known = users->CopyUser(in.dwUserID, &user);
  VideoChannelMap collected;
  int lastChannel = -1;
  if (known) {
    // Changed on a copy and stored back under the manager's lock: media threads read it.
    CopyUserStateValues(flags, in, &user, &collected, &lastChannel);
    if (flags & (kUserDataState | kUserAudio | kUserVideo | kUserManagerState)) user.dwOperator = in.dwOperator;
    if (flags & kUserAudioOutMute) user.bAudioOutMute = in.bAudioOutMute;
    if (flags & kUserRecordState) user.bRecordState = in.bRecordState;
    if (flags & kUserSpeakerState) user.bSpeakerState = in.bSpeakerState;
    users->UpdateUser(user);
  } else {
    user = in;
    users->AddUser(user);
  }
  if (flags == 0) return;
  const bool local = user.dwUserID == users->GetLocalUserID();
  if (known && local && (flags & (kUserDataState | kUserManagerState | kUserDataSharerState)))
    SetWhiteBoardAccessMode(&user);
  Tell([&](IMeetingStateNotify* n) { n->OnUserState(flags, user); });
  if (flags & (kUserAudio | kUserVideo))
    Tell([&](IMeetingStateNotify* n) { n->OnUserVideoState(flags, user, lastChannel); });
  if (flags & kUserVncState) {
    if (m_appShare) m_appShare->OnUserVncState(user.dwUserID, user.vnc);
    if (user.vnc.bState != kActive && m_recorder) m_recorder->SetSystemAudioMode(false);
  } else if ((flags & kUserVncAudioID) && m_appShare) {
    m_appShare->RecvShareAudio(user.dwUserID, user.vnc.bAudioID, user.vnc.bAudioID != 0);
  }
  if ((flags & kUserMediaShare) && m_mediaShare) m_mediaShare->OnUserMediaShareState(user.dwUserID, user.mediaShare);
  if ((flags & kUserVideo) && m_videoShare) m_videoShare->OnUserVideoChannels(user.dwUserID, collected);
  if ((flags & kUserAudio) && m_audioShare) m_audioShare->OnUserAudioState(user, user.audioChannel.bState);
}

// ---- room ----

void MeetingRoom::OnRoomState(uint32_t userId, uint32_t flags, RoomInfo& incoming) {
  MeetingConfig* config = m_object ? m_object->GetMeetingConfig() : nullptr;
  if (!config) return;
  RoomInfo stored = *config->ReadRoomInfo();
  // Mode and H323VideoMode are the server's to keep; every other flagged value is stored.
  CopyRoomValues(flags & ~(kRoomMode | kRoomH323VideoMode), incoming, &stored);
  config->WriteRoomInfo(stored);
  Tell([&](IMeetingStateNotify* n) { n->OnRoomInfoState(userId, flags, stored); });
}

void MeetingRoom::OnRoomLayout(MeetingLayoutInfo& layout) {
  KQ_LOG("MeetingRoom SetLayout");
  if (layout.mapScreen.empty()) return;
  if (MeetingConfig* config = m_object ? m_object->GetMeetingConfig() : nullptr) config->WriteLayoutInfo(layout);
  Tell([&](IMeetingStateNotify* n) { n->OnRoomLayout(layout); });
}

void MeetingRoom::OnOperateRights(int32_t result, OperateRightsData& data) {
  KQ_LOG("OnOperateRights:%d;op:%d,ri:%d,u:%d.rightsindex:%u\n", result, data.nOperation, data.nRightType,
         int(data.dwOccupiedUserID), unsigned(data.nRightIndex));
  if (data.nRightType == 1) {
    if (result == 0 && data.nOperation == 1) m_operateRightHolder = data.dwOccupiedUserID;
    else if (data.nOperation == 0 && data.dwOccupiedUserID == m_operateRightHolder) m_operateRightHolder = 0;
    const int op = data.nOperation;
    const uint32_t local = LocalUserId();
    if (op != 2 && op != 3 && op != 4 && m_operateRightHolder != 0 && m_operateRightHolder == local) {
      FileShareComponent* files = m_object ? m_object->GetFileShareComponent() : nullptr;
      IWMultiWhiteBoard* board = files ? files->GetWhiteBoard() : nullptr;
      const bool grant = result == 0 && op == 1;
      if (!grant) m_operateRightHolder = 0;
      if (board) board->SetAccessMode(kOperateRightBits, grant ? 2 : 1);
    }
  }
  Tell([&](IMeetingStateNotify* n) { n->OnOperateRights(result, data); });
  if (data.nRightType == 2 && m_videoShare) m_videoShare->OnVideoPollingRights(result, data);
}

void MeetingRoom::OnRoomConfig(std::map<uint32_t, std::shared_ptr<SessionMsg>>& items) {
  for (auto& [key, item] : items) {
    if (key == 2) {
      Route(m_videoShare.get(), 6634, 0, item);
      continue;
    }
    if (key != 1) continue;
    DispatchSessionMsg<std::map<std::wstring, std::wstring>>(item, [this](auto& codes) {
      KQ_LOG("OnGetMeetingInviteCode :%d.\n", int(codes.size()));
      MeetingConfig* config = m_object ? m_object->GetMeetingConfig() : nullptr;
      if (codes.empty() || !config) return;
      RoomInfo room = *config->ReadRoomInfo();
      room.mapInviteCode = codes;
      config->WriteRoomInfo(room);
      Tell([&](IMeetingStateNotify* n) { n->OnRoomInfoState(0, kRoomInviteCodes, room); });
    });
  }
}

void MeetingRoom::OnMultiSharer(int32_t result, bool enable, bool force, uint32_t userId) {
  KQ_LOG("OnMultiSharer result:%d, enable:%d, user:%u.\n", result, int(enable), userId);
  Tell([&](IMeetingStateNotify* n) { n->OnMultiSharer(result, enable, force, userId); });
  MeetingConfig* config = m_object ? m_object->GetMeetingConfig() : nullptr;
  if (result != 0 || !config) return;
  RoomInfo room = *config->ReadRoomInfo();
  room.bEnableMultiDataSharer = enable ? 1 : 0;
  config->WriteRoomInfo(room);
  Tell([&](IMeetingStateNotify* n) { n->OnRoomInfoState(userId, kRoomMultiSharer, room); });
}

void MeetingRoom::OnReceiveLanguage(uint32_t srcUserId, uint32_t userId, std::wstring& language) {
  KQ_LOG("OnReceiveLanguage(), src_user_id=%d, user_id=%d, language=%ls.\n", int(srcUserId), int(userId),
         language.c_str());
  MeetingUserManager* users = Users();
  RoomUserInfo user;
  if (!users || !users->CopyUser(userId, &user)) return;
  user.strLanguage = language;
  users->UpdateUser(user);
  if (m_audioShare) m_audioShare->OnUpdateReceiveAudio();
}

void MeetingRoom::OnApplyRight(uint32_t command, uint32_t value, ApplyAVRightInfo& info) {
  MeetingUserManager* users = Users();
  RoomUserInfo target;
  if (!users || !users->CopyUser(info.dwDstUserID, &target) || target.dwUserID != users->GetLocalUserID()) return;
  if (command == 6642) Tell([&](IMeetingStateNotify* n) { n->OnApplyAudioRight(value, info); });
  else Tell([&](IMeetingStateNotify* n) { n->OnApplyVideoRight(value, info); });
}

}  // namespace meetingcore
