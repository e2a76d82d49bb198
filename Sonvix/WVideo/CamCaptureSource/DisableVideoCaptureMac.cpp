/*
 * Feeds the sink a prepared still frame at a steady rate. StartCapture fills m_frame under m_lock
 * and starts the timer; each tick runs ThreadProcEx, which points m_sample at that buffer and
 * sends it through WriteVideoSample. Stopping halts only the timer, so the path and sink survive
 * for the next start, which builds the frame again.
 */
#include "Sonvix/WVideo/CamCaptureSource/DisableVideoCaptureMac.h"

#include <libyuv.h>

#include <cstring>

#include "Sonvix/WVideo/WVideo.h"
#include "base/WClock.h"
#include "platform/PeriodicTimer.h"
#include "platform/image/ImageLoader.h"

namespace WVideo {
namespace {
constexpr const char* kDisableVideoCaptureSource = "Sonvix/WVideo/CamCaptureSource/DisableVideoCaptureMac.cpp";
// Integer division gives 16666 microseconds.
constexpr uint32_t kDisplayPeriodUs = 1000000 / 60;
constexpr uint32_t kLumaBytes = CDisableVideoCaptureMac::kWidth * CDisableVideoCaptureMac::kHeight;
}  // namespace

CDisableVideoCaptureMac::CDisableVideoCaptureMac() : m_frame(kFrameBytes, 0) {
  FillHeader();
  WVideo_Log(kDisableVideoCaptureSource, __LINE__, "Construction DisableVideoCaptureMac Object.\n");
}

CDisableVideoCaptureMac::~CDisableVideoCaptureMac() {
  // The timer's callback uses this object, so ticks must end before the members are destroyed.
  if (m_timer) m_timer->Stop();
  m_timer.reset();
}

void CDisableVideoCaptureMac::FillHeader() {
  m_header = BITMAPINFOHEADER{};
  m_header.biSize = sizeof(BITMAPINFOHEADER);
  m_header.biWidth = kWidth;
  m_header.biHeight = kHeight;
  m_header.biPlanes = 1;
  // I420 averages 12 bits a pixel: 8 of luma and 4 of chroma shared by each 2 x 2 block, so 640 x
  // 480 takes 460800 bytes.
  m_header.biBitCount = 12;
  m_header.biCompression = FOURCC_I420;
  m_header.biSizeImage = kFrameBytes;
}

void CDisableVideoCaptureMac::SetImagePath(const char* path) {
  m_lock.Lock();
  // Only stored here; a running stream keeps its picture until the next StartCapture.
  m_path = path ? path : "";
  m_lock.UnLock();
}

// The caller holds m_lock, since this reads m_path and writes m_frame. False means the buffer is
// not to be used as it is.
bool CDisableVideoCaptureMac::MakeFrame() {
  std::vector<uint8_t> argb;
  std::string error = "no picture was chosen";
  if (m_path.empty() || !platform::LoadImageBgra(m_path, kWidth, kHeight, &argb, &error)) {
    WVideo_Log(kDisableVideoCaptureSource, __LINE__,
               "DisableVideoCaptureMac: placeholder picture \"%s\" unusable (%s), sending black frames.\n",
               m_path.c_str(), error.c_str());
    return false;
  }
  uint8_t* y = m_frame.data();
  // The planes lie back to back: luma takes 307200 bytes, U starts there, V starts at 384000 and
  // ends at 460800.
  uint8_t* u = y + kLumaBytes;
  uint8_t* v = u + kLumaBytes / 4;
  // libyuv names ARGB by its little-endian word, which is B, G, R, A in memory, matching the
  // loader's output.
  return libyuv::ARGBToI420(argb.data(), kWidth * 4, y, kWidth, u, kWidth / 2, v, kWidth / 2, kWidth, kHeight) == 0;
}

void CDisableVideoCaptureMac::MakeBlackFrame() {
  // In limited range video 16 is black luma, and 128 in both chroma planes means no colour; zeros
  // there would tint the picture green.
  std::memset(m_frame.data(), 16, kLumaBytes);
  std::memset(m_frame.data() + kLumaBytes, 128, kFrameBytes - kLumaBytes);
}

HRESULT CDisableVideoCaptureMac::StartCapture(Video_Param* param, uint32_t /*streamId*/) {
  if (!param) return kVideoSourcePointer;
  m_lock.Lock();
  m_capParam = param->CapParam;
  m_sample = VideoSampleInfo{};
  m_sample.width = kWidth;
  m_sample.height = kHeight;
  // A picture that cannot be had still keeps the stream alive, in black.
  if (!MakeFrame()) MakeBlackFrame();
  if (!m_timer) m_timer = std::make_unique<platform::PeriodicTimer>(kDisplayPeriodUs, [this] { ThreadProcEx(); });
  // Started with m_lock held, so a first tick waits in ThreadProcEx until the set-up is complete.
  bool started = m_timer->Start();
  m_lock.UnLock();
  if (!started) {
    WVideo_Log(kDisableVideoCaptureSource, __LINE__, "DisableVideoCaptureMac: the display timer does not start.\n");
    return kVideoSourceFail;
  }
  return 0;
}

HRESULT CDisableVideoCaptureMac::StopCapture() {
  // Not under m_lock: the stop waits for a running tick, which takes it.
  if (m_timer) m_timer->Stop();
  return 0;
}

HRESULT CDisableVideoCaptureMac::GetCaptureInfo(VideoCaptureInfo* out) {
  if (!out) return 0;
  m_lock.Lock();
  out->param.CapParam = m_capParam;
  FillHeader();
  out->header = m_header;
  out->bDenoise = 0;
  out->bDeinterlace = 0;
  m_lock.UnLock();
  return 0;
}

HRESULT CDisableVideoCaptureMac::WriteVideoSample(VideoSampleInfo* sample) {
  // Takes no lock itself, because ThreadProcEx calls it with m_lock held. The pointer is loaded
  // once, so the check and the call see the same sink.
  CVideoDataCallbackDev* sink = m_sink.load();
  if (sink && sample) sink->OnVideoSample(sample);
  return 0;
}

HRESULT CDisableVideoCaptureMac::EnableSampleOutput(int flag) {
  m_sampleOutput = flag;
  return 0;
}

HRESULT CDisableVideoCaptureMac::SetDataSink(CVideoDataCallbackDev* sink) {
  // Null silences the output while the timer keeps running.
  m_sink.store(sink);
  return 0;
}

HRESULT CDisableVideoCaptureMac::Destroy() {
  delete this;
  return 0;
}

int CDisableVideoCaptureMac::ThreadProcEx() {
  m_lock.Lock();
  if (!m_frame.empty()) {
    m_sample.timeStamp = WBASELIB::WGetTickCount() / 1000;
    // The sample borrows m_frame, which a restart rewrites, so a sink that needs the picture after
    // returning must copy it.
    m_sample.data = m_frame.data();
    m_sample.length = uint32_t(m_header.biWidth) * uint32_t(m_header.biHeight) * 3 / 2;
    m_sample.dataType = m_header.biCompression;
    WriteVideoSample(&m_sample);
  }
  m_lock.UnLock();
  return 0;
}

int CDisableVideoCaptureMac::TimerThreadsMade() const { return m_timer ? m_timer->ThreadsMade() : 0; }

}  // namespace WVideo
