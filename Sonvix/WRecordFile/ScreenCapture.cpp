/*
 * Passes pictures from the platform grabber to a plain callback, with the rows made contiguous and
 * the tick moved back by the picture's lateness. The free functions manage the object's life:
 * start allocates it, and stop ends the grab and deletes it. Pictures arrive through a static
 * function that recovers the object from the user pointer.
 */
#include "Sonvix/WRecordFile/ScreenCapture.h"

#include <cstring>
#include <new>

#include "Sonvix/WRecordFile/RecordLog.h"
#include "base/WClock.h"

#define CAPTURE_LOG(...) ::wrecordfile::RecordLog("Sonvix/WRecordFile/ScreenCapture", __LINE__, __VA_ARGS__)

namespace wrecordfile {

ScreenRecorder::~ScreenRecorder() { stopRecordingScreen(1); }

bool ScreenRecorder::startRecordingScreen(const platform::ScreenRect& rect, ScreenCaptureCallback callback, void* user,
                                          int fps) {
  // Set before the grab starts, since its thread may deliver a picture before Start returns.
  m_callback = callback;
  m_user = user;
  return m_grab.Start(nullptr, rect, fps, &ScreenRecorder::OnGrab, this);
}

void ScreenRecorder::stopRecordingScreen(int /*flag*/) {
  // Makes a repeated stop a no-op: ScreenCapture_Stop ends the grab, then the destructor calls
  // this again.
  if (!m_grab.Running()) return;
  m_grab.Stop();
  CAPTURE_LOG("Video capture stopped\n");
}

void ScreenRecorder::OnGrab(const uint8_t* data, int width, int height, int stride, uint32_t lateMs, void* self) {
  // A picture handled at tick 5000 and 40 ms late is stamped 4960.
  static_cast<ScreenRecorder*>(self)->captureOutput(data, width, height, stride, WBASELIB::WGetTickCount() - lateMs);
}

void ScreenRecorder::captureOutput(const uint8_t* data, int width, int height, int stride, uint32_t tick) {
  if (!m_callback || !data || width <= 0 || height <= 0) return;
  const size_t row = static_cast<size_t>(width) * 4;
  // The sign is tested first, because a negative stride cast to size_t would become huge and pass
  // the size test.
  if (stride < 0 || static_cast<size_t>(stride) < row) return;
  const size_t size = row * static_cast<size_t>(height);
  if (static_cast<size_t>(stride) == row) {
    m_callback(data, static_cast<uint32_t>(size), tick, m_user);
    return;
  }
  // Rows carry padding: hand on a packed copy so the writer reads whole rows.
  m_packed.resize(size);
  // At width 100 a row is 400 bytes; with a stride of 416, row 2 is read from offset 832 and
  // written at 800.
  for (int y = 0; y < height; ++y) {
    std::memcpy(m_packed.data() + row * y, data + static_cast<size_t>(stride) * y, row);
  }
  m_callback(m_packed.data(), static_cast<uint32_t>(size), tick, m_user);
}

ScreenRecorder* ScreenCapture_Start(int left, int top, int width, int height, int frameRate,
                                    ScreenCaptureCallback callback, void* user) {
  auto* capture = new (std::nothrow) ScreenRecorder;
  if (!capture) return nullptr;
  if (!capture->startRecordingScreen(platform::ScreenRect{left, top, width, height}, callback, user, frameRate)) {
    delete capture;
    return nullptr;
  }
  return capture;
}

HRESULT ScreenCapture_Pause(ScreenRecorder* capture) {
  if (!capture) return E_FAIL;
  capture->pauseRecordingScreen();
  return S_OK;
}

HRESULT ScreenCapture_Resume(ScreenRecorder* capture) {
  if (!capture) return E_FAIL;
  capture->resumeRecordingScreen();
  return S_OK;
}

HRESULT ScreenCapture_Stop(ScreenRecorder* capture) {
  if (!capture) return E_FAIL;
  capture->stopRecordingScreen(1);
  delete capture;
  return S_OK;
}

}  // namespace wrecordfile
