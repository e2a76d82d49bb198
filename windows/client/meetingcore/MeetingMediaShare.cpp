// The room's media-file share: the local user's share is played by the AV share
// component and announced to the server (6509, media-share fields); other users' shares
// (media id 240 and above) are received through the same component.
#include "Sonvix/WAVDevice/IMediaGraber.h"
#include "windows/client/meetingcore/AVShareComponent.h"
#include "windows/client/meetingcore/LocalVideoDevice.h"
#include "windows/client/meetingcore/MeetingConfig.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"
#include "windows/client/meetingcore/MeetingRoomActions.h"
#include "windows/client/meetingcore/MeetingServerProtocol.h"
#include "windows/client/meetingcore/MeetingUserManager.h"
#include "windows/client/meetingcore/ParticipantProtocol.h"

namespace meetingcore {

namespace {

constexpr uint8_t kShareMediaId = 240;
constexpr uint8_t kShareStopped = 0;
constexpr uint8_t kSharePaused = 1;
constexpr uint8_t kSharing = 2;
// RecvVideo and RecvAudio operations.
constexpr uint8_t kRecvStop = 0;
constexpr uint8_t kRecvStart = 2;

bool IsShareStream(uint8_t mediaId) { return mediaId >= kShareMediaId; }

}  // namespace

void MeetingRoom::MeetingMediaShare::SendShareState(uint8_t state, bool audio, bool video) {
  MeetingDataContainer* data = GetObj();
  if (!data) return;
  MeetingUserManager* users = data->GetUserManager();
  RoomUserInfo user;
  user.dwUserID = users ? users->GetLocalUserID() : 0;
  user.mediaShare.bState = state;
  user.mediaShare.bAudioShareID = audio ? kShareMediaId : 0;
  user.mediaShare.bVideoShareID = video ? kShareMediaId : 0;
  data->SendProtocolMsg(&MeetingServerProtocol::WriteUserState, uint32_t(kUserMediaShare), user);
}

void MeetingRoom::MeetingMediaShare::StartMediaShare(const wchar_t* file, MediaShareFileInfo* info) {
  if (!info) return;
  MeetingDataContainer* data = GetObj();
  AVShareComponent* av = data ? data->GetAVShareComponent() : nullptr;
  // Without the component no file plays: announcing a share no one can receive would
  // show the others a stream that never comes. The caller reads what plays from the
  // record, so a refused start leaves no earlier kinds in it.
  if (!file || !av) {
    info->value = 0;
    info->videoSource = nullptr;
    info->audioPresent = 0;
    return;
  }
  if (!av->StartMediaShare(file, info)) return;
  SendShareState(kSharing, info->audioPresent != 0, info->videoSource != nullptr);
}

void MeetingRoom::MeetingMediaShare::UpdateMediaShare(MediaShareFileInfo* info, int32_t flag) {
  MeetingDataContainer* data = GetObj();
  if (!info || !data) return;
  if (flag == 0) {
    if (info->playState == 0 || info->playState == 1)
      SendShareState(info->playState == 0 ? kSharing : kSharePaused, info->audioPresent != 0,
                     info->videoSource != nullptr);
    else
      SendShareState(kShareStopped, false, false);
  }
  if (AVShareComponent* av = data->GetAVShareComponent()) av->UpdateMediaShare(info, flag);
}

void MeetingRoom::MeetingMediaShare::StopMediaShare() {
  MeetingDataContainer* data = GetObj();
  if (!data) return;
  SendShareState(kShareStopped, false, false);
  if (AVShareComponent* av = data->GetAVShareComponent()) av->StopMediaShare();
}

void MeetingRoom::MeetingMediaShare::RecvMediaShare(VideoViewInfo* view, uint8_t audioId, const WBASE_NOTIFY* target) {
  MeetingDataContainer* data = GetObj();
  AVShareComponent* av = data ? data->GetAVShareComponent() : nullptr;
  if (!view || view->userId == 0 || !target || !av) return;
  MeetingConfig* config = data->GetMeetingConfig();
  const RoomConfig* stored = config ? config->ReadRoomConfig() : nullptr;
  const RoomConfig room = stored ? *stored : RoomConfig{};
  if (IsShareStream(view->mediaId) && room.bEnableVideo != 0 && av->CreateRemoteVideoView(view, target))
    av->RecvVideo(view, kRecvStart);
  MeetingUserManager* users = data->GetUserManager();
  RoomUserInfo user;
  const bool known = users && users->CopyUser(view->userId, &user);
  if (IsShareStream(audioId) && room.bEnableAudio != 0)
    av->RecvAudio(view->userId, known ? &user : nullptr, kRecvStart, audioId, true);
}

void MeetingRoom::MeetingMediaShare::PauseMediaShareVideo(VideoViewInfo* view, uint32_t /*unused*/, bool pause) {
  MeetingDataContainer* data = GetObj();
  AVShareComponent* av = data ? data->GetAVShareComponent() : nullptr;
  if (!view || !av || !IsShareStream(view->mediaId)) return;
  av->PauseVideo(view, true, pause);
}

void MeetingRoom::MeetingMediaShare::StopRecvMediaShare(VideoViewInfo* view, uint8_t audioId) {
  MeetingDataContainer* data = GetObj();
  AVShareComponent* av = data ? data->GetAVShareComponent() : nullptr;
  if (!view || !av) return;
  av->PauseVideo(view, true, false);
  av->DestroyVideoView(view, true);
  if (IsShareStream(view->mediaId)) av->RecvVideo(view, kRecvStop);
  MeetingUserManager* users = data->GetUserManager();
  RoomUserInfo user;
  const bool known = users && users->CopyUser(view->userId, &user);
  if (IsShareStream(audioId)) av->RecvAudio(view->userId, known ? &user : nullptr, kRecvStop, audioId, true);
}

void MeetingRoom::MeetingMediaShare::ApplyMediaShareParam(const MediaShareEncodeParam* param) {
  MeetingDataContainer* data = GetObj();
  AVShareComponent* av = data ? data->GetAVShareComponent() : nullptr;
  if (param && av) av->ApplyMediaShareParam(*param);
}

}  // namespace meetingcore
