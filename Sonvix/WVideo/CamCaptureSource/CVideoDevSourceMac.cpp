/*
 * Runs one camera through a capture object and relays its frames to the data sink. StartCapture
 * and UpdateCaptureParam both end in StartCaptureObject when the camera must be opened, while a
 * change that keeps size and device is applied to the running camera. Frames come back through
 * OnVideoSample, which keeps m_header in step with what is really delivered before passing them
 * on. CheckCaptureCaps then settles which clean-up flags GetCaptureInfo reports.
 */
#include "Sonvix/WVideo/CamCaptureSource/CVideoDevSourceMac.h"

#include "base/charset.h"

namespace av_device {
namespace {

// The first layer's rate may not be below 1 or above the capture rate.
void ClampLayerRate(Video_Param* param) {
  // The rate is a reference, so the caller's struct is changed in place: with a capture rate of
  // 30, a layer rate of 0 or 60 becomes 30, and 15 stays.
  int32_t& rate = param->EncParam.svc.nFrameRate[0];
  if (rate < 1 || rate > param->CapParam.nFrameRate) rate = param->CapParam.nFrameRate;
}

}  // namespace

CVideoDevSourceMac::CVideoDevSourceMac(int capDevIndex, const wchar_t* name, const wchar_t* uniqueId)
    : m_capDevIndex(capDevIndex), m_name(name ? name : L""), m_uniqueId(uniqueId ? uniqueId : L"") {}

CVideoDevSourceMac::~CVideoDevSourceMac() {
  // The capture object may hold this object as its callback, so it is stopped before the members
  // go.
  if (m_capture) m_capture->StopCapture();
  m_capture.reset();
}

std::unique_ptr<WVideo::CVideoCaptureMac> CVideoDevSourceMac::NewCaptureObject() {
  auto capture = std::make_unique<WVideo::CVideoCaptureMac>();
  char uniqueId[1024] = {};
  if (!m_uniqueId.empty()) WBASELIB::WideToUtf8(m_uniqueId.c_str(), uniqueId, sizeof uniqueId);
  capture->SetCameraUniqueId(uniqueId);
  return capture;
}

HRESULT CVideoDevSourceMac::StartCapture(Video_Param* param, uint32_t streamId) {
  if (!param) return kVideoSourcePointer;
  m_streamId = streamId;
  // A start while capturing changes the parameters of the running camera; it does not
  // open the camera a second time.
  if (m_started) return UpdateCaptureParam(param);
  return StartCaptureObject(param);
}

HRESULT CVideoDevSourceMac::StartCaptureObject(Video_Param* param) {
  // Copied before the clamp, so m_paramA keeps the rate as asked and m_paramB gets the clamped
  // one. The clamp also alters the caller's struct.
  m_paramA = *param;
  ClampLayerRate(param);
  m_paramB = *param;
  if (!m_capture) m_capture = NewCaptureObject();
  if (m_sink.load()) m_capture->SetCallback(this);
  if (m_capture->StartCapture(&m_paramA) != 0) {
    // A failed start replaces the capture object, so a later attempt begins from a new one.
    // m_started is not set here, so the next StartCapture opens the camera again.
    m_capture->StopCapture();
    m_capture = NewCaptureObject();
    return kVideoSourceFail;
  }
  BITMAPINFOHEADER header{};
  m_capture->GetFormat(&header);
  {
    std::lock_guard<std::mutex> lock(m_headerMutex);
    m_header = header;
  }
  m_started = true;
  return CheckCaptureCaps();
}

HRESULT CVideoDevSourceMac::StopCapture() {
  // The capture object is kept for the next start; only its delivery ends.
  if (m_capture) m_capture->StopCapture();
  m_started = false;
  return 0;
}

HRESULT CVideoDevSourceMac::UpdateCaptureParam(Video_Param* param) {
  if (!param) return kVideoSourcePointer;
  // The reference to m_paramA is compared before anything is overwritten. A change of frame rate
  // alone keeps the camera open.
  const Video_Capture_Param& next = param->CapParam;
  const Video_Capture_Param& now = m_paramA.CapParam;
  // A camera that went away mid-stream delivers nothing more: it is opened afresh.
  const bool lost = m_capture && m_capture->IsLost();
  if (!lost && next.nWidth == now.nWidth && next.nHeight == now.nHeight && next.nCapDevIndex == now.nCapDevIndex) {
    m_paramA = *param;
    m_paramA.CapParam.nVideoCsp = kVideoCspNotEncoded;
    Video_Param working = m_paramA;
    ClampLayerRate(&working);
    // SetParam reports success as 1, unlike StartCapture, where 0 is success.
    bool set = m_capture && m_capture->SetParam(&working.CapParam) == 1;
    HRESULT caps = CheckCaptureCaps();
    return set && caps == 0 ? 0 : kVideoSourceFail;
  }
  StopCapture();
  // Works on a copy because both the colour format override and the clamp in StartCaptureObject
  // would otherwise write into the caller's struct.
  Video_Param copy = *param;
  copy.CapParam.nVideoCsp = kVideoCspNotEncoded;
  HRESULT started = StartCaptureObject(&copy);
  if (m_capture) m_capture->SetCallback(this);
  return started;
}

HRESULT CVideoDevSourceMac::CheckCaptureCaps() {
  m_lock.Lock();
  if (!m_capture) {
    m_lock.UnLock();
    return kVideoSourceFail;
  }
  int width;
  {
    // m_headerMutex is taken inside m_lock here. GetCaptureInfo takes the two one after the other,
    // never nested, so the order cannot invert.
    std::lock_guard<std::mutex> lock(m_headerMutex);
    width = m_header.biWidth;
  }
  m_deinterlace = 0;
  // Only widths from 640 to 799 qualify: an interlaced 720 wide picture sets the flag, a 1280 wide
  // one does not. The flag drops back to 0 when the hardware takes the work over.
  if (width >= 640 && width <= 799 && m_capture->IsInterlaced()) {
    m_deinterlace = 1;
    if (m_capture->IsSupportHWDeinterlace()) {
      m_deinterlace = 0;
      m_capture->EnableHWDeinterlace(1);
    }
  }
  m_denoise = m_paramB.CapParam.bVideoDenoise;
  if (m_denoise && m_capture->IsSupportHWDenoise()) {
    m_capture->EnableHWDenoise(1);
    m_denoise = 0;
  }
  m_lock.UnLock();
  return 0;
}

HRESULT CVideoDevSourceMac::GetCaptureInfo(VideoCaptureInfo* out) {
  if (!out) return 0;
  if (!m_capture) return kVideoSourceFail;
  BITMAPINFOHEADER format{};
  m_capture->GetFormat(&format);
  {
    std::lock_guard<std::mutex> lock(m_headerMutex);
    m_header = format;
    out->header = m_header;
  }
  out->param = m_paramA;
  m_lock.Lock();
  out->bDenoise = m_denoise;
  out->bDeinterlace = m_deinterlace;
  m_lock.UnLock();
  return 0;
}

HRESULT CVideoDevSourceMac::WriteVideoSample(VideoSampleInfo* sample) {
  CVideoDataCallbackDev* sink = m_sink.load();
  if (m_sampleOutput.load() && sink && sample) sink->OnVideoSample(sample);
  return 0;
}

HRESULT CVideoDevSourceMac::EnableSampleOutput(int flag) {
  m_sampleOutput.store(flag ? 1 : 0);
  return 0;
}

HRESULT CVideoDevSourceMac::SetDataSink(CVideoDataCallbackDev* sink) {
  m_sink.store(sink);
  // The capture object is given this object, not the sink, so changing the sink needs only the
  // atomic store.
  if (m_capture) m_capture->SetCallback(this);
  return 0;
}

HRESULT CVideoDevSourceMac::Destroy() {
  // The object must have been made with new, and the caller may not touch it afterwards.
  delete this;
  return 0;
}

HRESULT CVideoDevSourceMac::OnVideoSample(VideoSampleInfo* sample) {
  CVideoDataCallbackDev* sink = m_sink.load();
  if (!sink || !sample) return 0;
  {
    std::lock_guard<std::mutex> lock(m_headerMutex);
    // A camera may deliver another size than the header says, for example 1280 x 720 after 640 x
    // 480; the header then follows the frame. The mutex is released before the sink runs, so a
    // sink that calls GetCaptureInfo does not deadlock on it.
    if (int32_t(sample->width) != m_header.biWidth || int32_t(sample->height) != m_header.biHeight) {
      m_header.biWidth = int32_t(sample->width);
      m_header.biHeight = int32_t(sample->height);
      m_header.biSizeImage = sample->length;
    }
  }
  return sink->OnVideoSample(sample);
}

HRESULT CVideoDevSourceMac::OnEncodedSample(VideoSampleInfo* sample, void* extra) {
  CVideoDataCallbackDev* sink = m_sink.load();
  return sink ? sink->OnEncodedSample(sample, extra) : 0;
}

}  // namespace av_device
