#pragma once
// The video device component ("VideoDevice"): one local camera stream, as the meeting
// core and the multi-AV media processor drive it. The same object answers
// IVideoRenderManager as that camera's local preview and IVideoEncSource to the media
// senders.
#include <cstdint>

#include "Sonvix/WVideo/VideoDefs.h"
#include "base/WBaseNotify.h"
#include "gantrel/framework/frameunknown.h"

// 01E61E19-F77F-40C3-9C03-0A4FBAAB6A6A
inline constexpr CLSID CLSID_VideoDevice = {
    0x01E61E19, 0xF77F, 0x40C3, {0x9C, 0x03, 0x0A, 0x4F, 0xBA, 0xAB, 0x6A, 0x6A}};
// 180E0C5C-5987-4EE0-94CC-B7921044EFDC
inline constexpr IID IID_IVideoDevice = {0x180E0C5C, 0x5987, 0x4EE0, {0x94, 0xCC, 0xB7, 0x92, 0x10, 0x44, 0xEF, 0xDC}};

constexpr uint32_t kVideoDeviceTextChars = 256;

// One camera as the device manager lists it.
struct VideoCapDevInfo {
  int32_t nDevIndex = 0;  // the device id
  void* pPlugin = nullptr;
  wchar_t szUniqueId[kVideoDeviceTextChars] = {};
  wchar_t szName[kVideoDeviceTextChars] = {};
  wchar_t szDescription[kVideoDeviceTextChars] = {};
};

struct Video_Capture_Param {
  int32_t nCapDevIndex = 0;
  int32_t nWidth = 320;
  int32_t nHeight = 240;
  int32_t nFrameRate = 15;
  int32_t nVideoInputIndex = 0;
  int32_t nVideoStandand = 1;
  uint8_t bVideoDenoise = 1;
  uint8_t bVFlip = 0;
  int32_t nVideoCsp = 0x434E454E;  // "NENC"
  uint8_t bHFlip = 0;
  int32_t nConvertMode = 0;
};

// The parameters of one local video stream and its encoder.
struct Video_Param {
  int32_t profile = 1;
  Video_Capture_Param CapParam;
  Video_Encoder_Param EncParam;
};

class IVideoEncDataSink;

// (context, the pre-processed picture) on the processor thread.
typedef void (*VideoCaptureFrameCallback)(void* context, VideoSampleInfo* sample);

// Slot order is the declaration order.
class IVideoDevice : public IUnknown {
 public:
  // The stream object id ("stmid") of the capture stream.
  virtual uint32_t GetStreamId() = 0;
  virtual int32_t GetCapDevicesCount() = 0;
  // The camera's name into `buffer` of `chars` wide characters.
  virtual HRESULT GetCapDeviceInfo(int32_t index, wchar_t* buffer, uint32_t chars) = 0;
  // Up to `capacity` records; the number written.
  virtual int32_t GetCurCapDeviceInfo(VideoCapDevInfo* table, int32_t capacity) = 0;
  // Lists the cameras again.
  virtual HRESULT NotifyCapDeviceChange() = 0;
  virtual HRESULT StartCapture(const Video_Param* param) = 0;
  virtual HRESULT StopCapture() = 0;
  virtual int32_t GetProcessorState() = 0;
  virtual HRESULT SetUseExternalImageData() = 0;
  virtual HRESULT SetParam(const Video_Param* param) = 0;
  virtual HRESULT GetParam(Video_Param* param) = 0;
  virtual HRESULT ShowPropertyPage(void* owner) = 0;
  virtual HRESULT ShowConfigPage(void* owner) = 0;
  virtual HRESULT ShowCrossbar(void* owner) = 0;
  virtual int32_t GetVideoInputCount() = 0;
  virtual HRESULT GetVideoInputInfo(int32_t index, wchar_t* buffer, uint32_t chars, int32_t* type) = 0;
  virtual HRESULT GetVideoColor(int32_t property, int32_t* value) = 0;
  virtual HRESULT SetVideoColor(int32_t property, int32_t value) = 0;
  virtual HRESULT SetVideoInput(int32_t index, int32_t type, bool byIndex) = 0;
  virtual HRESULT SetText(const wchar_t* text) = 0;
  virtual HRESULT SetText2(const wchar_t* text, uint32_t colour, int32_t num, int32_t den, int32_t x, int32_t y) = 0;
  virtual HRESULT SetText3(int32_t index, const wchar_t* text, uint32_t colour, int32_t num, int32_t den,
                           int32_t x, int32_t y) = 0;
  virtual HRESULT Enable(bool enable) = 0;
  // An outside picture for the running source; the buffer is read during the call only.
  virtual HRESULT WriteVideoSample(double sampleTime, uint8_t* buffer, int32_t length) = 0;
  virtual HRESULT Reserved1() = 0;
  virtual HRESULT Reserved2() = 0;
  // Only a record of mode 5 (callback) delivers events 4100 and 4101.
  virtual HRESULT SetEventNotify(const WBASE_NOTIFY* notify) = 0;
  virtual HRESULT SetCaptureVideoFrameCallback(void* context, VideoCaptureFrameCallback callback) = 0;
  virtual HRESULT SetTextEx(VideoSampleInfo* sample) = 0;
  // Camera (true) or the still picture at `imagePath` (false).
  virtual HRESULT Enable2(bool enable, const char* imagePath) = 0;
  virtual HRESULT StartStatistic() = 0;
  // Ends the capture and encoder statistics.
  virtual HRESULT StopStatistic() = 0;
  virtual HRESULT GetStatistic(int32_t* inputFps, int32_t* processMs, int32_t* encodeMs, int32_t* processMaxMs,
                               int32_t* encodeMaxMs, int32_t* kbps) = 0;
  // The current encoding state.
  virtual void GetStatistic2(int32_t* frameRate, int32_t* bitrate, int32_t* width, int32_t* height,
                             int32_t* spatialLayers, int32_t* temporalLayers, int32_t* codec) = 0;
  virtual HRESULT ResetProcessor() = 0;
  virtual HRESULT SetSegmentBgSource(const char* path) = 0;
  virtual HRESULT RegisterBitrateAdjustListener(void* listener) = 0;
  // Adds the sink once (a second call only takes the new SVC mode).
  virtual HRESULT AddEncDataSink(IVideoEncDataSink* sink, uint64_t context, int32_t svcMode) = 0;

 protected:
  ~IVideoDevice() = default;
};
