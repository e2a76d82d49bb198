#pragma once
// The camera source: one per listed camera, made by the device manager. It drives a
// capture object and passes its frames to the data sink (the video processor).
// Set-up calls come from the video device and the device manager, which serialise
// them; frames run on the camera's delivery thread. m_lock guards the capability
// flags; the sink, the output flag and the header's size are shared with the delivery
// thread (atomic, or under m_headerMutex).
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "Sonvix/WVideo/CamCaptureSource/IVideoDevSource.h"
#include "Sonvix/WVideo/CamCaptureSource/VideoCaptureMac.h"
#include "base/WLock.h"

namespace av_device {

class CVideoDevSourceMac : public IVideoDevSource, public CVideoDataCallbackDev {
 public:
  CVideoDevSourceMac(int capDevIndex, const wchar_t* name, const wchar_t* uniqueId);
  ~CVideoDevSourceMac() override;

  HRESULT StartCapture(Video_Param* param, uint32_t streamId) override;
  HRESULT StopCapture() override;
  HRESULT UpdateCaptureParam(Video_Param* param) override;
  HRESULT GetCaptureInfo(VideoCaptureInfo* out) override;
  HRESULT WriteVideoSample(VideoSampleInfo* sample) override;
  HRESULT SetUseExternalImageData(int) override { return 0; }
  HRESULT EnableSampleOutput(int flag) override;
  HRESULT SetDataSink(CVideoDataCallbackDev* sink) override;
  HRESULT DeviceControl(int, intptr_t, intptr_t, intptr_t, intptr_t) override { return 0; }
  HRESULT Destroy() override;
  void OnFormatMismatch(const Video_Capture_Param*, const Video_Encoder_Param*) override {}

  // The sink face, registered with the capture object.
  HRESULT OnVideoSample(VideoSampleInfo* sample) override;
  HRESULT OnEncodedSample(VideoSampleInfo* sample, void* extra) override;

 private:
  HRESULT StartCaptureObject(Video_Param* param);
  HRESULT CheckCaptureCaps();
  std::unique_ptr<WVideo::CVideoCaptureMac> NewCaptureObject();

  std::unique_ptr<WVideo::CVideoCaptureMac> m_capture;
  std::atomic<CVideoDataCallbackDev*> m_sink{nullptr};
  int m_capDevIndex;
  std::wstring m_name, m_uniqueId;
  uint32_t m_streamId = 0;
  std::mutex m_headerMutex;
  BITMAPINFOHEADER m_header{};
  Video_Param m_paramA{}, m_paramB{};
  uint8_t m_denoise = 0, m_deinterlace = 0;
  std::atomic<uint8_t> m_sampleOutput{1};
  bool m_started = false;
  WBASELIB::WLock m_lock;
};

}  // namespace av_device
