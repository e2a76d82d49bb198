// The local media-file share: the grabber opens the file and is registered at the
// media processor as the picture and the sound of media id 240, for the kinds the file
// has; the stream manager is told of each, and the meeting's media-share record keeps
// the kinds of the last opened file.
#include "Sonvix/WAVDevice/IAudioEncSource.h"
#include "Sonvix/WAVDevice/IMediaGraber.h"
#include "Sonvix/WAVDevice/IVideoEncSource.h"
#include "gantrel/framework/componentfactory.h"
#include "windows/client/base/LogStatement.h"
#include "windows/client/meetingcore/AVShareComponent.h"
#include "windows/client/meetingcore/AVShareUtil.h"
#include "windows/client/meetingcore/IMeetingDataContainer.h"
#include "windows/client/meetingcore/MeetingConfig.h"
#include "windows/client/meetingcore/MeetingUserManager.h"

namespace meetingcore {

namespace {

constexpr uint8_t kMediaFileShareId = 0xF0;
// Places in the media-share record.
constexpr size_t kMediaShareAudioEncoder = 0;
constexpr size_t kMediaShareAudioOn = 5;
constexpr size_t kMediaShareVideoOn = 6;
// This place and the next are written by AddMediaShareSources from the opened file; the places
// above are only read, by ApplyMediaShareParam.
constexpr size_t kMediaShareFileAudio = 9;
constexpr size_t kMediaShareFileVideo = 10;
constexpr uint32_t kMediaShareEncoderParam = 4102;

void LogMediaShareEntry(const char* name) { KQ_LOG("%s()\n", name); }

}  // namespace

// Without a user manager the answer is 0, and OnLocalMediaShareState then reports the share under
// user 0.
uint32_t AVShareComponent::LocalUserId() {
  MeetingUserManager* users = Users();
  return users ? users->GetLocalUserID() : 0;
}

void AVShareComponent::OnLocalMediaShareState(uint8_t mediaType, bool on) {
  SetInputMedia(LocalUserId(), mediaType, kMediaFileShareId, on);
}

// Makes the grabber that both start methods use; they call this only when none is held. The caller
// owns nothing: the reference stays in m_mediaGrabber.
HRESULT AVShareComponent::CreateMediaGrabelComponent() {
  if (!m_factory) {
    KQ_LOG("AVShareComponent::CreateMediaGrabelComponent Fail!\n");
    return E_FAIL;
  }
  if (m_mediaGrabber) {
    // The share must stop while m_mediaGrabber is still set, since StopMediaShare returns at once
    // without one and the sources registered on the old grabber would stay behind.
    StopMediaShare();
    m_mediaGrabber->Release();
    m_mediaGrabber = nullptr;
  }
  void* made = nullptr;
  const HRESULT hr = m_factory->CreateComponent(CLSID_MediaGraber, IID_IMediaGraber, nullptr, &made);
  // A success code with a null pointer is turned into E_FAIL, because the callers test only for a
  // negative result and then use the grabber straight away.
  if (hr < 0 || !made) {
    KQ_LOG("Create MediaGraber Component Failed.\n");
    return hr < 0 ? hr : E_FAIL;
  }
  m_mediaGrabber = static_cast<IMediaGraber*>(made);
  return 0;
}

// Drops the picture of the file when the room's settings give a broadcast count of 0, so a film is
// then shared as sound only. When no room settings can be read the picture is kept. The record
// must not be null; the callers check that first.
void AVShareComponent::ClearVideoWithoutBroadcast(MediaShareFileInfo* info) {
  MeetingConfig* config = m_container ? m_container->GetMeetingConfig() : nullptr;
  const RoomConfig* room = config ? config->ReadRoomConfig() : nullptr;
  if (room && room->nVideoBrdCount == 0) info->videoSource = nullptr;
}

// Acts only on a change: the held flag for the kind is compared first, so asking for the state it
// already has touches neither the processor nor the stream manager. Any type other than
// kMediaVideo is handled as audio.
void AVShareComponent::SetMediaShareSource(uint8_t mediaType, bool on) {
  bool& held = mediaType == kMediaVideo ? m_shareVideoHeld : m_shareAudioHeld;
  if (held == on) return;
  held = on;
  if (on) {
    // The grabber itself is the source for both kinds. It is added before the stream manager is
    // told, and the way out runs in reverse, so the manager is not told of a source before it has
    // been handed to the processor.
    AVMPCall::AddSource(m_util, mediaType, kMediaFileShareId, m_mediaGrabber, 0);
    if (mediaType == kMediaVideo) AVMPCall::EnableWinSizeAdaptive(m_util, kMediaVideo, kMediaFileShareId, true);
    OnLocalMediaShareState(mediaType, true);
    return;
  }
  OnLocalMediaShareState(mediaType, false);
  AVMPCall::RemoveSource(m_util, mediaType, kMediaFileShareId);
}

void AVShareComponent::AddMediaShareSources(const MediaShareFileInfo& info) {
  // A kind the previous file had too keeps its source: the grabber reopened under it.
  SetMediaShareSource(kMediaVideo, info.videoSource != nullptr);
  // If the last file had picture and sound and the new one sound only, the call above removes the
  // video source while this one finds audio already held and leaves it running.
  SetMediaShareSource(kMediaAudio, info.audioPresent != 0);
  MeetingConfig* config = m_container ? m_container->GetMeetingConfig() : nullptr;
  const MediaShareEncodeParam* stored = config ? config->ReadMediaShareParam() : nullptr;
  // Without a stored record the sources have still been switched; only noting the kinds is
  // skipped.
  if (!stored) return;
  MediaShareEncodeParam copy = *stored;
  copy.values[kMediaShareFileAudio] = info.audioPresent;
  copy.values[kMediaShareFileVideo] = info.videoSource ? 1 : 0;
  config->WriteMediaShareParam(copy);
}

// Unlike SetMediaShareSource this does not ask the flags: both kinds are reported off and removed
// whatever was held, and the flags are reset so that the next start adds its sources anew.
void AVShareComponent::RemoveMediaShareSources() {
  for (uint8_t type : {kMediaVideo, kMediaAudio}) {
    bool& held = type == kMediaVideo ? m_shareVideoHeld : m_shareAudioHeld;
    held = false;
    OnLocalMediaShareState(type, false);
    AVMPCall::RemoveSource(m_util, type, kMediaFileShareId);
  }
}

namespace {

// The caller's record says what plays: a share that fails at any step must not leave
// the kinds of an earlier file in it.
void ClearMediaShareKinds(MediaShareFileInfo* info) {
  // Null is accepted because both start methods call this before they test the record themselves.
  if (!info) return;
  info->value = 0;
  info->videoSource = nullptr;
  info->audioPresent = 0;
}

}  // namespace

bool AVShareComponent::StartMediaShare(const wchar_t* file, MediaShareFileInfo* info) {
  LogMediaShareEntry("meetingcore::AVShareComponent::StartMediaShare");
  ClearMediaShareKinds(info);
  // The order of the tests matters: a grabber is created only once the record and the media
  // processor are known to be there, and only if none is held from an earlier share.
  if (!info || !AVShareUtil::HasMultiAVMP(m_util) || (!m_mediaGrabber && CreateMediaGrabelComponent() < 0)) {
    KQ_LOG("AVShareComponent::StartMediaShare Fail!\n");
    return false;
  }
  // Ends any running share completely, so each source of the new file is registered afresh.
  // StartNextMediaShare leaves this step out to avoid the gap.
  StopMediaShare();
  // A file that opens but has neither sound nor picture counts as a failure, and the stop below
  // closes it again.
  if (m_mediaGrabber->Open(file, info) < 0 || (!info->audioPresent && !info->videoSource)) {
    KQ_LOG("AVShareComponent::StartMediaShare MediaOpen Fail!\n");
    ClearMediaShareKinds(info);
    StopMediaShare();
    return false;
  }
  ClearVideoWithoutBroadcast(info);
  AddMediaShareSources(*info);
  return true;
}

bool AVShareComponent::StartNextMediaShare(const wchar_t* file, MediaShareFileInfo* info) {
  LogMediaShareEntry("meetingcore::AVShareComponent::StartNextMediaShare");
  ClearMediaShareKinds(info);
  if (!info || !AVShareUtil::HasMultiAVMP(m_util) || (!m_mediaGrabber && CreateMediaGrabelComponent() < 0)) {
    KQ_LOG("AVShareComponent::StartNextMediaShare Fail!\n");
    return false;
  }
  // The sources stay registered while the grabber reopens: the kinds both files have
  // go on without a gap, the others are brought in line once the next file is open.
  m_mediaGrabber->Close();
  if (m_mediaGrabber->Open(file, info) < 0 || (!info->audioPresent && !info->videoSource)) {
    ClearMediaShareKinds(info);
    // The sources were left registered for the reopening, so a failure has to take them away here;
    // otherwise the earlier file's kinds would stay announced with nothing playing.
    RemoveMediaShareSources();
    return false;
  }
  ClearVideoWithoutBroadcast(info);
  AddMediaShareSources(*info);
  return true;
}

void AVShareComponent::StopMediaShare() {
  LogMediaShareEntry("meetingcore::AVShareComponent::StopMediaShare");
  if (!m_mediaGrabber) return;
  // The sources go before the file is closed, the reverse of a start, where the file is opened
  // first and then registered.
  RemoveMediaShareSources();
  m_mediaGrabber->Close();
}

bool AVShareComponent::UpdateMediaShare(MediaShareFileInfo* info, int32_t value) {
  LogMediaShareEntry("meetingcore::AVShareComponent::UpdateMediaShare");
  if (!m_mediaGrabber || !info) return false;
  const HRESULT r = m_mediaGrabber->Update(info, value);
  ClearVideoWithoutBroadcast(info);
  // Only a plain 0 counts as success; a positive result code also gives false.
  return r == 0;
}

// Passes the encoding choices to the grabber's audio and video sides. Each is reached through
// QueryInterface, which hands over a reference that must be released, and a side the grabber does
// not offer is passed over.
void AVShareComponent::ApplyMediaShareParam(const MediaShareEncodeParam& param) {
  LogMediaShareEntry("meetingcore::AVShareComponent::ApplyMediaShareParam");
  if (!m_mediaGrabber) return;
  IAudioEncSource* audio = nullptr;
  if (SUCCEEDED(m_mediaGrabber->QueryInterface(IID_IAudioEncSource, reinterpret_cast<void**>(&audio))) && audio) {
    KQ_LOG("QueryInterface IAudioEncSource Success");
    audio->SetSourceType(uint32_t(param.values[kMediaShareAudioOn]));
    const int32_t encoder = param.values[kMediaShareAudioEncoder];
    audio->SetParam(kMediaShareEncoderParam, &encoder, sizeof encoder);
    audio->Release();
  }
  IVideoEncSource* video = nullptr;
  if (SUCCEEDED(m_mediaGrabber->QueryInterface(IID_IVideoEncSource, reinterpret_cast<void**>(&video))) && video) {
    KQ_LOG("QueryInterface IVideoEncSource Success");
    MeetingConfig* config = m_container ? m_container->GetMeetingConfig() : nullptr;
    const RoomConfig* room = config ? config->ReadRoomConfig() : nullptr;
    // Encoded video is put out only if both the parameter and the room allow it: a 1 in place 6
    // with bEnableVideo 0 gives off. Missing room settings also give off.
    video->EnableEncDataOutput(param.values[kMediaShareVideoOn] != 0 && room && room->bEnableVideo != 0);
    video->Release();
  }
  AVMPCall::EnableWinSizeAdaptive(m_util, kMediaVideo, kMediaFileShareId, true);
}

}  // namespace meetingcore
