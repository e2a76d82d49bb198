#pragma once
// What feeds a video tile on the real render path, shared by the tile's tests and the
// gallery: the real "VideoRenderManager" over the platform render, written an H.264
// clip's frames a frame time apart as a receiver writes them, and virtual cameras each
// serving one colour, for the real "VideoDevice" and its previews.
// Threads: built, fed and released on one thread; the frames go out from a thread of
// each object's own, which ends before Stop and the destructor return.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "Sonvix/WAVDevice/IVideoDevice.h"
#include "Sonvix/WAVDevice/IVideoRenderManager.h"
#include "platform/camera/VirtualCameras.h"
#include "tests/support/ConfigCentreFramework.h"
#include "ui/bridges/adaptors/VideoRenderManagerAdaptor.h"

namespace av_device {
class CVideoRenderManager;
}

namespace testsupport {

// The coded frames of an H.264 Annex B file, stamped 40 ms apart; none when unreadable.
std::vector<std::vector<uint8_t>> ClipFrames(const std::string& path);

class ClipRender {
 public:
  // renderType: the platform render's view, "0" OpenGL, "1" software.
  explicit ClipRender(const std::string& renderType);
  ~ClipRender();
  ClipRender(const ClipRender&) = delete;
  ClipRender& operator=(const ClipRender&) = delete;

  av_device::CVideoRenderManager* manager() const { return m_manager; }
  // Remote tiles render through the manager.
  VideoRenderManagerAdaptor::Managers Managers();
  // Writes the frames into the render a frame time apart, from the start again at the
  // end when `loop`, until Stop.
  void Feed(uint32_t renderId, std::vector<std::vector<uint8_t>> frames, bool loop);
  void Stop();

 private:
  ConfigCentreFramework m_framework;
  av_device::CVideoRenderManager* m_manager = nullptr;
  std::atomic<bool> m_stop{false};
  std::thread m_feeder;
};

// A camera of the virtual set: its id and the one colour it serves, framed by `edge`
// pixels of white when set (so a picture cut or shown unscaled is told from a fitted one).
struct VirtualCamera {
  std::string id;
  uint8_t red, green, blue;
  int edge = 0;
};

// Virtual cameras as the process's camera backend, each serving its colour at width x
// height 25 times a second, and the scripted audio engine for every AV environment made
// meanwhile: what the real "VideoDevice" then captures, wherever it is made.
class VirtualCameraFeed {
 public:
  VirtualCameraFeed(const std::vector<VirtualCamera>& cameras, int width, int height);
  ~VirtualCameraFeed();
  VirtualCameraFeed(const VirtualCameraFeed&) = delete;
  VirtualCameraFeed& operator=(const VirtualCameraFeed&) = delete;

 private:
  platform::camera::VirtualCameras m_cameras;
  std::atomic<bool> m_stop{false};
  std::thread m_pusher;
};

class CameraPreviews {
 public:
  using Camera = VirtualCamera;
  // One "VideoDevice" of `framework` per camera, capturing it at width x height, and the
  // cameras serving their colours 25 times a second.
  CameraPreviews(IComponentFactory* framework, const std::vector<Camera>& cameras, int width, int height);
  ~CameraPreviews();
  CameraPreviews(const CameraPreviews&) = delete;
  CameraPreviews& operator=(const CameraPreviews&) = delete;

  bool ok() const { return m_ok; }
  IVideoRenderManager* preview(size_t index) const { return index < m_previews.size() ? m_previews[index] : nullptr; }
  // The "VideoDevice" of camera `index` (the previews hold it).
  IVideoDevice* device(size_t index) const { return index < m_devices.size() ? m_devices[index] : nullptr; }
  // The local user's tile of media id N previews camera N.
  VideoRenderManagerAdaptor::Managers Managers();

 private:
  VirtualCameraFeed m_feed;
  std::vector<IVideoDevice*> m_devices;
  std::vector<IVideoRenderManager*> m_previews;
  bool m_ok = false;
};

}  // namespace testsupport
