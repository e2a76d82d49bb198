// The AV share component's local device operations: the audio and camera choices the
// room's actions pass on to the application's devices (which call every meeting back),
// the stored device names found again after a device change, capture restarted on the
// stored device, and the meeting's cameras as the video share reads them.
#include <cwchar>
#include <string>

#include "Sonvix/WAVDevice/IAudioDevice.h"
#include "windows/client/base/LogStatement.h"
#include "windows/client/meetingcore/AVShareComponent.h"
#include "windows/client/meetingcore/AppAVDevice.h"
#include "windows/client/meetingcore/IMeetingDataContainer.h"
#include "windows/client/meetingcore/MeetingConfig.h"
#include "windows/client/meetingcore/MeetingUserManager.h"

namespace meetingcore {

namespace {

void LogLocalDeviceEntry(const char* name) { KQ_LOG("%s()\n", name); }

// Copies a camera's text out of its fixed array. The capacity counts wide characters, and wcsnlen
// stops there, so a text that fills the whole array with no terminator is not read past its end.
std::wstring BoundedCameraText(const wchar_t* text, size_t capacity) { return std::wstring(text, wcsnlen(text, capacity)); }

}  // namespace

// Answers false when no application devices are set, otherwise whatever ApplyAudioParam answers.
// The setters that follow return nothing, so without devices they drop the request with only the
// entry line in the log.
bool AVShareComponent::SetAudioDeviceParam(const AudioParam& param) {
  LogLocalDeviceEntry("meetingcore::AVShareComponent::SetAudioDeviceParam");
  return m_appDevices && m_appDevices->ApplyAudioParam(param);
}

void AVShareComponent::SetEnableCapDevice(bool enable) {
  LogLocalDeviceEntry("meetingcore::AVShareComponent::SetEnableCapDevice");
  if (m_appDevices) m_appDevices->SetEnableCapDevice(enable);
}

void AVShareComponent::SetCapVolume(int32_t volume) {
  LogLocalDeviceEntry("meetingcore::AVShareComponent::SetCapVolume");
  if (m_appDevices) m_appDevices->SetCapVolume(volume);
}

void AVShareComponent::SelectCapDevice(int32_t index) {
  LogLocalDeviceEntry("meetingcore::AVShareComponent::SelectCapDevice");
  if (m_appDevices) m_appDevices->SelectCapDevice(index, false);
}

void AVShareComponent::SetEnablePlayDevice(bool enable) {
  LogLocalDeviceEntry("meetingcore::AVShareComponent::SetEnablePlayDevice");
  if (m_appDevices) m_appDevices->SetEnablePlayDevice(enable);
}

void AVShareComponent::SetPlayVolume(int32_t volume) {
  LogLocalDeviceEntry("meetingcore::AVShareComponent::SetPlayVolume");
  if (m_appDevices) m_appDevices->SetPlayVolume(volume);
}

void AVShareComponent::SelectPlayDevice(int32_t index) {
  LogLocalDeviceEntry("meetingcore::AVShareComponent::SelectPlayDevice");
  if (m_appDevices) m_appDevices->SelectPlayDevice(index, false);
}

void AVShareComponent::SetPlaySoftMute(bool mute) {
  LogLocalDeviceEntry("meetingcore::AVShareComponent::SetPlaySoftMute");
  if (m_appDevices) m_appDevices->SetPlaySoftMute(mute ? 1 : 0);
}

// Brings the stored device numbers back in line with the stored names after the device lists have
// changed; no device is started here. With "Mic" stored as capture number 2 and now found at place
// 0, nCapDevId becomes 0 and the settings are written back. A name that is no longer listed gives
// -1 and leaves its old number standing.
void AVShareComponent::RestartAudioDevice() {
  LogLocalDeviceEntry("meetingcore::AVShareComponent::RestartAudioDevice");
  MeetingConfig* config = m_container ? m_container->GetMeetingConfig() : nullptr;
  MeetingUserManager* users = Users();
  const AudioParam* stored = config ? config->ReadAudioParam() : nullptr;
  if (!stored || !users) return;
  // The stored record is only readable through this pointer, so the changes are made in a copy
  // that goes back whole through WriteAudioParam.
  AudioParam param = *stored;
  RoomUserInfo local;
  // Kept for the end: without a user record the settings are still written, but the default-filled
  // local must not be handed to UpdateUser as if it were real.
  const bool haveUser = users->CopyUser(0, &local);
  bool changed = false;
  const int32_t capture = GetAudioDeviceIndexByName(param.strCapDevName, true);
  if (capture >= 0 && capture != param.nCapDevId) {
    param.nCapDevId = capture;
    // The user's record takes the capture number only; a changed play number goes into the
    // settings alone.
    local.audioChannel.dwCapDevIndex = uint32_t(capture);
    changed = true;
  }
  const int32_t play = GetAudioDeviceIndexByName(param.strPlayDevName, false);
  if (play >= 0 && play != param.nPlayDevId) {
    param.nPlayDevId = play;
    changed = true;
  }
  // With both numbers unchanged nothing is written, so neither the settings nor the user's record
  // sees a needless update.
  if (!changed) return;
  config->WriteAudioParam(param);
  if (haveUser) users->UpdateUser(local);
}

// Starts capture on the stored device number without looking the name up again, so after a device
// change RestartAudioDevice has to correct the number first. Nothing happens for terminal type 16,
// without an audio component or stored settings, or when the stored number is negative, which
// means no device is chosen.
void AVShareComponent::RestartAudioCapture() {
  LogLocalDeviceEntry("meetingcore::AVShareComponent::RestartAudioCapture");
  if (IsLocalTerminalType16() || !m_audio.Component()) return;
  MeetingConfig* config = m_container ? m_container->GetMeetingConfig() : nullptr;
  const AudioParam* param = config ? config->ReadAudioParam() : nullptr;
  if (!param || param->nCapDevId < 0) return;
  // Number and name are copied out before StartCapture because param points into the settings' own
  // record, and the name is still needed for the log line after the call.
  const int32_t index = param->nCapDevId;
  const std::wstring name = param->strCapDevName;
  KQ_LOG("AVShareComponent::RestartAudioCapture Index = %d.\n", int(index));
  const HRESULT r = m_audio.StartCapture(index);
  KQ_LOG("AVShareComponent::RestartAudioCapture Start Audio Capture Device %s %s.\n",
         std::string(name.begin(), name.end()).c_str(), r < 0 ? "Failed" : "Successed");
}

// The result is a place in the current name list, so it holds only until that list changes. The
// comparison is exact, including case, and the first of several equal names wins: looking for "B"
// in "A", "B", "B" gives 1. No match gives -1, which callers must test before using it as an
// index.
int32_t AVShareComponent::GetAudioDeviceIndexByName(const std::wstring& name, bool capture) {
  LogLocalDeviceEntry("meetingcore::AVShareComponent::GetAudioDeviceIndexByName");
  const std::vector<std::wstring>& names = capture ? m_audio.CapNames() : m_audio.PlayNames();
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return int32_t(i);
  return -1;
}

void AVShareComponent::SetEnableVideo(bool enable) {
  LogLocalDeviceEntry("meetingcore::AVShareComponent::SetEnableVideo");
  if (m_appDevices) m_appDevices->SetEnableVideo(enable);
}

// A negative id is refused here, before the application's devices are asked.
bool AVShareComponent::SetDefaultVideoDevice(int32_t deviceId) {
  LogLocalDeviceEntry("meetingcore::AVShareComponent::SetDefaultVideoDevice");
  // The application's devices tell every meeting through OnSetDefaultVideoDevice.
  return deviceId >= 0 && m_appDevices && m_appDevices->SetDefaultVideoDevice(deviceId);
}

bool AVShareComponent::SetVideoDeviceParam(uint8_t deviceId, const VideoParam& param) {
  LogLocalDeviceEntry("meetingcore::AVShareComponent::SetVideoDeviceParam");
  return m_appDevices && m_appDevices->ApplyVideoParam(int(deviceId), param);
}

bool AVShareComponent::ApplyVideoParam(const VideoParam& param) {
  return m_appDevices && m_appDevices->ApplyVideoParam(param);
}

// Looks a camera up by its device id, which need not equal its place in the list. With ids 3, 5
// and 7, asking for 5 sets position to 1 and answers true; asking for 9 sets position to 3, one
// past the last, and answers false. Each output may be null, and on a miss identifier and name
// stay as the caller left them, so check the answer before using any of them.
bool AVShareComponent::GetVideoDeviceInfo(uint8_t deviceId, int32_t* position, std::wstring* identifier,
                                          std::wstring* name) {
  int32_t passed = 0;
  bool found = false;
  for (const VideoDeviceEntry& camera : m_video.Entries()) {
    if (camera.deviceId == int32_t(deviceId)) {
      if (identifier) *identifier = BoundedCameraText(camera.info.szUniqueId, kVideoDeviceTextChars);
      if (name) *name = BoundedCameraText(camera.info.szName, kVideoDeviceTextChars);
      found = true;
      break;
    }
    ++passed;
  }
  if (position) *position = passed;
  return found;
}

// Replaces the caller's list with the device ids in the order of Entries(), the same order
// GetVideoDeviceInfo counts in, so its position indexes this list as long as the cameras have not
// changed in between.
void AVShareComponent::GetVideoDeviceIndexList(std::vector<uint32_t>* ids) {
  if (!ids) return;
  ids->clear();
  for (const VideoDeviceEntry& camera : m_video.Entries()) ids->push_back(uint32_t(camera.deviceId));
}

}  // namespace meetingcore
