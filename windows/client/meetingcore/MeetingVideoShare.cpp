// The room's video action: views through the AV share component, broadcast states and
// rights through the room, the remote video settings between terminals, video polling
// and the answers to local camera changes.
#include <algorithm>

#include "gantrel/framework/componentfactory.h"
#include "gantrel/framework/iconfigcenter.h"
#include "windows/client/base/LogStatement.h"
#include "windows/client/meetingcore/AVShareComponent.h"
#include "windows/client/meetingcore/LayoutProtocol.h"
#include "windows/client/meetingcore/MeetingConfig.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"
#include "windows/client/meetingcore/MeetingRoomActions.h"
#include "windows/client/meetingcore/MeetingUserManager.h"
#include "windows/client/meetingcore/RolePermissionEngine.h"
#include "windows/client/meetingcore/RoomStateProtocol.h"
#include "windows/client/meetingcore/UserMsgProtocol.h"

namespace meetingcore {

namespace Proto = MeetingServerProtocol;

namespace {

// The permission LocalChannelUser asks the role engine for; without it no local camera change is
// reported or stored.
constexpr uint32_t kVideoShareRight = 12;
// Compared with the whole terminal type, not its last digit: a local user of type 16 gets no video
// channels from this class.
constexpr int32_t kVideoNoChannelTerminal = 16;
// Serves as a channel's bState and also as the value RecvVideo gets when a remote view opens;
// closing the view passes 0.
constexpr uint8_t kVideoBroadcast = 2;

void VideoLogCall(const char* name) { KQ_LOG("%s()\n", name); }

}  // namespace

MeetingRoom::MeetingVideoShare::MeetingVideoShare(MeetingDataContainer* data, MeetingRoom* room)
    : RoomBoundAction(data, room) {
  // m_polling is kept only after Init has succeeded, so a non-null pointer means there is an
  // Uninit to do in the destructor.
  if (data && (m_polling = data->GetLocalVideoPolling()) && !m_polling->Init(this)) m_polling = nullptr;
}

MeetingRoom::MeetingVideoShare::~MeetingVideoShare() {
  // The container may have let its service go first.
  MeetingDataContainer* data = GetObj();
  // The stored pointer is only compared until the container proves to hold the same service still;
  // a service already let go is not called.
  if (m_polling && data && data->GetLocalVideoPolling() == m_polling) m_polling->Uninit();
  m_settingPeers.clear();
  m_peerSvc.clear();
}

// ---- views ----

bool MeetingRoom::MeetingVideoShare::OpenVideoView(VideoViewInfo* view, const WBASE_NOTIFY* notify) {
  VideoLogCall("meetingcore::MeetingRoom::MeetingVideoShare::OpenVideoView");
  if (!view) return false;
  KQ_LOG("MeetingVideoShare::OpenVideoView:[param %d],[%d,%d],%d.\n", 1, int(view->userId), int(view->mediaId),
         int(reinterpret_cast<intptr_t>(view->window)));
  AVShareComponent* av = GetObj() ? GetObj()->GetAVShareComponent() : nullptr;
  MeetingUserManager* users = GetObj() ? GetObj()->GetUserManager() : nullptr;
  if (!av || !users) return false;
  const uint32_t local = users->GetLocalUserID();
  if (view->userId == local) {
    // The local user's own picture is not received from anyone: the view is made and the input
    // switched on for this media id. CloseVideoView switches the same input off.
    const bool made = av->CreateLocalVideoView(view, notify);
    av->SetInputMedia(local, 2, view->mediaId, true);
    return made;
  }
  // The view has to exist before its video is requested; if it cannot be made, nothing is
  // received.
  if (!av->CreateRemoteVideoView(view, notify)) return false;
  av->RecvVideo(view, kVideoBroadcast);
  // A view opened hidden starts paused, though reception is already set up. A later ShowVideoView
  // with a nonzero show resumes it.
  if (view->show == 0) av->PauseVideo(view, true, true);
  return true;
}

void MeetingRoom::MeetingVideoShare::SetVideoNotify(VideoViewInfo* view, const WBASE_NOTIFY* notify) {
  VideoLogCall("meetingcore::MeetingRoom::MeetingVideoShare::SetVideoNotify");
  if (!view) return;
  KQ_LOG("MeetingVideoShare::SetVideoNotify:[param %d],[%d,%d],%d.\n", 1, int(view->userId), int(view->mediaId),
         int(reinterpret_cast<intptr_t>(view->window)));
  if (AVShareComponent* av = GetObj() ? GetObj()->GetAVShareComponent() : nullptr) av->SetRenderNotify(view, notify);
}

void MeetingRoom::MeetingVideoShare::CloseVideoView(VideoViewInfo* view) {
  VideoLogCall("meetingcore::MeetingRoom::MeetingVideoShare::CloseVideoView");
  if (!view) return;
  KQ_LOG("MeetingVideoShare::CloseVideoView:[param %d],[%d,%d],%d.\n", 1, int(view->userId), int(view->mediaId),
         int(reinterpret_cast<intptr_t>(view->window)));
  AVShareComponent* av = GetObj() ? GetObj()->GetAVShareComponent() : nullptr;
  MeetingUserManager* users = GetObj() ? GetObj()->GetUserManager() : nullptr;
  if (!av) return;
  // Without the user table local is 0, so any view with a nonzero user id is closed as a remote
  // one.
  const uint32_t local = users ? users->GetLocalUserID() : 0;
  const bool remote = view->userId != local;
  // The pause is lifted first, then reception or the local input ends, and the view is destroyed
  // last because the calls before it still take it.
  av->PauseVideo(view, remote, false);
  if (remote) av->RecvVideo(view, 0);
  else av->SetInputMedia(local, 2, view->mediaId, false);
  av->DestroyVideoView(view, remote);
}

void MeetingRoom::MeetingVideoShare::UpdateVideoView(VideoViewInfo* view) {
  VideoLogCall("meetingcore::MeetingRoom::MeetingVideoShare::UpdateVideoView");
  if (!view) return;
  KQ_LOG("MeetingVideoShare::UpdateVideoView:[param %d],[%d,%d],%d,%d.\n", 1, int(view->userId), int(view->mediaId),
         int(reinterpret_cast<intptr_t>(view->window)), int(view->show));
  if (AVShareComponent* av = GetObj() ? GetObj()->GetAVShareComponent() : nullptr) av->ShowVideoView(view);
}

void MeetingRoom::MeetingVideoShare::ShowVideoView(VideoViewInfo* view) {
  VideoLogCall("meetingcore::MeetingRoom::MeetingVideoShare::ShowVideoView");
  if (!view) return;
  KQ_LOG("MeetingVideoShare::ShowVideoView:[param %d],[%d,%d],%d,%d.\n", 1, int(view->userId), int(view->mediaId),
         int(reinterpret_cast<intptr_t>(view->window)), int(view->show));
  // The window's visibility is applied first, even without a user table; the pause state follows
  // it.
  UpdateVideoView(view);
  AVShareComponent* av = GetObj() ? GetObj()->GetAVShareComponent() : nullptr;
  MeetingUserManager* users = GetObj() ? GetObj()->GetUserManager() : nullptr;
  if (!av) return;
  const bool remote = !users || view->userId != users->GetLocalUserID();
  // Show 0 pauses the video and any other value resumes it, so a hidden view stays open and can
  // come back without OpenVideoView.
  av->PauseVideo(view, remote, view->show == 0);
}

void MeetingRoom::MeetingVideoShare::SetVideoDisplayMode(VideoViewInfo* view) {
  VideoLogCall("meetingcore::MeetingRoom::MeetingVideoShare::SetVideoDisplayMode");
  if (!view) return;
  KQ_LOG("MeetingVideoShare::SetVideoDisplayMode:[param %d],[%d,%d],%d,%d,%d.\n", 1, int(view->userId),
         int(view->mediaId), int(reinterpret_cast<intptr_t>(view->window)), int(view->show), int(view->displayMode));
  if (AVShareComponent* av = GetObj() ? GetObj()->GetAVShareComponent() : nullptr) av->SetVideoDisplayMode(view);
}

void MeetingRoom::MeetingVideoShare::SetAllVideoBackground(uint32_t ownerId, bool background) {
  if (AVShareComponent* av = GetObj() ? GetObj()->GetAVShareComponent() : nullptr)
    av->SetAllVideoBackground(ownerId, background);
}

// ---- broadcast and rights ----

void MeetingRoom::MeetingVideoShare::BroadUserVideo(uint32_t userId, uint8_t mediaId, bool broadcast) {
  VideoLogCall("meetingcore::MeetingRoom::MeetingVideoShare::BroadUserVideo");
  VideoChannel channel;
  channel.bID = mediaId;
  // False does not close the channel: it asks for state 1. State 0 is sent by StopBroadUserVideo.
  channel.bState = broadcast ? kVideoBroadcast : 1;
  // Only the id and the state are filled in, and the user table is not touched here; the request
  // goes through the room.
  Room()->SetRoomUserVideoShareState(userId, channel);
}

void MeetingRoom::MeetingVideoShare::StopBroadUserVideo(uint32_t userId, uint8_t mediaId) {
  VideoLogCall("meetingcore::MeetingRoom::MeetingVideoShare::StopBroadUserVideo");
  VideoChannel channel;
  channel.bID = mediaId;
  channel.bState = 0;
  Room()->SetRoomUserVideoShareState(userId, channel);
}

// The room carries out this call and the two after it, and its result is returned as it is; no
// request is remembered here.
bool MeetingRoom::MeetingVideoShare::AnswerApplyVideoRight(const ApplyAVRightInfo& answer) {
  VideoLogCall("meetingcore::MeetingRoom::MeetingVideoShare::AnswerApplyVideoRight");
  return Room()->SetAnswerApplyVideoRight(answer);
}

bool MeetingRoom::MeetingVideoShare::ApplyBroadOtherVideo(const ApplyAVRightInfo& request) {
  VideoLogCall("meetingcore::MeetingRoom::MeetingVideoShare::ApplyBroadOtherVideo");
  return Room()->SetApplyOthresVideoRight(request);
}

bool MeetingRoom::MeetingVideoShare::ApplyViewOtherVideo(const ApplyAVRightInfo& request) {
  VideoLogCall("meetingcore::MeetingRoom::MeetingVideoShare::ApplyViewOtherVideo");
  return Room()->SetApplyViewOthersVideo(request);
}

// ---- remote video settings ----

bool MeetingRoom::MeetingVideoShare::QueryVideoParam(uint32_t srcUserId, uint32_t dstUserId) {
  VideoLogCall("meetingcore::MeetingRoom::MeetingVideoShare::QueryVideoParam");
  return GetObj() && GetObj()->SendProtocolMsg(&Proto::WriteVideoParamReq, srcUserId, dstUserId);
}

// Used for the answer to a 6737 and again by SendParamToSettingPeers, so a peer can get several of
// these for one query.
bool MeetingRoom::MeetingVideoShare::SendVideoParam(uint32_t srcUserId, uint32_t dstUserId,
                                                    const RemoteVideoParam& param) {
  VideoLogCall("meetingcore::MeetingRoom::MeetingVideoShare::SendVideoParam");
  return GetObj() && GetObj()->SendProtocolMsg(&Proto::WriteVideoParamRep, srcUserId, dstUserId, param);
}

bool MeetingRoom::MeetingVideoShare::SetVideoParam(uint32_t srcUserId, uint32_t dstUserId, const VideoParam& param,
                                                   bool enableQos) {
  VideoLogCall("meetingcore::MeetingRoom::MeetingVideoShare::SetVideoParam");
  return GetObj() && GetObj()->SendProtocolMsg(&Proto::WriteSetVideoParam, srcUserId, dstUserId, param, enableQos);
}

void MeetingRoom::MeetingVideoShare::SetVideoOSDParam(const VideoOSDParam& param) {
  VideoLogCall("meetingcore::MeetingRoom::MeetingVideoShare::SetVideoOSDParam");
  // The settings go to this terminal's configuration only; nothing is sent from here. Without a
  // configuration the call does nothing.
  if (MeetingConfig* config = GetObj() ? GetObj()->GetMeetingConfig() : nullptr) config->WriteVideoOSDParam(param);
}

bool MeetingRoom::MeetingVideoShare::SendSysMsg(uint32_t dstUserId) {
  VideoLogCall("meetingcore::MeetingRoom::MeetingVideoShare::SendSysMsg");
  return GetObj() && GetObj()->SendProtocolMsg(&Proto::WriteSysMsg, dstUserId);
}

// Reads the switch anew on each call, so a changed setting counts from the next 6705 on. A missing
// factory, configuration center or value reads as off.
bool MeetingRoom::MeetingVideoShare::SvcSwitchOn() {
  IComponentFactory* factory = GetObj() ? GetObj()->ComponentFactory() : nullptr;
  IConfigCenter* center = nullptr;
  if (!factory || FAILED(factory->QueryInterface(IID_IConfigCenter, reinterpret_cast<void**>(&center))) || !center)
    return false;
  // An integer switch; a TRUE or FALSE text is taken as 1 or 0.
  int64_t number = 0;
  bool on = false;
  // The number is tried first and any nonzero value is on. The text form is read only when no
  // number can be had, and a failure there resets the flag to false.
  if (center->GetInt64(kSvcSwitch, &number)) on = number != 0;
  else if (!center->GetBool(kSvcSwitch, &on)) on = false;
  // QueryInterface gave a reference, which must be released once; the early return above is taken
  // only when no interface was obtained.
  center->Release();
  return on;
}

// Handles what another terminal sent to this one: 6737 asks for the camera settings, 6720 brings
// them and 6705 sets them. The first and the last are linked by m_settingPeers and m_peerSvc,
// which remember who asked and with which flag.
void MeetingRoom::MeetingVideoShare::OnUserMessage(uint32_t sub, uint32_t src, uint32_t dst,
                                                   const std::shared_ptr<SessionMsg>& inner) {
  MeetingDataContainer* data = GetObj();
  MeetingUserManager* users = data ? data->GetUserManager() : nullptr;
  const uint32_t local = users ? users->GetLocalUserID() : 0;
  if (sub == 6737) {
    DispatchSessionMsg<bool>(inner, [&](bool& svc) {
      AVShareComponent* av = data ? data->GetAVShareComponent() : nullptr;
      if (!av) return;
      RemoteVideoParam param;
      av->BuildRemoteVideoParam(&param);
      // Whoever asked gets the answer, also when the message was not addressed to the local user
      // alone.
      SendVideoParam(local, src, param);
      // Only a sender that addressed this user directly is remembered. It then gets fresh settings
      // after each camera change, until its 6705 arrives or it leaves.
      if (dst != local) return;
      AddWaitingQuery(&m_settingPeers, src);
      // Kept for the 6705 that may follow; a new 6737 from the same user replaces the flag.
      m_peerSvc[src] = svc;
    });
  } else if (sub == 6720) {
    DispatchSessionMsg<RemoteVideoParam>(inner, [&](RemoteVideoParam& param) {
      m_notify.Notify([&](IMeetingVideoShareNotify* n) { n->OnRecvVideoParam(src, param); });
    });
  } else if (sub == 6705) {
    DispatchSessionMsg<RemoteConfigVideoParam>(inner, [&](RemoteConfigVideoParam& setting) {
      // Setting the parameters ends the peer's wait for updates. Its entry in m_peerSvc stays, so
      // a second 6705 is judged by the same flag.
      if (dst == local) {
        auto at = std::find(m_settingPeers.begin(), m_settingPeers.end(), src);
        if (at != m_settingPeers.end()) m_settingPeers.erase(at);
      }
      auto svc = m_peerSvc.find(src);
      // A peer that never sent a 6737 has no entry and counts as one without the flag.
      const bool peerSvc = svc != m_peerSvc.end() && svc->second;
      // The request's values are replaced only when the peer's flag is off and the switch here is
      // on. In the other cases they reach the listeners unchanged.
      if (!peerSvc && SvcSwitchOn()) {
        SendSysMsg(src);
        // Only a camera of this terminal has own values to give; for any other id the
        // request keeps its own.
        MeetingConfig* config = data ? data->GetMeetingConfig() : nullptr;
        AVShareComponent* av = data ? data->GetAVShareComponent() : nullptr;
        std::vector<uint32_t> cameras;
        if (av) av->GetVideoDeviceIndexList(&cameras);
        const int32_t device = setting.param.nCapDevId;
        // The sign is tested before the cast, since -1 would turn into 4294967295. The match
        // against the device list also comes before the id is narrowed to one byte.
        const bool ours = device >= 0 && std::find(cameras.begin(), cameras.end(), uint32_t(device)) != cameras.end();
        const VideoParam* own = config && ours ? config->ReadVideoParam(uint8_t(device)) : nullptr;
        if (own) {
          // These five values come from the camera's own settings; the device id and the rest stay
          // as requested. A request for 1280 by 720 on a camera configured for 640 by 480 reaches
          // the listeners as 640 by 480.
          setting.param.nWidth = own->nWidth;
          setting.param.nHeight = own->nHeight;
          setting.param.nBitrate = own->nBitrate;
          setting.param.nFrameRate = own->nFrameRate;
          setting.param.nDenoise = own->nDenoise;
        } else {
          KQ_LOG("MeetingVideoShare::OnSetVideoParam camera %d is not this terminal's; the request's values kept.\n",
                 int(device));
        }
      }
      // This class does not apply the settings to the camera; the listeners get the possibly
      // changed request and act on it.
      m_notify.Notify([&](IMeetingVideoShareNotify* n) { n->OnSetVideoParam(src, setting); });
    });
  }
}

void MeetingRoom::MeetingVideoShare::SendParamToSettingPeers() {
  MeetingDataContainer* data = GetObj();
  AVShareComponent* av = data ? data->GetAVShareComponent() : nullptr;
  MeetingUserManager* users = data ? data->GetUserManager() : nullptr;
  // The waiting list is checked before the parameter is built, so a camera change costs nothing
  // when no peer is waiting.
  if (!av || !users || m_settingPeers.empty()) return;
  RemoteVideoParam param;
  av->BuildRemoteVideoParam(&param);
  const uint32_t local = users->GetLocalUserID();
  // One snapshot serves all peers. They stay on the list, so the next camera change reaches them
  // too.
  for (uint32_t peer : m_settingPeers) SendVideoParam(local, peer, param);
}

// Both records of a user go together: otherwise updates would still be sent to it, and its old
// flag would decide a 6705 if the id came back.
void MeetingRoom::MeetingVideoShare::RemoveUser(uint32_t userId) {
  auto at = std::find(m_settingPeers.begin(), m_settingPeers.end(), userId);
  if (at != m_settingPeers.end()) m_settingPeers.erase(at);
  m_peerSvc.erase(userId);
}

// ---- polling ----

bool MeetingRoom::MeetingVideoShare::QueryOperateBroadcastVideoPolling(bool take) {
  VideoLogCall("meetingcore::MeetingRoom::MeetingVideoShare::QueryOperateBroadcastVideoPolling");
  MeetingUserManager* users = GetObj() ? GetObj()->GetUserManager() : nullptr;
  // Taking the right sends 1 and giving it back sends 0, in the local user's name; the user id is
  // 0 without a user table.
  OperateRightsData rights{take ? 1 : 0, 2, users ? users->GetLocalUserID() : 0, 0};
  return Room()->QueryOperateRights(rights);
}

bool MeetingRoom::MeetingVideoShare::QueryVideoPollingList(bool onServer) {
  VideoLogCall("meetingcore::MeetingRoom::MeetingVideoShare::QueryVideoPollingList");
  // The flag picks the source. A server list reaches the listeners from OnRoomMessage marked true,
  // a local one through OnVideoPollingList marked false.
  if (onServer) return GetObj() && GetObj()->SendProtocolMsg(&Proto::WriteVideoPollingListReq);
  MeetingLocalVideoPolling* polling = GetObj() ? GetObj()->GetLocalVideoPolling() : nullptr;
  if (!polling) return false;
  polling->PostPollingMessage();
  return true;
}

bool MeetingRoom::MeetingVideoShare::OperateVideoPolling(int32_t operation, const VideoPollingParam& plan) {
  VideoLogCall("meetingcore::MeetingRoom::MeetingVideoShare::OperateVideoPolling");
  if (!GetObj()) return false;
  // A plan of type 0 is run by the local polling service; any other type goes to the server.
  if (plan.nType == 0) {
    MeetingLocalVideoPolling* polling = GetObj()->GetLocalVideoPolling();
    if (!polling) return false;
    polling->UpdatePolling(operation, plan);
    // True means that the plan was handed to the service; UpdatePolling's outcome is not reported.
    return true;
  }
  return GetObj()->SendProtocolMsg(&Proto::WriteOperateVideoPolling, operation, plan);
}

void MeetingRoom::MeetingVideoShare::OnVideoPollingRights(int32_t result, const OperateRightsData& data) {
  m_notify.Notify([&](IMeetingVideoShareNotify* n) { n->OnOperateVideoPollingRights(result, data); });
}

void MeetingRoom::MeetingVideoShare::OnVideoPollingList(const std::list<VideoPollingParam>& pollings) {
  // False marks the list as local. There is no result code on this path, so the last argument is
  // fixed at true.
  m_notify.Notify([&](IMeetingVideoShareNotify* n) { n->OnVideoPollingList(false, pollings, true); });
}

void MeetingRoom::MeetingVideoShare::OnVideoPollingState(const VideoPollingState& state) {
  m_notify.Notify([&](IMeetingVideoShareNotify* n) { n->OnVideoPollingState(false, state); });
}

void MeetingRoom::MeetingVideoShare::OnRoomMessage(uint32_t command, uint32_t, const std::shared_ptr<SessionMsg>& msg) {
  if (command == 6633) {
    DispatchSessionMsg<VideoPollingState>(msg, [this](VideoPollingState& state) {
      // True marks the state as the server's; OnVideoPollingState passes false for the local
      // service.
      m_notify.Notify([&](IMeetingVideoShareNotify* n) { n->OnVideoPollingState(true, state); });
    });
  } else if (command == 6634) {
    DispatchSessionMsg<int32_t, std::list<VideoPollingParam>>(
        msg, [this](int32_t& result, std::list<VideoPollingParam>& pollings) {
          // The result code is reduced to a flag: 0 arrives as false and any other value as true.
          m_notify.Notify([&](IMeetingVideoShareNotify* n) { n->OnVideoPollingList(true, pollings, result != 0); });
        });
  }
}

// ---- channels ----

void MeetingRoom::MeetingVideoShare::OnUserVideoChannels(uint32_t userId, const VideoChannelMap& channels) {
  // Each channel gives at most one call, chosen by its state: 0 close, 1 change, 2 open. Other
  // states are passed over. Channels in states 2, 0 and 1 give one open, one close and one change.
  for (const auto& entry : channels) {
    const auto id = entry.first;  // a plain name: lambdas cannot capture a structured binding
    const auto& channel = entry.second;
    if (channel.bState == 0) m_notify.Notify([&](IMeetingVideoShareNotify* n) { n->OnVideoChannelClose(userId, id); });
    else if (channel.bState == 1)
      m_notify.Notify([&](IMeetingVideoShareNotify* n) { n->OnVideoChannelChange(userId, id); });
    else if (channel.bState == kVideoBroadcast)
      m_notify.Notify([&](IMeetingVideoShareNotify* n) { n->OnVideoChannelOpen(userId, id); });
  }
}

// Switches a channel off in one step per call: first its state, and only when that is already 0
// its local flag. With state 2 and flag 1, the first call clears the state and reports a close; a
// second would clear the flag. The channel itself stays in the map.
void MeetingRoom::MeetingVideoShare::CloseUserVideoChannel(const RoomUserInfo& user, uint32_t channelId) {
  MeetingUserManager* users = GetObj() ? GetObj()->GetUserManager() : nullptr;
  RoomUserInfo stored;
  // The table's record is preferred because the caller's copy may be older, and UpdateUser writes
  // back the whole record. The caller's copy itself is not changed.
  if (!users || !users->CopyUser(user.dwUserID, &stored)) stored = user;
  auto at = stored.mapVideoChannel.find(channelId);
  if (at == stored.mapVideoChannel.end()) return;
  VideoChannel& channel = at->second;
  if (channel.bState != 0) {
    channel.bState = 0;
    // Stored before the listeners are called, so one that reads the table finds the channel
    // closed.
    if (users) users->UpdateUser(stored);
    m_notify.Notify([&](IMeetingVideoShareNotify* n) { n->OnVideoChannelClose(stored.dwUserID, channelId); });
  } else if (channel.bLocalFlag != 0) {
    channel.bLocalFlag = 0;
    if (users) users->UpdateUser(stored);
    m_notify.Notify([&](IMeetingVideoShareNotify* n) { n->OnVideoChannelFlagClear(stored.dwUserID, channelId); });
  }
}

// The gate before each local camera change: it fills *user with a copy of the local record and
// checks the terminal type and the video right. After true, the container and the user manager are
// known to exist, which the callers rely on. On false *user may already be filled.
bool MeetingRoom::MeetingVideoShare::LocalChannelUser(RoomUserInfo* user, bool avNeeded) {
  MeetingDataContainer* data = GetObj();
  MeetingUserManager* users = data ? data->GetUserManager() : nullptr;
  // CopyUser takes id 0 as the local user.
  if (!users || !users->CopyUser(0, user)) return false;
  if (user->nTerminalType == kVideoNoChannelTerminal) return false;
  RolePermissionEngine* roles = data->GetRolePermissionEngine();
  if (!roles || !roles->CheckUserPermissionByInfo(kVideoShareRight, user)) return false;
  // With avNeeded false, a missing AV share component does not stop the caller.
  return !avNeeded || data->GetAVShareComponent();
}

bool MeetingRoom::MeetingVideoShare::MultiVideo() {
  MeetingConfig* config = GetObj() ? GetObj()->GetMeetingConfig() : nullptr;
  const RoomConfig* room = config ? config->ReadRoomConfig() : nullptr;
  // Both switches must be on. Without a room configuration the answer is false, so the
  // single-camera rules apply.
  return room && room->bEnableVideo && room->bEnableMultiVideo;
}

void MeetingRoom::MeetingVideoShare::ReportChannel(uint32_t userId, const VideoChannel& channel,
                                                   int32_t defaultDevice) {
  // SetUserAVInfo takes a map of channels, so the one channel is wrapped in a map under its own
  // id.
  VideoChannelMap one;
  one[channel.bID] = channel;
  Room()->SetUserAVInfo(userId, nullptr, one, defaultDevice);
}

// Reports a new channel and adds it to the caller's copy only; the caller must store that copy
// with UpdateUser. If the device cannot be read, the copy stays as it was, and ApplyCurrentDevices
// recognises this by the unchanged map size.
void MeetingRoom::MeetingVideoShare::OpenChannel(RoomUserInfo* user, uint32_t deviceId, bool makeDefault) {
  AVShareComponent* av = GetObj()->GetAVShareComponent();
  std::wstring identifier, name;
  if (!av || !av->GetVideoDeviceInfo(uint8_t(deviceId), nullptr, &identifier, &name)) return;
  VideoChannel channel;
  channel.bID = uint8_t(deviceId);
  // A new channel starts closed; opening it does not broadcast it. Operation 1 marks an added
  // channel in the report, where a removed one carries 3.
  channel.bState = 0;
  channel.bHasVideo = 1;
  channel.dwOperation = 1;
  channel.strName = name;
  channel.strExtra = identifier;
  // Unless this device becomes the default, the present default id is sent along again.
  ReportChannel(user->dwUserID, channel, makeDefault ? int32_t(deviceId) : user->nDefVideoDevID);
  user->mapVideoChannel[deviceId] = channel;
}

void MeetingRoom::MeetingVideoShare::CloseRemovedChannels(const std::list<VideoCaptureDeviceInfo>& removed) {
  for (const VideoCaptureDeviceInfo& device : removed) {
    RoomUserInfo user;
    // The record is read anew for each device, as handling the one before changed the table. A
    // failed check ends the loop, since it concerns the user and not the device.
    if (!LocalChannelUser(&user)) return;
    auto at = user.mapVideoChannel.find(uint32_t(device.nDevIndex));
    // A camera without a channel has nothing to report, such as a second camera while only one
    // channel is allowed.
    if (at == user.mapVideoChannel.end()) continue;
    VideoChannel report = at->second;
    // The removal mark is set on a copy, so it does not get into the stored channel.
    report.dwOperation = 3;
    ReportChannel(user.dwUserID, report, -1);
    // The close must come before the erase below: CloseUserVideoChannel does nothing for a channel
    // that is no longer in the table.
    CloseUserVideoChannel(user, at->first);
    // The camera is gone: so is its channel.
    if (GetObj()->GetUserManager()->CopyUser(0, &user)) {
      // Erased from a fresh copy: the one read at the top still has the state from before the
      // close and would write it back.
      user.mapVideoChannel.erase(uint32_t(device.nDevIndex));
      GetObj()->GetUserManager()->UpdateUser(user);
    }
  }
}

// Gives each present camera without a channel a new one, or just the first camera when only one
// channel is allowed. Channels already there are kept, so a repeated call with the same cameras
// changes nothing.
void MeetingRoom::MeetingVideoShare::ApplyCurrentDevices() {
  RoomUserInfo user;
  if (!LocalChannelUser(&user)) return;
  AVShareComponent* av = GetObj()->GetAVShareComponent();
  const bool multi = MultiVideo();
  const bool hadNone = user.mapVideoChannel.empty();
  std::vector<uint32_t> devices;
  av->GetVideoDeviceIndexList(&devices);
  bool changed = false;
  for (uint32_t device : devices) {
    // With several cameras not allowed, the loop ends once a channel exists: from devices 0, 1 and
    // 2 and an empty map, only 0 is opened.
    if (!multi && user.mapVideoChannel.size() == 1) break;
    if (user.mapVideoChannel.count(device)) continue;
    // With several cameras allowed, only the first channel of a user that had none becomes the
    // default: from devices 0 and 1 that is 0. A user that already had a channel keeps its
    // default.
    const bool makeDefault = !multi || (hadNone && user.mapVideoChannel.empty());
    const size_t before = user.mapVideoChannel.size();
    OpenChannel(&user, device, makeDefault);
    // The map grows only when OpenChannel succeeded, so a camera that cannot be read does not
    // cause a write.
    changed = changed || user.mapVideoChannel.size() != before;
    if (makeDefault) {
      av->SetDefaultVideoDevice(int32_t(device));
      // The record names the device as default only when its channel was really made.
      if (user.mapVideoChannel.size() != before) user.nDefVideoDevID = int32_t(device);
    }
  }
  // All new channels are stored in one write after the loop, and none is made when nothing was
  // added.
  if (changed) GetObj()->GetUserManager()->UpdateUser(user);
}

void MeetingRoom::MeetingVideoShare::OnVideoDeviceChange(const std::list<VideoCaptureDeviceInfo>& added,
                                                         const std::list<VideoCaptureDeviceInfo>& removed) {
  VideoLogCall("meetingcore::MeetingRoom::MeetingVideoShare::OnVideoDeviceChange");
  // Removal goes first because it frees the place for a new camera. When only one channel is
  // allowed and camera 0 is replaced by camera 1, the channel of 0 must be gone before
  // ApplyCurrentDevices will open 1.
  CloseRemovedChannels(removed);
  ApplyCurrentDevices();
  m_notify.Notify([&](IMeetingVideoShareNotify* n) { n->OnVideoDeviceChange(added, removed); });
  // Sent last, so the settings are built after the channels were brought up to date and the
  // listeners have had their turn.
  SendParamToSettingPeers();
}

void MeetingRoom::MeetingVideoShare::OnDefaultVideoDeviceChange(int32_t deviceId) {
  VideoLogCall("meetingcore::MeetingRoom::MeetingVideoShare::OnDefaultVideoDeviceChange");
  RoomUserInfo user;
  // The AV share component is not required here, as changing the default alone does not use it;
  // OpenChannel checks for it itself.
  if (!LocalChannelUser(&user, false)) return;
  MeetingUserManager* users = GetObj()->GetUserManager();
  if (MultiVideo()) {
    // With several cameras allowed the channels stay as they are: an empty map and the new default
    // id are all that is reported.
    Room()->SetUserAVInfo(user.dwUserID, nullptr, VideoChannelMap{}, deviceId);
  } else {
    // Without a channel there is nothing to switch, and the new default id is not recorded either.
    if (user.mapVideoChannel.empty()) return;
    const uint32_t oldId = user.mapVideoChannel.begin()->first;
    // Copied before the close below, because its state decides at the end whether the new camera
    // goes on the way the old one did.
    VideoChannel old = user.mapVideoChannel.begin()->second;
    VideoChannel report = old;
    report.dwOperation = 3;
    ReportChannel(user.dwUserID, report, -1);
    CloseUserVideoChannel(user, oldId);
    StopBroadUserVideo(user.dwUserID, uint8_t(oldId));
    // Read again because CloseUserVideoChannel wrote to the table; the changes that follow must
    // start from that record.
    users->CopyUser(0, &user);
    user.mapVideoChannel.erase(oldId);
    // A negative id means no camera: the old channel is removed and none is opened in its place.
    if (deviceId >= 0) OpenChannel(&user, uint32_t(deviceId), true);
    // The new camera takes over the old one's state. Going from camera 0 to 1, state 2 asks for a
    // broadcast of 1, state 1 asks for state 1, and a closed channel asks for nothing.
    if (old.bState != 0 && deviceId >= 0) BroadUserVideo(user.dwUserID, uint8_t(deviceId), old.bState == kVideoBroadcast);
  }
  user.nDefVideoDevID = deviceId;
  // One write stores the new default together with the channel changes made on the copy, which
  // until now were not in the table.
  users->UpdateUser(user);
}

}  // namespace meetingcore
