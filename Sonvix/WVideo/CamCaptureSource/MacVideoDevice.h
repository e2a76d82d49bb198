#pragma once
// The camera list (VideoCamera and the MacVideoDevice_ functions over it) and the
// capture session of one camera (VideoCapture), over the platform camera layer.
//
// VideoCapture: set up, started and stopped by its capture object on the caller's
// thread; frames arrive on the camera's delivery thread, where the delegate is called.
// The delegate is not owned; it is cleared before a stop, and the stop returns once no
// frame is being delivered.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Sonvix/WVideo/CamCaptureSource/VideoCapDevRecord.h"
#include "platform/camera/Camera.h"

namespace WVideo {
class CVideoCaptureMac;
}

// Asks the platform afresh on every call; holds nothing.
class VideoCamera {
 public:
  uint32_t getMacDevicesCount();
  // The camera at that position, else the default one; false when there is none.
  bool cameraAtIndex(int index, platform::camera::CameraInfo* out);
  // The camera with that unique id, else the default one; false when there is none.
  bool cameraWithUniqueId(const std::string& uniqueId, platform::camera::CameraInfo* out);
  // -1 when no camera can be had; else the name's UTF-8 bytes (at most 1023, no
  // terminator) into the caller's zeroed 1024-byte buffer, and 0.
  int getMacDevicesName(int index, char* buffer);
};

uint32_t MacVideoDevice_GetCount();
int MacVideoDevice_GetName(int index, char* buffer);
// Records filled, at most `capacity`.
int MacVideoDevice_Enum(VideoCapDevRecord* records, int capacity);

class VideoCapture {
 public:
  VideoCapture();
  ~VideoCapture();
  VideoCapture(const VideoCapture&) = delete;
  VideoCapture& operator=(const VideoCapture&) = delete;

  int prepareCapWidth(int width, int height, int fps);
  void setDelegate(WVideo::CVideoCaptureMac* delegate);
  // Opens the camera `uniqueId` (the default camera when it is no longer listed), or,
  // without an id, the one at `index`. 0 when frames are coming, -1 when the camera
  // cannot be had or opened.
  int start(const std::string& uniqueId, int index, int capture);
  int stop();
  // The camera stopped delivering on its own since the start.
  bool lost() const { return m_stream && m_stream->Lost(); }

  // The preset for the camera's sizes: sets the capture size and answers its name
  // ("1280*720" ... or "Low"); one log line per preset tried. A camera serves a preset
  // with the preset's size or, as 16:9 cameras do for the 4:3 presets, with a wider
  // picture of the preset's width; it is opened at the offered size of that kind nearest
  // the requested shape (OpenWidth), whose frames the capture passes on whole.
  std::string matchPreset(const std::vector<platform::camera::SizeRange>& sizes);
  int CapWidth() const { return m_CapWidth; }
  int CapHeight() const { return m_CapHeight; }
  int OpenWidth() const { return m_openWidth; }
  int OpenHeight() const { return m_openHeight; }

  // One camera frame (the sample-buffer delegate), on the delivery thread.
  void captureOutput(const uint8_t* bgra, int width, int height, int stride);

 private:
  void DeliverPacked(const uint8_t* bgra, int width, int height, int stride);

  int m_CapWidth = 0, m_CapHeight = 0;
  int m_openWidth = 0, m_openHeight = 0;  // the size the camera is asked for
  int mFps = 30;
  bool m_low = false;
  std::atomic<WVideo::CVideoCaptureMac*> theDelegate{nullptr};
  std::unique_ptr<platform::camera::CameraStream> m_stream;
  std::string m_uniqueId;
  std::vector<uint8_t> m_scratch;  // delivery thread only
};
