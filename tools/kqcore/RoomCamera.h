#pragma once
// kqcore room --camera PATTERN@WxH: the meeting's local camera is a virtual camera of the
// camera layer, showing ffmpeg's lavfi source PATTERN (smptebars, testsrc2, ...) at
// width x height and 25 frames a second. Made before the devices enumerate; a thread of
// its own reads ffmpeg's pictures and pushes them to the camera's running streams.
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace platform::camera {
class VirtualCameras;
}

namespace kqcore {

class RoomCamera {
 public:
  // Parses PATTERN@WxH; false (printed) when malformed.
  static bool Parse(const std::string& text, std::string* pattern, int* width, int* height);
  RoomCamera(std::string pattern, int width, int height);
  // Stops the pictures and gives the process back its own cameras.
  ~RoomCamera();
  RoomCamera(const RoomCamera&) = delete;
  RoomCamera& operator=(const RoomCamera&) = delete;

  // Hot-plug: a further camera of that id (without pictures), or a listed one unplugged
  // (the first camera's id is its pattern). False for an id taken or unknown.
  bool AddCamera(const std::string& id);
  bool RemoveCamera(const std::string& id);

 private:
  void Feed();

  std::string m_pattern;
  int m_width, m_height;
  std::unique_ptr<platform::camera::VirtualCameras> m_cameras;
  std::vector<std::string> m_listed;
  std::atomic<bool> m_stop{false};
  std::thread m_feeder;
};

}  // namespace kqcore
