#include "windows/client/meetingcore/LocalVideoDevice.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <cwchar>

#include "base/Utf16Text.h"
#include "base/wtypes.h"

#include "windows/client/base/LogStatement.h"
#include "windows/client/meetingcore/MeetingCoreUtil.h"
#include "windows/client/meetingcore/VideoCaptureParamMaker.h"

namespace meetingcore {

std::wstring CameraNameOf(const VideoCapDevInfo& info) {
  return std::wstring(info.szName, wcsnlen(info.szName, kVideoDeviceTextChars));
}

std::wstring CameraIdOf(const VideoCapDevInfo& info) {
  return std::wstring(info.szUniqueId, wcsnlen(info.szUniqueId, kVideoDeviceTextChars));
}

VideoSize BackgroundPictureSize(int32_t width, int32_t height) {
  for (const VideoSize& size : VideoSizeTable)
    if (size.width >= width && size.height >= height) return size;
  return VideoSizeTable[std::size(VideoSizeTable) - 1];
}

std::string BackgroundPicturePath(const std::wstring& folder, VideoSize size, int32_t picture) {
  std::string path;
  if (!folder.empty() && !WBASELIB::WideToUtf8String(folder, &path)) return "";
  char tail[64];
  std::snprintf(tail, sizeof tail, "%d_%d/vbg_%d.jpg", int(size.width), int(size.height), int(picture));
  return path + tail;
}

Video_Param ToVideoParam(const VideoCaptureParam& param) {
  const auto word = [&](size_t at) { return int32_t(param.words[at]); };
  Video_Param out;
  out.profile = word(kCapWordMode);
  out.CapParam.nCapDevIndex = word(kCapWordDevice);
  out.CapParam.nWidth = word(kCapWordWidth);
  out.CapParam.nHeight = word(kCapWordHeight);
  out.CapParam.nFrameRate = word(kCapWordFrameRate);
  out.CapParam.nVideoInputIndex = word(kCapWordInput);
  out.CapParam.nVideoStandand = word(kCapWordStandard);
  out.CapParam.bVideoDenoise = uint8_t(word(kCapWordDenoise) != 0);
  out.CapParam.bVFlip = uint8_t(word(kCapWordVFlip) != 0);
  out.CapParam.bHFlip = uint8_t(word(kCapWordHFlip) != 0);
  out.EncParam.nEncoderID = word(kCapWordEncoderId);
  out.EncParam.nEncoderMode = word(kCapWordEncoderMode);
  out.EncParam.nVBRQuality = word(kCapWordVbrQuality);
  out.EncParam.nKeyFrameInterval = word(kCapWordKeyInterval);
  out.EncParam.svc.nWidth[0] = out.CapParam.nWidth;
  out.EncParam.svc.nHeight[0] = out.CapParam.nHeight;
  out.EncParam.svc.nFrameRate[0] = word(kCapWordEncoderFrameRate);
  out.EncParam.svc.nBitrate[0][0] = param.words[kCapWordBitrate];
  return out;
}

int LocalVideoDevice::CreateContainer(IComponentFactory* factory, const VideoCapDevInfo& info, VideoDeviceEntry* out) {
  if (!factory || !out || CameraIdOf(info).empty() || CameraNameOf(info).empty()) return 0;
  void* made = nullptr;
  if (FAILED(factory->CreateComponent(CLSID_VideoDevice, IID_IVideoDevice, nullptr, &made)) || !made) {
    KQ_LOG("VideoDeviceAdd Craete VideoComponent Failed.\n");
    return 0;
  }
  auto* device = static_cast<IVideoDevice*>(made);
  KQ_LOG("LocalVideoDevice::CreateContainer device :0x%p.\n", static_cast<void*>(device));
  void* render = nullptr;
  if (FAILED(device->QueryInterface(IID_IVideoRenderManager, &render)) || !render) {
    KQ_LOG("VideoDeviceAdd QueryInterface VedioRenderManage Failed.\n");
    device->Release();
    return 0;
  }
  KQ_LOG("LocalVideoDevice::CreateContainer render :0x%p.\n", render);
  out->deviceId = info.nDevIndex;
  out->videoDevice = device;
  out->renderManager = static_cast<IVideoRenderManager*>(render);
  out->active = 1;
  static_cast<VideoCapDevInfo&>(out->info) = info;
  std::string name;
  WBASELIB::WideToUtf8String(CameraNameOf(info), &name);
  KQ_LOG("LocalVideoDevice::AddVideoDevice ID = %d,Name = %s,Active = %d\n", int(info.nDevIndex), name.c_str(), 1);
  return 1;
}

int32_t LocalVideoDevice::GetDefaultDeviceID() const {
  if (m_defaultName.empty()) return 0;
  for (const VideoDeviceEntry& entry : m_entries)
    if (CameraIdOf(entry.info) == m_defaultName) return entry.deviceId;
  // Older settings stored the camera's name.
  for (const VideoDeviceEntry& entry : m_entries)
    if (CameraNameOf(entry.info) == m_defaultName) return entry.deviceId;
  return 0;
}

void LocalVideoDevice::SetEnumeration(const std::vector<VideoCapDevInfo>& records, int32_t count) {
  m_lastEnumeration.assign(size_t(kEnumerationCapacity), VideoCapDevInfo{});
  m_deviceCount = std::clamp(count, 0, kEnumerationCapacity);
  for (size_t i = 0; i < size_t(m_deviceCount) && i < records.size(); ++i) m_lastEnumeration[i] = records[i];
}

int32_t LocalVideoDevice::GetDeviceIndexByID(int32_t id) const {
  for (size_t i = 0; i < m_entries.size(); ++i)
    if (m_entries[i].deviceId == id) return int32_t(i);
  return -1;
}

VideoDeviceEntry* LocalVideoDevice::FindContainer(int32_t id) {
  for (VideoDeviceEntry& entry : m_entries)
    if (entry.deviceId == id) return &entry;
  return nullptr;
}

int LocalVideoDevice::SetVideoParam(int32_t id, const VideoCaptureParam& param) {
  std::string words;
  for (size_t i = 0; i < param.words.size(); ++i) words += (i ? "," : "") + std::to_string(param.words[i]);
  KQ_LOG("LocalVideoDevice::SetVideoParam id=%d, param=[%s].\n", id, words.c_str());
  VideoDeviceEntry* entry = FindContainer(id);
  if (!entry || !entry->videoDevice) return 0;
  const Video_Param record = ToVideoParam(param);
  return entry->videoDevice->SetParam(&record) == S_OK ? 1 : 0;
}

int LocalVideoDevice::SetSegmentBgSource(int32_t id, const VideoParam& param) {
  int result = 0;
  for (VideoDeviceEntry& entry : m_entries) {
    if (entry.deviceId != id) continue;
    if (!entry.videoDevice) return result;
    std::string source;
    if (m_enabled && param.nVirtualBgIndex >= 1)
      source = BackgroundPicturePath(m_backgroundFolder, BackgroundPictureSize(param.nWidth, param.nHeight),
                                     param.nVirtualBgIndex);
    if (entry.videoDevice->SetSegmentBgSource(source.c_str()) == S_OK) result = 1;
    if (!source.empty()) KQ_LOG("SetSegmentBgSource: find=%d, source=(%s)\n", result, source.c_str());
  }
  return result;
}

void LocalVideoDevice::ReleaseEntries() {
  for (VideoDeviceEntry& entry : m_entries) {
    if (entry.renderManager) entry.renderManager->Release();
    if (entry.videoDevice) entry.videoDevice->Release();
  }
  m_entries.clear();
}

}  // namespace meetingcore
