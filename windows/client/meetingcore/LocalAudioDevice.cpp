#include "windows/client/meetingcore/LocalAudioDevice.h"

#include <algorithm>
#include <iterator>

#include "Sonvix/waudio/AudioParamIds.h"
#include "base/wtypes.h"
#include "windows/client/base/LogStatement.h"
#include "windows/client/meetingcore/AppConfig.h"

namespace meetingcore {

namespace {

// A description is 256 wide characters, the name leading.
constexpr uint32_t kInfoChars = 256;

bool DeviceName(IAudioDevice* device, bool play, int32_t index, std::wstring* name) {
  wchar_t buffer[kInfoChars] = {};
  const HRESULT hr = play ? device->GetPlayDeviceInfo(index, buffer, sizeof buffer)
                          : device->GetCapDeviceInfo(index, buffer, sizeof buffer);
  if (FAILED(hr)) return false;
  buffer[kInfoChars - 1] = L'\0';
  *name = std::wstring(buffer).substr(0, LocalAudioDevice::kNameChars);
  return true;
}

void SortedDifference(std::vector<std::wstring> a, std::vector<std::wstring> b, std::list<std::wstring>* out) {
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(*out));
}

void SetParam4(IAudioDevice* device, uint32_t id, int32_t value) { device->SetParam(id, &value, sizeof value); }

}  // namespace

LocalAudioDevice::~LocalAudioDevice() {
  if (m_device) m_device->Release();
  m_device = nullptr;
}

bool LocalAudioDevice::AudioEnabled() const {
  if (!m_config) return true;
  ProductInfo* product = nullptr;
  if (!m_config->GetProductInfo(&product) || !product) return true;
  const bool enabled = product->roomConfig.bEnableAudio != 0;
  m_config->FreeProductInfo(product, false);
  return enabled;
}

bool LocalAudioDevice::FollowsSystem(bool play) const {
  if (!m_config) return false;
  AVDeviceNameRecord* names = nullptr;
  if (!m_config->GetDefaultDevices(&names) || !names) return false;
  const bool follows = play ? names->followSystemPlay : names->followSystemCapture;
  m_config->FreeDefaultDevices(names, false);
  return follows;
}

HRESULT LocalAudioDevice::CreateAudioComponent(IComponentFactory* factory) {
  KQ_LOG("%s()\n", "meetingcore::LocalAudioDevice::CreateAudioComponent");
  if (!AudioEnabled() || !factory) return E_FAIL;
  if (m_device) m_device->Release();
  m_device = nullptr;
  void* made = nullptr;
  const HRESULT hr = factory->CreateComponent(CLSID_AudioDevice, IID_IAudioDevice, nullptr, &made);
  if (FAILED(hr) || !made) return FAILED(hr) ? hr : E_FAIL;
  m_device = static_cast<IAudioDevice*>(made);
  return S_OK;
}

HRESULT LocalAudioDevice::Init(IComponentFactory* factory) {
  KQ_LOG("LocalAudioDevice::Init--------------------------------\n");
  if (!m_device) {
    const HRESULT hr = CreateAudioComponent(factory);
    if (hr != S_OK) {
      KQ_LOG("Create Audio Component Failed.\n");
      return hr;
    }
  }
  bool mute = false;
  KQ_LOG("GetCapMute.\n");
  if (m_device->GetCapMute(&mute) == S_OK) m_capMute = mute;
  KQ_LOG("GetPlayMute.\n");
  if (m_device->GetPlayMute(&mute) == S_OK) m_playMute = mute;
  KQ_LOG("LoadAudioDevice.\n");
  LoadAudioDevice();
  KQ_LOG("LocalAudioDevice::Init--------------------------------\n");
  return S_OK;
}

void LocalAudioDevice::ReleaseAudioComponent() {
  if (!m_device) return;
  KQ_LOG("LocalAudioDevice::ReleaseAudioComponent.\n");
  m_device->StopAudioDevice();
  KQ_LOG("LocalAudioDevice::ReleaseAudioComponent 2.\n");
  m_device->Release();
  m_device = nullptr;
}

void LocalAudioDevice::Release() {
  ReleaseAudioComponent();
  ClearNames();
}

void LocalAudioDevice::LoadAudioDevice() { Enumerate(&m_capNames, &m_playNames); }

void LocalAudioDevice::TakeComponentOf(const LocalAudioDevice& source, int32_t* changed) {
  if (m_device == source.m_device) return;
  if (m_device) m_device->Release();
  m_device = nullptr;
  if (source.m_device) source.m_device->QueryInterface(IID_IAudioDevice, reinterpret_cast<void**>(&m_device));
  if (changed) *changed = 1;
}

void LocalAudioDevice::CopyTo(LocalAudioDevice* target, int32_t* changed) {
  if (changed) *changed = 0;
  if (!target || target == this) return;
  target->TakeComponentOf(*this, changed);
  target->m_capNames = m_capNames;
  target->m_playNames = m_playNames;
}

void LocalAudioDevice::ClearNames() {
  m_capNames.clear();
  m_playNames.clear();
}

void LocalAudioDevice::Enumerate(std::vector<std::wstring>* capture, std::vector<std::wstring>* play) {
  capture->clear();
  play->clear();
  if (!m_device) return;
  // A refused name stays an empty entry: every later device keeps its index.
  for (int32_t i = 0, n = m_device->GetCapDevicesCount(); i < n; ++i) {
    std::wstring name;
    DeviceName(m_device, false, i, &name);
    capture->push_back(name);
  }
  for (int32_t i = 0, n = m_device->GetPlayDevicesCount(); i < n; ++i) {
    std::wstring name;
    DeviceName(m_device, true, i, &name);
    play->push_back(name);
  }
}

void LocalAudioDevice::GetDeviceLists(std::list<std::wstring>* capAdded, std::list<std::wstring>* capRemoved,
                                      std::list<std::wstring>* playAdded, std::list<std::wstring>* playRemoved) {
  for (std::list<std::wstring>* out : {capAdded, capRemoved, playAdded, playRemoved}) out->clear();
  if (!AudioEnabled()) return;
  std::vector<std::wstring> capture, play;
  Enumerate(&capture, &play);
  SortedDifference(capture, m_capNames, capAdded);
  SortedDifference(m_capNames, capture, capRemoved);
  SortedDifference(play, m_playNames, playAdded);
  SortedDifference(m_playNames, play, playRemoved);
  m_capNames = std::move(capture);
  m_playNames = std::move(play);
}

bool LocalAudioDevice::GetCapDeviceName(int32_t index, std::wstring* name) {
  return m_device && name && DeviceName(m_device, false, index, name);
}

bool LocalAudioDevice::GetPlayDeviceName(int32_t index, std::wstring* name) {
  return m_device && name && DeviceName(m_device, true, index, name);
}

int32_t LocalAudioDevice::GetCapDeviceIndex(const std::wstring& name) const {
  const auto at = std::find(m_capNames.begin(), m_capNames.end(), name);
  return at == m_capNames.end() ? -1 : int32_t(at - m_capNames.begin());
}

int32_t LocalAudioDevice::GetPlayDeviceIndex(const std::wstring& name) const {
  const auto at = std::find(m_playNames.begin(), m_playNames.end(), name);
  return at == m_playNames.end() ? -1 : int32_t(at - m_playNames.begin());
}

HRESULT LocalAudioDevice::StartCapture(int32_t index) {
  if (!m_device) return E_FAIL;
  const int32_t device = FollowsSystem(false) ? kSystemDefault : index;
  m_device->StopCapture();
  const HRESULT hr = m_device->StartCapture(device);
  KQ_LOG("LocalAudioDevice::StartCapture Start Audio Capture Device %d %s.\n", device,
         FAILED(hr) ? "Failed" : "Successed");
  return hr;
}

HRESULT LocalAudioDevice::StartPlay(int32_t index) {
  if (!m_device) return E_FAIL;
  const int32_t device = FollowsSystem(true) ? kSystemDefault : index;
  m_device->StopPlay();
  const HRESULT hr = m_device->StartPlay(device);
  KQ_LOG("LocalAudioDevice::StartPlay Start Audio Play Device %d %s.\n", index, FAILED(hr) ? "Failed" : "Successed");
  return hr;
}

HRESULT LocalAudioDevice::SetCapMute(bool mute) {
  if (!m_device) return E_FAIL;
  KQ_LOG("LocalAudioDevice::SetCapMute:%d.\n", int(mute));
  m_capMute = mute;
  return m_device->SetCapMute(mute);
}

HRESULT LocalAudioDevice::SetPlayMute(bool mute) {
  if (!m_device) return E_FAIL;
  KQ_LOG("LocalAudioDevice::SetPlayMute:%d.\n", int(mute));
  m_playMute = mute;
  return m_device->SetPlayMute(mute);
}

HRESULT LocalAudioDevice::SetPlaySoftMute(int32_t value) {
  if (!m_device) return E_FAIL;
  KQ_LOG("LocalAudioDevice::SetPlaySoftMute:%d.\n", int(value));
  m_playMute = value != 0;
  return m_device->SetPlaySoftMute(value != 0);
}

HRESULT LocalAudioDevice::SetCapVolume(int32_t volume) { return m_device ? m_device->SetCapVolume(volume) : E_FAIL; }

HRESULT LocalAudioDevice::SetPlayVolume(int32_t volume) { return m_device ? m_device->SetPlayVolume(volume) : E_FAIL; }

int LocalAudioDevice::ApplyAudioParam(AudioParam* param) {
  if (!m_device || !param) return 0;
  if (param->nEncoderID > 7) param->nEncoderID = 6;
  m_device->SetAudioEngine(param->nAudioEngine);
  m_device->SetCapInputType(param->nCapInput);
  m_device->SetCapVolume(param->nCapVolume);
  m_device->SetPlayVolume(param->nPlayVolume);
  SetParam4(m_device, kAudioParamAec, param->nAEC);
  SetParam4(m_device, kAudioParamAns, param->nANS);
  SetParam4(m_device, kAudioParamVad, param->nVAD);
  SetParam4(m_device, kAudioParamAgc, param->nAGC);
  SetParam4(m_device, kAudioParamEncoderId, param->nEncoderID);
  SetParam4(m_device, kAudioParamAutoCapVolume, param->nCapVolumeAutoAdjust);
  SetParam4(m_device, kAudioParamHowlDetect, param->nHowlDetect);
  return 1;
}

int32_t ResolveDeviceIndex(LocalAudioDevice* device, const AudioParam& param, bool play) {
  if (!device || !device->Component()) return -1;
  int32_t index = play ? param.nPlayDevId : param.nCapDevId;
  const std::wstring& stored = play ? param.strPlayDevName : param.strCapDevName;
  std::wstring present;
  if (!(play ? device->GetPlayDeviceName(index, &present) : device->GetCapDeviceName(index, &present))) present.clear();
  // Stored names are kept cut as the lists are.
  if (present != stored.substr(0, LocalAudioDevice::kNameChars))
    index = play ? device->GetPlayDeviceIndex(stored.substr(0, LocalAudioDevice::kNameChars))
                 : device->GetCapDeviceIndex(stored.substr(0, LocalAudioDevice::kNameChars));
  IAudioDevice* component = device->Component();
  const int32_t count = play ? component->GetPlayDevicesCount() : component->GetCapDevicesCount();
  if (count <= 0) return -1;
  if (index < 0 || index >= count) index = 0;
  return index;
}

void StartAudioDevice(LocalAudioDevice* device, AudioParam* param) {
  if (!device || !param) return;
  param->nCapDevId = ResolveDeviceIndex(device, *param, false);
  if (std::wstring name; device->GetCapDeviceName(param->nCapDevId, &name)) param->strCapDevName = name;
  param->nPlayDevId = ResolveDeviceIndex(device, *param, true);
  if (std::wstring name; device->GetPlayDeviceName(param->nPlayDevId, &name)) param->strPlayDevName = name;
  const HRESULT capture = device->StartCapture(param->nCapDevId);
  const HRESULT play = device->StartPlay(param->nPlayDevId);
  // A start answers 0 or another code that is not negative.
  if (FAILED(capture) && FAILED(play)) {
    KQ_LOG("StartAudioDevice: cap_dev_index：%d ,play_dev_index：%d failure\n", param->nCapDevId,
           param->nPlayDevId);
    return;
  }
  device->ApplyAudioParam(param);
}

}  // namespace meetingcore
