#pragma once
// Small objects between the windows and the engine adaptors: the media processor's
// loss rates, a camera's capture parameters grouped with its encoder parameters, and
// one sub-file of a room file transfer. Main thread only.
#include <cstdint>
#include <memory>

#include "ui/foundation/models/MediaParamObjects.h"
#include "ui/foundation/models/ValueObject.h"

class MultiavQosStateObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(MultiavQosStateObj)
  int32_t nUpMaxLostRate = 0;
  int32_t nUpMinLostRate = 0;
  int32_t nUpAvgLostRate = 0;
  int32_t nDownMaxLostRate = 0;
  int32_t nDownMinLostRate = 0;
  int32_t nDownAvgLostRate = 0;
};

class Video_Capture_ParamObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(Video_Capture_ParamObj)
  int32_t nCapDevIndex = 0;
  int32_t nWidth = 0;
  int32_t nHeight = 0;
  int32_t nFrameRate = 0;
  int32_t nVideoInputIndex = 0;
  int32_t nVideoStandand = 0;
  int8_t bVideoDenoise = 0;
  int8_t bVFlip = 0;
  int32_t nVideoCsp = 0;
};

class Video_CapEnc_ParamObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(Video_CapEnc_ParamObj)
  std::shared_ptr<Video_Capture_ParamObj> videoCaptureParamObj = std::make_shared<Video_Capture_ParamObj>();
  std::shared_ptr<Video_Encoder_ParamObj> videoEncoderParamObj = std::make_shared<Video_Encoder_ParamObj>();
};

// One file of a transfer: its local path, size, bytes moved so far, and whether it is
// the main file of a multi-file document.
class SubFileObj final : public ValueObject {
 public:
  KQ_VALUE_OBJECT(SubFileObj)
  std::shared_ptr<NSMutableString> wszFilePath = NSMutableString::make();
  uint32_t dwFileSize = 0;
  uint32_t dwTransferedSize = 0;
  uint8_t bMainFile = 0;
};
