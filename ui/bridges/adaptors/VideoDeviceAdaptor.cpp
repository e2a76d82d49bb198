#include "ui/bridges/adaptors/VideoDeviceAdaptor.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/charset.h"
#include "clientcommon/meetingcore/IConfDataContainer.h"
#include "ui/bridges/adaptors/ConfDataContainerAdaptor.h"
#include "ui/bridges/adaptors/KQLogAdaptor.h"
#include "ui/bridges/conversions/EngineText.h"
#include "ui/bridges/conversions/StringBridging.h"

namespace {

constexpr int kMaxListedDevices = 12;

static_assert(kVideoDeviceTextChars == kEngineTextChars, "the device's texts use the engines' buffers");

std::vector<wchar_t> OverlayText(const NSString* text) { return EngineTextBuffer(StdStringFromNSString(text)); }

void SetName(const wchar_t* wide, NSMutableString* name) {
  if (name) name->setString(EngineNameToUtf8(wide, kVideoDeviceTextChars));
}

}  // namespace

std::unique_ptr<VideoDeviceAdaptor> VideoDeviceAdaptor::initWithIndex(unsigned long index) {
  IConfDataContainer* container = IConfDataContainer::GetInstance();
  IVideoDevice* device = container ? container->GetVideoDevice(static_cast<int32_t>(index)) : nullptr;
  if (!device) return nullptr;
  return std::make_unique<VideoDeviceAdaptor>(device);
}

Video_Param VideoDeviceAdaptor::PreparedVideoParam() {
  Video_Param param;
  param.profile = 1;
  param.CapParam = Video_Capture_Param{};
  param.CapParam.nWidth = param.CapParam.nHeight = param.CapParam.nFrameRate = 0;
  param.CapParam.nVideoStandand = 0;
  param.CapParam.bVideoDenoise = 0;
  param.CapParam.nVideoCsp = 0;
  std::memset(static_cast<void*>(&param.EncParam), 0, sizeof param.EncParam);
  param.EncParam.nSpatialLayers = 1;
  param.EncParam.svc.nTemporalLayers[0] = 1;
  return param;
}

void VideoDeviceAdaptor::ParamObjToVideoParam(const Video_CapEnc_ParamObj& obj, Video_Param& param) {
  if (const auto& cap = obj.videoCaptureParamObj) {
    param.CapParam.nCapDevIndex = cap->nCapDevIndex;
    param.CapParam.nWidth = cap->nWidth;
    param.CapParam.nHeight = cap->nHeight;
    param.CapParam.nFrameRate = cap->nFrameRate;
    param.CapParam.nVideoInputIndex = cap->nVideoInputIndex;
    param.CapParam.nVideoStandand = cap->nVideoStandand;
    param.CapParam.bVideoDenoise = static_cast<uint8_t>(cap->bVideoDenoise);
    param.CapParam.bVFlip = static_cast<uint8_t>(cap->bVFlip);
    param.CapParam.nVideoCsp = cap->nVideoCsp;
  }
  if (const auto& enc = obj.videoEncoderParamObj) {
    param.EncParam.nEncoderID = enc->nEncoderID;
    param.EncParam.nEncoderMode = enc->nEncoderMode;
    param.EncParam.nVBRQuality = enc->nVBRQuality;
    param.EncParam.nKeyFrameInterval = enc->nKeyFrameInterval;
  }
}

void VideoDeviceAdaptor::VideoParamToParamObj(const Video_Param& param, Video_CapEnc_ParamObj& obj) {
  if (!obj.videoCaptureParamObj) obj.videoCaptureParamObj = std::make_shared<Video_Capture_ParamObj>();
  if (!obj.videoEncoderParamObj) obj.videoEncoderParamObj = std::make_shared<Video_Encoder_ParamObj>();
  Video_Capture_ParamObj& cap = *obj.videoCaptureParamObj;
  cap.nCapDevIndex = param.CapParam.nCapDevIndex;
  cap.nWidth = param.CapParam.nWidth;
  cap.nHeight = param.CapParam.nHeight;
  cap.nFrameRate = param.CapParam.nFrameRate;
  cap.nVideoInputIndex = param.CapParam.nVideoInputIndex;
  cap.nVideoStandand = param.CapParam.nVideoStandand;
  cap.bVideoDenoise = static_cast<int8_t>(param.CapParam.bVideoDenoise);
  cap.bVFlip = static_cast<int8_t>(param.CapParam.bVFlip);
  cap.nVideoCsp = param.CapParam.nVideoCsp;
  Video_Encoder_ParamObj& enc = *obj.videoEncoderParamObj;
  enc.nEncoderID = param.EncParam.nEncoderID;
  enc.nEncoderMode = param.EncParam.nEncoderMode;
  enc.nVBRQuality = param.EncParam.nVBRQuality;
  enc.nKeyFrameInterval = param.EncParam.nKeyFrameInterval;
}

int VideoDeviceAdaptor::getCapDevicesCount() { return m_videoDevice ? m_videoDevice->GetCapDevicesCount() : 0; }

long VideoDeviceAdaptor::getCapDeviceInfo(int index, NSMutableString* name, int /*size*/) {
  if (!m_videoDevice) return 0;
  wchar_t wide[kVideoDeviceTextChars] = {};
  const HRESULT result = m_videoDevice->GetCapDeviceInfo(index, wide, kVideoDeviceTextChars);
  wide[kVideoDeviceTextChars - 1] = L'\0';
  SetName(wide, name);
  return result;
}

long VideoDeviceAdaptor::GetCapDeviceIDByIndex(long index) {
  if (!m_videoDevice) return -1;
  VideoCapDevInfo table[kMaxListedDevices];
  m_videoDevice->GetCurCapDeviceInfo(table, kMaxListedDevices);
  const int count = m_videoDevice->GetCapDevicesCount();
  if (index < 0 || index >= count || index >= kMaxListedDevices) return -1;
  return table[index].nDevIndex;
}

long VideoDeviceAdaptor::mediaIdByIndex(long index) {
  // Cut to 8 bits, an id outside the media ids (-1 above all) would name another camera's record.
  const long id = GetCapDeviceIDByIndex(index);
  return id >= 0 && id <= UINT8_MAX ? id : -1;
}

void VideoDeviceAdaptor::applyStoredRecords(const char* owner) {
  const int count = getCapDevicesCount();
  for (int index = 0; index < count; ++index) {
    const long mediaId = mediaIdByIndex(index);
    if (mediaId < 0) {
      KQLogAdaptor::LogWithFormat("%s: camera %d has no media id (%ld), its record is not applied", owner, index,
                                  GetCapDeviceIDByIndex(index));
      continue;
    }
    ConfDataContainerAdaptor::getInstance()->setVideoDeviceParam(uint8_t(mediaId));
  }
}

long VideoDeviceAdaptor::startCapture(const Video_CapEnc_ParamObj* param) {
  if (!m_videoDevice) return 0;
  Video_Param record = PreparedVideoParam();
  if (param) ParamObjToVideoParam(*param, record);
  return m_videoDevice->StartCapture(&record);
}

long VideoDeviceAdaptor::stopCapture() { return m_videoDevice ? m_videoDevice->StopCapture() : 1; }

long VideoDeviceAdaptor::setParam(const Video_CapEnc_ParamObj* param) {
  if (!m_videoDevice) return 0;
  Video_Param record = PreparedVideoParam();
  if (param) ParamObjToVideoParam(*param, record);
  return m_videoDevice->SetParam(&record);
}

long VideoDeviceAdaptor::getParam(Video_CapEnc_ParamObj* param) {
  if (!m_videoDevice) return 0;
  Video_Param record = PreparedVideoParam();
  const HRESULT result = m_videoDevice->GetParam(&record);
  if (param) VideoParamToParamObj(record, *param);
  return result;
}

long VideoDeviceAdaptor::showPropertyPage(void* parent) {
  return m_videoDevice ? m_videoDevice->ShowPropertyPage(parent) : 0;
}
long VideoDeviceAdaptor::showConfigPage(void* parent) { return m_videoDevice ? m_videoDevice->ShowConfigPage(parent) : 0; }
long VideoDeviceAdaptor::showCrossbar(void* parent) { return m_videoDevice ? m_videoDevice->ShowCrossbar(parent) : 0; }
int VideoDeviceAdaptor::getVideoInputCount() { return m_videoDevice ? m_videoDevice->GetVideoInputCount() : 0; }

long VideoDeviceAdaptor::getVideoInputInfo(int index, NSMutableString* inputName, int /*size*/, long* inputType) {
  if (!m_videoDevice) return 0;
  wchar_t wide[kVideoDeviceTextChars] = {};
  int32_t type = inputType ? static_cast<int32_t>(*inputType) : 0;
  const HRESULT result = m_videoDevice->GetVideoInputInfo(index, wide, kVideoDeviceTextChars, &type);
  wide[kVideoDeviceTextChars - 1] = L'\0';
  if (inputType) *inputType = type;
  SetName(wide, inputName);
  return result;
}

long VideoDeviceAdaptor::getVideoColor(int property, long* value) {
  if (!m_videoDevice) return 0;
  int32_t narrow = value ? static_cast<int32_t>(*value) : 0;
  const HRESULT result = m_videoDevice->GetVideoColor(property, value ? &narrow : nullptr);
  if (value) *value = narrow;
  return result;
}

long VideoDeviceAdaptor::setVideoColor(int property, long value) {
  return m_videoDevice ? m_videoDevice->SetVideoColor(property, static_cast<int32_t>(value)) : 0;
}

long VideoDeviceAdaptor::setVideoInput(uint32_t input, int type, bool inputByIndex) {
  return m_videoDevice ? m_videoDevice->SetVideoInput(static_cast<int32_t>(input), type, inputByIndex) : 0;
}

long VideoDeviceAdaptor::setText(const NSString* text) {
  if (!m_videoDevice) return 0;
  return m_videoDevice->SetText(OverlayText(text).data());
}

long VideoDeviceAdaptor::setText2(const NSString* text, unsigned long color, int num, int den, int xPos, int yPos) {
  if (!m_videoDevice) return 0;
  return m_videoDevice->SetText2(OverlayText(text).data(), static_cast<uint32_t>(color), num, den, xPos, yPos);
}

long VideoDeviceAdaptor::setText3(int index, const NSString* text, unsigned long color, int num, int den, int xPos,
                                  int yPos) {
  if (!m_videoDevice) return 0;
  return m_videoDevice->SetText3(index, OverlayText(text).data(), static_cast<uint32_t>(color), num, den, xPos, yPos);
}

long VideoDeviceAdaptor::enable(bool enabled, const NSString* /*imageSourcePath*/) {
  return m_videoDevice ? m_videoDevice->Enable(enabled) : 0;
}

long VideoDeviceAdaptor::enableCaptureData(bool enabled, const NSString* imageSourcePath) {
  if (!m_videoDevice) return 0;
  std::string path;
  NSStringToStdString(imageSourcePath, path);
  return m_videoDevice->Enable2(enabled, path.c_str());
}
