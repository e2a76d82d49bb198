// The AV share component's receive side: the remote users' audio mixed into the local
// play through audio sources, their video drawn by the views' renders, each change
// written into the user's record and reported to the stream manager.
#include "Sonvix/WAVDevice/IAudioDevice.h"
#include "Sonvix/WAVDevice/IVideoRenderManager.h"
#include "windows/client/base/LogStatement.h"
#include "windows/client/meetingcore/AVShareComponent.h"
#include "windows/client/meetingcore/AVShareUtil.h"
#include "windows/client/meetingcore/IMeetingDataContainer.h"
#include "windows/client/meetingcore/LocalVideoDevice.h"
#include "windows/client/meetingcore/MeetingUserManager.h"
#include "windows/client/meetingcore/RoomRecords.h"

namespace meetingcore {

namespace {

// The operation value that starts a stream. The methods below take any other value as a stop.
constexpr uint8_t kStartReceiving = 2;
constexpr uint8_t kMainAudio = 0;
constexpr int32_t kMixedSource = 1;

}  // namespace

// Null until a container with a user manager is there, so each caller has to test the result.
MeetingUserManager* AVShareComponent::Users() { return m_container ? m_container->GetUserManager() : nullptr; }

void AVShareComponent::SetInputMedia(uint32_t userId, uint8_t mediaType, uint8_t mediaId, bool added) {
  m_streamManager.SetInputMedia(userId, mediaType, mediaId, added, 0);
}

// Starts or stops one remote audio stream and returns the mixing source concerned, or 0 if there
// was none. A first start for media id 0 that gets source 7 stores 7 in the map and as the main
// source, starts the stream into 7 and returns 7. The stop then removes source 7, stops the stream
// and also returns 7; by then the map entry is 0.
uint32_t AVShareComponent::RecvAudio(uint32_t userId, const RoomUserInfo* info, uint8_t operation, uint8_t mediaId,
                                     bool updateState) {
  KQ_LOG("%s()\n", "meetingcore::AVShareComponent::RecvAudio");
  IAudioDevice* audio = m_audio.Component();
  if (!AVShareUtil::HasMultiAVMP(m_util) || !audio) {
    KQ_LOG("AVShareComponent::RecvAudio Fail.\n");
    return 0;
  }
  // With no user record there is no source id to look up, so a start is ignored, while a stop is
  // still passed on by the plain ids to end the stream.
  if (!info) {
    KQ_LOG("AVShareComponent::RecvAudio info == nullptr.\n");
    if (operation != kStartReceiving) {
      AVMPCall::StopRecvMedia(m_util, userId, kMediaAudio, mediaId);
      // The stream stopped is the one to leave the recording, not the main audio.
      SetInputMedia(userId, kMediaAudio, mediaId, false);
    }
    return 0;
  }
  MeetingUserManager* users = Users();
  // The local user's own sound is not received, as it would be played back to the speaker.
  if (users && info->dwUserID == users->GetLocalUserID()) {
    KQ_LOG("AVShareComponent::RecvAudio is LocalUser.\n");
    return 0;
  }
  // The caller's record is const; the changes are gathered in a copy and take effect through
  // UpdateUser.
  RoomUserInfo copy = *info;
  AudioChannel& channel = copy.audioChannel;
  uint32_t sourceId = 0;
  if (operation == kStartReceiving) {
    // Indexing the map adds an entry of 0 for a new media id, so 0 means no source both before the
    // first start and after a stop. A repeated start finds the id and does not add a second source
    // to the mix.
    uint32_t& source = channel.mapAudioSource[mediaId];
    if (source == 0) {
      source = audio->AddSource(kMixedSource, nullptr);
      if (mediaId == kMainAudio) {
        channel.dwMainAudioSourceID = source;
        channel.bState = kStartReceiving;
      }
      KQ_LOG("AVShareComponent::RecvAudio User Source [%d,%d] source id:%d.\n", int(userId), int(mediaId),
             int(source));
    }
    sourceId = source;
  } else if (const auto found = channel.mapAudioSource.find(mediaId); found != channel.mapAudioSource.end()) {
    if (mediaId == kMainAudio) {
      channel.dwMainAudioSourceID = 0;
      if (updateState) channel.bState = operation;
    }
    sourceId = found->second;
    // The entry is set to 0 rather than erased, which is what lets a later start recognise that it
    // needs a new source.
    found->second = 0;
    audio->RemoveSource(sourceId);
    KQ_LOG("AVShareComponent::RecvAudio Remove User Source [%d,%d] source id:%d.\n", int(userId), int(mediaId),
           int(sourceId));
  }
  // Written before the stream is started, so the record already names the source the processor is
  // about to play into.
  if (users) users->UpdateUser(copy);
  if (sourceId != 0) {
    if (operation == kStartReceiving)
      AVMPCall::StartRecvMedia2(m_util, userId, kMediaAudio, mediaId, sourceId, 1);
    else
      AVMPCall::StopRecvMedia(m_util, userId, kMediaAudio, mediaId);
    SetInputMedia(userId, kMediaAudio, mediaId, operation == kStartReceiving);
  }
  return sourceId;
}

// Pauses the stream only. The mixing source and the user's record stay, so resuming needs no new
// source.
void AVShareComponent::PauseAudio(uint32_t userId, uint8_t mediaId, bool pause) {
  KQ_LOG("%s()\n", "meetingcore::AVShareComponent::PauseAudio");
  if (!m_util) {
    KQ_LOG("AVShareComponent::PauseAudio Fail :%d.\n", int(pause));
    return;
  }
  const HRESULT hr = AVMPCall::PauseRecvMedia(m_util, userId, kMediaAudio, mediaId, pause);
  KQ_LOG("AVShareComponent::PauseAudio [%d,%d]:pause:%d,hr:0x%x.\n", int(userId), int(mediaId), int(pause),
         unsigned(hr));
}

void AVShareComponent::RecvVideo(VideoViewInfo* view, uint8_t operation) {
  KQ_LOG("%s()\n", "meetingcore::AVShareComponent::RecvVideo");
  if (!view) return;
  KQ_LOG("AVShareComponent::RecvVideo [%d,%d] render id:%d, view:%d;state:%d.\n", int(view->userId),
         int(view->mediaId), int(view->renderId), int(reinterpret_cast<intptr_t>(view->window)), int(operation));
  const bool start = operation == kStartReceiving;
  // The view's state follows the request, not the outcome: it is set before the processor is
  // called and not taken back if that call fails.
  UpdateViewState(view, kViewReceiving, start);
  const HRESULT hr = start ? AVMPCall::StartRecvMedia2(m_util, view->userId, kMediaVideo, view->mediaId,
                                                       view->renderId, 1)
                           : AVMPCall::StopRecvMedia(m_util, view->userId, kMediaVideo, view->mediaId);
  // Without a media processor the call answers 1, not a failure code: nothing was
  // received, so the recording is not told of it.
  if (hr >= 0 && AVShareUtil::HasMultiAVMP(m_util)) SetInputMedia(view->userId, kMediaVideo, view->mediaId, start);
  // Held to the end of the method. PauseVideo takes the same lock for remote views, so its
  // background test and pause cannot interleave with the ones here.
  std::lock_guard<std::recursive_mutex> hold(m_viewLock);
  // A stream started while its window is in the background waits there paused.
  if (InBackground(view->ownerId)) AVMPCall::PauseRecvMedia(m_util, view->userId, kMediaVideo, view->mediaId, true);
  MeetingUserManager* users = Users();
  RoomUserInfo copy;
  if (!users || !users->CopyUser(view->userId, &copy)) return;
  const auto channel = copy.mapVideoChannel.find(view->mediaId);
  // Looked up with find so that no channel is made up: a user without this media id keeps the
  // record as it is, though the stream request has already been sent.
  if (channel == copy.mapVideoChannel.end()) return;
  channel->second.dwRenderID = start ? view->renderId : 0;
  users->UpdateUser(copy);
}

// Remote and local views take different ways. A remote one pauses both its render and the incoming
// stream and answers 0 whatever those calls return; a local one has no stream to receive, so only
// its own render is paused and that result is returned.
int32_t AVShareComponent::PauseVideo(VideoViewInfo* view, bool remote, bool pause) {
  KQ_LOG("%s()\n", "meetingcore::AVShareComponent::PauseVideo");
  if (!AVShareUtil::HasMultiAVMP(m_util) || !view) {
    const auto* words = reinterpret_cast<const int*>(&m_util);
    KQ_LOG("AVShareComponent::PauseVideo %d,%d.\n", words[0], words[1]);
    return E_FAIL;
  }
  KQ_LOG("AVShareComponent::PauseVideo [%d,%d] render id:%d, view:%d,%d;pause:%d.\n", int(view->userId),
         int(view->mediaId), int(view->renderId), int(reinterpret_cast<intptr_t>(view->window)), int(remote),
         int(pause));
  if (remote) {
    std::lock_guard<std::recursive_mutex> hold(m_viewLock);
    // Set before the background test, so the view's state records what was asked even while the
    // parked stream stays paused.
    UpdateViewState(view, kViewActive, !pause);
    if (InBackground(view->ownerId)) {
      // The window is parked: the stream stays paused whatever was asked.
      AVMPCall::PauseRecvMedia(m_util, view->userId, kMediaVideo, view->mediaId, true);
      return 0;
    }
    if (m_remoteRender) m_remoteRender->PauseRender(view->renderId, pause);
    AVMPCall::PauseRecvMedia(m_util, view->userId, kMediaVideo, view->mediaId, pause);
    return 0;
  }
  // A local view must bring its own render manager; one drawn by the remote render is refused
  // here.
  if (!view->renderManager || view->renderManager == m_remoteRender) return E_FAIL;
  return view->renderManager->PauseRender(view->renderId, pause);
}

}  // namespace meetingcore
