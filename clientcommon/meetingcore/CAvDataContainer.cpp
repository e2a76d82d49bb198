#include "clientcommon/meetingcore/CAvDataContainer.h"

#include <algorithm>
#include <string>

#include "Sonvix/wmultiavmp/IMultiAVMP.h"
#include "base/charset.h"
#include "clientcommon/meetingcore/CConfDataContainer.h"
#include "clientcommon/meetingcore/ConfConfig.h"
#include "clientcommon/meetingcore/CoreLog.h"
#include "clientcommon/meetingcore/MediaParamRecords.h"
#include "gantrel/framework/componentfactory.h"

namespace {

constexpr uint32_t kAudioInfoChars = kAudioDeviceInfoBytes / sizeof(wchar_t);

// The UTF-8 form of a device name, cut to the store's length; empty when it does not
// convert.
std::string DeviceNameUtf8(const wchar_t* name) {
  char text[CAvDataContainer::kNameBytes] = {};
  if (!name || !*name) return {};
  if (WBASELIB::WideToUtf8(name, text, sizeof text) == 0) return {};
  text[sizeof text - 1] = '\0';
  return text;
}

// The name leading an audio device description, or false when the engine refuses.
bool AudioDeviceName(IAudioDevice* device, int32_t index, bool capture, std::string* out) {
  wchar_t info[kAudioInfoChars] = {};
  const HRESULT result = capture ? device->GetCapDeviceInfo(index, info, kAudioDeviceInfoBytes)
                                 : device->GetPlayDeviceInfo(index, info, kAudioDeviceInfoBytes);
  if (FAILED(result)) return false;
  info[kAudioInfoChars - 1] = L'\0';
  *out = DeviceNameUtf8(info);
  return true;
}

template <class T>
T* AtPosition(const std::map<int32_t, T*>& map, int32_t position) {
  if (position < 0 || position >= int32_t(map.size())) return nullptr;
  return std::next(map.begin(), position)->second;
}

template <class T>
T* ById(const std::map<int32_t, T*>& map, int32_t id) {
  const auto found = map.find(id);
  return found == map.end() ? nullptr : found->second;
}

void SetParam4(IAudioDevice* device, uint32_t id, int32_t value) { device->SetParam(id, &value, sizeof value); }

}  // namespace

Video_Param MakeVideoDeviceParam(const VideoParam& param, int32_t id, const RoomConfig& room) {
  Video_Param out;
  out.CapParam = Video_Capture_Param{};
  out.EncParam = Video_Encoder_Param{};
  out.profile = 1;
  Video_Capture_Param& cap = out.CapParam;
  cap.nCapDevIndex = id;
  cap.nWidth = param.nWidth;
  cap.nHeight = param.nHeigth;
  cap.nFrameRate = param.nFrameRate;
  cap.nVideoInputIndex = param.nVideoInput;
  cap.nVideoStandand = param.nVideoStandand;
  cap.bVideoDenoise = param.bDenoise;
  cap.bVFlip = param.bVSlip;
  cap.bHFlip = param.bHFlip;
  cap.nVideoCsp = param.nVideoCsp;
  Video_Encoder_Param& enc = out.EncParam;
  enc.rotationAngle = param.nRotationAngle;
  enc.nEncoderID = param.nEncoderID;
  enc.nVBRQuality = param.nVBRQuality;
  enc.nKeyFrameInterval = param.nKeyFrameInterval;
  enc.svc.nFrameRate[0] = param.nFrameRate;
  enc.svc.nBitrate[0][0] = uint32_t(param.nBitrate);
  // The width and height compare unsigned, as the room's limits are.
  if (uint32_t(cap.nWidth) > room.dwVideoWidth) cap.nWidth = int32_t(room.dwVideoWidth);
  if (uint32_t(cap.nHeight) > room.dwVideoHeight) cap.nHeight = int32_t(room.dwVideoHeight);
  enc.nEncoderMode = param.nEncoderMode == 1 ? 1 : 2;
  out.profile = 0;
  return out;
}

HRESULT SetVideoDeviceParamLogged(IVideoDevice* device, const Video_Param& param) {
  const HRESULT result = device->SetParam(&param);
  const Video_Capture_Param& cap = param.CapParam;
  const Video_Encoder_Param& enc = param.EncParam;
  meetingcore::CoreLog(
      "= SetVideoParam =====>\nresult:%d, Proflie:%d.\nCapParam.nCapDevIndex:%d, CapParam.nWidth:%d, "
      "CapParam.nHeight:%d, CapParam.nFrameRate:%d, CapParam.nVideoInputIndex:%d, CapParam.nVideoStandand:%d, "
      "CapParam.bVideoDenoise:%d CapParam.bVFlip:%d.\nCapParam.bHFlip:%d.\n",
      int(result), param.profile, cap.nCapDevIndex, cap.nWidth, cap.nHeight, cap.nFrameRate, cap.nVideoInputIndex,
      cap.nVideoStandand, cap.bVideoDenoise, cap.bVFlip, cap.bHFlip);
  meetingcore::CoreLog(
      "EncParam.nEncoderID:%d, EncParam.nEncoderMode:%d, EncParam.nVBRQuality:%d, EncParam.nKeyFrameInterval:%d, "
      "EncParam.nSliceMaxSize:%d, EncParam.nEncoderProfile:%d, <=====================\n",
      enc.nEncoderID, enc.nEncoderMode, enc.nVBRQuality, enc.nKeyFrameInterval, enc.nSliceMaxSize,
      enc.nEncoderProfile);
  return result;
}

CAvDataContainer* CAvDataContainer::GetInstance() {
  static CAvDataContainer store;
  return &store;
}

void CAvDataContainer::CreateAudioComponent() {
  meetingcore::CoreLog("%s()\n", "CreateAudioComponent");
  if (!m_container || !m_container->GetConfConfig() || !m_container->GetComponentFactory()) return;
  ClientConfig config;
  m_container->GetClientConfig(&config);
  ReleaseAudioComponent();
  if (!config.config.bEnableAudio) return;
  meetingcore::CoreLog("Creating audio device.\n");
  void* made = nullptr;
  if (FAILED(m_container->GetComponentFactory()->CreateComponent(CLSID_AudioDevice, IID_IAudioDevice, nullptr,
                                                                 &made)) ||
      !made) {
    meetingcore::CoreLog("Create Audio Device Component Failed.\n");
    return;
  }
  m_pAudioDevice = static_cast<IAudioDevice*>(made);
}

void CAvDataContainer::ReleaseAudioComponent() {
  if (!m_pAudioDevice) return;
  m_pAudioDevice->StopAudioDevice();
  m_pAudioDevice->Release();
  m_pAudioDevice = nullptr;
  meetingcore::CoreLog("Release audio device.\n");
}

HRESULT CAvDataContainer::StartCapture(int32_t index) {
  if (!m_pAudioDevice) return E_FAIL;
  m_pAudioDevice->StopCapture();
  const HRESULT result = m_pAudioDevice->StartCapture(index);
  meetingcore::CoreLog("CAvDataContainer::StartCapture index:%d, hr:%d.\n", index, int(result));
  return result;
}

HRESULT CAvDataContainer::StartPlay(int32_t index) {
  if (!m_pAudioDevice) return 1;
  m_pAudioDevice->StopPlay();
  const HRESULT result = m_pAudioDevice->StartPlay(index);
  meetingcore::CoreLog("CAvDataContainer::StartPlay index:%d, hr:%d.\n", index, int(result));
  return result;
}

int32_t CAvDataContainer::GetAudioDeviceCount(bool capture) {
  if (!m_pAudioDevice) return 0;
  return capture ? m_pAudioDevice->GetCapDevicesCount() : m_pAudioDevice->GetPlayDevicesCount();
}

bool CAvDataContainer::GetAudioDeviceName(int32_t index, std::string* out, bool capture) {
  if (!m_pAudioDevice || !out) return false;
  return AudioDeviceName(m_pAudioDevice, index, capture, out);
}

void CAvDataContainer::LoadAudioDevice() {
  meetingcore::CoreLog("CAvDataContainer::LoadAudioDevice.\n");
  m_capNames.clear();
  m_playNames.clear();
  if (!m_pAudioDevice) return;
  const int32_t captures = m_pAudioDevice->GetCapDevicesCount();
  meetingcore::CoreLog("LoadAudioCapDevice::m_pAudioDevice->GetCapDevicesCount() = %d\n", captures);
  for (int32_t i = 0; i < captures; ++i) {
    std::string name;
    AudioDeviceName(m_pAudioDevice, i, true, &name);
    m_capNames.push_back(name);
  }
  const int32_t plays = m_pAudioDevice->GetPlayDevicesCount();
  meetingcore::CoreLog("LoadAudioPlayDevice::m_pAudioDevice->GetPlayDevicesCount() = %d\n", plays);
  for (int32_t i = 0; i < plays; ++i) {
    std::string name;
    AudioDeviceName(m_pAudioDevice, i, false, &name);
    m_playNames.push_back(name);
  }
}

int32_t CAvDataContainer::FindAudioDeviceIndex(const std::string& name, bool capture) const {
  const std::vector<std::string>& names = capture ? m_capNames : m_playNames;
  const auto found = std::find(names.begin(), names.end(), name);
  return found == names.end() ? -1 : int32_t(found - names.begin());
}

int32_t CAvDataContainer::ApplyAudioDeviceParam(const AudioParam& param, bool applyVolumes) {
  if (!m_pAudioDevice) return 0;
  meetingcore::CoreLog(
      "----->\nparam.nCapDevIndex:%d.param.strLastCapDevName:%s.param.nPlayDevIndex:%d.param.strLastPlayDevName:%s."
      "param.bAudioEngine:%d.param.nCapInput:%d.param.nCapVolume:%d.param.nHowlDetect:%d.param.nPlayVolume:%d. "
      "<-----\n",
      param.nCapDevIndex, param.strLastCapDevName.c_str(), param.nPlayDevIndex, param.strLastPlayDevName.c_str(),
      param.bAudioEngine, param.nCapInput, param.nCapVolume, param.nHowlDetect, param.nPlayVolume);
  m_pAudioDevice->SetAudioEngine(param.bAudioEngine);
  m_pAudioDevice->SetCapInputType(param.nCapInput);
  if (applyVolumes) {
    m_pAudioDevice->SetCapVolume(param.nCapVolume);
    m_pAudioDevice->SetPlayVolume(param.nPlayVolume);
    m_pAudioDevice->SetCapMute(param.nCapVolume == 0);
    m_pAudioDevice->SetPlayMute(param.nPlayVolume == 0);
  }
  meetingcore::CoreLog(
      "=======>\nparam.nAEC:%d.param.nANS:%d.param.nVAD:%d.param.nAGC:%d.param.nEncoderID:%d."
      "param.bCapVolumeAutoAdjust:%d.param.nHowlDetect:%d <======\n",
      param.nAEC, param.nANS, param.nVAD, param.nAGC, param.nEncoderID, param.bCapVolumeAutoAdjust,
      param.nHowlDetect);
  SetParam4(m_pAudioDevice, kAudioParamAec, param.nAEC);
  SetParam4(m_pAudioDevice, kAudioParamAns, param.nANS);
  SetParam4(m_pAudioDevice, kAudioParamVad, param.nVAD);
  SetParam4(m_pAudioDevice, kAudioParamAgc, param.nAGC);
  SetParam4(m_pAudioDevice, kAudioParamEncoderId, param.nEncoderID);
  const uint8_t autoAdjust = param.bCapVolumeAutoAdjust;
  m_pAudioDevice->SetParam(kAudioParamAutoCapVolume, &autoAdjust, sizeof autoAdjust);
  SetParam4(m_pAudioDevice, kAudioParamHowlDetect, param.nHowlDetect);
  if (m_container && m_container->m_pMultiAVMP) m_container->m_pMultiAVMP->EnableWinSizeAdaptive(1, "0", 1);
  return 0;
}

void CAvDataContainer::CreateVideoDeviceComponent(bool refresh) {
  meetingcore::CoreLog("%s()\n", "CreateVideoDeviceComponent");
  IComponentFactory* factory = m_container ? m_container->GetComponentFactory() : nullptr;
  if (!factory) {
    meetingcore::CoreLog("CreateVideoDeviceComponent IComponentFactory Failed.\n");
    return;
  }
  ClientConfig config;
  m_container->GetClientConfig(&config);
  if (!config.config.bEnableVideo) {
    meetingcore::CoreLog("CreateVideoDeviceComponent cfg.config.bEnableVideo.\n");
    return;
  }
  for (int32_t i = 0;; ++i) {
    void* made = nullptr;
    if (FAILED(factory->CreateComponent(CLSID_VideoDevice, IID_IVideoDevice, nullptr, &made)) || !made) {
      meetingcore::CoreLog("Create Video Device Component Failed.\n");
      return;
    }
    auto* device = static_cast<IVideoDevice*>(made);
    meetingcore::CoreLog("Create Video Device Component sccuess. pVideoDevice %d \n", i);
    if (m_nVideoDevCount == 0) {
      if (refresh) device->NotifyCapDeviceChange();
      m_nVideoDevCount = device->GetCapDevicesCount();
      meetingcore::CoreLog("Create Video Device Component sccuess.   m_nVideoDevCount [%d]\n", m_nVideoDevCount);
      if (m_nVideoDevCount <= 0) {
        m_nVideoDevCount = 0;
        device->Release();
        return;
      }
      m_nVideoDevCount = std::min(m_nVideoDevCount, kMaxVideoDevices);
      if (!config.config.bEnableMultiVideo) m_nVideoDevCount = 1;
      for (VideoCapDevInfo& camera : m_cameras) camera = VideoCapDevInfo{};
      m_nValidCameras = std::clamp(device->GetCurCapDeviceInfo(m_cameras, kCameraTableSize), 0, kCameraTableSize);
    }
    // A camera without a description has no id to be kept under.
    if (i >= m_nValidCameras || !AddVideoDevice(m_cameras[i].nDevIndex, device)) {
      meetingcore::CoreLog("Video device %d has no camera of its own: released.\n", i);
      device->Release();
      return;
    }
    void* render = nullptr;
    if (SUCCEEDED(device->QueryInterface(IID_IVideoRenderManager, &render))) {
      meetingcore::CoreLog("pVideoRender IID_IVideoRenderManager .\n");
      if (render) {
        meetingcore::CoreLog("pVideoRender AddRenderManager .\n");
        auto* manager = static_cast<IVideoRenderManager*>(render);
        if (!AddRenderManager(m_cameras[i].nDevIndex, manager)) manager->Release();
      }
    } else {
      meetingcore::CoreLog("Query Local VideoRenderManager Interface Failed.\n");
    }
    if (m_videoDevices.empty() || i + 1 >= m_nVideoDevCount) return;
  }
}

bool CAvDataContainer::AddVideoDevice(int32_t id, IVideoDevice* device) {
  if (!device || !m_videoDevices.emplace(id, device).second) return false;
  meetingcore::CoreLog("Device Data Add VideoDevice ID = %d.\n", id);
  return true;
}

bool CAvDataContainer::AddRenderManager(int32_t id, IVideoRenderManager* manager) {
  if (!manager || !m_renderManagers.emplace(id, manager).second) return false;
  meetingcore::CoreLog("Device Data Add RenderManager ID = %d.\n", id);
  return true;
}

IVideoDevice* CAvDataContainer::GetVideoDeviceByIndex(int32_t position) const {
  return AtPosition(m_videoDevices, position);
}

IVideoDevice* CAvDataContainer::GetVideoDeviceByID(int32_t id) const { return ById(m_videoDevices, id); }

int32_t CAvDataContainer::GetVideoDeviceID(int32_t position) const {
  if (position < 0 || position >= int32_t(m_videoDevices.size())) return -1;
  return std::next(m_videoDevices.begin(), position)->first;
}

IVideoRenderManager* CAvDataContainer::GetRenderManagerByIndex(int32_t position) const {
  return AtPosition(m_renderManagers, position);
}

IVideoRenderManager* CAvDataContainer::GetRenderManagerByID(int32_t id) const { return ById(m_renderManagers, id); }

bool CAvDataContainer::GetVideoDeviceInfo(int32_t id, VideoCapDevInfo* out) const {
  for (int32_t i = 0; i < m_nValidCameras; ++i) {
    if (m_cameras[i].nDevIndex != id) continue;
    if (out) *out = m_cameras[i];
    return true;
  }
  return false;
}

int32_t CAvDataContainer::FindVideoDeviceByName(const wchar_t* text) const {
  if (!text) return -1;
  for (const CameraDescription& camera : Cameras())
    if (camera.name.find(text) != std::wstring::npos) return camera.id;
  return -1;
}

std::vector<CameraDescription> CAvDataContainer::Cameras() const {
  std::vector<CameraDescription> out;
  for (int32_t i = 0; i < m_nValidCameras; ++i) {
    const VideoCapDevInfo& camera = m_cameras[i];
    out.push_back({camera.nDevIndex, std::wstring(camera.szName, wcsnlen(camera.szName, kVideoDeviceTextChars))});
  }
  return out;
}

bool CAvDataContainer::SetVideoDeviceParam(int32_t id) {
  IVideoDevice* device = GetVideoDeviceByID(id);
  if (!device || !m_container || !m_container->GetConfConfig()) return false;
  VideoParam stored;
  m_container->ReadVideoParam(&stored, uint8_t(id));
  ClientConfig config;
  m_container->GetClientConfig(&config);
  const HRESULT result = SetVideoDeviceParamLogged(device, MakeVideoDeviceParam(stored, id, config.config));
  if (m_container->m_pMultiAVMP)
    m_container->m_pMultiAVMP->EnableWinSizeAdaptive(2, std::to_string(id).c_str(), 1);
  return result >= 0;
}

void CAvDataContainer::EnableVideoDevices(bool enable) {
  for (const auto& [id, device] : m_videoDevices) device->Enable(enable);
}

void CAvDataContainer::ReleaseRenderManagers() {
  for (const auto& [id, manager] : m_renderManagers) {
    manager->Release();
    meetingcore::CoreLog("Device Data Release RenderManager ID = %d.\n", id);
  }
  m_renderManagers.clear();
}

void CAvDataContainer::ReleaseVideoDevices() {
  for (const auto& [id, device] : m_videoDevices) {
    device->StopCapture();
    device->Release();
    meetingcore::CoreLog("Device Data Release VideoDevice ID = %d.\n", id);
  }
  m_nVideoDevCount = 0;
  m_nValidCameras = 0;
  for (VideoCapDevInfo& camera : m_cameras) camera = VideoCapDevInfo{};
  m_videoDevices.clear();
}

void CAvDataContainer::ClearDeviceMaps() {
  m_videoDevices.clear();
  m_renderManagers.clear();
}
