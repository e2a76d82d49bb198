#pragma once
// The still-picture source used while the camera is off: the picture is loaded, scaled
// to 640 x 480 and converted to I420 once per start, then re-sent to the data sink at
// 60 Hz from a timer thread (the consumer thins the rate). A picture that cannot be
// read gives black frames. Set-up calls come from the video device's thread; frames are
// made on the timer thread. m_lock serialises a start (which rewrites the frame)
// against frame production; the sink is called with it held.
#include <memory>
#include <string>
#include <vector>

#include "Sonvix/WVideo/CamCaptureSource/IVideoDevSource.h"
#include "base/WLock.h"
#include "base/WThread.h"

namespace platform {
class PeriodicTimer;
}

namespace WVideo {

class CDisableVideoCaptureMac : public IVideoDevSource, public WBASELIB::WThread {
 public:
  static constexpr int kWidth = 640, kHeight = 480;
  static constexpr uint32_t kFrameBytes = kWidth * kHeight * 3 / 2;

  CDisableVideoCaptureMac();
  ~CDisableVideoCaptureMac() override;

  // Null clears it.
  void SetImagePath(const char* path);

  HRESULT StartCapture(Video_Param* param, uint32_t streamId) override;
  HRESULT StopCapture() override;
  HRESULT UpdateCaptureParam(Video_Param*) override { return 0; }
  HRESULT GetCaptureInfo(VideoCaptureInfo* out) override;
  HRESULT WriteVideoSample(VideoSampleInfo* sample) override;
  HRESULT SetUseExternalImageData(int) override { return 0; }
  HRESULT EnableSampleOutput(int flag) override;
  HRESULT SetDataSink(CVideoDataCallbackDev* sink) override;
  HRESULT DeviceControl(int, intptr_t, intptr_t, intptr_t, intptr_t) override { return 0; }
  HRESULT Destroy() override;
  void OnFormatMismatch(const Video_Capture_Param*, const Video_Encoder_Param*) override {}

  // One frame to the sink (run by the timer).
  int ThreadProcEx() override;
  // Threads the display timer has made (one, however often it starts).
  int TimerThreadsMade() const;

 private:
  void FillHeader();
  bool MakeFrame();
  void MakeBlackFrame();

  std::vector<uint8_t> m_frame;
  BITMAPINFOHEADER m_header{};
  Video_Capture_Param m_capParam{};
  VideoSampleInfo m_sample{};
  std::string m_path;
  std::atomic<CVideoDataCallbackDev*> m_sink{nullptr};
  int m_sampleOutput = 1;
  std::unique_ptr<platform::PeriodicTimer> m_timer;
  WBASELIB::WLock m_lock;
};

}  // namespace WVideo
