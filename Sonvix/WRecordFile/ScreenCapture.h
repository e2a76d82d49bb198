#pragma once
// The screen capture behind the recorder: `ScreenRecorder` grabs a rectangle of the main
// screen ($DISPLAY) at a frame rate on its own worker thread (the recorder's
// "com.videoToolBox.screencapture" queue) and calls a plain callback with each picture,
// rows packed width x 4 bytes apart. The ScreenCapture_ functions are the recorder's glue.
#include <cstdint>
#include <vector>

#include "base/wtypes.h"
#include "platform/screen/ScreenGrab.h"

namespace wrecordfile {

// data: width x height x 4 bytes of BGRA; valid only during the call. tick: the
// WGetTickCount of the picture's slot on the frame-rate grid, so pictures read late
// (a loaded machine) keep even times.
using ScreenCaptureCallback = void (*)(const uint8_t* data, uint32_t size, uint32_t tick, void* user);

class ScreenRecorder {
 public:
  ScreenRecorder() = default;
  ~ScreenRecorder();
  ScreenRecorder(const ScreenRecorder&) = delete;
  ScreenRecorder& operator=(const ScreenRecorder&) = delete;

  bool startRecordingScreen(const platform::ScreenRect& rect, ScreenCaptureCallback callback, void* user, int fps);
  void stopRecordingScreen(int flag);
  // The grab keeps running while the recording is paused; the recorder drops the frames.
  void pauseRecordingScreen() {}
  void resumeRecordingScreen() {}

  // One grabbed picture: rows `stride` bytes apart, handed on packed.
  void captureOutput(const uint8_t* data, int width, int height, int stride, uint32_t tick);

  uint64_t FramesLate() const { return m_grab.FramesLate(); }

 private:
  static void OnGrab(const uint8_t* data, int width, int height, int stride, uint32_t lateMs, void* self);

  platform::ScreenGrab m_grab;
  ScreenCaptureCallback m_callback = nullptr;
  void* m_user = nullptr;
  std::vector<uint8_t> m_packed;  // used by the grab's thread only
};

// Null when the screen cannot be grabbed.
ScreenRecorder* ScreenCapture_Start(int left, int top, int width, int height, int frameRate,
                                    ScreenCaptureCallback callback, void* user);
// E_FAIL for a null object, else 0.
HRESULT ScreenCapture_Pause(ScreenRecorder* capture);
HRESULT ScreenCapture_Resume(ScreenRecorder* capture);
// Stops the grab and deletes the object: no callback runs after it returns.
HRESULT ScreenCapture_Stop(ScreenRecorder* capture);

}  // namespace wrecordfile
