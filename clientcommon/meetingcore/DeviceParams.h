#pragma once
// The device parameter records that participants exchange (audio, video, capability
// and camera), built on the local settings' own records, and the video polling
// entry. Plain values. Device and camera names are wide texts.
#include <cstdint>
#include <string>
#include <vector>

#include "clientcommon/meetingcore/MediaParamRecords.h"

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
