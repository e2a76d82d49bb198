#pragma once
// The device parameter records that participants exchange (audio, video, capability
// and camera), laid out as the local settings store keeps them, and the video polling
// entry. Plain values. Device and camera names are wide texts.
#include <cstdint>
#include <string>
#include <vector>

struct AudioParam {
  int32_t nCapDevIndex = 255;
  int32_t nPlayDevIndex = 255;
  int32_t nCapInput = 4099;
  int32_t nCapVolume = 80;
  int32_t nPlayVolume = 80;
  int8_t bCapVolumeAutoAdjust = 0;
  int32_t nEncoderID = 6;
  int32_t nAEC = 1;
  int32_t nANS = 1;
  int32_t nFEC = 1;
  int32_t nAGC = 1;
  int32_t nVAD = 1;
  int8_t bAutoAdjust = 1;
  int32_t bAudioEngine = 1;
  std::string strLastCapDevName;
  std::string strLastPlayDevName;
  int32_t nHowlDetect = 1;

  bool operator==(const AudioParam&) const = default;
};

struct VideoParam {
  int32_t nEncoderID = 3;
  int32_t nEncoderMode = 2;
  int32_t nFrameRate = 15;
  int32_t nVBRQuality = 70;
  int32_t nBitrate = 395000;
  int32_t nKeyFrameInterval = 30;
  int32_t nCapDevIndex = 0;
  int32_t nWidth = 640;
  int32_t nHeigth = 480;
  int32_t nVideoInput = 0;
  int32_t nVideoStandand = 1;
  int8_t bAutoAdjust = 0;
  int8_t bDenoise = 1;
  int8_t bShowSysTime = 0;
  int8_t bShowUserName = 1;
  int8_t bVSlip = 0;
  int8_t bHFlip = 0;  // "HSlip" on the wire
  int8_t bDefCamera = 0;
  int32_t nVideoCsp = 1;
  int32_t nRotationAngle = 0;
  int32_t videoModal = 0;

  bool operator==(const VideoParam&) const = default;
};

struct CameraParam {
  int32_t nDevIndex = 0;
  int32_t nCameraType = 0;
  int32_t nControlPort = 0;
  int32_t nBaudRate = 9600;
  int32_t nAddrCode = 1;

  bool operator==(const CameraParam&) const = default;
};

// A participant's audio parameters with the names of its devices (the names only in
// the reply to a request).
struct RemoteAudioParam {
  std::vector<std::wstring> lsPlayDevice;
  std::vector<std::wstring> lsCapDevice;
  AudioParam param;

  bool operator==(const RemoteAudioParam&) const = default;
};

// One capture device of a participant: its name, its inputs and its parameters.
struct RemoteCaptureDevice {
  std::wstring strCapDevice;
  std::vector<std::wstring> lsVideoInput;
  VideoParam param;

  bool operator==(const RemoteCaptureDevice&) const = default;
};

struct RemoteVideoCapability {
  int32_t nMaxVideoWidth = 0;
  int32_t nMaxVideoHeight = 0;
  int32_t nMaxQulity = 0;
  int32_t nMaxBitRate = 0;
  int32_t nMaxFrameRate = 0;
  int32_t nIndexCur = 0;
  int8_t bEnableQos = 0;
  int8_t bEnableSVC = 0;
  std::vector<RemoteCaptureDevice> lsCapDevice;

  bool operator==(const RemoteVideoCapability&) const = default;
};

// A participant's PTZ camera on one of its media channels.
struct RemoteCameraParam {
  uint32_t dwMediaID = 0;
  std::wstring strName;
  CameraParam param;

  bool operator==(const RemoteCameraParam&) const = default;
};

// One video polling (rotation of the videos shown in a window).
struct VideoPollingInfo {
  uint8_t bPollingNum = 0;
  uint8_t bStatus = 0;
  uint8_t bScreen = 0;
  uint8_t bWindow = 0;
  int32_t nType = 0;
  uint32_t dwInterval = 0;  // seconds
  std::string strName;
  std::vector<uint32_t> lsUserID;

  bool operator==(const VideoPollingInfo&) const = default;
};
