// The room's audio action: broadcast states and rights through the room, the remote
// audio settings between terminals, whose sound this terminal receives (in a
// multi-language room, which interpretation channels), the choice of devices when they
// come and go, and the audio test's results.
#include <algorithm>
#include <cwctype>

#include "windows/client/base/LogStatement.h"
#include "windows/client/meetingcore/AVShareComponent.h"
#include "windows/client/meetingcore/AppComponent.h"
#include "windows/client/meetingcore/KQApplication.h"
#include "windows/client/meetingcore/MeetingConfig.h"
#include "windows/client/meetingcore/MeetingDataContainer.h"
#include "windows/client/meetingcore/MeetingRoomActions.h"
#include "windows/client/meetingcore/MeetingUserManager.h"
#include "windows/client/meetingcore/RolePermissionEngine.h"
#include "windows/client/meetingcore/TranslateEngine.h"
#include "windows/client/meetingcore/UserMsgProtocol.h"

namespace meetingcore {

namespace Proto = MeetingServerProtocol;

namespace {

constexpr uint32_t kAudioShareRight = 2;
constexpr int32_t kAudioNoDeviceTerminal = 16;
constexpr int kAudioDeviceNameChars = 512;
constexpr int32_t kAudioRecordPaused = 1;
constexpr int32_t kAudioRecording = 2;

void AudioLogCall(const char* name) { KQ_LOG("%s()\n", name); }

bool SameReceiveLanguage(const std::wstring& a, const std::wstring& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
           return std::towlower(wint_t(x)) == std::towlower(wint_t(y));
         });
}

IAudioTest* ApplicationAudioTest() {
  KQApplication* app = KQApplication::GetInstance();
  IAppComponent* components = app ? app->GetAppComponent() : nullptr;
  return components ? components->GetAudioTest() : nullptr;
}

// Device `index` of the local AV device's capture or playback list; empty when none.
std::wstring AudioDeviceName(ILocalAVDevice* devices, bool capture, int index) {
  if (!devices) return {};
  std::wstring buffer(kAudioDeviceNameChars + 1, L'\0');
  if (capture) devices->GetCapDeviceInfo(index, buffer.data(), kAudioDeviceNameChars);
  else devices->GetPlayDeviceInfo(index, buffer.data(), kAudioDeviceNameChars);
  buffer[kAudioDeviceNameChars] = L'\0';
  buffer.resize(std::wcslen(buffer.c_str()));
  return buffer;
}

}  // namespace

MeetingRoom::MeetingAudioShare::MeetingAudioShare(MeetingDataContainer* data, MeetingRoom* room)
    : RoomBoundAction(data, room), m_audioTest(ApplicationAudioTest()) {
  if (m_audioTest) m_audioTest->AddAudioTestNotify(this);
}

MeetingRoom::MeetingAudioShare::~MeetingAudioShare() {
  // The application's components may have gone before a room of the last meeting.
  if (m_audioTest && ApplicationAudioTest() == m_audioTest) m_audioTest->RemoveAudioTestNotify(this);
  m_audioSettingPeers.clear();
}

// ---- broadcast and rights ----

void MeetingRoom::MeetingAudioShare::BroadUserAudio(uint32_t userId, bool broadcast) {
  AudioLogCall("meetingcore::MeetingRoom::MeetingAudioShare::BroadUserAudio");
  Room()->SetRoomUserAudioShareState(userId, 0, broadcast ? 2 : 1);
}

void MeetingRoom::MeetingAudioShare::StopBroadUserAudio(uint32_t userId) {
  AudioLogCall("meetingcore::MeetingRoom::MeetingAudioShare::StopBroadUserAudio");
  Room()->SetRoomUserAudioShareState(userId, 0, 0);
}

bool MeetingRoom::MeetingAudioShare::AnswerApplyAudioRight(const ApplyAVRightInfo& answer) {
  AudioLogCall("meetingcore::MeetingRoom::MeetingAudioShare::AnswerApplyAudioRight");
  return Room()->SetAnswerApplyAudioRight(answer);
}

bool MeetingRoom::MeetingAudioShare::ApplyOthersAudioRight(uint32_t srcUserId, uint32_t dstUserId, uint32_t type) {
  AudioLogCall("meetingcore::MeetingRoom::MeetingAudioShare::ApplyOthersAudioRight");
  ApplyAVRightInfo info;
  info.dwDstUserID = dstUserId;
  info.dwSrcUserID = srcUserId;
  info.audioChannel.bID = 0;
  info.dwType = type;
  return Room()->SetApplyOthresAudioRight(info);
}

// ---- remote audio settings ----

bool MeetingRoom::MeetingAudioShare::QueryUserAudioParam(uint32_t srcUserId, uint32_t dstUserId) {
  AudioLogCall("meetingcore::MeetingRoom::MeetingAudioShare::QueryUserAudioParam");
  return GetObj() && GetObj()->SendProtocolMsg(&Proto::WriteAudioParamReq, srcUserId, dstUserId);
}

bool MeetingRoom::MeetingAudioShare::SendAudioParam(uint32_t srcUserId, uint32_t dstUserId,
                                                    const RemoteAudioParam& param) {
  AudioLogCall("meetingcore::MeetingRoom::MeetingAudioShare::SendAudioParam");
  return GetObj() && GetObj()->SendProtocolMsg(&Proto::WriteAudioParamRep, srcUserId, dstUserId, param);
}

bool MeetingRoom::MeetingAudioShare::SetAudioParam(uint32_t srcUserId, uint32_t dstUserId, const AudioParam& param) {
  AudioLogCall("meetingcore::MeetingRoom::MeetingAudioShare::SetAudioParam");
  return GetObj() && GetObj()->SendProtocolMsg(&Proto::WriteSetAudioParam, srcUserId, dstUserId, param);
}

RemoteAudioParam MeetingRoom::MeetingAudioShare::LocalRemoteAudioParam() {
  RemoteAudioParam param;
  AVShareComponent* av = GetObj()->GetAVShareComponent();
  av->BuildRemoteAudioParam(&param);
  ILocalAVDevice* devices = av->GetLocalAVDevice();
  IAudioDevice* audio = devices ? devices->GetAudioDevice() : nullptr;
  bool capMuted = false, playMuted = false;
  if (audio) {
    audio->GetCapMute(&capMuted);
    audio->GetPlayMute(&playMuted);
  }
  if (!devices || !devices->GetEnableCapDevice() || capMuted) param.param.nCapVolume = 0;
  if (!devices || !devices->GetEnablePlayDevice() || playMuted) param.param.nPlayVolume = 0;
  return param;
}

void MeetingRoom::MeetingAudioShare::OnUserMessage(uint32_t sub, uint32_t src, uint32_t dst,
                                                   const std::shared_ptr<SessionMsg>& inner) {
  MeetingDataContainer* data = GetObj();
  MeetingUserManager* users = data ? data->GetUserManager() : nullptr;
  const uint32_t local = users ? users->GetLocalUserID() : 0;
  if (sub == 6718) {
    if (!data || !data->GetAVShareComponent()) return;
    SendAudioParam(local, src, LocalRemoteAudioParam());
    if (dst == local) AddWaitingQuery(&m_audioSettingPeers, src);
  } else if (sub == 6719) {
    DispatchSessionMsg<RemoteAudioParam>(inner, [&](RemoteAudioParam& param) {
      m_notify.Notify([&](IMeetingAudioShareNotify* n) { n->OnRecvAudioParam(src, param); });
    });
  } else if (sub == 6735) {
    DispatchSessionMsg<AudioParam>(inner, [&](AudioParam& param) {
      if (dst == local) RemoveUser(src);
      m_notify.Notify([&](IMeetingAudioShareNotify* n) { n->OnSetAudioParam(src, param); });
    });
  }
}

void MeetingRoom::MeetingAudioShare::RemoveUser(uint32_t userId) {
  auto at = std::find(m_audioSettingPeers.begin(), m_audioSettingPeers.end(), userId);
  if (at != m_audioSettingPeers.end()) m_audioSettingPeers.erase(at);
}

// ---- reception ----

bool MeetingRoom::MeetingAudioShare::CopyLocalUser(RoomUserInfo* user) {
  MeetingUserManager* users = GetObj() ? GetObj()->GetUserManager() : nullptr;
  return users && users->CopyUser(0, user);
}

void MeetingRoom::MeetingAudioShare::OnUserAudioState(const RoomUserInfo& user, uint8_t state) {
  MeetingConfig* config = GetObj() ? GetObj()->GetMeetingConfig() : nullptr;
  const RoomInfo* room = config ? config->ReadRoomInfo() : nullptr;
  if (!room) return;
  MeetingUserManager* users = GetObj()->GetUserManager();
  const bool local = users && user.dwUserID == users->GetLocalUserID();
  if (room->bEnableMultiLanguage && !local) OnHandleTranslateAudio(user, state);
  else ReceiveUserAudio(&user, state, true);
  const uint32_t id = user.dwUserID;
  if (state == 1) m_notify.Notify([&](IMeetingAudioShareNotify* n) { n->OnUserAudioWait(id); });
  else if (state == 2) m_notify.Notify([&](IMeetingAudioShareNotify* n) { n->OnUserAudioOn(id); });
  else if (state == 0) m_notify.Notify([&](IMeetingAudioShareNotify* n) { n->OnUserAudioOff(id); });
}

void MeetingRoom::MeetingAudioShare::ReceiveUserAudio(const RoomUserInfo* user, uint8_t state, bool updateUserState) {
  RoomUserInfo local;
  if (!user || !CopyLocalUser(&local) || local.privateTalk.bState == 2) return;
  AVShareComponent* av = GetObj()->GetAVShareComponent();
  if (!av) return;
  if (user->dwUserID == local.dwUserID) {
    if (state == 2 || state == 0) av->SetInputMedia(local.dwUserID, 1, 0, state == 2);
    return;
  }
  av->RecvAudio(user->dwUserID, user, state, user->audioChannel.bID, updateUserState);
}

void MeetingRoom::MeetingAudioShare::OnHandleTranslateAudio(const RoomUserInfo& user, uint8_t state) {
  AudioLogCall("meetingcore::MeetingRoom::MeetingAudioShare::OnHandleTranslateAudio");
  RoomUserInfo local;
  MeetingConfig* config = GetObj() ? GetObj()->GetMeetingConfig() : nullptr;
  const RoomInfo* room = config ? config->ReadRoomInfo() : nullptr;
  if (!CopyLocalUser(&local) || user.dwUserID == local.dwUserID || !room || !room->bEnableMultiLanguage) return;
  RoomUserInfo changed = user;
  if (state == 2) {
    changed.audioChannel.bState = 2;
    GetObj()->GetUserManager()->UpdateUser(changed);
  } else if (state == 0) {
    ReceiveUserAudio(&user, 0, true);
  } else {
    return;
  }
  if (TranslateEngine* engine = GetObj()->GetTranslateEngine()) {
    changed.audioChannel.bState = state;
    engine->UpdateAudioWithRoomUserInfo(changed);
    OnUpdateReceiveAudio();
  }
}

void MeetingRoom::MeetingAudioShare::OnUpdateReceiveAudio() {
  RoomUserInfo local;
  MeetingConfig* config = GetObj() ? GetObj()->GetMeetingConfig() : nullptr;
  const RoomInfo* room = config ? config->ReadRoomInfo() : nullptr;
  TranslateEngine* engine = GetObj() ? GetObj()->GetTranslateEngine() : nullptr;
  if (!CopyLocalUser(&local) || !room || !room->bEnableMultiLanguage || !engine) return;
  MeetingUserManager* users = GetObj()->GetUserManager();
  const bool localInterprets = engine->IsTranslateUser(local.dwUserID);
  for (const auto& [userId, entry] : engine->GetTranslateAudioMap()) {
    bool wanted = true;
    if (entry.is_translate_user) {
      // An interpreter never hears another; a listener hears those into its language.
      if (!localInterprets) {
        const TranslateInfo* info = engine->GetTranslateInfo(userId);
        wanted = !info || !SameReceiveLanguage(info->dstLanguage.strCode, local.strLanguage);
      }
    } else {
      RoomUserInfo speaker;
      if (!users->CopyUser(userId, &speaker)) continue;
      wanted = !SameReceiveLanguage(speaker.strLanguage, local.strLanguage);
    }
    if (wanted != (entry.pause != 0)) PauseTranslateAudio(userId, entry.audio_channel, wanted);
  }
}

void MeetingRoom::MeetingAudioShare::PauseTranslateAudio(uint32_t userId, uint8_t audioChannel, bool pause) {
  KQ_LOG("%s user:%d, audio:%d, pause:%d.\n", "meetingcore::MeetingRoom::MeetingAudioShare::PauseTranslateAudio",
         int(userId), int(audioChannel), int(pause));
  MeetingUserManager* users = GetObj() ? GetObj()->GetUserManager() : nullptr;
  RoomUserInfo user;
  if (!users || !users->CopyUser(userId, &user)) return;
  TranslateEngine* engine = GetObj()->GetTranslateEngine();
  if (!engine) return;
  ReceiveUserAudio(&user, pause ? 0 : 2, false);
  engine->ModifyAudioPauseState(userId, pause ? 1 : 0);
}

// ---- devices ----

void MeetingRoom::MeetingAudioShare::OnAudioDeviceChange(const std::list<std::wstring>& capAdded,
                                                         const std::list<std::wstring>& capRemoved,
                                                         const std::list<std::wstring>& playAdded,
                                                         const std::list<std::wstring>& playRemoved) {
  AudioLogCall("meetingcore::MeetingRoom::MeetingAudioShare::OnAudioDeviceChange");
  RoomUserInfo local;
  if (!CopyLocalUser(&local) || local.nTerminalType == kAudioNoDeviceTerminal) return;
  RolePermissionEngine* roles = GetObj()->GetRolePermissionEngine();
  if (!roles || !roles->CheckUserPermissionByInfo(kAudioShareRight, &local)) return;
  if (!capAdded.empty()) DeviceListStep(capAdded, true, true);
  if (!capRemoved.empty()) DeviceListStep(capRemoved, false, true);
  if (!playAdded.empty()) DeviceListStep(playAdded, true, false);
  if (!playRemoved.empty()) DeviceListStep(playRemoved, false, false);
  m_notify.Notify([&](IMeetingAudioShareNotify* n) { n->OnCapDeviceChange(capAdded, capRemoved); });
  m_notify.Notify([&](IMeetingAudioShareNotify* n) { n->OnPlayDeviceChange(playAdded, playRemoved); });
  AVShareComponent* av = GetObj()->GetAVShareComponent();
  if (!av) return;
  av->RestartAudioDevice();
  if (m_audioSettingPeers.empty()) return;
  const RemoteAudioParam param = LocalRemoteAudioParam();
  for (uint32_t peer : m_audioSettingPeers) SendAudioParam(local.dwUserID, peer, param);
}

void MeetingRoom::MeetingAudioShare::DeviceListStep(const std::list<std::wstring>& names, bool added, bool capture) {
  AVShareComponent* av = GetObj()->GetAVShareComponent();
  MeetingConfig* config = GetObj()->GetMeetingConfig();
  if (!av || !config) return;
  const AudioParam* stored = config->ReadAudioParam();
  if (!added) {
    const std::wstring current = stored ? (capture ? stored->strCapDevName : stored->strPlayDevName) : L"";
    if (std::find(names.begin(), names.end(), current) == names.end()) return;
    if (capture) ChooseCapDevice(names, false);
    else ChoosePlayDevice(false);
    return;
  }
  if (!capture) {
    if (av->GetPlayDeviceCount() <= 1) ChoosePlayDevice(true);
    return;
  }
  RoomUserInfo local;
  if (av->GetCapDeviceCount() > 1 && CopyLocalUser(&local) && local.audioChannel.bHasAudio == 1) {
    // One already captures: the new one is only told.
    AudioChannel channel;
    channel.bID = 0;
    channel.dwOperation = 2;
    channel.strName = local.audioChannel.strName;
    Room()->SetUserAVInfo(local.dwUserID, &channel, VideoChannelMap{}, -1);
    return;
  }
  ChooseCapDevice(names, true);
}

void MeetingRoom::MeetingAudioShare::ChooseCapDevice(const std::list<std::wstring>& names, bool added) {
  AVShareComponent* av = GetObj()->GetAVShareComponent();
  IAudioDevice* audio = av ? av->GetAudioDevice() : nullptr;
  RoomUserInfo local;
  if (!audio || !CopyLocalUser(&local)) return;
  audio->StopCapture();
  MeetingConfig* config = GetObj()->GetMeetingConfig();
  AudioParam param = config->ReadAudioParam() ? *config->ReadAudioParam() : AudioParam{};
  AudioChannel& channel = local.audioChannel;
  const int32_t count = av->GetCapDeviceCount();
  if (added || count >= 1) {
    channel.dwOperation = added ? 1 : 2;
    channel.bHasAudio = 1;
    param.nCapDevId = 0;
    const std::wstring name = added ? (names.empty() ? L"" : names.front()) : AudioDeviceName(av->GetLocalAVDevice(), true, 0);
    if (!name.empty()) channel.strName = param.strCapDevName = name;
    if (FAILED(audio->StartCapture(param.nCapDevId))) {
      KQ_LOG("AudioCapDeviceChange Start Audio Capture Device %d %ls Failed.\n", int(param.nCapDevId),
             param.strCapDevName.c_str());
    } else {
      audio->SetCapVolume(param.nCapVolume);
      channel.bHasAudio = 1;
      channel.dwCapDevIndex = uint32_t(param.nCapDevId);
      KQ_LOG("AudioCapDeviceChange Start Audio Capture Device %d %ls Success.\n", int(param.nCapDevId),
             param.strCapDevName.c_str());
    }
  } else {
    channel.dwOperation = 3;
    channel.bState = 0;
    channel.bHasAudio = 0;
    param.nCapDevId = -1;
    param.strCapDevName.clear();
  }
  GetObj()->GetUserManager()->UpdateUser(local);
  config->WriteAudioParam(param);
  Room()->SetUserAVInfo(local.dwUserID, &channel, VideoChannelMap{}, 0);
  if (added && local.bDataState == 2) BroadUserAudio(local.dwUserID, true);
}

void MeetingRoom::MeetingAudioShare::ChoosePlayDevice(bool added) {
  AVShareComponent* av = GetObj()->GetAVShareComponent();
  IAudioDevice* audio = av ? av->GetAudioDevice() : nullptr;
  if (!audio) return;
  audio->StopPlay();
  MeetingConfig* config = GetObj()->GetMeetingConfig();
  AudioParam param = config->ReadAudioParam() ? *config->ReadAudioParam() : AudioParam{};
  if (added || av->GetPlayDeviceCount() >= 1) {
    param.nPlayDevId = 0;
    const std::wstring name = AudioDeviceName(av->GetLocalAVDevice(), false, 0);
    if (!name.empty()) {
      audio->StartPlay(param.nPlayDevId);
      audio->SetPlayVolume(param.nPlayVolume);
      param.strPlayDevName = name;
      if (av->GetRecordState() == kAudioRecordPaused) av->PauseRestoreRecord();
    }
  } else {
    if (av->GetRecordState() == kAudioRecording) {
      av->PauseRestoreRecord();
      m_notify.Notify([](IMeetingAudioShareNotify* n) { n->OnRecordPausedNoPlayDevice(); });
    }
    param.nPlayDevId = 0;
    param.strPlayDevName.clear();
    audio->StopPlay();
  }
  config->WriteAudioParam(param);
}

// ---- audio test ----

void MeetingRoom::MeetingAudioShare::OnPlayingResult(int32_t result) {
  KQ_LOG("%s result=%d.\n", "meetingcore::MeetingRoom::MeetingAudioShare::OnPlayingResult", int(result));
  m_notify.Notify([&](IMeetingAudioShareNotify* n) { n->OnPlayingResult(result); });
}

void MeetingRoom::MeetingAudioShare::OnHowlChanged(int32_t result) {
  KQ_LOG("%s result=%u.\n", "meetingcore::MeetingRoom::MeetingAudioShare::OnHowlChanged", unsigned(result));
  m_notify.Notify([&](IMeetingAudioShareNotify* n) { n->OnHowlChanged(uint32_t(result)); });
}

}  // namespace meetingcore
