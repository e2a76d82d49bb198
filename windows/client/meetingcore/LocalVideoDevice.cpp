#include "windows/client/meetingcore/LocalVideoDevice.h"

#include <cwchar>

#include "windows/client/base/LogStatement.h"
#include "windows/client/meetingcore/MeetingCoreUtil.h"
#include "windows/client/meetingcore/VideoCaptureParamMaker.h"

namespace meetingcore {

std::wstring CameraNameOf(const VideoCapDevInfo& info) {
  return std::wstring(info.szName, wcsnlen(info.szName, kVideoDeviceTextChars));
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

int32_t LocalVideoDevice::GetDefaultDeviceID() const {
  for (const VideoDeviceEntry& entry : m_entries)
    if (CameraNameOf(entry.info) == m_defaultName) return entry.deviceId;
  return 0;
}

int32_t LocalVideoDevice::GetDeviceIndexByID(int32_t id) const {
  for (size_t i = 0; i < m_entries.size(); ++i)
    if (m_entries[i].deviceId == id) return int32_t(i);
  return -1;
}

VideoDeviceEntry* LocalVideoDevice::EntryById(int32_t id) {
  for (VideoDeviceEntry& entry : m_entries)
    if (entry.deviceId == id) return &entry;
  return nullptr;
}

int LocalVideoDevice::SetVideoParam(int32_t id, const VideoCaptureParam& param) {
  std::string words;
  for (size_t i = 0; i < param.words.size(); ++i) words += (i ? "," : "") + std::to_string(param.words[i]);
  KQ_LOG("LocalVideoDevice::SetVideoParam id=%d, param=[%s].\n", id, words.c_str());
  VideoDeviceEntry* entry = EntryById(id);
  if (!entry || !entry->videoDevice) return 0;
  const Video_Param record = ToVideoParam(param);
  return entry->videoDevice->SetParam(&record) == S_OK ? 1 : 0;
}

void LocalVideoDevice::SetSegmentBgSource(int32_t id, const VideoParam& param) {
  VideoDeviceEntry* entry = EntryById(id);
  // A background picture is chosen by its index; the pictures themselves are the
  // user interface's, so none is named here.
  const char* source = "";
  KQ_LOG("SetSegmentBgSource: find=%d, source=(%s)\n", entry ? 1 : 0, source);
  (void)param;
  if (entry && entry->videoDevice) entry->videoDevice->SetSegmentBgSource(source);
}

void LocalVideoDevice::ReleaseEntries() {
  for (VideoDeviceEntry& entry : m_entries) {
    if (entry.renderManager) entry.renderManager->Release();
    if (entry.videoDevice) entry.videoDevice->Release();
  }
  m_entries.clear();
}

}  // namespace meetingcore
