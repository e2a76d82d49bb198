#include "ui/bridges/conversions/ParamConversions.h"

#include "ui/bridges/conversions/ConversionText.h"

bool VideoParamToVideoParamObj(const VideoParam& param, VideoParamObj* object) {
  if (!object) return false;
  object->nEncoderID = param.nEncoderID;
  object->nEncoderMode = param.nEncoderMode;
  object->nFrameRate = param.nFrameRate;
  object->nVBRQuality = param.nVBRQuality;
  object->nBitrate = param.nBitrate;
  object->nKeyFrameInterval = param.nKeyFrameInterval;
  object->nCapDevIndex = param.nCapDevIndex;
  object->nWidth = param.nWidth;
  object->nHeigth = param.nHeigth;
  object->nVideoInput = param.nVideoInput;
  object->nVideoStandand = param.nVideoStandand;
  object->bAutoAdjust = int8_t(param.bAutoAdjust);
  object->bDenoise = int8_t(param.bDenoise);
  object->bShowSysTime = int8_t(param.bShowSysTime);
  object->bShowUserName = int8_t(param.bShowUserName);
  object->bVSlip = int8_t(param.bVSlip);
  object->bHFlip = int8_t(param.bHFlip);
  object->bDefCamera = int8_t(param.bDefCamera);
  object->videoModal = param.videoModal;
  return true;
}

bool VideoParamObjToVideoParam(const VideoParamObj* object, VideoParam& param) {
  if (!object) return false;
  param.nEncoderID = object->nEncoderID;
  param.nEncoderMode = object->nEncoderMode;
  param.nFrameRate = object->nFrameRate;
  param.nVBRQuality = object->nVBRQuality;
  param.nBitrate = object->nBitrate;
  param.nKeyFrameInterval = object->nKeyFrameInterval;
  param.nCapDevIndex = object->nCapDevIndex;
  param.nWidth = object->nWidth;
  param.nHeigth = object->nHeigth;
  param.nVideoInput = object->nVideoInput;
  param.nVideoStandand = object->nVideoStandand;
  param.bAutoAdjust = uint8_t(object->bAutoAdjust);
  param.bDenoise = uint8_t(object->bDenoise);
  param.bShowSysTime = uint8_t(object->bShowSysTime);
  param.bShowUserName = uint8_t(object->bShowUserName);
  param.bVSlip = uint8_t(object->bVSlip);
  param.bHFlip = uint8_t(object->bHFlip);
  param.bDefCamera = uint8_t(object->bDefCamera);
  param.videoModal = object->videoModal;
  return true;
}

bool AudioParamToAudioParamObj(const AudioParam& param, AudioParamObj* object) {
  if (!object) return false;
  object->nCapDevIndex = param.nCapDevIndex;
  object->nPlayDevIndex = param.nPlayDevIndex;
  object->nCapInput = param.nCapInput;
  object->nCapVolume = param.nCapVolume;
  object->nPlayVolume = param.nPlayVolume;
  object->bCapVolumeAutoAdjust = int8_t(param.bCapVolumeAutoAdjust);
  object->nEncoderID = param.nEncoderID;
  object->nAEC = param.nAEC;
  object->nANS = param.nANS;
  object->nFEC = param.nFEC;
  object->nAGC = param.nAGC;
  object->nVAD = param.nVAD;
  object->bAutoAdjust = int8_t(param.bAutoAdjust);
  object->bAudioEngine = param.bAudioEngine;
  TextToProperty(param.strLastCapDevName, object->strLastCapDevName);
  TextToProperty(param.strLastPlayDevName, object->strLastPlayDevName);
  return true;
}

bool AudioParamObjToAudioParam(const AudioParamObj* object, AudioParam& param) {
  if (!object) return false;
  param.nCapDevIndex = object->nCapDevIndex;
  param.nPlayDevIndex = object->nPlayDevIndex;
  param.nCapInput = object->nCapInput;
  param.nCapVolume = object->nCapVolume;
  param.nPlayVolume = object->nPlayVolume;
  param.bCapVolumeAutoAdjust = uint8_t(object->bCapVolumeAutoAdjust);
  param.nEncoderID = object->nEncoderID;
  param.nAEC = object->nAEC;
  param.nANS = object->nANS;
  param.nFEC = object->nFEC;
  param.nAGC = object->nAGC;
  param.nVAD = object->nVAD;
  param.bAutoAdjust = uint8_t(object->bAutoAdjust);
  param.bAudioEngine = object->bAudioEngine;
  PropertyToText(object->strLastCapDevName, param.strLastCapDevName);
  PropertyToText(object->strLastPlayDevName, param.strLastPlayDevName);
  return true;
}

bool RemoteAudioParamToRemoteAudioParamObj(const RemoteAudioParam& param, RemoteAudioParamObj* object) {
  if (!object || !AudioParamToAudioParamObj(param.param, object->param.get())) return false;
  if (!object->lsPlayDevice) object->lsPlayDevice = NSMutableArray::make();
  if (!object->lsCapDevice) object->lsCapDevice = NSMutableArray::make();
  WStringListToNSArray(param.lsPlayDevice, object->lsPlayDevice.get());
  WStringListToNSArray(param.lsCapDevice, object->lsCapDevice.get());
  return true;
}

bool RemoteVideoParamToRemoteVideoParamObj(const RemoteVideoCapability& param, RemoteVideoParamObj* object) {
  if (!object) return false;
  object->nMaxVideoWidth = param.nMaxVideoWidth;
  object->nMaxVideoHeight = param.nMaxVideoHeight;
  object->nMaxQuality = param.nMaxQulity;
  object->nMaxBitrate = param.nMaxBitRate;
  object->nMaxFrameRate = param.nMaxFrameRate;
  object->nIndexCur = param.nIndexCur;
  object->bEnableQos = param.bEnableQos;
  auto cameras = NSMutableArray::make();
  for (const RemoteCaptureDevice& device : param.lsCapDevice) {
    auto entry = std::make_shared<RemoteVideoParamItemObj>();
    entry->lsInput = NSMutableArray::make();
    for (const std::wstring& input : device.lsVideoInput) {
      // One string per input, an empty name too, so indexes match the device's inputs.
      auto name = NSMutableString::make();
      WStringToNSString(input, name.get());
      entry->lsInput->addObject(std::move(name));
    }
    VideoParamToVideoParamObj(device.param, entry->param.get());
    WStringToNSString(device.strCapDevice, entry->szCapDevice.get());
    cameras->addObject(std::move(entry));
  }
  object->lsVideoParam = std::move(cameras);
  object->bEnableSVC = param.bEnableSVC;
  return true;
}

bool CameraParamObjToCameraParam(const CameraParamObj* object, CameraParam& param) {
  if (!object) return false;
  param.nDevIndex = object->nDevIndex;
  param.nCameraType = object->nCameraType;
  param.nControlPort = object->nControlPort;
  param.nBaudRate = object->nBaudRate;
  param.nAddrCode = object->nAddrCode;
  return true;
}
