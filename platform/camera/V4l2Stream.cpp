#include "platform/camera/V4l2Stream.h"

#include <libyuv.h>
#include <linux/videodev2.h>
#include <sys/mman.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/camera/V4l2Backend.h"

namespace platform::camera {
namespace {

constexpr uint32_t kBufferCount = 4;

uint64_t NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
}

// libyuv's name for a V4L2 format; the packed bytes of one row at width w.
bool LibyuvFormat(uint32_t pixelFormat, int width, uint32_t* fourcc, int* rowBytes) {
  switch (pixelFormat) {
    case V4L2_PIX_FMT_YUYV: *fourcc = libyuv::FOURCC_YUY2; *rowBytes = width * 2; return true;
    case V4L2_PIX_FMT_UYVY: *fourcc = libyuv::FOURCC_UYVY; *rowBytes = width * 2; return true;
    case V4L2_PIX_FMT_NV12: *fourcc = libyuv::FOURCC_NV12; *rowBytes = width; return true;
    // V4L2's RGB24 is R, G, B in memory: libyuv calls that RAW.
    case V4L2_PIX_FMT_RGB24: *fourcc = libyuv::FOURCC_RAW; *rowBytes = width * 3; return true;
    case V4L2_PIX_FMT_MJPEG:
    case V4L2_PIX_FMT_JPEG: *fourcc = libyuv::FOURCC_MJPG; *rowBytes = 0; return true;
    default: return false;
  }
}

}  // namespace

V4l2Stream::V4l2Stream(V4l2Io& io, int fd, std::string uniqueId) : m_io(io), m_fd(fd), m_uniqueId(std::move(uniqueId)) {}

V4l2Stream::~V4l2Stream() {
  Stop();
  m_io.Close(m_fd);
}

bool V4l2Stream::Negotiate(int width, int height) {
  // The first format the camera lists that we convert and that offers the size; else
  // the first we convert, at the size the driver picks.
  uint32_t chosen = 0;
  for (uint32_t index = 0;; ++index) {
    v4l2_fmtdesc desc{};
    desc.index = index;
    desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (m_io.Ioctl(m_fd, VIDIOC_ENUM_FMT, &desc) != 0) break;
    if (!IsConvertibleV4l2Format(desc.pixelformat)) continue;
    if (chosen == 0) chosen = desc.pixelformat;
    bool offers = false;
    for (uint32_t n = 0; !offers; ++n) {
      v4l2_frmsizeenum size{};
      size.index = n;
      size.pixel_format = desc.pixelformat;
      if (m_io.Ioctl(m_fd, VIDIOC_ENUM_FRAMESIZES, &size) != 0) break;
      if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
        offers = int(size.discrete.width) == width && int(size.discrete.height) == height;
      } else {
        const v4l2_frmsize_stepwise& s = size.stepwise;
        offers = SizeRange{int(s.min_width), int(s.max_width), int(s.step_width ? s.step_width : 1),
                           int(s.min_height), int(s.max_height), int(s.step_height ? s.step_height : 1)}
                     .Contains(width, height);
      }
    }
    if (offers) {
      chosen = desc.pixelformat;
      break;
    }
  }
  if (chosen == 0) {
    CameraLog("%s offers no format we convert", m_uniqueId.c_str());
    return false;
  }
  v4l2_format format{};
  format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  format.fmt.pix.width = uint32_t(width);
  format.fmt.pix.height = uint32_t(height);
  format.fmt.pix.pixelformat = chosen;
  format.fmt.pix.field = V4L2_FIELD_NONE;
  if (m_io.Ioctl(m_fd, VIDIOC_S_FMT, &format) != 0) {
    CameraLog("%s refused its format: %s", m_uniqueId.c_str(), strerror(errno));
    return false;
  }
  uint32_t fourcc = 0;
  int rowBytes = 0;
  m_pixelFormat = format.fmt.pix.pixelformat;
  m_width = int(format.fmt.pix.width);
  m_height = int(format.fmt.pix.height);
  // libyuv reads the chroma-paired formats at an even width's row length, so an odd
  // width would have it read past each row and past the frame.
  bool paired = m_pixelFormat == V4L2_PIX_FMT_YUYV || m_pixelFormat == V4L2_PIX_FMT_UYVY ||
                m_pixelFormat == V4L2_PIX_FMT_NV12;
  if (!LibyuvFormat(m_pixelFormat, m_width, &fourcc, &rowBytes) || m_width <= 0 || m_height <= 0 ||
      m_width > 8192 || m_height > 8192 || (paired && m_width % 2 != 0)) {
    CameraLog("%s answered a format we cannot use", m_uniqueId.c_str());
    return false;
  }
  m_bytesPerLine = std::max(int(format.fmt.pix.bytesperline), rowBytes);
  m_bgra.assign(size_t(m_width) * size_t(m_height) * 4, 0);
  return true;
}

bool V4l2Stream::MapBuffers() {
  v4l2_requestbuffers request{};
  request.count = kBufferCount;
  request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  request.memory = V4L2_MEMORY_MMAP;
  if (m_io.Ioctl(m_fd, VIDIOC_REQBUFS, &request) != 0 || request.count == 0) {
    CameraLog("%s gave no buffers: %s", m_uniqueId.c_str(), strerror(errno));
    return false;
  }
  for (uint32_t index = 0; index < request.count; ++index) {
    v4l2_buffer buffer{};
    buffer.index = index;
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    if (m_io.Ioctl(m_fd, VIDIOC_QUERYBUF, &buffer) != 0) return false;
    void* address = m_io.Mmap(buffer.length, m_fd, off_t(buffer.m.offset));
    if (address == MAP_FAILED) {
      CameraLog("%s: mmap failed: %s", m_uniqueId.c_str(), strerror(errno));
      return false;
    }
    m_buffers.push_back({address, buffer.length});
    if (m_io.Ioctl(m_fd, VIDIOC_QBUF, &buffer) != 0) return false;
  }
  return true;
}

void V4l2Stream::UnmapBuffers() {
  for (const Buffer& buffer : m_buffers) m_io.Munmap(buffer.address, buffer.length);
  m_buffers.clear();
  v4l2_requestbuffers request{};
  request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  request.memory = V4L2_MEMORY_MMAP;
  m_io.Ioctl(m_fd, VIDIOC_REQBUFS, &request);
}

bool V4l2Stream::Start(int width, int height, FrameCallback callback) {
  if (m_thread.joinable()) return false;
  if (!Negotiate(width, height) || !MapBuffers()) {
    UnmapBuffers();
    return false;
  }
  int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (m_io.Ioctl(m_fd, VIDIOC_STREAMON, &type) != 0) {
    CameraLog("%s: STREAMON failed: %s", m_uniqueId.c_str(), strerror(errno));
    UnmapBuffers();
    return false;
  }
  m_streaming = true;
  m_callback = std::move(callback);
  m_stop = false;
  m_lost = false;
  m_thread = std::thread([this] { Run(); });
  return true;
}

void V4l2Stream::Stop() {
  m_stop = true;
  if (m_thread.joinable()) m_thread.join();
  if (m_streaming) {
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    m_io.Ioctl(m_fd, VIDIOC_STREAMOFF, &type);
    m_streaming = false;
    UnmapBuffers();
  }
  m_callback = nullptr;
}

void V4l2Stream::Run() {
  while (!m_stop) {
    pollfd waiting{m_fd, POLLIN, 0};
    int ready = m_io.Poll(&waiting, 1, 50);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || (waiting.revents & (POLLERR | POLLHUP | POLLNVAL))) {
      m_lost = true;
      CameraLog("%s stopped delivering: the device is gone", m_uniqueId.c_str());
      return;
    }
    if (ready == 0) continue;
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    if (m_io.Ioctl(m_fd, VIDIOC_DQBUF, &buffer) != 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      m_lost = true;
      CameraLog("%s stopped delivering: %s", m_uniqueId.c_str(), strerror(errno));
      return;
    }
    if (buffer.index < m_buffers.size()) {
      const Buffer& mapped = m_buffers[buffer.index];
      size_t bytes = std::min<size_t>(buffer.bytesused, mapped.length);
      uint64_t ns = NowNs();
      if ((buffer.flags & V4L2_BUF_FLAG_TIMESTAMP_MASK) == V4L2_BUF_FLAG_TIMESTAMP_MONOTONIC &&
          (buffer.timestamp.tv_sec || buffer.timestamp.tv_usec)) {
        ns = uint64_t(buffer.timestamp.tv_sec) * 1000000000u + uint64_t(buffer.timestamp.tv_usec) * 1000u;
      }
      if (Convert(static_cast<const uint8_t*>(mapped.address), bytes)) {
        m_callback(m_bgra.data(), m_width, m_height, m_width * 4, ns);
      }
    }
    if (m_io.Ioctl(m_fd, VIDIOC_QBUF, &buffer) != 0) {
      m_lost = true;
      CameraLog("%s stopped delivering: %s", m_uniqueId.c_str(), strerror(errno));
      return;
    }
  }
}

bool V4l2Stream::Convert(const uint8_t* data, size_t bytes) {
  uint32_t fourcc = 0;
  int rowBytes = 0;
  if (!LibyuvFormat(m_pixelFormat, m_width, &fourcc, &rowBytes)) return false;
  if (fourcc != libyuv::FOURCC_MJPG) {
    // Rows may be padded: repack them so the converter sees the layout it assumes.
    size_t rows = size_t(m_height) + (fourcc == libyuv::FOURCC_NV12 ? size_t(m_height + 1) / 2 : 0);
    if (bytes < size_t(m_bytesPerLine) * (rows - 1) + size_t(rowBytes)) return false;
    if (m_bytesPerLine != rowBytes) {
      m_packed.resize(size_t(rowBytes) * rows);
      for (size_t row = 0; row < rows; ++row) {
        std::memcpy(m_packed.data() + row * size_t(rowBytes), data + row * size_t(m_bytesPerLine), size_t(rowBytes));
      }
      data = m_packed.data();
    }
    bytes = size_t(rowBytes) * rows;
  }
  return libyuv::ConvertToARGB(data, bytes, m_bgra.data(), m_width * 4, 0, 0, m_width, m_height, m_width, m_height,
                               libyuv::kRotate0, fourcc) == 0;
}

}  // namespace platform::camera
