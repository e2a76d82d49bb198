#pragma once
// The video device operations a fake has no use for (a fake that traces the overlay
// text takes those but the text), each answering `result` (the
// void one does nothing). Put inside a class deriving from IVideoDevice.
#define FAKE_VIDEO_DEVICE_UNUSED_OPERATIONS_BUT_TEXT(result)                                                      \
  FAKE_VIDEO_DEVICE_UNUSED_OPERATIONS_BUT_TEXT_AND_PICTURE(result)                                      \
  HRESULT Enable2(bool, const char*) override { return result; }

// As above, without the still picture in place of the camera (Enable2) either.
#define FAKE_VIDEO_DEVICE_UNUSED_OPERATIONS_BUT_TEXT_AND_PICTURE(result)                                          \
  int32_t GetProcessorState() override { return 0; }                                                   \
  HRESULT SetUseExternalImageData() override { return result; }                                         \
  HRESULT ShowPropertyPage(void*) override { return result; }                                           \
  HRESULT ShowConfigPage(void*) override { return result; }                                             \
  HRESULT ShowCrossbar(void*) override { return result; }                                               \
  HRESULT GetVideoColor(int32_t, int32_t*) override { return result; }                                  \
  HRESULT SetVideoColor(int32_t, int32_t) override { return result; }                                   \
  HRESULT SetVideoInput(int32_t, int32_t, bool) override { return result; }                             \
  HRESULT SetText(const wchar_t*) override { return result; }                                           \
  HRESULT SetText2(const wchar_t*, uint32_t, int32_t, int32_t, int32_t, int32_t) override { return result; } \
  HRESULT WriteVideoSample(double, uint8_t*, int32_t) override { return result; }                       \
  HRESULT Reserved1() override { return S_OK; }                                                         \
  HRESULT Reserved2() override { return S_OK; }                                                         \
  HRESULT SetEventNotify(const WBASE_NOTIFY*) override { return result; }                               \
  HRESULT SetCaptureVideoFrameCallback(void*, VideoCaptureFrameCallback) override { return result; }    \
  HRESULT SetTextEx(VideoSampleInfo*) override { return result; }                                       \
  HRESULT StartStatistic() override { return result; }                                                  \
  HRESULT GetStatistic(int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, int32_t*) override { return result; } \
  HRESULT ResetProcessor() override { return result; }                                                  \
  HRESULT SetSegmentBgSource(const char*) override { return result; }                                   \
  HRESULT RegisterBitrateAdjustListener(void*) override { return result; }                              \
  HRESULT AddEncDataSink(IVideoEncDataSink*, uint64_t, int32_t) override { return result; }

#define FAKE_VIDEO_DEVICE_UNUSED_OPERATIONS(result)                                                     \
  FAKE_VIDEO_DEVICE_UNUSED_OPERATIONS_BUT_TEXT(result)                                                  \
  HRESULT SetText3(int32_t, const wchar_t*, uint32_t, int32_t, int32_t, int32_t, int32_t) override {      \
    return result;                                                                                      \
  }
