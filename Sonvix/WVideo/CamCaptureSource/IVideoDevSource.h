#pragma once
// Capture sources and their sinks. A video device takes raw frames from one
// IVideoDevSource (a camera, or the still picture while the camera is off) and attaches
// its video processor as the source's data sink. Results are 0 for success.
#include <cstdint>
#include <cstring>

#include "Sonvix/WAVDevice/IVideoDevice.h"
#include "Sonvix/WVideo/VideoDefs.h"
#include "base/wtypes.h"

constexpr HRESULT kVideoSourceFail = HRESULT(0x80004005);
constexpr HRESULT kVideoSourcePointer = HRESULT(0x80004003);
// Marks a capture record handed on by an update: no colour space was asked for.
constexpr int32_t kVideoCspNotEncoded = 0x434E454E;

// What GetCaptureInfo answers. A true flag asks the consumer to denoise or deinterlace
// in software because the capture does not.
struct VideoCaptureInfo {
  Video_Param param;
  BITMAPINFOHEADER header;
  uint8_t bDenoise;
  uint8_t bDeinterlace;
};

// The record a source answers by default: all zero but the profile word 1 and one
// spatial layer with one temporal layer.
inline VideoCaptureInfo DefaultCaptureInfo() {
  VideoCaptureInfo info;
  std::memset(static_cast<void*>(&info), 0, sizeof info);
  info.param.profile = 1;
  info.param.EncParam.nSpatialLayers = 1;
  info.param.EncParam.svc.nTemporalLayers[0] = 1;
  return info;
}

// Receives frames; the record and its data are valid only during the call.
class CVideoDataCallbackDev {
 public:
  virtual HRESULT OnVideoSample(VideoSampleInfo* sample) = 0;
  virtual HRESULT OnEncodedSample(VideoSampleInfo* sample, void* extra) = 0;
  virtual ~CVideoDataCallbackDev() = default;
};

class IVideoDevSource {
 public:
  // May change the first spatial layer's frame rate in `param` (clamped to nFrameRate).
  virtual HRESULT StartCapture(Video_Param* param, uint32_t streamId) = 0;
  virtual HRESULT StopCapture() = 0;
  virtual HRESULT UpdateCaptureParam(Video_Param* param) = 0;
  virtual HRESULT GetCaptureInfo(VideoCaptureInfo* out) = 0;
  // A frame written from outside the camera.
  virtual HRESULT WriteVideoSample(VideoSampleInfo* sample) = 0;
  virtual HRESULT SetUseExternalImageData(int flag) = 0;
  virtual HRESULT EnableSampleOutput(int flag) = 0;
  virtual HRESULT SetDataSink(CVideoDataCallbackDev* sink) = 0;
  virtual HRESULT DeviceControl(int code, intptr_t a, intptr_t b, intptr_t c, intptr_t d) = 0;
  // Deletes the source.
  virtual HRESULT Destroy() = 0;
  // The processor asked for another capture after a sample did not match its format.
  virtual void OnFormatMismatch(const Video_Capture_Param* request, const Video_Encoder_Param* encoder) = 0;
  virtual ~IVideoDevSource() = default;
};
