// The room's desktop share: host and viewer over the app-share component, the local
// share state in 6509, remote control in 6701 and the shared frames into the stream.
#include "Sonvix/WVncMP/VncHostConfig.h"
#include "windows/client/base/LogStatement.h"
#include "windows/client/meetingcore/AVShareComponent.h"
#include "windows/client/meetingcore/AppShareComponent.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"
#include "windows/client/meetingcore/MeetingRoomActions.h"
#include "windows/client/meetingcore/MeetingUserManager.h"
#include "windows/client/meetingcore/ParticipantProtocol.h"
#include "windows/client/meetingcore/UserMsgProtocol.h"

namespace meetingcore {

namespace {
namespace Proto = MeetingServerProtocol;
constexpr uint8_t kShareMediaType = 3;
constexpr uint8_t kVncSharing = 2;
constexpr int32_t kTerminalType16 = 16;
}  // namespace

MeetingRoom::MeetingAppShare::MeetingAppShare(MeetingDataContainer* data, MeetingRoom* room)
    : RoomBoundAction(data, room) {}

MeetingRoom::MeetingAppShare::~MeetingAppShare() {
  // A host or viewer thread may be in OnFrame: the removal waits for it.
  SetFrameCallback(false, true);
}

void MeetingRoom::MeetingAppShare::SetFrameCallback(bool on, bool host) {
  AppShareComponent* share = GetObj() ? GetObj()->GetAppShareComponent() : nullptr;
  if (!share) return;
  if (on) {
    if (host) {
      share->SetVncHostOption(this, &MeetingAppShare::OnFrame);
    } else {
      share->SetVncViewOption(this, &MeetingAppShare::OnFrame);
    }
    return;
  }
  // The hosting flag may have changed since the callback went in: both sides lose it.
  share->SetVncHostOption(nullptr, nullptr);
  share->SetVncViewOption(nullptr, nullptr);
}

void MeetingRoom::MeetingAppShare::OnVNCDataSink(int32_t value) { SetFrameCallback(value != 0, m_hosting.load() != 0); }

void MeetingRoom::MeetingAppShare::OnUserVncState(uint32_t userId, const VncState& vnc) {
  if (userId == 0) return;
  m_notify.Notify([&](IMeetingAppShareNotify* n) {
    if (vnc.bState == kVncSharing) n->OnUserAppShareStart(userId, vnc.bState, vnc.bAudioID);
    else n->OnUserAppShareStop(userId);
  });
}

void MeetingRoom::MeetingAppShare::OnRoomMessage(uint32_t command, uint32_t srcUserId,
                                                 const std::shared_ptr<SessionMsg>& message) {
  if (command != 6701) return;
  MeetingDataContainer* data = GetObj();
  const uint32_t local = data && data->GetUserManager() ? data->GetUserManager()->GetLocalUserID() : 0;
  DispatchSessionMsg<uint8_t>(message, [&](uint8_t& state) {
    m_notify.Notify([&](IMeetingAppShareNotify* n) { n->OnVNCControlState(srcUserId, local, state); });
  });
}

bool MeetingRoom::MeetingAppShare::QueryVncControl(uint32_t srcUserId, uint32_t dstUserId, uint8_t state) {
  KQ_LOG("%s()\n", "meetingcore::MeetingRoom::MeetingAppShare::QueryVncControl");
  return GetObj() && GetObj()->SendProtocolMsg(&Proto::WriteVNCControlState, srcUserId, dstUserId, state);
}

bool MeetingRoom::MeetingAppShare::AllowVncControl(uint32_t dstUserId, uint8_t state) {
  KQ_LOG("%s()\n", "meetingcore::MeetingRoom::MeetingAppShare::AllowVncControl");
  MeetingDataContainer* data = GetObj();
  if (!data || !data->GetUserManager()) return false;
  return data->SendProtocolMsg(&Proto::WriteVNCControlState, data->GetUserManager()->GetLocalUserID(), dstUserId,
                               state);
}

void MeetingRoom::MeetingAppShare::SetStream(bool on) {
  if (AVShareComponent* av = GetObj() ? GetObj()->GetAVShareComponent() : nullptr)
    av->SetInputMedia(0, kShareMediaType, 0, on);
}

bool MeetingRoom::MeetingAppShare::StartAppShareHost(const vnchost::VncHostConfig* host, int32_t /*value*/) {
  m_hosting.store(1);
  AppShareComponent* share = GetObj() ? GetObj()->GetAppShareComponent() : nullptr;
  if (!share || !share->StartVncHost(const_cast<vnchost::VncHostConfig*>(host), nullptr)) return false;
  StartVncState(host && host->bShareSound ? kShareAudioId : 0);
  SetStream(true);
  return true;
}

void MeetingRoom::MeetingAppShare::SetAppShareHost(const vnchost::VncHostConfig* host, bool publish) {
  AppShareComponent* share = GetObj() ? GetObj()->GetAppShareComponent() : nullptr;
  if (!share || !host) return;
  share->SetVncHost(*host);
  if (publish) UpdateVncState(host->bShareSound ? kShareAudioId : 0);
}

void MeetingRoom::MeetingAppShare::StopAppShareHost() {
  SetStream(false);
  if (AppShareComponent* share = GetObj() ? GetObj()->GetAppShareComponent() : nullptr) share->StopVncHost();
}

bool MeetingRoom::MeetingAppShare::StartAppShareView(uint32_t userId, uint32_t /*unused*/, const VncViewState& view) {
  m_hosting.store(0);
  m_viewedUser.store(userId);
  MeetingDataContainer* data = GetObj();
  AppShareComponent* share = data ? data->GetAppShareComponent() : nullptr;
  if (!share || !share->StartVncView(userId, view, nullptr)) return false;
  RoomUserInfo user;
  if (data->GetUserManager() && data->GetUserManager()->CopyUser(userId, &user) && user.vnc.bAudioID != 0)
    RecvShareAudio(userId, user.vnc.bAudioID, true);
  SetStream(true);
  return true;
}

void MeetingRoom::MeetingAppShare::SetAppShareView(const VncViewState& view) {
  if (AppShareComponent* share = GetObj() ? GetObj()->GetAppShareComponent() : nullptr) share->SetVncView(view);
}

void MeetingRoom::MeetingAppShare::StopAppShareView(uint32_t userId) {
  SetStream(false);
  MeetingDataContainer* data = GetObj();
  if (AppShareComponent* share = data ? data->GetAppShareComponent() : nullptr) share->StopVncView();
  RecvShareAudio(userId, 0, false);
  MeetingUserManager* users = data ? data->GetUserManager() : nullptr;
  if (!users || userId == 0 || userId == users->GetLocalUserID()) return;
  bool terminal = false;
  {
    WBASELIB::WAutoLock hold(users->GetLock());
    const RoomUserInfo* user = users->FindTerminalUser(userId);
    terminal = user && user->nTerminalType == kTerminalType16;
  }
  if (terminal) StopVncState(userId);
}

void MeetingRoom::MeetingAppShare::RecvShareAudio(uint32_t userId, uint8_t audioId, bool on) {
  MeetingDataContainer* data = GetObj();
  AVShareComponent* av = data ? data->GetAVShareComponent() : nullptr;
  if (!av) return;
  RoomUserInfo user;
  if (data->GetUserManager()) data->GetUserManager()->CopyUser(userId, &user);
  user.dwUserID = userId;
  av->RecvAudio(userId, &user, on ? 2 : 0, audioId == 0 ? kShareAudioId : audioId, true);
}

void MeetingRoom::MeetingAppShare::StartVncState(uint8_t audioId) {
  KQ_LOG("%s()\n", "meetingcore::MeetingRoom::MeetingAppShare::StartVncState");
  MeetingDataContainer* data = GetObj();
  if (!data || !data->GetUserManager() || !Room()) return;
  RoomUserInfo user;
  user.dwUserID = data->GetUserManager()->GetLocalUserID();
  user.vnc.bState = kVncSharing;
  user.vnc.bAudioID = audioId;
  Room()->SetRoomUserState(kUserVncState, user);
}

void MeetingRoom::MeetingAppShare::UpdateVncState(uint8_t audioId) {
  KQ_LOG("%s()\n", "meetingcore::MeetingRoom::MeetingAppShare::UpdateVncState");
  MeetingDataContainer* data = GetObj();
  if (!data || !data->GetUserManager() || !Room()) return;
  RoomUserInfo user;
  user.dwUserID = data->GetUserManager()->GetLocalUserID();
  user.vnc.bAudioID = audioId;
  Room()->SetRoomUserState(kUserVncAudioID, user);
}

void MeetingRoom::MeetingAppShare::StopVncState(uint32_t userId) {
  KQ_LOG("%s()\n", "meetingcore::MeetingRoom::MeetingAppShare::StopVncState");
  MeetingDataContainer* data = GetObj();
  if (!data || !data->GetUserManager() || !Room()) return;
  RoomUserInfo user;
  user.dwUserID = userId != 0 ? userId : data->GetUserManager()->GetLocalUserID();
  Room()->SetRoomUserState(kUserVncState, user);
}

int32_t MeetingRoom::MeetingAppShare::OnFrame(void* owner, const VncShareFrame* frame) {
  if (owner && frame) static_cast<MeetingAppShare*>(owner)->WriteFrame(*frame);
  return 0;
}

void MeetingRoom::MeetingAppShare::WriteFrame(const VncShareFrame& frame) {
  AVShareComponent* av = GetObj() ? GetObj()->GetAVShareComponent() : nullptr;
  if (!av) return;
  std::lock_guard<std::mutex> hold(m_frameLock);
  ShareFramePicture picture;
  if (m_converter.Convert(frame, &picture))
    av->WriteVideoFrame(kShareMediaType, 0, picture.width, picture.height, picture.size, picture.data);
}

}  // namespace meetingcore
