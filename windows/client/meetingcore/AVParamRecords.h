#pragma once
// The audio and video settings one participant reports to, or has set by, another
// (user-to-user 6719/6735 and 6720/6705): one element per setting, signed decimal.
// The misspelt element names "Heigth" and "VideoStandand" are what peers send.
#include <tinyxml.h>

#include <cstdint>
#include <string>

namespace meetingcore {

struct AudioParam {
  int32_t nAutoAdjust = 0;
  int32_t nCapVolumeAutoAdjust = 0;
  int32_t nCapDevId = 0;
  int32_t nPlayDevId = 0;
  int32_t nCapInput = 0;
  int32_t nCapVolume = 0;
  int32_t nPlayVolume = 0;
  int32_t nEncoderID = 0;
  int32_t nAEC = 0;
  int32_t nANS = 0;
  int32_t nFEC = 0;
  int32_t nAGC = 0;
  int32_t nVAD = 0;
  int32_t nAudioEngine = 0;
  int32_t nHowlDetect = 0;  // carried by no element
  std::wstring strCapDevName;
  std::wstring strPlayDevName;
};

struct VideoParam {
  int32_t nEncoderID = 0;
  int32_t nEncoderMode = 0;
  int32_t nFrameRate = 0;
  int32_t nVBRQuality = 0;
  int32_t nBitrate = 0;
  int32_t nKeyFrameInterval = 0;
  int32_t nCapDevId = 0;
  int32_t nWidth = 0;
  int32_t nHeight = 0;
  int32_t nVideoInput = 0;
  int32_t nVideoStandard = 0;
  int32_t nSpare12 = 0;  // carried by no element
  int32_t nDenoise = 0;
  int32_t nVSlip = 0;
  int32_t nHSlip = 0;
  int32_t nShowSysTime = 0;
  int32_t nShowUserName = 0;
  int32_t nDefCamera = 0;
  int32_t nRemoteSet = 0;  // set to 1 by the reader, never sent
  int32_t nVideoModal = 0;
  int32_t nBeautyLevel = 0;
  int32_t nSpare22 = 0;
  int32_t nSpare23 = 0;
  int32_t nVirtualBgIndex = 0;  // 1 or more selects a background picture
};

// VideoModal value that turns automatic adjustment off.
constexpr int32_t kVideoModalManual = 3;

// The readers set each field whose element is present; absent fields keep the record's
// values, so a caller presets what "not given" means to it.
void WriteAudioParamXml(TiXmlElement* parent, const AudioParam& param);
void ReadAudioParamXml(TiXmlElement* parent, AudioParam* param);
void WriteVideoParamXml(TiXmlElement* parent, const VideoParam& param);
void ReadVideoParamXml(TiXmlElement* parent, VideoParam* param);

}  // namespace meetingcore
