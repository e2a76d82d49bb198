#include "platform/camera/V4l2Backend.h"

#include <cerrno>
#include <linux/videodev2.h>

#include <cstring>

#include "platform/camera/V4l2Stream.h"

namespace platform::camera {

bool IsConvertibleV4l2Format(uint32_t pixelFormat) {
  switch (pixelFormat) {
    case V4L2_PIX_FMT_YUYV:
    case V4L2_PIX_FMT_UYVY:
    case V4L2_PIX_FMT_NV12:
    case V4L2_PIX_FMT_RGB24:
    case V4L2_PIX_FMT_MJPEG:
    case V4L2_PIX_FMT_JPEG:
      return true;
    default:
      return false;
  }
}

namespace {

std::string Text(const uint8_t* field, size_t size) {
  return std::string(reinterpret_cast<const char*>(field), strnlen(reinterpret_cast<const char*>(field), size));
}

// The sizes of one pixel format, discrete or stepwise.
void AddSizes(V4l2Io& io, int fd, uint32_t pixelFormat, std::vector<SizeRange>* out) {
  for (uint32_t index = 0;; ++index) {
    v4l2_frmsizeenum size{};
    size.index = index;
    size.pixel_format = pixelFormat;
    if (io.Ioctl(fd, VIDIOC_ENUM_FRAMESIZES, &size) != 0) return;
    if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
      int w = int(size.discrete.width), h = int(size.discrete.height);
      out->push_back({w, w, 1, h, h, 1});
      continue;
    }
    const v4l2_frmsize_stepwise& s = size.stepwise;
    out->push_back({int(s.min_width), int(s.max_width), int(s.step_width ? s.step_width : 1), int(s.min_height),
                    int(s.max_height), int(s.step_height ? s.step_height : 1)});
    return;  // a stepwise or continuous range is the only entry
  }
}

}  // namespace

std::vector<V4l2Backend::Listed> V4l2Backend::ListWithPaths() {
  std::vector<Listed> cameras;
  for (const DeviceNode& node : m_io.ListNodes()) {
    int fd = m_io.Open(node.path);
    if (fd < 0) continue;
    v4l2_capability caps{};
    bool ok = m_io.Ioctl(fd, VIDIOC_QUERYCAP, &caps) == 0;
    m_io.Close(fd);
    if (!ok) continue;
    uint32_t deviceCaps = (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
    if (!(deviceCaps & V4L2_CAP_VIDEO_CAPTURE) || !(deviceCaps & V4L2_CAP_STREAMING)) continue;
    std::string card = Text(caps.card, sizeof caps.card);
    std::string bus = Text(caps.bus_info, sizeof caps.bus_info);
    Listed listed;
    listed.path = node.path;
    listed.info.uniqueId = node.byIdName.empty() ? bus + ":" + card : node.byIdName;
    listed.info.name = card;
    listed.info.description = Text(caps.driver, sizeof caps.driver) + " " + bus;
    cameras.push_back(std::move(listed));
  }
  return cameras;
}

bool V4l2Backend::AccessDenied() {
  for (const DeviceNode& node : m_io.ListNodes()) {
    errno = 0;
    const int fd = m_io.Open(node.path);
    if (fd >= 0) {
      m_io.Close(fd);
      continue;
    }
    if (errno == EACCES) return true;
  }
  return false;
}

std::vector<CameraInfo> V4l2Backend::List() {
  std::vector<CameraInfo> out;
  for (Listed& listed : ListWithPaths()) out.push_back(std::move(listed.info));
  return out;
}

bool V4l2Backend::PathOf(const std::string& uniqueId, std::string* path) {
  for (const Listed& listed : ListWithPaths()) {
    if (listed.info.uniqueId == uniqueId) {
      *path = listed.path;
      return true;
    }
  }
  return false;
}

std::vector<SizeRange> V4l2Backend::Sizes(const std::string& uniqueId) {
  std::vector<SizeRange> sizes;
  std::string path;
  if (!PathOf(uniqueId, &path)) return sizes;
  int fd = m_io.Open(path);
  if (fd < 0) return sizes;
  for (uint32_t index = 0;; ++index) {
    v4l2_fmtdesc format{};
    format.index = index;
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (m_io.Ioctl(fd, VIDIOC_ENUM_FMT, &format) != 0) break;
    if (IsConvertibleV4l2Format(format.pixelformat)) AddSizes(m_io, fd, format.pixelformat, &sizes);
  }
  m_io.Close(fd);
  return sizes;
}

std::unique_ptr<CameraStream> V4l2Backend::Open(const std::string& uniqueId) {
  std::string path;
  if (!PathOf(uniqueId, &path)) return nullptr;
  int fd = m_io.Open(path);
  if (fd < 0) {
    CameraLog("cannot open %s (%s): %s", uniqueId.c_str(), path.c_str(), strerror(errno));
    return nullptr;
  }
  return std::make_unique<V4l2Stream>(m_io, fd, uniqueId);
}

}  // namespace platform::camera
