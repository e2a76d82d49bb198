#include "Sonvix/WVideo/CamCaptureSource/VideoCaptureMac.h"

#include "Sonvix/WVideo/CamCaptureSource/MacVideoDevice.h"
#include "Sonvix/WVideo/ImageConvert.h"
#include "Sonvix/WVideo/WVideo.h"
#include "base/WClock.h"

namespace WVideo {
namespace {
constexpr const char* kVideoCaptureMacSource = "Sonvix/WVideo/CamCaptureSource/VideoCaptureMac.cpp";
constexpr int kCspBgra32 = 8;
}  // namespace

CVideoCaptureMac::CVideoCaptureMac() {
  WVideo_Log(kVideoCaptureMacSource, __LINE__, "Construction CVideoCaptureMac Object.\n");
}

CVideoCaptureMac::~CVideoCaptureMac() {
  StopCapture();
  WVideo_Log(kVideoCaptureMacSource, __LINE__, "Destruction CVideoCaptureMac Object.\n");
}

void CVideoCaptureMac::TakeParam(const Video_Capture_Param& param) {
  m_param = param;
  m_param.nVideoCsp = kCspBgra32;
  std::lock_guard<std::mutex> lock(m_formatMutex);
  BITMAPINFOHEADER header{};
  if (VideoCspToBitmapInfo(kCspBgra32, param.nWidth, param.nHeight, &header)) m_header = header;
}

int CVideoCaptureMac::SetParam(const Video_Capture_Param* param) {
  if (!param) return 1;
  TakeParam(*param);
  WVideo_Log(kVideoCaptureMacSource, __LINE__,
             "<CVideoCaptureMac::SetParam>,Start capturing,device = %d,width = %d,height = %d,framerate = %d,"
             "inputindex = %d,csp = %d,!\n",
             param->nCapDevIndex, param->nWidth, param->nHeight, param->nFrameRate, param->nVideoInputIndex,
             param->nVideoCsp);
  return 1;
}

HRESULT CVideoCaptureMac::StartCapture(const Video_Param* param) {
  if (!param) return kVideoSourcePointer;
  TakeParam(param->CapParam);
  m_capturing = true;
  m_capture = std::make_unique<VideoCapture>();
  m_capture->prepareCapWidth(m_param.nWidth, m_param.nHeight, m_param.nFrameRate);
  m_capture->setDelegate(this);
  int started = m_capture->start(m_uniqueId, m_param.nCapDevIndex, 1);
  WVideo_Log(kVideoCaptureMacSource, __LINE__,
             "<CVideoCaptureMac::StartCapture>,Start capturing,device = %d,width = %d,height = %d,framerate = %d,"
             "inputindex = %d,csp = %d,!\n",
             m_param.nCapDevIndex, m_param.nWidth, m_param.nHeight, m_param.nFrameRate, m_param.nVideoInputIndex,
             m_param.nVideoCsp);
  if (started != 0) {
    // The camera did not open: say so, so the caller's failure path runs.
    m_capture->setDelegate(nullptr);
    m_capture.reset();
    m_capturing = false;
    return kVideoSourceFail;
  }
  return 0;
}

void CVideoCaptureMac::StopCapture() {
  WVideo_Log(kVideoCaptureMacSource, __LINE__, "CVideoCaptureMac::StopCapture.\n");
  if (m_capture) {
    m_capture->setDelegate(nullptr);
    m_capture->stop();
    m_capture.reset();
  }
  m_capturing = false;
  m_callback = nullptr;
}

bool CVideoCaptureMac::IsLost() const { return m_capture && m_capture->lost(); }

void CVideoCaptureMac::GetFormat(BITMAPINFOHEADER* out) {
  if (!out) return;
  std::lock_guard<std::mutex> lock(m_formatMutex);
  *out = m_header;
}

void CVideoCaptureMac::SetFrameSize(int width, int height) {
  std::lock_guard<std::mutex> lock(m_formatMutex);
  m_header.biWidth = width;
  m_header.biHeight = height;
  m_header.biSizeImage = uint32_t(width) * uint32_t(height) * 4;
}

void CVideoCaptureMac::WriteVideoSample(const uint8_t* data, long size, double timeStampSeconds) {
  CVideoDataCallbackDev* callback = m_callback.load();
  if (!callback || !data || !m_capturing) {
    WVideo_Log(kVideoCaptureMacSource, __LINE__, "CVideoCaptureMac::WriteVideoSample input error!!! lBufferSize = %ld.\n",
               size);
    return;
  }
  if (timeStampSeconds == 0) timeStampSeconds = WBASELIB::WGetTickCount() / 1000;
  VideoSampleInfo sample{};
  {
    std::lock_guard<std::mutex> lock(m_formatMutex);
    sample.width = uint32_t(m_header.biWidth);
    sample.height = uint32_t(m_header.biHeight);
  }
  sample.dataType = 0;
  sample.timeStamp = uint64_t(timeStampSeconds);
  sample.data = const_cast<uint8_t*>(data);
  sample.length = uint32_t(size);
  callback->OnVideoSample(&sample);
}

}  // namespace WVideo
