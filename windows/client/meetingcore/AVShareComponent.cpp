#include "windows/client/meetingcore/AVShareComponent.h"

#include "base/wtypes.h"
#include "windows/client/base/LogStatement.h"
#include "windows/client/meetingcore/KQApplication.h"

namespace meetingcore {

namespace {

std::wstring CapName(ILocalAVDevice* devices, int index, bool play) {
  wchar_t name[260] = {};
  if (play)
    devices->GetPlayDeviceInfo(index, name, 260);
  else
    devices->GetCapDeviceInfo(index, name, 260);
  name[259] = 0;
  return name;
}

}  // namespace

AVShareComponent::~AVShareComponent() {
  if (!m_devices) return;
  m_devices->RemoveAudioDeviceChangeNotify(this);
  m_devices->RemoveVideoDeviceChangeNotify(this);
  m_devices->RemoveSystemDefaultDeviceChangeNotify(this);
}

int AVShareComponent::Init(commonutil::AppMsgPump* pump, IMeetingDataContainer* container) {
  IAppComponent* components = KQApplication::GetInstance()->GetAppComponent();
  ILocalAVDevice* devices = components ? components->GetAVDevice() : nullptr;
  if (!pump || !container || !devices) return E_FAIL;
  m_pump = pump;
  m_container = container;
  m_devices = devices;
  // Meetings join from their own threads: copy the record under the configuration's lock.
  IAppConfig* config = KQApplication::GetInstance()->GetAppConfig();
  AudioParam* stored = nullptr;
  if (config && config->GetAudioParam(&stored) && stored) {
    m_audioParam = *stored;
    config->FreeAudioParam(stored, false);
  }
  m_videoDevice = devices->GetDefaultVideoDevice();
  devices->AddAudioDeviceChangeNotify(this);
  devices->AddVideoDeviceChangeNotify(this);
  devices->AddSystemDefaultDeviceChangeNotify(this);
  return 0;
}

IAudioDevice* AVShareComponent::GetAudioDevice() { return m_devices ? m_devices->GetAudioDevice() : nullptr; }

void AVShareComponent::OnApplyAudioParam(const AudioParam& param) {
  const bool capChanged =
      param.nCapDevId != m_audioParam.nCapDevId || param.strCapDevName != m_audioParam.strCapDevName;
  const bool playChanged =
      param.nPlayDevId != m_audioParam.nPlayDevId || param.strPlayDevName != m_audioParam.strPlayDevName;
  m_audioParam = param;
  KQ_LOG("AVShareComponent::OnApplyAudioParam cap:%d, play:%d, capVolume:%d, playVolume:%d.\n", int(param.nCapDevId),
         int(param.nPlayDevId), int(param.nCapVolume), int(param.nPlayVolume));
  if (capChanged) SaveCapDevice(param.nCapDevId, false);
  if (playChanged) SavePlayDevice(param.nPlayDevId, false);
}

void AVShareComponent::OnApplyVideoParam(int deviceId, const VideoParam& param) {
  // Only a camera the meeting has open takes parameters.
  if (m_devices && deviceId == m_videoDevice && m_devices->GetVideoDeviceIndexByID(deviceId) >= 0)
    m_devices->ApplyVideoParam(deviceId, param);
}

void AVShareComponent::OnSetDefaultVideoDevice(int deviceId) {
  if (!m_devices || deviceId == m_videoDevice || m_devices->GetVideoDeviceIndexByID(deviceId) < 0) return;
  m_videoDevice = deviceId;
  KQ_LOG("AVShareComponent::OnSetDefaultVideoDevice Default ID=%d.\n", deviceId);
}

void AVShareComponent::SaveCapDevice(int index, bool userChoice) {
  if (!m_devices) return;
  IAppConfig* config = KQApplication::GetInstance()->GetAppConfig();
  const std::wstring name = CapName(m_devices, index, false);
  AudioParam stored = config->GetAudioParamRef() ? *config->GetAudioParamRef() : AudioParam{};
  stored.nCapDevId = index;
  stored.strCapDevName = name;
  config->SetAudioParam(stored);
  AVDeviceNameRecord names = config->GetDefaultDevicesRef() ? *config->GetDefaultDevicesRef() : AVDeviceNameRecord{};
  names.audioCapture = name;
  if (userChoice) names.followSystemCapture = false;
  config->SetDefaultDevices(names);
}

void AVShareComponent::SavePlayDevice(int index, bool userChoice) {
  if (!m_devices) return;
  IAppConfig* config = KQApplication::GetInstance()->GetAppConfig();
  const std::wstring name = CapName(m_devices, index, true);
  AudioParam stored = config->GetAudioParamRef() ? *config->GetAudioParamRef() : AudioParam{};
  stored.nPlayDevId = index;
  stored.strPlayDevName = name;
  config->SetAudioParam(stored);
  AVDeviceNameRecord names = config->GetDefaultDevicesRef() ? *config->GetDefaultDevicesRef() : AVDeviceNameRecord{};
  names.audioPlay = name;
  if (userChoice) names.followSystemPlay = false;
  config->SetDefaultDevices(names);
}

void AVShareComponent::SaveCapVolume(int volume) {
  IAppConfig* config = KQApplication::GetInstance()->GetAppConfig();
  AudioParam stored = config->GetAudioParamRef() ? *config->GetAudioParamRef() : AudioParam{};
  stored.nCapVolume = volume;
  config->SetAudioParam(stored);
}

void AVShareComponent::SavePlayVolume(int volume) {
  IAppConfig* config = KQApplication::GetInstance()->GetAppConfig();
  AudioParam stored = config->GetAudioParamRef() ? *config->GetAudioParamRef() : AudioParam{};
  stored.nPlayVolume = volume;
  config->SetAudioParam(stored);
}

}  // namespace meetingcore
