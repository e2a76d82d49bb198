#pragma once
// Cameras scripted by tests and tools: the list (order, hot-plug), the sizes each
// offers, whether it opens, and the frames. A pushed frame is delivered on the pushing
// thread to every started stream of that camera. m_mutex guards the list and the stream
// table; a stream's own mutex is held while its callback runs, so Stop waits for it.
#include <mutex>

#include "platform/camera/Camera.h"

namespace platform::camera {

class VirtualCameras final : public CameraBackend {
 public:
  // Inserts at `position` of the list (at the end when beyond it).
  void Add(const CameraInfo& info, const std::vector<SizeRange>& sizes, size_t position = SIZE_MAX);
  void Remove(const std::string& uniqueId);
  void SetOpenable(const std::string& uniqueId, bool openable);
  // The camera's started streams stop delivering and report themselves lost, as an
  // unplugged camera's do; the camera stays listed.
  void Lose(const std::string& uniqueId);
  // Whether the listed cameras are refused to this user (AccessDenied with a camera).
  void SetAccessDenied(bool denied);
  bool AccessDenied() override;

  // Started streams of the camera, and the size the last one was started with.
  int Running(const std::string& uniqueId);
  // Streams opened on the camera so far.
  int Opened(const std::string& uniqueId);
  bool LastStartSize(const std::string& uniqueId, int* width, int* height);

  // Delivers to the camera's running streams; answers how many received it.
  int Push(const std::string& uniqueId, const uint8_t* bgra, int width, int height, int stride,
           uint64_t monotonicNs = 0);
  // Pushes `count` frames of ffmpeg's testsrc2 at width x height; false when ffmpeg fails.
  bool PushTestSource(const std::string& uniqueId, int width, int height, int count);

  std::vector<CameraInfo> List() override;
  std::vector<SizeRange> Sizes(const std::string& uniqueId) override;
  std::unique_ptr<CameraStream> Open(const std::string& uniqueId) override;

  struct StreamState {
    std::mutex mutex;
    std::string uniqueId;
    FrameCallback callback;  // set while running
    bool lost = false;
    int width = 0, height = 0;
  };

 private:
  struct Entry {
    CameraInfo info;
    std::vector<SizeRange> sizes;
    bool openable = true;
    int opened = 0;
  };
  std::vector<std::shared_ptr<StreamState>> StreamsOf(const std::string& uniqueId);

  std::mutex m_mutex;
  std::vector<Entry> m_cameras;
  std::vector<std::weak_ptr<StreamState>> m_streams;
  bool m_accessDenied = false;  // guarded by m_mutex
};

}  // namespace platform::camera
