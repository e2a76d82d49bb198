#pragma once
// Another participant's audio and video devices and settings, as the remote-settings
// window edits them. copy() returns a new object sharing nothing with its source: the
// window keeps one as the snapshot its reset buttons restore.
#include <cstdint>
#include <memory>

#include "ui/foundation/models/MediaParamObjects.h"

class RemoteAudioParamObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(RemoteAudioParamObj)
  std::shared_ptr<RemoteAudioParamObj> copy() const;

  std::shared_ptr<AudioParamObj> param = std::make_shared<AudioParamObj>();
  std::shared_ptr<NSMutableArray> lsPlayDevice = NSMutableArray::make();  // of mutable strings
  std::shared_ptr<NSMutableArray> lsCapDevice = NSMutableArray::make();   // of mutable strings
};

class RemoteVideoParamItemObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(RemoteVideoParamItemObj)
  std::shared_ptr<VideoParamObj> param = std::make_shared<VideoParamObj>();
  std::shared_ptr<NSMutableString> szCapDevice = NSMutableString::make();
  std::shared_ptr<NSMutableArray> lsInput = NSMutableArray::make();  // of mutable strings
};

class RemoteVideoParamObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(RemoteVideoParamObj)
  std::shared_ptr<RemoteVideoParamObj> copy() const;

  int32_t nMaxVideoWidth = 0;
  int32_t nMaxVideoHeight = 0;
  int32_t nMaxQuality = 0;
  int32_t nMaxBitrate = 0;
  int32_t nMaxFrameRate = 0;
  int32_t nIndexCur = 0;
  int8_t bEnableQos = 0;
  std::shared_ptr<NSMutableArray> lsVideoParam = NSMutableArray::make();  // of RemoteVideoParamItemObj
  int8_t bEnableSVC = 0;
};

class RemoteCameraParamObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(RemoteCameraParamObj)
  int32_t nMediaID = 0;
  std::shared_ptr<NSMutableString> strName = NSMutableString::make();
  std::shared_ptr<CameraParamObj> param = std::make_shared<CameraParamObj>();
};
