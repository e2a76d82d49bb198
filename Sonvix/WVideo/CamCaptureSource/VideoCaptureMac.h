#pragma once
// The camera capture object: owns one VideoCapture per start and turns its frames into
// VideoSampleInfo records for the camera source's sink face. Set-up calls come from the
// camera source (serialised by its callers); WriteVideoSample runs on the camera's
// delivery thread. m_formatMutex guards the picture header, written per frame and read
// by GetFormat; the callback and the capturing flag are atomic.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "Sonvix/WVideo/CamCaptureSource/IVideoDevSource.h"

class VideoCapture;

namespace WVideo {

class CVideoCaptureMac : public CVideoDataCallbackDev {
 public:
  CVideoCaptureMac();
  HRESULT OnVideoSample(VideoSampleInfo*) override { return 0; }
  HRESULT OnEncodedSample(VideoSampleInfo*, void*) override { return 0; }
  ~CVideoCaptureMac() override;

  virtual int SetParam(const Video_Capture_Param* param);
  // 0 when the camera delivers; 0x80004005 when it cannot be opened.
  virtual HRESULT StartCapture(const Video_Param* param);
  virtual void StopCapture();
  virtual void GetFormat(BITMAPINFOHEADER* out);
  virtual int IsSupportHWDeinterlace() { return 1; }
  virtual void EnableHWDeinterlace(int) {}
  virtual int IsSupportHWDenoise() { return 1; }
  virtual void EnableHWDenoise(int) {}
  // Slots of other platforms' captures, kept so the order of the rest holds.
  virtual void PlatformSlot0() {}
  virtual int PlatformSlot1() { return 0; }
  virtual int PlatformSlot2() { return 0; }
  virtual int PlatformSlot3() { return 0; }
  virtual int PlatformSlot4() { return 0; }
  virtual int PlatformSlot5() { return 0; }
  virtual int IsInterlaced() { return 0; }
  virtual int PlatformSlot6() { return 0; }
  virtual int PlatformSlot7() { return 0; }
  virtual int PlatformSlot8() { return 0; }
  virtual int PlatformSlot9() { return 0; }
  virtual int PlatformSlot10() { return 0; }
  virtual int PlatformSlot11() { return 0; }
  // A frame of the session; a time stamp of 0 takes the current second.
  virtual void WriteVideoSample(const uint8_t* data, long size, double timeStampSeconds);

  void SetCallback(CVideoDataCallbackDev* callback) { m_callback.store(callback); }
  // The camera to open: by this id, and only when it is no longer listed the default.
  void SetCameraUniqueId(const std::string& uniqueId) { m_uniqueId = uniqueId; }
  // Called by the session before it delivers a frame of that size.
  void SetFrameSize(int width, int height);
  // The camera went away (or failed) while capturing; caller's thread, as start and stop.
  bool IsLost() const;

 private:
  void TakeParam(const Video_Capture_Param& param);

  std::atomic<CVideoDataCallbackDev*> m_callback{nullptr};
  std::unique_ptr<VideoCapture> m_capture;
  Video_Capture_Param m_param{};
  std::mutex m_formatMutex;
  BITMAPINFOHEADER m_header{};
  std::atomic<bool> m_capturing{false};
  std::string m_uniqueId;
};

}  // namespace WVideo
