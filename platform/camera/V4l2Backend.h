#pragma once
// Cameras through V4L2: listing by QUERYCAP, sizes by ENUM_FMT and ENUM_FRAMESIZES,
// mmap streaming on a worker thread that converts YUYV, UYVY, NV12, RGB24 and MJPG to
// packed BGRA. Every device call goes through the V4l2Io given at construction.
#include "platform/camera/Camera.h"
#include "platform/camera/V4l2Io.h"

namespace platform::camera {

class V4l2Backend final : public CameraBackend {
 public:
  explicit V4l2Backend(V4l2Io& io) : m_io(io) {}
  std::vector<CameraInfo> List() override;
  std::vector<SizeRange> Sizes(const std::string& uniqueId) override;
  std::unique_ptr<CameraStream> Open(const std::string& uniqueId) override;
  bool AccessDenied() override;

 private:
  struct Listed {
    CameraInfo info;
    std::string path;
  };
  std::vector<Listed> ListWithPaths();
  bool PathOf(const std::string& uniqueId, std::string* path);

  V4l2Io& m_io;
};

// The pixel formats the stream converts, in the order it prefers them.
bool IsConvertibleV4l2Format(uint32_t pixelFormat);

}  // namespace platform::camera
