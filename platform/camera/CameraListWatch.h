#pragma once
// Watches /dev with inotify and calls back when a video node comes or goes, so the
// camera list can be read again. The callback runs on the watch's own thread; the
// destructor returns once it no longer runs.
#include <functional>
#include <string>
#include <thread>

namespace platform::camera {

class CameraListWatch {
 public:
  explicit CameraListWatch(std::function<void()> changed, std::string folder = "/dev");
  ~CameraListWatch();
  CameraListWatch(const CameraListWatch&) = delete;
  CameraListWatch& operator=(const CameraListWatch&) = delete;
  // False when inotify could not watch the folder.
  bool Watching() const { return m_inotify >= 0 && m_thread.joinable(); }

 private:
  void Run();

  std::function<void()> m_changed;
  int m_inotify = -1;
  int m_wake = -1;
  std::thread m_thread;
};

}  // namespace platform::camera
