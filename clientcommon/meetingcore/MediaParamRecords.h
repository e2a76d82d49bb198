#pragma once
// The local media settings of the client: audio, the video and PTZ camera parameters of
// each video channel, the general audio/video settings, media share with its play list
// and application share. Plain values, copied whole; CConfConfig keeps the stored ones
// and saves them in configData.xml. The defaults here are the stored values' defaults;
// the configuration's default operations leave the device indexes and names alone.
#include <cstdint>
#include <string>
#include <vector>

// Entries of the video and camera tables; a media id runs from 0 to 5.
constexpr int MAX_VIDEOCHANNEL_COUNT = 6;

// Section Audio.
struct AudioParam {
  int32_t nCapDevIndex = 255;  // outside any device list until resolved by name
  int32_t nPlayDevIndex = 255;
  int32_t nCapInput = 4099;
  int32_t nCapVolume = 80;
  int32_t nPlayVolume = 80;
  uint8_t bCapVolumeAutoAdjust = 0;
  int32_t nEncoderID = 6;
  int32_t nAEC = 1;
  int32_t nANS = 1;
  int32_t nFEC = 1;
  int32_t nAGC = 1;
  int32_t nVAD = 1;
  uint8_t bAutoAdjust = 1;   // written, never read back
  int32_t bAudioEngine = 1;  // written, never read back
  std::string strLastCapDevName;
  std::string strLastPlayDevName;
  int32_t nHowlDetect = 1;  // not stored

  bool operator==(const AudioParam&) const = default;
};

// Sections Video0 to Video5. `nHeigth` and the key "VideoStandand" keep their spelling:
// files on disk use them.
struct VideoParam {
  int32_t nEncoderID = 3;
  int32_t nEncoderMode = 2;
  int32_t nFrameRate = 15;
  int32_t nVBRQuality = 70;
  int32_t nBitrate = 395000;
  int32_t nKeyFrameInterval = 30;
  int32_t nCapDevIndex = 0;  // always the channel's own media id
  int32_t nWidth = 640;
  int32_t nHeigth = 480;
  int32_t nVideoInput = 0;
  int32_t nVideoStandand = 1;
  uint8_t bAutoAdjust = 0;  // written, never read back
  uint8_t bDenoise = 1;
  uint8_t bShowSysTime = 0;
  uint8_t bShowUserName = 1;
  uint8_t bVSlip = 0;  // vertical flip
  uint8_t bHFlip = 0;
  uint8_t bDefCamera = 0;      // not stored
  int32_t nVideoCsp = 1;       // colour space, not stored
  int32_t nRotationAngle = 0;  // not stored
  int32_t videoModal = 0;      // not stored

  bool operator==(const VideoParam&) const = default;
};

// Sections Cam0 to Cam5: a pan-tilt-zoom camera's control settings.
struct CameraParam {
  int32_t nDevIndex = 0;  // the channel's own media id
  int32_t nCameraType = 0;
  int32_t nControlPort = 0;
  int32_t nBaudRate = 9600;
  int32_t nAddrCode = 1;

  bool operator==(const CameraParam&) const = default;
};

// Section AVSetting. The two paths are set from the Documents folder by the defaults.
struct AVParam {
  uint32_t wVideoPollTime = 15;
  int32_t nVideoDispMode = 2;
  uint8_t bOpenScreenDevice = 0;
  uint8_t bVNCShareStopVideoBrd = 1;
  uint8_t bMediaShareStopVideoBrd = 1;
  int32_t nLastAudioCapDevCount = 0;
  int32_t nLastAudioPlayDevCount = 0;
  std::string strPhotoPath;
  std::string strTestSoundAudioPath;  // read, never written
};

// Section MediaShare. At most kMaxPlayListItems entries of the play list are stored.
struct MediaShareParam {
  int32_t nAudioEncoderID = 7;
  int32_t nAudioFEC = 1;
  int32_t nVideoEncoderID = 3;
  uint32_t nVideoFrameRate = 15;
  uint32_t nVideoBitrate = 128000;
  uint8_t bShareAudio = 1;
  uint8_t bShareVideo = 1;
  uint8_t bUserRawVideSize = 1;  // key "UseRawVideoSize"
  uint8_t bAutoAdjust = 1;
  uint8_t bShowPlayList = 1;
  std::vector<std::string> lsPlayList;
};

constexpr uint32_t kMaxPlayListItems = 100;

// Section AppShareParam: written only by its own writer.
struct AppShareParam {
  int32_t nQualityBias = 0;
  uint8_t bShareSound = 0;
  uint8_t bUseDriver = 0;
};
