#pragma once
// Audio, video and camera parameters, the encoder half of a capture-and-encoder pair,
// a rendered video's live state, and the limit and mix carriers. Numbers start at 0.
// Only VideoParamObj compares by value: its nineteen properties, in order.
#include <cstdint>

#include "ui/foundation/models/ValueObject.h"

class VideoParamObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(VideoParamObj)
  // Another VideoParamObj with every property of the table equal.
  bool isEqual(const NSObject* other) const override;

  int32_t nEncoderID = 0;
  int32_t nEncoderMode = 0;  // 1 bit rate locked, 2 not
  int32_t nFrameRate = 0;
  int32_t nVBRQuality = 0;
  int32_t nBitrate = 0;
  int32_t nKeyFrameInterval = 0;
  int32_t nCapDevIndex = 0;
  int32_t nWidth = 0;
  int32_t nHeigth = 0;
  int32_t nVideoInput = 0;
  int32_t nVideoStandand = 0;
  int8_t bAutoAdjust = 0;
  int8_t bDenoise = 0;
  int8_t bShowSysTime = 0;
  int8_t bShowUserName = 0;
  int8_t bVSlip = 0;
  int8_t bDefCamera = 0;
  int8_t bHFlip = 0;
  int32_t videoModal = 0;
};

class AudioParamObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(AudioParamObj)
  int32_t nCapDevIndex = 0;
  int32_t nPlayDevIndex = 0;
  int32_t nCapInput = 0;
  int32_t nCapVolume = 0;
  int32_t nPlayVolume = 0;
  int8_t bCapVolumeAutoAdjust = 0;
  int32_t nEncoderID = 0;
  int32_t nAEC = 0;
  int32_t nANS = 0;
  int32_t nFEC = 0;
  int32_t nAGC = 0;
  int32_t nVAD = 0;
  int8_t bAutoAdjust = 0;
  int32_t bAudioEngine = 0;  // an integer despite its prefix
  std::shared_ptr<NSMutableString> strLastCapDevName = NSMutableString::make();
  std::shared_ptr<NSMutableString> strLastPlayDevName = NSMutableString::make();
};

class CameraParamObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(CameraParamObj)
  int32_t nDevIndex = 0;
  int32_t nCameraType = 0;
  int32_t nControlPort = 0;
  int32_t nBaudRate = 0;
  int32_t nAddrCode = 0;
};

class Video_Encoder_ParamObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(Video_Encoder_ParamObj)
  int32_t nEncoderID = 0;
  int32_t nEncoderMode = 0;
  int32_t nFrameRate = 0;
  int32_t nVBRQuality = 0;
  int32_t nQuality = 0;
  int32_t nBitRate = 0;
  int32_t nKeyFrameInterval = 0;
};

class VideoRender_StateObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(VideoRender_StateObj)
  int32_t nFrameRate = 0;
  int32_t nBitrate = 0;  // bits per second
  int32_t nEncoderID = 0;
  uint64_t dwWidth = 0;
  uint64_t dwHeight = 0;
};

class VideoMaxParamObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(VideoMaxParamObj)
  int32_t nMaxWidth = 0;
  int32_t nMaxHeight = 0;
  int32_t nMaxFrameRate = 0;
  int32_t nMaxBitrate = 0;
};

class VideoMixParamObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(VideoMixParamObj)
  int32_t nWidth = 0;
  int32_t nHeight = 0;
  int32_t nFrameRate = 0;
  int32_t nEncoderID = 0;
  int32_t nEncoderMode = 0;
  int32_t nBitrate = 0;
  int32_t nVBRQuality = 0;
  int32_t nKeyFrameInterval = 0;
};

class AudioMixParamObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(AudioMixParamObj)
  int32_t nEncoderID = 0;
  int32_t nFecType = 0;
};
